#include "frame/FileNames.h"

#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"

namespace {
size_t Utf8Bytes(wchar_t c) {
  const uint32_t v = static_cast<uint32_t>(c);
  return v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
}
std::wstring Cut(const std::wstring& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }
std::wstring Date(const wxDateTime& t) {
  return tStrFormat(L"%04d-%02d-%02d", t.GetYear(), (int)t.GetMonth() + 1, (int)t.GetDay());
}
std::wstring DateTime(const wxDateTime& t) {
  return tStrFormat(L"%04d-%02d-%02d %02dh%02d", t.GetYear(), (int)t.GetMonth() + 1, (int)t.GetDay(), (int)t.GetHour(),
                 (int)t.GetMinute());
}
}  // namespace

std::wstring tFitFileName(const std::wstring& stem, const std::wstring& ext) {
  const std::wstring validExt = tMakeValidFilename(ext);
  size_t budget = 255;
  for (wchar_t c : validExt) budget -= Utf8Bytes(c);
  std::wstring cut;
  size_t used = 0;
  for (wchar_t c : tMakeValidFilename(stem)) {
    const size_t n = Utf8Bytes(c);
    if (used + n > budget) break;
    used += n;
    cut.push_back(c);
  }
  return tMakeValidFilename(cut + validExt);
}

std::wstring tBackupDocumentName(const tcDocument* doc) {
  std::wstring name;
  if (doc && doc->GetDictionary()) name = doc->GetDictionary()->GetAttributeSByID(1);
  return name.empty() ? std::wstring(L"Unnamed") : name;
}

std::wstring tAutoBackupFileName(const std::wstring& docName, const wxDateTime& when) {
  return tFitFileName(Cut(L"AutoBackup " + Date(when) + L" " + docName, 200), L".nomyra");
}

std::wstring tManualBackupFolderName(const std::wstring& docName, const wxDateTime& when, const std::wstring& label) {
  std::wstring name = Cut(docName, 100) + L" (" + DateTime(when) + L")";
  std::wstring trimmed = label;
  tStrTrim(trimmed);
  if (!trimmed.empty()) name += L" " + trimmed;
  return tFitFileName(name, L"");
}

std::wstring tManualBackupFileName(const std::wstring& docName, const wxDateTime& when) {
  return tFitFileName(Cut(L"Backup " + Date(when) + L" " + docName, 200), L".nomyra");
}

std::wstring tFreeFolderName(const std::wstring& parent, const std::wstring& name) {
  std::wstring candidate = name;
  kwLog(L"[%ls]", candidate.c_str());
  for (int n = 2; tFolderExists(tPathCombine(parent, candidate)) || tFileExists(tPathCombine(parent, candidate)); ++n) {
    candidate = tFitFileName(tStrFormat(L"%ls (%d)", name.c_str(), n), L"");
    kwLog(L"[%ls]", candidate.c_str());
  }
  return candidate;
}

std::wstring tBackupFolder(const std::wstring& setting, const std::wstring& appFolder) {
  std::wstring folder = setting.empty() ? tPathCombine(appFolder, L"Backups") : setting;
  while (folder.size() > 1 && (folder.back() == L'/' || folder.back() == L'\\')) folder.pop_back();
  return folder;
}

std::wstring tLoadErrorReportFileName(const std::wstring& datasource, const wxDateTime& when) {
  // The date stays whole: a long data source is cut before it.
  return tFitFileName(L"Load error report (" + datasource, L") (" + DateTime(when) + L").txt");
}

int tAutoBackupIntervalSeconds(long stored) { return stored < 60 || stored > 86400 ? 3600 : (int)stored; }

int tAutoBackupCountdown(long intervalMs, long elapsedMs) {
  if (elapsedMs >= intervalMs || elapsedMs <= intervalMs - 25000) return 0;
  return (int)((intervalMs - elapsedMs) / 1000 + 1);
}
