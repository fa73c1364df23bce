#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "../../common/protocol/ProtocolFixture.h"
#include "app/ParserSearch.h"
#include "app/SectionWindowOps.h"
#include "common/CommandRegistry.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/filter/Parser.h"
#include "fendcore/log/Log.h"
#include "support/ScopedTranslation.h"
#include "support/TestSupport.h"

namespace {

class ParserSearchTest : public ProtocolFixture {
 protected:
  void SetUp() override {
    ProtocolFixture::SetUp();
  }
};

TEST_F(ParserSearchTest, RuleLogBlock) {
  testsupport::TempDir dir;
  tWriteParserRuleLog(dir.wpath(), {L"root=Sense", L"Sense\u00e9"});
  const std::string text = testsupport::ReadFile(dir.file("zvFilterScriptLog.txt"));
  const std::string head =
      "\n\n#=============================================================================\n#\n# PARSERLOG\n# DATE: ";
  ASSERT_EQ(text.compare(0, head.size(), head), 0);
  const std::string tail =
      "\n#\n#----------------------------------------------------------------------start\nroot=Sense\nSense\xc3\xa9\n"
      "#----------------------------------------------------------------------end\n\n\n";
  ASSERT_GE(text.size(), head.size() + 19 + tail.size());
  EXPECT_EQ(text.substr(head.size() + 19), tail);  // "YYYY-MM-DD hh:mm:ss"
}

// A log the disk can't take (a write past the file size limit, or a folder
// that isn't there) is told once, in a warning message naming the file and
// as a line of the log, and again only after a write has succeeded in
// between.
TEST_F(ParserSearchTest, ARuleLogThatCannotBeWrittenIsToldOnce) {
  testsupport::TempDir dir;
  const std::wstring log = dir.wpath() + L"/zvFilterScriptLog.txt";
  ASSERT_TRUE(tWriteParserRuleLog(dir.wpath(), {L"root=Sense"}));
  const size_t before = kwVisibleWarningCount();
  {
    testsupport::FileSizeLimit limit(16);  // below the block already there
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(tWriteParserRuleLog(dir.wpath(), {L"root=Sense"}));
    EXPECT_FALSE(tWriteParserRuleLog(dir.wpath(), {L"root=Sense"}));
  }
  EXPECT_FALSE(tWriteParserRuleLog(dir.wpath() + L"/missing", {L"x"}));
  std::vector<std::wstring> told = Messages();
  ASSERT_EQ(1u, told.size());
  EXPECT_NE(std::wstring::npos, told[0].find(log)) << tToUTF8(told[0]);
  EXPECT_EQ(tMB_ICON_WARNING, services->messages->shown[0].style & tMB_ICON_MASK);
  std::vector<std::wstring> warned = kwVisibleWarnings(before);
  EXPECT_NE(warned.end(), std::find(warned.begin(), warned.end(), told[0])) << "the log keeps the line";

  ASSERT_TRUE(tWriteParserRuleLog(dir.wpath(), {L"root=Sense"}));
  EXPECT_FALSE(tWriteParserRuleLog(dir.wpath() + L"/missing", {L"x"}));
  told = Messages();
  ASSERT_EQ(2u, told.size());
  EXPECT_NE(std::wstring::npos, told[1].find(dir.wpath() + L"/missing/zvFilterScriptLog.txt"));
  warned = kwVisibleWarnings(before);
  EXPECT_NE(warned.end(), std::find(warned.begin(), warned.end(), told[1]));
}

// A link at the rule log's name in the documents folder (to a file of the
// user's, or leading nowhere) is not appended to: the rules are not
// recorded, the user is told which file and why, what the link leads to
// keeps its bytes, and nothing is made where a dangling one leads.
TEST_F(ParserSearchTest, ARuleLogNameThatIsALinkIsNeverWrittenThrough) {
  testsupport::TempDir dir, other;
  const std::string keep = other.file("keep.txt");
  testsupport::WriteFile(keep, "the user's own words\n");
  ASSERT_TRUE(tWriteParserRuleLog(other.wpath(), {L"root=Sense"}));  // no failure told before
  const std::string log = dir.file("zvFilterScriptLog.txt");
  for (const std::string& target : {keep, other.file("nowhere.txt")}) {
    SCOPED_TRACE(target);
    std::remove(log.c_str());
    ASSERT_EQ(0, ::symlink(target.c_str(), log.c_str()));
    const size_t before = Messages().size();
    EXPECT_FALSE(tWriteParserRuleLog(dir.wpath(), {L"root=Sense"}));
    const std::vector<std::wstring> told = Messages();
    ASSERT_EQ(before + 1, told.size());
    EXPECT_EQ(0u, told.back().find(L"The parse rules' log " + tFromUTF8(log) + L" is a link or no plain file"))
        << tToUTF8(told.back());
    ASSERT_TRUE(tWriteParserRuleLog(other.wpath(), {L"root=Sense"}));
  }
  EXPECT_EQ("the user's own words\n", testsupport::ReadFile(keep));
  EXPECT_NE(0, ::access(other.file("nowhere.txt").c_str(), F_OK));
}

TEST_F(ParserSearchTest, HelpTextFrame) {
  const std::wstring help = tParserSearchHelpText();
  // rfind with position 0 can match at the start alone, so this tests the beginning of the text.
  EXPECT_EQ(help.rfind(L"Enter script (see help for guidance on syntax).\r\nThis parser-based-search", 0), 0u);
  const std::wstring end = L"root=TE\r\naction:TE=SetAttribute,TE,\"hello, world\"";
  ASSERT_GT(help.size(), end.size());
  EXPECT_EQ(help.substr(help.size() - end.size()), end);
  EXPECT_NE(help.find(L"root=Sense,Subentry,nil\r\n\r\nA list"), std::wstring::npos);
}

TEST_F(ParserSearchTest, DialogAndCancelling) {
  tcEntry* e = AddEntry(L"w");
  tcNode* s = Add(e, sense, L"x");
  struct tcWindows : tiSectionWindows {
    const char* ImplementationName() const override { return "test"; }
    bool TakeFilter(tcFilter* f, const tcNode*, const tsCommandContext&) override {
      applied = f;
      return true;
    }
    tcFilter* applied = nullptr;
  };
  auto windows = std::make_shared<tcWindows>();
  tcScopedService<tiSectionWindows> scope(windows);
  tcFilter* const& applied = windows->applied;
  tcParserAnalyzer analyzer;
  std::wstring proposed, help;
  services->messages->formAnswer = [&](std::vector<tcTextInputField>& fields, const std::wstring& note,
                                       const std::wstring&, const std::wstring&) {
    proposed = fields.at(0).m_sDefault.ToStdWstring();
    help = note;
    return false;  // cancelled
  };
  tFilterParserMatches(analyzer, L"FindAllMatching", &doc, s, L"UseDialog", tsCommandContext());
  EXPECT_EQ(proposed, L"root=elem:Sense");
  EXPECT_EQ(help, tParserSearchHelpText());
  EXPECT_EQ(analyzer.Get(), nullptr);
  EXPECT_EQ(applied, nullptr);
  tFilterParserMatches(analyzer, L"FindAllMatching", &doc, s, L"", tsCommandContext());  // the rules file chooser is cancelled
  EXPECT_EQ(services->files->wildcards, std::vector<std::wstring>{L"*.txt|*.txt"});
  EXPECT_EQ(analyzer.Get(), nullptr);

  // A rules file the loader rejects: no filter, no rule log.
  testsupport::TempDir dir;
  tFilterParserMatches(analyzer, L"FindAllMatching", &doc, s, dir.wpath() + L"/no-such-rules.txt", tsCommandContext());
  EXPECT_EQ(applied, nullptr);
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages()[0].rfind(L"There were errors loading the parse rules, check the warning log window for details",
                                0),
            0u);

  // The analyzer keeps the file its rules were taken from.
  ASSERT_NE(analyzer.Get(), nullptr);
  EXPECT_EQ(analyzer.GetRulesFile(), dir.wpath() + L"/no-such-rules.txt");
  // Rules from the dialog have no file: their reload leaves the analyzer alone.
  analyzer.Set(std::make_unique<tcFilterParser>(), std::wstring());
  tcFilterParser* const fromDialog = analyzer.Get();
  tReloadParserAnalyzerRules(analyzer, &doc);
  EXPECT_EQ(analyzer.Get(), fromDialog);

  // The analyzer goes with its document.
  Evt_DeleteDoc.Trigger(nullptr, &doc);
  EXPECT_EQ(analyzer.Get(), nullptr);
}

namespace {
// Rules files that fail: twelve.txt, twelve lines without "=" (the load);
// empty-rule.txt, a rule left empty (the preparation).
void WriteFailingRules(const testsupport::TempDir& dir) {
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += "Sense\n";
  testsupport::WriteFile(dir.file("twelve.txt"), twelve);
  testsupport::WriteFile(dir.file("empty-rule.txt"), "root=\n");
}
}  // namespace

// Rules that fail to load or to prepare say so in a message that carries the
// errors themselves below its sentence (the first ten, then how many more),
// and each error is still a line of the log.
TEST_F(ParserSearchTest, RuleErrorsAreInTheMessageAndTheLog) {
  tcEntry* e = AddEntry(L"w");
  tcNode* s = Add(e, sense, L"x");
  testsupport::TempDir dir;
  WriteFailingRules(dir);
  const std::wstring missing = dir.wpath() + L"/no-such-rules.txt";
  const std::wstring loading = L"There were errors loading the parse rules, check the warning log window for details";
  const std::wstring prepping = L"There were errors prepping the parse rules, check the warning log window for details";
  std::wstring firstTen;
  for (int i = 1; i <= 10; ++i) firstTen += L"\nline " + std::to_wstring(i) + L": no \"=\"";
  const struct {
    std::wstring file, message;
    std::vector<std::wstring> logged;
  } cases[] = {
      {missing, loading + L"\n\ncannot read rules file " + missing,
       {L"PARSE-RULES-LOAD-ERROR:cannot read rules file " + missing}},
      {dir.wpath() + L"/twelve.txt", loading + L"\n" + firstTen + L"\n... and 2 more",
       {L"PARSE-RULES-LOAD-ERROR:line 1: no \"=\"", L"PARSE-RULES-LOAD-ERROR:line 12: no \"=\""}},
      {dir.wpath() + L"/empty-rule.txt", prepping + L"\n\nrule \"root\" is empty",
       {L"PARSE-RULES-PREP-ERROR:rule \"root\" is empty"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.file));
    tcParserAnalyzer analyzer;
    const size_t shown = Messages().size();
    const size_t before = kwVisibleWarningCount();
    tFilterParserMatches(analyzer, L"FindAllMatching", &doc, s, c.file, tsCommandContext());
    ASSERT_EQ(Messages().size(), shown + 1);
    EXPECT_EQ(Messages().back(), c.message);
    const std::vector<std::wstring> warned = kwVisibleWarnings(before);
    for (const std::wstring& line : c.logged)
      EXPECT_NE(std::find(warned.begin(), warned.end(), line), warned.end()) << tToUTF8(line);
  }
}

}  // namespace

// The messages' sentences and the count of the errors left out come from
// the interface catalogue; the errors themselves follow as before.
TEST_F(ParserSearchTest, RuleErrorMessagesSpeakTheCatalogue) {
  tcEntry* e = AddEntry(L"w");
  tcNode* s = Add(e, sense, L"x");
  testsupport::TempDir dir;
  WriteFailingRules(dir);
  const testsupport::tcScopedTranslation german({
      {"PARSE_RULES_NOT_LOADED", L"Die Regeln lie\u00dfen sich nicht laden."},
      {"PARSE_RULES_NOT_PREPARED", L"Die Regeln lie\u00dfen sich nicht vorbereiten."},
      {"PARSE_RULES_ERRORS_MORE", L"... und %ls weitere"},
  });
  const struct {
    std::wstring file, begins, ends;
  } cases[] = {
      {dir.wpath() + L"/twelve.txt", L"Die Regeln lie\u00dfen sich nicht laden.\n\nline 1: ", L"\n... und 2 weitere"},
      {dir.wpath() + L"/empty-rule.txt", L"Die Regeln lie\u00dfen sich nicht vorbereiten.\n\n", L"\"root\" is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.file));
    tcParserAnalyzer analyzer;
    const size_t shown = Messages().size();
    tFilterParserMatches(analyzer, L"FindAllMatching", &doc, s, c.file, tsCommandContext());
    ASSERT_EQ(Messages().size(), shown + 1);
    const std::wstring told = Messages().back();
    EXPECT_EQ(0u, told.find(c.begins)) << tToUTF8(told);
    EXPECT_TRUE(told.size() >= c.ends.size() && told.compare(told.size() - c.ends.size(), c.ends.size(), c.ends) == 0)
        << tToUTF8(told);
  }
}
