// Tag, section and view commands, the document-status refresh, deleting
// tagged entries and the view-settings dialogs of the controller.
#include <algorithm>
#include <memory>

#include "WindowTestSupport.h"

#include "app/ControllerInterface.h"
#include "app/HamburgerMenu.h"
#include "app/NodeCommands.h"
#include "common/Services.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Users.h"
#include "common/CommandRegistry.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/registry/LiveObjects.h"
#include "support/ServiceDoubles.h"
#include "fendcore/app/AppContext.h"
#include "support/SharedStorageDouble.h"

namespace {

using Lines = std::vector<std::string>;

class WindowCommandsTest : public WindowCommandsFixture {};

// The quick settings' preview commands act on the section window of the
// command's context: the window it names as the target; for a target that
// is part of no document window (a page of search results), the host's;
// none for a target of another kind or none at all, whichever window the
// main window has selected: they do nothing there.
TEST_F(WindowCommandsTest, QuickPreviewCommandsActOnTheWindowOfTheirContext) {
  tcFakeSection named("T", &doc, nullptr, &journal);
  struct tsPage : tiCommandTarget {
    tiCommandTarget* OwningWindow() override { return nullptr; }
  } page;
  struct tsOther : tiCommandTarget {
  } other;
  tcCommandRegistry registry;
  tRegisterQuickSettingsCommands(registry);
  tcUnattendedReporter reporter;
  tsCoreSwitches switches;
  tsCommandContext context;
  context.reporter = &reporter;
  context.switches = &switches;
  int host = 0;
  registry.SetContextSource(&host, [&context] { return context; });
  registry.SetStateSource(&host, [] {
    tsCommandState state;
    state.document = state.sectionWindow = true;
    return state;
  });
  frame.selected = winB.get();
  const std::string copy = " view " + std::to_string(static_cast<int>(tPreviewCopy));
  const struct {
    const char* what;
    tiCommandTarget* hosts;
    tiCommandTarget* chose;
    Lines expected;
  } cases[] = {
      {"the host's window", &named, nullptr, {"T:" + copy}},
      {"a page chose it in the host's window", &named, &page, {"T:" + copy}},
      {"a page chose it, the host names no window", nullptr, &page, {}},
      {"a target of another kind", &other, nullptr, {}},
      {"nothing named", nullptr, nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    context.target = c.hosts;
    Journal();
    std::unique_ptr<tcCommandRegistry::tcTargetScope> chosen;
    if (c.chose) chosen.reset(new tcCommandRegistry::tcTargetScope(registry, c.chose));
    EXPECT_EQ(teCommandRun::Ran, registry.Run("quick.preview.copy"));
    EXPECT_EQ(c.expected, Journal());
  }
}

TEST_F(WindowCommandsTest, TagCommandsRunOnAllOrTheWindowTheyActOn) {
  winB->selected = secB->GetEntry(0);  // A has no selected entry
  struct Case {
    int code;
    bool selectB;
    Lines expected;
  } cases[] = {
      {0, false, {"A: preview", "A: redraw", "B: preview", "B: redraw"}},
      {1, false, {"B: range", "B: preview", "B: redraw"}},  // no range without a selected entry
      {3, false, {"A: invert", "A: redraw", "B: invert", "B: redraw"}},  // no preview refresh
      {2, false, {"A: clear", "A: preview", "A: redraw", "B: clear", "B: preview", "B: redraw"}},
      {4, false, {"A: filter", "B: filter"}},
      {5, true, {"B: preview", "B: redraw"}},
      {8, true, {"B: invert", "B: redraw"}},
      {9, true, {"B: filter"}},
      {9, false, {}},  // no window to act on: nothing changes
      {10, true, {}},
      {-1, true, {}},
  };
  for (const Case& c : cases) {
    controller.DoTagCommand(&doc, c.code, c.selectB ? winB.get() : nullptr);
    EXPECT_EQ(Journal(), c.expected) << "code " << c.code;
  }
  // Tag all tagged every row of both windows; tag-all of the current
  // section only its rows.
  winA->tags.clear();
  winB->tags.clear();
  controller.DoTagCommand(&doc, 5, winA.get());
  EXPECT_EQ(winA->tags.size(), 3u);
  EXPECT_TRUE(winB->tags.empty());
  Journal();

  // Without a document or a main window nothing happens.
  controller.DoTagCommand(nullptr, 0, winA.get());
  EXPECT_TRUE(Journal().empty());
  controller.ControllerFrameInit(nullptr);
  controller.DoTagCommand(&doc, 0, winA.get());
  EXPECT_TRUE(Journal().empty());
  controller.DoSectionCommand(nullptr, 0);
  controller.DoSectionCommand(winA.get(), 5);
  EXPECT_TRUE(Journal().empty());
}

int g_linked = 0, g_previewXML = 0;
void CountEvents(tcEvent* evt, void*, void*, void* p2) {
  EXPECT_EQ(p2, nullptr);
  if (evt == &Evt_LinkedViewModeChanged) ++g_linked;
  if (evt == &Evt_PreviewOptionChanged) ++g_previewXML;
}

TEST_F(WindowCommandsTest, ViewTogglesFlipTheirSwitchAndFireTheirEvent) {
  int owner = 0;
  Evt_LinkedViewModeChanged.AddHandler(&owner, CountEvents);
  Evt_PreviewOptionChanged.AddHandler(&owner, CountEvents);
  g_linked = g_previewXML = 0;
  // The toggles flip the switches they are handed, not the program's.
  tsCoreSwitches switches;
  const tsCoreSwitches program = tApp()->Switches();
  controller.DoCommand(tCMD_TOGGLE_LINKED_VIEW_TE, switches);
  EXPECT_TRUE(switches.bLinkedViewModeTE);
  controller.DoCommand(tCMD_TOGGLE_LINKED_VIEW_TE, switches);
  EXPECT_FALSE(switches.bLinkedViewModeTE);
  EXPECT_EQ(g_linked, 2);
  controller.DoCommand(tCMD_TOGGLE_PREVIEW_XML, switches);
  EXPECT_TRUE(switches.bPreviewShowXML);
  EXPECT_EQ(g_previewXML, 1);
  for (int other : {0, 1, 3, 5, 26059}) controller.DoCommand(other, switches);
  EXPECT_EQ(g_linked, 2);
  EXPECT_EQ(g_previewXML, 1);
  EXPECT_EQ(program.bLinkedViewModeTE, tApp()->Switches().bLinkedViewModeTE);
  EXPECT_EQ(program.bPreviewShowXML, tApp()->Switches().bPreviewShowXML);
  Evt_LinkedViewModeChanged.RemoveHandler(&owner);
  Evt_PreviewOptionChanged.RemoveHandler(&owner);
}

// An IO of a shared document (supports) or of one no one else shares.
class tcUpdatingIO : public tcIO, public tcSharedStorageDouble {
 public:
  tiSharedStorage* SharedStorage() override { return supports ? this : nullptr; }
  bool IOUpdate() override {
    ++updates;
    return ok;
  }
  bool supports = true, ok = true;
  int updates = 0;
};


TEST_F(WindowCommandsTest, StatusRefreshReselectsSelectedEntries) {
  tcUpdatingIO io;
  tcServiceDoubles services;
  tsCollectedWarnings::StartCollecting();
  winA->selected = secA->GetEntry(1);
  const std::string id = std::to_string(winA->selected->GetID());

  // A window of another document (another main window's), with an entry
  // selected too.
  tcDocument other;
  other.CreateEmptyPlovDTD();
  ASSERT_TRUE(other.CreateDoc(L"Other"));
  tcLanguage* secC = other.GetDictionary()->AddLanguage(L"C");
  tcFakeSection winC("C", &other, secC, &journal);
  winC.selected = testsupport::AddTestEntry(other, secC, other.GetDTD()->FindElementByID(4), L"c1");
  const std::string otherId = std::to_string(winC.selected->GetID());
  tAddZVWindow(&winC);
  struct tsRemove {
    CZVWindowBase* w;
    ~tsRemove() { tRemoveZVWindow(w); }
  } remove{&winC};

  // Another id, no IO, an IO without news: nothing.
  controller.DoUICommand(UICMD_IOUPDATE + 1, &io, &doc);
  controller.DoUICommand(UICMD_IOUPDATE, nullptr, &doc);
  io.supports = false;
  controller.DoUICommand(UICMD_IOUPDATE, &io, &doc);
  EXPECT_EQ(io.updates, 0);
  EXPECT_TRUE(Journal().empty());

  EXPECT_TRUE(services.messages->shown.empty());

  // Only the windows of the command's document select their entry anew.
  io.supports = true;
  controller.DoUICommand(UICMD_IOUPDATE, &io, &other);
  EXPECT_EQ(io.updates, 1);
  EXPECT_EQ(Journal(), Lines{"C: select " + otherId + "!"});

  io.ok = false;  // a failed update still refreshes the windows, and is told
  controller.DoUICommand(UICMD_IOUPDATE, &io, &doc);
  EXPECT_EQ(io.updates, 2);
  EXPECT_EQ(Journal(), Lines{"A: select " + id + "!"});
  ASSERT_EQ(services.messages->Texts(), std::vector<std::wstring>{kStatusUpdateFailed});
  EXPECT_EQ(services.messages->shown[0].style & tMB_ICON_MASK, tMB_ICON_WARNING);
  EXPECT_TRUE(tsCollectedWarnings::WarnedAbout(L"Failed to update the document status")) << "the log keeps the line";

  tsCollectedWarnings::StopCollecting();
}

class DeleteTaggedTest : public WindowCommandsFixture {
 protected:
  void SetUp() override {
    WindowCommandsFixture::SetUp();
    tsCollectedWarnings::StartCollecting();
    services.reset(new tcServiceDoubles);
  }
  void TearDown() override {
    tsCollectedWarnings::StopCollecting();
    services.reset();
    WindowCommandsFixture::TearDown();
  }
  // "caption|text|style" of each message shown.
  std::vector<std::wstring> Boxes() const {
    std::vector<std::wstring> b;
    for (const auto& s : services->messages->shown) b.push_back(s.caption + L"|" + s.text + L"|" + std::to_wstring(s.style));
    return b;
  }
  int Asked() const { return static_cast<int>(services->messages->asked.size()); }
  void Answer(int answer) { services->messages->answer = answer; }
  std::unique_ptr<tcServiceDoubles> services;
  std::vector<std::wstring> Headwords(tcLanguage* s) {
    std::vector<std::wstring> out;
    for (int i = 0; i < s->GetNumEntries(); ++i) out.push_back(s->GetEntry(i)->GetLemmaSignL());
    return out;
  }
  void TagHeadwords(tcFakeSection& w, std::initializer_list<int> rows) {
    for (int r : rows) w.tags.insert(w.rows[r]->GetID());
  }
};

TEST_F(DeleteTaggedTest, NothingTaggedSaysSoAndDeletesNothing) {
  controller.DeleteTaggedEntries(&doc);
  const std::wstring text = g_LocEngine.FindTranslation("MESSAGE_NOTHING_TO_DO");
  EXPECT_EQ(Boxes(), std::vector<std::wstring>{text + L"|" + text + L"|" + std::to_wstring(tMB_ICON_INFORMATION)});
  tApp()->SetNoUserInteraction(true);
  controller.DeleteTaggedEntries(&doc);
  EXPECT_EQ(Boxes().size(), 1u);
  controller.DeleteTaggedEntries(nullptr);
  EXPECT_EQ(Asked(), 0);
  EXPECT_EQ(secA->GetNumEntries(), 3);
}

TEST_F(DeleteTaggedTest, AskedOnceAndNoDeletesNothing) {
  TagHeadwords(*winA, {0, 2});
  TagHeadwords(*winB, {1});
  Answer(wxNO);
  controller.DeleteTaggedEntries(&doc);
  EXPECT_EQ(Asked(), 1);
  EXPECT_EQ(Headwords(secA).size(), 3u);
  EXPECT_TRUE(Journal().empty());

  Answer(wxYES);
  const std::string a1 = std::to_string(winA->rows[0]->GetID()), a3 = std::to_string(winA->rows[2]->GetID()),
                    b2 = std::to_string(winB->rows[1]->GetID());
  controller.DeleteTaggedEntries(&doc);
  EXPECT_EQ(Asked(), 2);
  EXPECT_EQ(Journal(), (Lines{"A: delete " + a1, "A: delete " + a3, "A: preview", "B: delete " + b2, "B: preview"}));
  EXPECT_EQ(Headwords(secA), std::vector<std::wstring>{L"a2"});
  EXPECT_EQ(Headwords(secB), std::vector<std::wstring>{L"b1"});
  EXPECT_TRUE(tsCollectedWarnings::Warnings().empty());
}

TEST_F(DeleteTaggedTest, WithoutUserInteractionOnlyAnExplicitConfirmationDeletes) {
  tApp()->SetNoUserInteraction(true);
  Answer(wxYES);
  TagHeadwords(*winA, {1});
  controller.DeleteTaggedEntries(&doc);
  EXPECT_EQ(secA->GetNumEntries(), 3);
  controller.DeleteTaggedEntries(&doc, true);
  EXPECT_EQ(Headwords(secA), (std::vector<std::wstring>{L"a1", L"a3"}));
  EXPECT_EQ(Asked(), 0);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(DeleteTaggedTest, EntriesGoneMeanwhileAreSkippedAsRemotelyDeleted) {
  // A second window over section A with the same entry tagged: deleted in
  // the first window, skipped in the second.
  tcFakeSection again("A2", &doc, secA, &journal);
  tAddZVWindow(&again);
  TagHeadwords(*winA, {0, 1, 2});
  TagHeadwords(again, {1});
  // While a1 is deleted another user deletes a3.
  winA->remoteVictim = winA->rows[2];
  const std::string a1 = std::to_string(winA->rows[0]->GetID()), a2 = std::to_string(winA->rows[1]->GetID());
  controller.DeleteTaggedEntries(&doc, true);
  EXPECT_EQ(Journal(), (Lines{"A: delete " + a1, "A: delete " + a2, "A: preview", "A2: preview"}));
  const std::vector<std::wstring>& warned = tsCollectedWarnings::Warnings();
  EXPECT_EQ(std::count(warned.begin(), warned.end(), kRemotelyDeletedWarning), 2) << "a log line for each skipped";
  EXPECT_EQ(secA->GetNumEntries(), 0);
  EXPECT_EQ(secB->GetNumEntries(), 2);
  // Told once, of the one another user deleted: a2 went with this deletion.
  const std::wstring told = tTaggedSkippedText(1);
  EXPECT_EQ(Boxes(), std::vector<std::wstring>{g_LocEngine.FindTranslation("MESSAGETITLE_WARNING") + L"|" + told + L"|" +
                                               std::to_wstring(tMB_ICON_WARNING)});
  EXPECT_EQ(told.rfind(L"A tagged entry was skipped: it appears to have been deleted meanwhile", 0), 0u);
  EXPECT_NE(tTaggedSkippedText(3).find(L"3 tagged entries were skipped"), std::wstring::npos);
}

TEST_F(DeleteTaggedTest, RowsShowingATermTagAndDeleteTheirEntry) {
  // A termbase list shows one term node of each entry per row.
  for (tcEntry* e : winA->rows) {
    tcNode* term = new tcElementNode(nullptr);
    e->AddChildLast(term);
    winA->valueRows.push_back(term);
  }
  controller.DoSectionCommand(winA.get(), SECTIONCMD_TAG_ALL);
  EXPECT_EQ(winA->tags, (std::set<uint32_t>{winA->rows[0]->GetID(), winA->rows[1]->GetID(), winA->rows[2]->GetID()}));
  winA->tags.erase(winA->rows[1]->GetID());
  Journal();
  const std::string a1 = std::to_string(winA->rows[0]->GetID()), a3 = std::to_string(winA->rows[2]->GetID());
  winA->valueRows.clear();  // the list no longer shows the deleted terms' nodes
  for (tcEntry* e : winA->rows) winA->valueRows.push_back(e->GetChild(e->GetNumChildren() - 1));
  controller.DeleteTaggedEntries(&doc, true);
  EXPECT_EQ(Journal(), (Lines{"A: delete " + a1, "A: delete " + a3, "A: preview"}));
  EXPECT_EQ(Headwords(secA), std::vector<std::wstring>{L"a2"});
}

TEST_F(DeleteTaggedTest, WithoutTheDeletePrivilegeNothingHappens) {
  tcUserManager* users = doc.GetUserManager();
  ASSERT_NE(users, nullptr);
  users->SetEnabled(true);
  tcUser* user = users->AddUser(L"ann", L"pw");
  ASSERT_NE(user, nullptr);
  user->RemovePrivilege(PRIV_DELETEENTRIES);
  ASSERT_TRUE(users->Logon(L"ann", L"pw"));
  TagHeadwords(*winA, {0});
  Answer(wxYES);
  controller.DeleteTaggedEntries(&doc, true);
  EXPECT_EQ(secA->GetNumEntries(), 3);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Asked(), 0);
  users->Logoff();
}

TEST(DeleteTaggedProgress, TextIsTheCountsInBracketsAndFortyTwoBlanks) {
  EXPECT_EQ(tDeleteTaggedProgressText(3, 10), L"[3/10]" + std::wstring(42, L' '));
  EXPECT_EQ(tDeleteTaggedProgressText(0, 1), L"[0/1]" + std::wstring(42, L' '));
}

TEST_F(WindowCommandsTest, SettingsDialogsShowTheirGroupThenEveryWindowApplies) {
  const std::vector<tcRecordingControllerWindows::tsDialog>& shown = windows->dialogs;
  const tsCommandContext asking;
  controller.AttributesWindowSettingsDialog(asking);
  controller.Preview_SettingsDialog(asking);
  controller.TreeViewSettingsDialog(asking);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].title, L"Attribute Editing Window (F1/F2) settings");
  EXPECT_EQ(shown[0].group, L"/AttrWindow");
  EXPECT_NE(shown[0].picture.find(L"Images/F1Config.png"), std::wstring::npos);
  EXPECT_EQ(shown[1].title, L"Preview Area settings");
  EXPECT_EQ(shown[1].group, L"/Preview");
  EXPECT_EQ(shown[1].picture, L"");
  EXPECT_EQ(shown[2].group, L"/TreeView");
  EXPECT_NE(shown[2].picture.find(L"Images/TreeConfig.png"), std::wstring::npos);
  EXPECT_EQ(shown[2].intro,
            L"These settings are local to the user on this computer (they are not stored in the document). Some "
            L"settings may require re-opening the document.");
  EXPECT_EQ(Journal(), (Lines{"A: apply attributes", "B: apply attributes", "A: apply preview", "B: apply preview",
                              "A: apply tree", "B: apply tree"}));

  // Without user interaction neither the dialog nor the windows.
  tApp()->SetNoUserInteraction(true);
  controller.TreeViewSettingsDialog(asking);
  EXPECT_EQ(shown.size(), 3u);
  EXPECT_TRUE(Journal().empty());
}

TEST_F(WindowCommandsTest, ControllerInterfaceReachesTheMainWindowAndRefusesStaleHandles) {
  // The interface's methods are the controller's and the node commands.
  auto registry = std::make_shared<tcCommandRegistry>();
  tcScopedService<tcCommandRegistry> installed(registry);
  tDeclareControllerCommands(*registry);
  tRegisterNodeCommands(*registry);
  tcInterface* ic = tcInterfaceRegistry::FindNamedInterface("controller");
  ASSERT_NE(ic, nullptr);
  EXPECT_TRUE(ic->ICallMethod("ShowHelp", {L"Filters"}));
  EXPECT_FALSE(ic->ICallMethod("ShowHelp", {}));
  EXPECT_EQ(frame.help, std::vector<std::wstring>{L"Filters"});

  // An older script's number names the command stored as it; the command
  // runs once the event loop is back. A number no command is stored as is
  // refused.
  std::vector<std::function<void()>> later;
  registry->SetPoster([&later](std::function<void()> f) { later.push_back(std::move(f)); });
  std::vector<int> ran;
  {
    tcCommandDeclarations d(*registry, nullptr);
    d.Add("view.linked_view_terms", -4200).Stored(26059).Run([&ran](const tsCommandContext&, int id) { ran.push_back(id); });
  }
  EXPECT_TRUE(ic->ICallMethod("PostUICommand", {L"26059"}));
  EXPECT_FALSE(ic->ICallMethod("PostUICommand", {L"26058"}));
  EXPECT_FALSE(ic->ICallMethod("PostUICommand", {}));
  EXPECT_TRUE(ran.empty());
  ASSERT_EQ(1u, later.size());
  later[0]();
  EXPECT_EQ(ran, std::vector<int>{-4200});

  // A node handle outlives its node only as a handle that names nothing.
  tcEntry* gone = Add(secA, L"gone");
  const std::wstring handle = std::to_wstring(tcLiveObjects::Register(gone, tLiveNode));
  doc.DeleteTreeFromDoc(gone);
  doc.DeleteTreeFromMem(gone);
  for (const char* m : {"FilterSimilar", "FilterSimilarChild2", "SimilarSubtreeStats", "SimilarSubtreeStatsFiltered"})
    EXPECT_FALSE(ic->ICallMethod(m, {handle})) << m;
  EXPECT_FALSE(ic->ICallMethod("FilterParserMatches", {L"FindAllMatching", L"12345", handle}));
  EXPECT_TRUE(Journal().empty());
}

}  // namespace
