#pragma once
// A dictionary with the default structure (Lemma > Sense > TE, Example...),
// made the current document, with a preference store, test doubles of the
// services and a tool host that answers as the test says. An IO with a
// check-out controller lets a test refuse modifications.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/Modify.h"
#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "tools/ToolHost.h"
#include "support/SmallDocs.h"

class tcTestToolHost : public tiToolHost {
 public:
  bool HasMainWindow() override { return mainWindow; }
  // As the main window's host: nothing of a window that shows another
  // document.
  tsToolWindow SelectedWindow(const tcDocument* doc) override {
    return !doc || window.doc == doc ? window : tsToolWindow();
  }
  tcNode* SelectedSection(const tcDocument* doc) override {
    return doc && selectedSection && doc->GetSectionIndex(static_cast<const tcLanguage*>(selectedSection)) >= 0
               ? selectedSection
               : nullptr;
  }
  void* SectionWindowOf(tcNode* node) override { return mainWindow && node ? node : nullptr; }
  void SelectSectionWindow(const tcDocument*, int section) override { selected.push_back(section); }
  void TagEntry(void* w, tcEntry* entry) override { tagged.push_back(entry); }
  void RefreshTaggedWindow(void* w) override { ++taggedRefreshes; }
  void EnsureNotInExpandedView() override {}
  void SectionsChanged(const tcDocument*) override { ++sectionsChanged; }
  void SwapSectionWindows(const tcDocument*, int a, int b) override { swaps.push_back({a, b}); }
  void UpdateTabTitles(const tcDocument*) override { ++tabTitleUpdates; }
  void RefreshAllPreviews() override {}
  bool UserHasPrivilege(int privilege, const tcDocument*) override { return privileged; }
  bool CanEditEntries(const tcDocument*) override { return true; }
  bool AskForm(tsToolForm& form) override {
    forms.push_back(form);
    if (!answerForm) return true;
    return answerForm(form);
  }

  void DocumentChanged(tcDocument*) override { ++documentChanged; }
  std::vector<std::wstring> AskFiles(const std::wstring&, const std::wstring&) override { return files; }
  std::wstring DocumentsFolder() override { return documentsFolder; }
  tcDocument* OpenDocument(const std::wstring& path) override { return open ? open(path) : nullptr; }
  void CloseCurrentDocument() override {
    ++closed;
    if (close) close();
  }
  void ProcessPendingEvents(int) override {}

  std::function<tcDocument*(const std::wstring&)> open;  // null: nothing opens
  std::function<void()> close;
  int closed = 0;

  int documentChanged = 0;
  std::vector<std::wstring> files;     // the files "chosen"
  std::wstring documentsFolder;        // where reports go
  bool mainWindow = true;
  bool privileged = true;
  tsToolWindow window;
  tcNode* selectedSection = nullptr;
  std::function<bool(tsToolForm&)> answerForm;  // null: confirmed as given
  std::vector<tsToolForm> forms;
  std::vector<tcEntry*> tagged;
  std::vector<int> selected;
  std::vector<std::pair<int, int>> swaps;
  int taggedRefreshes = 0, sectionsChanged = 0, tabTitleUpdates = 0;
};

// Grants or refuses every modification request.
class tcAnsweringController : public tcCheckoutController {
 public:
  explicit tcAnsweringController(tcDocument* doc) : tcCheckoutController(doc) {}
  using tcCheckoutController::RequestModify;
  bool RequestModify(tcNode* node, teChangedStatus& changed, int, void*, void*) override {
    ++calls;
    changed = CHANGED_NONE;
    return refuse.empty() || refuse.count(node) == 0;
  }
  std::set<tcNode*> refuse;
  int calls = 0;
};

class ToolsFixture : public testing::Test, public tsCollectedWarnings {
 protected:
  void SetUp() override {
    g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
    doc.CreateDefaultPlovDTD();
    ASSERT_TRUE(doc.CreateDoc(L"Test"));
    section = doc.GetDictionary()->AddLanguage(L"English");
    tcDTD* dtd = doc.GetDTD();
    lemma = dtd->FindElementByName(L"Lemma");
    sense = dtd->FindElementByName(L"Sense");
    te = dtd->FindElementByName(L"TE");
    teAttr = te->FindAttributeByName(L"TE");
    lemmaSign = lemma->FindAttributeByName(L"LemmaSign");
    io.AttachDoc(&doc);
    tApp()->AppSetDoc(&doc);
    tApp()->AppSetIO(&io);
    controller = new tcAnsweringController(&doc);
    controller->SetIO(&io);  // the IO keeps the document
    tApp()->Switches().bRequestModifyAutoCheckout = false;
    tSetPreferenceStore(&store);
    tSetToolHost(&host);
    host.selectedSection = section;
    services.reset(new tcServiceDoubles);
    tApp()->SetNoUserInteraction(true);
    StartCollecting();
  }
  void TearDown() override {
    StopCollecting();
    delete controller;
    tApp()->AppSetIO(nullptr);
    tApp()->AppSetDoc(nullptr);
    tApp()->SetNoUserInteraction(false);
    tSetToolHost(nullptr);
    tSetPreferenceStore(nullptr);
    services.reset();
  }

  tcEntry* AddEntry(const std::wstring& hw, tcLanguage* in = nullptr) {
    return testsupport::AddTestEntry(doc, in ? in : section, lemma, hw);
  }
  tcNode* Add(tcNode* parent, tcElement* type) { return testsupport::AddTestNode(doc, parent, type); }
  // An entry with one sense holding one TE per value.
  tcEntry* EntryWithTEs(const std::wstring& hw, const std::vector<std::wstring>& values) {
    tcEntry* e = AddEntry(hw);
    tcNode* s = Add(e, sense);
    for (const std::wstring& v : values) Add(s, te)->SetAttributeS(teAttr, v);
    return e;
  }
  std::vector<std::wstring> TEs(const tcNode* root) {
    std::vector<tcNode*> nodes;
    root->FindDescendantsOfElementType(te->GetID(), nodes);
    std::vector<std::wstring> out;
    for (const tcNode* n : nodes) out.push_back(n->GetAttributeS(teAttr));
    return out;
  }

  // The text of the last message shown, of the last form asked.
  std::wstring LastShown() const {
    return services->messages->shown.empty() ? std::wstring(L"<nothing shown>") : services->messages->shown.back().text;
  }
  std::wstring LastFormTitle() const {
    return host.forms.empty() ? std::wstring(L"<no form>") : host.forms.back().title;
  }
  // A text the user meets (seen) with the key's translation in force.
  struct tsTranslatedText {
    const char* key;
    const wchar_t* translation;
    std::function<std::wstring()> seen;
    std::wstring expected;
  };
  void ExpectTranslatedTexts(const std::vector<tsTranslatedText>& cases) {
    for (const tsTranslatedText& c : cases) {
      SCOPED_TRACE(c.key);
      const testsupport::tcScopedTranslation localised(c.key, c.translation);
      EXPECT_EQ(c.seen(), c.expected);
    }
  }


  tcDocument doc;
  tcIO io;
  tcProperties store;
  tcTestToolHost host;
  tcAnsweringController* controller = nullptr;
  std::unique_ptr<tcServiceDoubles> services;
  tcLanguage* section = nullptr;
  tcElement *lemma = nullptr, *sense = nullptr, *te = nullptr;
  tcAttribute *teAttr = nullptr, *lemmaSign = nullptr;
};
