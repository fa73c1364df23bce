#include "frame/FileNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "fendcore/base/ConnectionString.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "storage/ODBC.h"

namespace {
// Bytes the character takes in UTF-8: "e" takes 1, "é" (0xE9) 2, "€" (0x20AC) 3, and anything from
// 0x10000 up 4. File name limits are counted in these bytes, not in characters.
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

std::wstring tBackupDocumentName(const tcDocument* doc) {
  std::wstring name;
  if (doc && doc->GetDictionary()) name = doc->GetDictionary()->GetAttributeSByID(1);
  return name.empty() ? std::wstring(L"Unnamed") : name;
}

namespace {
// The text after the last "/" or "\\" (the whole text without one).
std::wstring BackupNameLastPart(const std::wstring& s) {
  const size_t slash = s.find_last_of(L"/\\");
  return slash == std::wstring::npos ? s : s.substr(slash + 1);
}
// At most n UTF-8 bytes of s, whole characters.
std::wstring BackupNameCutBytes(const std::wstring& s, size_t n) {
  std::wstring out;
  size_t used = 0;
  for (wchar_t c : s) {
    if (used + Utf8Bytes(c) > n) break;
    used += Utf8Bytes(c);
    out.push_back(c);
  }
  return out;
}
size_t BackupNameBytes(const std::wstring& s) {
  size_t n = 0;
  for (wchar_t c : s) n += Utf8Bytes(c);
  return n;
}
}  // namespace

std::wstring tBackupSourceLabel(const std::wstring& datasource) {
  if (datasource.empty()) return L"not saved";
  // A server's address: host and path, without the scheme or a user.
  const size_t scheme = datasource.find(L"://");
  // A connection string may hold "://" inside one of its values. Text before it that already reads
  // as a connection string therefore goes to the database branch below.
  if (scheme != std::wstring::npos && !tIsConnectionString(datasource.substr(0, scheme))) {
    std::wstring rest = tDropCredentials(datasource).substr(scheme + 3);
    while (!rest.empty() && rest.back() == L'/') rest.pop_back();
    return Cut(rest, 80);
  }
  // A database: "connection string or name|table prefix" (a password in
  // braces may hold "|" itself); only the database's name is taken.
  std::wstring source, prefix;
  tcODBCConnection::SplitDatasource(datasource, source, prefix);
  std::wstring name;
  if (tIsConnectionString(source)) {
    // Tried from the most to the least specific: the database, then the data source name, then the
    // server. A database given as a path such as "/data/terms.db" is reduced to "terms.db".
    name = BackupNameLastPart(tConnectionStringValue(source, L"Database", L"DBQ"));
    if (name.empty()) name = tConnectionStringValue(source, L"DSN");
    if (name.empty()) name = tConnectionStringValue(source, L"Servername", L"Server");
  } else {
    name = BackupNameLastPart(source);
  }
  if (name.empty()) name = L"database";
  // The 80 characters cover the name and the prefix together.
  return Cut(prefix.empty() ? name : name + L" " + prefix, 80);
}

std::wstring tBackupSourceFingerprint(const std::wstring& datasource) {
  if (datasource.empty()) return std::wstring();
  uint32_t h = 2166136261u;
  // Hashes UTF-8 bytes rather than wide characters. The multiplication wraps modulo 2^32, which
  // FNV-1a relies on, so the type must stay a 32-bit unsigned one.
  for (unsigned char c : tToUTF8(tMaskConnectionString(tDropCredentials(datasource)))) {
    h ^= c;
    h *= 16777619u;
  }
  return tStrFormat(L"%08x", h);
}

std::wstring tAutoBackupFileName(const std::wstring& docName, const std::wstring& datasource, const wxDateTime& when) {
  const std::wstring head = L"AutoBackup " + Date(when) +
                            tStrFormat(L" %02dh%02dm%02d ", (int)when.GetHour(), (int)when.GetMinute(),
                                       (int)when.GetSecond());
  const std::wstring fingerprint = tBackupSourceFingerprint(datasource);
  const std::wstring tail =
      L" (" + tBackupSourceLabel(datasource) + (fingerprint.empty() ? L"" : L" " + fingerprint) + L")";
  const std::wstring ext = L".nomyra";
  // The name gives way, so that the time and the source always stay.
  const size_t chars = 200 > head.size() + tail.size() ? 200 - head.size() - tail.size() : 0;
  // Characters and bytes are limited separately because a title in a non-Latin script reaches the
  // byte limit first. For an unsaved document the head takes 31, the tail " (not saved)" 12 and
  // the extension 7, which leaves the title 157 characters and 205 bytes.
  const size_t bytes = 255 - BackupNameBytes(ext) - BackupNameBytes(head) - BackupNameBytes(tail);
  return tFitFileName(head + BackupNameCutBytes(Cut(docName, chars), bytes) + tail, ext);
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

std::wstring tBackupFolder(const std::wstring& setting, const std::wstring& appFolder) {
  // The size test in the loop below keeps a setting of just "/" as the root instead of emptying
  // it.
  std::wstring folder = setting.empty() ? tPathCombine(appFolder, L"Backups") : setting;
  while (folder.size() > 1 && (folder.back() == L'/' || folder.back() == L'\\')) folder.pop_back();
  return folder;
}

std::wstring tLoadErrorReportFileName(const std::wstring& datasource, const wxDateTime& when) {
  // The date stays whole: a long data source is cut before it.
  return tFitFileName(L"Load error report (" + datasource, L") (" + DateTime(when) + L").txt");
}

int tAutoBackupIntervalSeconds(long stored) { return stored < 60 || stored > 86400 ? 3600 : (int)stored; }

// With an interval of 3600000 ms, 3575000 elapsed still gives 0, 3575001 gives 25 and 3599999
// gives 1. The added 1 keeps the last second from showing as 0, which stands for no countdown.
int tAutoBackupCountdown(long intervalMs, long elapsedMs) {
  if (elapsedMs >= intervalMs || elapsedMs <= intervalMs - 25000) return 0;
  return (int)((intervalMs - elapsedMs) / 1000 + 1);
}
