// The File menu's IO items, the recent-files items, the Tools plug-in items
// and the states that follow from the open document.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "fendcore/base/Text.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/misc/PluginRegistry.h"
#include "frame/MenuPlan.h"
#include "frame/ToolbarPlan.h"
#include "support/ScopedTranslation.h"


namespace {
tcIO* MakeIO() { return new tcIO; }
tGUID Guid(int n) {
  tGUID g;
  g.b[0] = (uint8_t)n;
  g.b[15] = 1;
  return g;
}
void Noop() {}


class MenuPlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_LocEngine.Clear();
    m_texts.Set("MENU_FILE_OPEN_FIRST", L"Open %s...");
    m_texts.Set("MENU_FILE_OPEN", L"Open also %s");
    m_texts.Set("MENU_FILE_SAVEAS_FIRST", L"Save as %s...");
    m_texts.Set("MENU_FILE_SAVEAS", L"Save also as %s");
    m_texts.Set("MENU_RECENT_OPEN", L"Open");
    m_texts.Set("MENU_FILE_EXPORT_ENTRY", L"Export entry");
  }
  void TearDown() override { g_LocEngine.Clear(); }
  testsupport::tcScopedTranslation m_texts;
};
}  // namespace

TEST_F(MenuPlanTest, IOItemsTakeTheirBlockAndRegistryIndex) {
  tcIORegistry r;
  r.RegisterIO(Guid(1), IOFLAG_OPEN | IOFLAG_SAVE | IOFLAG_SAVEAS | IOFLAG_FILEBASED, L"native", L"Native", &MakeIO);
  r.RegisterIO(Guid(2), IOFLAG_IMPORT | IOFLAG_MERGEONLY, L"merge", L"Merge & more", &MakeIO);
  r.RegisterIO(Guid(3), IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_SAVEACOPY | IOFLAG_EXPORT | IOFLAG_IMPORT, L"both",
               L"Both", &MakeIO);
  r.RegisterIO(Guid(4), IOFLAG_EXPORTENTRY, L"entry", L"Entry", &MakeIO);
  tsIOMenuBlocks blocks;
  blocks.open = 26344;
  blocks.saveAs = 26472;
  blocks.import = 26600;
  blocks.exportBlock = 26728;
  blocks.exportEntry = 26856;
  const tsIOMenuPlan p = tPlanIOMenus(r, blocks);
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

// The name is filled into a translation's first marker of any kind; a
// marker too many stays as it stands and reads nothing.
TEST_F(MenuPlanTest, TheNameIsFilledIntoAnyTranslation) {
  tcIORegistry r;
  r.RegisterIO(Guid(1), IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_FILEBASED, L"native", L"Native", &MakeIO);
  r.RegisterIO(Guid(3), IOFLAG_OPEN | IOFLAG_SAVEAS, L"both", L"Both", &MakeIO);
  const struct {
    const wchar_t* text;
    const wchar_t* label;
  } cases[] = {{L"Als %ls speichern (%s)", L"Als Both speichern (%s)"},
               {L"Als %d speichern", L"Als Both speichern"},
               {L"100%% als %s", L"100% als Both"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.text));
    testsupport::tcScopedTranslation localised("MENU_FILE_SAVEAS", c.text);
    const tsIOMenuPlan p = tPlanIOMenus(r, tsIOMenuBlocks());
    ASSERT_EQ(p.saveAs.size(), 2u);
    EXPECT_EQ(p.saveAs[1].label, c.label);
  }
}

// A type named for opening ("Open document by ...") says its verb once:
// its Open item is its name, its Save as item and the submenus' items drop
// the verb; the first Open item keeps the format's mnemonic.
TEST_F(MenuPlanTest, ATypeNamedForOpeningDoesNotRepeatTheVerb) {
  testsupport::tcScopedTranslation localised("MENU_FILE_OPEN_FIRST", L"&Open %s...\tCtrl+O");
  tcIORegistry r;
  r.RegisterIO(Guid(1), IOFLAG_OPEN | IOFLAG_SAVEAS, L"native", L"Native", &MakeIO);
  r.RegisterIO(Guid(2), IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_SAVEACOPY | IOFLAG_SAVE | IOFLAG_NETWORK, L"zvclient",
               L"Open document by connecting to zvServer", &MakeIO);
  r.RegisterIO(Guid(3), IOFLAG_OPEN | IOFLAG_IMPORT, L"opener", L"Opener & Co", &MakeIO);
  const tsIOMenuPlan p = tPlanIOMenus(r, tsIOMenuBlocks());
  ASSERT_EQ(3u, p.open.size());
  const struct {
    std::wstring got, expected;
  } cases[] = {
      {p.open[0].label, L"&Open Native..."},  // the catalogue's shortcut is the command's
      {p.open[1].label, L"Open document by connecting to zvServer"},
      {p.saveAs[1].label, L"Save also as document by connecting to zvServer"},
      {p.saveACopy[0].label, L"Document by connecting to zvServer"},
      // A name that merely starts with the letters keeps them.
      {p.open[2].label, L"Open also Opener && Co"},
      {p.import[0].label, L"Opener && Co"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, c.got);
  r.Unregister(Guid(1));
  const tsIOMenuPlan first = tPlanIOMenus(r, tsIOMenuBlocks());
  ASSERT_FALSE(first.open.empty());
  EXPECT_EQ(L"&Open document by connecting to zvServer...", first.open[0].label);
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
  const auto items = tPlanRecentFiles(thirteen, 12, 26014, &r);
  ASSERT_EQ(items.size(), 12u);
  EXPECT_EQ(items.front().id, 26014);
  EXPECT_EQ(items.back().id, 26025);
  EXPECT_EQ(items.back().label, L"11");
  EXPECT_TRUE(tPlanRecentFiles({}, 12, 26014, &r).empty());
}

TEST_F(MenuPlanTest, ToolPluginItems) {
  tcPluginRegistry r;
  tGUID other = Guid(200);
  r.Register(other, L"Not a tool", L"", &Noop, 3);
  for (int i = 0; i < 85; ++i) r.RegisterToolPlugin(Guid(i + 1), L"Tool " + std::to_wstring(i), L"", &Noop);
  const auto items = tPlanToolPlugins(r, 26114);
  ASSERT_EQ(items.size(), 80u);
  EXPECT_EQ(items[0].item.id, 26114);
  EXPECT_EQ(items[0].item.label, L"&1. Tool 0");
  EXPECT_EQ(items[8].item.label, L"&9. Tool 8");
  EXPECT_EQ(items[9].item.label, L"&0. Tool 9");
  EXPECT_EQ(items[10].item.label, L"Tool 10");
  EXPECT_EQ(items[79].item.id, 26193);
  EXPECT_EQ(tToolPluginAt(r, 5)->GetName(), L"Tool 5");
  EXPECT_EQ(tToolPluginAt(r, 80), nullptr);
  EXPECT_EQ(tToolPluginAt(r, -1), nullptr);
  r.Unregister(Guid(1));  // the items after it move up
  EXPECT_EQ(tToolPluginAt(r, 0)->GetName(), L"Tool 1");
}

// Plug-ins of a group stand in its submenu, where its first one would
// stand; the mnemonics number the Tools menu's own items only, in order,
// and the ids stay those of the registry's order.
void NoopA() {}
void NoopB() {}
TEST_F(MenuPlanTest, ToolPluginGroups) {
  tcPluginRegistry r;
  const struct {
    const wchar_t* name;
    tPLUGIN_HANDLER handler;
  } tools[] = {{L"Plain 0", &Noop}, {L"Grouped A", &NoopA}, {L"Plain 1", &Noop}, {L"Grouped B", &NoopB}};
  for (int i = 0; i < 4; ++i) r.RegisterToolPlugin(Guid(i + 1), tools[i].name, L"", tools[i].handler);
  for (int i = 0; i < 12; ++i) r.RegisterToolPlugin(Guid(i + 10), L"More " + std::to_wstring(i), L"", &Noop);
  const std::map<tPLUGIN_HANDLER, std::wstring> groups = {{&NoopA, L"Advanced"}, {&NoopB, L"Advanced"}};
  const auto items = tPlanToolPlugins(r, 26114, &groups);
  ASSERT_EQ(items.size(), 16u);
  const struct {
    size_t at;
    int id;
    const wchar_t* label;
    const wchar_t* group;
  } cases[] = {{0, 26114, L"&1. Plain 0", L""},    {1, 26115, L"Grouped A", L"Advanced"},
               {2, 26116, L"&2. Plain 1", L""},    {3, 26117, L"Grouped B", L"Advanced"},
               {4, 26118, L"&3. More 0", L""},     {11, 26125, L"&0. More 7", L""},
               {12, 26126, L"More 8", L""},        {15, 26129, L"More 11", L""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_EQ(items[c.at].item.id, c.id);
    EXPECT_EQ(items[c.at].item.label, c.label);
    EXPECT_EQ(items[c.at].item.help, items[c.at].plugin->GetName());
    EXPECT_EQ(items[c.at].group, c.group);
  }
  // The id still names the plug-in of its place in the registry.
  EXPECT_EQ(tToolPluginAt(r, 3)->GetName(), L"Grouped B");
  // Without groups every plug-in is the menu's own.
  EXPECT_EQ(tPlanToolPlugins(r, 26114)[1].item.label, L"&2. Grouped A");
}

// The rights a command may need, read from the document: none without one.
TEST(MenuStates, NoRightsWithoutADocument) {
  const tsDocumentRights none = tDocumentRights(nullptr);
  EXPECT_FALSE(none.addEntries || none.editEntries || none.deleteEntries || none.editStructure);
  EXPECT_EQ(0u, tDocumentCommandRights(nullptr));
}

// What a recent entry does with a document open: a merge-only type always
// imports, one that imports but does not open goes into the open document
// (and opens as a new one without); a document that takes no entries (an
// XML document, read only here) refuses it, where an entry that opens
// replaces it.
TEST_F(MenuPlanTest, ARecentEntryThatWouldGoIntoADocumentTakingNoEntriesIsRefused) {
  tcIORegistry r;
  r.RegisterIO(Guid(1), IOFLAG_OPEN | IOFLAG_SAVE, L"zvdict", L"Native", &MakeIO);
  r.RegisterIO(Guid(2), IOFLAG_IMPORT | IOFLAG_MERGEONLY, L"csv", L"CSV", &MakeIO);
  r.RegisterIO(Guid(3), IOFLAG_IMPORT, L"xmlgeneric", L"Generic XML", &MakeIO);
  r.RegisterIO(Guid(4), IOFLAG_OPEN | IOFLAG_IMPORT, L"TBXImporter", L"TBX", &MakeIO);
  const std::map<std::wstring, bool> mergeOnly = {{L"csv", true}, {L"xmlgeneric", false}, {L"TBXImporter", false}};
  const struct {
    const wchar_t* tag;
    bool withDocument, withoutDocument;
  } imports[] = {
      {L"zvdict", false, false}, {L"csv", true, true}, {L"xmlgeneric", true, false},
      {L"TBXImporter", false, false}, {L"unknown", false, false},
  };
  for (const auto& c : imports) {
    EXPECT_EQ(c.withDocument, tOpensByImport(r, mergeOnly, c.tag, true)) << tToUTF8(c.tag);
    EXPECT_EQ(c.withoutDocument, tOpensByImport(r, mergeOnly, c.tag, false)) << tToUTF8(c.tag);
  }
  tcDocument xml;
  xml.SetDocumentType(L"XML");
  tcDocument termbase;
  for (const wchar_t* entry : {L"xmlgeneric|/tmp/glossary.xml", L"csv|/tmp/terms.csv"}) {
    EXPECT_NE(L"", tRecentEntryRefusal(r, mergeOnly, entry, &xml)) << tToUTF8(entry);
    EXPECT_EQ(L"", tRecentEntryRefusal(r, mergeOnly, entry, &termbase)) << tToUTF8(entry);
    EXPECT_EQ(L"", tRecentEntryRefusal(r, mergeOnly, entry, nullptr)) << tToUTF8(entry);
  }
  // A plain name opens by its extension; a tagged one that opens is no merge.
  for (const wchar_t* entry : {L"/tmp/terms.tbx", L"zvdict|/tmp/own.nomyra", L"/tmp/own.nomyra"})
    EXPECT_EQ(L"", tRecentEntryRefusal(r, mergeOnly, entry, &xml)) << tToUTF8(entry);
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
