#include "export/ExportTarget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <functional>
#include <iterator>
#include <vector>

#include "common/FileTargets.h"
#include "export/ExportCommon.h"
#include "fendcore/base/AtomicFileWrite.h"
#include "fendcore/base/CatalogueText.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"

tcExportTargetDisk::tcExportTargetDisk() = default;

tcExportTargetDisk::~tcExportTargetDisk() { DiscardStaged(); }

void tcExportTargetDisk::BeginStaged() {
  DiscardStaged();
  m_pStaged = std::make_unique<tcAtomicFileSet>();
}

bool tcExportTargetDisk::CommitStaged(std::wstring& error) {
  if (!m_pStaged) return true;
  std::vector<std::wstring> notices;
  if (!m_pStaged->Commit(error, &notices)) {
    DiscardStaged();
    return false;
  }
  m_LinksLeft.insert(m_LinksLeft.end(), notices.begin(), notices.end());
  m_pStaged.reset();
  m_StagedNew.clear();
  m_StagedFolders.clear();
  return true;
}

void tcExportTargetDisk::DiscardStaged() {
  if (!m_pStaged) return;
  m_pStaged->Discard();
  m_pStaged.reset();
  for (const std::wstring& file : m_StagedNew) tRmFile(file);
  // Innermost last made first; a folder that holds anything else stays.
  for (auto it = m_StagedFolders.rbegin(); it != m_StagedFolders.rend(); ++it) {
    ::rmdir(tToUTF8(*it).c_str());
    m_MadeFolders.erase(*it);
  }
  m_StagedNew.clear();
  m_StagedFolders.clear();
}

bool tcExportTargetDisk::ChooseTarget() {
  std::wstring folder;
  if (!tExportChooseFolder(loc::Tr("EXPORT_CHOOSE_TARGET_FOLDER"), folder)) return false;
  m_sFolder = tToUTF8(folder);
  return true;
}

std::wstring tcExportTargetDisk::GetSettings() { return loc::TrFill("EXPORT_TARGET_SETTINGS", {tFromUTF8(m_sFolder)}); }

std::string tcExportTargetDisk::GetError(int index) {
  if (index < 0 || index >= (int)m_Errors.size()) return std::string();
  auto it = m_Errors.begin();
  std::advance(it, index);
  return *it;
}

bool tcExportTargetDisk::EnsureFolder(const std::wstring& folder) {
  const std::wstring root = tFromUTF8(m_sFolder);
  // A folder below the target's is made by walking from the target's, each
  // folder opened without following a link, so that a link made there after
  // the look at the name is not gone through either; the target's own
  // folder, and any path of no target, as the system reaches it.
  if (root.empty() || folder.size() <= root.size() + 1 || folder.compare(0, root.size() + 1, root + L"/") != 0) {
    if (tEnsureFolderTreeExists(folder)) return true;
    const int e = ::mkdir(tToUTF8(folder).c_str(), 0777) == 0 ? 0 : errno;
    m_sFolderError = tCatalogueText("FILE_FOLDER_NOT_MADE", {folder, tFromUTF8(strerror(e ? e : EIO))});
    return false;
  }
  return tMakeFoldersInFolder(root, folder.substr(root.size() + 1), m_sFolderError);
}

bool tcExportTargetDisk::WriteFile(const std::string& path, const std::string& text, bool append) {
  std::wstring wpath = tFromUTF8(path);
  std::wstring error = tChosenFileRefusal(wpath, teFileTargetUse::RunWrite), notice;
  // A document open here or in another program is no file of the export's:
  // counted among the files not written, the refusal naming it and why.
  if (!error.empty()) {
    ++m_nErrors;
    m_Errors.push_back(tToUTF8(error));
    return false;
  }
  if (m_pStaged && !append) {
    // A link at the name is replaced itself: the file is the folder's, and
    // nothing the link leads to, inside the folder or out of it, is written.
    if (m_pStaged->Add(wpath, text.data(), text.size(), error, tcAtomicFileSet::teLinks::Replace)) return true;
    ++m_nErrors;
    m_Errors.push_back(tToUTF8(loc::TrFill("EXPORT_FILE_NOT_CREATED", {wpath, error})));
    return false;
  }
  // A file replaced is the old one until the new one is whole; an append is
  // the old bytes and the new ones, written whole the same way, so a write
  // that fails half-way leaves the file as it was.
  if (append ? tAppendFileAtomically(wpath, text.data(), text.size(), error, &notice)
             : tWriteFileAtomically(wpath, text, error, -1, &notice)) {
    if (!notice.empty()) m_LinksLeft.push_back(notice);
    return true;
  }
  ++m_nErrors;
  m_Errors.push_back(tToUTF8(loc::TrFill("EXPORT_FILE_NOT_CREATED", {wpath, error})));
  return false;
}

bool tcExportTargetDisk::RefusedAsLeavingFolder(const std::string& name) {
  const std::wstring link = tLinkedFolderInName(tFromUTF8(m_sFolder), tFromUTF8(name));
  if (link.empty()) return false;
  ++m_nErrors;
  m_Errors.push_back(tToUTF8(loc::TrFill(
      "EXPORT_FILE_NOT_CREATED",
      {tFromUTF8(m_sFolder + "/" + name), loc::TrFill("EXPORT_NAME_THROUGH_LINK", {link, tFromUTF8(m_sFolder)})})));
  return true;
}

bool tcExportTargetDisk::RefusedAsDocument(const std::wstring& path) {
  const std::wstring refusal = tChosenFileRefusal(path, teFileTargetUse::RunWrite);
  if (refusal.empty()) return false;
  ++m_nErrors;
  m_Errors.push_back(tToUTF8(refusal));
  return true;
}

bool tcExportTargetDisk::WriteFileInFolder(const std::string& name, const std::string& text, bool append) {
  if (RefusedAsLeavingFolder(name)) return false;
  const std::string path = m_sFolder + "/" + name;
  const std::wstring wpath = tFromUTF8(path);
  // A document open here or in another program is no file of the export's.
  if (RefusedAsDocument(wpath)) return false;
  Remember(wpath, text, append);
  // Written below the folder only: each folder of the name is walked by the
  // write itself, so a link put there after the look above is not gone
  // through either. A link at the name is replaced, the link itself; an
  // append, which would read what it leads to, is refused. An append is the
  // old bytes and the new ones written whole, at once, staged or not.
  std::wstring error, notice;
  const std::wstring folder = tFromUTF8(m_sFolder), wname = tFromUTF8(name);
  const bool ok = append     ? tAppendFileInFolder(folder, wname, text.data(), text.size(), error, &notice)
                  : m_pStaged ? m_pStaged->AddInFolder(folder, wname, text.data(), text.size(), error)
                              : tWriteFileInFolder(folder, wname, text, error, false, nullptr, &notice);
  if (ok) {
    if (!notice.empty()) m_LinksLeft.push_back(notice);
    return true;
  }
  ++m_nErrors;
  m_Errors.push_back(tToUTF8(loc::TrFill("EXPORT_FILE_NOT_CREATED", {wpath, error})));
  return false;
}

bool tcExportTargetDisk::WriteNewFileInFolder(const std::string& name, const std::string& text, bool& existed) {
  existed = false;
  if (RefusedAsLeavingFolder(name)) return false;
  const std::string path = m_sFolder + "/" + name;
  std::wstring error;
  if (tWriteFileInFolder(tFromUTF8(m_sFolder), tFromUTF8(name), text, error, true, &existed)) {
    if (m_pStaged) m_StagedNew.push_back(tFromUTF8(path));
    return true;
  }
  if (existed) return false;
  ++m_nErrors;
  m_Errors.push_back(tToUTF8(loc::TrFill("EXPORT_FILE_NOT_CREATED", {tFromUTF8(path), error})));
  return false;
}

bool tcExportTargetDisk::EnsureFoldersForFile(const std::wstring& path) {
  std::wstring full = m_sFolder.empty() ? path : tFromUTF8(m_sFolder) + L"/" + path;
  if (full.empty()) return true;
  // No folder is made through a link in the name (the write is refused).
  if (!m_sFolder.empty() && RefusedAsLeavingFolder(tToUTF8(path))) return false;
  // Innermost first; the part after the last "/" is the file itself.
  std::vector<std::wstring> todo;
  size_t p = full.rfind(L'/');
  while (p != std::wstring::npos) {
    std::wstring folder = full.substr(0, p);
    if (!folder.empty() && !m_MadeFolders.count(folder)) todo.push_back(folder);
    if (p == 0) break;
    p = full.rfind(L'/', p - 1);
  }
  for (auto it = todo.rbegin(); it != todo.rend(); ++it) {
    const bool there = tFolderExists(*it);
    m_sFolderError.clear();
    errno = 0;
    if (!EnsureFolder(*it)) {
      // The target's own folder not made fails each write into it, told
      // there. One below it is told by its name, with the reason, as an
      // error of the target's: the file in it is not written.
      const std::wstring root = tFromUTF8(m_sFolder);
      if (root.empty() || it->size() <= root.size() || it->compare(0, root.size() + 1, root + L"/") != 0)
        return false;
      if (m_sFolderError.empty())
        m_sFolderError = tCatalogueText("FILE_FOLDER_NOT_MADE", {*it, tFromUTF8(strerror(errno ? errno : EIO))});
      ++m_nErrors;
      m_Errors.push_back(tToUTF8(loc::TrFill("EXPORT_FILE_NOT_CREATED", {full, m_sFolderError})));
      return false;
    }
    m_MadeFolders.insert(*it);
    if (m_pStaged && !there) m_StagedFolders.push_back(*it);
  }
  return true;
}

tcExportTargetDiskTemp::~tcExportTargetDiskTemp() {
  if (!m_sLastFile.empty() && tFileExists(m_sLastFile)) tRmFile(m_sLastFile);
}

bool tcExportTargetDiskTemp::ChooseTarget() {
  std::wstring folder = tGetPrivateTempFolder();
  if (folder.empty()) return false;
  tStrPathAppendW(folder, L"plovExport");
  tEnsureFolderTreeExists(folder);
  m_sFolder = tToUTF8(folder);
  return true;
}

void tcExportTargetDiskTemp::Remember(const std::wstring& path, const std::string& text, bool append) {
  m_sLastFile = path;
  if (append)
    m_sLastText += text;
  else
    m_sLastText = text;
}

bool tcExportTargetDiskTemp::WriteFile(const std::string& path, const std::string& text, bool append) {
  Remember(tFromUTF8(path), text, append);
  return tcExportTargetDisk::WriteFile(path, text, append);
}

tcExportTargetDisk* tChooseExportTargetOf(const std::vector<tsExportTargetKind>& kinds, tiReporter& to) {
  if (kinds.empty()) return nullptr;
  if (kinds.size() == 1) return kinds[0].make();
  std::vector<std::wstring> labels;
  for (const tsExportTargetKind& k : kinds) labels.push_back(loc::Tr(k.labelKey));
  // The answer is the kind's place in the list: its label is in the
  // interface's language.
  const int i = tExportSingleChoice(loc::Tr("EXPORT_TARGET_CHOICE_PROMPT"), loc::Tr("EXPORT_TARGET_CHOICE_TITLE"),
                                    labels, to);
  if (i < 0 || i >= (int)kinds.size()) return nullptr;
  return kinds[i].make();
}

tcExportTargetDisk* tChooseExportTarget(tiReporter& to) {
  static const std::vector<tsExportTargetKind> kinds = {
      {"EXPORT_TARGET_LOCAL_DISK", [] { return new tcExportTargetDisk; }},
  };
  return tChooseExportTargetOf(kinds, to);
}
