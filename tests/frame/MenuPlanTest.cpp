// The File menu's IO items, the recent-files items, the Tools plug-in items
// and the states that follow from the open document.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/misc/PluginRegistry.h"
#include "common/CommandIds.h"
#include "frame/MenuPlan.h"
#include "frame/ToolbarPlan.h"

using namespace frameid;

namespace {
tcIO* MakeIO() { return new tcIO; }
tGUID Guid(int n) {
  tGUID g;
  g.b[0] = (uint8_t)n;
  g.b[15] = 1;
  return g;
}
void Noop() {}

std::map<int, bool> AsMap(const std::vector<std::pair<int, bool>>& v) { return std::map<int, bool>(v.begin(), v.end()); }

class MenuPlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_LocEngine.Clear();
    g_LocEngine.SetLocString("MENU_FILE_OPEN_FIRST", L"Open %s...");
    g_LocEngine.SetLocString("MENU_FILE_OPEN", L"Open also %s");
    g_LocEngine.SetLocString("MENU_FILE_SAVEAS_FIRST", L"Save as %s...");
    g_LocEngine.SetLocString("MENU_FILE_SAVEAS", L"Save also as %s");
    g_LocEngine.SetLocString("MENU_RECENT_OPEN", L"Open");
  }
  void TearDown() override { g_LocEngine.Clear(); }
};
}  // namespace

TEST_F(MenuPlanTest, IOItemsTakeTheirBlockAndRegistryIndex) {
  tcIORegistry r;
  r.RegisterIO(Guid(1), IOFLAG_OPEN | IOFLAG_SAVE | IOFLAG_SAVEAS | IOFLAG_FILEBASED, L"native", L"Native", &MakeIO);
  r.RegisterIO(Guid(2), IOFLAG_IMPORT | IOFLAG_MERGEONLY, L"merge", L"Merge & more", &MakeIO);
  r.RegisterIO(Guid(3), IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_SAVEACOPY | IOFLAG_EXPORT | IOFLAG_IMPORT, L"both",
               L"Both", &MakeIO);
  r.RegisterIO(Guid(4), IOFLAG_EXPORTENTRY, L"entry", L"Entry", &MakeIO);
  const tsIOMenuPlan p = tPlanIOMenus(r);
  ASSERT_EQ(p.open.size(), 2u);
  EXPECT_EQ(p.open[0].id, 26344);
  EXPECT_EQ(p.open[0].label, L"Open Native...");
  EXPECT_EQ(p.open[0].icon, L"OpenDocument.png");
  EXPECT_EQ(p.open[1].id, 26344 + 2);
  EXPECT_EQ(p.open[1].label, L"Open also Both");
  EXPECT_TRUE(p.open[1].icon.empty());
  ASSERT_EQ(p.saveAs.size(), 2u);
  EXPECT_EQ(p.saveAs[0].id, 26472);
  EXPECT_EQ(p.saveAs[1].label, L"Save also as Both");
  ASSERT_EQ(p.import.size(), 2u);
  EXPECT_EQ(p.import[0].id, 26600 + 1);
  EXPECT_EQ(p.import[0].label, L"Merge && more");  // shown with one "&"
  EXPECT_EQ(p.importMergeOnly.at(L"merge"), true);
  EXPECT_EQ(p.importMergeOnly.at(L"both"), false);
  ASSERT_EQ(p.saveACopy.size(), 1u);
  ASSERT_EQ(p.exportItems.size(), 1u);
  EXPECT_EQ(p.saveACopy[0].id, 26728 + 2);
  EXPECT_EQ(p.exportItems[0].id, p.saveACopy[0].id);  // one id in both submenus
  ASSERT_EQ(p.exportEntry.size(), 1u);
  EXPECT_EQ(p.exportEntry[0].id, 26856 + 3);
  EXPECT_EQ(p.exportEntry[0].help, L"Export entry");
}

// A long path is cut in the middle at folder boundaries: the start and the
// file name stay, and the result is never longer than asked.
TEST_F(MenuPlanTest, PathsAreShortenedInTheMiddle) {
  struct Case {
    const wchar_t* path;
    size_t max;
    const wchar_t* shown;
  } cases[] = {
      {L"/home/ana/plant.tbx", 19, L"/home/ana/plant.tbx"},
      {L"/home/ana/Documents/terminology/projects/2024/customer/plant engineering.tbx", 60,
       L"/home/ana/Documents/\u2026/2024/customer/plant engineering.tbx"},
      {L"/tmp/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/x.tmx", 30, L"/tmp/\u2026/x.tmx"},
      // No whole folder fits at the start: its letters do.
      {L"/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/x.tmx", 20, L"/aaaaaaaaaaaa\u2026/x.tmx"},
      // A file name longer than the room is cut in its own middle.
      {L"/d/abcdefghijklmnopqrstuvwxyz0123456789.tbx", 20, L"/d/abcdefg\u202656789.tbx"},
      {L"C:\\Users\\ana\\Documents\\terminology\\projects\\customer\\plant.tbx", 40,
       L"C:\\Users\\\u2026\\projects\\customer\\plant.tbx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::wstring shown = tShortenPathInMiddle(c.path, c.max);
    EXPECT_EQ(shown, c.shown);
    EXPECT_LE(shown.size(), c.max);
  }
}

// The recent-files items show the file and its format in words, never the
// registry's tag; the help names the whole path.
TEST_F(MenuPlanTest, RecentFileLabels) {
  tcIORegistry r;
  r.RegisterIO(Guid(31), IOFLAG_OPEN, L"TBXImporter", L"TBX (TermBase eXchange)", nullptr);
  r.RegisterIO(Guid(32), IOFLAG_OPEN, L"zvdict", L"Nomyra document", nullptr);
  const std::wstring deep = L"/home/ana/Documents/terminology/projects/2024/customer/plant engineering.tbx";
  struct Case {
    int index;
    std::wstring entry;
    std::wstring label;
  } cases[] = {
      {0, L"zvdict|/home/ana/a&b.nomyra", L"&1. /home/ana/a&&b.nomyra \u2013 Nomyra document"},
      {1, L"TBXImporter|" + deep,
       L"&2. /home/ana/Documents/\u2026/2024/customer/plant engineering.tbx \u2013 TBX (TermBase eXchange)"},
      // A tag the registry doesn't know: the data source alone.
      {8, L"cedict|/home/ana/cedict.u8", L"&9. /home/ana/cedict.u8"},
      {9, L"zvdict|/x.nomyra", L"/x.nomyra \u2013 Nomyra document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(tRecentFileLabel(c.index, c.entry, &r), c.label);
  }
  EXPECT_EQ(tRecentFileHelp(L"TBXImporter|" + deep, &r), L"Open: " + deep + L" (TBX (TermBase eXchange))");

  std::vector<std::wstring> thirteen;
  for (int i = 0; i < 13; ++i) thirteen.push_back(L"t|" + std::to_wstring(i));
  const auto items = tPlanRecentFiles(thirteen, 12, &r);
  ASSERT_EQ(items.size(), 12u);
  EXPECT_EQ(items.front().id, 26014);
  EXPECT_EQ(items.back().id, 26025);
  EXPECT_EQ(items.back().label, L"11");
  EXPECT_TRUE(tPlanRecentFiles({}, 12, &r).empty());
}

TEST_F(MenuPlanTest, ToolPluginItems) {
  tcPluginRegistry r;
  tGUID other = Guid(200);
  r.Register(other, L"Not a tool", L"", &Noop, 3);
  for (int i = 0; i < 85; ++i) r.RegisterToolPlugin(Guid(i + 1), L"Tool " + std::to_wstring(i), L"", &Noop);
  const auto items = tPlanToolPlugins(r);
  ASSERT_EQ(items.size(), 80u);
  EXPECT_EQ(items[0].item.id, 26114);
  EXPECT_EQ(items[0].item.label, L"&1. Tool 0");
  EXPECT_EQ(items[8].item.label, L"&9. Tool 8");
  EXPECT_EQ(items[9].item.label, L"&0. Tool 9");
  EXPECT_EQ(items[10].item.label, L"Tool 10");
  EXPECT_EQ(items[79].item.id, 26193);
  EXPECT_EQ(tToolPluginForId(r, 26114 + 5)->GetName(), L"Tool 5");
  EXPECT_EQ(tToolPluginForId(r, 26114 + 80), nullptr);
  r.Unregister(Guid(1));  // the ids after it move down
  EXPECT_EQ(tToolPluginForId(r, 26114)->GetName(), L"Tool 1");
}

TEST(MenuStates, WithAndWithoutADocument) {
  tsMenuStateInput none;
  const auto closed = AsMap(tComputeMenuStates(none).enabled);
  for (int id : {kFileClose, kFileSave, kFileBackup, kFileCompare, kEditReplace, kEditTagAllSections,
                 kEditTagCurrentSection + 4, kViewTreeView, kDatabaseProperties, kFormatStyles, kToolsWordCount})
    EXPECT_FALSE(closed.at(id)) << id;
  EXPECT_EQ(closed.count(kFileNew), 0u);  // not document-dependent
  EXPECT_EQ(closed.count(kEditFind), 0u);

  tsMenuStateInput one;
  one.bDocumentOpen = true;
  one.nSections = 1;
  one.nStyleSets = 1;
  one.bPrivStructure = one.bPrivUserManagement = one.bCanExport = true;
  one.nWindows = 1;
  auto open = AsMap(tComputeMenuStates(one).enabled);
  EXPECT_TRUE(open.at(kFileSave));
  EXPECT_TRUE(open.at(kEditTagAllSections));
  EXPECT_FALSE(open.at(kEditTagCurrentSection));  // one section
  EXPECT_FALSE(open.at(kFormatToggleStyleSet));   // one style set
  EXPECT_FALSE(open.at(kDatabaseLock));           // not a network IO
  EXPECT_FALSE(open.at(kWindowNext));
  EXPECT_TRUE(open.at(kWindowExpanded));
  one.nSections = 2;
  one.bNetworkIO = one.bDocLocked = true;
  one.bPrivStructure = false;
  const tsMenuStates two = tComputeMenuStates(one);
  open = AsMap(two.enabled);
  EXPECT_TRUE(open.at(kEditTagCurrentSection + 2));
  EXPECT_FALSE(open.at(kDatabaseCustomiseDTD));
  EXPECT_FALSE(open.at(kDatabaseLock));  // privilege 100 missing
  EXPECT_TRUE(two.bLockChecked);
}

TEST(MenuStates, EntryItems) {
  tsEntryStateInput in;
  in.rights.deleteEntries = true;
  auto s = AsMap(tComputeEntryMenuStates(in));
  EXPECT_TRUE(s.at(kEntryDeleteTagged));  // no entry needed
  EXPECT_FALSE(s.at(kEntryDelete));
  EXPECT_FALSE(s.at(kEntryNew));
  // (What the other commands need is the registry's: the main window's
  // commands test, CommandsNeedTheSectionWindowOrItsEntry.)
  in.bSectionWindow = in.bEntry = in.rights.addEntries = in.rights.editEntries = true;
  s = AsMap(tComputeEntryMenuStates(in));
  EXPECT_TRUE(s.at(kEntryNew));
  EXPECT_TRUE(s.at(kEntryDuplicate));
  EXPECT_FALSE(s.at(kEditRestore));  // the IO cannot restore
}

// The Entry menu and the main toolbar read one record of the document's
// rights: with a selected entry, New and Delete are on in both or in
// neither, for every combination of the four rights; the toolbar's
// structure tool follows the same record.
TEST(MenuStates, EntryItemsAndTheToolbarReadOneRightsRecord) {
  for (int bits = 0; bits < 16; ++bits) {
    tsDocumentRights rights;
    rights.addEntries = (bits & 1) != 0;
    rights.editEntries = (bits & 2) != 0;
    rights.deleteEntries = (bits & 4) != 0;
    rights.editStructure = (bits & 8) != 0;
    SCOPED_TRACE(bits);
    tsEntryStateInput in;
    in.bSectionWindow = in.bEntry = true;
    in.rights = rights;
    const auto menu = AsMap(tComputeEntryMenuStates(in));
    tsMainToolbarState bar;
    bar.documentOpen = true;
    bar.rights = rights;
    const auto on = [&bar](int id) { return tMainToolEnabled(id, bar) == teToolEnable::Enable; };
    EXPECT_EQ(menu.at(kEntryNew), on(kEntryNew));
    EXPECT_EQ(menu.at(kEntryDelete), on(kEntryDelete));
    EXPECT_EQ(rights.addEntries, on(kEntryNew));
    EXPECT_EQ(rights.editStructure, on(kFormatStyles));
  }
  // Without a document the record holds no right.
  const tsDocumentRights none = tDocumentRights(nullptr);
  EXPECT_FALSE(none.addEntries || none.editEntries || none.deleteEntries || none.editStructure);
}

TEST(PopupMenu, PackedCheckStates) {
  const std::vector<uint32_t> checks = {0x80000001u, 0x2u};
  EXPECT_TRUE(tPopupItemChecked(checks, 0));
  EXPECT_FALSE(tPopupItemChecked(checks, 1));
  EXPECT_TRUE(tPopupItemChecked(checks, 31));
  EXPECT_FALSE(tPopupItemChecked(checks, 32));
  EXPECT_TRUE(tPopupItemChecked(checks, 33));  // item 33: bit 1 of the second word
  EXPECT_FALSE(tPopupItemChecked(checks, 64));  // past the list
  EXPECT_FALSE(tPopupItemChecked({}, 0));
}
