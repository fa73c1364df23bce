#pragma once
// External tools (xsltproc, xmllint, ...) by name -> the path found ("" when
// not found), in ascending name order.
#include <map>
#include <string>

extern std::map<std::wstring, std::wstring> g_ExternalTools;

// The full path of an executable program on the PATH (absolute PATH entries
// only), or "" when there is none. A name with "/" is checked as it stands.
std::wstring tFindProgramOnPath(const std::wstring& name);

// The tool in folder when it is an executable there; else, when searchPath
// is set, the tool on the PATH; else "".
std::wstring tAutoSearchForTool(const std::wstring& folder, const std::wstring& tool, bool searchPath);
// Fills g_ExternalTools with "xsltproc" and "xmllint", looked for in folder
// (may be "") and then on the PATH.
void tInitExternalTools(const std::wstring& folder);
