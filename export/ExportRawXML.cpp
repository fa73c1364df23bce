#include "export/ExportRawXML.h"

#include <memory>
#include <set>

#include "common/FileTargets.h"
#include "common/PreferenceStore.h"
#include "common/Reporters.h"
#include "fendcore/io/CheckoutController.h"
#include "common/RequestLoad.h"
#include "export/ExportCommon.h"
#include "export/ExportTarget.h"
#include "export/XSLTTransforms.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "fendcore/render/Render.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"

namespace {

const int kProgressStyle = 237;

// The caller's reporter, else where doc's IO calls tell (the window that
// holds it).
tiReporter& ReporterOr(tiReporter* reporter, const tcDocument* doc) {
  return reporter ? *reporter : tReporterOf(tDocumentIO(doc));
}

void ExportError(tiReporter& reporter, const std::wstring& text) {
  reporter.Message(teReportSeverity::Error, text, g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"));
}

// What the settings ask of the XML: the entry's ID on each entry
// ("/Exporters/Options" "OutputEntryID"), IDs on every element
// ("/Exporters/XML" "OutputElementIDs"), elements that hold only elements
// indented a level a line inside each entry ("IndentWhitespace"; elements
// that hold text keep it as it is), and, in one file, a single
// top-level element for the dictionary and the section
// ("SingleCombinedTopLevelElement").
struct tsRawXMLSettings {
  bool entryID = false;
  bool elementIDs = false;
  bool indent = true;
  bool singleTopLevel = false;
};

tsRawXMLSettings ReadRawXMLSettings() {
  tcProperties* prefs = tPreferenceStore();
  // Declared here (a value stored before stays), so the options list them.
  prefs->AddProperty(tTYPE_BOOL, L"/Exporters/XML", L"OutputElementIDs", L"OFF",
                     L"Output element ID attributes where the exporter supports it");
  prefs->AddProperty(tTYPE_BOOL, L"/Exporters/XML", L"SingleCombinedTopLevelElement", L"OFF",
                     L"One top-level root element for the dictionary and section elements, on import and export");
  prefs->AddProperty(tTYPE_BOOL, L"/Exporters/XML", L"IndentWhitespace", L"ON",
                     L"Output XML indent whitespace [Default: ON]");
  tsRawXMLSettings s;
  s.entryID = prefs->GetBool(L"/Exporters/Options", L"OutputEntryID", false);
  s.elementIDs = prefs->GetBool(L"/Exporters/XML", L"OutputElementIDs", false);
  s.indent = prefs->GetBool(L"/Exporters/XML", L"IndentWhitespace", true);
  s.singleTopLevel = prefs->GetBool(L"/Exporters/XML", L"SingleCombinedTopLevelElement", false);
  return s;
}

void SetExportInfo(const wchar_t* type, const wchar_t* allow) {
  if (type) tGetExportInfo()->SetProperty(L"type", type);
  if (allow) tGetExportInfo()->SetProperty(L"AllowXMLTransforms", allow);
}
void ClearExportInfo() { SetExportInfo(L"", L""); }

std::wstring ProgressText(int i, int n, const tcEntry* e) {
  std::wstring hw = e->GetLemmaSignL();
  if (hw.size() > 200) hw.resize(200);
  return loc::TrFill("EXPORT_RAWXML_PROGRESS_ENTRY", {std::to_wstring(i), std::to_wstring(n), hw});
}

// The entry's XML as it goes into the files, in UTF-8: well-formed for any
// XML reader, which gets the entry's texts back as they are (carriage
// returns as references); characters XML cannot hold are left out. With
// element IDs every element has its node ID; with the entry ID only the
// entry does.
std::string EntryXML(tcEntry* e, const tsRawXMLSettings& settings) {
  tApp()->PushProtected(e);
  std::wstring xml = e->GenerateXML(settings.elementIDs, true, settings.indent, teXMLUnfit::Drop);
  tApp()->PopProtected();
  tcLua::CollectGarbage();
  if (settings.entryID && !settings.elementIDs && e->GetElement()) {
    const size_t at = 1 + e->GetElement()->GetName().size();
    if (xml.size() > at) xml.insert(at, L" id=\"" + std::to_wstring(e->GetID()) + L"\"");
  }
  return tToUTF8(xml);
}

// A name from the naming script stays inside the target folder: relative,
// without empty, "." or ".." parts.
bool IsSafeRelativeName(const std::wstring& name) {
  if (name.empty() || name[0] == L'/' || name.back() == L'/') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find(L'/', start);
    if (end == std::wstring::npos) end = name.size();
    std::wstring part = name.substr(start, end - start);
    if (part.empty() || part == L"." || part == L"..") return false;
    start = end + 1;
  }
  return name.find(L'\\') == std::wstring::npos && name.find(L'\0') == std::wstring::npos;
}

// A name of its own for an entry whose file name an earlier entry of the
// same export was given (a naming script that names two entries alike):
// the entry's ID added before the extension ("a/c.xml" becomes
// "a/c_<ID>.xml"), then a number after it while that is taken too, so
// that the earlier entry's file is not written over. The name is cut
// where it would pass a file name's 255 bytes.
std::wstring NameOfItsOwn(const std::wstring& name, uint32_t id, const std::set<std::wstring>& taken) {
  const size_t slash = name.rfind(L'/');
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : name.substr(0, slash + 1);
  const std::wstring file = name.substr(folder.size());
  const size_t dot = file.rfind(L'.');
  const bool hasExt = dot != std::wstring::npos && dot > 0;
  const std::wstring stem = hasExt ? file.substr(0, dot) : file, ext = hasExt ? file.substr(dot) : std::wstring();
  std::wstring own;
  for (unsigned n = 1; own.empty() || taken.count(own); ++n)
    own = folder + tFitFileName(stem, L"_" + std::to_wstring(id) + (n > 1 ? L"_" + std::to_wstring(n) : L"") + ext);
  return own;
}

// subject: the document's, for a naming script that came with it (null
// for the target's own).
std::wstring FileNameFor(tcEntry* e, const std::wstring& script, const tsTrustSubject* subject) {
  std::wstring fallback = std::to_wstring(e->GetID()) + L".xml";
  if (script.empty()) return fallback;
  tcScriptContextScope scope(e, e);
  std::wstring result;
  int rc = subject ? tLuaExecuteDocumentScript(*subject, script, result, "GetFileOutputName", 1, "string", L"")
                   : tLuaExecuteScriptFromString(script, result, "GetFileOutputName", 1, "string", L"");
  if (rc != 0 || !IsSafeRelativeName(result)) {
    kwLog(L"RAWXMLEXPORT: file name script gave no usable name for entry %u, using %ls", e->GetID(),
          fallback.c_str());
    return fallback;
  }
  return result;
}

// The document's entries loaded for an export; a load that failed is told
// (a cancelled one is not).
teExportResult LoadAllForExport(tcDocument* doc, tiReporter& reporter) {
  const teExportResult loaded = tExportResultOfLoad(tRequestLoadAll(doc, nullptr, true, nullptr, nullptr));
  if (loaded == teExportResult::Failed)
    ExportError(reporter, tEntriesNotLoadedText(loc::Tr("NOTHING_WAS_EXPORTED")));
  return loaded;
}

}  // namespace

bool tGatherRawXMLEntries(tcDocument* doc, const SExportOptions& options, std::vector<tcEntry*>& entries,
                          tiReporter* reporter) {
  entries.clear();
  if (!doc) return true;
  for (int s = 0; s < doc->GetNumSections(); ++s) {
    tcLanguage* sec = doc->GetSection(s);
    int n = sec->GetNumEntries();
    std::unique_ptr<tcProgress> progress;
    if (doc->GetCurrentFilter(s))
      progress =
          ReporterOr(reporter, doc).StartProgress(loc::Tr("EXPORT_RAWXML_APPLYING_FILTER"), L"-", n, kProgressStyle);
    for (int i = 0; i < n; ++i) {
      tcEntry* e = sec->GetEntry(i);
      if (tExportEntryPassesDataOptions(doc, s, e, options)) entries.push_back(e);
      if (progress && progress->ShouldUpdate() && !progress->Update(i, ProgressText(i, n, e))) {
        kwLog(L"RAWXMLEXPORT: Export cancelled by user");
        return false;
      }
    }
  }
  return true;
}

std::wstring tRawXMLExportReport(tcExportTarget* target, int written, int failed) {
  std::wstring report;
  if (target && target->GetNumErrors() > 0) {
    report += loc::TrFill("EXPORT_RAWXML_ERRORS", {std::to_wstring(target->GetNumErrors())}) + L"\n";
    for (int i = 0; i < target->GetNumErrors(); ++i) report += L"\n" + tFromUTF8(target->GetError(i));
    report += L"\n\n" + target->GetSettings();
  }
  if (written == 1)
    report += loc::Tr("EXPORT_RAWXML_ONE_ENTRY");
  else if (written > 0)
    report += loc::TrFill("EXPORT_RAWXML_ENTRIES", {std::to_wstring(written)});
  if (failed > 0) report += L"\n" + loc::TrFill("EXPORT_RAWXML_ENTRIES_FAILED", {std::to_wstring(failed)});
  return report;
}

teExportResult tExport_RawXMLEntries(tcDocument* doc, const std::vector<tcEntry*>& entries,
                                     tcExportTargetDisk* target, bool quiet, tiReporter* to) {
  tcDebugInfo scope("tExport_RawXMLEntries");
  tiReporter& reporter = ReporterOr(to, doc);
  const tsRawXMLSettings settings = ReadRawXMLSettings();
  SetExportInfo(L"WEBDAV", L"true");
  std::unique_ptr<tcExportTargetDisk> own;
  if (!target) {
    own.reset(tChooseExportTarget(reporter));
    if (!own) {
      ClearExportInfo();
      return teExportResult::Cancelled;
    }
    // The disk target's only choice is the folder: none chosen is the
    // user's cancel, not a fault of the target.
    if (!own->ChooseTarget()) {
      ClearExportInfo();
      return teExportResult::Cancelled;
    }
    if (!own->IsReady()) {
      ClearExportInfo();
      ExportError(reporter, loc::Tr("EXPORT_TARGET_INIT_ERROR"));
      return teExportResult::Failed;
    }
    target = own.get();
    // A folder the user chose: nothing there is replaced, and no file is
    // left, until the last entry is written (the target's end undoes a run
    // stopped before).
    own->BeginStaged();
  }
  kwLog(L"Done init");
  if (!doc || !doc->GetDictionary()) {
    ClearExportInfo();
    ExportError(reporter, loc::Tr("EXPORT_NO_OPEN_DICTIONARY"));
    return teExportResult::Failed;
  }
  int n = (int)entries.size();
  std::unique_ptr<tcProgress> progress;
  if (n >= 2 && !quiet) progress = reporter.StartProgress(loc::Tr("EXPORT_RAWXML_PROGRESS"), L"-", n, kProgressStyle);
  kwLog(L"Create path");
  target->EnsureFoldersForFile(L"");
  std::wstring script;
  bool documentScript = true;
  if (tcProperties* props = doc->GetProperties())
    script = props->GetValue(L"/Exporters/RawXML", L"OutputFolderStructureLua", L"");
  if (script.empty()) {
    script = target->GetDefaultFolderStructureLua();
    documentScript = false;
  }

  // What the document holds now is what its naming script is trusted by.
  const tsTrustSubject subject = tDocumentTrustSubject(doc);
  int written = 0, failed = 0, kept = 0, renamed = 0;
  // Each entry's file name first, so that a folder the user chose that
  // holds files of those names can be asked about once, naming them all.
  std::vector<std::wstring> fileNames;
  fileNames.reserve(entries.size());
  std::set<std::wstring> names;  // given to an entry of this export: each entry has a file of its own
  // Each entry loaded and the progress updated, in either pass: false,
  // with the export's end in result, when the load fails or the user
  // cancels.
  teExportResult result = teExportResult::Done;
  auto proceed = [&](int i, tcEntry* e) {
    if (!tRequestLoadSafe(e)) {
      ExportError(reporter, loc::Tr("EXPORT_ENTRY_LOAD_PROBLEM"));
      ClearExportInfo();
      result = teExportResult::Failed;
      return false;
    }
    if (!progress || !progress->ShouldUpdate() || progress->Update(i, ProgressText(i, n, e))) return true;
    kwLog(L"WEBDAV: Export cancelled by user");
    ClearExportInfo();
    if (own)
      reporter.Message(teReportSeverity::Info,
                       loc::TrFill("EXPORT_CANCELLED_NOTHING_WRITTEN", {tFromUTF8(own->GetFolder())}),
                       g_LocEngine.FindTranslation("MESSAGETITLE_INFO"));
    result = teExportResult::Cancelled;
    return false;
  };
  for (int i = 0; i < n; ++i) {
    tcEntry* e = entries[i];
    if (!proceed(i, e)) return result;
    std::wstring name = FileNameFor(e, script, documentScript ? &subject : nullptr);
    if (names.count(name)) {
      const std::wstring given = name;
      name = NameOfItsOwn(given, e->GetID(), names);
      kwLog(L"RAWXMLEXPORT: %ls was given to an earlier entry; entry %u is written as %ls", given.c_str(), e->GetID(),
            name.c_str());
      ++renamed;
    }
    names.insert(name);
    fileNames.push_back(name);
  }
  // A folder the user chose may hold files of those names: they are
  // replaced only when the user says so, asked once, with how many there
  // are and the first of them.
  enum class teReplace { No, Yes } replace = teReplace::Yes;
  const std::wstring folder = tFromUTF8(target->GetFolder());
  // Anything at a name but a folder is there (a link too, one that leads
  // nowhere as well): asked about, and replaced as itself.
  if (own) {
    std::vector<std::wstring> there;
    // What is beyond a link in a name's folders is not the folder's: that
    // name is refused when written, not asked about.
    for (const std::wstring& name : fileNames)
      if (tLinkedFolderInName(folder, name).empty() && !tFilesThere({folder + L"/" + name}).empty())
        there.push_back(name);
    replace = !there.empty() && reporter.Ask(tFilesThereQuestion("EXPORT_RAWXML_ONE_FILE_THERE_ASK",
                                                                 "EXPORT_RAWXML_FILES_THERE_ASK", folder, there),
                                             g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), false)
                  ? teReplace::Yes
                  : teReplace::No;
  }
  for (int i = 0; i < n; ++i) {
    tcEntry* e = entries[i];
    if (!proceed(i, e)) return result;
    const std::wstring& name = fileNames[i];
    std::string xml = EntryXML(e, settings);
    if (xml.empty()) continue;
    // A folder of the name that could not be made is told as that, with
    // its name (an error of the target's, in the closing report), and the
    // entry is counted as failed without a write that could only fail.
    if (name.find(L'/') != std::wstring::npos && !target->EnsureFoldersForFile(name)) {
      ++failed;
      continue;
    }
    kwLog(L"%ls", name.c_str());
    // A name through a link is refused by the write below, not kept.
    if (replace != teReplace::Yes && tLinkedFolderInName(folder, name).empty() &&
        tNameIsTaken(folder + L"/" + name)) {
      ++kept;
      continue;
    }
    // Unless the user agreed to replace, a file made there meanwhile is kept.
    bool existed = false;
    if (replace == teReplace::Yes ? target->WriteFileInFolder(tToUTF8(name), xml, false)
                                  : target->WriteNewFileInFolder(tToUTF8(name), xml, existed)) {
      ++written;
    } else if (existed)
      ++kept;
    else
      ++failed;
  }
  std::wstring putError;
  if (own && !own->CommitStaged(putError)) {
    ClearExportInfo();
    ExportError(reporter, loc::TrFill("EXPORT_RAWXML_NOT_PUT_IN_PLACE", {tFromUTF8(own->GetFolder()), putError}));
    return teExportResult::Failed;
  }
  target->Finish();
  progress.reset();
  // Told also in a quiet run: files the user has under other names kept
  // what they held.
  std::wstring linksLeft;
  for (const std::wstring& notice : target->TakeLinksLeft()) linksLeft += (linksLeft.empty() ? L"" : L"\n") + notice;
  tTellHardLinksLeft(reporter, linksLeft);
  // Files that could not be written are told also in a quiet run, as a
  // warning (an error when none was written): the export did not do all
  // it was asked to.
  // So are entries written under another name than the naming script gave
  // them: the user looks for them under that name.
  if (!quiet || kept > 0 || failed > 0 || renamed > 0) {
    std::wstring report = tRawXMLExportReport(target, written, failed);
    if (kept > 0)
      report += (report.empty() ? L"" : L"\n") + loc::TrFill(kept == 1 ? "EXPORT_RAWXML_FILE_KEPT"
                                                                      : "EXPORT_RAWXML_FILES_KEPT",
                                                            {std::to_wstring(kept)});
    if (renamed > 0)
      report += (report.empty() ? L"" : L"\n") + loc::TrFill(renamed == 1 ? "EXPORT_RAWXML_NAME_GIVEN_TWICE"
                                                                         : "EXPORT_RAWXML_NAMES_GIVEN_TWICE",
                                                            {std::to_wstring(renamed)});
    if (failed > 0)
      reporter.Message(written > 0 ? teReportSeverity::Warning : teReportSeverity::Error, report,
                       g_LocEngine.FindTranslation(written > 0 ? "MESSAGETITLE_WARNING" : "MESSAGETITLE_ERROR"));
    else if (!report.empty())
      tExportMessage(report, &reporter);
  }
  ClearExportInfo();
  return failed > 0 ? teExportResult::Failed : teExportResult::Done;
}

teExportResult tExport_RawXMLEntriesAsOneFile(const std::wstring& path, tcDocument* doc,
                                              const std::vector<tcEntry*>& entries, tiReporter* to) {
  tcDebugInfo scope("tExport_RawXMLEntriesAsOneFile");
  tiReporter& reporter = ReporterOr(to, doc);
  kwLog(L"tExport_RawXMLEntriesAsOneFile");
  const tsRawXMLSettings settings = ReadRawXMLSettings();
  if (!doc || path.empty()) return teExportResult::Failed;
  // The file is written whole at the end, through a file beside it: a
  // cancelled or failed export leaves what was there as it was.
  std::string out;
  auto put = [&out](const std::string& s) { out += s; };
  const tcElement* dictElem = doc->GetDTD()->GetElementByID(1);
  // One top-level element stands for the dictionary and its section.
  const tcElement* secElem = settings.singleTopLevel ? nullptr : doc->GetDTD()->GetElementByID(2);

  std::string dictName = dictElem ? tToUTF8(dictElem->GetName()) : std::string("xml");
  put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  put("<" + dictName + ">\n");
  if (secElem) put("<" + tToUTF8(secElem->GetName()) + ">\n");
  SetExportInfo(nullptr, L"true");
  if (!doc->GetDictionary()) {
    SetExportInfo(nullptr, L"");
    ExportError(reporter, loc::Tr("EXPORT_NO_OPEN_DICTIONARY"));
    return teExportResult::Failed;
  }
  int n = (int)entries.size();
  std::unique_ptr<tcProgress> progress;
  if (n >= 2) progress = reporter.StartProgress(loc::Tr("EXPORT_RAWXML_PROGRESS"), L"-", n, kProgressStyle);
  for (int i = 0; i < n; ++i) {
    tcEntry* e = entries[i];
    if (!tRequestLoadSafe(e)) {
      ExportError(reporter, loc::Tr("EXPORT_ENTRY_LOAD_PROBLEM"));
      ClearExportInfo();
      return teExportResult::Failed;
    }
    if (progress && progress->ShouldUpdate() && !progress->Update(i, ProgressText(i, n, e))) {
      kwLog(L"RAWXMLEXPORT: Export cancelled by user");
      ClearExportInfo();
      return teExportResult::Cancelled;
    }
    put(EntryXML(e, settings) + "\n");
  }
  if (secElem) put("</" + tToUTF8(secElem->GetName()) + ">\n");
  put("</" + dictName + ">\n");
  progress.reset();
  std::wstring error;
  if (!tWriteFileTelling(path, out, error, reporter)) {
    ExportError(reporter, loc::TrFill("EXPORT_RAWXML_NOT_WRITTEN", {error}));
    ClearExportInfo();
    return teExportResult::Failed;
  }
  tOptionallyDoXSLTTransforms(doc, path, reporter);
  ClearExportInfo();
  kwLog(L"Export done");
  return teExportResult::Done;
}

int tExport_RawXML(tcDocument* doc, const SExportOptions& options, void*, tiReporter& reporter) {
  kwLog(L"tExport_RawXML");
  kwLog(L"RAWXMLEXPORT: Get entries");
  if (!doc) return tExportResultCode(teExportResult::Failed);
  const teExportResult loaded = LoadAllForExport(doc, reporter);
  if (loaded != teExportResult::Done) return tExportResultCode(loaded);
  kwLog(L"RAWXMLEXPORT: LoadAll done, now building entry list");
  std::vector<tcEntry*> entries;
  if (!tGatherRawXMLEntries(doc, options, entries, &reporter)) return tExportResultCode(teExportResult::Cancelled);
  kwLog(L"RAWXMLEXPORT: NumEntries to export: %d", (int)entries.size());
  return tExportResultCode(tExport_RawXMLEntries(doc, entries, nullptr, false, &reporter));
}

int tExport_RawXMLAsOneFile(tcDocument* doc, const SExportOptions& options, void*, tiReporter& reporter) {
  kwLog(L"tExport_RawXMLAsOneFile");
  kwLog(L"RAWXMLEXPORT: Get entries");
  std::wstring path;
  // No file chosen (or one an export may not replace, told already): the
  // export ends there, before loading a database document's entries.
  const teExportResult chosen = tExportChooseSaveFile(doc, L"", tExportDocumentFileName(doc, L"xml"), L"*.xml", path, &reporter);
  if (chosen != teExportResult::Done) return tExportResultCode(chosen);
  const teExportResult loaded = LoadAllForExport(doc, reporter);
  if (loaded != teExportResult::Done) return tExportResultCode(loaded);
  std::vector<tcEntry*> entries;
  if (!tGatherRawXMLEntries(doc, options, entries, &reporter)) return tExportResultCode(teExportResult::Cancelled);
  return tExportResultCode(tExport_RawXMLEntriesAsOneFile(path, doc, entries, &reporter));
}

int tExport_RawXMLEntry(tcDocument* doc, const SExportOptions& options, void*, tiReporter& reporter) {
  kwLog(L"tExport_RawXMLEntry");
  kwLog(L"RAWXMLEXPORT: Get entry");
  tcNode* node = options.pSelectedEntry;
  if (!doc || !node || !node->IsClass(NODE_ENTRY) || doc->FindNodeInTree(node->GetID()) != node) {
    tExportMessage(loc::Tr("EXPORT_SELECT_ENTRY_TO_PUBLISH"), &reporter);
    return tExportResultCode(teExportResult::Failed);
  }
  return tExportResultCode(tExport_RawXMLEntries(doc, {static_cast<tcEntry*>(node)}, nullptr, false, &reporter));
}
