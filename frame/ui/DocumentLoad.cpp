// Loading a data source as the open document: a table of named steps run in
// order, each logged ("Load step: <name>"), until one ends the load. A step
// that ends it says whether what was made so far is taken down again.
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "common/DatasourceSettings.h"
#include "common/Reporters.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/ConnectionString.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/System.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "fendcore/work/Locks.h"
#include "frame/Authentication.h"
#include "frame/DocumentName.h"
#include "frame/DocumentReports.h"
#include "frame/LoadedDocumentSetup.h"
#include "frame/ui/DocumentPart.h"
#include "frame/ui/FrameWindow.h"
#include "import/ImportOpening.h"
#include "import/SAXPipeline.h"

// Named rather than anonymous: a class declared in a header holds these
// types as fields.
namespace document_load_detail {
using loc::Tr;

// The progress of a load the main window runs: status texts go to the
// progress dialog, whose Cancel cancels the load; a long part of the load
// has a progress window of its own, the window's reporter's. Its messages
// and questions are the window's (tcJoinedReporter).
class tcWindowLoadProgress : public tiReportProgress {
 public:
  tcWindowLoadProgress(tcProgressDialog* dialog, tiReporter& window) : m_pDialog(dialog), m_Window(window) {}
  void Progress(int, const std::wstring& status) override {
    m_sStatus = status;
    if (m_pDialog) m_pDialog->Update(40, status);
  }
  bool IsCancelled() const override { return m_pDialog && m_pDialog->IsCancelled(); }
  std::unique_ptr<tcProgress> StartProgress(const std::wstring& title, const std::wstring& message, int maximum,
                                            int style) override {
    return m_Window.StartProgress(title, message, maximum, style);
  }
  const std::wstring& Status() const { return m_sStatus; }

 private:
  tcProgressDialog* m_pDialog;
  tiReporter& m_Window;
  std::wstring m_sStatus;
};

// The reporter of that load: the window's messages and questions, the load's
// progress.
struct tsWindowLoadReporter {
  tsWindowLoadReporter(tcProgressDialog* dialog, tiReporter& window)
      : progress(dialog, window), reporter(window, window, progress) {}
  tcWindowLoadProgress progress;
  tcJoinedReporter reporter;
};

}  // namespace document_load_detail
using namespace document_load_detail;

// One load of a data source: its inputs, what the steps made, and the steps.
class tcDocumentLoad {
 public:
  tcDocumentLoad(CDocumentPart& part, const std::wstring& datasource, const tGUID& type, std::wstring& user,
                 std::wstring& password, bool addToRecent);
  void Run();

 private:
  // A step: true goes on with the next one, false ends the load.
  typedef bool (tcDocumentLoad::*tStep)();
  struct tsStep {
    const wchar_t* name;
    tStep run;
  };
  static const tsStep kSteps[];

  bool MakeImporter();
  bool SettleOpenDocument();
  bool CloseOpenDocument();
  bool CreateDocumentAndIO();
  bool OpenDatasource();
  bool ReadEntries();
  bool ReportLoadProblems();
  bool CheckOutcome();
  bool SetUpWindows();
  bool AskAboutOtherProgram();
  bool LogOn();
  bool ShowDocument();
  bool RunOpeningScriptAndRepairs();
  bool KeepInterchangeFileUnchanged();
  // Takes down what the steps made (the IO, the document) and the lock.
  void CleanUp();

  CDocumentPart& m_Part;
  CFrameWindow& m_Frame;
  // The formats the document part was handed.
  const tcIORegistry& m_Formats;
  const tGUID m_Type;
  std::wstring& m_sUser;
  std::wstring& m_sPassword;
  const bool m_bAddToRecent;
  std::wstring m_sIOName;
  std::wstring m_sDatasource;
  std::wstring m_sShown;  // what the log and the reports may show of it

  // An importer, made (its options asked) before the open document closes.
  std::unique_ptr<tcIO> m_pImporter;
  std::unique_ptr<tcProgressDialog> m_pProgress;
  std::unique_ptr<tsWindowLoadReporter> m_pReporter;
  // The load's reporter (the window's before the IO is made).
  tiReporter& Reporter() { return m_pReporter ? static_cast<tiReporter&>(m_pReporter->reporter) : m_Part.Reporter(); }
  bool m_bCancelled = false;
  std::unique_ptr<tcWriteLocker> m_pLock;
  tcDocument* m_pDoc = nullptr;
  tcIO* m_pIO = nullptr;
  int m_nResult = 0;  // the IO's: >0 read, 0 cancelled, <0 failed
  bool m_bCleanUp = false;
};

const tcDocumentLoad::tsStep tcDocumentLoad::kSteps[] = {
    {L"ask the importer's options", &tcDocumentLoad::MakeImporter},
    {L"settle the open document", &tcDocumentLoad::SettleOpenDocument},
    {L"close the open document", &tcDocumentLoad::CloseOpenDocument},
    {L"create the document and its IO", &tcDocumentLoad::CreateDocumentAndIO},
    {L"open the data source", &tcDocumentLoad::OpenDatasource},
    {L"read the entries", &tcDocumentLoad::ReadEntries},
    {L"report load problems", &tcDocumentLoad::ReportLoadProblems},
    {L"check the outcome", &tcDocumentLoad::CheckOutcome},
    {L"set up the windows", &tcDocumentLoad::SetUpWindows},
    {L"ask about another program", &tcDocumentLoad::AskAboutOtherProgram},
    {L"log on", &tcDocumentLoad::LogOn},
    {L"show the document", &tcDocumentLoad::ShowDocument},
    {L"run the opening script and repairs", &tcDocumentLoad::RunOpeningScriptAndRepairs},
    {L"keep an interchange file unchanged", &tcDocumentLoad::KeepInterchangeFileUnchanged},
};

tcDocumentLoad::tcDocumentLoad(CDocumentPart& part, const std::wstring& datasource, const tGUID& type,
                               std::wstring& user, std::wstring& password, bool addToRecent)
    : m_Part(part),
      m_Frame(part.Host()),
      m_Formats(part.m_Formats),
      m_Type(type),
      m_sUser(user),
      m_sPassword(password),
      m_bAddToRecent(addToRecent),
      m_sDatasource(datasource) {
  m_sIOName = m_Formats.GetIOName(type);
  // A file of a file-based type enters the recent list with its absolute path.
  if ((m_Formats.GetIOFlags(type) & IOFLAG_FILEBASED) && tFileExists(m_sDatasource)) {
    wxFileName f{wxString(m_sDatasource)};
    f.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
    m_sDatasource = f.GetFullPath().ToStdWstring();
  }
  m_sShown = tMaskSecrets(m_sDatasource);
}

void tcDocumentLoad::Run() {
  kwLog(L"%ls", std::wstring(59, L'=').c_str());
  kwLog(L"Frm: LoadDatasource: %ls,%ls", m_sIOName.c_str(), m_sShown.c_str());
  wxBusyCursor busy;
  for (const tsStep& step : kSteps) {
    kwLog(L"Load step: %ls", step.name);
    if (!(this->*step.run)()) {
      kwLog(L"Load ended at: %ls", step.name);
      break;
    }
  }
  m_pProgress.reset();
  if (m_bCleanUp) CleanUp();
  tWipeText(m_sPassword);
  // What the open needed and the window does not: the parse's batches kept
  // for a next parse, and the pages the import's threads freed (the parse
  // worker's heap keeps a few MiB of them otherwise, whatever the list's
  // length), given back at the window's next idle time, after the list
  // shows and before its late pages and the preview's view are made.
  tLetGoOfKeptParseBatches();
  tAskToReturnFreeHeapPages();
}

void tcDocumentLoad::CleanUp() {
  m_pLock.reset();
  m_Part.ClosePartialDoc(m_Part.IO(), m_Part.Document());
  m_Frame.Status().UpdateDatasourceName();
  m_Part.SetLoading(false);
}

bool tcDocumentLoad::MakeImporter() {
  // An importer may ask for its options: cancelled, nothing is opened and
  // the open document stays as it is.
  if (!(m_Formats.GetIOFlags(m_Type) & IOFLAG_IMPORT)) return true;
  {
    // Its options dialog stands over this window.
    tcImportOptionsAsker asker(m_Part.Reporter());
    m_pImporter.reset(m_Formats.AllocateIO(m_Type));
  }
  // What only a read of all of the file tells (its spelling) waits until
  // the window shows the document, instead of taking processor time from
  // the parse.
  tReadFileSpellingAfterShow(m_pImporter.get());
  if (m_pImporter) return true;
  kwLog(L"LoadDatasource(%ls): the importer's options were cancelled; nothing opened", m_sShown.c_str());
  return false;
}

bool tcDocumentLoad::SettleOpenDocument() {
  // Once the data source is chosen and the importer's options are given:
  // a question the user cancels leaves the open document as it was, its
  // closing script not run.
  if (!m_Part.Document() || m_Part.SettleForClose(&m_Frame)) return true;
  kwLog(L"LoadDatasource(%ls): the open document was not let go; nothing opened", m_sShown.c_str());
  return false;
}

bool tcDocumentLoad::CloseOpenDocument() {
  tcDocument* open = m_Part.Document();
  if (open) m_Frame.OnDocumentChanged(nullptr);
  m_Part.SetLoading(true);
  m_pProgress.reset(new tcProgressDialog);
  std::wstring title = Tr("DOC_LOADPROGRESS_TITLE");
  if (!m_sIOName.empty()) title += L" - " + m_sIOName;
  m_pProgress->Init(title, Tr("DOC_LOADPROGRESS_LOADING") + std::wstring(42, L' '), 100, 7);
  if (open) {
    m_pProgress->Update(2, Tr("DOC_LOADPROGRESS_CLOSING_CURRENT"));
    m_Part.CloseDoc(open);
  }
  m_Frame.Status().UpdateDatasourceName();
  m_pProgress->Update(20, Tr("DOC_LOADPROGRESS_OPENING_DATASOURCE"));
  tASSERT(m_Part.IO() == nullptr);
  tASSERT(m_Part.Document() == nullptr);
  return true;
}

bool tcDocumentLoad::CreateDocumentAndIO() {
  kwLog(L"Create_Doc");
  m_pDoc = m_Part.Create_Doc(L"");
  // Refused (the IO of a document never closed is still attached): that
  // document stays as it is, and no IO is made for it.
  if (!m_pDoc) {
    m_Part.SetLoading(false);
    return false;
  }
  kwLog(L"Create_IO");
  if (m_pImporter)
    m_Part.AdoptIO(m_pImporter.release());
  else
    m_Part.Create_IO(m_Type);
  m_pIO = m_Part.IO();
  m_bCleanUp = !m_pDoc || !m_pIO;
  return !m_bCleanUp;
}

bool tcDocumentLoad::OpenDatasource() {
  m_pReporter.reset(new tsWindowLoadReporter(m_pProgress.get(), m_Part.Reporter()));
  m_pIO->SetReporter(&m_pReporter->reporter);
  if (!m_sUser.empty()) m_pIO->SetAuthCredentials(m_sUser, m_sPassword);
  kwLog(L"OpenDatasource:TryLock");
  m_pLock.reset(new tcWriteLocker(m_pDoc->GetLock()));
  kwLog(L"OpenDatasource:Locked");
  m_nResult = m_pIO->OpenDatasource(m_sDatasource);
  kwLog(L"OpenDatasource:Ret=%d", m_nResult);
  return true;
}

bool tcDocumentLoad::ReadEntries() {
  if (m_nResult == 0) return true;
  tDTDEventsSuppress();
  tDocLoadEventsSuppress();
  if (m_nResult > 0) {
    kwLog(L"<%ls>", L"LoadDatasource");
    kwLog(L"{");
    wxStopWatch watch;
    m_pProgress->Update(40, Tr("DOC_LOADPROGRESS_LOADING"));
    int percent = 0;
    int step;
    do {
      step = m_pIO->LoadDictionary(percent);
      m_pProgress->Update(40 + percent / 2, m_pReporter->progress.Status());
    } while (step >= 1);
    if (step < 0) m_nResult = step;  // 0 ends a read that worked
    m_bCancelled = m_pReporter->progress.IsCancelled();
    kwLog(L"}");
    kwLog(L"TotalLoadTime: %d ms", (int)watch.Time());
    kwLog(L"<~%ls:%d,%d>", L"LoadDatasource", (int)watch.Time(), (int)(watch.TimeInMicro().GetValue()));
  }
  // The import's code (the parse, the tree's building) runs no more once
  // the entries are read, and the document's window is made next: its
  // code and the fonts its list measures come in on top of the import's
  // pages, the window's first peak. Let go of them first, once in the
  // process (later imports bring back little of it).
  static bool s_bImportCodeLetGo = false;
  if (m_nResult > 0 && !s_bImportCodeLetGo) {
    s_bImportCodeLetGo = true;
    const size_t code = tLetGoOfStartUpCode();
    kwLog(L"The first import's code let go: %zu KiB, data files' pages %zu KiB", code / 1024,
          tLetGoOfMappedDataFiles() / 1024);
  }
  // From here on its calls tell the window (its owner's reporter).
  m_pIO->SetReporter(nullptr);
  tDocLoadEventsAllow();
  tDTDEventsAllow();
  return true;
}

bool tcDocumentLoad::ReportLoadProblems() {
  tTellLoadOutcome(Reporter(), m_nResult, *m_pIO, m_sShown);
  m_pIO->ClearAuthCredentials();
  return true;
}

bool tcDocumentLoad::CheckOutcome() {
  if (m_nResult < 0) {
    // A data source that can't be read leaves the recent list.
    kwLog(L"Removing from MRU: %ls", m_sShown.c_str());
    m_pProgress.reset();
    // A load the user cancelled keeps its place.
    if (m_bAddToRecent && !m_bCancelled) m_Part.Recent().Remove(m_Type, m_sDatasource);
    m_bCleanUp = true;
    return false;
  }
  if (m_nResult == 0) {
    m_pIO->SetReporter(nullptr);
    kwLog(L"LoadDatasource(%ls): Cancelled", m_sShown.c_str());
    m_bCleanUp = true;
    return false;
  }
  return true;
}

bool tcDocumentLoad::SetUpWindows() {
  m_pProgress->Update(90, Tr("DOC_LOADPROGRESS_CREATING_SECTION_WINDOWS"));
  m_Part.OnDocumentLoaded();
  m_Frame.Status().UpdateDatasourceName();
  if (m_bAddToRecent) m_Part.Recent().Add(m_Type, m_pIO->GetDatasource());
  m_pProgress->Update(100, L"");
  m_pProgress.reset();
  return true;
}

bool tcDocumentLoad::AskAboutOtherProgram() {
  // Another program has the file open: this copy is read-only unless the
  // user takes it over.
  tcHalvorFile* native = dynamic_cast<tcHalvorFile*>(m_pIO);
  const tsDocumentLockOwner* by = native ? native->LockedBy() : nullptr;
  if (!by) return true;
  // Nobody to ask: read-only, and the load's reporter is told so, as of
  // the load's other problems.
  if (tNoUserInteraction()) {
    const std::wstring told = loc::TrFill("NATIVE_OPEN_ELSEWHERE_OPENED_READ_ONLY", {m_sShown, by->Describe()});
    kwLogVisibleWarning(L"%ls", told.c_str());
    Reporter().Message(teReportSeverity::Warning, told, Tr("MESSAGETITLE_WARNING"));
    return true;
  }
  const std::wstring text = loc::TrFill("NATIVE_OPEN_ELSEWHERE_QUESTION", {m_sDatasource, by->Describe()});
  if (tMessages().Ask(text, Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, &m_Frame) == wxYES)
    native->OpenAnyway();
  return true;
}

bool tcDocumentLoad::LogOn() {
  std::wstring settingsPath;
  GetPerDatasourceSettingsPath(m_Part.IO(), settingsPath);
  const bool allowed =
      tDoDocumentAuthentication(m_pDoc, m_sUser, m_sPassword, settingsPath, !tNoUserInteraction(), Reporter());
  tWipeText(m_sPassword);
  m_bCleanUp = !allowed;
  return allowed;
}

bool tcDocumentLoad::ShowDocument() {
  m_pLock.reset();
  m_Part.SetLoading(false);
  m_Frame.OnDocumentChanged(m_pDoc);
  return true;
}

bool tcDocumentLoad::RunOpeningScriptAndRepairs() {
  tcDocument* doc = m_pDoc;
  tAddSectionScriptAttributes(doc);
  if (tcProperties* props = doc->GetProperties()) {
    const std::wstring script = props->GetString(L"Lua", L"OnDocumentOpen", L"");
    if (!script.empty()) {
      // The script works on the document as the file holds it.
      doc->FinishPendingRead();
      const std::wstring output = tRunDocumentScript("LuaOnDocumentOpen", script, m_Part.IO());
      if (!output.empty()) tMessageBox(output, Tr("MESSAGETITLE_INFO"), tMB_ICON_INFORMATION, &m_Frame);
    }
  }
  if (!tNoUserInteraction()) CheckFonts(doc, &m_Frame);
  tRepairLegacyDirections(doc, Reporter());
  tRepairStylesAndLabelSets(doc);
  return true;
}

bool tcDocumentLoad::KeepInterchangeFileUnchanged() {
  // A document read from an interchange file (TBX, TMX, XLIFF…) holds
  // nothing its file does not: it opens unchanged, whatever setting-up the
  // reading took. Own documents keep what their upgrades and repairs marked.
  if (m_Type == kGuidHalvorFile || (m_Formats.GetIOFlags(m_Type) & IOFLAG_NETWORK))
    return true;
  m_pDoc->ClearDirty();
  tClearEntriesEditedMarks(m_pDoc);
  m_Frame.Status().UpdateTitle();
  return true;
}

void CDocumentPart::LoadDictionary(const std::wstring& datasource, const tGUID& type, std::wstring user,
                                   std::wstring password, bool addToRecent) {
  tcBackgroundProcessingLocker background;
  tcDebugInfo scope("LoadDatasource");
  tcDocumentLoad(*this, datasource, type, user, password, addToRecent).Run();
}
