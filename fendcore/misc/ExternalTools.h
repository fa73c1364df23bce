#pragma once
// External tools (xsltproc, xmllint, ...) by name -> the path found ("" when
// not found), in ascending name order.
#include <map>
#include <string>

extern std::map<std::wstring, std::wstring> g_ExternalTools;

// The tool in folder when it is an executable there; else, when searchPath
// is set, the tool on the PATH; else "".
std::wstring tAutoSearchForTool(const std::wstring& folder, const std::wstring& tool, bool searchPath);
// Fills g_ExternalTools with "xsltproc" and "xmllint", looked for in folder
// (may be "") and then on the PATH.
void tInitExternalTools(const std::wstring& folder);
