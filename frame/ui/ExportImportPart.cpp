// The export and import part of the main window: export, import and merge,
// and compare commands, and the watch folders' road into the merge.
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "app/AppProperties.h"
#include "app/CommandLine.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/base/AppFolders.h"
#include "common/Services.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/ZVWindowList.h"
#include "app/ui/ZVWindow.h"
#include "common/DocumentHelpers.h"
#include "common/FileTargets.h"
#include "common/Privileges.h"
#include "frame/MenuPlan.h"
#include "common/Reporters.h"
#include "common/HtmlPages.h"
#include "common/RequestLoad.h"
#include "common/UsageLog.h"
#include "compare/ui/DlgCompare.h"
#include "export/OnlineExportOptions.h"
#include "export/ui/OnlineExportOptionsPage.h"
#include "export/ui/DlgExportOptions.h"
#include "frame/FrameCommandTable.h"
#include "frame/FrameTexts.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/app/Progress.h"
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
#include "fendcore/props/Properties.h"
#include "fendcore/render/Render.h"
#include "fendcore/script/Lua.h"
#include "fendcore/settings/Config.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/work/Locks.h"
#include "frame/DocumentReports.h"
#include "frame/ExportImport.h"
#include "common/CommandIds.h"
#include "frame/ui/FrameDialogs.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/ExportImportPart.h"
#include "import/ImportOpening.h"
#include "import/InterchangeSave.h"
#include "import/XMLImportRegistration.h"
#include "section/ui/Section.h"
#include "storage/ODBC.h"
#include "fendcore/io/SharedStorage.h"

using namespace frameid;

namespace {
using loc::Tr;


// A Yes/No question of these commands: No without user interaction.
int AskYesNo(const std::wstring& text, const std::wstring& caption, long style, wxWindow* parent) {
  if (tNoUserInteraction()) return wxNO;
  return tMessages().Ask(text, caption, style, parent);
}

// The section window of a document window, when it is one.
CSection* SectionOf(CZVWindowBase* w) { return dynamic_cast<CSection*>(CZVWindow::FromBase(w)); }

// The main window's selected section window, when it shows a section of doc.
CSection* SelectedSectionWindowOf(CFrameWindow& frame, const tcDocument* doc) {
  CSection* s = dynamic_cast<CSection*>(frame.SectionWindows().GetSelectedSectionWindow());
  return s && s->GetDocument() == doc && s->IsSectionNode() ? s : nullptr;
}

// The data source the document was read from ("" for a new one, or one
// all in memory).
std::wstring DatasourceOf(const tcDocument* doc) {
  const tcIO* io = tDocumentIO(doc);
  return io ? io->GetDatasource() : std::wstring();
}

// The sort-by attribute of every section, in section order, for the
// "Index" exporter (sections without a window or a sort-by give none).
std::vector<const tcAttribute*> SectionSortBys(CFrameWindow& frame, tcDocument* doc) {
  std::vector<const tcAttribute*> out;
  for (int i = 0; i < doc->GetNumSections(); ++i)
    if (CSection* s = SectionOf(frame.GetSectionWindowByIndex(i)))
      if (const tcAttribute* a = s->Model().List().SortBy()) out.push_back(a);
  return out;
}

const wchar_t* const kIndexExporterName = L"Index (Entry List with sort-by if applied)";
}  // namespace

// ---------------------------------------------------------------- wiring

namespace {
// The export/import part of the main window a command runs for (null: none).
CExportImportPart* ExportImportOf(CFrameWindow* frame) { return frame ? &frame->ExportImport() : nullptr; }
}  // namespace

// Declared once, by the first main window's part, for every main window.
void CExportImportPart::Init() {
  if (!Host().DeclaresCommands()) return;
  tcCommandDeclarations d(tCommands(), tMainWindowCommandsOwner());
  const teCommandNeed doc = teCommandNeed::Document;
  // One item per IO type of the block: the type at the item's place.
  // Importing into the open document merges entries into it; without one
  // the import makes a document of its own.
  d.Add("file.import", kIOImport).Block(kIOBlockSize).Label("COMMAND_FILE_IMPORT").Usage(tFrameUsage("OnFileIO_Import"));
  d.OpensOrClosesDocuments();
  // A translation file merged comes in as a section with its elements:
  // the structure grows, which takes the right to edit it too.
  d.WhenId([](const tsCommandState& s, int id) {
    CExportImportPart* p = ExportImportOf(tCommandFrame(s));
    if (!p) return false;
    if (!s.document) return true;
    const unsigned needs =
        kRightAddEntries |
        (tMergeAddsStructure(p->m_Formats.GetIOType(tBlockIndex("file.import", id))) ? kRightEditStructure : 0u);
    return (s.rights & needs) == needs;
  });
  d.Run([](const tsCommandContext& c, int id) {
    CExportImportPart* p = ExportImportOf(tCommandFrame(c));
    if (!p) return;
    p->OnImport(c, tBlockIndex("file.import", id));
  });
  // Save a copy and Export share the block: both write the document out,
  // which needs the right to export.
  d.Add("file.export", kIOExport).Block(kIOBlockSize).Label("COMMAND_FILE_EXPORT").Needs(doc).Rights(kRightExport);
  d.Usage(tFrameUsage("OnFileIO_Export"));
  d.Scope("Export").Run([](const tsCommandContext& c, int id) {
    CExportImportPart* p = ExportImportOf(tCommandFrame(c));
    if (!p) return;
    p->OnExport(c.document, tBlockIndex("file.export", id));
  });
  d.Add("file.export_entry", kIOExportEntry).Block(kIOBlockSize).Label("COMMAND_FILE_EXPORT_ENTRY").Needs(teCommandNeed::Entry);
  d.Rights(kRightExport).Usage(tFrameUsage("OnFileIO_ExportEntry")).Scope("ExportEntry");
  d.Run([](const tsCommandContext& c, int id) {
    CExportImportPart* p = ExportImportOf(tCommandFrame(c));
    if (!p) return;
    p->OnExportEntry(c.document, tBlockIndex("file.export_entry", id));
  });
  // The name scripts export the selected entry as raw XML by: that item of
  // Export entry, with its needs and rights.
  d.Add("export_entry.treexml").Label("CMD_EXPORT_ENTRY_TREEXML").Needs(teCommandNeed::Entry).Rights(kRightExport);
  d.When([](const tsCommandState& s) {
    CExportImportPart* p = ExportImportOf(tCommandFrame(s));
    if (!p) return false;
    tGUID type;
    return p->m_Formats.GetIOTypeFromTag(L"xml_tree_entry", type);
  });
  d.Usage(tFrameUsage("OnFileIO_ExportEntry")).Scope("ExportEntry");
  d.Run([](const tsCommandContext& c, int) {
    CExportImportPart* p = ExportImportOf(tCommandFrame(c));
    if (!p) return;
    p->DoExportByIOTag(c.document, L"xml_tree_entry");
  });
  d.Add("file.compare", kFileCompare).Label("MENU_FILE_COMPAREMERGE").Icon(L"Compare.png").Needs(doc);
  // Compare/Merge brings changes into the open document: not for a user
  // who may change nothing of it, and in a shared document only under its
  // lock, which takes a user who may take it: the refusal of the main
  // window the state is of.
  const auto compareRefusal = [](const tsCommandState& s, int) {
    CExportImportPart* p = ExportImportOf(tCommandFrame(s));
    return p ? p->CompareRefusal(s) : std::wstring();
  };
  const auto compareAllowed = [](const tsCommandState& s) {
    CExportImportPart* p = ExportImportOf(tCommandFrame(s));
    return p && p->CompareRefusal(s).empty();
  };
  d.When(compareAllowed).RefusedWith(compareRefusal);
  d.Usage(tFrameUsage("OnFileCompare")).Scope("OnFileCompare").Run([](const tsCommandContext& c, int) {
    CExportImportPart* p = ExportImportOf(tCommandFrame(c));
    if (!p) return;
    p->OnCompare(c);
  });
  d.Add("file.compare_output_text", kFileCompareOutputText)
      .Label("CMD_FILE_COMPARE_OUTPUT_TEXT");
  d.When(compareAllowed).RefusedWith(compareRefusal);
  d.Needs(doc).Usage(tFrameUsage("OnFileCompareOutputText")).Scope("OnFileCompareOutputText");
  d.Run([](const tsCommandContext& c, int) {
    CExportImportPart* p = ExportImportOf(tCommandFrame(c));
    if (!p) return;
    p->OnCompareOutputText(c);
  });
}

std::wstring CExportImportPart::CompareRefusal(const tsCommandState& s) {
  tcDocument* doc = Host().Documents().Document();
  if (!s.document || !doc) return std::wstring();
  if (!tMayStoreChanges(s.hasPrivilege)) return tNothingToStoreText(L"Compare/Merge");
  if (tSharedStorage(Host().Documents().IO()) && !tMayLockDocument(doc))
    return loc::TrFill("COMPARE_MERGE_LOCK_REFUSED", {Tr("PRIVILEGE_NAME_STRUCTURE"), Tr("PRIVILEGE_NAME_USERS")});
  return std::wstring();
}

// ---------------------------------------------------------------- export

namespace {
// File > Export (or Save a copy) and File > Export entry: the IO type at the
// item's place in its block.
void ExportFromMenu(CExportImportPart* part, const tcIORegistry& formats, tcDocument* doc, int index,
                    const wchar_t* handler) {
  if (index < 0) return;
  const tGUID type = formats.GetIOType(index);
  kwLog(L"Frm: %ls: %ls", handler, formats.GetIOName(type).c_str());
  if (!type.IsNull()) part->DoExport(doc, type);
}
}  // namespace

void CExportImportPart::OnExport(tcDocument* doc, int index) { ExportFromMenu(this, m_Formats, doc, index, L"OnFileIO_Export"); }

void CExportImportPart::OnExportEntry(tcDocument* doc, int index) {
  ExportFromMenu(this, m_Formats, doc, index, L"OnFileIO_ExportEntry");
}

void CExportImportPart::DoExportByIOName(tcDocument* doc, const std::wstring& name) {
  tcDebugInfo scope("CFrameWindow::DoExportByIOName");
  kwLog(L"CFrameWindow::DoExportByIOName");
  const int place = ExportPlace(name);
  if (place >= 0) DoExport(doc, m_Formats.GetIOType(place));
}

int CExportImportPart::ExportPlace(const std::wstring& name) const {
  for (unsigned i = 0; i < m_Formats.GetNumIO(); ++i)
    if (m_Formats.GetIOName(m_Formats.GetIOType((int)i)) == name) return (int)i;
  return -1;
}

void CExportImportPart::DoExportByIOTag(tcDocument* doc, const std::wstring& tag) {
  tcDebugInfo scope("CFrameWindow::DoExportByIOTag");
  kwLog(L"CFrameWindow::DoExportByIOTag");
  tGUID type;
  if (m_Formats.GetIOTypeFromTag(tag, type)) DoExport(doc, type);
}

namespace {

// The export's options as the section windows show the document: their
// formats, whether hidden fields are shown, the preview's HTML, the
// index-by attribute, and the selected window's section and entry.
void PrepareExportOptions(CFrameWindow& frame, tcDocument* doc, SExportOptions& options) {
  std::vector<const SFormat*> formats((size_t)doc->GetNumSections(), nullptr);
  for (int i = 0; i < doc->GetNumSections(); ++i)
    if (CSection* s = SectionOf(frame.GetSectionWindowByIndex(i))) formats[(size_t)i] = &s->Model().Settings().Format();
  bool showAll = tInterfaceOptions().ShowAll;
  if (frame.GetMenuBar() && frame.GetMenuBar()->FindItem(kFormatShowAll))
    showAll = frame.GetMenuBar()->IsChecked(kFormatShowAll);
  tPrepareExportOptions(options, formats, showAll, tChosenHtmlEngine(tApp()->Settings()), tIndexByOf(doc));
  if (CSection* s = SelectedSectionWindowOf(frame, doc)) {
    options.nSection = s->Model().SectionIndex();
    options.pSelectedEntry = s->Model().Selection().SelectedEntry();
  }
}

// What an exporter of a whole document is handed besides the options: the
// record of its own page (record points into the others).
struct tsExportChoices {
  tsExportPageRecords pages;
  SOnlineExportOptions online;
  bool allStyleSets = false;
  std::vector<const tcAttribute*> sortBys;
  void* record = nullptr;
};

// The pages' records as the dialog starts them.
void StartExportPages(CFrameWindow& frame, tcDocument* doc, const std::wstring& tag, const std::wstring& name,
                      tsExportChoices& choices) {
  tcProperties* prefs = tOptions();
  tsExportPageRecords& pages = choices.pages;
  pages.html.pPreferences = prefs;
  if (tcDictionary* dict = doc->GetDictionary()) pages.html.sSoundPath = dict->GetSoundPath();
  pages.rtf.pPreferences = prefs;
  pages.rtf.bRunningHeader = true;
  pages.rtf.bColours = false;
  if (!tIsTermDocument(doc)) {
    pages.rtf.nElementID = 4;
    pages.rtf.nAttributeID = 1;
  } else if (const tcAttribute* by = tIndexByOf(doc)) {
    pages.rtf.nElementID = by->GetOwnerElement() ? by->GetOwnerElement()->GetID() : 0;
    pages.rtf.nAttributeID = by->GetID();
  }
  if (tag == L"online") {
    const tcStyles* styles = doc->GetCurrentStyles();
    tFillOnlineExportOptions(choices.online, prefs, doc->GetProperties(), styles ? styles->GetName() : std::wstring(),
                             DatasourceOf(doc), tGetUserDocumentsFolder());
    choices.online.trust = tDocumentTrustSubject(doc);
  }
  if (tag == L"hw" && name == kIndexExporterName) choices.sortBys = SectionSortBys(frame, doc);
}

// The record of the exporter's own page.
void* ChosenExportRecord(const std::wstring& tag, const std::wstring& name, tsExportChoices& choices) {
  if (tag == L"html") return &choices.pages.html;
  if (tag == L"rtf") return &choices.pages.rtf;
  if (tag == L"xml") return &choices.pages.xml;
  if (tag == L"online") return &choices.online;
  if (tag == L"text") return &choices.allStyleSets;
  if (!choices.sortBys.empty() || name == kIndexExporterName) return &choices.sortBys;
  return nullptr;
}

// The export options dialog; false when it was cancelled.
bool AskExportChoices(CFrameWindow& frame, const tcIORegistry& formats, tcDocument* doc, const tGUID& type,
                      SExportOptions& options, tsExportChoices& choices) {
  const std::wstring tag = formats.GetIOTag(type);
  const std::wstring name = formats.GetIOName(type);
  StartExportPages(frame, doc, tag, name, choices);
  const wxRect screen = wxDisplay((unsigned)0).GetGeometry();
  int width = 0, height = 0;
  tExportDialogSize(screen.GetWidth(), screen.GetHeight(), width, height);
  const bool ok = tRunExportOptionsDialog(&frame, formats, doc, type, options, choices.pages, tExportNote(tag),
                                          wxSize(width, height), [&](CDlgExportOptions& dlg) {
                                            if (tag == L"online")
                                              dlg.AddPage(new COnlineExportOptions(dlg.m_pNotebook, &choices.online, doc),
                                                          wxString(Tr("EXPORT_ONLINE_OPTIONS_PAGE")));
                                          });
  if (!ok) return false;
  tcProperties* prefs = tOptions();
  if (tag == L"text" && prefs) choices.allStyleSets = prefs->GetBool(L"/Exporters/Options", L"ExportAllStyleSets", false);
  choices.record = ChosenExportRecord(tag, name, choices);
  return true;
}

// Where an IO's export of doc goes: a native file's name, or the IO's own
// choice; false when none was chosen, or one an export must not replace
// (the document's own file, a document open here or in another program:
// said in an error message).
bool ChooseExportDatasource(const tcIORegistry& formats, const tGUID& type, const tcDocument* doc, int section,
                            std::wstring& datasource, tiReporter& to) {
  if (type == kGuidHalvorFile) {
    datasource = tDlgFileSave(Tr("FILETYPE_VENDRELLE") + L" (*.nomyra)|*.nomyra", tInterfaceOptions().ProjectFolder);
  } else {
    // The type's save dialog, which asks before it replaces a file.
    std::vector<wchar_t> buffer(kIODatasourceBufferSize, 0);
    if (!formats.SelectSaveDatasource(type, doc, section, to, buffer.data())) return false;
    datasource = buffer.data();
  }
  return !datasource.empty() &&
         tFileTargetAllowed(teFileTargetUse::Export, tOwnDatasource(doc), datasource, to);
}

// The document saved through an IO of the type for the length of the
// export (the document's own IO given it back after, and its changes still
// unsaved); a failure is told, and so is what a written export could not
// hold (its save problems, to: the export's reporter). The IO's answer, or
// -1 without an IO.
int ExportThroughIO(const tcIORegistry& formats, tcDocument* doc, const tGUID& type,
                    const std::wstring& datasource, const SExportOptions& options, tiReporter& to) {
  tcIO* io = nullptr;
  {
    // Writing asks no import options.
    tcRememberedImportOptions remembered;
    io = formats.AllocateIO(type);
  }
  tASSERT(io != nullptr);
  if (!io) return -1;
  // The IO that keeps the document lets it go for the export.
  tcIO* current = tDocumentIO(doc);
  const bool wasDirty = doc->IsDirty();
  if (current) current->DetachDoc();
  io->AttachDoc(doc);
  const int result = tExportWithProgress(*io, datasource, options);
  if (tIsCancelledSave(result, io)) {
    to.Message(teReportSeverity::Info, tCancelledSaveMessage(*io), Tr("MESSAGETITLE_INFO"));
  } else if (result < 0) {
    std::wstring message = Tr("DOC_EXPORT_FAILED");
    for (int i = 0; i < io->GetNumSaveErrors() && i < kMaxErrorsShown; ++i) message += L"\n" + io->GetSaveError(i);
    to.Message(teReportSeverity::Error, message, Tr("MESSAGETITLE_ERROR"));
  } else if (io->GetNumSaveErrors() > 0) {
    // Written, but without what the format cannot hold (inline styles in a
    // CSV file, fields a TMX file has no place for): the IO, which goes
    // now, kept the words, and the user reads them.
    std::wstring message = Tr("DOC_EXPORTED_WITH_EXCEPTIONS");
    for (int i = 0; i < io->GetNumSaveErrors() && i < kMaxErrorsShown; ++i) message += L"\n" + io->GetSaveError(i);
    to.Message(teReportSeverity::Warning, message, Tr("MESSAGETITLE_WARNING"));
  }
  io->DetachDoc();
  delete io;
  if (current) current->AttachDoc(doc);
  // A copy elsewhere leaves the document's own changes unsaved.
  if (wasDirty && !doc->IsDirty()) doc->SetDirty(true);
  return result;
}

}  // namespace

void CExportImportPart::DoExport(tcDocument* doc, const tGUID& type) {
  tLogUiUsage("CFrameWindow::DoExport");
  tcDebugInfo scope("DoExport");
  CFrameWindow& frame = Host();
  if (tSOFTASSERT(doc != nullptr, L"GetDoc()!=NULL")) return;
  tcBackgroundProcessingLocker background;
  if (tApp()->IsInRequestLoad()) {
    kwLog(L"Abandoning OnFileIO_Export as we are in the middle of a LoadAll and can't abandon it safely");
    return;
  }
  // What the export tells goes where the document's IO calls tell theirs
  // (the window's reporter for the document it holds).
  tiReporter& to = tReporterOf(tDocumentIO(doc));
  if (!tCheckExportPrivilege(doc, !tNoUserInteraction(), to)) return;
  // An export that would write a field the user may not see (one writing
  // the nodes whole, a copy through an IO, which holds every field) is
  // refused before anything is asked.
  SExportOptions probe;
  const bool shownOnly = m_Formats.IsProcExporter(type) ? tLimitExportToShownFields(m_Formats, type, doc, probe)
                                                        : !tWholeCopyHoldsHiddenFields(doc);
  if (!shownOnly) {
    kwLog(L"%ls", tHiddenFieldsExportRefused().c_str());
    tMessages().Message(tHiddenFieldsExportRefused(), Tr("MESSAGETITLE_WARNING"), wxOK | tMB_ICON_WARNING, &frame);
    return;
  }
  SExportOptions options;
  PrepareExportOptions(frame, doc, options);
  const bool entryOnly = (m_Formats.GetIOFlags(type) & IOFLAG_EXPORTENTRY) != 0;
  tsExportChoices choices;
  if (!entryOnly && !AskExportChoices(frame, m_Formats, doc, type, options, choices)) return;
  kwLog(L"EXPORT: USE FILTER: %ls", options.bUseFilter ? L"ON" : L"OFF");
  if (!entryOnly) {
    const int loaded = tRequestLoadAll(doc, nullptr, false);
    // A load the user cancelled ends the export quietly; one that failed
    // is told.
    if (loaded < 0)
      to.Message(teReportSeverity::Error, tEntriesNotLoadedText(Tr("NOTHING_WAS_EXPORTED")), Tr("MESSAGETITLE_ERROR"));
    if (loaded != 1) return;
  }

  // Exporting only reads the document: other readers may go on.
  tcReadLocker read(doc->GetLock());
  m_Formats.TakeExportedFiles();
  if (m_Formats.IsProcExporter(type)) {
    // The fields left out as chosen, and those the user may not see.
    tLimitExportToShownFields(m_Formats, type, doc, options);
    m_Formats.Export(type, doc, options, choices.record, to);
    ReportExported(m_Formats.TakeExportedFiles());
    return;
  }
  std::wstring datasource;
  if (!ChooseExportDatasource(m_Formats, type, doc, options.nSection, datasource, to)) return;
  if (ExportThroughIO(m_Formats, doc, type, datasource, options, to) >= 0) ReportExported({datasource});
}

int tExportWithProgress(tcIO& io, const std::wstring& datasource, const SExportOptions& options) {
  tcProgressDialog progress;
  progress.Init(Tr("DOC_SAVING"), std::wstring(107, L' '), 100, 227);
  // With a progress window up, the notice's text is its first message: a
  // notice window of its own, centred on the main window as the progress
  // window is, would lie over its bar and times.
  std::optional<tcBusyNotice> busy;
  if (progress.HasWindow()) {
    // Cancelled already (the user pressed it as the window came up):
    // nothing is begun.
    if (!progress.Update(0, Tr("EXPORT_EXPORTING"))) {
      io.AddSaveCancelled();
      return -1;
    }
  } else {
    busy.emplace(Tr("EXPORT_EXPORTING"));
  }
  return io.ExportDictionary(datasource, options, &progress);
}

void CExportImportPart::ReportExported(const std::vector<std::wstring>& files) {
  const std::wstring text = tExportDoneText(files);
  if (text.empty()) return;
  kwLog(L"%ls", text.c_str());
  Host().Status().SetStatusMessage(text);
}

// ---------------------------------------------------------------- import and merge

int CExportImportPart::MergeDatasource(const std::wstring& datasource, const tGUID& type, bool keepRecentList) {
  return MergeInto(Host().Documents().Document(), Host().Documents().Reporter(), datasource, type, keepRecentList);
}

int CExportImportPart::MergeInto(tcDocument* doc, tiReporter& reporter, const std::wstring& datasource,
                                 const tGUID& type, bool keepRecentList, bool* refused) {
  if (refused) *refused = false;
  tLogUiUsage("CFrameWindow::MergeDatasource");
  tcDebugInfo scope("MergeDatasource");
  tcBackgroundProcessingLocker background;
  if (tApp()->IsInRequestLoad()) {
    kwLog(L"Abandoning MergeDatasource as we are in the middle of a LoadAll and can't abandon it safely");
    return 0;
  }
  kwLog(L"FRM:");
  // The source as the log may hold it: no password of a connection
  // string, nor the user and password of an address.
  const std::wstring shown = tMaskSecrets(datasource);
  kwLog(L"MergeDatasource: %ls,%ls", m_Formats.GetIOName(type).c_str(), shown.c_str());
  CFrameWindow& frame = Host();
  if (!doc) return 0;
  // A memory or an XLIFF document is its file's tree, which takes no other
  // file's entries: refused before anything is read, for that reason
  // rather than the rights it gives nobody.
  if (const std::wstring refusal = tInterchangeMergeRefusal(*doc); !refusal.empty()) {
    kwLog(L"MergeDatasource: refused: %ls", refusal.c_str());
    reporter.Message(teReportSeverity::Warning, refusal);
    if (refused) *refused = true;
    return 0;
  }
  // Whatever brings the file (File > Import, a file opened or dropped into
  // the document, a watch folder), the user's rights decide.
  if (const std::wstring refusal = tStoredMergeRefusal(doc, tMergeAddsStructure(type)); !refusal.empty()) {
    kwLog(L"MergeDatasource: refused: %ls", refusal.c_str());
    reporter.Message(teReportSeverity::Warning, refusal);
    if (refused) *refused = true;
    return 0;
  }
  wxBusyCursor busy;
  // The importer asks for its options first, over the window whose
  // reporter the merge was handed: cancelled, nothing is merged.
  std::unique_ptr<tcIO> io;
  {
    tcImportOptionsAsker asker(reporter);
    io.reset(m_Formats.AllocateIO(type));
  }
  if (!io) {
    kwLog(L"MergeDatasource: no importer (its options were cancelled): nothing merged");
    return 0;
  }
  // What the importer tells as it reads goes where the merge reports.
  io->SetReporter(&reporter);
  // A format that fills one section fills the one the user works in.
  if (CSection* s = SelectedSectionWindowOf(frame, doc)) io->SetMergeSection(s->Model().SectionIndex());
  kwLog(L"MergeDatasource:Lock");
  tcWriteLocker lock(doc->GetLock());
  kwLog(L"MergeDatasource:Locked");
  const tsMergeOutcome out = tMergeIntoDocument(doc, io.get(), datasource);
  if (out.nResult == 0) {
    kwLog(L"MergeDatasource(%ls): Cancelled", shown.c_str());
    io->DetachDoc();
    return 0;
  }
  kwLog(L"Load time: %d ms", (int)out.nMilliseconds);
  if (out.nSectionsAfter != out.nSectionsBefore) {
    kwLog(L"SectionsChanged");
    frame.SectionWindows().OnSectionsChanged();
  }
  // A merge that read its source whole without a problem is 1; one with
  // problems reported 2; one that failed or stopped part-way is a failure.
  const bool problems = io->GetNumLoadErrors() > 0 || out.nResult < 0;
  const bool incomplete = problems && out.nResult > 0 && tIsIncompleteLoad(io.get());
  const bool failed = out.nResult < 0 || incomplete;
  // A merge that brought nothing in (a CSV run the user declined at its
  // confirmation, a file with nothing to add) has nothing for the entry
  // lists to show nor for the merge script to act on.
  const bool mergedSomething = tMergeMergedSomething(out);
  // What was merged (before a failure too) is listed, and every count the
  // windows show follows it, before the box that tells of the merge.
  if (failed ? out.bChanged : mergedSomething) {
    kwLog(L"EvtIns");
    Evt_LemmasInserted.Trigger(&frame, nullptr);
  } else {
    kwLog(L"MergeDatasource(%ls): nothing merged", shown.c_str());
  }
  int merged = 1;
  if (problems) {
    kwLog(L"Errors on load: %d", io->GetNumLoadErrors());
    merged = 2;
    // A merge that failed or stopped says what the open document kept of it.
    tTellLoadOutcome(reporter, out.nResult, *io, datasource, failed ? tMergeLeftText(out) : std::wstring(),
                     teLoadKind::Merge);
    if (failed) {
      // A source that cannot be read leaves the recent list; one read only
      // in part is a failure too.
      if (out.nResult < 0) {
        kwLog(L"Removing from MRU: %ls", shown.c_str());
        if (!keepRecentList) frame.Documents().Recent().Remove(type, datasource);
      }
      io->DetachDoc();
      return out.nResult < 0 ? out.nResult : -1;
    }
  }
  // A file merged into a document is not one the user opens: the recent
  // list is left as it is.
  kwLog(L"Del IO");
  io->DetachDoc();
  io.reset();

  if (tcProperties* props = mergedSomething ? doc->GetProperties() : nullptr) {
    const std::wstring script = props->GetValue(L"Lua", L"OnMergeImport", L"");
    if (!script.empty()) {
      tcDebugInfo lua("LuaOnMergeImport");
      std::wstring result;
      tLuaExecuteDocumentScript(tDocumentTrustSubject(doc), script, result, "OnMergeImport", 1, "tcDocument", doc);
    }
  }
  return merged;
}

void CExportImportPart::OnImport(const tsCommandContext& context, int index) {
  tcBackgroundProcessingLocker background;
  if (tApp()->IsInRequestLoad()) {
    kwLog(L"Abandoning OnFileIO_Import as we are in the middle of a LoadAll and can't abandon it safely");
    return;
  }
  if (index < 0) return;
  const tGUID type = m_Formats.GetIOType(index);
  if (type.IsNull()) return;
  CFrameWindow& frame = Host();
  const std::map<std::wstring, bool>& mergeOnlyTags = frame.Menus().GetImportMergeOnly();
  const auto found = mergeOnlyTags.find(m_Formats.GetIOTag(type));
  const bool mergeOnly = found != mergeOnlyTags.end() && found->second;
  const teImportRoad road = tImportRoad(context.document != nullptr, mergeOnly);
  if (road == tIMPORT_NEW_THEN_MERGE && !frame.Documents().NewTermbaseForImport()) return;
  kwLog(L"Frm: OnFileIO_Import: %ls", m_Formats.GetIOName(type).c_str());
  if (road == tIMPORT_ASK_THEN_MERGE &&
      AskYesNo(Tr("DOC_IMPORT_WARNING"), Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, &frame) !=
          wxYES)
    return;
  std::vector<wchar_t> buffer(kIODatasourceBufferSize, 0);
  // Chosen for the document merged into (the context's, or the one just
  // made for the import); none when it opens as a new one.
  tcDocument* into = road == tIMPORT_OPEN_AS_NEW      ? nullptr
                     : road == tIMPORT_NEW_THEN_MERGE ? frame.Documents().Document()
                                                      : context.document;
  if (!m_Formats.SelectDatasource(type, into, *context.reporter, buffer.data())) return;
  const std::wstring source(buffer.data());
  // The load settles the open document once the importer's options are
  // given, and closes it.
  if (road == tIMPORT_OPEN_AS_NEW)
    frame.Documents().LoadDictionary(source, type, L"", L"", true);
  else
    MergeInto(into, *context.reporter, source, type, false);
}

// ---------------------------------------------------------------- compare

void CExportImportPart::OnCompare(const tsCommandContext& context) {
  kwLog(L"FRM:");
  kwLog(L"OnFileCompare");
  DoFileCompare(context, false);
}

void CExportImportPart::OnCompareOutputText(const tsCommandContext& context) {
  kwLog(L"FRM:");
  kwLog(L"OnFileCompareOutputText");
  DoFileCompare(context, true);
}

namespace {

// The compare dialog reaches the document windows of the open document
// through the main window.
class tcFrameCompareHost : public tiCompareHost {
 public:
  explicit tcFrameCompareHost(CFrameWindow* frame) : m_pFrame(frame) {}
  void OnInsertNewLemma(tcLanguage* section, tcEntry* entry) override {
    if (CSection* s = Find(section))
      s->EntryEdit().OnInsertNewLemma(entry);
    else
      tiCompareHost::OnInsertNewLemma(section, entry);
  }
  void RefreshControls(tcLanguage* section, tcEntry* entry, bool flag) override {
    if (CSection* s = Find(section))
      s->Model().EntryChangedHere(entry, flag);
    else
      tiCompareHost::RefreshControls(section, entry, flag);
  }
  bool EntryDelete(tcLanguage* section, tcEntry* entry, bool silent) override {
    kwLog(L"CSection::EntryDelete(%u:%ls)", entry ? entry->GetID() : 0,
          entry ? entry->GetLemmaSignL().c_str() : L"(null)");
    CSection* s = Find(section);
    return s ? s->EntryEdit().EntryDelete(entry, silent) : tiCompareHost::EntryDelete(section, entry, silent);
  }
  bool Tag(tcLanguage* section, tcEntry* entry) override {
    CSection* s = Find(section);
    if (s) s->Tags().Tag(entry);
    return s != nullptr;
  }
  void RefreshPreviewAndList(tcLanguage* section) override {
    if (CSection* s = Find(section)) {
      s->Preview().Refresh();
      s->Model().List().RedrawRows();
    }
  }
  void SelectEntry(tcLanguage* section, uint32_t id) override {
    if (CSection* s = Find(section)) s->Model().Selection().SelectEntry(id, false);
  }

 private:
  CSection* Find(tcLanguage* section) {
    if (!section) return nullptr;
    m_pFrame->SectionWindows().EnsureNotInExpandedView();
    CSection* s = dynamic_cast<CSection*>(m_pFrame->GetSectionWindow(section));
    if (!s) tSoftAssert(false, __FILE__, __LINE__, "pRet!=NULL");
    return s;
  }
  CFrameWindow* m_pFrame;
};

}  // namespace

void CExportImportPart::DoFileCompare(const tsCommandContext& context, bool textOutput) {
  tLogUiUsage("CFrameWindow::DoFileCompare");
  tcDebugInfo scope("OnFileCompare");
  kwLog(L"FRM:");
  kwLog(L"DoFileCompare");
  if (!tHoldsDocumentLock(context.io)) {
    tMessageBox(Tr("COMPARE_MERGE_LOCK_FIRST"),
                Tr("MESSAGETITLE_INFO"), wxOK | tMB_ICON_INFORMATION, &Host());
    context.NotDone(L"the document is not locked");
    return;
  }
  tcDocument* doc = context.document;
  if (tIsODBCDocument(doc) && tIsTermDocument(doc) && tIndexByOf(doc) && !tNoUserInteraction() &&
      AskYesNo(Tr("COMPARE_WARNING_COMPARE_CAN_BE_SLOW_FOR_NOMYRA_ODBC_DATA"),
               Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT, nullptr) != wxYES) {
    context.NotDone(L"the warning was declined");
    return;
  }
  if (tRequestLoadAll(doc, nullptr, false) != 1) {
    context.NotDone(L"the entries were not all loaded");
    return;
  }
  doc = Host().Documents().Document();
  if (!doc) {
    tAssert(__FILE__, __LINE__, "GetDoc()!=NULL");
    context.NotDone(L"no document");
    return;
  }
  const std::wstring filter = Tr("FILETYPE_VENDRELLE") + L" (*.nomyra)|*.nomyra|" + Tr("FILETYPE_ALL") + L" (*.*)|*.*";
  const std::wstring path = tDlgFileOpen(filter, tInterfaceOptions().ProjectFolder, Tr("MERGE_CHOOSE_FILE"));
  if (path.empty()) {
    context.NotDone(L"no file chosen");
    return;
  }
  CFrameWindow& frame = Host();
  frame.ToolWindows().CloseDocumentDialogs();
  frame.SectionWindows().EnsureNotInExpandedView();
  const wxSize size(std::max(frame.GetSize().GetWidth() - 25, 200), std::max(frame.GetSize().GetHeight() - 25, 150));
  auto* dialog = new CDlgCompare(path.c_str(), &frame, doc, size, textOutput,
                                 std::make_unique<tcFrameCompareHost>(&frame), [this] { m_pCompareDialog = nullptr; });
  // A file that did not load (another format, cut short, gone) or whose
  // logon was refused has had its message: the command ends there, with no
  // window comparing against nothing.
  if (!dialog->GetSession().GetRight()) {
    dialog->Destroy();
    context.NotDone(L"the other file did not load");
    return;
  }
  m_pCompareDialog = dialog;
  dialog->Show();
}

void CExportImportPart::CloseCompareDialog() {
  if (m_pCompareDialog) m_pCompareDialog->Destroy();
  m_pCompareDialog = nullptr;
}
