/*
 * Gives the importers their shared helpers: choosing a source file, deciding whether to show an
 * options dialog, judging a finished load, and preparing a new document's root and styles. Two
 * pieces of file-level state steer the dialogs, a counter of remembered-options scopes and a stack
 * of reporters; both change only through the constructors and destructors of their scope objects.
 * The load queries recognise XML importers by their runtime type.
 */
#include "import/ImportUIHooks.h"

#include "import/ImportOpening.h"
#include "import/XMLImporter.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "fendcore/styles/Styles.h"
#include "common/Reporters.h"

std::wstring tImportFileOpen(const std::wstring& filter) {
  return tFileChoosers().OpenFile(std::wstring(), std::wstring(), std::wstring(), filter, nullptr);
}

bool tImportCopyDatasource(const std::wstring& path, wchar_t* buffer) {
  // The terminating zero needs a place too, so a path of exactly kIODatasourceBufferSize
  // characters is refused. On false the buffer is left untouched.
  if (!buffer || path.empty() || path.size() >= (size_t)kIODatasourceBufferSize) return false;
  std::copy(path.begin(), path.end(), buffer);
  buffer[path.size()] = 0;
  return true;
}

namespace {
// How many imports this run kept their options (the dialog asks only at the first).
int g_nRememberedImportOptions = 0;
}

void tReadFileSpellingAfterShow(tcIO* io) {
  if (tcXMLImporter* xml = dynamic_cast<tcXMLImporter*>(io)) xml->ReadFileSpellingAfterShow();
}

bool tIsIncompleteLoad(const tcIO* io) {
  const tcXMLImporter* xml = dynamic_cast<const tcXMLImporter*>(io);
  // A null io, or one of another importer type, casts to null and so counts as complete.
  return xml && xml->IsIncompleteLoad();
}

bool tLoadStoppedEarly(const tcIO* io) {
  const tcXMLImporter* xml = dynamic_cast<const tcXMLImporter*>(io);
  return xml && xml->LoadStoppedEarly();
}

bool tConfirmSaveOverIncompleteLoad(tcIO& io, const std::wstring& path) {
  if (tReporterOf(&io).Ask(loc::TrFill("IMPORT_SAVE_OVER_PARTIAL_LOAD", {path}),
                           g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), false))
    return true;
  io.AddSaveProblem(teReportSeverity::Error, loc::TrFill("IMPORT_SAVE_OVER_PARTIAL_LOAD_REFUSED", {path}));
  return false;
}

// A count rather than a flag lets scopes nest: with two alive it is 2, and ending the inner one
// still leaves 1.
tcRememberedImportOptions::tcRememberedImportOptions() { ++g_nRememberedImportOptions; }
tcRememberedImportOptions::~tcRememberedImportOptions() { --g_nRememberedImportOptions; }

namespace {
std::vector<tiReporter*>& OptionsAskers() {
  static std::vector<tiReporter*> askers;
  return askers;
}
}  // namespace

tcImportOptionsAsker::tcImportOptionsAsker(tiReporter& reporter) : m_Reporter(reporter) {
  OptionsAskers().push_back(&m_Reporter);
}
// Removes the last entry, whichever it is, so askers must end in the reverse order of their
// creation.
tcImportOptionsAsker::~tcImportOptionsAsker() { OptionsAskers().pop_back(); }
tiReporter* tImportOptionsReporter() { return OptionsAskers().empty() ? nullptr : OptionsAskers().back(); }

const wchar_t* const kAskImportOptionsAlways = L"AskOnCommandLineOpen";

bool tAskImportOptions(tcProperties* store, const std::wstring& group) {
  if (!tService<tiImportWindows>().ShowsDialogs() || (tApp() && tApp()->GetNoUserInteraction())) return false;
  // The stored preference matters only while the counter is above zero; without a store the dialog
  // then stays hidden.
  return g_nRememberedImportOptions == 0 || (store && store->GetBool(group, kAskImportOptionsAlways, false));
}

tcDictionary* tImportNewDictionaryRoot(tcDocument* doc) {
  if (!doc) return nullptr;
  doc->SetupDefaultSorting();
  tcNode* n = doc->AllocateElementByID(1, true, false);
  // A node of another class is deleted here, before the cast below could misread it. The default
  // sorting set up above stays even when null is returned.
  if (!n || !n->IsClass(NODE_DICTIONARY)) {
    if (n) doc->DeleteTreeFromMem(n);
    return nullptr;
  }
  tcDictionary* root = static_cast<tcDictionary*>(n);
  doc->SetDictionary(root);
  return root;
}

tcStyleElement* tImportElementStyle(tcStyles* set, const tcElement* e) {
  tcStyleElement* s = set->FindElementStyle((int32_t)e->GetID());
  if (!s) {
    s = new tcStyleElement((int32_t)e->GetID());
    set->AddStyleOfNewTarget(s);
  }
  return s;
}

tcStyleAttribute* tImportAttributeStyle(tcStyles* set, const tcElement* e, const tcAttribute* a) {
  // The key is the pair of IDs, so one attribute can have a separate style under each element.
  tcStyleAttribute* s = set->FindAttributeStyle((int32_t)e->GetID(), (int32_t)a->GetID());
  if (!s) {
    s = new tcStyleAttribute((int32_t)e->GetID(), (int32_t)a->GetID());
    set->AddStyleOfNewTarget(s);
  }
  return s;
}
