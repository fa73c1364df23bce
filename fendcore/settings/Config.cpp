#include "fendcore/settings/Config.h"
#include "fendcore/settings/Keyring.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Hex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"

namespace {

// The machine-wide settings folder (tests point it elsewhere).
std::wstring g_systemFolder = L"/etc/xdg/Quennell/";
// Guards g_systemFolder, which is handed out by copy.
std::mutex g_systemFolderMutex;

// True for whatever stat can reach, a folder included; being able to read it is a separate
// question, left to ReadFileBytes.
bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Reads a whole file; false when it can't be read.
bool ReadFileBytes(const std::string& path, std::string& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  out.clear();
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  // fread returns 0 at the end of the file and on an error alike, so the stream has to be asked
  // which it was. After a failure, out may hold the part read so far.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Writes the bytes to path atomically, readable by the user only; why
// gets the reason of a failure, notice the atomic write's of other names
// (hard links) left with the old contents.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, int mode, std::wstring* why = nullptr,
                         std::wstring* notice = nullptr) {
  std::wstring error;
  if (tWriteFileAtomically(tFromUTF8(path), bytes, error, mode, notice)) return true;
  kwLogError(L"Settings: %ls", error.c_str());
  if (why) *why = error;
  return false;
}

std::unique_ptr<wxFileConfig> FromText(const std::string& utf8) {
  wxLogNull quiet;  // malformed lines are skipped without a message box
  // Decoded leniently first: a stray bad byte costs one character, not the
  // whole file (which the next flush would then overwrite).
  // Every byte order mark before the text: a tool that adds its own to a
  // file that has one leaves two, and the second would begin the first
  // setting's name (which the next flush writes first in the file, where
  // the read after it takes it for the mark: the name changed twice).
  size_t start = 0;
  while (utf8.compare(start, 3, "\xEF\xBB\xBF") == 0) start += 3;
  wxStringInputStream in(wxString(tFromUTF8(utf8.substr(start))));
  auto cfg = std::make_unique<wxFileConfig>(in, wxConvUTF8);
  cfg->SetExpandEnvVars(false);
  return cfg;
}

// Strict number reading: the whole text (white space aside) must be the number.
bool ParseLong(wxString s, wxLongLong_t* out) {
  s.Trim(true).Trim(false);
  return !s.empty() && s.ToLongLong(out);
}

}  // namespace

// ---------------------------------------------------------------------------

tcConfig::tcConfig() : m_path(wxS("/")) { SetExpandEnvVars(false); }

// An empty userFile skips the read, and Flush then has nowhere to write. A user file that doesn't
// exist yet also starts empty, but stays writable and is created by the first Flush with changes.
tcConfig::tcConfig(const std::wstring& userFile, const std::wstring& defaultsFile) : tcConfig() {
  m_userFile = userFile;
  std::string bytes;
  const std::string user = tToUTF8(userFile);
  if (!user.empty() && FileExists(user) && !ReadFileBytes(user, bytes)) {
    // Present but unreadable: work in memory and leave the file alone.
    m_writable = false;
    kwLogError(L"Settings: can't read \"%ls\"; changes won't be saved", userFile.c_str());
    // A failed read can leave the beginning of the file here; without this, half of the settings
    // would appear as if they were all.
    bytes.clear();
  }
  m_user = FromText(bytes);
  std::string defaults;
  // The result is ignored on purpose: having no defaults file is a normal case.
  if (!defaultsFile.empty()) ReadFileBytes(tToUTF8(defaultsFile), defaults);
  m_defaults = FromText(defaults);
}

std::unique_ptr<tcConfig> tcConfig::CreateInMemory(const std::wstring& defaultsText) {
  std::unique_ptr<tcConfig> cfg(new tcConfig());
  cfg->m_user = FromText(std::string());
  cfg->m_defaults = FromText(tToUTF8(defaultsText));
  return cfg;
}

// Last chance to save. A failure here can't be reported to the caller, so code that needs to know
// calls Flush itself beforehand.
tcConfig::~tcConfig() { Flush(); }

// Makes every key absolute, so both layers can be asked without moving their paths. With m_path
// "/A/B", the key "../C" becomes "/A/B/../C" and then "/A/C". A ".." at the root is dropped, and
// the double slash that arises when m_path is "/" vanishes with the empty components.
wxString tcConfig::Absolute(const wxString& key) const {
  wxString full = key.StartsWith(wxS("/")) ? key : m_path + wxS("/") + key;
  // Normalised: no empty, "." or ".." components.
  wxArrayString parts;
  // The '\0' switches off wxSplit's escape character, so a backslash in a name stays an ordinary
  // character; wxJoin below has to match.
  for (const wxString& p : wxSplit(full, '/', '\0')) {
    if (p.empty() || p == wxS(".")) continue;
    if (p == wxS("..")) {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(p);
  }
  return wxS("/") + wxJoin(parts, '/', '\0');
}

void tcConfig::SetPath(const wxString& path) {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  // A relative path is taken from the current one.
  m_path = Absolute(path.empty() ? wxString(wxS("/")) : path);
}

wxArrayString tcConfig::List(bool groups) const {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  wxArrayString out;
  for (wxFileConfig* layer : {m_user.get(), m_defaults.get()}) {
    layer->SetPath(m_path);
    wxString name;
    long i = 0;
    bool more = groups ? layer->GetFirstGroup(name, i) : layer->GetFirstEntry(name, i);
    while (more) {
      out.push_back(name);
      more = groups ? layer->GetNextGroup(name, i) : layer->GetNextEntry(name, i);
    }
    layer->SetPath(wxS("/"));
  }
  out.Sort();
  wxArrayString unique;
  for (const wxString& n : out)
    if (unique.empty() || unique.back() != n) unique.push_back(n);
  return unique;
}

bool tcConfig::GetFirstGroup(wxString& str, long& index) const {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_enumGroups = List(true);
  index = 0;
  return GetNextGroup(str, index);
}

bool tcConfig::GetNextGroup(wxString& str, long& index) const {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (index < 0 || static_cast<size_t>(index) >= m_enumGroups.size()) return false;
  str = m_enumGroups[index++];
  return true;
}

bool tcConfig::GetFirstEntry(wxString& str, long& index) const {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_enumEntries = List(false);
  index = 0;
  return GetNextEntry(str, index);
}

bool tcConfig::GetNextEntry(wxString& str, long& index) const {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (index < 0 || static_cast<size_t>(index) >= m_enumEntries.size()) return false;
  str = m_enumEntries[index++];
  return true;
}

size_t tcConfig::GetNumberOfEntries(bool recursive) const {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (!recursive) return List(false).size();
  size_t n = List(false).size();
  const wxString saved = m_path;
  for (const wxString& g : List(true)) {
    const_cast<tcConfig*>(this)->m_path = Absolute(g);
    n += GetNumberOfEntries(true);
    const_cast<tcConfig*>(this)->m_path = saved;
  }
  return n;
}

size_t tcConfig::GetNumberOfGroups(bool recursive) const {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  wxArrayString groups = List(true);
  size_t n = groups.size();
  if (!recursive) return n;
  const wxString saved = m_path;
  for (const wxString& g : groups) {
    const_cast<tcConfig*>(this)->m_path = Absolute(g);
    n += GetNumberOfGroups(true);
    const_cast<tcConfig*>(this)->m_path = saved;
  }
  return n;
}

bool tcConfig::HasGroup(const wxString& name) const {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  const wxString abs = Absolute(name);
  return m_user->HasGroup(abs) || m_defaults->HasGroup(abs);
}

bool tcConfig::HasEntry(const wxString& name) const {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  const wxString abs = Absolute(name);
  return m_user->HasEntry(abs) || m_defaults->HasEntry(abs);
}

// Values are kept as text in both layers, so an existing entry is reported as a string whatever
// was written.
wxConfigBase::EntryType tcConfig::GetEntryType(const wxString& name) const {
  return HasEntry(name) ? Type_String : Type_Unknown;
}

bool tcConfig::Flush(bool) {
  // What the user must hear is told after the lock is let go: a message
  // box would otherwise keep every other thread's read waiting on it.
  std::vector<std::wstring> tell;
  const bool ok = FlushHeld(tell);
  for (const std::wstring& text : tell) Tell(text);
  return ok;
}

bool tcConfig::FlushHeld(std::vector<std::wstring>& tell) {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (!m_dirty) return true;
  if (m_userFile.empty()) {
    m_dirty = false;
    return true;
  }
  if (!m_writable) return false;
  wxStringOutputStream out;
  {
    wxLogNull quiet;
    if (!m_user->Save(out, wxConvUTF8)) return false;
  }
  const std::wstring folder = m_userFile.substr(0, m_userFile.rfind(L'/') + 1);
  if (!folder.empty()) tEnsureFolderTreeExists(folder);
  const wxScopedCharBuffer utf8 = out.GetString().utf8_str();
  std::string text(utf8.data(), utf8.length());
  // A first setting whose name begins with U+FEFF would be read back as the
  // file's byte order mark and lose it: a line end before it keeps the name.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.insert(0, "\n");
  std::wstring why, notice;
  if (!WriteFileAtomically(tToUTF8(m_userFile), text, 0600, &why, &notice)) {
    kwLogError(L"Settings: can't write \"%ls\"", m_userFile.c_str());
    // Said once until a save succeeds: the store is flushed again at every
    // idle moment, and each try would say it again.
    if (!m_failureTold) {
      m_failureTold = true;
      tell.push_back(loc::TrFill("SETTINGS_NOT_SAVED", {m_userFile, why}));
    }
    return false;
  }
  m_dirty = false;
  m_failureTold = false;
  // The file written has this name alone from now on: said once.
  if (!notice.empty()) tell.push_back(notice);
  return true;
}

void tcConfig::Tell(const std::wstring& text) {
  std::function<void(const std::wstring&)> tell;
  {
    const std::lock_guard<std::recursive_mutex> hold(m_lock);
    tell = m_tell;
  }
  if (tell)
    tell(text);
  else
    kwLogVisibleWarning(L"%ls", text.c_str());
}

bool tcConfig::RenameEntry(const wxString& oldName, const wxString& newName) {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_user->SetPath(m_path);
  bool ok = m_user->RenameEntry(oldName, newName);
  m_user->SetPath(wxS("/"));
  if (ok) Changed();
  return ok;
}

bool tcConfig::RenameGroup(const wxString& oldName, const wxString& newName) {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_user->SetPath(m_path);
  bool ok = m_user->RenameGroup(oldName, newName);
  m_user->SetPath(wxS("/"));
  if (ok) Changed();
  return ok;
}

bool tcConfig::DeleteEntry(const wxString& key, bool deleteGroupIfEmpty) {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  bool ok = m_user->DeleteEntry(Absolute(key), deleteGroupIfEmpty);
  if (ok) Changed();
  return ok;
}

bool tcConfig::DeleteGroup(const wxString& key) {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  bool ok = m_user->DeleteGroup(Absolute(key));
  if (ok) Changed();
  return ok;
}

bool tcConfig::DeleteAll() {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_user = FromText(std::string());
  m_path = wxS("/");
  Changed();
  return true;
}

bool tcConfig::DoReadString(const wxString& key, wxString* str) const {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  const wxString abs = Absolute(key);
  if (m_user->HasEntry(abs)) return m_user->Read(abs, str);
  if (m_defaults->HasEntry(abs)) return m_defaults->Read(abs, str);
  return false;
}

// Goes through the text form, so numbers typed into the file by hand and numbers written by
// DoWriteLong read alike. On failure *value is unchanged, which lets the caller keep its default.
bool tcConfig::DoReadLongLong(const wxString& key, wxLongLong_t* value) const {
  wxString s;
  wxLongLong_t v;
  if (!DoReadString(key, &s) || !ParseLong(s, &v)) return false;
  *value = v;
  return true;
}

bool tcConfig::DoReadLong(const wxString& key, long* value) const {
  wxLongLong_t v;
  // Where long is narrower than 64 bits, a number that doesn't fit fails instead of being cut off.
  if (!DoReadLongLong(key, &v) || v < LONG_MIN || v > LONG_MAX) return false;
  *value = static_cast<long>(v);
  return true;
}

bool tcConfig::DoReadDouble(const wxString& key, double* value) const {
  wxString s;
  if (!DoReadString(key, &s)) return false;
  s.Trim(true).Trim(false);
  double v;
  // ToCDouble expects a decimal point whatever the locale, so a settings file means the same under
  // each: "1.5" is read, "1,5" fails.
  if (s.empty() || !s.ToCDouble(&v)) return false;
  *value = v;
  return true;
}

bool tcConfig::DoReadBool(const wxString& key, bool* value) const {
  wxString s;
  if (!DoReadString(key, &s)) return false;
  s.Trim(true).Trim(false);
  wxLongLong_t v;
  // Numbers are tried first: "0" is false and any other whole number, such as "2", is true.
  // Otherwise just "true" and "false" count, in any case; "yes" fails and leaves *value unchanged.
  if (ParseLong(s, &v)) {
    *value = v != 0;
    return true;
  }
  if (s.IsSameAs(wxS("true"), false) || s.IsSameAs(wxS("false"), false)) {
    *value = s.IsSameAs(wxS("true"), false);
    return true;
  }
  return false;
}

bool tcConfig::DoReadBinary(const wxString& key, wxMemoryBuffer* buf) const {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  const wxString abs = Absolute(key);
  wxLogNull quiet;
  if (m_user->HasEntry(abs)) return m_user->Read(abs, buf);
  if (m_defaults->HasEntry(abs)) return m_defaults->Read(abs, buf);
  return false;
}

bool tcConfig::DoWriteString(const wxString& key, const wxString& value) {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  bool ok = m_user->Write(Absolute(key), value);
  if (ok) Changed();
  return ok;
}

bool tcConfig::DoWriteLong(const wxString& key, long value) {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  bool ok = m_user->Write(Absolute(key), value);
  if (ok) Changed();
  return ok;
}

bool tcConfig::DoWriteBinary(const wxString& key, const wxMemoryBuffer& buf) {
  const std::lock_guard<std::recursive_mutex> hold(m_lock);
  bool ok = m_user->Write(Absolute(key), buf);
  if (ok) Changed();
  return ok;
}

// ---------------------------------------------------------------------------

std::wstring tGetSystemConfigFolder() {
  std::lock_guard<std::mutex> lock(g_systemFolderMutex);
  return g_systemFolder;
}

void tSetSystemConfigFolder(const std::wstring& folder) {
  std::lock_guard<std::mutex> lock(g_systemFolderMutex);
  g_systemFolder = folder;
  // Callers append a file name directly, so the slash is guaranteed here. An empty folder becomes
  // "/".
  if (g_systemFolder.empty() || g_systemFolder.back() != L'/') g_systemFolder.push_back(L'/');
}

// The system folder is read at this moment; changing it later doesn't affect stores already
// created.
std::unique_ptr<tcConfig> tCreateConfig(const std::wstring& name) {
  return std::make_unique<tcConfig>(tGetUserConfigFolder() + name + L".conf",
                                    tGetSystemConfigFolder() + name + L".conf");
}

// "Main DB-1" becomes "/PerDatasource/Main_DB_1". Replacing "/" and "." as well keeps the name a
// single path component that Absolute won't split or drop. Names that differ only in replaced
// characters share one group.
std::wstring tGetPerDatasourcePath(const std::wstring& datasource) {
  std::wstring out = L"/PerDatasource/";
  for (wchar_t c : datasource) {
    bool keep = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9');
    out.push_back(keep ? c : L'_');
  }
  return out;
}

// ---------------------------------------------------------------------------
// Credentials: one "<hex of the UTF-8 name>:<hex of the UTF-8 secret>" line
// each, so that no character of a name or secret needs escaping.

namespace {

// Guards the credential store every settings store shares.
std::mutex g_credMutex;

// The name "ab" with the secret "1" is stored as "6162:31". Hex digits can't contain the colon or
// line break that separate the fields, whatever the text holds.
std::wstring Hex(const std::wstring& s) {
  const std::string u = tToUTF8(s);
  return tBinToHex(u.data(), u.size());
}

// Leaves out unchanged when the text isn't valid hex.
bool Unhex(const std::string& hex, std::wstring& out) {
  std::vector<uint8_t> bytes;
  if (!tHexToBinHelper(tFromUTF8(hex), bytes)) return false;
  out = tFromUTF8(std::string(bytes.begin(), bytes.end()));
  return true;
}

// False only when the file exists but can't be read.
bool LoadCredentials(std::map<std::wstring, std::wstring>& out) {
  const std::string path = tToUTF8(tGetCredentialFile());
  std::string bytes;
  // No file yet means no credentials, which is a success with an empty map. Callers depend on the
  // difference from a failed read, after which they must not save.
  if (!FileExists(path)) return true;
  if (!ReadFileBytes(path, bytes)) return false;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    // The last line may lack its line break; pos then moves past the end and stops the loop.
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(pos, end - pos);
    pos = end + 1;
    const size_t colon = line.find(':');
    std::wstring name, secret;
    // A line without a colon or with bad hex is skipped and the rest still load. If a name occurs
    // twice, the later line wins.
    if (colon != std::string::npos && Unhex(line.substr(0, colon), name) &&
        Unhex(line.substr(colon + 1), secret))
      out[name] = secret;
  }
  return true;
}

// Rewrites the whole file from the map, so the caller must have loaded it successfully first or
// the other credentials would be lost.
bool SaveCredentials(const std::map<std::wstring, std::wstring>& all) {
  std::string text;
  for (const auto& kv : all) text += tToUTF8(Hex(kv.first) + L":" + Hex(kv.second)) + "\n";
  // On a first run the settings folder may not exist yet, and the file can't be created without
  // it.
  if (!tEnsureFolderTreeExists(tGetUserConfigFolder())) return false;
  return WriteFileAtomically(tToUTF8(tGetCredentialFile()), text, 0600);
}

// The file is read, changed and replaced in its turn with the program's
// other instances, so that two saving at once both keep what they stored.
class tcCredentialsTurn {
 public:
  tcCredentialsTurn()
      : m_made(tEnsureFolderTreeExists(tGetUserConfigFolder())),
        m_turn(tToUTF8(tGetCredentialFile() + L".lock"), true, 5000) {
    if (m_made && !m_turn.Held()) kwLog(L"The credentials were changed without their turn: %ls", tGetCredentialFile().c_str());
  }

 private:
  bool m_made;
  tcFileTurn m_turn;
};

}  // namespace

std::wstring tGetCredentialFile() { return tGetUserConfigFolder() + L"Nomyra.credentials"; }

std::wstring tGetCredentialStore() {
  return tKeyringAvailable() ? std::wstring(L"the desktop keyring") : L"the file " + tGetCredentialFile();
}

// With the keyring, secrets go there and leave the file (where an older
// version kept them); the file still answers for those not moved yet.
bool tSetCredential(const std::wstring& name, const std::wstring& secret) {
  std::lock_guard<std::mutex> lock(g_credMutex);
  tcCredentialsTurn turn;
  std::map<std::wstring, std::wstring> all;
  if (!LoadCredentials(all)) return false;
  if (tKeyringStore(name, secret)) return !all.erase(name) || SaveCredentials(all);
  all[name] = secret;
  return SaveCredentials(all);
}

bool tGetCredential(const std::wstring& name, std::wstring& secret) {
  std::lock_guard<std::mutex> lock(g_credMutex);
  bool found = false;
  // A keyring that fails and one that lacks the name are treated alike: the file is asked next.
  if (tKeyringLookup(name, secret, found) && found) return true;
  std::map<std::wstring, std::wstring> all;
  if (!LoadCredentials(all)) return false;
  auto it = all.find(name);
  if (it == all.end()) return false;
  secret = it->second;
  return true;
}

bool tDeleteCredential(const std::wstring& name) {
  std::lock_guard<std::mutex> lock(g_credMutex);
  tcCredentialsTurn turn;
  const bool fromKeyring = tKeyringClear(name);
  std::map<std::wstring, std::wstring> all;
  if (!LoadCredentials(all) || !all.erase(name)) return fromKeyring;
  return SaveCredentials(all);
}
