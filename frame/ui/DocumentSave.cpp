// The document part of the main window: saving the open document, saving it
// under another IO (its backups: DocumentBackups.cpp).
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <cstdlib>
#include <memory>

#include "app/AppProperties.h"
#include "editing/ui/XMLEditor.h"
#include "common/FileTargets.h"
#include "common/Reporters.h"
#include "common/Services.h"
#include "app/Options.h"
#include "common/RequestLoad.h"
#include "common/UsageLog.h"
#include "common/WholeSaves.h"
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
#include "fendcore/io/SharedStorage.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/render/Render.h"
#include "fendcore/work/Locks.h"
#include "frame/DuplicateIds.h"
#include "fendcore/io/DocumentTrust.h"
#include "frame/ExportImport.h"
#include "frame/MarkupKeys.h"
#include "frame/DocumentReports.h"
#include "frame/FileNames.h"
#include "import/WatchFolders.h"
#include "common/StressTester.h"
#include "frame/StressTestSaveName.h"
#include "common/CommandIds.h"
#include "common/DocumentHelpers.h"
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

std::wstring BusyMessage() { return Tr("SAVE_DOCUMENT_BUSY"); }

// A wildcard in the wxWidgets form, the text shown to the user before the bar and the pattern
// after it.
std::wstring NativeFilter() { return Tr("FILETYPE_VENDRELLE") + L" (*.nomyra)|*.nomyra"; }

// The interchange format an IO type writes (None for the others).
teInterchange FormatOf(const tcIORegistry& formats, const tGUID& type) {
  return tInterchangeOfTag(formats.GetIOTag(type));
}

// The check some outside dictionaries get before every save: nodes that
// share an ID are renumbered (all but the first of each group), and the
// save's reporter is told, also when nobody may be asked.
void RepairDuplicateIDsBeforeSave(tcDocument* doc, tiReporter& reporter) {
  tcDebugContext ctx("OnSaveDupIDCheck");
  tcBusyNotice notice(Tr("SAVE_CHECKING_DUPLICATE_IDS"));
  kwLog(L"tFindDuplicateIDs");
  const std::vector<tcNode*> nodes = tFindDuplicateIDs(doc);
  if (!nodes.empty()) {
    const std::wstring message = tDuplicateIDsWarning((int)nodes.size());
    kwLogVisibleWarning(L"%ls", message.c_str());
    reporter.Message(teReportSeverity::Warning, message, Tr("MESSAGETITLE_WARNING"));
    // Reported: damaged IDs mean something wrote them.
    tSoftAssert(false, __FILE__, __LINE__, "nSaveFullCheckAutoRepairingDupID!=0", message.c_str());
    tRepairDuplicateIDs(doc, nodes);
  }
  kwLog(L"tFindDuplicateIDs:Done");
}

}  // namespace

void tShowSaveErrors(tiReporter& to, int result, tcIO* io, const std::wstring& closing) {
  tTellSaveOutcome(to, result, io, closing);
}

namespace {
// The saved notice refreshes each window's preview at its next idle pass,
// which also brings back its default page.
void NotifySectionsSaved(const CSectionWindowsPart& windows) {
  for (int i = 0; i < windows.NumWindows(); ++i) {
    CZVWindowBase* w = windows.WindowAt(i);
    if (w && w->GetWindowType() == 0) tSectionWindowDocumentSaved(w);
  }
}
}  // namespace

// Raises a counter for a scope.
class CDocumentPart::tcBusyScope {
 public:
  // Raising in the constructor and lowering in the destructor keeps the counter balanced on every
  // early return. It is a count and not a flag, so scopes may overlap: 0, 1, 2, then back to 1
  // while the outer one still runs.
  explicit tcBusyScope(int& n) : m_n(n) { ++m_n; }
  ~tcBusyScope() { --m_n; }

 private:
  int& m_n;
};

namespace {
// The save to the document's own source: its result.
int SaveToDatasource(const tcIORegistry& formats, tcDocument* doc, tcIO* io, tiReporter& reporter) {
  std::vector<int> notStored;
  tMoveOnlineProfilePasswordsToStore(doc, io->GetDatasource(), notStored);
  tTellOnlineProfilePasswordsNotStored(notStored, reporter);
  if (tApp()->Switches().bRepairDupIDsOnSave && tIsOutsideDictionary(doc)) RepairDuplicateIDsBeforeSave(doc, reporter);
  std::vector<tcEntry*> saved;
  if (formats.GetIOFlags(io) & IOFLAG_NETWORK) return io->Save(saved);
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
}  // namespace

bool CDocumentPart::SaveUntitled(tcDocument* doc, tcIO* io, int& result) {
  std::wstring path;
  // The stress tester saves an untitled document under a made-up name, in
  // a new file of its own: an empty file the save fills, or removes when
  // the save does not happen.
  bool claimed = false;
  if (tIsStressTestRunning()) {
    const wxDateTime now = wxDateTime::Now();
    path = tClaimMonkeyAutoSaveFile(tGetDefaultAppDocumentsFolder(), now.FormatISODate().ToStdWstring(),
                                    now.FormatISOTime().ToStdWstring(), static_cast<unsigned>(std::rand()));
    claimed = !path.empty();
    if (claimed) tService<tiStressTester>().AutoSaved(path);
  } else {
    path = tDlgFileSave(NativeFilter(), tInterfaceOptions().ProjectFolder);
  }
  if (path.empty()) {
    kwLog(L"Save: Untitled document: Prompt for filename cancelled");
    return false;
  }
  auto dropClaimed = [&] {
    if (claimed && tGetFileSizeW(path) == 0) tRmFile(path);
  };
  // Not over a document open here or in another program.
  if (!tFileTargetAllowed(teFileTargetUse::SaveAs, std::wstring(), path, *m_pSaveReporter)) {
    dropClaimed();
    return false;
  }
  // Told once the document's lock is given back.
  std::vector<int> notStored;
  {
    tcBusyNotice notice(Tr("DOC_SAVING"));
    // Server threads may read the document meanwhile, but not change it.
    tcReadLocker lock(doc->GetLock());
    // Kept under the untitled name until the save succeeds.
    tMoveOnlineProfilePasswordsToStore(doc, std::wstring(), notStored);
    result = io->SaveAs(path, nullptr);
  }
  tTellOnlineProfilePasswordsNotStored(notStored, *m_pSaveReporter);
  if (result < 0) dropClaimed();
  if (result >= 0) {
    tCopyOnlineProfilePasswords(doc->GetProperties(), std::wstring(), io->GetDatasource());
    doc->ClearDirty();
    doc->ClearDeleted();
    Host().Status().UpdateDatasourceName();
    NotifySectionsSaved(Host().SectionWindows());
    tNoteStoredWhole(doc);
    tWatchFolderDocumentStored(doc, *m_pSaveReporter);
  }
  return true;
}

bool CDocumentPart::FinishSave(int result, tcDocument* doc, tcIO* io, tcHalvorFile* native, bool created,
                               std::unique_ptr<tcBusyScope>& busy) {
  if (result >= 0) {
    m_Recent.Add(io->GetDatasourceType(), io->GetDatasource());
    NotifySectionsSaved(Host().SectionWindows());
    // A shared document's save leaves in the window what it may not or
    // could not store (refused by the user's rights, held by someone else,
    // the user's copy of an entry another session saved), and says so: the
    // document stays marked changed, so that closing it asks first.
    const bool kept = tSharedStorage(io) && tHoldsUnsavedChanges(doc);
    if (!kept) doc->ClearDirty();
    doc->ClearDeleted();
    tShowSaveErrors(*m_pSaveReporter, result, io);
    // Stored whole: watched files whose content waited for it go where
    // they go.
    if (!kept) {
      tNoteStoredWhole(doc);
      tWatchFolderDocumentStored(doc, *m_pSaveReporter);
    }
    Host().Status().UpdateTitle();
    Host().Status().SetStatusMessage(
        loc::TrFill(kept ? "STATUS_SAVED_IN_PART" : "STATUS_SAVED", {Host().Status().GetDatasourceName()}));
    return true;
  }
  // A read-only file or an unwritable folder: the way out is another name.
  const bool offerSaveAs = native && native->NeedsAnotherName() && !tNoUserInteraction();
  if (offerSaveAs) {
    const std::wstring text = loc::TrFill("SAVE_FAILED_ASK_ANOTHER_NAME", {tSaveErrorMessage(result, io->GetSaveErrors())});
    io->ClearSaveErrors();
    busy.reset();
    if (tMessages().Ask(text, Tr("MESSAGETITLE_ERROR"), wxYES_NO | wxICON_ERROR, &Host()) == wxYES)
      return SaveAs(doc, io, kGuidHalvorFile, L"");
    return false;
  }
  tShowSaveErrors(*m_pSaveReporter, result, io);
  if (created) Delete_IO();
  return false;
}

bool CDocumentPart::Save(tiReporter* reportTo) {
  if (!reportTo) return Save(Document(), IO());
  tiReporter* before = m_pSaveReporter;
  m_pSaveReporter = reportTo;
  const bool saved = Save(Document(), IO());
  m_pSaveReporter = before;
  return saved;
}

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
  // Typed text that was not applied would not be saved: the user fixes or
  // discards it first.
  if (!tMayLeaveUnappliedText(doc)) {
    kwLog(L"Save: cancelled to fix typed text");
    return false;
  }
  // What the open left to read (the file's spelling) is kept before the
  // save, whoever asks for it before the window's idle pass has read it.
  doc->FinishPendingRead();
  if (io && !(m_Formats.GetIOFlags(io) & IOFLAG_SAVE))
    return SaveAs(doc, io, kGuidHalvorFile, L"");
  if (m_nDocumentBusy > 0) {
    kwLog(L"Save:BUSY");
    m_pSaveReporter->Message(teReportSeverity::Error, BusyMessage(), Tr("MESSAGETITLE_ERROR"));
    return false;
  }
  // A file of another tool's format is written back in that format once
  // the user has said so; the other way out is a file of the program's own.
  if (io && !io->GetDatasource().empty()) {
    const teWriteBack answer = m_SaveQuestions.AskWriteBack(doc, io, *m_pSaveReporter);
    if (answer == teWriteBack::Cancel) return false;
    if (answer == teWriteBack::NativeFile) return SaveAs(doc, io, kGuidHalvorFile, L"");
  }
  // The native file: a copy opened read-only, or a file that another program
  // changed since it was loaded here, is not simply overwritten.
  tcHalvorFile* native = dynamic_cast<tcHalvorFile*>(io);
  if (native && !io->GetDatasource().empty()) {
    const teNativeSaveCheck check = m_SaveQuestions.CheckNativeFile(native, io);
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
    result = SaveToDatasource(m_Formats, doc, io, *m_pSaveReporter);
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
  // Every route here (the menu, a command run by name, a script's
  // command) writes a copy of the whole document: a user of a shared one
  // (a database, a served document) without the right to export makes
  // none, nor one holding a field he may not see. A document of this
  // computer's is the user's already. The refusal names the Save as.
  if (tIsSharedIO(current) && !tCheckWholeCopyAllowed(doc, true, *m_pSaveReporter, nullptr, teWholeCopy::SaveAs))
    return false;
  tFlushPendingEdits();
  if (!tMayLeaveUnappliedText(doc)) {
    kwLog(L"SaveAs: cancelled to fix typed text");
    return false;
  }
  doc->FinishPendingRead();
  if (const int loaded = tRequestLoadAll(doc, nullptr, false); loaded != 1) {
    kwLog(L"SaveAs: the load of all entries did not complete; nothing saved");
    // A load the user cancelled is his; one that failed is told.
    if (loaded < 0)
      m_pSaveReporter->Message(teReportSeverity::Error, tEntriesNotLoadedText(loc::Tr("NOTHING_WAS_SAVED")),
                         Tr("MESSAGETITLE_ERROR"));
    return false;
  }
  // A format that cannot hold the document is refused before a file is
  // chosen: nothing would be written that its readers take for it.
  const teInterchange format = FormatOf(m_Formats, type);
  if (format != teInterchange::None) {
    const std::wstring refusal = tInterchangeSaveRefusal(*doc, format);
    if (!refusal.empty()) {
      kwLog(L"SaveAs refused: %ls", refusal.c_str());
      m_pSaveReporter->Message(teReportSeverity::Error, refusal, Tr("MESSAGETITLE_ERROR"));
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
      if (!m_Formats.SelectSaveDatasource(type, doc, *m_pSaveReporter, buffer.data())) return false;
      datasource = buffer.data();
    }
  }
  // Not over a document open here or in another program (its own file is
  // a Save), chosen or named by a script.
  if (!tFileTargetAllowed(teFileTargetUse::SaveAs, current ? current->GetDatasource() : std::wstring(), datasource,
                          *m_pSaveReporter))
    return false;
  // Nor, from or into another tool's format (TBX, TMX, XLIFF), in another
  // format onto the file the document was read from (a TBX file made a
  // Nomyra file, after "the TBX file then stays as it is"): the file's own
  // format would be lost, and the dialog's question was only whether to
  // replace a file.
  if (current && !current->GetDatasource().empty() && !(current->GetDatasourceType() == type) &&
      (FormatOf(m_Formats, current->GetDatasourceType()) != teInterchange::None || format != teInterchange::None) &&
      tSameFile(current->GetDatasource(), datasource)) {
    const std::wstring refusal = loc::TrFill("SAVE_AS_REFUSED_OWN_FILE_OTHER_FORMAT", {datasource});
    kwLog(L"SaveAs refused: %ls", refusal.c_str());
    m_pSaveReporter->Message(teReportSeverity::Error, refusal, Tr("MESSAGETITLE_ERROR"));
    return false;
  }
  // Onto the file the document was read from only in part: whatever the
  // format written, the rest of that file would be gone, so the user says
  // so first, as a Save over it asks.
  if (current && tIsIncompleteLoad(current) && tSameFile(current->GetDatasource(), datasource) &&
      !tConfirmSaveOverIncompleteLoad(*current, datasource)) {
    tShowSaveErrors(*m_pSaveReporter, -1, current);
    return false;
  }
  if (m_nDocumentBusy > 0) {
    kwLog(L"Save:BUSY");
    m_pSaveReporter->Message(teReportSeverity::Error, BusyMessage(), Tr("MESSAGETITLE_ERROR"));
    return false;
  }
  tcBusyScope busy(m_nDocumentBusy);
  // The copy's next ID past every ID the document's store handed out (a
  // database's counter, read): none is claimed there for it. A served
  // document's entries are all here by now, and its IDs with them: the
  // server is asked for none, so a user who may export but neither add
  // nor edit entries (whom the server refuses IDs) makes the copy too.
  if (tcIDAssigner* ids = doc->GetIDAssigner()) ids->RefreshNextID();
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
  std::vector<int> notStored;  // told once the document's lock is given back
  {
    tcProgressDialog progress;
    progress.Init(Tr("DOC_SAVING"), std::wstring(107, L' '), 100, 227);
    kwLog(L"SaveAs:Lock");
    tcWriteLocker lock(doc->GetLock());
    kwLog(L"SaveAs:Locked");
    wxStopWatch watch;
    // Kept under the name the document has until the save succeeds.
    tMoveOnlineProfilePasswordsToStore(doc, before, notStored);
    // Cancelled already (the user pressed it as the window came up):
    // nothing is begun.
    if (progress.HasWindow() && !progress.Update(0))
      io->AddSaveCancelled();
    else
      result = io->SaveAs(datasource, &progress);
    kwLog(L"SaveAs: %d ms", (int)watch.Time());
  }
  tTellOnlineProfilePasswordsNotStored(notStored, *m_pSaveReporter);
  // One box: what failed, and that the document stays where it was.
  tShowSaveErrors(*m_pSaveReporter, result, io, result < 0 ? Tr("DOC_SAVE_AS_FAILED") : std::wstring());
  if (result >= 0) {
    wxBusyCursor cursor;
    // The publishing passwords go with the document to its new name.
    tCopyOnlineProfilePasswords(doc->GetProperties(), before, io->GetDatasource());
    Delete_IO();
    // The open document's IO from now on, telling the window.
    AdoptIO(io);
    // Saved in the format asked for: the next Save writes it again.
    if (format != teInterchange::None) m_SaveQuestions.AgreeWriteBack(io);
    Host().Status().UpdateDatasourceName();
    m_Recent.Add(io->GetDatasourceType(), io->GetDatasource());
    kwLog(L"Let CSection windows know");
    NotifySectionsSaved(Host().SectionWindows());
    kwLog(L"ClearDirty");
    doc->ClearDirty();
    kwLog(L"ClearDeleted");
    doc->ClearDeleted();
    tNoteStoredWhole(doc);
    tWatchFolderDocumentStored(doc, *m_pSaveReporter);
    Host().Status().UpdateTitle();
  } else {
    io->SetDoc(nullptr);
    delete io;
    Host().Status().UpdateDatasourceName();
  }
  kwLog(L"SaveAs: Done");
  return result >= 0;
}

// Takes the native type whatever the datasource is called; an empty name brings up the file
// dialog.
bool CDocumentPart::DoSaveAs(const std::wstring& datasource) { return SaveAs(kGuidHalvorFile, datasource); }

int CDocumentPart::SaveAsPlace(const tGUID& type) const { return m_Formats.GetIOIndex(type); }

void CDocumentPart::OnFileSave(const tsCommandContext& context) {
  kwLog(L"FRM:");
  kwLog(L"OnFileSave");
  // A save that did not go is no save: a script's Save answers false.
  if (!Save(context.document, context.io)) context.NotDone(L"the document was not saved");
}

bool CDocumentPart::OnFileSaveAs(const tsCommandContext& context, int index, const std::wstring& datasource,
                                 bool replace) {
  if (index < 0) return false;
  const tGUID type = m_Formats.GetIOType(index);
  // A file the caller names is written with nobody asked: one there is
  // replaced only when the caller asked for that, as a script's DoSaveAs;
  // a name found free takes a new file only.
  const std::wstring refusal = tUnaskedReplaceRefusal(datasource, replace, tOwnDatasourceInFormat(Document(), &type));
  if (!refusal.empty()) {
    kwLog(L"OnFileSaveAs refused: %ls", refusal.c_str());
    if (context.reporter) context.reporter->Message(teReportSeverity::Warning, refusal, Tr("MESSAGETITLE_WARNING"));
    return false;
  }
  tcNewFileOnly newOnly(!replace && !datasource.empty() ? datasource : std::wstring());
  return SaveAs(context.document, context.io, type, datasource);
}
