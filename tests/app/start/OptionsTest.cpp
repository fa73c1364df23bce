/*
 * Checks how the interface options are loaded, repaired, filled with defaults and saved again.
 * Keyboard shortcuts take two routes, a binary file and numbered entries in the settings, and the
 * tests follow each one out and back. The fixture points HOME and the program's folders at a
 * temporary directory, so a user's own files have no say. LoadOptions and SaveOptions work on the
 * shared tInterfaceOptions() and on the ScopedMemoryConfig then in force, which therefore has to
 * be made before they are called.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <wx/mstream.h>
#include <wx/wfstream.h>

#include "StartTestSupport.h"
#include "app/Options.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Stream.h"
#include "fendcore/base/Text.h"
#include "support/ProgramState.h"
#include "support/TestContext.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {
// Options loaded from a store holding the given text (file form).
class OptionsFixture : public ::testing::Test {
 protected:
  tsProgramStateForTest m_state;  // fresh options and the rest for each test
  void SetUp() override {
    // The shipped shortcuts file is looked for in this folder: a test supplies one by writing it
    // into m_app, and otherwise there is none.
    m_context.UseAppFolder(tFromUTF8(m_app.path()) + L"/");
    m_context.UseDataFolder(tFromUTF8(m_app.path()) + L"/Data/");
  }
  // Must be declared before m_home, whose initialiser asks it for a path. Members are destroyed in
  // reverse order, so the directory also outlasts the variable that names it.
  TempDir m_app;
  tcTestContext m_context;
  ScopedEnv m_home{"HOME", m_app.file("home")};
};

// Writes a shortcuts file by hand: magic, version and count, then key code, text and flags for
// each entry. The count is passed apart from the entries so that a test can make the two disagree.
// The stream closes on return, so the file can be read straight after.
void WriteKeysFile(const std::string& path, uint32_t magic, int32_t version, uint32_t count,
                   const std::vector<std::pair<int32_t, std::wstring>>& entries) {
  wxFileOutputStream out(tFromUTF8(path));
  Str_WriteInt32(out, static_cast<int32_t>(magic));
  Str_WriteInt32(out, version);
  Str_WriteInt32(out, static_cast<int32_t>(count));
  for (const auto& e : entries) {
    Str_WriteInt32(out, e.first);
    Str_WriteString(out, e.second);
    Str_WriteInt32(out, KEYFLAG_CTRL);
  }
}
}  // namespace

TEST_F(OptionsFixture, BackupIntervalRepairAndFirstRunDefaults) {
  // Both ends, 60 and 86400, are allowed. A value outside becomes the default 3600 rather than the
  // nearest end: 59 gives 3600, not 60.
  const std::pair<long, int> cases[] = {{59, 3600}, {60, 60}, {86400, 86400}, {86401, 3600}, {-5, 3600}};
  for (const auto& c : cases) {
    ScopedMemoryConfig cfg;
    cfg->Write(L"/Backups/AutomaticBackupInterval", c.first);
    LoadOptions();
    EXPECT_EQ(tInterfaceOptions().AutomaticBackupInterval, c.second) << c.first;
  }
  // A store with nothing in it stands for the first run.
  ScopedMemoryConfig cfg;
  LoadOptions();
  const tcInterfaceOptions& o = tInterfaceOptions();
  EXPECT_EQ(o.AutomaticBackupInterval, 3600);
  EXPECT_EQ(o.ProjectFolder, tFromUTF8(m_app.file("home")));
  EXPECT_EQ(o.BackupFolder, tFromUTF8(m_app.file("home/Backups")));
  EXPECT_TRUE(o.DoAutomaticBackups && o.PreviewAllStyleSets && o.HighlightSelected && o.ClickToSelect &&
              o.UnderlineLinks && o.UseColoursInAttributesWindow && o.ShowWordCount && o.EnableRAYT);
  EXPECT_FALSE(o.WideToolsWindow || o.TreeViewDragAndDrop || o.PreviewSelectedOnly || o.PreviewSelectedSubtree ||
               o.HighlightDuplicates || o.AutoCheckout);
  EXPECT_EQ(o.m_aShortcuts.size(), 16u) << "no stored shortcuts and no shipped file: the built-in ones";
  ASSERT_EQ(o.m_aUIConfig.size(), 3u);
}

TEST_F(OptionsFixture, FlagsThatLiveForOneRunAreNotKept) {
  ScopedMemoryConfig cfg;
  LoadOptions();
  tInterfaceOptions().PreviewSelectedSubtree = true;
  tInterfaceOptions().HighlightDuplicates = true;
  tInterfaceOptions().WideToolsWindow = true;
  SaveOptions();
  bool stored = false;
  // The two flags are dropped at different ends: this one is written but not taken up when
  // loading, while HighlightDuplicates isn't written at all.
  EXPECT_TRUE(cfg->Read(L"/UserInterface/PreviewSelectedSubtree", &stored) && stored);
  EXPECT_FALSE(cfg->HasEntry(L"/UserInterface/HighlightDuplicates"));
  EXPECT_FALSE(cfg->HasEntry(L"/UserInterface/ShowWordCount"));
  // Without this reset the values set above would still be there, and WideToolsWindow would pass
  // even if loading did nothing.
  tInterfaceOptions() = tcInterfaceOptions();
  LoadOptions();
  EXPECT_FALSE(tInterfaceOptions().PreviewSelectedSubtree);
  EXPECT_FALSE(tInterfaceOptions().HighlightDuplicates);
  EXPECT_TRUE(tInterfaceOptions().WideToolsWindow);
}

// Saving the shortcuts over a file that is there writes it whole or not at
// all: a write that fails (past the file-size limit) says why and leaves the
// old file as it was.
TEST_F(OptionsFixture, AFailedShortcutSaveLeavesTheOldFile) {
  tcInterfaceOptions o;
  o.LoadDefaultKeyboardShortcuts();
  const std::string path = m_app.file("old.zvkeys");
  testsupport::WriteFile(path, "old");
  // Starts as true, so the false checked below must come from the call.
  bool saved = true;
  std::wstring error;
  {
    // The header alone is three 32-bit numbers, 12 bytes, so a limit of 8 stops the save whatever
    // the shortcuts are. The block ends the limit before the results are checked.
    testsupport::FileSizeLimit limit(8);
    ASSERT_TRUE(limit.ok());
    saved = o.SaveKeyboardSettings(tFromUTF8(path), &error);
  }
  EXPECT_FALSE(saved);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(testsupport::ReadFile(path), "old");
}

TEST_F(OptionsFixture, ShortcutFileRoundTripAndRejections) {
  tcInterfaceOptions o;
  o.LoadDefaultKeyboardShortcuts();
  o.AddShortcut(-1, L"new", false, false, false);
  // The emoji lies beyond the 16-bit range, so the round trip also shows that such a character
  // survives the file.
  o.AddShortcut('Q', L"$LUA$:print('\U0001F600')", true, true, true);
  o.AddShortcut('O', L"o-circumflex", true, false, false);
  // Three calls add two entries to the 16 built-in ones: a shortcut with the same key and
  // modifiers is overwritten in place.
  EXPECT_EQ(o.m_aShortcuts.size(), 18u) << "Ctrl+O replaced the text of the built-in entry";
  const std::string path = m_app.file("keys.zvkeys");
  // Over a file with another name (a hard link): that name keeps the old
  // file, and the notice says so.
  testsupport::WriteFile(path, "old");
  ASSERT_EQ(::link(path.c_str(), m_app.file("other name").c_str()), 0);
  std::wstring notice;
  ASSERT_TRUE(o.SaveKeyboardSettings(tFromUTF8(path), nullptr, &notice));
  // The 1 counts the other names that keep the old file, not both links.
  EXPECT_EQ(notice, tHardLinksLeftNotice(tFromUTF8(path), 1));
  EXPECT_EQ(testsupport::ReadFile(m_app.file("other name")), "old");
  tcInterfaceOptions back;
  ASSERT_TRUE(back.LoadKeyboardSettings(tFromUTF8(path), true));
  // The file also keeps the entry with key code -1, and the order: the loop compares index by
  // index.
  ASSERT_EQ(back.m_aShortcuts.size(), o.m_aShortcuts.size());
  for (size_t i = 0; i < o.m_aShortcuts.size(); ++i) {
    EXPECT_EQ(back.m_aShortcuts[i].nKeyCode, o.m_aShortcuts[i].nKeyCode);
    EXPECT_EQ(back.m_aShortcuts[i].sText, o.m_aShortcuts[i].sText);
    EXPECT_EQ(back.m_aShortcuts[i].bShift, o.m_aShortcuts[i].bShift);
  }
  EXPECT_EQ(back.FindShortcut('O', true, false, false)->sText, L"o-circumflex");
  EXPECT_EQ(back.FindShortcut('O', true, true, false), nullptr) << "all three modifiers must agree";

  struct {
    const char* what;
    uint32_t magic;
    int32_t version;
    uint32_t count;
    size_t entries;
  } bad[] = {
      {"other byte order", 0xFDFCFBFA, 1, 1, 1},
      {"wrong version", 0xFAFBFCFD, 2, 1, 1},
      {"shorter than its count", 0xFAFBFCFD, 1, 3, 2},
      {"huge count", 0xFAFBFCFD, 1, 0xFFFFFFFF, 2},
  };
  // The count of 0xFFFFFFFF is -1 once written as a signed number, and neither reading of it may
  // be believed. In the third case two good entries come before the end of the file.
  for (const auto& b : bad) {
    WriteKeysFile(path, b.magic, b.version, b.count,
                  std::vector<std::pair<int32_t, std::wstring>>(b.entries, {'A', L"a"}));
    // Each case starts from a full copy, so a load that emptied or partly filled the table before
    // failing would show in the size.
    tcInterfaceOptions t = o;
    EXPECT_FALSE(t.LoadKeyboardSettings(tFromUTF8(path), true)) << b.what;
    EXPECT_EQ(t.m_aShortcuts.size(), o.m_aShortcuts.size()) << b.what << ": the table is unchanged";
  }
  WriteFile(path, std::string("\xFD\xFC\xFB", 3));
  EXPECT_FALSE(o.LoadKeyboardSettings(tFromUTF8(path), true)) << "cut inside the header";

  std::vector<std::pair<int32_t, std::wstring>> many;
  // The key codes all differ, so no entry overwrites another and the 256 below is the cap itself.
  // Too many entries are no error: the load succeeds and the rest is dropped.
  for (int i = 0; i < 300; ++i) many.push_back({1000 + i, L"x"});
  WriteKeysFile(path, 0xFAFBFCFD, 1, 300, many);
  tcInterfaceOptions capped;
  EXPECT_TRUE(capped.LoadKeyboardSettings(tFromUTF8(path), true));
  EXPECT_EQ(capped.m_aShortcuts.size(), 256u);
}

TEST_F(OptionsFixture, ShortcutsInTheSettings) {
  ScopedMemoryConfig cfg;
  tcInterfaceOptions o;
  for (int i = 0; i < 20; ++i) o.AddShortcut(100 + i, L"t", false, false, i % 2 == 0);
  o.AddShortcut(-1, L"never given a key", false, false, false);
  o.SaveKeyboardSettingsToConfig();
  // The second save lowers the stored count to 10 but leaves the old entries from 10 on in the
  // store. Loading goes by the count, so they don't come back.
  o.m_aShortcuts.resize(10);
  o.SaveKeyboardSettingsToConfig();
  EXPECT_TRUE(cfg->HasEntry(L"/Keyboard/Entry19KeyCode")) << "higher indices are left behind";
  tcInterfaceOptions back;
  back.LoadKeyboardSettingsFromConfig();
  EXPECT_EQ(back.m_aShortcuts.size(), 10u);
  EXPECT_TRUE(back.m_aShortcuts[0].bShift);

  cfg->Write(L"/Keyboard/Entries", 300L);
  for (int i = 0; i < 300; ++i) cfg->Write(wxString::Format("/Keyboard/Entry%dKeyCode", i), 1000L + i);
  back.LoadKeyboardSettingsFromConfig();
  EXPECT_EQ(back.m_aShortcuts.size(), 256u);

  // Entries without a key are skipped. A count above 0 still means that the user has settings, so
  // the table ends up empty instead of getting the built-in shortcuts.
  cfg->Write(L"/Keyboard/Entries", 3L);
  for (int i = 0; i < 3; ++i) cfg->Write(wxString::Format("/Keyboard/Entry%dKeyCode", i), -1L);
  back.LoadKeyboardSettingsFromConfig();
  EXPECT_TRUE(back.m_aShortcuts.empty());

  // No "Entries" (or 0): the shipped file, else the built-in shortcuts.
  cfg->Write(L"/Keyboard/Entries", 0L);
  WriteKeysFile(m_app.file("Cfg_KeyboardShortcuts.zvkeys"), 0xFAFBFCFD, 1, 0, {});
  back.LoadKeyboardSettingsFromConfig();
  EXPECT_TRUE(back.m_aShortcuts.empty()) << "a valid shipped file with no entries";
  // A file that is there but can't be read as shortcuts counts as none, so the 16 built-in ones
  // return.
  WriteFile(m_app.file("Cfg_KeyboardShortcuts.zvkeys"), "junk");
  back.LoadKeyboardSettingsFromConfig();
  EXPECT_EQ(back.m_aShortcuts.size(), 16u);
}
