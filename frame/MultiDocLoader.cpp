/*
 * Loads termbase, TMX, XLIFF and dictionary files as whole documents and hands them to
 * tMultiDocuments(), which then holds them. A folder becomes a list of paths, the list is worked
 * through one path at a time, and each path's extension picks a table row that decides reader,
 * document type and indexing. While a file is being read, event suppression and a warning switch
 * of the whole application are changed, so each load has to reach the lines that set them again.
 */
#include "frame/MultiDocLoader.h"

#include <memory>

#include "common/Privileges.h"
#include "common/Reporters.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/search/SearchIndex.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "search/MultiDocManager.h"
#include "fendcore/app/AppContext.h"

namespace {

// One row per extension, written in lower case and without the dot. A new row also needs its
// reader in ReaderFor, its mask in CollectFolder and its pattern in FileFilter.
struct tsKind {
  const wchar_t* ext;
  // Becomes the document's type after loading. tAutoAddAllEntriesFromDocument tests for "TMX" and
  // "XLIFF", so these texts are more than labels.
  const wchar_t* kind;
  bool buildIndexes;
};
const tsKind kKinds[] = {{L"tmx", L"TMX", true},
                         {L"tbx", L"Terminology", true},
                         {L"xliff", L"XLIFF", false},
                         {L"nomyra", L"Terminology", true},
                         {L"zvdict", L"Plov", false}};

// The result points into the static table, so it stays valid and is not freed. "Plant.TBX" gives
// "tbx" and so the Terminology row.
const tsKind* KindOf(const std::wstring& path) {
  const std::wstring ext = tStrToLower(tFilenameGetExt(path));
  for (const tsKind& k : kKinds)
    if (ext == k.ext) return &k;
  return nullptr;
}

// Expects the table's lower-case ext. Whatever is not named here, "nomyra" and "zvdict" among the
// table's rows, goes to tcHalvorFile.
std::unique_ptr<tcIO> ReaderFor(const std::wstring& ext) {
  if (ext == L"tmx") return std::make_unique<tcTMXImporter>();
  if (ext == L"tbx") return std::make_unique<tcTBXImporter>();
  if (ext == L"xliff") return std::make_unique<tcXLIFFImporter>();
  return std::make_unique<tcHalvorFile>();
}

}  // namespace

std::wstring tMultiDocKindOfPath(const std::wstring& path) {
  const tsKind* k = KindOf(path);
  return k ? k->kind : L"";
}

bool tcMultiDocumentController::LoadDocument(const std::wstring& path, std::wstring* why, tiReporter* reporter,
                                             const tcDocument* openDoc) {
  // Comes before the kind check and the log-on, so a path already held asks the user nothing
  // again.
  if (tMultiDocuments().FindDocumentByPath(path)) return true;
  const tsKind* kind = KindOf(path);
  if (!kind) {
    kwLogWarning(L"Not loaded, an unknown kind of file: %ls", path.c_str());
    if (why) *why = loc::Tr("MULTIDOC_UNKNOWN_FORMAT");
    return false;
  }
  std::unique_ptr<tcIO> reader = ReaderFor(kind->ext);
  std::unique_ptr<tcDocument> doc = std::make_unique<tcDocument>();
  reader->SetReporter(reporter);
  reader->AttachDoc(doc.get());
  reader->OpenDatasource(path);
  tApp()->Switches().bTreePCDATAUpgradeWarning = false;
  // Both suppressions span the reading, the log-on and OnLoaded. They are lifted below in reverse
  // order, on success and failure alike, which is why no branch in between returns.
  tDTDEventsSuppress();
  tDocLoadEventsSuppress();
  int result = 0;
  int progress = 0;
  // LoadDictionary works in steps: a positive result asks for another call, 0 ends the reading and
  // a negative one is a failure.
  do {
    result = reader->LoadDictionary(progress);
  } while (result > 0);
  if (result < 0) {
    std::wstring errors;
    for (int i = 0; i < reader->GetNumLoadErrors(); ++i) errors += reader->GetLoadError(i) + L";";
    kwLogWarning(L"Error loading document %ls", errors.c_str());
    if (why) *why = loc::TrFill("MULTIDOC_LOAD_ERROR", {errors});
  } else if (!tLogOnBeside(doc.get(), openDoc, reporter ? *reporter : tMessagesReporter())) {
    // A file with users of its own is searched as the user logged on to
    // it; one who may not log on searches none of it.
    kwLogWarning(L"Not loaded, no user logged on: %ls", path.c_str());
    if (why) *why = loc::Tr("LOGON_NEEDED_TO_OPEN");
    // Sends a refused log-on down the same path as a read error: clean up first, then return
    // false.
    result = -1;
  } else {
    doc->SetDocumentType(kind->kind);
    doc->OnLoaded();
    if (kind->buildIndexes && tApp()->Switches().bUseSearchIndex) tSearchIndexes().InitSearchIndexes(doc.get());
  }
  tDocLoadEventsAllow();
  tDTDEventsAllow();
  tApp()->Switches().bTreePCDATAUpgradeWarning = true;
  // The reader lets go of the document before it is either freed or handed over.
  reader->DetachDoc();
  reader.reset();
  // On failure doc still owns the half-read document and frees it here.
  if (result < 0) return false;
  // release() passes ownership on; nothing here may delete the document afterwards.
  tMultiDocuments().AddDocument(path, doc.release());
  return true;
}

void tcMultiDocumentController::LoadDocuments(const std::vector<std::wstring>& paths, tcProgress* progress,
                                              tiReporter& reporter, const tcDocument* openDoc) {
  const std::wstring title = g_LocEngine.FindTranslation("GENERIC_PLEASEWAIT");
  const std::wstring first = L"-" + std::wstring(164, L' ');
  std::unique_ptr<tcProgress> own;
  if (!progress) own = reporter.StartProgress(title, first, static_cast<int>(paths.size()), 239);
  // p is the caller's progress or the one owned here, which closes with this function.
  tcProgress* p = progress ? progress : own.get();
  if (progress) p->Init(title, first, static_cast<int>(paths.size()), 239);
  const int n = static_cast<int>(paths.size());
  std::wstring failed;
  for (int i = 0; i < n; ++i) {
    // The position passed on counts from 0, the text from 1: the first of three paths reads "1/3:
    // ...". Leaving the loop keeps the documents already loaded, and failures up to then are still
    // told below.
    if (p->ShouldUpdate() && !p->Update(i, tStrFormat(L"%d/%d: %ls", i + 1, n, paths[i].c_str()))) break;
    if (p->IsCancelled()) break;
    if (paths[i].empty()) continue;
    kwLog(L"FILENAME_MULTI:%ls", paths[i].c_str());
    std::wstring why;
    // LoadDocument fills why on each way it returns false, so no path is listed without its
    // reason.
    if (!LoadDocument(paths[i], &why, &reporter, openDoc)) failed += L"\n" + paths[i] + L": " + why;
  }
  if (!failed.empty())
    reporter.Message(teReportSeverity::Warning, loc::TrFill("MULTIDOC_FILES_NOT_ADDED", {failed}),
                     g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"));
}

std::vector<std::wstring> tcMultiDocumentController::CollectFolder(const std::wstring& folder) {
  std::vector<std::wstring> out;
  if (folder.empty()) return out;
  // One search per mask is what groups the files by kind. An extension found here but absent from
  // kKinds would be refused as unknown by LoadDocument.
  for (const wchar_t* mask : {L"*.tmx", L"*.tbx", L"*.xliff", L"*.nomyra", L"*.zvdict"})
    tFindAllFilesW(out, folder, mask, true);
  return out;
}

void tcMultiDocumentController::AddFolderRecursive(const std::wstring& folder, tiReporter& reporter,
                                                   tcProgress* progress, const tcDocument* openDoc) {
  if (folder.empty()) return;
  LoadDocuments(CollectFolder(folder), progress, reporter, openDoc);
}

std::wstring tcMultiDocumentController::FileFilter() {
  // The patterns stay as they are; only the names are the catalogue's.
  return loc::Tr("MULTIDOC_FILTER_ALL_KINDS") + L" (*.nomyra;*.zvdict;*.tbx;*.tmx;*.xliff)|" +
         L"*.nomyra;*.zvdict;*.tbx;*.tmx;*.xliff|" + loc::Tr("MULTIDOC_FILTER_NOMYRA") + L" (*.nomyra)|*.nomyra|" +
         loc::Tr("MULTIDOC_FILTER_PLOV") + L" (*.zvdict)|*.zvdict|" + loc::TrFill("MULTIDOC_FILTER_KIND", {L"TBX"}) +
         L" (*.tbx)|*.tbx|" + loc::TrFill("MULTIDOC_FILTER_KIND", {L"TMX"}) + L" (*.tmx)|*.tmx|" +
         loc::TrFill("MULTIDOC_FILTER_KIND", {L"XLIFF"}) + L" (*.xliff)|*.xliff|" + loc::Tr("FILETYPE_ALL") +
         L" (*.*)|*.*";
}
