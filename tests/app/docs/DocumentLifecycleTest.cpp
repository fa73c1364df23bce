// Documents through the document manager and the controller: one document
// controller and one check-out state per document, the deletion's order of
// steps and its log lines, the named interfaces, and the document commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>

#include "app/Controller.h"
#include "app/DocController.h"
#include "app/DocumentManager.h"
#include "app/Preferences.h"
#include "app/ZVWindowList.h"
#include "app/ControllerCommands.h"
#include "app/ControllerInterface.h"
#include "app/LaunchInterfaces.h"
#include "app/NodeCommands.h"
#include "common/CommandRegistry.h"
#include "terminology/AIController.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Variant.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/work/Locks.h"
#include "support/ServiceDoubles.h"
#include "support/TestContext.h"
#include "support/TestSupport.h"

namespace {

// A bare window that stands for a section; the tests compare its address to see which section was
// addressed.
class tcTestSection : public CZVWindowBase {
 public:
  int GetWindowType() override { return 0; }
};

// A main window that records what the controllers ask of it.
class tcFakeFrame : public CFrameWindowBase {
 public:
  std::vector<CZVWindowBase*> sections;  // by section index; null: no window
  std::vector<std::pair<CZVWindowBase*, std::wstring>> links;
  int width = 1000, height = 700;
  int stylesW = 0, stylesH = 0, charW = 0, charH = 0;
  int stylesShown = 0;
  tcElement* stylesElement = nullptr;
  bool tabs = false;
  int open = 0;  // its document windows

  CZVWindowBase* GetSectionWindow(tcNode* node) override {
    tcLanguage* s = tGetNodeSection(node);
    if (!s || !s->GetDoc()) return nullptr;
    return GetSectionWindowByIndex(s->GetDoc()->GetSectionIndex(s));
  }
  CZVWindowBase* GetSectionWindowByIndex(int i) override {
    return i >= 0 && i < (int)sections.size() ? sections[i] : nullptr;
  }
  // What the windows were asked for, as the page links that asked for it
  // before: "SHOW_DETAILS:4", "FILTER_CHILD:4,7", ...
  void SectionStatisticsPage(CZVWindowBase* w, const tsStatsLink& page) override {
    static const std::map<int, const wchar_t*> kWords = {{STATSCMD_SHOW_DETAILS, L"SHOW_DETAILS"},
                                                         {STATSCMD_SHOW_SIBLING_PATTERNS, L"SHOW_SIBLING_PATTERNS"},
                                                         {STATSCMD_SHOW_CHILD_VALUES, L"SHOW_CHILD_VALUES"}};
    std::wstring word = kWords.at(page.command);
    if (page.side) word += page.side < 0 ? L"_L" : L"_R";
    if (page.between) word += L"_BETWEEN";
    links.emplace_back(w, L"plov://" + word + L":" + std::to_wstring(page.elementID) + L"/");
  }
  void SectionElementFilter(CZVWindowBase* w, int id) override {
    links.emplace_back(w, L"plov://FILTER_ELEMENT:" + std::to_wstring(id) + L"/");
  }
  void SectionChildFilter(CZVWindowBase* w, int parent, int child) override {
    links.emplace_back(w, L"plov://FILTER_CHILD:" + std::to_wstring(parent) + L"," + std::to_wstring(child) + L"/");
  }
  void GetFrameSize(int& w, int& h) const override {
    w = width;
    h = height;
  }
  bool HasTabStrip() const override { return tabs; }
  int NumSectionWindows() const override { return open; }
  void ShowStylesDialog(tcDocument*, tcElement* element, int w, int h) override {
    ++stylesShown;
    stylesElement = element;
    stylesW = w;
    stylesH = h;
  }
  void OpenMultiDocumentManager(int) override {}
  void ShowCharacterTool(const std::wstring&, int w, int h) override {
    charW = w;
    charH = h;
  }
};

class DocumentLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings have to be in place before the controller starts, because the check-out state
    // of a new document takes its AutoCheckout value from them.
    m_context.UseSettings(L"[UserInterface]\nAutoCheckout=1\n");
    // A store of this test's own: the program's one store keeps what an
    // earlier test's settings declared.
    m_controller = tStartController(&m_store);
    // The frame is handed over after the start and before the first document, so document
    // controllers created later report it from GetFrame.
    m_controller->ControllerFrameInit(&m_frame);
  }
  void TearDown() override {
    // Stopped here because the store and the frame are fixture members that the controller points
    // to; both still exist at this point.
    tStopController(m_controller);
  }
  tcDocumentManager* Manager() { return m_controller->GetDocumentManager(); }

  tcTestContext m_context;
  tcOptions m_store;
  tcFakeFrame m_frame;
  tcController* m_controller = nullptr;
};

TEST_F(DocumentLifecycleTest, OneControllerAndCheckoutStatePerDocumentWhileItExists) {
  for (int round = 0; round < 2; ++round) {
    tcDocument* a = Manager()->CreateEmptyDocument(L"");
    tcDocument* b = Manager()->CreateEmptyDocument(L"Terminology");
    ASSERT_TRUE(a && b);
    tcDocController* ca = m_controller->GetDocController(a);
    ASSERT_NE(nullptr, ca);
    EXPECT_EQ(a, ca->GetDocument());
    EXPECT_EQ(&m_frame, ca->GetFrame());
    EXPECT_EQ(2, m_controller->GetNumDocControllers());
    tcCheckoutController* checkout = tFindCheckoutController(a);
    ASSERT_NE(nullptr, checkout);
    EXPECT_EQ(a, checkout->GetDoc());
    EXPECT_TRUE(checkout->GetAutoCheckout()) << "taken from the AutoCheckout option";

    EXPECT_EQ(2, m_controller->GetNumCheckoutControllers());

    // The documents are gone: only the controller's tables can be asked.
    Manager()->DeleteDocument(a);
    EXPECT_EQ(nullptr, m_controller->GetDocController(a));
    EXPECT_EQ(1, m_controller->GetNumDocControllers());
    EXPECT_EQ(1, m_controller->GetNumCheckoutControllers());
    Manager()->DeleteDocument(b);
    EXPECT_EQ(0, m_controller->GetNumDocControllers());
    EXPECT_EQ(0, m_controller->GetNumCheckoutControllers());
  }
  Manager()->DeleteDocument(nullptr);  // nothing happens
  // Signals to a document without a controller add nothing.
  tcDocument stray;
  m_controller->DocSignal(&stray, DOCSIGNAL_ELEMENT_FILTER, nullptr);
  EXPECT_EQ(0, m_controller->GetNumDocControllers());
}

TEST_F(DocumentLifecycleTest, CreationHandsOutTheHeldWriteLock) {
  // Passing the pointer's address asks for the lock taken during creation; the document then comes
  // back still locked for writing.
  tcWriteLocker* lock = nullptr;
  tcDocument* doc = Manager()->CreateEmptyDocument(L"", &lock);
  ASSERT_NE(nullptr, lock);
  EXPECT_TRUE(doc->LockedForWriting());
  // The caller owns the locker, and deleting it is what releases the write lock.
  delete lock;
  EXPECT_FALSE(doc->LockedForWriting());
  Manager()->DeleteDocument(doc);
  EXPECT_EQ(0, m_controller->GetNumDocControllers());
}

// What the handler found at the moment of the event. It is copied out because the document can no
// longer be asked once DeleteDocument has returned.
struct tsDeleteSeen {
  bool called = false, userLoggedOff = false, contentGone = false, notCurrent = false, controllerAlive = false;
};
tsDeleteSeen g_seen;
// Runs inside the deletion with the document as the last argument. The document object must still
// be readable here, although its user is logged off and its dictionary is already null.
void OnDelete(tcEvent*, void*, void*, void* p2) {
  tcDocument* doc = static_cast<tcDocument*>(p2);
  g_seen.called = true;
  g_seen.userLoggedOff = doc->GetUserManager()->GetCurrentUser() == nullptr;
  g_seen.contentGone = doc->GetDictionary() == nullptr;
  g_seen.notCurrent = tApp()->GetCurrentDoc() == nullptr;
}

TEST_F(DocumentLifecycleTest, DeletionLogsOffClearsContentAndCurrentBeforeTheEventAndLogsItsFourLines) {
  testsupport::TempDir dir;
  ASSERT_TRUE(kwLogInit(dir.wpath() + L"/Log64.txt"));
  tcDocument* doc = Manager()->CreateEmptyDocument(L"");
  // The document first gets content, a logged-on user and the place of current document. Without
  // these the handler's null checks would hold from the start and prove nothing about the
  // deletion.
  doc->CreateDefaultPlovDTD();
  doc->CreateDoc(L"");
  tcUserManager* users = doc->GetUserManager();
  users->SetEnabled(true);
  ASSERT_NE(nullptr, users->AddUser(L"ana", L"secret-pass"));
  ASSERT_TRUE(users->Logon(L"ana", L"secret-pass"));
  tApp()->AppSetDoc(doc);

  g_seen = tsDeleteSeen();
  // The address of this local identifies the registration, so the same address must be passed to
  // RemoveHandler.
  int marker = 0;
  Evt_DeleteDoc.AddHandler(&marker, OnDelete);
  Manager()->DeleteDocument(doc);
  Evt_DeleteDoc.RemoveHandler(&marker);
  // The log is closed before it is read back, so the lines have been written out by then.
  kwLogDone();

  EXPECT_TRUE(g_seen.called);
  EXPECT_TRUE(g_seen.userLoggedOff);
  EXPECT_TRUE(g_seen.contentGone);
  EXPECT_TRUE(g_seen.notCurrent);

  std::istringstream log(testsupport::ReadFile(dir.file("Log64.txt")));
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) {
    for (const char* want : {"tcDocumentManager::DeleteDocument", "tISSUE_DOCCLOSEASSERT_201905", "DEL:document"})
      if (line.find(want) != std::string::npos) lines.push_back(line.substr(line.find(want)));
  }
  const std::vector<std::string> expected = {
      "tcDocumentManager::DeleteDocument", "tISSUE_DOCCLOSEASSERT_201905:Evt_DeleteDoc.Trigger",
      "tISSUE_DOCCLOSEASSERT_201905:Evt_DeleteDoc.Trigger returned", "DEL:document"};
  // The whole list is compared, so a missing line, an extra match, a changed order or added text
  // at the end of a line fails the test.
  EXPECT_EQ(expected, lines);
}

// The named interfaces scripts call are the program's declared commands'
// methods: they come with the declarations the composition root makes and
// go with their registry; the controller's own interface (pages name it by
// its handle) is made with it and goes with it.
TEST(ControllerInterfacesTest, TheNamedInterfacesAreTheDeclaredCommands) {
  const char* const names[] = {"controller",     "Launch",     "TmpWasFrm",      "websearch", "multidoc",
                               "NodeCommand",    "NodeStats",  "MiscCommands",   "NodeAction",
                               "ElementCommand", "Clipboard",  "OpenAI"};
  tcController* c = new tcController;
  EXPECT_NE(nullptr, FindNamedInterface("controller"));
  EXPECT_EQ(nullptr, c->GetInterface()) << "not before ControllerInit";
  c->ControllerInit(false);
  EXPECT_EQ(FindNamedInterface("controller"), c->GetInterface());
  {
    auto registry = std::make_shared<tcCommandRegistry>();
    tcScopedService<tcCommandRegistry> scope(registry);
    tRegisterTextCommands(*registry);
    tRegisterNodeCommands(*registry);
    tRegisterAICommands(*registry);
    tDeclareControllerCommands(*registry);
    for (const char* n : names) EXPECT_NE(nullptr, FindNamedInterface(n)) << n;
    // A method no command has is answered as unknown, never as done.
    EXPECT_FALSE(ICallMethodInNamedInterface("MiscCommands", "Copy", {L"x"}));
    {
      // "Clipboard" copies the text of a call: a number as its digits.
      tcServiceDoubles services;
      tcInterface* clip = FindNamedInterface("Clipboard");
      EXPECT_TRUE(clip->ICallMethodNew("Copy", {tcVariant(L"headword")}).GetBool());
      EXPECT_EQ(services.clipboard->text, L"headword");
      EXPECT_TRUE(clip->ICallMethodNew("Copy", {tcVariant(7)}).GetBool());
      EXPECT_EQ(services.clipboard->text, L"7");
      EXPECT_FALSE(clip->ICallMethodNew("Copy", {}).GetBool()) << "no text";
      EXPECT_EQ(services.clipboard->sets, 2);
    }
    {
      // "MiscCommands" copies the section names of the calling script's
      // document (not the open one's), a nameless section as an empty line;
      // without a script's document it has nothing to act on: false.
      tcServiceDoubles services;
      EXPECT_FALSE(ICallMethodInNamedInterface("MiscCommands", "CopySectionNames", {}));
      tcDocument doc;
      doc.CreateDefaultPlovDTD();
      doc.CreateDoc(L"names");
      doc.GetDictionary()->AddLanguage(L"English");
      doc.GetDictionary()->AddLanguage(L"");
      doc.GetDictionary()->AddLanguage(L"Deutsch");
      tApp()->AppSetDoc(&doc);
      EXPECT_FALSE(ICallMethodInNamedInterface("MiscCommands", "CopySectionNames", {})) << "open, but no script's";
      EXPECT_EQ(services.clipboard->sets, 0);
      tSetScriptsDocument(&doc);
      EXPECT_TRUE(ICallMethodInNamedInterface("MiscCommands", "CopySectionNames", {}));
      EXPECT_EQ(services.clipboard->text, L"English\r\n\r\nDeutsch\r\n");

      // "ElementCommand" names an element type of the script's document by
      // its ID: none, or one the document lacks, does nothing and is
      // refused; so is a known type with an unknown method; without a
      // section window to show it in, a known type is refused too.
      const std::wstring entryType = std::to_wstring(doc.GetDTD()->GetElementByID(4)->GetID());
      struct Case {
        const char* method;
        std::vector<std::wstring> params;
        bool result;
      } cases[] = {
          {"ChildValuesFiltered", {}, false},
          {"ChildValuesFiltered", {L"99999"}, false},
          {"ChildValuesFiltered", {L"not a number"}, false},
          {"Unknown", {entryType}, false},
          {"ChildValuesFiltered", {entryType}, false},
          {"StatsElemDetailsTagged", {entryType}, false},
      };
      for (const Case& k : cases)
        EXPECT_EQ(k.result, ICallMethodInNamedInterface("ElementCommand", k.method, k.params)) << k.method;
      tSetScriptsDocument(nullptr);
      EXPECT_FALSE(ICallMethodInNamedInterface("ElementCommand", "ChildValuesFiltered", {entryType}))
          << "no script's document";
      tApp()->AppSetDoc(nullptr);
    }
  }
  for (size_t i = 1; i < sizeof(names) / sizeof(names[0]); ++i) EXPECT_EQ(nullptr, FindNamedInterface(names[i])) << names[i];
  c->ControllerDone();
  EXPECT_EQ(nullptr, c->GetInterface());
  EXPECT_NE(nullptr, FindNamedInterface("controller"));
  delete c;
  EXPECT_EQ(nullptr, FindNamedInterface("controller"));
}

// --- document commands ---------------------------------------------------

int g_stylesEvents = 0;
void* g_stylesP1 = nullptr;
void* g_stylesP2 = nullptr;
void CountStyles(tcEvent*, void*, void* p1, void* p2) {
  ++g_stylesEvents;
  g_stylesP1 = p1;
  g_stylesP2 = p2;
}

TEST_F(DocumentLifecycleTest, StyleSetChoiceFromALinkTakesOnlyAnExistingOtherSet) {
  tcDocument* doc = Manager()->CreateEmptyDocument(L"");
  for (int i = 0; i < 3; ++i) doc->AddStyleSet(new tcStyles(L"set" + std::to_wstring(i)));
  tcDocController* dc = m_controller->GetDocController(doc);
  int marker = 0;
  Evt_StylesChanged.AddHandler(&marker, CountStyles);
  struct {
    std::vector<tcVariant> args;
    int before, after;
    bool event;
  } const cases[] = {
      {{tcVariant(2)}, 0, 2, true},  {{tcVariant(0)}, 0, 0, false}, {{}, 0, 0, false},
      {{}, 1, 0, true},              {{tcVariant(3)}, 1, 1, false}, {{tcVariant(-1)}, 1, 1, false},
      {{tcVariant(L"2")}, 1, 2, true},
  };
  for (const auto& c : cases) {
    doc->SetCurrentStyleSet(c.before);
    g_stylesEvents = 0;
    dc->DoDocCommand(DOCCMD_SET_STYLESET, c.args);
    EXPECT_EQ(c.after, doc->GetCurrentStyleSet());
    EXPECT_EQ(c.event ? 1 : 0, g_stylesEvents);
    if (c.event) {
      // The document alone, as every trigger of the event hands it.
      EXPECT_EQ(static_cast<void*>(doc), g_stylesP1);
      EXPECT_EQ(nullptr, g_stylesP2);
    }
  }
  doc->SetCurrentStyleSet(0);
  g_stylesEvents = 0;
  dc->DoDocCommand(7, {tcVariant(1)});  // other commands do nothing
  EXPECT_EQ(0, doc->GetCurrentStyleSet());
  Evt_StylesChanged.RemoveHandler(&marker);
  Manager()->DeleteDocument(doc);
}

// Without a window to show it in, the duplicate finder's command does
// nothing it was asked, and says so in a warning message; the log keeps the
// line.
TEST_F(DocumentLifecycleTest, ADuplicateFinderWithoutAWindowIsTold) {
  tcDocument* doc = Manager()->CreateEmptyDocument(L"");
  tcDocController* dc = m_controller->GetDocController(doc);
  tcServiceDoubles services;
  const tcScopedService<tiControllerWindows> windows(std::make_shared<tiControllerWindows>());
  const size_t before = kwVisibleWarningCount();
  dc->ToggleDuplicateFinder();
  const std::wstring told = L"Duplicate finder: no window to show it in";
  ASSERT_EQ(services.messages->Texts(), std::vector<std::wstring>{told});
  EXPECT_EQ(services.messages->shown[0].style & tMB_ICON_MASK, tMB_ICON_WARNING);
  const std::vector<std::wstring> warned = kwVisibleWarnings(before);
  EXPECT_NE(std::find(warned.begin(), warned.end(), told), warned.end());
  Manager()->DeleteDocument(doc);
}

TEST_F(DocumentLifecycleTest, SignalsReachTheWindowOfTheNodesSection) {
  tcDocument* doc = Manager()->CreateEmptyDocument(L"");
  doc->CreateDefaultPlovDTD();
  doc->CreateDoc(L"");
  tcLanguage* s0 = doc->GetDictionary()->AddLanguage(L"English");
  tcLanguage* s1 = doc->GetDictionary()->AddLanguage(L"German");
  tcNode* entry = doc->AllocateElementByID(4);
  static_cast<tcEntry*>(entry)->SetLemmaSign(L"x");
  s1->InsertEntry(static_cast<tcEntry*>(entry));
  tcTestSection w0, w1;
  m_frame.sections = {&w0, &w1};
  tcDocController* dc = m_controller->GetDocController(doc);

  struct {
    int signal;
    const wchar_t* link;
  } const cases[] = {
      {DOCSIGNAL_STATS_DETAILS, L"plov://SHOW_DETAILS:4/"},
      {DOCSIGNAL_STATS_SIBLING_PATTERNS, L"plov://SHOW_SIBLING_PATTERNS:4/"},
      {DOCSIGNAL_STATS_CHILD_VALUES, L"plov://SHOW_CHILD_VALUES:4/"},
      {DOCSIGNAL_STATS_CHILD_VALUES_L, L"plov://SHOW_CHILD_VALUES_L:4/"},
      {DOCSIGNAL_STATS_CHILD_VALUES_R, L"plov://SHOW_CHILD_VALUES_R:4/"},
      {DOCSIGNAL_STATS_CHILD_VALUES_BETWEEN, L"plov://SHOW_CHILD_VALUES_BETWEEN:4/"},
      {DOCSIGNAL_ELEMENT_FILTER, L"plov://FILTER_ELEMENT:4/"},
  };
  for (const auto& c : cases) {
    m_frame.links.clear();
    m_controller->DocSignal(doc, c.signal, entry);
    ASSERT_EQ(1u, m_frame.links.size()) << c.signal;
    EXPECT_EQ(&w1, m_frame.links[0].first);
    EXPECT_EQ(c.link, m_frame.links[0].second);
    m_controller->DocSignal(doc, c.signal, nullptr);  // no node: nothing
    EXPECT_EQ(1u, m_frame.links.size());
  }

  // Format > Styles and a node's "Edit style" open the styles dialog of
  // the document: on the node's element, else on the entry element (ID 4);
  // a document without a controller opens none.
  tcElement* sense = doc->GetDTD()->FindElementByName(L"Sense");
  ASSERT_TRUE(sense);
  m_controller->OpenStylesDialog(doc, sense);
  EXPECT_EQ(1, m_frame.stylesShown);
  EXPECT_EQ(sense, m_frame.stylesElement);
  m_controller->OpenStylesDialog(doc, nullptr);
  EXPECT_EQ(2, m_frame.stylesShown);
  EXPECT_EQ(doc->GetDTD()->GetElementByID(4), m_frame.stylesElement);
  tcDocument stray;
  m_controller->OpenStylesDialog(&stray, nullptr);
  m_controller->OpenStylesDialog(nullptr, nullptr);
  EXPECT_EQ(2, m_frame.stylesShown);
  // The dialog opens only for a user at work who may edit the structure
  // and styles (tCanEditDTD): not for bob, who may not, nor for nobody
  // logged on to a document whose users are managed; for anna it opens.
  tcUserManager* users = doc->GetUserManager();
  users->AddUser(L"anna", L"a");
  users->AddUser(L"bob", L"b")->RemovePrivilege(PRIV_STRUCTURE);
  users->SetEnabled(true);
  m_controller->OpenStylesDialog(doc, nullptr);
  ASSERT_TRUE(users->Logon(L"bob", L"b"));
  m_controller->OpenStylesDialog(doc, sense);
  EXPECT_EQ(2, m_frame.stylesShown) << "a user without the right was shown the styles";
  users->Logoff();
  ASSERT_TRUE(users->Logon(L"anna", L"a"));
  m_controller->OpenStylesDialog(doc, sense);
  EXPECT_EQ(3, m_frame.stylesShown);
  users->Logoff();
  users->SetEnabled(false);

  // Parent/child filter: one section, every section (index == count), or
  // nothing beyond that; sections without a window are skipped.
  tcElement* parent = doc->GetDTD()->GetElementByID(4);
  tcElement* child = doc->GetDTD()->FindElementByName(L"Sense");
  ASSERT_TRUE(parent && child);
  const std::wstring link = L"plov://FILTER_CHILD:4," + std::to_wstring(child->GetID()) + L"/";
  m_frame.links.clear();
  dc->FilterChildParent(0, parent, child);
  EXPECT_EQ(1u, m_frame.links.size());
  m_frame.links.clear();
  dc->FilterChildParent(2, parent, child);
  ASSERT_EQ(2u, m_frame.links.size());
  EXPECT_EQ(&w0, m_frame.links[0].first);
  EXPECT_EQ(&w1, m_frame.links[1].first);
  EXPECT_EQ(link, m_frame.links[1].second);
  m_frame.links.clear();
  dc->FilterChildParent(3, parent, child);
  m_frame.sections = {nullptr, &w1};
  dc->FilterChildParent(2, parent, child);
  ASSERT_EQ(1u, m_frame.links.size());
  EXPECT_EQ(&w1, m_frame.links[0].first);
  (void)s0;
  Manager()->DeleteDocument(doc);
}

TEST(DialogSizesTest, StylesDialogAndCharacterHelperFollowTheMainWindow) {
  // The rows fit eight ninths of the frame, cut to whole numbers, with a minimum of 620 by 440. A
  // width of 699 gives 621.3, so 621, while 698 gives 620.4 and 600 gives 533.3, which both end at
  // 620.
  struct {
    int fw, fh, w, h;
  } const styles[] = {{900, 600, 800, 533}, {600, 400, 620, 440}, {698, 496, 620, 440}, {699, 497, 621, 441}};
  for (const auto& c : styles) {
    int w = 0, h = 0;
    tStylesDialogSize(c.fw, c.fh, w, h);
    EXPECT_EQ(c.w, w) << c.fw;
    EXPECT_EQ(c.h, h) << c.fh;
  }
  // From 1000 to 2000 the tool gains 500 in width and 375 in height. The same slope would give 360
  // by 245 for a frame width of 200, but the expected size is 260 by 220, so narrow frames need
  // this row of their own.
  struct {
    int fw, w, h;
  } const chars[] = {{1000, 760, 545}, {2000, 1260, 920}, {200, 260, 220}};
  for (const auto& c : chars) {
    int w = 0, h = 0;
    tCharacterToolSize(c.fw, w, h);
    EXPECT_EQ(c.w, w) << c.fw;
    EXPECT_EQ(c.h, h) << c.fw;
  }
}

// Side by side: exactly two document windows of the main window and no tab
// strip; the program's list of document windows (every main window's) does
// not count.
TEST_F(DocumentLifecycleTest, SideBySideNeedsExactlyTwoWindowsAndNoTabStrip) {
  const struct {
    int open;
    bool tabs;
    bool sideBySide;
  } cases[] = {{0, false, false}, {1, false, false}, {2, false, true}, {2, true, false}, {3, false, false}};
  tcTestSection a, b, c;
  tAddZVWindow(&a);
  tAddZVWindow(&b);
  for (const auto& k : cases) {
    m_frame.open = k.open;
    m_frame.tabs = k.tabs;
    EXPECT_EQ(k.sideBySide, m_frame.IsSideBySideView()) << k.open << " windows, tabs " << k.tabs;
  }
  m_frame.open = 0;
  m_frame.tabs = false;
  tAddZVWindow(&c);
  std::vector<CZVWindowBase*> all;
  m_controller->GetAllSectionWindows(all);
  EXPECT_EQ((std::vector<CZVWindowBase*>{&a, &b, &c}), all);
  for (CZVWindowBase* w : {&a, &b, &c}) tRemoveZVWindow(w);
}

}  // namespace
