/*
 * Tests a set of mostly independent services: snapshots, the widget tree, module loading, text
 * converters, the search for external tools, memory figures and the memory cache. Files live in
 * temporary folders, and small shell scripts take the place of converter programs so that failures
 * can be produced at will. Some state is shared by the whole process, namely the log, PATH,
 * g_ExternalTools and the cache budget, so tests that change PATH or the budget set them again
 * before they end.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <hunspell.h>
#include <sys/stat.h>

#include <thread>
#include <vector>

#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/Converters.h"
#include "fendcore/misc/ExternalTools.h"
#include "fendcore/misc/MemoryCache.h"
#include "fendcore/misc/MemoryInfo.h"
#include "fendcore/misc/ModuleManager.h"
#include "fendcore/misc/Snapshots.h"
#include "fendcore/misc/Widgets.h"
#include "support/TestSupport.h"

TEST(Snapshots, StoreAndPauseCounting) {
  tcSnapshots s;
  EXPECT_FALSE(s.Paused());
  EXPECT_TRUE(s.CreateSnapshot(7, "<p>a</p>", L"html", L"Original"));
  EXPECT_TRUE(s.CreateSnapshot(7, "<p>b</p>", L"html", L"Original"));  // replaces
  std::string text;
  EXPECT_TRUE(s.GetSnapshot(7, text));
  EXPECT_EQ("<p>b</p>", text);
  EXPECT_FALSE(s.GetSnapshot(8, text));
  // A failed lookup empties the text, which still held "<p>b</p>" from the call before, so a
  // caller cannot take an old snapshot for the one asked for.
  EXPECT_EQ("", text);

  // Each step: pause (+1), unpause (-1) or a direct write; then whether
  // creation is possible.
  struct {
    char op;
    // The value expected after the step. The second '-' at zero must stay at zero; if it went to
    // -1, the '+' after it would give 0 and leave creation unpaused.
    int counter;
    bool paused;
  } steps[] = {{'+', 1, true}, {'+', 2, true}, {'-', 1, true}, {'-', 0, false},
               {'-', 0, false}, {'+', 1, true}, {'=', 0, false}, {'=', 3, true}};
  for (const auto& st : steps) {
    if (st.op == '+') s.Pause();
    if (st.op == '-') s.Unpause();
    // The counter is a plain field that can be written directly, and Paused has to follow it: 3
    // pauses at once, 0 ends any number of nested pauses.
    if (st.op == '=') s.m_nPauseCounter = st.counter;
    EXPECT_EQ(st.counter, s.m_nPauseCounter);
    EXPECT_EQ(st.paused, s.Paused());
    EXPECT_EQ(!st.paused, s.CreateSnapshot(9, "x", L"html", L"Original"));
    EXPECT_EQ(!st.paused, s.HaveSnapshot(9));
    // Without this, a snapshot made in an unpaused step would still be there in the next paused
    // one and HaveSnapshot would be true.
    s.ClearSnapshot(9);
  }
  EXPECT_TRUE(s.HaveSnapshot(7));
  s.ClearSnapshot(7);
  EXPECT_FALSE(s.HaveSnapshot(7));
}

namespace {
// Records its drawing, destruction and deletion in a list shared with the other widgets, so that
// one comparison checks both what happened and in which order. With m_again set it asks for
// another redraw from within its own drawing.
struct TestWidget : tcWidget {
  TestWidget(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
  ~TestWidget() override { m_log.push_back("delete " + m_name); }
  void RedrawWidget() override {
    m_log.push_back("draw " + m_name);
    if (m_again) m_bRedraw = true;
  }
  void DestroyWidget() override { m_log.push_back("destroy " + m_name); }
  // A reference, written to even by the destructor, so the list must outlive the widgets.
  std::vector<std::string>& m_log;
  std::string m_name;
  bool m_again = false;
};
}  // namespace

TEST(Widgets, RedrawPassAndReset) {
  // Declared before the manager, so it is still there when the manager goes.
  std::vector<std::string> log;
  tcHTMLWidgetManager mgr;
  // The manager takes ownership of these through AddWidget, and c belongs to b through AddChild.
  // The test deletes none of them; Reset does, as the "delete" entries show.
  auto* a = new TestWidget(log, "a");
  auto* b = new TestWidget(log, "b");
  auto* c = new TestWidget(log, "c");
  mgr.AddWidget(a, "wp_1");
  mgr.AddWidget(b, "wp_2");
  b->AddChild(c);
  // A null widget registers nothing, not even its element ID, whereas AddElementID makes an ID
  // known without a widget.
  mgr.AddWidget(nullptr, "wp_3");
  mgr.AddElementID("wp_4");
  // Counts a and b; c hangs below b and was not added to the manager itself.
  EXPECT_EQ(2u, mgr.GetNumWidgets());
  EXPECT_TRUE(mgr.HasElementID("wp_4"));
  EXPECT_FALSE(mgr.HasElementID("wp_3"));
  EXPECT_EQ(std::vector<tcWidget*>{b}, mgr.GetWidgets("wp_2"));

  tcWidget* root = mgr.GetRootWidget();
  EXPECT_FALSE(root->TreeRequiresRedraw());
  c->m_bRedraw = a->m_bRedraw = true;
  c->m_again = true;  // marks itself again while drawing
  EXPECT_TRUE(root->TreeRequiresRedraw());
  // The pass goes down through b, which is not marked and is not drawn, to reach its marked child
  // c.
  root->TreeRedraw();
  EXPECT_EQ((std::vector<std::string>{"draw a", "draw c"}), log);
  EXPECT_FALSE(a->m_bRedraw);
  // This holds only if a widget's mark is cleared before it draws. Cleared afterwards, the request
  // c made while drawing would be lost; drawn again at once, c would keep the pass from ending.
  EXPECT_TRUE(root->TreeRequiresRedraw());  // c waits for the next pass

  log.clear();
  // DestroyWidget comes before deletion for each widget, while the object is still whole and its
  // override can run.
  mgr.Reset();
  // A child goes with its parent, after the parent's own destructor body.
  EXPECT_EQ((std::vector<std::string>{"destroy a", "delete a", "destroy b", "delete b", "destroy c", "delete c"}),
            log);
  EXPECT_EQ(0u, mgr.GetNumWidgets());
  EXPECT_FALSE(mgr.HasElementID("wp_4"));
  // The root itself survives Reset: the pointer fetched before it is still valid and now has an
  // empty tree.
  EXPECT_FALSE(root->TreeRequiresRedraw());
}

TEST(ModuleManager, LoadsGoodModulesAndLogsBrokenOnes) {
  testsupport::TempDir dir;
  // Any real shared object serves as a module: take the spell-checking library.
  Dl_info info{};
  // dladdr names the file that holds Hunspell_create, which spares the test from building a module
  // of its own.
  ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&Hunspell_create), &info) && info.dli_fname);
  testsupport::WriteFile(dir.file("good.zvplugin"), testsupport::ReadFile(info.dli_fname));
  testsupport::WriteFile(dir.file("broken.zvplugin"), "not a library");
  testsupport::WriteFile(dir.file("other.so"), "ignored");
  // A folder with a module's extension must be passed over without a message, as the check for a
  // single failure line below requires.
  mkdir(dir.file("folder.zvplugin").c_str(), 0700);
  std::wstring logPath = tFromUTF8(dir.file("log.txt"));
  ASSERT_TRUE(kwLogInit(logPath));
  {
    tcModuleManager mm;
    EXPECT_EQ(1, mm.LoadModules(dir.wpath()));
    EXPECT_EQ(1u, mm.GetNumModules());
    EXPECT_EQ(tFromUTF8(dir.file("good.zvplugin")), mm.GetModulePaths().at(0));
    EXPECT_EQ(0, mm.LoadModules(dir.wpath() + L"/missing"));
    mm.CleanUp();
    EXPECT_EQ(0u, mm.GetNumModules());
  }
  kwLogDone();
  std::string log = testsupport::ReadFile(dir.file("log.txt"));
  std::string line = "Failed to load module: \"" + dir.file("broken.zvplugin") + "\"";
  size_t at = log.find(line);
  EXPECT_NE(std::string::npos, at) << log;
  // Searching on from just past the first match finds a second failure of whatever file, so
  // other.so and the folder must not have been reported.
  EXPECT_EQ(std::string::npos, log.find("Failed to load", at + 1)) << log;
}

TEST(Converters, SubtitlesAndCharacterReferences) {
  testsupport::TempDir dir;
  // The sample mixes the awkward cases: a byte order mark, both kinds of line end, a spare blank
  // line, and a last line without an end. The second subtitle's text is "42", which must not be
  // dropped as if it were a subtitle number.
  testsupport::WriteFile(dir.file("a.srt"),
                         "\xEF\xBB\xBF" "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\nthere\r\n\r\n"
                         "2\r\n00:00:03,000 --> 00:00:04,000\r\n42\r\n\r\n\r\n3\n00:00:05,000 --> 00:00:06,000\nBye");
  ASSERT_TRUE(tSRTToText(tFromUTF8(dir.file("a.srt")), tFromUTF8(dir.file("a.txt"))));
  EXPECT_EQ("Hello\nthere\n\n42\n\nBye\n", testsupport::ReadFile(dir.file("a.txt")));
  EXPECT_FALSE(tSRTToText(tFromUTF8(dir.file("missing.srt")), tFromUTF8(dir.file("b.txt"))));

  struct {
    const wchar_t* in;
    const wchar_t* out;
  } refs[] = {
      {L"a &amp; b &lt;c&gt; &quot;d&quot;", L"a & b <c> \"d\""},
      {L"&#65;&#x42;&#X43;&eacute;&nbsp;&hellip;", L"ABCé\u00A0…"},
      {L"&#x1F600;", L"\U0001F600"},
      {L"&#0; &#xD800; &#x110000; &#12a; &bogus; & ; &amp", L"&#0; &#xD800; &#x110000; &#12a; &bogus; & ; &amp"},
      {L"&&amp;;", L"&&;"},
      {L"", L""},
  };
  // Replaced text is not read again: in "&&amp;;" the first & stays, "&amp;" becomes &, and the
  // last semicolon stays, giving "&&;". References that are unknown, malformed, unterminated or
  // outside the valid characters remain as written.
  for (const auto& r : refs) EXPECT_EQ(r.out, tUnescapeHTMLCharacters(nullptr, r.in));
  EXPECT_EQ(L"", tUnescapeHTMLCharacters(nullptr, nullptr));

  // Without the converter program nothing converts.
  tcConverterCalibre none;
  // InitConverterCalibre was not called on this object, so it has no program to run and reports
  // failure.
  EXPECT_FALSE(none.EPUBToText(L"a.epub", L"a.txt"));
}

// The e-book converter names its output format by the file's extension and
// writes that file as it goes. Whatever it does, the only file of the
// folder that changes is the target, and that one only when a text was
// made: "<target>.txt" beside it stays, and a conversion that fails or is
// cut leaves the target's bytes as they were.
TEST(Converters, EbookConverterWritesOnlyTheTarget) {
  testsupport::TempDir bin;
  // The script's folder comes first, so it is found ahead of an installed converter of the same
  // name.
  testsupport::ScopedEnv path("PATH", bin.path() + ":/usr/bin:/bin");
  const struct {
    const char* name;
    const char* script;  // the converter's body; $2 is the file it is to write
    const char* target;
    bool converts;
  } cases[] = {
      {"no .txt ending", "printf 'the book' > \"$2\"", "book.dat", true},
      {"a .txt target", "printf 'the book' > \"$2\"", "book.txt", true},
      {"fails", "exit 3", "book.txt", false},
      {"cut half-way", "printf 'the bo' > \"$2\"; exit 1", "book.txt", false},
      {"writes nothing", "exit 0", "book.dat", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFile(bin.file("ebook-convert"), std::string("#!/bin/sh\n") + c.script + "\n");
    chmod(bin.file("ebook-convert").c_str(), 0700);
    tcConverterCalibre converter;
    // Done anew in each round, after the script has been written and made executable, since this
    // is what looks the program up.
    ASSERT_TRUE(converter.InitConverterCalibre());
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.file("book.epub"), "epub");
    testsupport::WriteFile(dir.file(c.target), "old text");
    // Stands where a converter that needs a .txt ending might put its output by simply appending
    // one to the target's name.
    testsupport::WriteFile(dir.file(std::string(c.target) + ".txt"), "a file of the user's");
    EXPECT_EQ(c.converts, converter.EPUBToText(tFromUTF8(dir.file("book.epub")), tFromUTF8(dir.file(c.target))));
    EXPECT_EQ(c.converts ? "the book" : "old text", testsupport::ReadFile(dir.file(c.target)));
    EXPECT_EQ("a file of the user's", testsupport::ReadFile(dir.file(std::string(c.target) + ".txt")));
    std::vector<std::wstring> files;
    tFindAllFilesW(files, tFromUTF8(dir.path()), L"*");
    // The book, the target and its neighbour. A fourth file would be an intermediate one left
    // behind, which must not happen after a failure either.
    EXPECT_EQ(3u, files.size());
  }
}

TEST(Converters, PDFToTextWhenInstalled) {
  if (tFindPDFToTextProgram().empty()) NOMYRA_SKIP_WITHOUT("pdftotext (poppler-utils)");
  testsupport::TempDir dir;
  // A one-page PDF; the converter rebuilds the missing cross-reference table.
  testsupport::WriteFile(dir.file("a.pdf"),
                         "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                         "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                         "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 100]/Contents 4 0 R"
                         "/Resources<</Font<</F1 5 0 R>>>>>>endobj\n"
                         "4 0 obj<</Length 42>>stream\nBT /F1 18 Tf 10 40 Td (Hello Nomyra) Tj ET\nendstream endobj\n"
                         "5 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\n"
                         "trailer<</Root 1 0 R>>\n%%EOF\n");
  ASSERT_TRUE(tConvertPDFToText(tFromUTF8(dir.file("a.pdf")), tFromUTF8(dir.file("a.txt"))));
  EXPECT_NE(std::string::npos, testsupport::ReadFile(dir.file("a.txt")).find("Hello Nomyra"));
  EXPECT_FALSE(tConvertPDFToText(tFromUTF8(dir.file("missing.pdf")), tFromUTF8(dir.file("b.txt"))));
}

// pdftotext truncates its output file as it starts: a PDF it can't read
// all of (a broken or locked file) would leave the target cut or empty.
// The target changes only when the whole text is there.
TEST(Converters, PDFToTextLeavesTheTargetUntilTheTextIsWhole) {
  // The script is handed over by its full path in the longer form of tConvertPDFToText, so PATH
  // plays no part and pdftotext need not be installed.
  testsupport::TempDir dir;
  const struct {
    const char* name;
    const char* script;  // $3 is the PDF, $4 the file to write
    bool converts;
  } cases[] = {
      {"converts", "printf 'the text' > \"$4\"", true},
      {"cut half-way", "printf 'the te' > \"$4\"; exit 1", false},
      {"writes nothing", "exit 0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFile(dir.file("pdftotext"), std::string("#!/bin/sh\n") + c.script + "\n");
    chmod(dir.file("pdftotext").c_str(), 0700);
    testsupport::WriteFile(dir.file("a.pdf"), "%PDF-1.4\n");
    testsupport::WriteFile(dir.file("a.txt"), "old text");
    std::string out, err;
    int rc = 0;
    // An exit code of 0 is not enough for success: the script that writes nothing ends with 0, yet
    // the call must return false and keep the old text.
    EXPECT_EQ(c.converts, tConvertPDFToText(tFromUTF8(dir.file("a.pdf")), tFromUTF8(dir.file("a.txt")),
                                            tFromUTF8(dir.file("pdftotext")), out, err, rc));
    EXPECT_EQ(c.converts ? "the text" : "old text", testsupport::ReadFile(dir.file("a.txt")));
  }
}

TEST(ExternalTools, FoundInFolderOrOnPath) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("xmllint"), "#!/bin/sh\n");
  testsupport::WriteFile(dir.file("xsltproc"), "#!/bin/sh\n");
  chmod(dir.file("xmllint").c_str(), 0700);  // xsltproc stays not executable
  testsupport::ScopedEnv path("PATH", dir.path() + ":relative/bin");
  EXPECT_EQ(tFromUTF8(dir.file("xmllint")), tFindProgramOnPath(L"xmllint"));
  EXPECT_EQ(L"", tFindProgramOnPath(L"xsltproc"));
  // The last argument says whether PATH is searched when the folder has no such tool: with
  // /nonexistent as the folder, false finds nothing and true finds the one on PATH.
  EXPECT_EQ(tFromUTF8(dir.file("xmllint")), tAutoSearchForTool(dir.wpath(), L"xmllint", false));
  EXPECT_EQ(L"", tAutoSearchForTool(L"/nonexistent", L"xmllint", false));
  EXPECT_EQ(tFromUTF8(dir.file("xmllint")), tAutoSearchForTool(L"/nonexistent", L"xmllint", true));
  EXPECT_EQ(L"", tAutoSearchForTool(dir.wpath(), L"../xmllint", true));
  tInitExternalTools(L"");
  // Checked before the lookup below, because operator[] on a map adds a missing key and would hide
  // that the tool had no entry.
  EXPECT_EQ(2u, g_ExternalTools.size());
  // A tool that was not found keeps its entry with an empty path.
  EXPECT_EQ(L"", g_ExternalTools[L"xsltproc"]);
}

TEST(MemoryInfo, StatusFigures) {
  tsProcessMemory m;
  ASSERT_TRUE(tcProcessMemoryInfo::ParseStatus(
      "Name:\tx\nVmPeak:\t  9000 kB\nVmHWM:\t  2048 kB\nVmRSS:\t  1024 kB\nVmSwap:\t 3 kB\n", m));
  // The status text gives kB and the figures are in bytes: 1024 kB becomes 1024 * 1024.
  EXPECT_EQ(1024u * 1024, m.workingSet);
  EXPECT_EQ(2048u * 1024, m.peakWorkingSet);
  EXPECT_EQ(3u * 1024, m.pagefileUsage);
  EXPECT_GE(m.peakPagefileUsage, m.pagefileUsage);
  // Names must match from the start of a line. "XVmRSS" contains the wanted name but is a
  // different field, so no resident size is found and parsing fails.
  EXPECT_FALSE(tcProcessMemoryInfo::ParseStatus("Name:\tx\nXVmRSS:\t1 kB\n", m));
  ASSERT_TRUE(tcProcessMemoryInfo::CanGetMemUsageInfo());
  ASSERT_TRUE(tcProcessMemoryInfo::GetMemUsageInfo(m));
  EXPECT_GT(m.workingSet, 0u);
  // Compares two figures from one reading; exact values cannot be expected of a live process.
  EXPECT_GE(m.peakWorkingSet, m.workingSet);
}

TEST(MemoryCache, LeastRecentlyUsedGoFirst) {
  tcMemoryCache cache(100);
  EXPECT_TRUE(cache.AddCachedItem(1, L"one", 40, true));
  EXPECT_TRUE(cache.AddCachedItem(2, L"two", 40, true));
  EXPECT_FALSE(cache.AddCachedItem(2, L"TWO", 40, false));  // kept
  EXPECT_EQ(L"two", *cache.GetCachedItem(2));
  // Reading an item counts as use. Item 2 was read just before, so this makes 2 the oldest and the
  // next one to go.
  ASSERT_TRUE(cache.GetCachedItem(1));  // 1 is now the most recently used
  // 80 are in use and 40 more would make 120, over the limit of 100. Dropping item 2 brings it to
  // 40 + 40 = 80.
  EXPECT_TRUE(cache.AddCachedItem(3, L"three", 40, true));
  EXPECT_FALSE(cache.HaveCachedItem(2));
  EXPECT_TRUE(cache.HaveCachedItem(1));
  EXPECT_EQ(80u, cache.GetMemoryUsage());
  // Larger than the whole cache, so no eviction could make it fit; it is refused without giving up
  // the two items held.
  EXPECT_FALSE(cache.AddCachedItem(4, L"huge", 101, true));
  EXPECT_EQ(2u, cache.GetNumItems());
  EXPECT_EQ(100u, cache.GetMaxMemoryUsage());

  // The shared budget: a second cache makes room only from its own items.
  tcMemoryCache::SetProcessBudget(120);
  tcMemoryCache other(100);
  EXPECT_TRUE(other.AddCachedItem(1, L"x", 40, true));
  // The first cache holds 80 and this one 40. Even without its own item it would come to 80 + 50 =
  // 130, over 120, so the addition is refused and the item stays, as the usage of 120 shows.
  EXPECT_FALSE(other.AddCachedItem(2, L"y", 50, true));
  EXPECT_EQ(120u, tcMemoryCache::GetProcessUsage());
  // The budget belongs to the process and would otherwise carry the 120 into later tests.
  tcMemoryCache::SetProcessBudget(0);
  cache.Clear();
  other.RemoveCachedItem(1);
  // Clearing a cache and removing a single item must both give their share back to the common
  // total.
  EXPECT_EQ(0u, tcMemoryCache::GetProcessUsage());
}

TEST(MemoryCache, ConcurrentUse) {
  tcMemoryCache cache(1000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&cache, t] {
      for (int i = 0; i < 2000; ++i) {
        // Each thread has 50 keys of its own, such as 100 to 149 for thread 1. Four threads make
        // 200 items of 10, twice the limit, so items are evicted while others are read.
        uint64_t h = static_cast<uint64_t>(t * 100 + i % 50);
        cache.AddCachedItem(h, std::wstring(10, L'a' + t), 10, true);
        // Flipping the lowest bit gives the neighbouring key, such as 101 for 100. It may not be
        // added yet or be evicted already, hence the check. Another thread can also evict it after
        // this call, so the result must keep the text alive by itself.
        auto item = cache.GetCachedItem(h ^ 1);
        if (item) EXPECT_EQ(10u, item->size());
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_LE(cache.GetMemoryUsage(), 1000u);
  // Each item costs 10, so a total that drifted from the items through a race shows up here.
  EXPECT_EQ(cache.GetNumItems() * 10, cache.GetMemoryUsage());
}
