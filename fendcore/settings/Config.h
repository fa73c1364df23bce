#pragma once
// The settings store: a registry-like tree of groups and values.
//
// - The user's values live in a file (wxFileConfig text form); a read-only
//   defaults file supplies the values the user hasn't set, the way the
//   machine-wide registry key does. Writes, deletions and renames touch the
//   user's values only: deleting one lets the default show through again.
// - Typed reads fail (return false) when the value is absent from both or
//   can't be read as the asked type.
// - Changes are kept in memory and written out by Flush(), which the app
//   calls once per event-loop turn, and by the destructor. The file is
//   replaced atomically. A user file that exists but can't be read is never
//   overwritten.
// - Secrets never go here: use the credential store below.
// - Each call holds the store's own lock, so any thread may read and write
//   it: the error-report sender and the network's transfers do, beside the
//   windows. The current path (SetPath) is one for all threads, so a thread
//   other than the windows' names its keys from the root ("/Group/Key").
#include <wx/arrstr.h>
#include <wx/confbase.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class wxFileConfig;

class tcConfig : public wxConfigBase {
 public:
  // userFile: the user's values ("" keeps them in memory only);
  // defaultsFile: read-only defaults ("" for none; a missing file is empty).
  tcConfig(const std::wstring& userFile, const std::wstring& defaultsFile);
  // A store in memory only, with defaults from text in the file form.
  static std::unique_ptr<tcConfig> CreateInMemory(const std::wstring& defaultsText = std::wstring());
  ~tcConfig() override;

  void SetPath(const wxString& path) override;
  const wxString& GetPath() const override { return m_path; }

  bool GetFirstGroup(wxString& str, long& index) const override;
  bool GetNextGroup(wxString& str, long& index) const override;
  bool GetFirstEntry(wxString& str, long& index) const override;
  bool GetNextEntry(wxString& str, long& index) const override;
  size_t GetNumberOfEntries(bool recursive = false) const override;
  size_t GetNumberOfGroups(bool recursive = false) const override;

  bool HasGroup(const wxString& name) const override;
  bool HasEntry(const wxString& name) const override;
  EntryType GetEntryType(const wxString& name) const override;

  // Writes pending changes to the user file; true when nothing is pending
  // afterwards (always true for a store in memory).
  bool Flush(bool currentOnly = false) override;
  bool IsDirty() const {
    const std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_dirty;
  }
  // False when the user file exists but couldn't be read: changes then stay
  // in memory.
  bool IsWritable() const { return m_writable; }
  const std::wstring& GetUserFile() const { return m_userFile; }
  // Where a flush tells the user what he must know of the file: that it
  // could not be written, or that it had other names (hard links) that keep
  // the old settings. The program hands in its windows' messages; without
  // one it goes to the log's visible warnings. The store is flushed at idle
  // moments: tell may be called then.
  void SetTell(std::function<void(const std::wstring&)> tell) {
    const std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_tell = std::move(tell);
  }

  bool RenameEntry(const wxString& oldName, const wxString& newName) override;
  bool RenameGroup(const wxString& oldName, const wxString& newName) override;
  bool DeleteEntry(const wxString& key, bool deleteGroupIfEmpty = true) override;
  bool DeleteGroup(const wxString& key) override;
  bool DeleteAll() override;

 protected:
  bool DoReadString(const wxString& key, wxString* str) const override;
  bool DoReadLong(const wxString& key, long* value) const override;
  bool DoReadLongLong(const wxString& key, wxLongLong_t* value) const override;
  bool DoReadDouble(const wxString& key, double* value) const override;
  bool DoReadBool(const wxString& key, bool* value) const override;
  bool DoReadBinary(const wxString& key, wxMemoryBuffer* buf) const override;
  bool DoWriteString(const wxString& key, const wxString& value) override;
  bool DoWriteLong(const wxString& key, long value) override;
  bool DoWriteBinary(const wxString& key, const wxMemoryBuffer& buf) override;

 private:
  tcConfig();
  wxString Absolute(const wxString& key) const;
  // Sorted names of the groups or entries at the current path, both layers.
  wxArrayString List(bool groups) const;
  void Changed() { m_dirty = true; }
  void Tell(const std::wstring& text);
  // Flush's work under the lock; what must be told the user goes to tell.
  bool FlushHeld(std::vector<std::wstring>& tell);

  std::unique_ptr<wxFileConfig> m_user;
  std::unique_ptr<wxFileConfig> m_defaults;
  std::wstring m_userFile;
  wxString m_path;
  bool m_dirty = false;
  bool m_writable = true;
  std::function<void(const std::wstring&)> m_tell;
  bool m_failureTold = false;  // a failed write was told the user; reset by a write that succeeds
  mutable wxArrayString m_enumGroups, m_enumEntries;
  // Held by every call; recursive, as the typed reads go through the
  // string read and the counts through the lists.
  mutable std::recursive_mutex m_lock;
};

// The folder of the read-only defaults files, "/etc/xdg/Quennell/" unless
// set otherwise (tests). Ends with "/".
std::wstring tGetSystemConfigFolder();
void tSetSystemConfigFolder(const std::wstring& folder);

// The store for name ("Nomyra", "Common"): the user file
// tGetUserConfigFolder() + name + ".conf" over the defaults file
// tGetSystemConfigFolder() + name + ".conf".
std::unique_ptr<tcConfig> tCreateConfig(const std::wstring& name);

// "/PerDatasource/" + the data-source name with every character other than
// A-Z, a-z and 0-9 replaced by "_".
std::wstring tGetPerDatasourcePath(const std::wstring& datasource);

// Secrets (keys, passwords), kept apart from the settings: in the desktop
// keyring when the session bus offers a Secret Service (Keyring.h), else in
// tGetUserConfigFolder() + "Nomyra.credentials", a file of mode 0600 that is
// rewritten atomically on every change. Names are free text.
bool tSetCredential(const std::wstring& name, const std::wstring& secret);
bool tGetCredential(const std::wstring& name, std::wstring& secret);
bool tDeleteCredential(const std::wstring& name);
std::wstring tGetCredentialFile();
// Where secrets go: "the desktop keyring" or "the file <path>".
std::wstring tGetCredentialStore();
