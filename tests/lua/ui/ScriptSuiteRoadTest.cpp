// The script suite of tests/data/scripts/api_suite.lua run by the program
// with --runluascript: on the shipped sample termbase and on a TBX termbase
// written here (whose importer stores each concept's first term as its
// headword). The suite walks the entries and prints the headwords the list
// shows, checks that counts and IDs are integers, changes a term, adds
// entries both ways, builds and applies filters and calls static
// functions in the dot form.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "fendcore/base/Text.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/model/Document.h"
#include "fendcore/script/Trust.h"
#include "frame/SampleTermbase.h"
#include "lua/ui/ScriptRoad.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

// The text of each log line printed with prefix, in order.
std::vector<std::string> PrintedWith(const std::string& log, const std::string& prefix) {
  std::vector<std::string> out;
  const std::string mark = "LUA print: " + prefix;
  for (size_t p = log.find(mark); p != std::string::npos; p = log.find(mark, p + 1)) {
    const size_t end = log.find('\n', p);
    out.push_back(log.substr(p + mark.size(), end - p - mark.size()));
  }
  return out;
}

const std::vector<std::string> kChecks = {
    "headwords are the ones the list shows",
    "counts, IDs and indexes are integers",
    "a changed term is the new headword in its sorted place",
    "an entry added by the new-entry command and by the node calls lists under its term",
    "a filter is built, applied and read back",
    "static functions take both forms",
};

// Runs the suite on the document; expects every check to pass and returns
// the headwords it printed, sorted.
std::vector<std::string> RunSuite(tcScriptRoad& road, const std::string& document) {
  std::string log;
  EXPECT_EQ(0, road.Run({document, "--runluascript", NOMYRA_TESTDATA_DIR "/scripts/api_suite.lua"}, &log));
  const std::string run = tcScriptRoad::ScriptSection(log, NOMYRA_TESTDATA_DIR "/scripts/api_suite.lua");
  EXPECT_FALSE(run.empty()) << log;
  EXPECT_EQ(PrintedWith(run, "FAIL "), std::vector<std::string>()) << run;
  EXPECT_EQ(PrintedWith(run, "PASS "), kChecks) << run;
  EXPECT_EQ(PrintedWith(run, "DONE "), std::vector<std::string>{"0"}) << run;
  std::vector<std::string> headwords = PrintedWith(run, "HEADWORD ");
  std::sort(headwords.begin(), headwords.end());
  return headwords;
}

}  // namespace

TEST(ScriptSuiteRoad, OnTheShippedSampleTermbase) {
  tcScriptRoad road;
  const std::string doc = road.CopySample("Sample.nomyra");
  ASSERT_FALSE(doc.empty());
  // The list shows each concept under its English term.
  tcDocument sample;
  tBuildSampleTermbase(&sample);
  std::vector<std::string> english;
  for (const std::wstring& line : tTermbaseConceptTerms(&sample)) {
    const std::string first = tToUTF8(line.substr(0, line.find(L';')));
    english.push_back(first.substr(first.find('=') + 1));
  }
  std::sort(english.begin(), english.end());
  ASSERT_EQ(12u, english.size());
  EXPECT_EQ(english, RunSuite(road, doc));
}

TEST(ScriptSuiteRoad, OnATBXTermbaseWithStoredHeadwords) {
  tcScriptRoad road;
  const std::string tbx = road.File("network.tbx");
  WriteFile(tbx,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<martif type=\"TBX\" xml:lang=\"en\">\n"
            "  <martifHeader><fileDesc><sourceDesc><p>written for the script suite</p></sourceDesc></fileDesc>"
            "</martifHeader>\n"
            "  <text><body>\n"
            "    <termEntry id=\"c1\"><langSet xml:lang=\"en\"><tig><term>broadband</term></tig></langSet>"
            "<langSet xml:lang=\"de\"><tig><term>Breitband</term></tig></langSet></termEntry>\n"
            "    <termEntry id=\"c2\"><langSet xml:lang=\"en\"><tig><term>network</term></tig><tig><term>net</term></tig>"
            "</langSet><langSet xml:lang=\"de\"><tig><term>Netzwerk</term></tig></langSet></termEntry>\n"
            "    <termEntry id=\"c3\"><langSet xml:lang=\"en\"><tig><term>router</term></tig></langSet>"
            "<langSet xml:lang=\"de\"><tig><term>Router</term></tig></langSet></termEntry>\n"
            "    <termEntry id=\"c4\"><langSet xml:lang=\"en\"><tig><term>bandwidth</term></tig></langSet>"
            "<langSet xml:lang=\"de\"><tig><term>Bandbreite</term></tig></langSet></termEntry>\n"
            "    <termEntry id=\"c5\"><langSet xml:lang=\"en\"><tig><term>latency</term></tig></langSet>"
            "<langSet xml:lang=\"de\"><tig><term>Latenz</term></tig></langSet></termEntry>\n"
            "  </body></text>\n"
            "</martif>\n");
  const std::vector<std::string> want = {"bandwidth", "broadband", "latency", "network", "router"};
  EXPECT_EQ(want, RunSuite(road, tbx));
}

// A style's script modifier comes with the document: it runs when the
// native document, opened from its file, is trusted, and only then.
TEST(ScriptSuiteRoad, ATrustedNativeDocumentsStyleModifierRuns) {
  tcScriptRoad road;
  const std::string doc = road.CopySample("Sample.nomyra");
  ASSERT_FALSE(doc.empty());
  const std::string saved = road.File("Modified.nomyra");
  const std::string add = road.File("add.lua");
  WriteFile(add,
            "local style = tApp():GetCurrentDoc():GetCurrentStyles():FindElementStyleByName('English')\n"
            "style.m_sLuaModifier = \"gCurrentStyle.sBeforeO = '[modified] '\"\n"
            "print('saved ' .. tostring(tApp():GetCurrentIO():SaveAs('" + saved + "') >= 0))\n");
  std::string log;
  ASSERT_EQ(0, road.Run({doc, "--runluascript", add}, &log));
  ASSERT_EQ(tcScriptRoad::PrintedAfter(log, "saved "), "true") << tcScriptRoad::ScriptSection(log, add);

  const std::string show = road.File("show.lua");
  WriteFile(show,
            "local cs = tFrameWindow():GetSelectedSectionWindow()\n"
            "local html = cs:GetEntryHTML(cs:GetLemmaListEntry(0))\n"
            "print('source ' .. tApp():GetCurrentIO():GetDatasource())\n"
            "print('modified ' .. tostring(html:find('[modified]', 1, true) ~= nil))\n");
  // Not trusted: the modifier does not run, and the log names the file.
  ASSERT_EQ(0, road.Run({saved, "--runluascript", show}, &log));
  const std::string source = tcScriptRoad::PrintedAfter(log, "source ");
  ASSERT_FALSE(source.empty()) << log;
  EXPECT_EQ(tcScriptRoad::PrintedAfter(log, "modified "), "false");
  EXPECT_NE(log.find("Script of untrusted document " + source + " not run"), std::string::npos) << log;

  // Trusted under the name alone (as an earlier version kept answers): what
  // the file now runs was never answered about, so it still does not run.
  const wxFileName store(tcLuaTrust::GetStorePath());
  ASSERT_TRUE(wxFileName::Mkdir(store.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
  WriteFile(tToUTF8(store.GetFullPath().ToStdWstring()), "Y\t" + source + "\n");
  ASSERT_EQ(0, road.Run({saved, "--runluascript", show}, &log));
  EXPECT_EQ(tcScriptRoad::PrintedAfter(log, "modified "), "false");

  // Trusted as it is (the answer remembered with what the file runs): the
  // modifier runs.
  {
    tcDocument d;
    d.CreateDoc(L"");
    tcHalvorFile io;
    io.AttachDoc(&d);
    ASSERT_GT(io.OpenDatasource(tFromUTF8(source)), 0);
    int counter = 0;
    while (io.LoadDictionary(counter) > 0) {
    }
    const tsTrustSubject subject = tDocumentTrustSubject(&d, &io);
    EXPECT_EQ(1u, subject.items.size()) << "the style's modifier";
    ASSERT_TRUE(tcLuaTrust::Remember(subject, true));
    io.DetachDoc();
  }
  ASSERT_EQ(0, road.Run({saved, "--runluascript", show}, &log));
  EXPECT_EQ(tcScriptRoad::PrintedAfter(log, "modified "), "true") << tcScriptRoad::ScriptSection(log, show);
}
