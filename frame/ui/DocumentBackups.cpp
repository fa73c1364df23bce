// The backups of the open document: written through a native-file IO of
// their own into the backup folder (automatic, before the program ends, or
// the File menu's into a folder of its own).
#include <unistd.h>
#include <wx/datetime.h>
#include <wx/filename.h>

#include <memory>

#include "app/Options.h"
#include "common/Privileges.h"
#include "common/Reporters.h"
#include "common/RequestLoad.h"
#include "common/Services.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/io/NodeStream.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/render/Render.h"
#include "fendcore/work/Locks.h"
#include "fendcore/io/DocumentTrust.h"
#include "frame/ExportImport.h"
#include "frame/FileNames.h"
#include "frame/ui/FrameDialogs.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/DocumentBackups.h"

namespace {

using loc::Tr;

// Raises a counter for a scope.
class tcBusy {
 public:
  explicit tcBusy(int& n) : m_n(n) { ++m_n; }
  ~tcBusy() { --m_n; }

 private:
  int& m_n;
};

// A failure's lines as one, for the status bar.
std::wstring OneLine(std::wstring text) {
  for (size_t at; (at = text.find(L'\n')) != std::wstring::npos;) text.replace(at, 1, L"; ");
  return text;
}

// What a backup says of the fields it leaves out (WriteBackup): nothing
// when the user may see every field.
std::wstring WithoutHiddenFields(const tcDocument* doc) {
  return tWholeCopyHoldsHiddenFields(doc) ? L" " + Tr("BACKUP_NOTE_WITHOUT_HIDDEN_FIELDS") : std::wstring();
}
}  // namespace

CDocumentBackups::CDocumentBackups(CFrameWindow& host, tcIORegistry& formats, int& busy)
    : m_Host(host), m_Formats(formats), m_nBusy(busy) {
  // Stopped until a document is made or loaded (Restart).
  m_swClock.Start();
  m_swClock.Pause();
}

// Writes a copy of doc to path through a new native-file IO, the document
// detached from its own IO (current, null: none) and attached to the new
// one only for the write. Under the write lock (automatic backups) or the
// read lock (manual ones).
int CDocumentBackups::WriteBackup(tcDocument* doc, tcIO* current, const std::wstring& path, bool writeLock,
                                  std::wstring& why) {
  why.clear();
  std::unique_ptr<tcIO> io(m_Formats.AllocateIO(kGuidHalvorFile));
  if (!doc || !io) return -1;
  // The copy keeps the file's spelling the open may have left to read.
  doc->FinishPendingRead();
  // A backup is the user's own: readable by nobody else, whatever the folder
  // allows. It holds what the document's file or database keeps from others
  // (a private file's contents, the users and their password hashes), but
  // no value of a field the user may not see: opened, it is the document as
  // he sees it, those fields empty.
  if (auto* native = dynamic_cast<tcHalvorFile*>(io.get())) {
    native->SetFileMode(0600);
    native->LeaveOutFields(tHiddenFieldsFilter(doc));
  }
  SExportOptions options;
  options.bUseFilter = false;
  options.bIncludeIncomplete = true;
  std::unique_ptr<tcWriteLocker> wlock;
  std::unique_ptr<tcReadLocker> rlock;
  if (writeLock) {
    kwLog(L"CreateAutoBackup:Lock");
    wlock.reset(new tcWriteLocker(doc->GetLock()));
    kwLog(L"CreateAutoBackup:Locked");
  } else {
    rlock.reset(new tcReadLocker(doc->GetLock()));
  }
  if (current) current->DetachDoc();
  io->AttachDoc(doc);
  int result = io->OpenDatasource(path);
  if (result <= 0) {
    result = result < -1 ? result : -1;
  } else {
    result = io->ExportDictionary(path, options, nullptr);
  }
  io->DetachDoc();
  if (result < 0) {
    // The copy's own IO has no reporter: its problems are told with the
    // failure instead.
    for (const std::vector<std::wstring>* list : {&io->GetSaveErrors(), &io->GetLoadErrors()})
      for (const std::wstring& e : *list) why += (why.empty() ? L"" : L"\n") + e;
    // A writer that failed without telling why: the reader still learns
    // which backup was not written.
    if (why.empty()) why = loc::TrFill("BACKUP_NOT_WRITTEN", {path});
  }
  io.reset();
  if (current) current->AttachDoc(doc);
  return result;
}

// A new file for an automatic backup of the open document: named by the
// document, its data source and the time, never one that exists (each
// backup may hold edits saved nowhere else).
std::wstring CDocumentBackups::NewAutoBackupFile(const tcDocument* doc, const tcIO* io, const std::wstring& folder) const {
  const std::wstring name =
      tAutoBackupFileName(tBackupDocumentName(doc), io ? io->GetDatasource() : std::wstring(), wxDateTime::Now());
  const std::wstring path = tClaimNewFile(folder, name);
  if (path.empty()) kwLog(L"No automatic backup file could be made in %ls", folder.c_str());
  return path;
}

void CDocumentBackups::CreateAutoBackup(tcDocument* doc, tcIO* io) {
  tcDebugInfo scope("AutoBackup");
  kwLog(L"CreateAutoBackup");
  if (!doc) return;
  if (m_nBusy > 0) {
    // A save or backup of the document is under way: this one waits for
    // the next period, and only the status line says so.
    kwLog(L"BUSY");
    m_nTextTimeLeft = 60000;
    m_sText = Tr("AUTOBACKUP_FAILED") + L" (" + Tr("AUTOBACKUP_DOCUMENT_BUSY") + L")";
    return;
  }
  // The failure, the warning told of it or of a backup in part, and the
  // same without this backup's file name.
  std::wstring why, warning, cause;
  {
    tcBusy busy(m_nBusy);
    const std::wstring folder = tBackupFolder(tInterfaceOptions().BackupFolder, g_AppFolders.sAppPath);
    m_nTextTimeLeft = 60000;
    if (!tFolderExists(folder) && !wxFileName::Mkdir(wxString(folder), 0777, wxPATH_MKDIR_FULL)) {
      why = cause = loc::TrFill("BACKUP_FOLDER_NOT_MADE", {folder});
      warning = Tr("AUTOBACKUP_FAILED") + L"\n\n" + why;
      m_sText = Tr("BACKUP_FOLDER_CREATE_FAILED") + L" (" + folder + L")";
    } else {
      // A document kept partly in memory is loaded whole first; when that
      // does not complete the backup says so.
      const bool complete = tRequestLoadAll(doc, nullptr, false) == 1;
      const std::wstring path = NewAutoBackupFile(doc, io, folder);
      int result = -1;
      why = loc::TrFill("BACKUP_NO_NEW_FILE_IN_FOLDER", {folder});
      if (!path.empty()) {
        tcBusyNotice notice(Tr("AUTOBACKUP_SAVING"));
        result = WriteBackup(doc, io, path, true, why);
      }
      if (result < 0 && !path.empty()) wxRemoveFile(wxString(path));
      if (result < 0) {
        m_sText = Tr("AUTOBACKUP_FAILED") + L" (" + OneLine(why) + L")";
        warning = Tr("AUTOBACKUP_FAILED") + L"\n\n" + why;
        cause = why;
        if (!path.empty()) tStrReplace(cause, path, std::wstring());
      } else if (!complete) {
        // Written without the entries that could not be loaded: a backup in
        // part, never told as one made.
        why.clear();
        m_sText = loc::TrFill("AUTOBACKUP_WRITTEN_IN_PART", {path}) + WithoutHiddenFields(doc);
        warning = loc::TrFill("AUTOBACKUP_WRITTEN_IN_PART_WARNING", {path});
        cause = warning;
        tStrReplace(cause, path, std::wstring());
      } else {
        why.clear();
        m_sText = Tr("BACKUP_CREATED_SUCCESSFULLY") + L" (" + path + L")" + WithoutHiddenFields(doc);
      }
    }
  }
  // A failure, or a backup without every entry, is the user's to know: his
  // edits are not kept where he believes. He is warned once for each cause;
  // the next periods alike show on the status line only, until a whole
  // backup is written again.
  if (warning.empty()) {
    m_sWarnedCause.clear();
  } else if (cause != m_sWarnedCause) {
    m_sWarnedCause = cause;
    tcLostWorkWarnings(io).Warn(warning);
  }
}

std::wstring CDocumentBackups::CreateBackupBeforeExit(tcDocument* doc, tcIO* io) {
  tcDebugInfo scope("AutoBackupBeforeExit");
  kwLog(L"CreateBackupBeforeExit");
  if (!doc) return std::wstring();
  // No busy check and no loading: the operation that holds the document is
  // the one that failed, and the storage is out of reach.
  const std::wstring folder = tBackupFolder(tInterfaceOptions().BackupFolder, g_AppFolders.sAppPath);
  if (!tFolderExists(folder)) wxFileName::Mkdir(wxString(folder), 0777, wxPATH_MKDIR_FULL);
  const std::wstring path = NewAutoBackupFile(doc, io, folder);
  std::wstring why =
      loc::TrFill(tFolderExists(folder) ? "BACKUP_NO_NEW_FILE_IN_FOLDER" : "BACKUP_FOLDER_NOT_MADE", {folder});
  const int result = path.empty() ? -1 : WriteBackup(doc, io, path, true, why);
  if (result < 0 && !path.empty()) wxRemoveFile(wxString(path));
  m_nTextTimeLeft = 60000;
  if (result < 0) {
    // The program ends without the backup it promised: the user is told
    // (through the document's IO, whose call is ending it), not only the
    // status line that goes with the window.
    tcLostWorkWarnings(io).Warn(Tr("AUTOBACKUP_FAILED") + L"\n\n" + why);
    m_sText = Tr("AUTOBACKUP_FAILED") + L" (" + OneLine(why) + L")";
    return std::wstring();
  }
  kwLog(L"Backup before exit written: %ls", path.c_str());
  m_sText = Tr("BACKUP_CREATED_SUCCESSFULLY") + L" (" + path + L")" + WithoutHiddenFields(doc);
  return path;
}

void CDocumentBackups::Tick(int interval, tcDocument* doc, tcIO* io, bool loading) {
  if (!loading) Step(doc, io);
  // The backup message stays in field 0 for its time.
  if (m_nTextTimeLeft >= 0) {
    m_nTextTimeLeft -= interval;
    if (m_nTextTimeLeft < 0) {
      m_nTextTimeLeft = -1;
      m_sText.clear();
    }
    m_Host.Status().SetStatusMessage(m_sText);
    m_Host.Status().UpdateTitle();
  }
}

void CDocumentBackups::Restart() {
  m_swClock.Start(0);
  m_sText.clear();
  m_sWarnedCause.clear();
  m_nTextTimeLeft = -1;
}

void CDocumentBackups::Step(tcDocument* doc, tcIO* io) {
  if (!doc || !tInterfaceOptions().DoAutomaticBackups) return;
  if (doc->LockedForWriting()) return;
  const long interval = 1000L * tAutoBackupIntervalSeconds(tInterfaceOptions().AutomaticBackupInterval);
  const long elapsed = m_swClock.Time();
  if (elapsed >= interval) {
    m_swClock.Start(0);
    m_swClock.Pause();
    CreateAutoBackup(doc, io);
    m_swClock.Resume();
    m_Host.Status().UpdateTitle();
    return;
  }
  const int seconds = tAutoBackupCountdown(interval, elapsed);
  if (seconds > 0) {
    m_sText = tFormatCatalogText(Tr("AUTOBACKUP_COUNTDOWN"), {std::to_wstring(seconds)});
    m_Host.Status().UpdateTitle();
    m_Host.Status().SetStatusMessage(m_sText);
  }
}

void CDocumentBackups::OnFileBackup(const tsCommandContext& context) {
  kwLog(L"FRM:");
  kwLog(L"OnFileBackup");
  if (m_nBusy > 0) {
    kwLog(L"BUSY");
    return;
  }
  tcBusy busy(m_nBusy);
  bool partial = false;
  tcDocument* doc = context.document;
  if (!doc) {
    tAssert(__FILE__, __LINE__, "GetDoc()!=NULL");
    return;
  }
  // It loads and writes every entry: of a shared document, a copy, which
  // takes the right to export (the automatic backups, which keep unsaved
  // work, do not).
  if (tIsSharedIO(context.io) && !tCheckExportPrivilege(doc, true, *context.reporter)) return;
  if (tRequestLoadAll(doc, nullptr, false) != 1) {
    partial = true;
    tMessageBox(
        Tr("BACKUP_WARNING_THE_LOAD_ALL_ENTRIES_PROCESS_DID_NOT_COM"),
        Tr("MESSAGETITLE_WARNING"), tMB_ICON_INFORMATION, &m_Host);
  }
  const std::wstring folder = tBackupFolder(tInterfaceOptions().BackupFolder, g_AppFolders.sAppPath);
  const std::wstring name = tBackupDocumentName(doc);
  std::wstring label;
  if (!tNoUserInteraction()) {
    // Cancel makes no backup.
    std::wstring typed;
    if (!tMessages().AskText(Tr("BACKUP_LABEL_PROMPT"),
                             Tr("BACKUP_LABEL_TITLE"), typed, &m_Host))
      return;
    label = tMakeValidFilename(tStrLeft(typed, 200));
  }
  const wxDateTime now = wxDateTime::Now();
  // A folder of its own, made new: another instance's backup of the same
  // minute is never written into.
  const std::wstring sub = tFolderExists(folder) || wxFileName::Mkdir(wxString(folder), 0777, wxPATH_MKDIR_FULL)
                               ? tClaimNewFolder(folder, tManualBackupFolderName(name, now, label))
                               : std::wstring();
  if (sub.empty()) {
    tMessageBox(Tr("BACKUP_FOLDER_CREATE_FAILED") + L"\n\n" + folder, Tr("MESSAGETITLE_ERROR"), tMB_ICON_ERROR,
                &m_Host);
    return;
  }
  const std::wstring subPath = tPathCombine(folder, sub);
  const std::wstring path = tPathCombine(subPath, tManualBackupFileName(name, now));
  wxStopWatch watch;
  int result;
  std::wstring why;
  {
    tcBusyNotice notice(Tr("DOC_SAVING") + L"\r\n" + path);
    result = WriteBackup(doc, context.io, path, false, why);
  }
  const long took = watch.Time();
  if (result < 0) {
    // Nothing of the backup stays: its folder, made for it, goes when empty.
    ::rmdir(tToUTF8(subPath).c_str());
    const std::wstring text = Tr("BACKUP_FAILED") + L"\n\n" + why;
    if (tNoUserInteraction())
      context.reporter->Message(teReportSeverity::Error, text, Tr("MESSAGETITLE_ERROR"));
    else
      tMessageBox(text, Tr("MESSAGETITLE_ERROR"), tMB_ICON_ERROR, &m_Host);
    return;
  }
  if (tNoUserInteraction()) {
    kwLog(L"OnFileBackup: %ls (%d)", path.c_str(), result);
    return;
  }
  std::wstring text = Tr("BACKUP_CREATED_SUCCESSFULLY") + L" " +
                      loc::TrFill("BACKUP_NOTE_TOOK", {std::to_wstring(took)}) + L"\r\n(" + path + L")" +
                      WithoutHiddenFields(doc);
  if (partial) text += L"\r\n\r\n" + Tr("BACKUP_POSSIBLY_PARTIAL");
  tMessageBox(text, Tr("MESSAGETITLE_INFO"), 0, &m_Host);
}
