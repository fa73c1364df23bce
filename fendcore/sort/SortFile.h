#pragma once
// Sort methods in files and streams.
//
// A "*.zvsort" file holds one sort method: the 7 bytes "ZVSORT1", then the
// plug-in GUID (String, tGUIDToString form), the name (String), Int32 n and
// the n bytes of the configuration block, and nothing after them.
//
// The sort-order stream holds all sort methods of a document: Int32 count,
// then per method the GUID text (String), the name (String), Int32 n and n
// raw bytes.
#include <string>
#include <vector>

class tcSortMethod;
class tcDocument;
class wxInputStream;
class wxOutputStream;
class wxWindow;

// Reads a sort-method file into a new method (the caller owns it), bound to
// its plug-in when that is registered. Null when the file is missing or not
// a well-formed sort-method file.
tcSortMethod* tReadSortPluginFile(const std::wstring& path);
// Reads a sort-method file and appends the method to the document's sort
// methods; the method (owned by the document), or null.
tcSortMethod* tLoadSortPlugin(const std::wstring& path, tcDocument* doc, wxWindow* parent = nullptr);
// Writes the method's plug-in GUID, name and stored configuration block.
// notice: as tWriteFileAtomically's (other names of the file replaced);
// error, when given, gets why the file could not be written.
bool tSaveSortPlugin(const std::wstring& path, tcSortMethod* method, wxWindow* parent = nullptr,
                     std::wstring* notice = nullptr, std::wstring* error = nullptr);

bool tWriteSortMethodsToStream(wxOutputStream& out, const std::vector<tcSortMethod*>& methods);
// Reads a whole sort-order stream; on success appends the new methods (owned
// by the caller) to out. On short or corrupt input nothing is appended.
bool tReadSortMethodsFromStream(wxInputStream& in, std::vector<tcSortMethod*>& out);
