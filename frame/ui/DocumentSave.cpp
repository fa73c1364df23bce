// The document part of the main window: saving the open document, saving it
// under another IO, and backups.
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <cstdlib>
#include <memory>

#include "app/AppProperties.h"
#include "editing/ui/XMLEditor.h"
#include "common/Services.h"
#include "app/Options.h"
#include "common/RequestLoad.h"
#include "common/UsageLog.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/render/Render.h"
#include "fendcore/work/Locks.h"
#include "frame/DuplicateIds.h"
#include "frame/ExportImport.h"
#include "frame/MarkupKeys.h"
#include "frame/DocumentReports.h"
#include "frame/FileNames.h"
#include "common/StressTester.h"
#include "frame/StressTestSaveName.h"
#include "common/CommandIds.h"
#include "frame/ui/FrameDialogs.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/DocumentPart.h"
#include "app/ZVWindowList.h"
#include "frame/ui/SectionHost.h"
#include "import/ImportOpening.h"
#include "import/InterchangeSave.h"

using namespace frameid;

namespace {
using loc::Tr;

const wchar_t* const kBusyMessage =
    L"Sorry, the document is busy (most probably busy performing an auto-backup?); please wait a few seconds and try "
    L"again.";

std::wstring NativeFilter() { return Tr("FILETYPE_VENDRELLE") + L" (*.nomyra)|*.nomyra"; }

// The interchange format an IO type writes (None for the others).
teInterchange FormatOf(const tcIORegistry& formats, const tGUID& type) {
  return tInterchangeOfTag(formats.GetIOTag(type));
}

// The check some outside dictionaries get before every save: nodes that
// share an ID are renumbered (all but the first of each group).
void RepairDuplicateIDsBeforeSave(tcDocument* doc) {
  tcDebugContext ctx("OnSaveDupIDCheck");
  tcBusyNotice notice(L"Pre-save checking for duplicate IDs ...");
  kwLog(L"tFindDuplicateIDs");
  const std::vector<tcNode*> nodes = tFindDuplicateIDs(doc);
  if (!nodes.empty()) {
    const std::wstring message = tDuplicateIDsWarning((int)nodes.size());
    kwLogVisibleWarning(L"%ls", message.c_str());
    tMessageBox(message);
    // Reported: damaged IDs mean something wrote them.
    tSoftAssert(false, __FILE__, __LINE__, "nSaveFullCheckAutoRepairingDupID!=0", message.c_str());
    tRepairDuplicateIDs(doc, nodes);
  }
  kwLog(L"tFindDuplicateIDs:Done");
}

}  // namespace

void tShowSaveErrors(wxWindow*, int result, tcIO* io, const std::wstring& closing) {
  tTellSaveOutcome(tMessagesReporter(), result, io, closing);
}

void CDocumentPart::NotifySectionsSaved() {
  // The saved notice refreshes each window's preview at its next idle pass,
  // which also brings back its default page.
  for (int i = 0; i < tGetNumZVWindows(); ++i) {
    CZVWindowBase* w = tGetZVWindow(i);
    if (w && w->GetWindowType() == 0) tSectionWindowDocumentSaved(w);
  }
}

// Raises a counter for a scope.
class CDocumentPart::tcBusyScope {
 public:
  explicit tcBusyScope(int& n) : m_n(n) { ++m_n; }
  ~tcBusyScope() { --m_n; }

 private:
  int& m_n;
};

CDocumentPart::teNativeSaveCheck CDocumentPart::CheckNativeFileBeforeSave(tcHalvorFile* native, tcIO* io) {
  if (native->IsReadOnly()) {
    const std::wstring text = L"This document was opened read-only because " +
                              (native->LockedBy() ? native->LockedBy()->Describe() : std::wstring(L"another program")) +
                              L" has it open.\n\nSave it under another name?";
    if (tNoUserInteraction()) {
      kwLogVisibleWarning(L"%ls", text.c_str());
      return teNativeSaveCheck::Stop;
    }
    if (tMessages().Ask(text, Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxICON_WARNING, &Host()) == wxYES)
      return teNativeSaveCheck::SaveAs;
    return teNativeSaveCheck::Stop;
  }
  if (native->ChangedOnDiskSinceLoad()) {
    const std::wstring text = L"The file " + io->GetDatasource() +
                              L" was changed on disk by another program since it was opened here.\n\nOverwrite "
                              L"those changes with this document?";
    if (tNoUserInteraction() ||
        tMessages().Ask(text, Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, &Host()) != wxYES) {
      kwLog(L"Save: the file changed on disk; not overwritten");
      return teNativeSaveCheck::Stop;
    }
    native->AllowOverwriteOnce();
  }
  return teNativeSaveCheck::Proceed;
}

int CDocumentPart::SaveToDatasource(tcDocument* doc, tcIO* io) {
  tMoveOnlineProfilePasswordsToStore(doc, io->GetDatasource());
  if (tApp()->Switches().bRepairDupIDsOnSave && tIsOutsideDictionary(doc)) RepairDuplicateIDsBeforeSave(doc);
  std::vector<tcEntry*> saved;
  if (m_Formats.GetIOFlags(io) & IOFLAG_NETWORK) return io->Save(saved);
  tcBusyNotice notice(Tr("DOC_SAVING"));
  if (doc->LockedForWriting()) {
    const int result = io->Save(saved);
    tAssert(__FILE__, __LINE__, "!GetDoc()->LockedForWriting()");
    kwLogVisibleWarning(
        L"WARNING:Save being called but document already locked, so we can't lock for the save. (This is unlikely "
        L"to be harmful, but shouldn't really occur.)");
    return result;
  }
  kwLog(L"Save:LockDoc");
  tcWriteLocker lock(doc->GetLock());
  kwLog(L"Save:DocLocked");
  const int result = io->Save(saved);
  kwLog(L"Save:Saved:Unlock");
  return result;
}

bool CDocumentPart::SaveUntitled(tcDocument* doc, tcIO* io, int& result) {
  std::wstring path;
  if (tIsStressTestRunning()) {
    // The stress tester saves an untitled document under a made-up name.
    const wxDateTime now = wxDateTime::Now();
    path = tMonkeyAutoSaveName(tGetDefaultAppDocumentsFolder(), now.FormatISODate().ToStdWstring(),
                               now.FormatISOTime().ToStdWstring(), static_cast<unsigned>(std::rand()));
    tService<tiStressTester>().AutoSaved(path);
  } else {
    path = tDlgFileSave(NativeFilter(), tInterfaceOptions().ProjectFolder);
  }
  if (path.empty()) {
    kwLog(L"Save: Untitled document: Prompt for filename cancelled");
    return false;
  }
  {
    tcBusyNotice notice(Tr("DOC_SAVING"));
    // Server threads may read the document meanwhile, but not change it.
    tcReadLocker lock(doc->GetLock());
    // Kept under the untitled name until the save succeeds.
    tMoveOnlineProfilePasswordsToStore(doc, std::wstring());
    result = io->SaveAs(path, nullptr);
  }
  if (result >= 0) {
    tCopyOnlineProfilePasswords(doc->GetProperties(), std::wstring(), io->GetDatasource());
    doc->ClearDirty();
    doc->ClearDeleted();
    Host().Status().UpdateDatasourceName();
    NotifySectionsSaved();
  }
  return true;
}

bool CDocumentPart::FinishSave(int result, tcDocument* doc, tcIO* io, tcHalvorFile* native, bool created,
                               std::unique_ptr<tcBusyScope>& busy) {
  if (result >= 0) {
    MRUAdd(io->GetDatasourceType(), io->GetDatasource());
    NotifySectionsSaved();
    doc->ClearDirty();
    doc->ClearDeleted();
    tShowSaveErrors(&Host(), result, io);
    Host().Status().UpdateTitle();
    Host().Status().SetStatusMessage(L"Saved: " + Host().Status().GetDatasourceName());
    return true;
  }
  // A read-only file or an unwritable folder: the way out is another name.
  const bool offerSaveAs = native && native->NeedsAnotherName() && !tNoUserInteraction();
  if (offerSaveAs) {
    const std::wstring text = tSaveErrorMessage(result, io->GetSaveErrors()) + L"\n\nSave it under another name?";
    io->ClearSaveErrors();
    busy.reset();
    if (tMessages().Ask(text, Tr("MESSAGETITLE_ERROR"), wxYES_NO | wxICON_ERROR, &Host()) == wxYES)
      return SaveAs(doc, io, kGuidHalvorFile, L"");
    return false;
  }
  tShowSaveErrors(&Host(), result, io);
  if (created) Delete_IO();
  return false;
}

void CDocumentPart::AgreeWriteBack(const tcIO* io) {
  m_pWriteBackIO = io;
  m_sWriteBackSource = io ? io->GetDatasource() : std::wstring();
}

CDocumentPart::teWriteBack CDocumentPart::AskWriteBack(const tcDocument* doc, const tcIO* io) {
  const teInterchange format = FormatOf(m_Formats, io->GetDatasourceType());
  if (format == teInterchange::None) return teWriteBack::Format;
  if (io == m_pWriteBackIO && io->GetDatasource() == m_sWriteBackSource) return teWriteBack::Format;
  const std::wstring name = tInterchangeName(format);
  const std::wstring refusal = tInterchangeSaveRefusal(*doc, format);
  if (!refusal.empty()) {
    const std::wstring text = refusal + L"\n\nSave it as a Nomyra file instead (the " + name + L" file stays as it is)?";
    return tMessages().Ask(text, Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxICON_WARNING, &Host()) == wxYES
               ? teWriteBack::NativeFile
               : teWriteBack::Cancel;
  }
  const std::wstring text = L"This document was read from the " + name + L" file\n" + io->GetDatasource() +
                            L"\n\nWrite your changes back to that file as " + name +
                            L", or save the document as a Nomyra file (the " + name + L" file then stays as it is)?";
  const int answer = tMessages().AskLabelled(text, Tr("MESSAGETITLE_CONFIRM"), wxICON_QUESTION,
                                             L"Write back as " + name, L"Save as Nomyra file...", L"Cancel", &Host());
  if (answer == wxYES) {
    AgreeWriteBack(io);
    return teWriteBack::Format;
  }
  if (answer == wxNO) return teWriteBack::NativeFile;
  kwLog(L"Save: writing back as %ls not confirmed", name.c_str());
  return teWriteBack::Cancel;
}

bool CDocumentPart::Save() { return Save(Document(), IO()); }

bool CDocumentPart::Save(tcDocument* doc, tcIO* io) {
  kwLog(L"FRM:");
  kwLog(L"Save");
  tcDebugInfo scope("Save");
  tcBackgroundProcessingLocker background;
  if (tApp()->IsInRequestLoad()) {
    kwLog(L"Abandoning Save as we are in the middle of a LoadAll and can't abandon it safely");
    return false;
  }
  if (!doc) {
    tAssert(__FILE__, __LINE__, "GetDoc()!=NULL");
    return false;
  }
  tFlushPendingEdits();
  if (io && !(m_Formats.GetIOFlags(io) & IOFLAG_SAVE))
    return SaveAs(doc, io, kGuidHalvorFile, L"");
  if (m_nDocumentBusy > 0) {
    kwLog(L"Save:BUSY");
    tMessageBox(kBusyMessage, Tr("MESSAGETITLE_ERROR"), tMB_ICON_ERROR, nullptr);
    return false;
  }
  // A file of another tool's format is written back in that format once
  // the user has said so; the other way out is a file of the program's own.
  if (io && !io->GetDatasource().empty()) {
    const teWriteBack answer = AskWriteBack(doc, io);
    if (answer == teWriteBack::Cancel) return false;
    if (answer == teWriteBack::NativeFile) return SaveAs(doc, io, kGuidHalvorFile, L"");
  }
  // The native file: a copy opened read-only, or a file that another program
  // changed since it was loaded here, is not simply overwritten.
  tcHalvorFile* native = dynamic_cast<tcHalvorFile*>(io);
  if (native && !io->GetDatasource().empty()) {
    const teNativeSaveCheck check = CheckNativeFileBeforeSave(native, io);
    if (check == teNativeSaveCheck::SaveAs) return SaveAs(doc, io, kGuidHalvorFile, L"");
    if (check == teNativeSaveCheck::Stop) return false;
  }
  auto busy = std::make_unique<tcBusyScope>(m_nDocumentBusy);
  bool created = false;
  if (!io) {
    Create_IO(kGuidHalvorFile);
    io = IO();
    created = true;
    if (!io) return false;
  }
  int result = -1;
  if (!io->GetDatasource().empty()) {
    result = SaveToDatasource(doc, io);
  } else if (!SaveUntitled(doc, io, result)) {
    if (created) Delete_IO();
    return false;
  }
  return FinishSave(result, doc, io, native, created, busy);
}

bool CDocumentPart::SaveAs(const tGUID& type, const std::wstring& datasource) {
  return SaveAs(Document(), IO(), type, datasource);
}

bool CDocumentPart::SaveAs(tcDocument* doc, tcIO* current, const tGUID& type, const std::wstring& datasourceIn) {
  GetImprovementProgram().LogUsageEvent("ui,CFrameWindow::SaveAs");
  tcDebugInfo scope("SaveAs");
  tcBackgroundProcessingLocker background;
  if (tApp()->IsInRequestLoad()) {
    kwLog(L"Abandoning SaveAs as we are in the middle of a LoadAll and can't abandon it safely");
    return false;
  }
  kwLog(L"Frm: SaveAs: %ls", m_Formats.GetIOName(type).c_str());
  if (!doc) {
    tAssert(__FILE__, __LINE__, "pDoc!=NULL");
    return false;
  }
  tFlushPendingEdits();
  if (tRequestLoadAll(doc, nullptr, false) != 1) {
    kwLog(L"SaveAs: the load of all entries did not complete; nothing saved");
    return false;
  }
  // A format that cannot hold the document is refused before a file is
  // chosen: nothing would be written that its readers take for it.
  const teInterchange format = FormatOf(m_Formats, type);
  if (format != teInterchange::None) {
    const std::wstring refusal = tInterchangeSaveRefusal(*doc, format);
    if (!refusal.empty()) {
      kwLog(L"SaveAs refused: %ls", refusal.c_str());
      if (tNoUserInteraction())
        kwLogVisibleWarning(L"%ls", refusal.c_str());
      else
        tMessageBox(refusal, Tr("MESSAGETITLE_ERROR"), tMB_ICON_ERROR, &Host());
      return false;
    }
  }
  std::wstring datasource = datasourceIn;
  if (datasource.empty()) {
    if (type == kGuidHalvorFile) {
      datasource = tDlgFileSave(NativeFilter(), tInterfaceOptions().ProjectFolder);
      if (datasource.empty()) return false;
    } else {
      // A save dialog, which asks before it replaces a file.
      std::vector<wchar_t> buffer(kIODatasourceBufferSize, 0);
      if (!m_Formats.SelectSaveDatasource(type, doc, buffer.data())) return false;
      datasource = buffer.data();
    }
  }
  if (m_nDocumentBusy > 0) {
    kwLog(L"Save:BUSY");
    tMessageBox(kBusyMessage, Tr("MESSAGETITLE_ERROR"), tMB_ICON_ERROR, nullptr);
    return false;
  }
  tcBusyScope busy(m_nDocumentBusy);
  doc->RetrieveNextID();
  const std::wstring before = current ? current->GetDatasource() : std::wstring();
  tcIO* io = nullptr;
  {
    // Saving asks no import options.
    tcRememberedImportOptions remembered;
    io = m_Formats.AllocateIO(type);
  }
  if (!io) return false;
  io->SetDoc(doc);
  int result = -1;
  {
    tcProgressDialog progress;
    progress.Init(Tr("DOC_SAVING"), std::wstring(107, L' '), 100, 227);
    kwLog(L"SaveAs:Lock");
    tcWriteLocker lock(doc->GetLock());
    kwLog(L"SaveAs:Locked");
    wxStopWatch watch;
    // Kept under the name the document has until the save succeeds.
    tMoveOnlineProfilePasswordsToStore(doc, before);
    result = io->SaveAs(datasource, &progress);
    kwLog(L"SaveAs: %d ms", (int)watch.Time());
  }
  // One box: what failed, and that the document stays where it was.
  tShowSaveErrors(&Host(), result, io, result < 0 ? Tr("DOC_SAVE_AS_FAILED") : std::wstring());
  if (result >= 0) {
    wxBusyCursor cursor;
    // The publishing passwords go with the document to its new name.
    tCopyOnlineProfilePasswords(doc->GetProperties(), before, io->GetDatasource());
    Delete_IO();
    io->AttachDoc(doc);
    if (tcCheckoutController* controller = tFindCheckoutController(doc)) controller->SetIO(io);
    tApp()->AppSetIO(io);
    // Saved in the format asked for: the next Save writes it again.
    if (format != teInterchange::None) AgreeWriteBack(io);
    Host().Status().UpdateDatasourceName();
    MRUAdd(io->GetDatasourceType(), io->GetDatasource());
    kwLog(L"Let CSection windows know");
    NotifySectionsSaved();
    kwLog(L"ClearDirty");
    doc->ClearDirty();
    kwLog(L"ClearDeleted");
    doc->ClearDeleted();
    Host().Status().UpdateTitle();
  } else {
    io->SetDoc(nullptr);
    delete io;
    Host().Status().UpdateDatasourceName();
  }
  kwLog(L"SaveAs: Done");
  return result >= 0;
}

bool CDocumentPart::DoSaveAs(const std::wstring& datasource) { return SaveAs(kGuidHalvorFile, datasource); }

void CDocumentPart::OnFileSave(const tsCommandContext& context) {
  kwLog(L"FRM:");
  kwLog(L"OnFileSave");
  Save(context.document, context.io);
}

void CDocumentPart::OnFileSaveAs(const tsCommandContext& context, int index) {
  if (index >= 0) SaveAs(context.document, context.io, m_Formats.GetIOType(index), L"");
}

// ---------------------------------------------------------------- backups

// Writes a copy of doc to path through a new native-file IO, the document
// detached from its own IO (current, null: none) and attached to the new
// one only for the write. Under the write lock (automatic backups) or the
// read lock (manual ones).
int CDocumentPart::WriteBackup(tcDocument* doc, tcIO* current, const std::wstring& path, bool writeLock) {
  std::unique_ptr<tcIO> io(m_Formats.AllocateIO(kGuidHalvorFile));
  if (!doc || !io) return -1;
  // A backup is the user's own: readable by nobody else, whatever the folder
  // allows. It holds what the document's file or database keeps from others
  // (a private file's contents, the users and their password hashes).
  if (auto* native = dynamic_cast<tcHalvorFile*>(io.get())) native->SetFileMode(0600);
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
  io.reset();
  if (current) current->AttachDoc(doc);
  return result;
}

// A new file for an automatic backup of the open document: named by the
// document, its data source and the time, never one that exists (each
// backup may hold edits saved nowhere else).
std::wstring CDocumentPart::NewAutoBackupFile(const tcDocument* doc, const tcIO* io, const std::wstring& folder) const {
  const std::wstring name =
      tAutoBackupFileName(tBackupDocumentName(doc), io ? io->GetDatasource() : std::wstring(), wxDateTime::Now());
  const std::wstring path = tClaimNewFile(folder, name);
  if (path.empty()) kwLog(L"No automatic backup file could be made in %ls", folder.c_str());
  return path;
}

void CDocumentPart::CreateAutoBackup() {
  tcDebugInfo scope("AutoBackup");
  kwLog(L"CreateAutoBackup");
  tcDocument* doc = Document();
  if (!doc) return;
  if (m_nDocumentBusy > 0) {
    kwLog(L"BUSY");
    m_nAutoBackupTextTimeLeft = 60000;
    m_sAutoBackupText = Tr("AUTOBACKUP_FAILED");
    return;
  }
  tcBusyScope busy(m_nDocumentBusy);
  const std::wstring folder = tBackupFolder(tInterfaceOptions().BackupFolder, g_AppFolders.sAppPath);
  if (!tFolderExists(folder) && !wxFileName::Mkdir(wxString(folder), 0777, wxPATH_MKDIR_FULL)) {
    m_nAutoBackupTextTimeLeft = 60000;
    m_sAutoBackupText = Tr("BACKUP_FOLDER_CREATE_FAILED");
    return;
  }
  // A document kept partly in memory is loaded whole first; when that does
  // not complete the backup says so.
  const bool complete = tRequestLoadAll(doc, nullptr, false) == 1;
  const std::wstring path = NewAutoBackupFile(doc, IO(), folder);
  int result = -1;
  if (!path.empty()) {
    tcBusyNotice notice(Tr("AUTOBACKUP_SAVING"));
    result = WriteBackup(doc, IO(), path, true);
  }
  if (result < 0 && !path.empty()) wxRemoveFile(wxString(path));
  m_nAutoBackupTextTimeLeft = 60000;
  if (result < 0)
    m_sAutoBackupText = Tr("AUTOBACKUP_FAILED");
  else
    m_sAutoBackupText = Tr("BACKUP_CREATED_SUCCESSFULLY") + L" (" + path + L")" +
                        (complete ? std::wstring() : std::wstring(L" [partial: not every entry could be loaded]"));
}

std::wstring CDocumentPart::CreateBackupBeforeExit() {
  tcDebugInfo scope("AutoBackupBeforeExit");
  kwLog(L"CreateBackupBeforeExit");
  tcDocument* doc = Document();
  if (!doc) return std::wstring();
  // No busy check and no loading: the operation that holds the document is
  // the one that failed, and the storage is out of reach.
  const std::wstring folder = tBackupFolder(tInterfaceOptions().BackupFolder, g_AppFolders.sAppPath);
  if (!tFolderExists(folder)) wxFileName::Mkdir(wxString(folder), 0777, wxPATH_MKDIR_FULL);
  const std::wstring path = NewAutoBackupFile(doc, IO(), folder);
  const int result = path.empty() ? -1 : WriteBackup(doc, IO(), path, true);
  if (result < 0 && !path.empty()) wxRemoveFile(wxString(path));
  m_nAutoBackupTextTimeLeft = 60000;
  if (result < 0) {
    kwLogVisibleWarning(L"%ls", Tr("AUTOBACKUP_FAILED").c_str());
    m_sAutoBackupText = Tr("AUTOBACKUP_FAILED");
    return std::wstring();
  }
  kwLog(L"Backup before exit written: %ls", path.c_str());
  m_sAutoBackupText = Tr("BACKUP_CREATED_SUCCESSFULLY") + L" (" + path + L")";
  return path;
}

void CDocumentPart::MainTick(int interval) {
  if (!m_bLoading) AutoBackupStep();
  // The backup message stays in field 0 for its time.
  if (m_nAutoBackupTextTimeLeft >= 0) {
    m_nAutoBackupTextTimeLeft -= interval;
    if (m_nAutoBackupTextTimeLeft < 0) {
      m_nAutoBackupTextTimeLeft = -1;
      m_sAutoBackupText.clear();
    }
    Host().Status().SetStatusMessage(m_sAutoBackupText);
    Host().Status().UpdateTitle();
  }
}

void CDocumentPart::RestartBackupClock() {
  m_swAutoBackup.Start(0);
  m_sAutoBackupText.clear();
  m_nAutoBackupTextTimeLeft = -1;
}

void CDocumentPart::AutoBackupStep() {
  if (!Document() || m_bLoading || !tInterfaceOptions().DoAutomaticBackups) return;
  if (Document()->LockedForWriting()) return;
  const long interval = 1000L * tAutoBackupIntervalSeconds(tInterfaceOptions().AutomaticBackupInterval);
  const long elapsed = m_swAutoBackup.Time();
  if (elapsed >= interval) {
    m_swAutoBackup.Start(0);
    m_swAutoBackup.Pause();
    CreateAutoBackup();
    m_swAutoBackup.Resume();
    Host().Status().UpdateTitle();
    return;
  }
  const int seconds = tAutoBackupCountdown(interval, elapsed);
  if (seconds > 0) {
    m_sAutoBackupText = tStrFormat(Tr("AUTOBACKUP_COUNTDOWN").c_str(), seconds);
    Host().Status().UpdateTitle();
    Host().Status().SetStatusMessage(m_sAutoBackupText);
  }
}

void CDocumentPart::OnFileBackup(const tsCommandContext& context) {
  kwLog(L"FRM:");
  kwLog(L"OnFileBackup");
  if (m_nDocumentBusy > 0) {
    kwLog(L"BUSY");
    return;
  }
  tcBusyScope busy(m_nDocumentBusy);
  bool partial = false;
  tcDocument* doc = context.document;
  if (!doc) {
    tAssert(__FILE__, __LINE__, "GetDoc()!=NULL");
    return;
  }
  if (tRequestLoadAll(doc, nullptr, false) != 1) {
    partial = true;
    tMessageBox(
        L"WARNING: The 'load all entries' process did not complete (it was either cancelled, or there was an error), "
        L"so the backup may be a PARTIAL BACKUP ONLY - to ensure a complete backup, the 'load all' must complete "
        L"successfully. It is recommended you try again.",
        Tr("MESSAGETITLE_WARNING"), tMB_ICON_INFORMATION, &Host());
  }
  const std::wstring folder = tBackupFolder(tInterfaceOptions().BackupFolder, g_AppFolders.sAppPath);
  const std::wstring name = tBackupDocumentName(doc);
  std::wstring label;
  if (!tNoUserInteraction()) {
    wxTextEntryDialog dlg(&Host(), "Enter optional descriptive label to add to output folder name (or press enter to continue)",
                          "Enter optional descriptive label for output folder name", "", wxOK | wxCANCEL | wxCENTRE);
    if (dlg.ShowModal() == wxID_OK) label = tMakeValidFilename(tStrLeft(dlg.GetValue().ToStdWstring(), 200));
  }
  if (!tFolderExists(folder) && !wxFileName::Mkdir(wxString(folder), 0777, wxPATH_MKDIR_FULL))
    tMessageBox(Tr("BACKUP_FOLDER_CREATE_FAILED"), Tr("MESSAGETITLE_ERROR"), tMB_ICON_ERROR, &Host());
  const wxDateTime now = wxDateTime::Now();
  const std::wstring sub = tFreeFolderName(folder, tManualBackupFolderName(name, now, label));
  const std::wstring subPath = tPathCombine(folder, sub);
  if (!wxFileName::Mkdir(wxString(subPath), 0777, wxPATH_MKDIR_FULL)) {
    tMessageBox(Tr("BACKUP_FOLDER_CREATE_FAILED"), Tr("MESSAGETITLE_ERROR"), tMB_ICON_ERROR, &Host());
    return;
  }
  const std::wstring path = tPathCombine(subPath, tManualBackupFileName(name, now));
  wxStopWatch watch;
  int result;
  {
    tcBusyNotice notice(Tr("DOC_SAVING") + L"\r\n" + path);
    result = WriteBackup(doc, context.io, path, false);
  }
  const long took = watch.Time();
  if (tNoUserInteraction()) {
    kwLog(L"OnFileBackup: %ls (%d)", path.c_str(), result);
    return;
  }
  if (result < 0) {
    tMessageBox(Tr("BACKUP_FAILED"), Tr("MESSAGETITLE_ERROR"), 0, &Host());
    return;
  }
  std::wstring text = Tr("BACKUP_CREATED_SUCCESSFULLY") + tStrFormat(L" [Took %dms]", (int)took) + L"\r\n(" +
                      path + L")";
  if (partial)
    text += L"\r\n\r\n[WARNING] Possible partial backup only - it is recommended you try again, allowing the 'load all' "
            L"to complete.";
  tMessageBox(text, Tr("MESSAGETITLE_INFO"), 0, &Host());
}
