#pragma once
// The document part of the main window: the life cycle of the one open
// document (opening by name, prompt or recent list, loading as a table of
// named steps, the set-up after loading, closing, new termbases, saving,
// saving under another IO, backups) with its state (the recent list, the
// loading and set-up flags, the work that keeps the document busy, the
// automatic backup's clock and status text) and the File menu's events
// for them. Reached as frame->Documents().
//
// The part holds the open document and its IO, and hands them to the
// application context (tApp()->AppSetDoc, AppSetIO) for the logic that still
// reads them there; it tells what the document's IO calls report through
// the window's own reporter (Reporter()), which it gives that IO. Files: DocumentPart.cpp
// (opening, set-up, closing, new), DocumentLoad.cpp (the load steps),
// DocumentSave.cpp (saving); its backups are an owned CDocumentBackups
// (DocumentBackups.cpp), handed the document and IO, and its recent list an
// owned CRecentDocuments (RecentDocuments.cpp).

#include <memory>
#include <string>

#include "fendcore/base/Guid.h"
#include "common/CommandRegistry.h"
#include "common/Reporters.h"
#include "frame/ui/DocumentBackups.h"
#include "frame/ui/FramePart.h"
#include "frame/ui/RecentDocuments.h"
#include "frame/ui/SaveQuestions.h"

class tcHalvorFile;
struct tsTermbaseProperties;
class tcDocument;
class tcPlovServer;
class wxIdleEvent;
class tcIO;
class tcIORegistry;
class wxCommandEvent;
class wxWindow;

// Runs one of a document's own scripts (the document the IO keeps; trusted
// documents only, in the sandbox) under a debug scope; returns what it
// printed or answered.
std::wstring tRunDocumentScript(const char* scope, const std::wstring& script, tcIO* io);

class CDocumentPart : public CFramePart {
 public:
  // formats: the formats it opens, saves and backs up in.
  CDocumentPart(CFrameWindow& host, tcIORegistry& formats);
  ~CDocumentPart() override;

  // Reads the recent list and binds the File menu's document commands on
  // the main window.
  void Init();

  // ---- The open document
  // The document the part made the open one (null: none), its IO (null:
  // none, or a document all in memory), and the context the window's
  // commands are handed for it: the document, its IO, the window's
  // reporter, the program's switches and the user's settings. The part is
  // the one place of the main window that knows which document is open;
  // the rest of the window asks it.
  tcDocument* Document() const { return m_pDoc; }
  tcIO* IO() const { return m_pIO; }
  tsCommandContext Context() const;
  // The main window's own reporter: message boxes and questions parented to
  // the window. The IO of the document the window opens, creates or saves
  // under another name is given it (tcIO::SetOwnerReporter) while it is the
  // window's.
  tiReporter& Reporter() { return m_Reporter; }
  // ---- Opening and loading
  // A name with or without its IO tag ("tag|data source"); a type that
  // imports rather than opens goes into the open document or a new one.
  void OpenDocument(std::wstring name, bool noInteraction = false, bool addToRecent = true);
  // Prompts for a data source of the type and loads it.
  void DoFileOpen(const tGUID& type);
  // Whether the named data source ("tag|data source", or a plain name of
  // a file) is one reached over the network (a database, the document
  // server).
  bool IsNetworkDatasource(const std::wstring& name) const;
  // Whether the data source can be opened as the type, asked before the
  // open document is closed for it: a file named as a native document must
  // start as one. Otherwise the user is told why (and a recent entry that
  // named it is dropped) and the open document stays as it is.
  bool OpensAs(const tGUID& type, const std::wstring& datasource, bool addToRecent);
  // Loads the data source as the open document (closing the one open),
  // step by step (DocumentLoad.cpp); every step is logged.
  void LoadDictionary(const std::wstring& datasource, const tGUID& type, std::wstring user,
                      std::wstring password, bool addToRecent);
  // A new empty document, made the open one; its IO.
  tcDocument* Create_Doc(const std::wstring& name);
  void Create_IO(const tGUID& type);
  // Makes an IO made already (owned from here on) the open document's,
  // telling this window (its owner's reporter).
  void AdoptIO(tcIO* io);
  // The recent list: what the part opens and saves goes on it.
  CRecentDocuments& Recent() { return m_Recent; }
  const CRecentDocuments& Recent() const { return m_Recent; }

  // The set-up after a load or a new document: repairs, the toolbar, and
  // the loaded event. The tree's consistency checks follow at the first
  // idle time after it (the window has drawn its list by then), for the
  // document still open then.
  void OnDocumentLoaded();
  // Whether a loaded document's checks are still to run.
  bool AreChecksPending() const { return m_pChecksPending != nullptr; }
  bool IsLoading() const { return m_bLoading; }
  bool IsSetupPending() const { return m_bSetupPending; }

  // ---- Closing and new documents
  // Asks about a locked or changed document and saves it when the user says
  // so; false when he cancels or the save fails. Only asks (a script's
  // call): the document stays open, and its closing script does not run.
  bool TakeCareOfDirtyDocument(wxWindow* parent);
  // The step every close or replacement of the open document takes (File >
  // Close, Open, New, an import as a new document, a recent or dropped
  // file, the window's close, quit, a script's close or load), once what
  // replaces it is chosen and its options are asked: the questions of
  // TakeCareOfDirtyDocument, then, when the user lets the close go ahead,
  // the document's closing script, once, before the save he asked for.
  // False when he cancels (the script has not run then); true: the caller
  // closes the document.
  bool SettleForClose(wxWindow* parent);
  bool TryCloseCurrentDocument();
  void CloseDoc(tcDocument* doc);
  void ClosePartialDoc(tcIO* io, tcDocument* doc);
  void OnDocumentClosing(tcDocument* doc);
  void Delete_IO();
  void Delete_Doc(tcDocument* doc);
  // Asks for the new termbase's languages, and then closes the open
  // document; cancelled at either, the open document stays as it is.
  void DoFileNew();
  void NewTermbase(const tsTermbaseProperties& props);
  // Before an import that needs a termbase when none is open: says so and,
  // when the user agrees, makes a new termbase. True when one is open then.
  bool NewTermbaseForImport();
  bool CloseApplication();

  // ---- Saving (DocumentSave.cpp) and backups (CDocumentBackups)
  // Saves the open document where its IO keeps it (io null: a new native
  // file, chosen by the user); false when nothing was saved.
  // With reportTo, why it failed and what it could not store are told
  // there in place of the window's message boxes (a save the program runs
  // unattended, whose caller tells the user once it is over).
  bool Save(tiReporter* reportTo = nullptr);
  bool Save(tcDocument* doc, tcIO* io);
  bool SaveAs(const tGUID& type, const std::wstring& datasource);
  // The same for doc, the open document, kept by current (null: none) until
  // the save succeeds; datasource empty: the user chooses where.
  bool SaveAs(tcDocument* doc, tcIO* current, const tGUID& type, const std::wstring& datasource);
  bool DoSaveAs(const std::wstring& datasource);
  // The place of the format among File > Save as's rows ("file.save_as"),
  // -1 for a format the program does not know.
  int SaveAsPlace(const tGUID& type) const;
  void CreateAutoBackup() { m_Backups.CreateAutoBackup(Document(), IO()); }
  // The backup written when the program is about to end because the
  // document's storage can't go on (a database that can't be reached
  // again, a broken cache): written even while an operation holds the
  // document (a save waiting for its reconnect), of what is in memory.
  // The path written, "" when nothing was.
  std::wstring CreateBackupBeforeExit() { return m_Backups.CreateBackupBeforeExit(Document(), IO()); }
  // Saves and backups in progress; while above 0 another one is refused.
  int GetDocumentBusy() const { return m_nDocumentBusy; }
  void BeginDocumentWork() { ++m_nDocumentBusy; }
  void EndDocumentWork() { --m_nDocumentBusy; }
  // The automatic backup's countdown or outcome, shown in the title and
  // the status bar.
  const std::wstring& GetAutoBackupText() const { return m_Backups.Text(); }
  // The main tick's share (interval ms since the last): the automatic
  // backup when due, and the backup message's time in the status bar.
  void MainTick(int interval) { m_Backups.Tick(interval, Document(), IO(), m_bLoading); }
  // A new document was made: the automatic backup's clock starts again.
  void RestartBackupClock() { m_Backups.Restart(); }
  // Makes its document the open one again (another main window had made
  // its own the open one).
  void HandOutAgain() { HandOut(m_pDoc); }
  // The running document server serves this main window's documents from
  // now on (it was started for it).
  void ServeFromHere();

 private:
  // The formats the main window was handed.
  tcIORegistry& m_Formats;
  friend class tcDocumentLoad;
  // Makes the document the open one (null: none): the application context,
  // the user's scripts and the document server are handed it.
  // The document server of this main window's documents is handed one once
  // it is open: while it is being opened the server serves none, and
  // OnDocumentLoaded hands it.
  void HandOut(tcDocument* doc);
  // Whether the document server serves this main window's documents
  // (before: the document it had).
  bool ServesHere(const tcPlovServer* server, const tcDocument* before);
  void TakeBackServed(tcDocument* doc);
  void SetLoading(bool loading) { m_bLoading = loading; }
  // Save's steps (what the user is asked first: m_SaveQuestions): an
  // untitled document's first save (false when no name was chosen), and
  // what follows a save (the other name offered where this one can't be
  // written).
  // Raises the busy counter for a scope.
  class tcBusyScope;
  bool SaveUntitled(tcDocument* doc, tcIO* io, int& result);
  bool FinishSave(int result, tcDocument* doc, tcIO* io, tcHalvorFile* native, bool created,
                  std::unique_ptr<tcBusyScope>& busy);

  // The File menu's commands of the part (declared once, by the first
  // main window's part, DeclareCommands).
  void DeclareCommands();
  void OnFileNew();
  void OnFileSave(const tsCommandContext& context);
  // Save as in the format at index into datasource (empty: the user
  // chooses where); false when nothing was saved. A file at datasource is
  // replaced only with replace (refused with "the file ... exists; it is
  // replaced only when asked for", through the context's reporter).
  bool OnFileSaveAs(const tsCommandContext& context, int index, const std::wstring& datasource, bool replace);

  // The window's own reporter; the commands' context names it (mutable:
  // a const part hands it on).
  mutable tcMessagesReporter m_Reporter;
  // The saves' reporter: the window's own, or the one Save was handed.
  tiReporter* m_pSaveReporter = &m_Reporter;
  tcDocument* m_pDoc = nullptr;
  tcIO* m_pIO = nullptr;
  CRecentDocuments m_Recent;
  bool m_bLoading = false;
  bool m_bSetupPending = false;
  // The loaded document whose consistency checks have not run yet, and
  // whether an idle pass has gone by since its window was shown (the
  // checks run in the pass after the one where the list shows its rows).
  tcDocument* m_pChecksPending = nullptr;
  bool m_bChecksPassWaited = false;
  void RunPendingChecks(wxIdleEvent& idle);
  int m_nDocumentBusy = 0;
  // The document's closing script, run once per close: when the close is
  // settled (after the question whether to save, before the save), or at
  // the close itself where nothing settled it (the window's teardown).
  void RunClosingScript(tcDocument* doc);
  tcDocument* m_pClosingScriptRun = nullptr;  // the document it ran for
  // The questions of TakeCareOfDirtyDocument and SettleForClose, before
  // anything is saved: false when the user cancels. answer: his answer to
  // whether to save (0: not asked); mayStore: whether his save would store
  // anything.
  bool AskAboutOpenDocument(wxWindow* parent, int& answer, bool& mayStore);
  // The save the user's Yes asks for; false (the document stays open) when
  // it failed, as he was told.
  bool SaveAsAnswered(int answer);
  CDocumentBackups m_Backups;
  CSaveQuestions m_SaveQuestions;
};
