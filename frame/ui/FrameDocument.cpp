// The open document's life cycle in the main window: opening by name or
// prompt, loading with progress and error report, the set-up after loading,
// logging on, closing, and new termbases.
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <cstdlib>
#include <memory>
#include <random>

#include "app/Controller.h"
#include "frame/ui/FrameServices.h"
#include "app/DocController.h"
#include "app/DocumentManager.h"
#include "editing/ui/XMLEditor.h"
#include "common/DatasourceSettings.h"
#include "common/Services.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/CommandLine.h"
#include "app/RecentDocuments.h"
#include "fendcore/base/ConnectionString.h"
#include "app/ZVWindowList.h"
#include "common/RequestLoad.h"
#include "common/ui/MessageBoxDontShowAgain.h"
#include "common/UsageLog.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/Progress.h"
#include "fendcore/app/StressTestState.h"
#include "common/StressTester.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "fendcore/script/Lua.h"
#include "fendcore/search/SearchIndex.h"
#include "fendcore/settings/Config.h"
#include "fendcore/docstyles/FontInfo.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/work/Locks.h"
#include "frame/Authentication.h"
#include "frame/DocumentName.h"
#include "frame/DocumentReports.h"
#include "common/CommandIds.h"
#include "frame/LoadedDocumentSetup.h"
#include "frame/MarkupKeys.h"
#include "frame/Termbase.h"
#include "frame/ui/FrameDialogs.h"
#include "frame/ui/FrameImport.h"
#include "frame/ui/FrameWindow.h"
#include "import/ImportOpening.h"
#include "preview/Format.h"
#include "frame/ui/SectionHost.h"
#include "frame/ui/TermbaseDialogs.h"
#include "fendcore/app/UnattendedScope.h"

using namespace frameid;

namespace {
using loc::Tr;

// Runs one of the document's own scripts (trusted documents only, in the
// sandbox); returns what it printed or answered.
std::wstring RunDocumentScript(const char* scope, const std::wstring& script) {
  tcDebugInfo info(scope);
  std::wstring result;
  tcIO* io = tApp()->GetCurrentIO();
  // With no current IO the script runs with an empty datasource name.
  tLuaExecuteDocumentScript(io ? io->GetDatasource() : std::wstring(), script, result, "main", 0);
  return result;
}

}  // namespace

// ---------------------------------------------------------------- opening

void CFrameWindow::OpenDocument(std::wstring name, bool noInteraction, bool addToRecent) {
  // The name is parsed into tag, source, user and password, the tag gives the IO type, and then
  // the source is either merged (importInstead) or replaces the open document through
  // LoadDictionary. The name can carry a password, so it is taken by value and wiped on each way
  // out.
  tcDebugInfo scope("OpenDoc");
  tcBackgroundProcessingLocker background;
  if (g_bInRequestLoad) {
    tWipeText(name);
    kwLog(L"Abandoning OpenDocument as we are in the middle of a LoadAll and can't abandon it safely");
    return;
  }
  // Lives until the method returns, so it covers the import, the questions about the open document
  // and the load alike.
  tcUnattendedScope quiet(noInteraction);
  tsDocumentName parsed = tParseDocumentName(name);
  tWipeText(name);
  tGUID type;
  // A file of a type that imports rather than opens takes the road of
  // File > Import: a merge-only type (a CSV table) goes into the open
  // document or a new termbase; another import type (a CEDICT file) goes
  // into the open document, or becomes a new document of its own when
  // none is open. The open document is kept (not saved or closed first)
  // when the file goes into it.
  auto importInstead = [&](const std::wstring& tag, bool keepRecentList) {
    // Reads type by reference, so GetIOTypeFromTag must have filled it before the lambda is
    // called. The result says whether the import road was taken, not whether anything was
    // imported: it is true as well when the user declines, so that the caller does not go on to
    // load the file.
    auto found = m_mapImportMergeOnly.find(tag);
    const bool mergeOnly = found != m_mapImportMergeOnly.end() && found->second;
    const int flags = g_pIORegistry->GetIOFlags(type);
    const bool importOnly = (flags & IOFLAG_IMPORT) && !(flags & IOFLAG_OPEN);
    // A merge-only type never gets past this line. A type with the import flag but not the open
    // flag does so only while no document is open; it then returns false and LoadDictionary opens
    // the file as a document.
    if (!mergeOnly && !(importOnly && g_pDoc)) return false;
    if (!g_pDoc) {
      // MergeDatasource needs a document to merge into, so it runs only if File/New really left
      // one open.
      if (tNewTermbaseForImport(this)) MergeDatasource(parsed.sDatasource, type, keepRecentList);
    } else if (tNoUserInteraction() || tMessages().Ask(Tr("DOC_IMPORT_WARNING"), Tr("MESSAGETITLE_CONFIRM"),
                                                 wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) == wxYES) {
      MergeDatasource(parsed.sDatasource, type, keepRecentList);
    }
    return true;
  };
  if (!parsed.bHasTag) {
    // The stress tester opens a ".xml" name either way.
    const std::wstring tag = tIOTagForPlainName(parsed.sDatasource, tIsStressTestRunning() && std::rand() % 2 == 0);
    if (g_pIORegistry && g_pIORegistry->GetIOTypeFromTag(tag, type)) {
      // The order of the two conditions matters: an import keeps the open document, so the
      // question about unsaved changes comes only once importInstead has declined and the document
      // is about to be replaced.
      if (!importInstead(tag, true) && TakeCareOfDirtyDocument(this))
        LoadDictionary(parsed.sDatasource, type, parsed.sUser, parsed.sPassword, true);
    } else {
      tMessageBox(tStrFormat(L"Unknown datasource type (%ls)", tag.c_str()), Tr("MESSAGETITLE_ERROR"), tMB_ICON_ERROR,
                  this);
    }
  } else {
    kwLog(L"OpenDocument: Name contains IOTag syntax: %ls",
          tMaskSecrets(tMRUEntry(parsed.sTag, parsed.sDatasource)).c_str());
    if (g_pIORegistry && g_pIORegistry->GetIOTypeFromTag(parsed.sTag, type)) {
      kwLog(L"OpenDocument: LoadDatasource(%ls, %ls)", g_pIORegistry->GetIOName(type).c_str(),
            tMaskSecrets(parsed.sDatasource).c_str());
      if (!importInstead(parsed.sTag, true) && TakeCareOfDirtyDocument(this))
        LoadDictionary(parsed.sDatasource, type, parsed.sUser, parsed.sPassword, addToRecent);
    } else {
      tMessageBox(tStrFormat(L"Unknown datasource type (%ls)", parsed.sTag.c_str()), Tr("MESSAGETITLE_ERROR"),
                  tMB_ICON_ERROR, this);
      // An entry whose tag the registry does not know could not be opened from the recent list
      // either, so it is dropped from the list and the shorter list is saved at once.
      if (addToRecent && m_pMRU) {
        m_pMRU->RemoveFile(tMRUEntry(parsed.sTag, parsed.sDatasource));
        m_pMRU->Save(g_pConfig);
        UpdateRecentFilesMenu();
      }
    }
  }
  // LoadDictionary got its own copies of these and wipes its password itself; here the parsed ones
  // go, whichever branch was taken.
  tWipeText(parsed.sUser);
  tWipeText(parsed.sPassword);
}

// Lets the user pick a source of the given type and loads it. The native file type uses the main
// window's file chooser, and other types leave the choice to the registry. Unsaved changes are
// dealt with before the choice, but the document is closed only in LoadDictionary, so cancelling
// the chooser leaves it open.
void CFrameWindow::DoFileOpen(const tGUID& type) {
  tcDebugInfo scope("DoFileOpen");
  tcBackgroundProcessingLocker background;
  if (g_bInRequestLoad) {
    kwLog(L"Abandoning DoFileOpen as we are in the middle of a LoadAll and can't abandon it safely");
    return;
  }
  if (!TakeCareOfDirtyDocument(this) || !g_pIORegistry) return;
  if (type != g_guidHalvorFile) {
    // Zero-filled, so that the buffer reads as an empty, terminated string until SelectDatasource
    // writes to it.
    std::vector<wchar_t> buffer(kIODatasourceBufferSize, 0);
    if (g_pIORegistry->SelectDatasource(type, buffer.data())) {
      const std::wstring source(buffer.data());
      kwLog(L"LoadDatasource: %ls", tMaskSecrets(source).c_str());
      LoadDictionary(source, type, L"", L"", true);
    }
    return;
  }
  const std::wstring filter = Tr("FILETYPE_VENDRELLE") + L" (*.nomyra)|*.nomyra|" + Tr("FILETYPE_PLOVDAR") +
                              L" (*.zvdict)|*.zvdict|" + Tr("FILETYPE_ALL") + L" (*.*)|*.*";
  kwLog(L"tDlgFileOpen");
  const std::wstring path = tDlgFileOpen(filter, g_Options.ProjectFolder);
  if (path.empty()) {
    kwLog(L"tDlgFileOpen:Cancelled");
    return;
  }
  kwLog(L"LoadDatasource: %ls", path.c_str());
  LoadDictionary(path, type, L"", L"", true);
}

// Replaces the open document by the one read from the datasource: closes the old one, creates an
// empty document and its IO, lets the IO open and fill it under the write lock, reports errors,
// sets the document up, logs the user on and only then makes it current. In r a negative value
// means failure, 0 cancelled and a positive value success. Every early exit after the new document
// is created must go through cleanUp and wipe the password.
void CFrameWindow::LoadDictionary(const std::wstring& datasourceIn, const tGUID& type, std::wstring user,
                                  std::wstring password, bool addToRecent) {
  tcBackgroundProcessingLocker background;
  tcDebugInfo scope("LoadDatasource");
  const std::wstring ioName = g_pIORegistry ? g_pIORegistry->GetIOName(type) : std::wstring();
  std::wstring datasource = datasourceIn;
  // A file of a file-based type enters the recent list with its absolute path.
  if (g_pIORegistry && (g_pIORegistry->GetIOFlags(type) & IOFLAG_FILEBASED) && tFileExists(datasource)) {
    wxFileName f{wxString(datasource)};
    // With C:\work\now as working directory, "..\a.tbx" becomes C:\work\a.tbx, a name that still
    // holds after the working directory changes.
    f.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
    datasource = f.GetFullPath().ToStdWstring();
  }
  // What the log and the reports may show of it.
  const std::wstring shown = tMaskSecrets(datasource);
  kwLog(L"%ls", std::wstring(59, L'=').c_str());
  kwLog(L"Frm: LoadDatasource: %ls,%ls", ioName.c_str(), shown.c_str());
  wxBusyCursor busy;
  // Comes while the old document still exists; CloseDoc below deletes it.
  if (g_pDoc) OnDocumentChanged(nullptr);
  // Stays set until cleanUp or the successful end of the log-on clears it, so a new early return
  // must not skip cleanUp.
  m_bLoading = true;

  std::unique_ptr<tcProgressDialog> progress(new tcProgressDialog);
  std::wstring title = Tr("DOC_LOADPROGRESS_TITLE");
  if (!ioName.empty()) title += L" - " + ioName;
  progress->Init(title, Tr("DOC_LOADPROGRESS_LOADING") + std::wstring(42, L' '), 100, 7);
  if (g_pDoc) {
    progress->Update(2, Tr("DOC_LOADPROGRESS_CLOSING_CURRENT"));
    CloseDoc(g_pDoc);
  }
  UpdateDatasourceName();
  progress->Update(20, Tr("DOC_LOADPROGRESS_OPENING_DATASOURCE"));
  // CloseDoc must have removed both, as Create_Doc and Create_IO put new ones in their place
  // without deleting anything.
  tASSERT(tApp()->GetCurrentIO() == nullptr);
  tASSERT(g_pDoc == nullptr);

  kwLog(L"Create_Doc");
  tcDocument* doc = Create_Doc(L"");
  kwLog(L"Create_IO");
  // Has to follow Create_Doc, because the new IO is attached to g_pDoc. It returns nothing;
  // failure shows as a missing current IO.
  Create_IO(type);
  tcIO* io = tApp()->GetCurrentIO();
  auto cleanUp = [&](std::unique_ptr<tcWriteLocker>& lock) {
    // The lock belongs to the document, so it is released before the document is deleted. The IO
    // and document are looked up afresh rather than taken from the locals, which lets this also
    // serve when only one of them came into being.
    lock.reset();
    ClosePartialDoc(tApp()->GetCurrentIO(), g_pDoc);
    UpdateDatasourceName();
    m_bLoading = false;
  };
  std::unique_ptr<tcWriteLocker> lock;
  if (!doc || !io) {
    progress.reset();
    cleanUp(lock);
    tWipeText(password);
    return;
  }
  // The IO keeps a pointer to this local object and outlives the method after a good load. It must
  // therefore be detached with SetInterfaceProgress(nullptr) before the progress dialog goes,
  // which happens after the loading below and in the cancelled case.
  tcInterfaceFrameProgressTest progressInterface(progress.get());
  io->SetInterfaceProgress(&progressInterface);
  if (!user.empty()) io->SetAuthCredentials(user, password);

  kwLog(L"OpenDatasource:TryLock");
  // Held from here through opening, loading, set-up and log-on; it is released just before the
  // document becomes current.
  lock.reset(new tcWriteLocker(doc->GetLock()));
  kwLog(L"OpenDatasource:Locked");
  int r = io->OpenDatasource(datasource);
  kwLog(L"OpenDatasource:Ret=%d", r);
  if (r != 0) {
    // Both kinds of events stay suppressed for the whole load and are allowed again in reverse
    // order below. An early exit added between the two places would leave them off.
    tDTDEventsSuppress();
    tDocLoadEventsSuppress();
    if (r > 0) {
      kwLog(L"<%ls>", L"LoadDatasource");
      kwLog(L"CFrameWindow::LoadDictionary");
      kwLog(L"{");
      wxStopWatch watch;
      progress->Update(40, Tr("DOC_LOADPROGRESS_LOADING"));
      // At least 8192 characters even if the IO constant is smaller, and zero-filled so that the
      // first status text is valid if the IO writes none.
      std::vector<wchar_t> status(kIOStatusBufferSize > 8192 ? kIOStatusBufferSize : 8192, 0);
      int percent = 0;
      int step;
      // Each call loads a further portion: 1 or more asks for another call, 0 is the end, and a
      // negative value is an error. Only the error is copied to r; copying the 0 too would make a
      // finished load look cancelled below.
      do {
        step = io->LoadDictionary(percent, status.data());
        // Loading fills the bar from 40 to 90: 50 percent from the IO shows as 65, and 100 percent
        // as 90, where the set-up step takes over.
        progress->Update(40 + percent / 2, std::wstring(status.data()));
      } while (step >= 1);
      if (step < 0) r = step;  // 0 ends a load that worked
      kwLog(L"}");
      kwLog(L"TotalLoadTime: %d ms", (int)watch.Time());
      kwLog(L"<~%ls:%d,%d>", L"LoadDatasource", (int)watch.Time(), (int)(watch.TimeInMicro().GetValue()));
    }
    io->SetInterfaceProgress(nullptr);
    tDocLoadEventsAllow();
    tDTDEventsAllow();
  }

  // Errors do not always end the load. With a positive r the user gets the message and the report
  // is written, but the document still opens with what could be read.
  if (io->GetNumLoadErrors() > 0 || r < 0) {
    kwLog(L"HaveLoadErrors: %d", io->GetNumLoadErrors());
    const bool incomplete = r > 0 && tIsIncompleteLoad(io);
    const std::wstring message = tLoadErrorMessage(r, io->GetLoadErrors(), incomplete);
    if (tNoUserInteraction())
      kwLogVisibleWarning(L"[%ls]", message.c_str());
    else if (tLoadMessageIsError(r, incomplete))
      tMessageBox(message, Tr("MESSAGETITLE_ERROR"), tMB_ICON_ERROR, this);
    else
      tMessageBox(message, Tr("MESSAGETITLE_WARNING"), tMB_ICON_INFORMATION, this);
    // Written before the errors are cleared, and with the masked name, so that no password from
    // the datasource ends up in the report.
    SaveLoadErrorReport(shown, io);
    io->ClearLoadErrors();
  }
  // The IO lives as long as the document does, so the credentials are taken from it as soon as the
  // load no longer needs them.
  io->ClearAuthCredentials();

  if (r < 0) {
    kwLog(L"Removing from MRU: %ls", shown.c_str());
    progress.reset();
    // The full name is needed here, not the masked one, since it has to match the entry in the
    // recent list.
    if (addToRecent) MRURemove(type, datasource);
    cleanUp(lock);
    tWipeText(password);
    return;
  }
  if (r == 0) {
    io->SetInterfaceProgress(nullptr);
    kwLog(L"LoadDatasource(%ls): Cancelled", shown.c_str());
    progress.reset();
    cleanUp(lock);
    tWipeText(password);
    return;
  }

  progress->Update(90, Tr("DOC_LOADPROGRESS_CREATING_SECTION_WINDOWS"));
  // Runs while the write lock is held and before anyone is logged on. OnDocumentChanged(doc),
  // further down, is the step that makes the document current.
  OnDocumentLoaded();
  UpdateDatasourceName();
  // This comes before the log-on, so a document whose log-on is refused stays in the recent list
  // and can be tried again from there.
  if (addToRecent) MRUAdd(type, io->GetDatasource());
  progress->Update(100, L"");
  // The dialog is gone before the questions below can appear, so that it does not stay up while
  // they wait for an answer.
  progress.reset();
  // Another program has the file open: this copy is read-only unless the
  // user takes it over.
  if (tcHalvorFile* native = dynamic_cast<tcHalvorFile*>(io)) {
    if (const tsDocumentLockOwner* by = native->LockedBy()) {
      const std::wstring text = datasource + L" is open in another program: " + by->Describe() +
                                L".\n\nIt was opened read-only: changes can be saved only under another name. Open "
                                L"it for editing anyway? Changes saved in both places would then overwrite each other.";
      // Without a user to ask, the document simply stays read-only and the reason goes to the log.
      if (tNoUserInteraction())
        kwLogVisibleWarning(L"%ls", text.c_str());
      else if (tMessages().Ask(text, Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) == wxYES)
        native->OpenAnyway();
    }
  }

  std::wstring settingsPath;
  GetPerDatasourceSettingsPath(settingsPath);
  const bool allowed = tDoDocumentAuthentication(doc, user, password, settingsPath, !tNoUserInteraction());
  tWipeText(password);
  if (!allowed) {
    // Goes through ClosePartialDoc and not CloseDoc, so for a user who was not let in neither the
    // document's closing script runs nor are settings written for the datasource.
    cleanUp(lock);
    return;
  }
  // The lock and the loading flag both go before OnDocumentChanged, so what reacts to it finds an
  // unlocked document that has finished loading.
  lock.reset();
  m_bLoading = false;
  OnDocumentChanged(doc);

  tAddSectionScriptAttributes(doc);
  if (tcProperties* props = doc->GetProperties()) {
    // Placed after the log-on, so the document's opening script does not run when the log-on is
    // refused. Whatever it returns is shown to the user as a message.
    const std::wstring script = props->GetString(L"Lua", L"OnDocumentOpen", L"");
    if (!script.empty()) {
      const std::wstring output = RunDocumentScript("LuaOnDocumentOpen", script);
      if (!output.empty()) tMessageBox(output, Tr("MESSAGETITLE_INFO"), tMB_ICON_INFORMATION, this);
    }
  }
  if (!tNoUserInteraction()) CheckFonts(doc);
  tRepairLegacyDirections(doc);
  tRepairStylesAndLabelSets(doc);
  // A document read from an interchange file (TBX, TMX, XLIFF…) holds
  // nothing its file does not: it opens unchanged, whatever setting-up the
  // reading took. Own documents keep what their upgrades and repairs marked.
  if (type != g_guidHalvorFile && g_pIORegistry && !(g_pIORegistry->GetIOFlags(type) & IOFLAG_NETWORK)) {
    // Must stay behind the repairs above, which can mark the document as changed. The edited flags
    // of the entries are kept apart from the document's own flag and need clearing one by one.
    doc->ClearDirty();
    for (int s = 0; s < doc->GetNumSections(); ++s)
      for (int i = 0; i < doc->GetSection(s)->GetNumEntries(); ++i) doc->GetSection(s)->GetEntry(i)->ClearEditedFlags();
    UpdateTitle();
  }
}

// Makes an empty document and stores it both in the application and in g_pDoc; the two must always
// agree. Returns null when there is no controller or document manager. The pending flag set here
// stays on until OnDocumentLoaded or Delete_Doc clears it, so a caller must end in one of the two.
tcDocument* CFrameWindow::Create_Doc(const std::wstring& name) {
  tcDebugContext ctx("Create_Doc");
  m_bSetupPending = true;
  if (m_pStartPage) m_pStartPage->Hide();
  CController* controller = tController();
  if (!controller || !controller->GetDocumentManager()) return nullptr;
  tcDocument* doc = controller->GetDocumentManager()->CreateEmptyDocument(name);
  tApp()->AppSetDoc(doc);
  g_pDoc = doc;
  return doc;
}

// Allocates the IO for the type, makes it the current one and ties it to g_pDoc, which must exist
// already. If the registry cannot supply one, the current IO stays null, and that is what
// LoadDictionary checks.
void CFrameWindow::Create_IO(const tGUID& type) {
  tcDebugContext ctx("Create_IO");
  kwLog(L"Create_IO(%ls)", g_pIORegistry ? g_pIORegistry->GetIOName(type).c_str() : L"");
  tASSERT(g_pDoc != nullptr);
  tASSERT(tApp()->GetCurrentIO() == nullptr);
  if (!g_pDoc || !g_pIORegistry) return;
  tcIO* io = g_pIORegistry->AllocateIO(type);
  tASSERT(io != nullptr);
  if (!io) return;
  tApp()->AppSetIO(io);
  io->AttachDoc(g_pDoc);
  // A checkout controller keeps its own pointer to the IO; Delete_IO takes it back.
  if (auto* controller = dynamic_cast<tcCheckoutControllerIO*>(tFindCheckoutController(g_pDoc))) controller->SetIO(io);
}

void CFrameWindow::MRUAdd(const tGUID& type, const std::wstring& datasource) {
  if (!m_pMRU || !g_pIORegistry || datasource.empty()) return;
  // The settings never hold a secret: a data source that still carries a
  // password is not remembered.
  if (tMaskConnectionString(datasource) != datasource) return;
  // Files that are only ever imported into a document are not documents.
  if (g_pIORegistry->GetIOFlags(type) & IOFLAG_MERGEONLY) return;
  // Adding and removing both build the entry with tMRUEntry from tag and datasource, so the two
  // forms match; a change to one has to be made to the other.
  m_pMRU->AddFile(tMRUEntry(g_pIORegistry->GetIOTag(type), datasource));
  UpdateRecentFilesMenu();
  m_pMRU->Save(g_pConfig);
}

// Has none of the conditions MRUAdd sets on passwords and merge-only types, so entries that would
// not be added today can still be removed.
void CFrameWindow::MRURemove(const tGUID& type, const std::wstring& datasource) {
  if (!m_pMRU || !g_pIORegistry || datasource.empty()) return;
  m_pMRU->RemoveFile(tMRUEntry(g_pIORegistry->GetIOTag(type), datasource));
  UpdateRecentFilesMenu();
  m_pMRU->Save(g_pConfig);
}

void CheckFonts(tcDocument* doc) {
  kwLog(L"CheckFonts");
  const std::wstring message = tMissingFontsMessage(doc);
  if (message.empty()) return;
  kwLog(L"Show missing fonts message");
  tcProperties* options = tOptions();
  // Declares the option with its default before the message box is given the same path and name to
  // keep the user's choice under.
  if (options)
    options->AddProperty(tTYPE_BOOL, L"/UserInterface", L"DontShowMissingFontsWarning", L"0",
                         L"Don't show warning every time");
  tMessageBoxDontShowAgain(options, L"/UserInterface", L"DontShowMissingFontsWarning", message,
                           Tr("MESSAGETITLE_WARNING"), wxOK | wxICON_INFORMATION, tFrameWindow());
}

// ---------------------------------------------------------------- set-up

void CFrameWindow::OnDocumentLoaded() {
  tcDebugInfo scope("CFrameWindow::OnDocumentLoaded");
  // From here on the set-up counts as done. Both a loaded document and a new termbase come through
  // this method, the latter without any IO having been created by NewTermbase.
  m_bSetupPending = false;
  tcDocument* doc = g_pDoc;
  if (!doc) {
    tAssert(__FILE__, __LINE__, "pDoc!=NULL");
    return;
  }
  tSetIndexByOfDocument(nullptr, nullptr);
  // The document finishes its own loading first, then come the repairs, and only then the
  // controller, the checks and the toolbars or windows that build on the repaired content. The
  // event is last, so its listeners meet a document that is fully set up.
  doc->OnLoaded();
  tRepairDocumentType(doc);
  tRepairTermbaseSpecials(doc);
  if (tController())
    if (CDocController* dc = tController()->GetDocController(doc)) dc->OnDocumentLoaded();
  if (doc->DocumentTypeIs(L"Plov")) {
    tcProperties* props = doc->GetProperties();
    if (props && props->GetBool(L"Format", L"ReferencesDisplayChildren", false))
      GetImprovementProgram().LogUsageEvent("DocProperty,Format,ReferencesDisplayChildren,true");
  }
  tDeclareDocumentProperties(doc);
  tRunDocumentChecks(doc);
  tApplyOutsideDictionaryPreset(doc);
  TBCreate();
  Evt_DocumentLoaded.Trigger(this, doc);
}

// ---------------------------------------------------------------- closing

bool CFrameWindow::TakeCareOfDirtyDocument(wxWindow* parent) {
  // Tells the caller whether it may go on and replace or close the document; it closes nothing
  // itself. It returns false during a LoadAll, when the user cancels, or when saving fails.
  // Without user interaction it asks nothing and returns true even with unsaved changes.
  tcBackgroundProcessingLocker background;
  if (g_bInRequestLoad) {
    kwLog(L"Abandoning TakeCareOfDirtyDocument as we are in the middle of a LoadAll and can't abandon it safely");
    return false;
  }
  // Done before IsDirty() is read, so that edits still waiting to reach the document count as
  // changes.
  tFlushPendingEdits();
  const bool interactive = !tNoUserInteraction();
  tcIO* io = tApp()->GetCurrentIO();
  if (interactive && g_pDoc && io && g_pIORegistry && (g_pIORegistry->GetIOFlags(io) & IOFLAG_NETWORK) &&
      io->CheckDocLock()) {
    const wxString text =
        "Warning: You currently have the document 'locked'. If you close the document while it is locked, other "
        "users will not be able to connect.\r\n\r\nIf this is not your intention, please cancel now, and first "
        "unlock the document before closing.\r\n\r\nIf you want to close anyway with the document locked (thereby "
        "locking users out), select 'OK' to proceed.\r\n\r\nLeave document locked?";
    if (tMessages().Ask(text.ToStdWstring(), Tr("MESSAGETITLE_CONFIRM"), wxOK | wxCANCEL | wxCANCEL_DEFAULT, parent) != wxOK) {
      kwLog(L"TakeCareOfDirtyDocument: Cancelled due to document lock");
      return false;
    }
  }
  if (interactive && g_pDoc && g_pDoc->IsDirty()) {
    kwLog(L"TakeCareOfDirtyDocument: Dirty");
    const int answer = tMessages().Ask(Tr("DOC_UNSAVED_CHANGES"), Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxCANCEL, parent);
    if (answer == wxCANCEL) {
      kwLog(L"TakeCareOfDirtyDocument: Cancelled by user");
      return false;
    }
    // "No" falls through and the changes are given up. After "Yes" a save that did not succeed
    // stops the closing, because going on would lose the changes.
    if (answer == wxYES && !Save()) return false;
  }
  kwLog(L"TakeCareOfDirtyDocument: No problem, proceed");
  return true;
}

// Returns true when no document is open afterwards, which includes the case that there was none to
// begin with.
bool CFrameWindow::TryCloseCurrentDocument() {
  tcDebugInfo scope("TryCloseDoc");
  tcBackgroundProcessingLocker background;
  if (g_bInRequestLoad) {
    kwLog(L"Abandoning TryCloseCurrentDocument() as we are in the middle of a LoadAll and can't abandon it safely");
    return false;
  }
  if (g_pDoc) {
    if (!TakeCareOfDirtyDocument(this)) return false;
    CloseDoc(g_pDoc);
    return true;
  }
  if (tApp()->GetCurrentIO()) tAssert(__FILE__, __LINE__, "tApp()->GetCurrentIO()==NULL");
  return true;
}

// The order is fixed: OnDocumentClosing still needs the document and its IO, Delete_IO expects the
// document to exist, and Delete_Doc expects the IO to be gone.
void CFrameWindow::CloseDoc(tcDocument* doc) {
  tcDebugInfo scope("CloseDoc");
  if (!doc) return;
  OnDocumentClosing(doc);
  Delete_IO();
  Delete_Doc(doc);
}

void CFrameWindow::ClosePartialDoc(tcIO* io, tcDocument* doc) {
  tcDebugInfo scope("ClosePartialDoc");
  if (io) Delete_IO();
  if (doc) Delete_Doc(doc);
}

void CFrameWindow::OnDocumentClosing(tcDocument* doc) {
  tcDebugInfo scope("CFrameWindow::OnDocumentClosing");
  kwLog(L"CFrameWindow::OnDocumentClosing");
  if (!doc) return;
  tFlushPendingEdits();
  kwLog(L"OnDocumentClosing:DestroySearchIndexes");
  g_SearchIndexManager.DestroySearchIndexes(doc);
  kwLog(L"OnDocumentClosing:DestroySearchIndexes:Done");
  if (tcProperties* props = doc->GetProperties()) {
    const std::wstring script = props->GetString(L"Lua", L"OnDocumentClose", L"");
    // Runs while the IO is still there, as RunDocumentScript takes the datasource from it. Unlike
    // the opening script, what this one returns is dropped.
    if (!script.empty()) RunDocumentScript("LuaOnDocumentClose", script);
  }
  std::wstring path;
  if (g_pConfig && GetPerDatasourceSettingsPath(path) && doc->GetNumSections() > 1) {
    tcNode* section = nullptr;
    if (CZVWindow* w = GetSelectedSectionWindow()) section = tSectionWindowNode(w);
    // With no section selected the first one is stored, so the saved index is then 0. A document
    // with a single section stores nothing, there being no choice to remember.
    if (!section && doc->GetDictionary() && doc->GetDictionary()->GetNumChildren() > 0) section = doc->GetSection(0);
    if (tcLanguage* s = dynamic_cast<tcLanguage*>(section))
      g_pConfig->Write(wxString(path + L"/SelectedSection"), (long)doc->GetSectionIndex(s));
  }
  tcProperties* options = tOptions();
  if (g_pConfig && options && options->GetInt(L"/UserInterface", L"ExpandedViewDefault", 0) == 2 &&
      GetPerDatasourceSettingsPath(path)) {
    // Only with the option at 2 is the view remembered for each datasource. Expanded means several
    // sections sharing one window of type 0: three sections in one window store true, three
    // sections in three windows store false.
    const bool expanded = tGetNumZVWindowsOfType(0) == 1 && doc->GetNumSections() > 1;
    g_pConfig->Write(wxString(path + L"/UserInterface/ExpandedView"), expanded);
  }
}

void CFrameWindow::Delete_IO() {
  tcDebugContext ctx("Delete_IO");
  kwLog(L"Delete_IO");
  tcIO* io = tApp()->GetCurrentIO();
  if (!io) return;
  tASSERT(g_pDoc != nullptr);
  tASSERT(io->GetDoc() == g_pDoc);
  kwLog(L"DeleteIO: Event");
  // Listeners are told while the IO is still alive and attached, their last chance to let go of it
  // before it is detached and deleted.
  Evt_DeleteIO.Trigger(this, io);
  kwLog(L"DeleteIO: Detach");
  io->DetachDoc();
  kwLog(L"DeleteIO: Del");
  delete io;
  kwLog(L"DeleteIO: AppSetIO");
  tApp()->AppSetIO(nullptr);
  if (g_pDoc)
    if (auto* controller = dynamic_cast<tcCheckoutControllerIO*>(tFindCheckoutController(g_pDoc)))
      controller->SetIO(nullptr);
}

// Deletes the document and clears what the window holds for it. The IO must have been deleted
// first, since it is attached to this document. Called with null, it only resets the pending flag
// and shows the start page.
void CFrameWindow::Delete_Doc(tcDocument* doc) {
  tcDebugContext ctx("Delete_Doc");
  m_bSetupPending = false;
  kwLog(L"Delete_Doc");
  tASSERT(!tApp()->GetCurrentIO());
  if (doc) {
    tcDebugInfo scope("CFrameWindow::OnDocumentDeleting");
    tRemoveDocumentMarkupKeys(doc);
    for (wxWindow** w : {&m_pAdminDialog, &m_pCompareDialog, &m_pFindDialog}) {
      // Destroy() may delete a window only later, so the member is set to null at once and nobody
      // reaches the dialog through it in the meantime.
      if (*w) (*w)->Destroy();
      *w = nullptr;
    }
    if (doc == g_pDoc) {
      // The change is announced while the document still exists; g_pDoc is cleared next, and only
      // then is the document deleted.
      OnDocumentChanged(nullptr);
      g_pDoc = nullptr;
    }
    if (tController() && tController()->GetDocumentManager()) tController()->GetDocumentManager()->DeleteDocument(doc);
    UpdateDatasourceName();
    UpdateStatusBar1();
    UpdateStatusBar2();
    TBDestroy();
  }
  // The counterpart of Create_Doc, which hides the start page; it is left out while the main
  // window itself is closing.
  if (!m_bClosing) ShowStartPage();
}

// ---------------------------------------------------------------- new documents

bool tNewTermbaseForImport(CFrameWindow* frame) {
  // Without user interaction the question is skipped and taken as a yes.
  if (!tNoUserInteraction() && tMessages().Ask(Tr("DOC_IMPORT_NEEDS_TERMBASE"), Tr("MESSAGETITLE_CONFIRM"),
                                         wxYES_NO | wxYES_DEFAULT | wxICON_QUESTION, frame) != wxYES)
    return false;
  frame->DoFileNew();
  if (!g_pDoc) kwLog(L"No document after File/New for an import: the user cancelled");
  // DoFileNew returns nothing, so g_pDoc is the only sign of success. This holds only if no
  // document was open before the call, as an old one that stayed open would look like a new
  // termbase.
  return g_pDoc != nullptr;
}

void CFrameWindow::DoFileNew() {
  tcBackgroundProcessingLocker background;
  if (g_bInRequestLoad) {
    kwLog(L"Abandoning DoFileNew as we are in the middle of a LoadAll and can't abandon it safely");
    return;
  }
  // The old document is closed before the dialog for the new one appears, so cancelling that
  // dialog leaves no document open.
  if (TryCloseCurrentDocument()) NewTermbase();
}

void CFrameWindow::NewTermbase() {
  tsTermbaseProperties props;
  const bool stressTest = tIsStressTestRunning();
  // Nothing has been created yet at this point, so cancelling needs no tidying up.
  if (!tService<tiFrameDialogs>().NewTermbase(this, props)) return;
  if (props.m_aLanguages.empty())
    tMessageBox(
        L"Warning: You have not configured any languages for this termbase, so you will not yet be able to add "
        L"entries. You can use use Termbase/Properties any time to add languages to this termbase, or use import "
        L"functionality to do so.");
  tcDocument* doc = Create_Doc(L"Terminology");
  if (!doc) return;
  tBuildNewTermbase(doc, props, g_sAppName + L" File/New");
  // Gives the new document the same set-up as a loaded one.
  if (tApp()->GetCurrentDoc()) OnDocumentLoaded();
  // The stress tester's own users come with the stress tester; it gets no
  // users dialog.
  if (!stressTest && !tNoUserInteraction()) tRunUsersDialog(doc, nullptr, 620, 440);
  if (stressTest) tService<tiStressTester>().CreateTestUsers(doc);
  if (tcUserManager* users = doc->GetUserManager())
    for (int i = 0; i < users->GetNumUsers(); ++i)
      if (!users->GetUser(i)->IsDeleted()) {
        // Logs on the first user who is not deleted, without asking for a password, and stops
        // there. It has to follow the users dialog or the test users, which can add the users it
        // looks for.
        users->ForceLogon(users->GetUser(i)->GetID());
        break;
      }
  // As in LoadDictionary, the document becomes current only after the log-on.
  OnDocumentChanged(doc);
  // The termbase exists only in memory so far; marked dirty, it makes TakeCareOfDirtyDocument
  // offer to save it.
  doc->SetDirty(true);
}

// Returns false only when a LoadAll is running. Otherwise the window is told to close with force,
// so its close handler cannot veto.
bool CFrameWindow::CloseApplication() {
  tcDebugInfo scope("CFrameWindow::CloseApplication");
  kwLog(L"CFrameWindow::CloseApplication");
  tcBackgroundProcessingLocker background;
  if (g_bInRequestLoad) {
    kwLog(L"Abandoning CloseApplication as we are in the middle of a LoadAll and can't abandon it safely");
    return false;
  }
  Close(true);
  return true;
}

void CFrameWindow::OnFileNew(wxCommandEvent&) {
  GetImprovementProgram().LogUsageEvent("ui,CFrameWindow::OnFileNew");
  tcDebugInfo scope("OnFileNew");
  kwLog(L"FRM:");
  kwLog(L"OnFileNew");
  DoFileNew();
}

void CFrameWindow::OnFileClose(wxCommandEvent&) {
  GetImprovementProgram().LogUsageEvent("ui,CFrameWindow::OnFileClose");
  tcBackgroundProcessingLocker background;
  if (g_bInRequestLoad) {
    kwLog(L"Abandoning OnFileClose as we are in the middle of a LoadAll and can't abandon it safely");
    return;
  }
  // The result is not needed: if the user cancels, the document just stays open.
  TryCloseCurrentDocument();
}
