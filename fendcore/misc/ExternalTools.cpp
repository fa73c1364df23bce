#include "fendcore/misc/ExternalTools.h"

#include "fendcore/misc/Process.h"

std::map<std::wstring, std::wstring> g_ExternalTools;

std::wstring tAutoSearchForTool(const std::wstring& folder, const std::wstring& tool, bool searchPath) {
  if (tool.empty() || tool.find(L'/') != std::wstring::npos) return std::wstring();
  if (!folder.empty()) {
    std::wstring dir = folder;
    if (dir.back() != L'/') dir += L'/';
    std::wstring inFolder = tFindProgramOnPath(dir + tool);
    if (!inFolder.empty()) return inFolder;
  }
  return searchPath ? tFindProgramOnPath(tool) : std::wstring();
}

void tInitExternalTools(const std::wstring& folder) {
  for (const wchar_t* tool : {L"xsltproc", L"xmllint"})
    g_ExternalTools[tool] = tAutoSearchForTool(folder, tool, true);
}
