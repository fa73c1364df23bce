#pragma once
// The structure-and-styles file (".zvdtd") and dataset: a header (the bytes
// "ZVDTD" and an Int32 version, now 1), then the structure definition's
// stream form, then the style sets' stream form.
#include <string>

class wxInputStream;
class wxOutputStream;
class tcDocument;

bool Save_DTDAndStylesHeader(const tcDocument* doc, wxOutputStream& out);
bool Save_DTDAndStyles(wxOutputStream& out, const tcDocument* doc);
// False for another file kind or a newer version.
bool Load_DTDAndStylesHeader(tcDocument* doc, wxInputStream& in);
// Replaces the document's structure and style sets when both read. Nodes
// already in the document are re-linked to the new element types by ID;
// when the new structure lacks a type some node uses, nothing changes and
// false is returned.
bool Load_DTDAndStyles(wxInputStream& in, tcDocument* doc);

// Whole files.
// notice: as tWriteFileAtomically's (other names of the file replaced);
// error, when given, gets why the file could not be written.
bool tSaveDTDAndStylesFile(const tcDocument* doc, const std::wstring& path, std::wstring* notice = nullptr,
                           std::wstring* error = nullptr);
bool tLoadDTDAndStylesFile(tcDocument* doc, const std::wstring& path);
