// The main window's title and status-bar texts.
#include <gtest/gtest.h>

#include <functional>

#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "frame/FrameTexts.h"
#include "support/ScopedTranslation.h"

// One state is filled further from block to block, so each expected title also rests on the fields
// set before it; putting in a new field early changes the titles after it.
TEST(FrameTexts, TitleForUntitledAndNamedDocuments) {
  tsFrameTitleState s;
  s.appName = L"Nomyra";
  EXPECT_EQ(L"Nomyra", tBuildFrameTitle(s));

  // With no data source name the open document shows the untitled word in angle brackets. That
  // word and the unsaved one are fetched from the catalogue, so this check holds in whatever
  // language is loaded.
  s.documentOpen = true;
  s.dirty = true;
  const std::wstring untitled = g_LocEngine.FindTranslation("DOC_WINDOWTITLE_UNTITLED");
  const std::wstring unsaved = g_LocEngine.FindTranslation("DOC_WINDOWTITLE_UNSAVED_CHANGES");
  EXPECT_EQ(L"Nomyra - <" + untitled + L"> (*" + unsaved + L")", tBuildFrameTitle(s));

  // The name takes the place of the untitled word, and clearing the dirty flag drops the starred
  // mark. The builder itself puts the square brackets round the path and the backup text.
  s.dirty = false;
  s.dataSourceName = L"/tmp/a.nomyra";
  s.autoBackupText = L"Backup in 5";
  s.onBattery = true;
  s.lowPowerMode = true;
  EXPECT_EQ(L"Nomyra - [/tmp/a.nomyra] [Backup in 5] [battery]\U0001F50B [low power mode]",
            tBuildFrameTitle(s));

  // The stress text goes in as given, with its own leading space and no added brackets. The
  // low-battery mark needs only its own flag: onBattery isn't set here.
  tsFrameTitleState d;
  d.appName = L"N";
  d.stressTestText = L" (stress)";
  d.showDebugInfo = true;
  d.batteryLow = true;
  EXPECT_EQ(L"N (stress) timerRes=1 [low battery]\U0001FAAB", tBuildFrameTitle(d));
  // The power part shows up only now that the line status is set, and follows the stress text
  // without a space.
  d.acLineStatus = 1;
  EXPECT_EQ(L"N (stress)PowerStatus:AC=1 timerRes=1 [low battery]\U0001FAAB", tBuildFrameTitle(d));
}

TEST(FrameTexts, StateFieldCombinesWordsServerAndDatabaseCache) {
  tsStatusBarState s;
  // 250 of 1000 entries gives the 25%. The word count is filled in but switched off, so the 12
  // must not appear.
  s.totalEntries = 1000;
  s.networkIO = true;
  s.ioTag = L"odbc";
  s.ioStatus = {{L"numloaded", L"250"}, {L"numcheckouts", L"2"}};
  s.showWordCount = false;
  s.wordCountText = L"12";
  EXPECT_EQ(L"NO CACHE. 25% (250/1000) Checkouts:2", tStatusBarStateText(s));

  // The tag alone picks the cache wording over "NO CACHE.", and 450 of 1000 gives 45%. The parts
  // keep a fixed order: words, server, cache.
  s.ioTag = L"cached";
  s.ioStatus = {{L"numloaded", L"450"}, {L"numcheckouts", L"3"}};
  s.showWordCount = true;
  s.serverStatus = tServerStatusText(true, 8080);
  EXPECT_EQ(L"Words: 12 | Server Running (Port 8080) | DBCache: 45% (450/1000) Checkouts:3",
            tStatusBarStateText(s));

  // No cache part for an empty document or a document from a server.
  s.totalEntries = 0;
  // The total is what the percentage is divided by, so at 0 the whole part is left out although
  // 450 loaded entries are still reported.
  EXPECT_EQ(L"Words: 12 | Server Running (Port 8080)", tStatusBarStateText(s));
  s.totalEntries = 5;
  // The tag suppresses the cache part even with 5 entries. The empty word text drops its part too,
  // though showWordCount is still true, and no separator stays behind.
  s.ioTag = L"zvclient";
  s.serverStatus.clear();
  s.wordCountText.clear();
  EXPECT_EQ(L"", tStatusBarStateText(s));

  // Missing keys count as empty text.
  s.ioTag = L"odbc";
  // A missing number shows as nothing in "(/5)" but counts as 0 in the percentage.
  s.ioStatus.clear();
  EXPECT_EQ(L"NO CACHE. 0% (/5) Checkouts:", tStatusBarStateText(s));
  EXPECT_EQ(L"", tServerStatusText(false, 80));
  // The entry counts come first.
  tsStatusBarState counts;
  counts.entryCounts = L"English: 5 entries";
  EXPECT_EQ(L"English: 5 entries", tStatusBarStateText(counts));
  // showWordCount isn't set on this state, so the line also relies on its default letting the
  // words show.
  counts.wordCountText = L"3";
  EXPECT_EQ(L"English: 5 entries | Words: 3", tStatusBarStateText(counts));
}

// A document opened from an interchange format says so, and a load that
// stopped early says the document is incomplete.
TEST(FrameTexts, TitleNamesTheFormatAndAnIncompleteLoad) {
  tsFrameTitleState s;
  s.appName = L"Nomyra";
  s.documentOpen = true;
  s.dataSourceName = L"/tmp/t.tbx";
  s.formatName = L"TBX";
  EXPECT_EQ(L"Nomyra - [/tmp/t.tbx] (TBX)", tBuildFrameTitle(s));
  s.incomplete = true;
  EXPECT_EQ(L"Nomyra - [/tmp/t.tbx] (TBX) (" + g_LocEngine.FindTranslation("DOC_WINDOWTITLE_INCOMPLETE") + L")",
            tBuildFrameTitle(s));
}

// A finished export names the file it wrote; a path holding "%s" goes in
// as it is.
TEST(FrameTexts, ExportDoneNamesTheFirstFileAndHowManyMore) {
  // The expectations below rest on the English wording, so a failed load or a changed text stops
  // the test here.
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
  ASSERT_EQ(L"Exported to %s", g_LocEngine.FindTranslation("EXPORT_DONE"));

  EXPECT_EQ(L"", tExportDoneText({}));
  // The path's own "%s" would be lost or filled in if the path were treated as a format.
  const std::wstring one = tExportDoneText({L"/tmp/a %s b.html"});
  EXPECT_NE(one.find(L"/tmp/a %s b.html"), std::wstring::npos) << tToUTF8(one);
  // Three files give the first path and "+2", the number of the others, which are not named.
  const std::wstring three = tExportDoneText({L"/tmp/A.html", L"/tmp/B.html", L"/tmp/C.html"});
  EXPECT_NE(three.find(L"/tmp/A.html (+2)"), std::wstring::npos) << tToUTF8(three);
  EXPECT_EQ(three.find(L"B.html"), std::wstring::npos);
}

// The status-bar and title texts in a translation's words: the file,
// port or numbers where its markers are (its "%%" one "%"), a translation
// without the marker still naming the file.
TEST(FrameTexts, StatusAndTitleTextsInATranslationsWords) {
  const struct {
    const char* key;
    const wchar_t* translation;
    // A function rather than a finished text, because the text has to be built while the row's
    // translation is in force.
    std::function<std::wstring()> make;
    const wchar_t* shown;
  } cases[] = {
      {"EXPORT_DONE", L"100%% fertig: %s exportiert", [] { return tExportDoneText({L"/tmp/a.html"}); },
       L"100% fertig: /tmp/a.html exportiert"},
      {"EXPORT_DONE", L"Exportiert:", [] { return tExportDoneText({L"/tmp/a.html"}); }, L"Exportiert: /tmp/a.html"},
      {"SERVER_STATUS_RUNNING_ON_PORT", L"Server l\u00E4uft (Port %u)", [] { return tServerStatusText(true, 8080); },
       L"Server l\u00E4uft (Port 8080)"},
      {"STATUS_DATABASE_CACHE", L"Zwischenspeicher %d%% (%ls von %d), ausgecheckt: %ls",
       [] {
         tsStatusBarState s;
         s.totalEntries = 1000;
         s.networkIO = true;
         s.ioTag = L"cached";
         s.ioStatus = {{L"numloaded", L"450"}, {L"numcheckouts", L"3"}};
         return tStatusBarStateText(s);
       },
       L"Zwischenspeicher 45% (450 von 1000), ausgecheckt: 3"},
      {"STATUS_WORDS", L"W\u00F6rter: %ls",
       [] {
         tsStatusBarState s;
         s.showWordCount = true;
         s.wordCountText = L"12";
         return tStatusBarStateText(s);
       },
       L"W\u00F6rter: 12"},
      {"DOC_WINDOWTITLE_LOW_POWER_MODE", L"[Stromsparmodus]",
       [] {
         tsFrameTitleState s;
         s.appName = L"Nomyra";
         s.lowPowerMode = true;
         return tBuildFrameTitle(s);
       },
       L"Nomyra [Stromsparmodus]"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop, so it ends with its round; the first two rows translate the same
    // key in different ways.
    const testsupport::tcScopedTranslation localised(c.key, c.translation);
    EXPECT_EQ(c.make(), c.shown) << c.key;
  }
}
