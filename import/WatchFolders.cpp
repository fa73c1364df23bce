#include "import/WatchFolders.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <iterator>
#include <optional>
#include <set>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "common/FileTargets.h"
#include "common/Modify.h"
#include "common/Reporters.h"
#include "common/WholeSaves.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "common/DatasourceSettings.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/io/IO.h"

const wchar_t* const kGuidWatchFolderImporter = L"{794103D5-7166-4158-8BA6-3526FA38508C}";

namespace {

const wchar_t* const kPath = L"WatchFolders";
// The watch folders' tick count across the run.
uint32_t g_nWatchFolderClock = 0;

std::wstring AddSeparator(std::wstring path) {
  if (!path.empty() && path.back() != L'/') path += L'/';
  return path;
}

// The absolute, normalised form of a folder; relative folders are taken
// relative to base.
std::wstring NormaliseFolder(const std::wstring& folder, const std::wstring& base) {
  wxFileName fn = wxFileName::DirName(folder);
  fn.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE, base);
  return AddSeparator(fn.GetPath(wxPATH_GET_VOLUME).ToStdWstring());
}

// Inside also once symbolic links are resolved: a link in the watched folder
// that leads elsewhere is outside.
bool IsInside(const std::wstring& folder, const std::wstring& root) {
  return folder.compare(0, root.size(), root) == 0 && tPathIsInsideFolder(folder, root);
}

// Moves the file into the folder under its own name, never overwriting and
// never leaving the watched folder. False when it stayed where it was; a
// folder outside the watched one is told to the reporter.
bool MoveInto(const std::wstring& file, const std::wstring& folder, const std::wstring& watched,
              tiReporter& reporter) {
  if (folder.empty()) return false;
  std::wstring target = NormaliseFolder(folder, watched);
  if (!IsInside(target, watched)) {
    kwLog(L"WATCHFOLDER: not moving %ls to %ls: the folder is outside the watched folder %ls", file.c_str(),
          folder.c_str(), watched.c_str());
    reporter.Message(teReportSeverity::Warning,
                     loc::TrFill("WATCHFOLDER_FILE_NOT_MOVED_OUTSIDE", {file, folder, watched}));
    return false;
  }
  wxFileName fn(file);
  std::wstring to = target + fn.GetFullName().ToStdWstring();
  if (!wxDirExists(target)) wxFileName::Mkdir(target, 0700, wxPATH_MKDIR_FULL);
  if (!IsInside(target, watched)) return false;  // the folder made may sit behind a link
  // A file of the name there, also one put there meanwhile, stays.
  return tMoveFileWithoutReplacing(file, to);
}

struct tsCandidate {
  std::wstring file;
  std::wstring watched;  // normalised folder the file was found in
  bool operator<(const tsCandidate& o) const { return file < o.file; }
};

}  // namespace

uint32_t* tGetWatchFolderManagerClock() { return &g_nWatchFolderClock; }

void tDeclareWatchFolderProperties(tcProperties* p) {
  if (!p) return;
  p->AddProperty(tTYPE_STRING, kPath, L"WatchFolders", L"",
                 L"Watch the given folder(s) for incoming files to be automatically imported (semi-colon separated "
                 L"list)");
  p->AddProperty(tTYPE_STRING, kPath, L"MoveImportedFilesToFolder", L"",
                 L"If specified, move successfully imported files to this folder", tMETATYPE_FOLDER);
  p->AddProperty(tTYPE_STRING, kPath, L"MoveFailedFilesToFolder", L"",
                 L"If specified, move unsuccessfully imported files to this folder", tMETATYPE_FOLDER);
  p->AddProperty(tTYPE_INTEGER, kPath, L"OnSuccessfulImport", L"0",
                 L"0 = Move to MoveImportedFilesToFolder folder, 1 = delete file");
  p->AddProperty(tTYPE_BOOL, kPath, L"IgnoreFilesAlreadyImported", L"1",
                 L"Don't import the same file again if it's already in the MoveImportedFilesToFolder folder");
  p->AddProperty(tTYPE_STRING, kPath, L"ImportFileTypes", L"*.xml",
                 L"File types to automatically import (semi-colon separated list)");
  p->AddProperty(tTYPE_INTEGER, kPath, L"CheckIntervalMilliseconds", L"5000",
                 L"Number of milliseconds between polls of the watch folders");
  p->AddProperty(tTYPE_BOOL, kPath, L"AutoSave", L"1", L"Automatically save document when new data has been imported");
}

namespace {

// A file as it is: a file whose merge failed is not merged again until it
// changes (a file that stopped part-way would otherwise merge its first
// part again at every check), and one that changed while it was merged is
// not what was read.
struct tsFileState {
  int64_t size = -1;
  int64_t modifiedNs = 0;  // to the nanosecond the file system keeps
  uint64_t inode = 0;
  bool operator==(const tsFileState& o) const {
    return size == o.size && modifiedNs == o.modifiedNs && inode == o.inode;
  }
};
// The files whose merge failed, by path, for the whole run: a watched file
// is the same file whichever check of the watch folders finds it.
std::map<std::wstring, tsFileState> g_FailedFiles;

tsFileState StateOf(const std::wstring& file) {
  tsFileState f;
  struct stat st;
  if (::stat(tToUTF8(file).c_str(), &st) != 0) return f;
  f.size = static_cast<int64_t>(st.st_size);
  f.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  f.inode = static_cast<uint64_t>(st.st_ino);
  return f;
}

// The watched files that are documents open here or in another program,
// by path, told once while they stay open: a check finds them again at
// every interval.
std::set<std::wstring> g_OpenDocumentsTold;

// Whether the watched file is the watching document's own file or another
// document open in this program or in another (a live document lock): it
// is no file to merge, and moving or deleting it would take it from under
// the program that has it open.
bool OpenAsDocument(const std::wstring& file, const std::wstring& datasource) {
  return (!datasource.empty() && tSameFile(file, datasource)) || !tChosenFileRefusal(file).empty();
}

bool FailedAsItIs(const std::wstring& file) {
  auto it = g_FailedFiles.find(file);
  if (it == g_FailedFiles.end()) return false;
  if (StateOf(file) == it->second) return true;
  g_FailedFiles.erase(it);
  return false;
}

// A file merged whole whose content the document holds unsaved: the save
// after the merge failed, so the file stays where it is until the document
// is saved, and is not merged into that document again meanwhile (its
// entries would come twice).
struct tsMergedFile {
  std::wstring file;
  std::wstring watched;
  tsFileState state;  // as the merge read it
  // What the settings said then is done with it once saved
  // (OnSuccessfulImport, MoveImportedFilesToFolder).
  int action = 0;
  std::wstring done;
  // The document's whole saves when the file began to wait
  // (tStoredWholeCount): one more since, and its content is stored.
  uint64_t storedAt = 0;
};
// By the document's serial (tcDocument::GetSerial), for the whole run: a
// document closed unsaved takes its files' content with it, and they are
// merged again into the next document that watches their folder.
std::map<uint64_t, std::vector<tsMergedFile>> g_MergedUnsaved;
// A script's save may tell of its document from another thread than the
// step's.
std::mutex g_MergedUnsavedLock;

// The step's own save is under way: the files waiting for it are the
// step's to do with, told where the step tells.
bool g_bStepSaving = false;

// The messages of the part of the step that runs without user interaction
// (the merges and the save), given to the step's reporter each as it came
// once that part is over: given while nobody may be asked, a message only
// reaches the log.
class tcHeldMessages : public tiReporter {
 public:
  explicit tcHeldMessages(tiReporter& to) : m_to(to) {}
  // One holder handed another holds for it (no copy of what it holds).
  explicit tcHeldMessages(tcHeldMessages& to) : m_to(to) {}
  tcHeldMessages(const tcHeldMessages&) = delete;
  tcHeldMessages& operator=(const tcHeldMessages&) = delete;
  void Message(teReportSeverity severity, const std::wstring& text,
               const std::wstring& caption = std::wstring()) override {
    m_held.push_back({severity, text, caption});
  }
  void Tell() {
    for (const tsHeld& h : m_held) m_to.Message(h.severity, h.text, h.caption);
    m_held.clear();
  }
  // What was held, as one warning with then after it; nothing is held
  // after.
  void TellAsOneWarning(const std::wstring& then) {
    std::wstring text;
    for (const tsHeld& h : m_held) text += h.text + L"\n\n";
    m_held.clear();
    m_to.Message(teReportSeverity::Warning, text + then);
  }

 private:
  struct tsHeld {
    teReportSeverity severity;
    std::wstring text, caption;
  };
  tiReporter& m_to;
  std::vector<tsHeld> m_held;
};

// The files whose merge a document refused before reading them, by the
// document's serial and the file's path: a refusal is the document's (a
// memory takes no other file, the user may not add to it), so another
// document that watches the folder still reads the file. Not tried again
// in that document until the file changes; forgotten at its close.
std::map<uint64_t, std::map<std::wstring, tsFileState>> g_RefusedFiles;

bool RefusedAsItIs(uint64_t serial, const std::wstring& file) {
  std::lock_guard<std::mutex> lock(g_MergedUnsavedLock);
  auto it = g_RefusedFiles.find(serial);
  if (it == g_RefusedFiles.end()) return false;
  auto found = it->second.find(file);
  if (found == it->second.end()) return false;
  if (StateOf(file) == found->second) return true;
  it->second.erase(found);
  return false;
}

void RememberRefused(uint64_t serial, const std::wstring& file, const tsFileState& state) {
  std::lock_guard<std::mutex> lock(g_MergedUnsavedLock);
  g_RefusedFiles[serial][file] = state;
}

bool MergedUnsavedAsItIs(uint64_t serial, const std::wstring& file) {
  std::lock_guard<std::mutex> lock(g_MergedUnsavedLock);
  auto it = g_MergedUnsaved.find(serial);
  if (it == g_MergedUnsaved.end()) return false;
  for (const tsMergedFile& m : it->second)
    if (m.file == file) return StateOf(file) == m.state;
  return false;
}

// Merged files wait for the document's next whole save (the storedAt'th
// since it opened) to be done with.
void WaitForSave(uint64_t serial, std::vector<tsMergedFile> files, uint64_t storedAt) {
  for (tsMergedFile& m : files) m.storedAt = storedAt;
  std::lock_guard<std::mutex> lock(g_MergedUnsavedLock);
  std::vector<tsMergedFile>& waiting = g_MergedUnsaved[serial];
  waiting.insert(waiting.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
}

// What a merged file's content saved makes of it: moved to the done folder
// or deleted, as the settings say. A file changed since its merge read it
// is another file, which the next check reads.
void DoneWith(const tsMergedFile& m, tiReporter& reporter) {
  if (!(StateOf(m.file) == m.state)) return;
  kwLog(L"WATCHFOLDER: saved: %ls (%d)", m.file.c_str(), m.action);
  if (m.action == 0)
    MoveInto(m.file, m.done, m.watched, reporter);
  else if (m.action == 1)
    wxRemoveFile(m.file);
}

// The files waiting for the document's save that a whole save stored: all
// of them, or those that began to wait before the document's storedCount'th
// whole save. Done with now; the others keep waiting.
void DoneWithMergedUnsaved(uint64_t serial, tiReporter& reporter,
                           uint64_t storedCount = UINT64_MAX) {
  std::vector<tsMergedFile> files;
  {
    std::lock_guard<std::mutex> lock(g_MergedUnsavedLock);
    auto it = g_MergedUnsaved.find(serial);
    if (it == g_MergedUnsaved.end()) return;
    std::vector<tsMergedFile>& waiting = it->second;
    for (auto m = waiting.begin(); m != waiting.end();) {
      if (m->storedAt < storedCount) {
        files.push_back(std::move(*m));
        m = waiting.erase(m);
      } else {
        ++m;
      }
    }
    if (waiting.empty()) g_MergedUnsaved.erase(it);
  }
  for (const tsMergedFile& m : files) DoneWith(m, reporter);
}

}  // namespace

void WatchFolderManager_Update(uint32_t* clock, tcDocument* doc, uint32_t elapsed) {
  tcDebugContext context("WatchFolderManager_Update");
  if (!clock || !doc || !doc->GetProperties()) return;
  tiWatchFolderWindows& windows = tService<tiWatchFolderWindows>();
  tcIO* io = windows.DocumentIO(doc);
  if (!io) {
    kwLog(L"WATCHFOLDER: no window holds the document; its watch folders are not read");
    return;
  }
  // A shared document's watch folders are the user's local settings; a
  // file of the user's own holds its own.
  const bool shared = tIsSharedIO(io);
  const std::wstring datasource = io->GetDatasource();
  tcProperties* p = doc->GetProperties();
  // Reading with a fallback declares nothing the document did not have.
  auto str = [&](const wchar_t* key, const wchar_t* def) {
    if (!shared) return p->GetValue(kPath, key, def);
    // Where the user set none, what the document declared as the default.
    tcVar declared;
    const std::wstring fallback = p->FindPropertyDescriptor(kPath, key, declared) ? declared.GetDefault() : def;
    return tLocalDocumentSetting(datasource, kPath, key, fallback);
  };
  std::wstring folders = str(L"WatchFolders", L"");
  if (folders.empty()) return;
  std::wstring types = str(L"ImportFileTypes", L"");
  if (types.empty()) return;

  uint32_t interval = (uint32_t)tStringToInt(str(L"CheckIntervalMilliseconds", L"20000"));
  if (interval < 1) interval = 1;  // 0 (or garbage) would never end the reduction below
  *clock += elapsed;
  if (*clock < interval) return;
  *clock %= interval;

  // Folders and file actions a document holds are read only while the
  // document is trusted as it is now.
  if (!shared && !tcLuaTrust::IsTrusted(tDocumentTrustSubject(doc, io))) {
    kwLog(L"WATCHFOLDER: the document is not trusted; its watch folders are not read");
    return;
  }

  // Nobody logged on to a document whose users apply: the files wait for
  // someone to log on, whose rights decide whether each may be merged,
  // rather than being refused (and moved aside) for nobody's.
  if (tUserManagementApplies(doc) && !doc->GetUserManager()->GetCurrentUser()) {
    kwLog(L"WATCHFOLDER: nobody is logged on; the watched files wait");
    return;
  }

  wxLogNull noLog;
  std::vector<std::wstring> folderList = tcStrTok::StrTokFast(folders, L';');
  std::vector<std::wstring> typeList = tcStrTok::StrTokFast(types, L';');
  bool ignore = tStrIsTrueHelper(str(L"IgnoreFilesAlreadyImported", L"1"));
  std::wstring done = str(L"MoveImportedFilesToFolder", L"");
  if (done.empty()) ignore = false;

  // What the settings say is done with a file once its content is saved.
  const int action = tStringToInt(str(L"OnSuccessfulImport", L"0"));
  const bool autoSave = tStrIsTrueHelper(str(L"AutoSave", L"1"));
  const uint64_t serial = doc->GetSerial();
  // What the step tells goes where the document's IO reports.
  tiReporter& reporter = tReporterOf(io);
  // Files whose save failed, waiting: the document stored whole since (by
  // a road that told the step nothing), their content is stored. A
  // document only marked unchanged (a script's doc:ClearDirty) stored
  // nothing.
  DoneWithMergedUnsaved(serial, reporter, tStoredWholeCount(doc));

  std::set<tsCandidate> candidates;
  std::vector<std::wstring> openDocuments;  // to tell of
  for (std::wstring folder : folderList) {
    tStrTrim(folder);
    if (folder.empty() || !wxDirExists(folder)) continue;
    std::wstring watched = NormaliseFolder(folder, wxGetCwd().ToStdWstring());
    wxDir dir(watched);
    if (!dir.IsOpened()) continue;
    std::wstring doneFolder = done.empty() ? std::wstring() : NormaliseFolder(done, watched);
    for (std::wstring pattern : typeList) {
      tStrTrim(pattern);
      if (pattern.empty()) continue;
      wxString name;
      for (bool more = dir.GetFirst(&name, pattern, wxDIR_FILES); more; more = dir.GetNext(&name)) {
        std::wstring file = watched + name.ToStdWstring();
        kwLog(L"FILE: %ls", file.c_str());
        if (ignore && wxFileExists(doneFolder + name.ToStdWstring())) {
          kwLog(L"IGNORE");
          continue;
        }
        if (FailedAsItIs(file)) {
          kwLog(L"FAILED BEFORE, UNCHANGED");
          continue;
        }
        if (RefusedAsItIs(serial, file)) {
          kwLog(L"REFUSED BEFORE, UNCHANGED");
          continue;
        }
        if (MergedUnsavedAsItIs(serial, file)) {
          kwLog(L"MERGED, WAITING FOR THE DOCUMENT'S SAVE");
          continue;
        }
        if (OpenAsDocument(file, datasource)) {
          kwLog(L"OPEN AS A DOCUMENT");
          if (g_OpenDocumentsTold.insert(file).second) openDocuments.push_back(file);
          continue;
        }
        g_OpenDocumentsTold.erase(file);
        // Another program still writing it: read at a later check, whole.
        if (tFileBeingWrittenElsewhere(file)) {
          kwLog(L"STILL BEING WRITTEN");
          continue;
        }
        candidates.insert({file, watched});
      }
    }
  }
  for (const std::wstring& file : openDocuments)
    reporter.Message(teReportSeverity::Warning, loc::TrFill("WATCHFOLDER_FILE_IS_OPEN_DOCUMENT", {file}));
  if (candidates.empty()) return;

  std::wstring failed = str(L"MoveFailedFilesToFolder", L"");
  tcHeldMessages held(reporter);
  bool oldNoUI = tApp()->GetNoUserInteraction();
  tApp()->SetNoUserInteraction(true);
  // What the document's IO tells meanwhile (work its save could not store)
  // is held with the rest.
  std::optional<tcScopedReporter> ioReports(std::in_place, io, &held);
  int successes = 0;
  std::vector<tsMergedFile> merged;  // read whole, to be done with once saved
  tGUID xml = tGUIDFromString(kGuidWatchFolderImporter);
  for (const tsCandidate& c : candidates) {
    kwLog(L"WATCHFOLDER: Do file: %ls:", c.file.c_str());
    const tsFileState before = StateOf(c.file);
    tcHeldMessages told(held);  // the merge's own messages
    const int result = windows.MergeDatasource(doc, c.file, xml, told);
    if (result == tiWatchFolderWindows::kRefused) {
      // Refused before anything was read: a file the document takes no
      // merge of is handled once, as a failed one, and the reason and what
      // became of the file are one warning.
      kwLog(L"REFUSED");
      const bool moved = MoveInto(c.file, failed, c.watched, held);
      if (!moved) RememberRefused(serial, c.file, before);
      told.TellAsOneWarning(
          loc::TrFill(moved ? "WATCHFOLDER_FILE_REFUSED_MOVED" : "WATCHFOLDER_FILE_REFUSED_LEFT", {c.file}));
      continue;
    }
    told.Tell();
    if (result == 0) {
      kwLog(L"CANCELLED");
      continue;
    }
    // Written anew or further while it was read, or written still: what the
    // merge read is not what lies there now, which is neither moved nor
    // deleted, and is read again at the next check.
    if (!(StateOf(c.file) == before) || tFileBeingWrittenElsewhere(c.file)) {
      kwLog(L"CHANGED WHILE READ(%d)", result);
      g_FailedFiles.erase(c.file);
      if (result == 1) ++successes;
      held.Message(teReportSeverity::Warning, loc::TrFill("WATCHFOLDER_FILE_CHANGED_WHILE_IMPORTED", {c.file}));
      continue;
    }
    if (result != 1) {
      // Not read whole, or read with problems: the file is kept, in the
      // failed folder when there is one, and not merged again as it is.
      // What the merge added stays in the document, unsaved.
      kwLog(L"FAILED(%d)", result);
      const bool moved = MoveInto(c.file, failed, c.watched, held);
      if (!moved) g_FailedFiles[c.file] = StateOf(c.file);
      held.Message(teReportSeverity::Warning,
                   loc::TrFill(moved ? "WATCHFOLDER_FILE_NOT_WHOLE_MOVED" : "WATCHFOLDER_FILE_NOT_WHOLE_LEFT",
                               {c.file}));
      continue;
    }
    g_FailedFiles.erase(c.file);
    kwLog(L"SUCCESS(%d,%ls)", action, failed.c_str());
    merged.push_back({c.file, c.watched, before, action, done});
    ++successes;
  }
  if (successes > 0 && autoSave) {
    // A file is done with only once what it brought is stored: the save
    // answered saved and left nothing in the document unsaved (a shared
    // storage's save in part leaves it changed). Otherwise the files stay
    // where they are, and are done with at the document's next save.
    g_bStepSaving = true;
    const bool saved = windows.Save(doc, held) && !doc->IsDirty();
    g_bStepSaving = false;
    if (saved) {
      DoneWithMergedUnsaved(serial, held);
      for (const tsMergedFile& m : merged) DoneWith(m, held);
    } else if (!merged.empty()) {
      kwLog(L"WATCHFOLDER: the document was not saved; %d merged file(s) stay", (int)merged.size());
      std::vector<std::wstring> names;
      for (const tsMergedFile& m : merged) names.push_back(m.file);
      held.Message(teReportSeverity::Warning,
                   loc::TrFill("WATCHFOLDER_NOT_SAVED_FILES_LEFT", {tEntryNamesListed(names)}));
      WaitForSave(serial, std::move(merged), tStoredWholeCount(doc));
    }
  } else if (!merged.empty()) {
    // Without the step's save the user saves when he will. A file moved to
    // the done folder is still there to merge again, so it goes at once; a
    // file to delete waits for the save that stores what it brought, as it
    // would after a failed save: deleted now, a close without saving or a
    // crash would lose its content with nothing left to merge.
    std::vector<tsMergedFile> waitForSave;
    for (tsMergedFile& m : merged) {
      if (m.action == 1 && doc->IsDirty())
        waitForSave.push_back(std::move(m));
      else
        DoneWith(m, held);
    }
    if (!waitForSave.empty()) {
      kwLog(L"WATCHFOLDER: %d merged file(s) to delete wait for the document's save", (int)waitForSave.size());
      WaitForSave(serial, std::move(waitForSave), tStoredWholeCount(doc));
    }
  }
  ioReports.reset();
  tApp()->SetNoUserInteraction(oldNoUI);
  held.Tell();
}

void tWatchFolderDocumentStored(const tcDocument* doc, tiReporter& reporter) {
  if (doc && !g_bStepSaving) DoneWithMergedUnsaved(doc->GetSerial(), reporter, tStoredWholeCount(doc));
}

void tWatchFolderDocumentClosing(const tcDocument* doc, tiReporter& reporter) {
  if (!doc) return;
  const uint64_t serial = doc->GetSerial();
  DoneWithMergedUnsaved(serial, reporter, tStoredWholeCount(doc));
  // What is still waiting goes with the document, unsaved; what it refused
  // is its own.
  std::lock_guard<std::mutex> lock(g_MergedUnsavedLock);
  g_MergedUnsaved.erase(serial);
  g_RefusedFiles.erase(serial);
}
