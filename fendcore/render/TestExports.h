#pragma once
// Test exports of the whole document (XML) or of one section (HTML, RTF;
// null: every section) into a file, with the default options, over the core
// exporters: 0 when written, -1 otherwise (no document, a section of
// another document, a file that can't be written).
#include <string>

class tcDocument;
class tcLanguage;

int Test_ExportXML(tcDocument* doc, const std::wstring& path);
int Test_ExportHTML(tcDocument* doc, tcLanguage* section, const std::wstring& path);
int Test_ExportRTF(tcDocument* doc, tcLanguage* section, const std::wstring& path);
