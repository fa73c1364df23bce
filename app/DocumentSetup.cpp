/*
 * Prepares a document after loading, with OnDocumentLoaded running the steps in order. Section
 * language codes are added first where the structure lacks them, then the derived information is
 * built and the document's settings are declared. Search indexes and spell checkers follow, each
 * only if its program switch is on. The order matters because the first step can change the
 * structure and the language codes that later steps read.
 */
#include "app/DocumentSetup.h"

#include "app/DocController.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Query.h"
#include "fendcore/props/Properties.h"
#include "fendcore/search/SearchIndex.h"
#include "fendcore/spell/Spellchecker.h"
#include "fendcore/unicode/LanguageDB.h"
#include "fendcore/io/SharedStorage.h"

const wchar_t* const kRefsToAllSectionsPresetTitle = L"Harnvik Comprehensive Dictionary";

namespace {

std::wstring DocumentTitle(const tcDocument* doc) {
  // A document without a root has an empty title, which cannot match the preset.
  const tcDictionary* root = doc->GetDictionary();
  return root ? root->GetAttributeSByID(1) : std::wstring();
}

bool HasPresetTitle(const tcDocument* doc) { return DocumentTitle(doc) == kRefsToAllSectionsPresetTitle; }

}  // namespace

// Gives the section element (ID 2) an xml:lang attribute and fills it in for each section. True
// means the attribute was added, even if no section received a code; each false return comes
// before any value is set. Once the attribute exists, later calls stop at that test, so the
// upgrade happens once per document.
bool tUpgradeSectionLanguageCodes(tcDocument* doc) {
  if (!doc || doc->GetDocumentType() != L"Plov") return false;
  tcDTD* dtd = doc->GetDTD();
  tcElement* section = dtd->GetElementByID(2);
  if (!section || tGetXMLLangAttr(section)) return false;
  tiSharedStorage* shared = tSharedStorage(tDocumentIO(doc));
  // A shared storage that needs a lock for structure changes keeps its old structure, since none
  // is taken here.
  if (shared && !shared->CanModifyDTDWithoutLocking()) return false;
  const uint32_t id = dtd->AssignTypeID();
  if (!id) return false;
  tcAttribute* attr = AddElementAttribute(doc, section, L"xml:lang", 0, 2, L"", id, 0, false, true);
  if (!attr) return false;
  tcLanguageDatabase* languages = tGetLanguageDatabase();
  for (int i = 0; i < doc->GetNumSections(); ++i) {
    tcLanguage* s = doc->GetSection(i);
    // Without a language database the attribute stays in place, but no section gets a code.
    if (!s || !languages) continue;
    // The code is looked up from the section's attribute 1; a text that yields no code leaves the
    // section without one.
    const std::wstring code = languages->GetLanguageCode(s->GetAttributeSByID(1), L"", L"", L"");
    if (!code.empty()) s->SetAttributeDisplayByString(attr, code, false, L"");
  }
  // The structure changed: the upgrade must reach the next save.
  doc->SetDirty(true);
  return true;
}

void tDeclareDocumentSettings(tcDocument* doc) {
  tcProperties* props = doc ? doc->GetProperties() : nullptr;
  if (!props) return;
  const bool preset = HasPresetTitle(doc);
  props->AddProperty(0, L"References", L"AllowRefsToAllSections", preset ? L"ON" : L"OFF",
                     L"Allow cross-references to all sections in a multi-section document (if OFF, then "
                     L"cross-references will only be allowed within the current section only)",
                     0);
  props->AddProperty(0, L"References", L"AllowRefsToAllNodeTypes", L"OFF",
                     L"Allow cross-references to any node in the document tree (in Plov by default, if this is "
                     L"OFF, then only cross-references to senses are allowed)",
                     0);
  props->AddProperty(2, L"UserInterface", L"AutoNewEditControls", L"",
                     L"[Optional] User interface customization: Newline-separated list of slash-separated "
                     L"parent/child element names for which to add auto new text boxes under Attributes (F1) "
                     L"e.g. Sense/Definition (or F2 list attributes, e.g. "
                     L"Sense/PartOfSpeechElem:PartOfSpeechAttr)",
                     0);
  // Set explicitly besides the default above, so for the preset title the switch is turned on
  // again at every load.
  if (preset) props->SetBool(L"References", L"AllowRefsToAllSections", true);
}

void tcDocController::OnDocumentLoaded() {
  tcDebugInfo scope("tcDocController::OnDocumentLoaded");
  if (!m_pDoc) return;
  // Must precede InitDocInfo, which would otherwise be built from the structure without the new
  // attribute.
  tUpgradeSectionLanguageCodes(m_pDoc);
  m_pDocInfo->InitDocInfo(m_pDoc);
  tDeclareDocumentSettings(m_pDoc);
  if (tApp()->Switches().bUseSearchIndex) {
    // Building the indexes of a large document takes a while: the user is
    // told what the wait is and where it can be switched off.
    tcBusyNoticeScope busy(
        L"Generating search indexes, please wait (if this is an unwanted delay, you can disable this under Options) ...");
    tcLog::Log(L"InitSearchIndexes for doc");
    tSearchIndexes().InitSearchIndexes(m_pDoc);
    tcLog::Log(L"InitSearchIndexes for doc:Done");
  }
  if (tApp()->Switches().bSpellCheckEnabled) tSetupCheckersForDocHelper(m_pDoc);
}

void tSetupCheckersForDocHelper(tcDocument* doc) {
  if (!doc) return;
  tcLog::Log(L"tSetupCheckersForDocHelper");
  tcLog::Log(L"Load checkers: Destroy old");
  tcLog::Log(L"Load checkers");
  if (tIsTermDocument(doc)) {
    tcLog::Log(L"Load checkers for Nomyra document");
    // In a term document the languages are elements listed under special type 100, and each code
    // is the default value of that element's xml:lang attribute.
    const tcSpecialType* langs = doc->FindSpecial(100, false);
    const int n = langs ? langs->GetNum() : 0;
    // i counts from 1 for the messages while aDesc starts at 0: with three languages the first
    // pass reads aDesc[0] and reports [1/3].
    for (int i = 1; i <= n; ++i) {
      const tcElement* e = doc->GetDTD()->GetElementByID(langs->aDesc[i - 1].element_id);
      const tcAttribute* a = e ? tGetXMLLangAttr(e) : nullptr;
      // Entries whose element is gone or has no language attribute are passed over without a
      // message.
      if (!a) continue;
      const std::wstring code = a->GetDefault();
      tcLog::Log(L"Load checkers:Nomyra:Lang %ls", code.c_str());
      if (code.empty()) continue;
      if (tcSpellchecker* c = g_CheckerManager.LoadSpellchecker(code))
        kwLogVisibleWarning(L"[%d/%d]Loaded a checker for lang %ls [%ls]", i, n, code.c_str(), c->GetLang().c_str());
      else
        kwLogVisibleWarning(L"[%d/%d]No checker for lang %ls", i, n, code.c_str());
    }
  } else {
    tcLog::Log(L"Load checkers:Default multi-section document");
    // Here the code comes from each section itself, including any that the upgrade has just
    // written; a section without a code needs no checker.
    for (int i = 0; i < doc->GetNumSections(); ++i) {
      const tcLanguage* s = doc->GetSection(i);
      if (!s) continue;
      const std::wstring code = tGetXMLLang(s);
      tcLog::Log(L"Load checkers:Section(%d):%ls", i, code.c_str());
      if (code.empty()) continue;
      g_CheckerManager.LoadSpellchecker(code);
      tcLog::Log(L"Load checkers:Section(%d):%ls:Done", i, code.c_str());
    }
  }
  tcLog::Log(L"Load checkers:Done");
}
