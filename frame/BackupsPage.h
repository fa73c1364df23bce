#pragma once
// The Backups tab of the start page: the backups folder, every file in it
// (and in its subfolders) with its size, and the total. From there a backup
// opens as a document without entering the recent documents, the folder
// opens in the file browser, and the options dialog is one click away.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class tcCommandRegistry;
class tiReporter;

// What the page's links do; the start page fills these in.
struct tsBackupActions {
  // Opens "zvdict|<path>" without adding it to the recent documents.
  std::function<void(const std::wstring& entry)> openNoRecent;
  // Opens an existing folder in the system's file browser.
  std::function<void(const std::wstring& folder)> openFolder;
  // Runs the named command (the options dialog's).
  std::function<void(const std::string& name)> runCommand;
};

class tcBackupManager {
 public:
  // Appends the page (UTF-8) for the backup folder of the options and
  // refills the file list; its links show the labels and help of the start
  // page's commands they run.
  void GeneratePage(std::string& out, const tcCommandRegistry& commands);
  // What the page's links do (the start page's commands run them):
  // opens a backup the page lists (false for any other entry), opens the
  // folder (a missing one is a warning through the reporter), and shows
  // the options dialog.
  bool OpenBackup(const std::wstring& entry);
  void OpenFolder(tiReporter& reporter);
  void Configure();

  const std::vector<std::wstring>& GetFiles() const { return m_aFiles; }
  tsBackupActions& Actions() { return m_Actions; }

 private:
  std::vector<std::wstring> m_aFiles;
  tsBackupActions m_Actions;
};

// The name a backup is listed under: the path without the folder in front
// (and one "/" or "\" after it); a path outside the folder stays whole.
std::wstring tBackupDisplayName(const std::wstring& path, const std::wstring& folder);
