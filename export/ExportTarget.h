#pragma once
// Export targets: where exports that write sets of files put them. A target
// knows its folder, makes folders on demand, writes each file as UTF-8 text,
// and counts and keeps the errors for the export's closing report.
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

class tiReporter;
class tcAtomicFileSet;

class tcExportTarget {
 public:
  virtual bool ChooseTarget() = 0;
  virtual bool IsReady() = 0;
  // Called once after the last file.
  virtual void Finish() = 0;
  virtual std::wstring GetSettings() = 0;
  virtual int GetNumErrors() = 0;
  virtual std::string GetError(int index) = 0;
  // The script that names the output files when the user configured none.
  virtual std::wstring GetDefaultFolderStructureLua() { return std::wstring(); }
  virtual bool EnsureFolder(const std::wstring& folder) = 0;
  // Full path and text in UTF-8.
  virtual bool WriteFile(const std::string& path, const std::string& text, bool append) = 0;

 protected:
  ~tcExportTarget() = default;
};

// A folder on the local disk that the user picks.
class tcExportTargetDisk : public tcExportTarget {
 public:
  tcExportTargetDisk();
  virtual ~tcExportTargetDisk();

  bool ChooseTarget() override;
  bool IsReady() override { return true; }
  void Finish() override {}
  std::wstring GetSettings() override;
  int GetNumErrors() override { return m_nErrors; }
  std::string GetError(int index) override;
  bool EnsureFolder(const std::wstring& folder) override;
  bool WriteFile(const std::string& path, const std::string& text, bool append) override;

  // Writes name (relative to the target folder, may hold "/"), or appends
  // text to it, kept inside the folder (tWriteFileInFolder,
  // tAppendFileInFolder). A folder of the name that is a symbolic link is
  // not gone through, wherever it leads (tLinkedFolderInName, and the
  // write's own walk for one made after that look): the file is refused
  // as an error of the target, and so is it by the two below.
  bool WriteFileInFolder(const std::string& name, const std::string& text, bool append);
  // Writes name as a new file (tWriteNewFileAtomically): false with existed
  // set when something is there, which is kept (not counted as an error).
  bool WriteNewFileInFolder(const std::string& name, const std::string& text, bool& existed);
  // Makes every missing folder above the file (relative to the target
  // folder, the target folder too), outermost first, each through
  // EnsureFolder; false as soon as one cannot be made, or, making none,
  // when one of them is a symbolic link (one made meanwhile too: below the
  // target's folder EnsureFolder walks the folders one by one, none through
  // a link). Either is an error of the target, naming the folder not made
  // or the link.
  bool EnsureFoldersForFile(const std::wstring& path);

  // From here on the files written (WriteFile without append, and
  // WriteNewFileInFolder) are held back until CommitStaged: a file that
  // replaces one is written beside it and put in place with the others at
  // the commit (tcAtomicFileSet), a new file is made at once and
  // remembered. A symbolic link at a name written is replaced by the file,
  // the link itself, never written through. DiscardStaged, and the target's end without a commit,
  // removes the new files and the folders EnsureFoldersForFile made and
  // replaces nothing, so a run cancelled or stopped part way leaves the
  // folder as it was.
  void BeginStaged();
  // Puts the replacing files in place; false with the reason in error when
  // that failed (then as DiscardStaged).
  bool CommitStaged(std::wstring& error);
  void DiscardStaged();

  const std::string& GetFolder() const { return m_sFolder; }
  // What the atomic write said of the files replaced that had other names
  // (hard links, which keep the old contents), one sentence each, for the
  // export to tell (tHardLinksLeftNotice); taken, they are forgotten.
  std::vector<std::wstring> TakeLinksLeft() { return std::move(m_LinksLeft); }
  void SetFolder(const std::string& folderUTF8) { m_sFolder = folderUTF8; }

 protected:
  // True, with the error kept, when name would be written through a link
  // in one of its folders.
  bool RefusedAsLeavingFolder(const std::string& name);
  // True, with the error kept, when path is a document open here or in
  // another program (tChosenFileRefusal).
  bool RefusedAsDocument(const std::wstring& path);
  // A file the target writes: path and text, appended or whole.
  virtual void Remember(const std::wstring& path, const std::string& text, bool append) {}

  std::string m_sFolder;
  std::set<std::wstring> m_MadeFolders;
  std::wstring m_sFolderError;  // why the last EnsureFolder made no folder, when it says
  int m_nErrors = 0;
  std::list<std::string> m_Errors;
  std::vector<std::wstring> m_LinksLeft;
  // Staged writes (BeginStaged): the replacing files, the new files made,
  // and the folders made, in the order made.
  std::unique_ptr<tcAtomicFileSet> m_pStaged;
  std::vector<std::wstring> m_StagedNew, m_StagedFolders;
};

// The working folder "plovExport" inside the process's private temporary
// folder (readable by this user only); the last file written is removed
// again when the target goes.
class tcExportTargetDiskTemp : public tcExportTargetDisk {
 public:
  tcExportTargetDiskTemp() = default;
  ~tcExportTargetDiskTemp() override;

  bool ChooseTarget() override;
  bool WriteFile(const std::string& path, const std::string& text, bool append) override;

 protected:
  void Remember(const std::wstring& path, const std::string& text, bool append) override;

 public:
  std::wstring m_sLastFile;
  std::string m_sLastText;
};

// A kind of target the user may choose: the catalogue key of its label and
// how to make one.
struct tsExportTargetKind {
  const char* labelKey;
  std::function<tcExportTargetDisk*()> make;
};

// A new target of one of kinds: asked through to when there is more than
// one, or null when the user cancels. The caller owns it.
tcExportTargetDisk* tChooseExportTargetOf(const std::vector<tsExportTargetKind>& kinds, tiReporter& to);

// A new disk target (the one kind of target there is), or null when the user
// cancels the choice (asked through to). The caller owns it.
tcExportTargetDisk* tChooseExportTarget(tiReporter& to);
