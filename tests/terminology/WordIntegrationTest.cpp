// The word-processor integration without its window: the sentence parser,
// the phrases around the caret, the placement, the link rewriting and the
// tick with a fake word source.
#include <gtest/gtest.h>

#include "fendcore/app/StressTestState.h"
#include "fendcore/model/Document.h"
#include "fendcore/styles/Styles.h"
#include "terminology/WordIntegration.h"

namespace {

class FakeWordSource : public tiWordSource {
 public:
  bool Init() override { return true; }
  bool IsInitialised() const override { return true; }
  bool GetWordText(std::vector<std::wstring>& words, std::wstring& s, int& start, int& end, int& caret) override {
    ++calls;
    if (!reachable) return false;
    words.push_back(word);
    s = sentence;
    start = sentence.empty() ? -1 : 100;
    end = sentence.empty() ? -1 : 100 + static_cast<int>(sentence.size());
    caret = sentence.empty() ? -1 : caretAt;
    return true;
  }
  bool InsertText(const std::wstring& text) override {
    inserted.push_back(text);
    return true;
  }
  std::wstring word, sentence;
  int caretAt = -1;
  bool reachable = true;
  int calls = 0;
  std::vector<std::wstring> inserted;
};

}  // namespace

TEST(WordIntegration, SentenceParserFindsTheWordAtTheCaret) {
  CSentenceParser p;
  p.Parse(L"the big dog", 5);
  EXPECT_EQ(p.m_aWords, (std::vector<std::wstring>{L"the", L"big", L"dog"}));
  EXPECT_EQ(p.m_nCurrentWord, 1);
  p.Parse(L"the big dog", 3);  // on the blank
  EXPECT_EQ(p.m_nCurrentWord, -1);
}

TEST(WordIntegration, PhrasesAroundTheCurrentWord) {
  const std::vector<std::wstring> words = {L"a", L"b", L"c", L"d"};
  std::vector<std::wstring> got;
  for (const tsWordPhrase& p : tWordPhrases(words, 1)) got.push_back(p.kind + L":" + p.text);
  EXPECT_EQ(got, (std::vector<std::wstring>{L"L:a b", L"BOTH:a b c", L"BOTH:a b c d", L"R:b c", L"R:b c d"}));
  EXPECT_TRUE(tWordPhrases({L"alone"}, 0).empty());
  std::vector<std::wstring> many(30, L"w");
  const std::vector<tsWordPhrase> capped = tWordPhrases(many, 15);
  EXPECT_EQ(capped.size(), 10u + 10u * 10u + 10u);  // at most 10 words on each side
}

TEST(WordIntegration, PlacementInTheWorkArea) {
  const struct {
    int x, y, w, h, left, top, right, bottom;
    tsWordRect want;
  } cases[] = {
      {-1, -1, -1, -1, 0, 0, 1280, 1024, {960, 824, 320, 200}},      // bottom right
      {-1, -1, 400, 300, 0, 40, 1280, 1024, {880, 40, 400, 300}},    // task bar at the top
      {-1, -1, 400, 300, 60, 0, 1280, 1024, {60, 724, 400, 300}},    // task bar at the left
      {1280, 10, 400, 300, 0, 0, 1280, 1024, {880, 724, 400, 300}},  // at the right edge: a corner
      {100, 100, 20, 500, 0, 0, 1280, 1024, {100, 100, 320, 500}},   // too narrow: 320
      {100, 100, 400, 10, 0, 0, 1280, 1024, {100, 100, 400, 200}},   // too low: 200
      {1200, 900, 400, 300, 0, 0, 1280, 1024, {1200, 900, 80, 124}}, // cut to end inside
  };
  for (const auto& c : cases) {
    const tsWordRect r = tPlaceWordWindow(c.x, c.y, c.w, c.h, c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(r, c.want) << c.x << "," << c.y << " " << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
}

TEST(WordIntegration, EntryLinksCarryTheirSectionAndEntry) {
  EXPECT_EQ(tRewriteWordLinks("<a href=\"plov://A12\">x</a><a href=\"plov://L:7\">", 3, 42),
            "<a href=\"plov://[3]L[42]A12\">x</a><a href=\"plov://[3]L:7\">");
  int section = -1;
  uint32_t entry = 0;
  std::wstring rest;
  ASSERT_TRUE(tParseWordSectionLink(L"plov://[12]L[42]A12", section, entry, rest));
  EXPECT_EQ(section, 12);
  EXPECT_EQ(entry, 42u);
  EXPECT_EQ(rest, L"plov://A12");
  EXPECT_FALSE(tParseWordSectionLink(L"plov://OPEN/", section, entry, rest));
}

TEST(WordIntegration, TickRebuildsOnlyOnChangeAndShowsMatches) {
  FakeWordSource source;
  tcWordLookup lookup(&source);
  std::vector<std::wstring> searched;
  size_t results = 0;
  lookup.Search = [&](const std::wstring& text, std::vector<tsWordMatch>& matches) {
    searched.push_back(text);
    for (size_t i = 0; i < results; ++i) {
      tsWordMatch m;
      m.doc = reinterpret_cast<const tcDocument*>(&searched);  // any non-null document; no node
      m.headword = text + std::to_wstring(i);
      matches.push_back(m);
    }
  };
  // The switch starts off: nothing is read, the page says so.
  EXPECT_TRUE(lookup.Tick());
  EXPECT_EQ(source.calls, 0);
  EXPECT_NE(lookup.GetPage().find("NO RESULTS"), std::string::npos);
  EXPECT_FALSE(lookup.Tick());

  lookup.bWordOn = true;
  source.word = L"big";
  source.sentence = L"the big dog";
  source.caretAt = 5;
  EXPECT_TRUE(lookup.Tick());
  EXPECT_EQ(searched, (std::vector<std::wstring>{L"big", L"the big", L"the big dog", L"big dog"}));
  EXPECT_NE(lookup.GetPage().find("<a href=\"plov://ADD/\">Add New</a>"), std::string::npos);
  EXPECT_EQ(lookup.GetAddWord(), L"big");
  EXPECT_FALSE(lookup.Tick()) << "nothing changed";

  // An empty word keeps the last word; a moved caret still rebuilds.
  source.word.clear();
  source.caretAt = 1;
  EXPECT_TRUE(lookup.Tick());
  EXPECT_EQ(lookup.GetLastWord(), L"big");

  // 250 matches: the first 200 shown, counted of 250.
  results = 250;
  source.word = L"dog";
  source.sentence.clear();
  ASSERT_TRUE(lookup.Tick());
  const std::string& page = lookup.GetPage();
  EXPECT_NE(page.find("1/250: "), std::string::npos);
  EXPECT_NE(page.find("200/250: "), std::string::npos);
  EXPECT_EQ(page.find("201/250: "), std::string::npos);

  // Options rebuild on the next tick and flip their link.
  EXPECT_TRUE(lookup.SetOption(L"UseFilters", true));
  EXPECT_FALSE(lookup.SetOption(L"NoSuchOption", true));
  EXPECT_TRUE(lookup.Tick());
  EXPECT_NE(lookup.GetPage().find("href=\"plov://OPTION/UseFilters/OFF\">Use filters: ON</a>"), std::string::npos);

  // Results survive a lookup that finds nothing.
  results = 0;
  source.word = L"cat";
  ASSERT_TRUE(lookup.Tick());
  EXPECT_NE(lookup.GetPage().find("<p>Last matches:</p>"), std::string::npos);
}

TEST(WordIntegration, StressTestForcesRebuilds) {
  FakeWordSource source;
  tcWordLookup lookup(&source);
  lookup.Tick();  // the first page
  tSetStressTestRunning(true);
  int rebuilt = 0;
  for (int i = 0; i < 22; ++i) rebuilt += lookup.Tick() ? 1 : 0;
  tSetStressTestRunning(false);
  EXPECT_GE(rebuilt, 2) << "every eleventh tick rebuilds";
  EXPECT_EQ(source.calls, 0) << "the word switch stays off";
}

TEST(WordIntegration, DarkEntriesGetLightLinks) {
  tcDocument doc;
  doc.CreateEmptyTermDTD();
  tcStyles* styles = new tcStyles(L"Default");
  doc.AddStyleSet(styles);
  doc.SetCurrentStyleSet(0);
  EXPECT_NE(tWordPaneCSS(&doc).find("a.keepcolor{color:inherit;}"), std::string::npos);
  tcStyleElement* entry = new tcStyleElement(4);
  entry->sColourB = L"101020";
  styles->AddStyle(entry);
  EXPECT_EQ(tWordPaneCSS(&doc), "a{color:#5060FF;text-decoration:none;}\r\na:hover{color:#5060FF;text-decoration:underline}");
  entry->sColourB = L"F0F0F0";
  EXPECT_EQ(tWordPaneCSS(&doc).find("#5060FF"), std::string::npos);
  EXPECT_NE(tWordPaneCSS(nullptr).find("keepcolor"), std::string::npos);
}
