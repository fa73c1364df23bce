/*
 * Fills the IO registry with the sort plug-ins, formatted exporters, importers, storage types and
 * file exporters at start-up, and empties it again at shut-down. The file exporters registered
 * here are thin wrappers: each turns the untyped options record into its own type and hands a
 * writing function to one shared routine. That routine asks for the target file, runs the writer,
 * tells of a failure and notes the files made. Registration and removal meet through the GUIDs:
 * those fixed as text below, those other modules supply, and one made anew in each run and held in
 * a file-level variable. A type added to the registering function therefore needs its counterpart
 * in the removing one.
 */
#include "app/main/IORegistration.h"

#include "docconfig/SortMethods.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "app/AppProperties.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "common/Reporters.h"
#include "common/PreferenceStore.h"
#include "common/Services.h"
#include "export/ExportCSV.h"
#include "export/ExportCommon.h"
#include "export/OnlineExporter.h"
#include "export/ExportRawXML.h"
#include "export/ExportXMLFormatted.h"
#include "fendcore/io/ExportXML.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/render/Render.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/collate/SortLocale.h"
#include "export/ExportPageOptions.h"
#include "export/FormattedFileExport.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/misc/Shell.h"
#include "fendcore/render/TermExports.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/props/Properties.h"
#include "import/ImportCEDICT.h"
#include "import/ImportCSV.h"
#include "import/ImportExcel.h"
#include "import/InterchangeSave.h"
#include "import/TBXImporter.h"
#include "import/XMLImportRegistration.h"
#include "network/ClientIO.h"
#include "storage/ODBC.h"
#include "storage/cache/Cached.h"

namespace {

// ---------------------------------------------------------------------------
// Identities

const wchar_t* const kGuidExportCSV = L"{A5435A3E-15DD-404E-8B52-C10BE63226DC}";
const wchar_t* const kGuidTBX = L"{0B1FF62C-F1ED-4482-ABAC-5875EB90D4FF}";
const wchar_t* const kGuidCSV = L"{E829BFD6-E40C-4EEA-8010-E6B6181CB3A4}";
const wchar_t* const kGuidExcel = L"{EEFA55B1-D68D-453F-9AAC-EB9BEF88B266}";
const wchar_t* const kGuidHTML = L"{F1D658B7-990E-4644-85E8-77FDC3C201CC}";
const wchar_t* const kGuidRTF = L"{E8C634E5-116E-4315-A2CA-CE04F0D0E689}";
const wchar_t* const kGuidXMLF = L"{B6541BA7-5DF4-439B-9748-D27C1B186AB4}";
const wchar_t* const kGuidRawXML = L"{5737EB07-548E-4E08-B239-F443C8EB658B}";
// Differs from the GUID above in a single digit (658B there, 659B here). They are two identities,
// one for the whole document and one for a single entry, so take care when copying either.
const wchar_t* const kGuidRawXMLEntry = L"{5737EB07-548E-4E08-B239-F443C8EB659B}";
const wchar_t* const kGuidRawXMLFile = L"{65ED452F-63ED-4E19-BF71-25E1AF94BC33}";
const wchar_t* const kGuidText = L"{ED2174DE-92EE-4CA6-974A-F6BCD275F191}";
const wchar_t* const kGuidHeadwords = L"{8F462C0A-6A12-428C-B550-1E8D551A44DA}";
const wchar_t* const kGuidIndex = L"{AE05EB97-7180-4C18-A007-807728FA1059}";
const wchar_t* const kGuidClient = L"{2AD71214-FFB8-410D-97CB-5430A01D0D35}";
const wchar_t* const kGuidCEDICT = L"{E1EADFF6-01B0-4B85-BAC3-26BA7CD6DE52}";

// Parses the text anew on each call. Registering and removing both go through here with the same
// constant, so they arrive at the same key.
tGUID G(const wchar_t* s) { return tGUIDFromString(s); }

using loc::Tr;

// The IO type the IATE importer was registered under this run.
tGUID g_guidIATE;

// ---------------------------------------------------------------------------
// The core's file exporters, behind the export-procedure signature

// The file an exporter of doc writes to, asked with the save chooser in the
// project folder, the document's name with the format's extension proposed: Done with path, Cancelled when the user chose none,
// Failed when he chose one the export must not replace (said in an error
// message through reporter).
teExportResult ChooseExportFile(const tcDocument* doc, const std::wstring& tag, std::wstring& path,
                                tiReporter* reporter = nullptr) {
  // The tag decides both the filter and the proposed extension. A tag not named here gets XML,
  // which is how the own XML export comes by its file type. For "rtf" the finished filter is "RTF
  // (*.rtf)|*.rtf|", then the translated word for all files and " (*.*)|*.*".
  std::wstring filter, extension;
  if (tag == L"html")
    filter = L"HTML (*.html)|*.html", extension = L"html";
  else if (tag == L"rtf")
    filter = L"RTF (*.rtf)|*.rtf", extension = L"rtf";
  else if (tag == L"text" || tag == L"hw")
    filter = g_LocEngine.FindTranslation("FILETYPE_TEXT") + L" (*.txt)|*.txt", extension = L"txt";
  else
    filter = L"XML (*.xml)|*.xml", extension = L"xml";
  // Appended last, so the format's own pattern stays the first one in the list.
  filter += L"|" + g_LocEngine.FindTranslation("FILETYPE_ALL") + L" (*.*)|*.*";
  path = tFileChoosers().SaveFile(std::wstring(), tInterfaceOptions().ProjectFolder,
                                  tExportDocumentFileName(doc, extension), filter, nullptr);
  // Tested before the check of the target, so that closing the chooser is not told to the user as
  // a refused file. On a refusal path keeps the refused name; callers must go by the result, not
  // by path.
  if (path.empty()) return teExportResult::Cancelled;
  return tExportTargetAllowed(doc, path, reporter) ? teExportResult::Done : teExportResult::Failed;
}

// fn(document, path, written, error) writes the files: path and any it
// adds to written. What it answers: kFileExportDone, kFileExportCancelled
// (the user chose no file; nothing is said) or kFileExportFailed (no
// document, a file refused, or the write failed: told, with its reason,
// through reporter).
template <class Write>
int RunFileExport(tcDocument* doc, const wchar_t* tag, tiReporter& reporter, Write fn) {
  // Fetched up front because both error messages below, for no document and for a failed write,
  // use it.
  const std::wstring caption = g_LocEngine.FindTranslation("MESSAGETITLE_ERROR");
  // Must come before the chooser, which proposes a file name taken from the document.
  if (!doc) {
    reporter.Message(teReportSeverity::Error, g_LocEngine.FindTranslation("EXPORT_NO_DOCUMENT"), caption);
    return kFileExportFailed;
  }
  std::wstring path;
  // Both early answers return without a message from here: a cancel is the user's own choice, and
  // a second message after a refusal would say the same thing twice.
  switch (ChooseExportFile(doc, tag, path, &reporter)) {
    case teExportResult::Cancelled: return kFileExportCancelled;
    case teExportResult::Failed: return kFileExportFailed;  // the refusal was told
    case teExportResult::Done: break;
  }
  std::vector<std::wstring> written;
  std::wstring error;
  if (!fn(doc, path, written, error)) {
    kwLogError(L"Export to %ls failed%ls", path.c_str(), error.empty() ? L"" : (L": " + error).c_str());
    // A failure always says why, in the interface's language.
    if (error.empty()) error = g_LocEngine.FindTranslation("EXPORT_FAILED_NO_REASON");
    reporter.Message(teReportSeverity::Error, loc::TrFill("EXPORT_TO_FILE_FAILED", {path, error}), caption);
    return kFileExportFailed;
  }
  // A writer that makes just the one file may leave the list empty; the lemma-sign and index
  // exports below do. The chosen path then stands for it, so at least one file is noted after each
  // success.
  if (written.empty()) written.push_back(path);
  // Noting the files is extra: without a registry the export still counts as done.
  if (g_pIORegistry)
    for (const std::wstring& f : written) g_pIORegistry->NoteExportedFile(f);
  return kFileExportDone;
}

// The formatted exports write what the export options and their format
// page (the record; the page's defaults without one) ask for.
int ExportProc_HTML(tcDocument* d, const SExportOptions& o, void* record, tiReporter& r) {
  // Lives in this function, not in the conditional below, because page may refer to it and the
  // writer reads page while RunFileExport runs. The record arrives untyped and the cast checks
  // nothing: whoever passes one must pass a tsHTMLExportOptions.
  tsHTMLExportOptions defaults;
  const tsHTMLExportOptions& page = record ? *static_cast<tsHTMLExportOptions*>(record) : defaults;
  return RunFileExport(d, L"html", r, [&](tcDocument* doc, const std::wstring& p, std::vector<std::wstring>& w,
                                          std::wstring& e) { return tExportHTMLFiles(doc, p, o, page, w, e, r); });
}
int ExportProc_RTF(tcDocument* d, const SExportOptions& o, void* record, tiReporter& r) {
  tsRTFOptions defaults;
  const tsRTFOptions& page = record ? *static_cast<tsRTFOptions*>(record) : defaults;
  // Declared outside the writer because the chosen path and the list of files are locals of
  // RunFileExport and are gone once it returns.
  std::wstring first;
  const int result = RunFileExport(d, L"rtf", r, [&](tcDocument* doc, const std::wstring& p,
                                                     std::vector<std::wstring>& w, std::wstring& e) {
    const bool ok = tExportRTFFiles(doc, p, o, page, w, e, r);
    // Set whether or not the write succeeded; it is read below only when the result is
    // kFileExportDone. For an export split into several files it is the first one listed,
    // otherwise the chosen path.
    first = w.empty() ? p : w.front();
    return ok;
  });
  // The user asked to see the file, the first of a split (never without a user).
  if (result == kFileExportDone && page.bOpenFile && !tApp()->GetNoUserInteraction()) tShellExecute(first);
  return result;
}
int ExportProc_Text(tcDocument* d, const SExportOptions& o, void* record, tiReporter& r) {
  // The record here is a plain bool, not a structure as for HTML and RTF. No record means false.
  const bool allStyleSets = record && *static_cast<bool*>(record);
  return RunFileExport(d, L"text", r, [&](tcDocument* doc, const std::wstring& p, std::vector<std::wstring>& w,
                                          std::wstring& e) {
    return tExportTextFiles(doc, p, o, allStyleSets, w, e, r);
  });
}
// Takes neither export options nor a record. The writer also ignores the list of files, so
// RunFileExport notes the chosen path itself.
int ExportProc_LemmaSigns(tcDocument* d, const SExportOptions&, void*, tiReporter& r) {
  std::wstring linksLeft;
  const int result = RunFileExport(d, L"hw", r, [&](tcDocument* doc, const std::wstring& p,
                                                    std::vector<std::wstring>&, std::wstring& e) {
    return Export_LemmaSigns(doc, p, -1, &linksLeft, &e);
  });
  // Runs after every outcome. When the user cancelled or there was no document, the writer never
  // ran and linksLeft is still empty.
  tTellHardLinksLeft(r, linksLeft);
  return result;
}
// Works as the lemma-sign export does, with Export_Index as the writer. The tag passed on only
// picks the text file type, so "hw" serves here too.
int ExportProc_Index(tcDocument* d, const SExportOptions&, void*, tiReporter& r) {
  std::wstring linksLeft;
  const int result = RunFileExport(d, L"hw", r, [&](tcDocument* doc, const std::wstring& p,
                                                    std::vector<std::wstring>&, std::wstring& e) {
    return Export_Index(doc, p, -1, &linksLeft, &e);
  });
  tTellHardLinksLeft(r, linksLeft);
  return result;
}

// ---------------------------------------------------------------------------
// Formatted exporters

tcExportFormatted* AllocDefaultFormatted() { return new tcExportFormatted; }
tcExportFormatted* AllocTermFormatted() { return new tcTermExport; }
// Each new termbase exporter reads the settings as they are now.
tcExportFormatted* AllocTermbaseFormatted() {
  // The options may be absent; the arrow then falls back to the same default that a missing
  // setting gives.
  tcProperties* prefs = tOptions();
  const std::wstring arrow =
      prefs ? prefs->GetString(L"/TermDisplay", L"ReferenceArrowString", kDefaultReferenceArrow) : kDefaultReferenceArrow;
  return new tcTermbaseExport(tApp()->Switches().bTermSynonymsAsXRefs, arrow);
}

// Takes a GUID as text. Identities that other modules supply, such as kGuidExportXML, do not pass
// through here but go straight to the registry.
void E(const wchar_t* guid, int flags, const wchar_t* tag, const std::wstring& name, IO_REPORTINGEXPORTPROC f) {
  g_pIORegistry->RegisterExporter(G(guid), flags, tag, name, f);
}
void U(const wchar_t* guid) { g_pIORegistry->Unregister(G(guid)); }

}  // namespace

// Returns a reference to the variable itself. A caller that holds on to it sees the null GUID once
// the types are unregistered, so copy the value if it must last.
const tGUID& tGetIATEImporterGUID() { return g_guidIATE; }

void tRegisterSortPlugins() {
  tcDebugInfo scope("PlovdarApp::Register_SortPlugins");
  kwLog(L"PlovdarApp::Register_SortPlugins");
  tRegisterSortPluginWelsh(g_pSortRegistry);
  tRegisterSortPluginWindows();
  tRegisterSortPluginLua(g_pSortRegistry);
}

// Removes the plug-ins in the reverse of the order they were registered: Lua, Windows, Welsh.
void tUnregisterSortPlugins() {
  tcDebugInfo scope("PlovdarApp::Unregister_SortPlugins");
  kwLog(L"PlovdarApp::Unregister_SortPlugins");
  tUnregisterSortPluginLua(g_pSortRegistry);
  tUnregisterSortPluginWindows();
  tUnregisterSortPluginWelsh(g_pSortRegistry);
}

void tRegisterIOTypes() {
  tcDebugInfo scope("PlovdarApp::RegisterIOTypes");
  tSetPreferenceStore(tOptions());
  tcFormattedExporterRegistry::RegisterFormattedExporter(0, L"Default formatted exporter", AllocDefaultFormatted);
  tcFormattedExporterRegistry::RegisterFormattedExporter(1, L"Terminology multiple-columns exporter",
                                                         AllocTermFormatted);
  tcFormattedExporterRegistry::RegisterFormattedExporter(2, L"Terminology termbase exporter",
                                                         AllocTermbaseFormatted);

  // Combinations shared by several types below. MERGEONLY_FILE and IMPORT_MERGE leave out
  // IOFLAG_OPEN, so CSV, Excel and CEDICT are registered for import but not for opening.
  const int OPEN_IMPORT_MERGE = IOFLAG_OPEN | IOFLAG_IMPORT | IOFLAG_CANMERGE;
  const int IMPORT_MERGE = IOFLAG_IMPORT | IOFLAG_CANMERGE;
  const int MERGEONLY_FILE = IOFLAG_IMPORT | IOFLAG_MERGEONLY | IOFLAG_FILEBASED;
  const int FORMATTED = IOFLAG_EXPORT | IOFLAG_FORMATTED;

  // From here on the order of the calls counts: a type put in between moves the menu position of
  // those after it.
  g_pIORegistry->RegisterIO(kGuidHalvorFile, kHalvorFileFlags, HALVORFILE_TAG, Tr("DATASOURCE_VENDRELLEFILE"),
                            tAllocateHalvorFile);
  g_pIORegistry->RegisterIO(tGetODBCIOType(), 0x11F, L"odbc", Tr("DATASOURCE_ODBC"), tAllocateODBC,
                            tSelectDatasource_ODBC);
  g_pIORegistry->RegisterIO(tGetCachedIOType(), IOFLAG_SAVE | IOFLAG_OPEN | IOFLAG_NETWORK, L"cached",
                            Tr("DATASOURCE_ODBC_WITH_CACHE"), tAllocateCached, tSelectDatasource_Cached);
  g_pIORegistry->RegisterIO(G(kGuidExportCSV), IOFLAG_EXPORT, L"exportcsv", Tr("DATASOURCE_EXPORT_CSV"),
                            tAllocExporterCSV, tSelectExportCSVFile);
  // Adds to the type registered just above, named by the same GUID, a second chooser for exporting
  // a section.
  g_pIORegistry->SetSectionChooser(G(kGuidExportCSV), tSelectExportCSVSectionFile);
  Init_XMLImporter();
  Init_XMLLineByLine();
  Init_GenericXMLImporter();
  Init_XLIFFImporter();
  Init_TMXImporter();
  SetupSettingsTBX(tOptions());
  // A TBX file opened is saved back as TBX; a termbase saves as TBX (one
  // item: the IATE type writes the same TBX).
  g_pIORegistry->RegisterIO(G(kGuidTBX), OPEN_IMPORT_MERGE | IOFLAG_SAVE | IOFLAG_SAVEAS, L"TBXImporter",
                            L"TBX (TermBase eXchange)", AllocateIO_TBXImporter, SelectDataSource_TBXImporter,
                            SelectSaveDataSource_TBX);
  // Stored before use because the value cannot be made again: tUnregisterIOTypes needs exactly
  // this GUID to find the type.
  g_guidIATE = tCreateGUID();
  g_pIORegistry->RegisterIO(g_guidIATE, OPEN_IMPORT_MERGE | IOFLAG_SAVE, L"TBXImpIATE", L"IATE TBX (TermBase eXchange)",
                            AllocateIO_TBXImporter_IATE, SelectDataSource_TBXImporter_IATE, SelectSaveDataSource_TBX);
  g_pIORegistry->RegisterIO(G(kGuidCSV), MERGEONLY_FILE, L"csv", Tr("DATASOURCE_CSV"), AllocateCSVImporter,
                            SelectDatasource_CSV);
  g_pIORegistry->RegisterIO(G(kGuidExcel), MERGEONLY_FILE, L"excel", L"Excel file [beta]", AllocateExcelImporter,
                            SelectDatasource_Excel);
  E(kGuidHTML, FORMATTED, L"html", Tr("DATASOURCE_HTML"), ExportProc_HTML);
  E(kGuidRTF, FORMATTED, L"rtf", Tr("DATASOURCE_RTF"), ExportProc_RTF);
  g_pIORegistry->RegisterExporter(kGuidExportXML, IOFLAG_EXPORT, EXPORTXML_TAG, Tr("DATASOURCE_XML"), Export_XML);
  E(kGuidXMLF, FORMATTED, L"exportxmlf", Tr("DATASOURCE_EXPORT_XMLF"), Export_XMLF);
  // This exporter and the next carry the same display name. Their tags, GUIDs and flags tell them
  // apart: IOFLAG_EXPORT here, IOFLAG_EXPORTENTRY for the single entry.
  E(kGuidRawXML, IOFLAG_EXPORT, L"xml_tree", L"XML (tree / raw)", tExport_RawXML);
  E(kGuidRawXMLEntry, IOFLAG_EXPORTENTRY, L"xml_tree_entry", L"XML (tree / raw)", tExport_RawXMLEntry);
  E(kGuidRawXMLFile, IOFLAG_EXPORT, L"xml_tree_file", L"XML (tree / raw) as one file", tExport_RawXMLAsOneFile);
  Init_OnlineExporter();
  E(kGuidText, FORMATTED, L"text", Tr("DATASOURCE_TEXT"), ExportProc_Text);
  E(kGuidHeadwords, IOFLAG_EXPORT, L"hw", Tr("DATASOURCE_EXPORT_HEADWORDS"), ExportProc_LemmaSigns);
  E(kGuidIndex, IOFLAG_EXPORT, L"hw", L"Index (Entry List with sort-by if applied)", ExportProc_Index);
  g_pIORegistry->RegisterIO(G(kGuidClient), 0x117, L"zvclient", L"Open document by connecting to zvServer",
                            tAllocateClientIO, tSelectDatasource_ZVClient);
  g_pIORegistry->RegisterIO(G(kGuidCEDICT), IMPORT_MERGE, L"cedict", L"CEDICT Chinese - English Dictionary Format",
                            AllocateIO_CEDICTImporter, SelectDataSource_CEDICT);
}

void tUnregisterIOTypes() {
  tcDebugInfo scope("PlovdarApp::UnregisterIOTypes");
  U(kGuidCEDICT);
  U(kGuidClient);
  U(kGuidIndex);
  U(kGuidHeadwords);
  U(kGuidText);
  Done_OnlineExporter();
  U(kGuidRawXML);
  U(kGuidRawXMLEntry);
  U(kGuidRawXMLFile);
  U(kGuidXMLF);
  g_pIORegistry->Unregister(kGuidExportXML);
  U(kGuidRTF);
  U(kGuidHTML);
  U(kGuidExcel);
  U(kGuidCSV);
  U(kGuidTBX);
  // The GUID is null when registration has not run or removal already has; there is then nothing
  // to look up.
  if (!g_guidIATE.IsNull()) g_pIORegistry->Unregister(g_guidIATE);
  // Only after the removal above, which still needs the value. From here tGetIATEImporterGUID
  // answers null again.
  g_guidIATE = tGUID();
  // The five XML-based importers go in the reverse of the order in which they were set up.
  Done_TMXImporter();
  Done_XLIFFImporter();
  Done_GenericXMLImporter();
  Done_XMLLineByLine();
  Done_XMLImporter();
  U(kGuidExportCSV);
  g_pIORegistry->Unregister(tGetCachedIOType());
  g_pIORegistry->Unregister(tGetODBCIOType());
  g_pIORegistry->Unregister(kGuidHalvorFile);
  tcFormattedExporterRegistry::UnregisterAll();
}

void tRegisterAllIOTypes() {
  tRegisterSortPlugins();
  tRegisterIOTypes();
}

void tUnregisterAllIOTypes() {
  tUnregisterIOTypes();
  tUnregisterSortPlugins();
}

std::wstring tChooseOwnXMLExportFile(const tcDocument& doc, tiReporter& reporter) {
  std::wstring path;
  // ChooseExportFile fills in path before it checks the target, so a refused name would still be
  // there. Clearing it makes the empty string mean "do not write" for both a cancel and a refusal.
  if (ChooseExportFile(&doc, EXPORTXML_TAG, path, &reporter) != teExportResult::Done) path.clear();
  return path;
}
