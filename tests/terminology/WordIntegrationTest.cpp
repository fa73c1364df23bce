// The word-processor integration without its window: the sentence parser,
// the phrases around the caret, the placement, the link rewriting and the
// tick with a fake word source.
#include <gtest/gtest.h>

#include "fendcore/loc/Localisation.h"

#include <algorithm>
#include <memory>

#include "common/CommandRegistry.h"
#include "common/RequestLoad.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "fendcore/styles/Styles.h"
#include "search/MultiDocManager.h"
#include "terminology/WordIntegration.h"
#include "support/ScopedTranslation.h"

namespace {

// The window's commands the page links to, as stand-ins with their texts:
// the page words of the window and the bar's commands.
const tcCommandRegistry& WordCommands() {
  // The lambda runs once, at the first call, and the result is kept for the rest of the process.
  // It is never deleted, so the reference handed to the lookups can't dangle, whatever order the
  // tests run in.
  static tcCommandRegistry* registry = [] {
    tcCommandRegistry* r = new tcCommandRegistry;
    // Only the address counts: it stands for the owner of the declarations. It is static so that
    // the address stays taken for as long as the registry does.
    static const char owner = 0;
    tcCommandDeclarations d(*r, &owner);
    // "ADD" gets a label that differs from its link word, so a page that printed the word in place
    // of the command's label would be noticed. The handlers do nothing, as the tests look at the
    // links and don't follow them.
    for (const wchar_t* word : {L"OPEN", L"CLOSE", L"ADD", L"OPTION"})
      d.Add("word_integration.link." + tToUTF8(word)).Link("word_integration", word)
          .Text(word == std::wstring(L"ADD") ? L"Add New" : word, std::wstring(L"Help of ") + word)
          .RunWith([](const tsCommandContext&, const tsCommandArguments&) {}, {teArgumentKind::Text}, 0);
    // The label is the name without "word_integration.", which has 17 characters:
    // "word_integration.search_f6" gives "search_f6". The help text keeps the full name, so label
    // and help can't be mixed up unnoticed.
    for (const char* name : {"word_integration.multi_document_search", "word_integration.search_f6", "word_integration.search_f3"})
      d.Add(name).Text(tFromUTF8(name).substr(17), L"Help of " + tFromUTF8(name)).Run([](const tsCommandContext&, int) {});
    return r;
  }();
  return *registry;
}

// Stands in for the word processor: a test sets the word, sentence and caret, and the next tick
// reads them. The source must be declared before the lookup that points to it, so that it is
// destroyed after it.
class FakeWordSource : public tiWordSource {
 public:
  bool Init() override { return true; }
  bool IsInitialised() const override { return true; }
  bool GetWordText(std::vector<std::wstring>& words, std::wstring& s, int& start, int& end, int& caret) override {
    // Counted before the check below, so a test can tell "was not asked" from "was asked and had
    // nothing".
    ++calls;
    if (!reachable) return false;
    // The word is appended and the vector isn't cleared, so the caller has to pass an empty one.
    words.push_back(word);
    s = sentence;
    // Without a sentence the three positions are -1. With one it starts at 100, so that code
    // taking a position in the document for one in the sentence would go wrong: "the big dog" runs
    // from 100 to 111, while the caret counts from the sentence's start.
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
  tcSentenceParser p;
  // "the" covers 0 to 2, the blank is 3 and "big" covers 4 to 6, so caret 5 lies in word 1.
  p.Parse(L"the big dog", 5);
  EXPECT_EQ(p.m_aWords, (std::vector<std::wstring>{L"the", L"big", L"dog"}));
  EXPECT_EQ(p.m_nCurrentWord, 1);
  // The same parser is used again: the current word must go back to -1 and not keep the 1 of the
  // parse before. Between two words there is no current one.
  p.Parse(L"the big dog", 3);  // on the blank
  EXPECT_EQ(p.m_nCurrentWord, -1);
}

// The current word is "b", and each phrase contains it. "L" phrases end with it, "R" phrases begin
// with it and "BOTH" phrases reach out on both sides. They come in the order L, BOTH, R.
TEST(WordIntegration, PhrasesAroundTheCurrentWord) {
  const std::vector<std::wstring> words = {L"a", L"b", L"c", L"d"};
  std::vector<std::wstring> got;
  for (const tsWordPhrase& p : tWordPhrases(words, 1)) got.push_back(p.kind + L":" + p.text);
  EXPECT_EQ(got, (std::vector<std::wstring>{L"L:a b", L"BOTH:a b c", L"BOTH:a b c d", L"R:b c", L"R:b c d"}));
  // A word on its own gives no phrase, as that would repeat the search for the word itself.
  EXPECT_TRUE(tWordPhrases({L"alone"}, 0).empty());
  // Word 15 of 30 has 15 words before it and 14 after, more than the limit on both sides. That
  // gives 10 to the left, 10 x 10 to both sides and 10 to the right: 120 phrases.
  std::vector<std::wstring> many(30, L"w");
  const std::vector<tsWordPhrase> capped = tWordPhrases(many, 15);
  EXPECT_EQ(capped.size(), 10u + 10u * 10u + 10u);  // at most 10 words on each side
}

TEST(WordIntegration, PlacementInTheWorkArea) {
  // A position of -1 means none was stored, and the window then goes to a corner of the work area:
  // 1280 - 320 = 960 and 1024 - 200 = 824 in the first case. A size of -1 gives 320 by 200.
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
    // The last case shows the order of the steps: the size is raised to the minimum first and cut
    // to the work area after. So 1280 - 1200 = 80 and 1024 - 900 = 124 stand, although both are
    // below the minimum.
    const tsWordRect r = tPlaceWordWindow(c.x, c.y, c.w, c.h, c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(r, c.want) << c.x << "," << c.y << " " << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
}

TEST(WordIntegration, EntryLinksCarryTheirSectionAndEntry) {
  // Section 3 and entry 42 are written into the link that names just a part of an entry. "L:7"
  // names its entry itself, so it gets the section alone.
  EXPECT_EQ(tRewriteWordLinks("<a href=\"plov://A12\">x</a><a href=\"plov://L:7\">", 3, 42),
            "<a href=\"plov://[3]L[42]A12\">x</a><a href=\"plov://[3]L:7\">");
  // The way back: the two bracketed numbers come out as section and entry, and the rest is the
  // link as it was before the rewriting.
  int section = -1;
  uint32_t entry = 0;
  std::wstring rest;
  ASSERT_TRUE(tParseWordSectionLink(L"plov://[12]L[42]A12", section, entry, rest));
  EXPECT_EQ(section, 12);
  EXPECT_EQ(entry, 42u);
  EXPECT_EQ(rest, L"plov://A12");
  // A link without a section number is one of the page's own commands. The parser must refuse it,
  // so that the caller can treat it as such.
  EXPECT_FALSE(tParseWordSectionLink(L"plov://OPEN/", section, entry, rest));
}

TEST(WordIntegration, TickRebuildsOnlyOnChangeAndShowsMatches) {
  // The page texts compared below, such as "NO RESULTS" and "Use filters", are those of the
  // English catalogue.
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
  FakeWordSource source;
  tcWordLookup lookup(&source, WordCommands());
  std::vector<std::wstring> searched;
  size_t results = 0;
  // Replaces the whole document search. The stub notes what was asked for and reads "results" by
  // reference, so the test steers later ticks by changing that variable.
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
  // With the switch off the source isn't even asked, so nothing reaches the word processor while
  // the user has the lookup turned off.
  EXPECT_EQ(source.calls, 0);
  EXPECT_NE(lookup.GetPage().find("NO RESULTS"), std::string::npos);
  // The return value says whether the page was built anew. With nothing changed it must be false,
  // which lets the window keep the page it has.
  EXPECT_FALSE(lookup.Tick());

  lookup.bWordOn = true;
  source.word = L"big";
  source.sentence = L"the big dog";
  source.caretAt = 5;
  EXPECT_TRUE(lookup.Tick());
  // The word itself is searched first, then its phrases in the order that tWordPhrases gives for
  // word 1: left, both sides, right.
  EXPECT_EQ(searched, (std::vector<std::wstring>{L"big", L"the big", L"the big dog", L"big dog"}));
  // The page's links show their commands' labels and help.
  for (const char* link : {"<a href=\"plov://ADD/\" title=\"Help of ADD\">Add New</a>",
                           "<a href=\"plov://CLOSE/\" title=\"Help of CLOSE\">CLOSE</a>",
                           "<a href=\"plov://DOCOMMAND/MDM\" title=\"Help of word_integration.multi_document_search\">"
                           "multi_document_search</a>",
                           "<a href=\"plov://DOCOMMAND/F6\" title=\"Help of word_integration.search_f6\">search_f6</a>"})
    EXPECT_NE(lookup.GetPage().find(link), std::string::npos) << link << "\n" << lookup.GetPage();
  // The word offered for a new entry is the one under the caret and not the last phrase searched.
  EXPECT_EQ(lookup.GetAddWord(), L"big");
  EXPECT_FALSE(lookup.Tick()) << "nothing changed";

  // An empty word keeps the last word; a moved caret still rebuilds.
  source.word.clear();
  // Caret 1 lies in "the" where 5 lay in "big". The word passed is empty, so only the caret
  // differs from the last tick.
  source.caretAt = 1;
  EXPECT_TRUE(lookup.Tick());
  EXPECT_EQ(lookup.GetLastWord(), L"big");

  // 250 matches: the first 200 shown, counted of 250.
  results = 250;
  source.word = L"dog";
  // Without a sentence there are no phrases and so a single search. With phrases the stub would
  // add 250 matches for each, and the total on the page would no longer be 250.
  source.sentence.clear();
  ASSERT_TRUE(lookup.Tick());
  const std::string& page = lookup.GetPage();
  EXPECT_NE(page.find("1/250: "), std::string::npos);
  EXPECT_NE(page.find("200/250: "), std::string::npos);
  // The limit cuts what is shown and not what is counted: number 200 still reads "of 250", and
  // number 201 is missing.
  EXPECT_EQ(page.find("201/250: "), std::string::npos);

  // Options rebuild on the next tick and flip their link.
  EXPECT_TRUE(lookup.SetOption(L"UseFilters", true));
  // An unknown option is reported by the return value, so a link with a wrong name has no silent
  // effect.
  EXPECT_FALSE(lookup.SetOption(L"NoSuchOption", true));
  EXPECT_TRUE(lookup.Tick());
  // Label and link run opposite ways: the label shows the present state, ON, and the link carries
  // the state that a click would set, OFF.
  EXPECT_NE(lookup.GetPage().find("href=\"plov://OPTION/UseFilters/OFF\">Use filters: ON</a>"), std::string::npos);
  // The switches and the page's words are the catalogue's.
  testsupport::tcScopedTranslation localised({
      {"WORD_INTEGRATION_USE_FILTERS", L"Filtres"},
      {"GENERIC_ON", L"oui"},
      {"WORD_INTEGRATION_NO_RESULTS", L"AUCUN R\u00C9SULTAT"},
  });
  // The word is changed along with the translation, to give the tick a reason to build the page
  // again.
  source.word = L"cow";
  ASSERT_TRUE(lookup.Tick());
  // The state in the link stays "OFF" in each language, because the link is read by the program;
  // just the label follows the catalogue.
  EXPECT_NE(lookup.GetPage().find("href=\"plov://OPTION/UseFilters/OFF\">Filtres: oui</a>"), std::string::npos)
      << lookup.GetPage();
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));

  // Results survive a lookup that finds nothing.
  results = 0;
  source.word = L"cat";
  ASSERT_TRUE(lookup.Tick());
  EXPECT_NE(lookup.GetPage().find("<p>Last matches:</p>"), std::string::npos);
}

// The boxes' program icons say what the box shows, in the catalogue's words
// with the program's name.
TEST(WordIntegration, ProgramIconsTitledFromTheCatalogue) {
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
  FakeWordSource source;
  tcWordLookup lookup(&source, WordCommands());
  // Finds nothing, so the page consists of its boxes and links and no document is needed.
  lookup.Search = [](const std::wstring&, std::vector<tsWordMatch>&) {};
  lookup.m_sImageFolder = tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Images/Menu");
  // Turns a file's path into the address used on the page. The test gives its own, so the icons'
  // addresses don't depend on a window.
  lookup.FileURL = [](const std::wstring& path) { return L"file://" + path; };
  ASSERT_TRUE(lookup.Tick());
  // The name of the image file plays no part in the title: the program named there comes from the
  // text with its placeholder filled.
  EXPECT_NE(lookup.GetPage().find("Excel.png\" border=0 width=16 height=16 style=\"display:inline-block\" title=\"The value "
                                  "of the currently active cell in LibreOffice Calc will be displayed here; click on it "
                                  "for extra options\">"),
            std::string::npos)
      << lookup.GetPage();
  EXPECT_NE(lookup.GetPage().find("title=\"The current word or selection in LibreOffice Writer will be displayed here; "
                                  "click on it for extra options\">"),
            std::string::npos)
      << lookup.GetPage();
  // The first translation has angle brackets on purpose. The title stands in an HTML attribute, so
  // they must arrive as "&lt;" and "&gt;".
  testsupport::tcScopedTranslation localised({
      {"WORD_INTEGRATION_SPREADSHEET_ICON", L"Zelle aus <%ls>"},
      {"WORD_INTEGRATION_WORD_ICON", L"Wort aus %ls"},
  });
  lookup.SetCountdown(1);
  // Neither word nor caret changes in this test, so the option provides the change that makes the
  // next tick build the page.
  lookup.SetOption(L"UseFilters", true);
  ASSERT_TRUE(lookup.Tick());
  EXPECT_NE(lookup.GetPage().find("title=\"Zelle aus &lt;LibreOffice Calc&gt;\">"), std::string::npos) << lookup.GetPage();
  EXPECT_NE(lookup.GetPage().find("title=\"Wort aus LibreOffice Writer\">"), std::string::npos) << lookup.GetPage();
  // Both titles must have changed: a single one left in English would still hold this phrase.
  EXPECT_EQ(lookup.GetPage().find("will be displayed here"), std::string::npos);
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
}

TEST(WordIntegration, StressTestForcesRebuilds) {
  FakeWordSource source;
  tcWordLookup lookup(&source, WordCommands());
  // The first tick builds a page in any case. It is taken out of the way here so that it doesn't
  // count as a forced rebuild.
  lookup.Tick();  // the first page
  // The flag is global, so it is switched off again right after the loop; left on, it would force
  // rebuilds in the tests that follow.
  tSetStressTestRunning(true);
  int rebuilt = 0;
  // 22 ticks are two rounds of eleven, which gives at least two rebuilds although nothing has
  // changed.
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
  // With no style for the entry there is no dark background to allow for, and the page gets the
  // rule that lets links take the colour of the text round them.
  EXPECT_NE(tWordPaneCSS(&doc).find("a.keepcolor{color:inherit;}"), std::string::npos);
  tcStyleElement* entry = new tcStyleElement(4);
  entry->sColourB = L"101020";
  styles->AddStyle(entry);
  // The whole text is compared, so the rule for inherited colours must be gone and not merely
  // overruled: on 101020, a dark background, inheriting is replaced by one light link colour.
  EXPECT_EQ(tWordPaneCSS(&doc), "a{color:#5060FF;text-decoration:none;}\r\na:hover{color:#5060FF;text-decoration:underline}");
  // The same style object is changed in place. The next call must see the new colour, so the
  // result can't be kept from the call before.
  entry->sColourB = L"F0F0F0";
  EXPECT_EQ(tWordPaneCSS(&doc).find("#5060FF"), std::string::npos);
  // Null is allowed and gives the same rule as a document without an entry style.
  EXPECT_NE(tWordPaneCSS(nullptr).find("keepcolor"), std::string::npos);
}

namespace {

// A dictionary of one section: entries with definitions, translation
// equivalents (the section's TE field) and subentries.
struct tsWordDict {
  // Owns everything below: the raw pointers lead into this document and are good for as long as
  // the struct lives.
  tcDocument doc;
  tcLanguage* section = nullptr;
  tcElement *te = nullptr, *sub = nullptr;
  tcAttribute* teText = nullptr;
  tsWordDict() {
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"Words");
    section = doc.GetDictionary()->AddLanguage(L"English");
    tcDTD* d = doc.GetDTD();
    te = d->AddElement(L"Equivalent");
    teText = te->AddAttribute(L"Text");
    d->GetElementByID(NODE_SENSE)->AddChildElement(te);
    // Registers the field as one that holds the section's equivalents. The element's name alone
    // wouldn't tell the lookup that its text is a translation.
    section->m_aTEFields.push_back(tcAttributeDesc(te->GetID(), teText->GetID()));
    sub = d->AddElement(L"Sub", NODE_SUBENTRY);
    sub->AddAttribute(L"Headword");
    d->GetElementByID(NODE_ENTRY)->AddChildElement(sub);
  }
  // Builds the entry from the inside: a sense below the entry, the equivalents below the sense and
  // last, where given, a definition. An empty definition adds no node, so an entry without one
  // differs from an entry with an empty one.
  tcEntry* Add(const std::wstring& headword, std::vector<std::wstring> equivalents, std::wstring definition = L"") {
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(NODE_ENTRY));
    e->SetLemmaSign(headword);
    tcNode* sense = doc.AllocateElementByID(NODE_SENSE);
    e->AddChildLast(sense);
    for (const std::wstring& t : equivalents) {
      tcNode* n = doc.AllocateElement(te);
      n->SetAttributeSByID(teText->GetID(), t);
      sense->AddChildLast(n);
    }
    if (!definition.empty()) {
      tcNode* d = doc.AllocateElementByID(10);
      d->SetAttributeSByID(1, definition);
      sense->AddChildLast(d);
    }
    // Inserted when its headword and children are complete, so the section never holds a
    // half-built entry.
    section->InsertEntry(e);
    return e;
  }
  // The subentry hangs below its entry and isn't inserted in the section, so a search through the
  // section's entries alone doesn't meet it.
  tcNode* AddSubentry(tcEntry* entry, const std::wstring& headword) {
    tcEntry* s = static_cast<tcEntry*>(doc.AllocateElement(sub));
    s->SetLemmaSign(headword);
    entry->AddChildLast(s);
    return s;
  }
};

// Adds "@" and the path where a match has one. A match from the open document has none, so "bank"
// and "bank@/data/other.zvdict" can be told apart.
std::vector<std::wstring> Headwords(const std::vector<tsWordMatch>& matches) {
  std::vector<std::wstring> out;
  for (const tsWordMatch& m : matches) out.push_back(m.headword + (m.path.empty() ? L"" : L"@" + m.path));
  return out;
}

}  // namespace

TEST(WordIntegration, TheLookupHonoursItsFlags) {
  tsWordDict w;
  w.Add(L"Bank", {L"Ufer"});
  // Differs from the first headword in letter case and is marked incomplete. The search for "BANK"
  // must find both, and the flag for incomplete entries must drop just this one.
  tcEntry* incomplete = w.Add(L"bank", {L"Bank"});
  incomplete->SetIncomplete(true);
  tcEntry* river = w.Add(L"river", {L"Fluss"});
  w.AddSubentry(river, L"bank");
  struct Case {
    const char* name;
    tsWordSearch how;
    bool filterRiverOnly;
    std::vector<std::wstring> expected;
  };
  // "plain" keeps the defaults, and the first case shows what they are: incomplete entries are
  // found, subentries and filters are off.
  tsWordSearch plain, noIncomplete, subentries, filtered;
  noIncomplete.includeIncomplete = false;
  subentries.subentries = true;
  filtered.useFilters = true;
  filtered.subentries = true;
  // In the last case the one "bank" is the subentry of "river": the filter passes the entry with
  // "Fluss", and neither of the two main entries has that text.
  const Case cases[] = {
      {"headwords, letter case ignored", plain, false, {L"Bank", L"bank"}},
      {"incomplete entries left out", noIncomplete, false, {L"Bank"}},
      {"subentries too", subentries, false, {L"Bank", L"bank", L"bank"}},
      {"filters off: the filter changes nothing", subentries, true, {L"Bank", L"bank", L"bank"}},
      {"filters on: only what the section's filter passes", filtered, true, {L"bank"}},
  };
  tcFilterText riverOnly(L"Fluss");  // not owned by the document
  for (const Case& c : cases) {
    w.doc.SetFilter(0, c.filterRiverOnly ? &riverOnly : nullptr);
    std::vector<tsWordMatch> matches;
    tWordSearchDocument(&w.doc, L"BANK", c.how, matches);
    std::vector<std::wstring> got = Headwords(matches), expected = c.expected;
    // The test states which entries are found and not in what order, so both lists are sorted
    // before they are compared.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << c.name;
  }
  // The filter object belongs to this test and is destroyed before the document, so the document
  // must let go of it first.
  w.doc.SetFilter(0, nullptr);
}

// The open document is searched only as its rights let: not while its
// user management applies and nobody is logged on, whether this copy of
// the users has it on or a store holds it on with the copy switched off.
TEST(WordIntegration, TheOpenDocumentIsSearchedOnlyAsItsUsersLet) {
  tsWordDict w;
  w.Add(L"bank", {L"Ufer"});
  tcUserManager* users = w.doc.GetUserManager();
  ASSERT_NE(users, nullptr);
  ASSERT_NE(users->AddUser(L"anna", L"pw"), nullptr);
  FakeWordSource source;
  source.word = L"bank";
  tcWordLookup lookup(&source, WordCommands());
  lookup.bWordOn = true;
  lookup.CurrentDocument = [&] { return &w.doc; };
  // Leaves out the documents loaded for the multi-document search, so the number of matches speaks
  // for the open document alone.
  lookup.SearchLoaded = [](const std::wstring&, std::vector<tsWordMatch>&) {};
  const struct {
    const char* what;
    bool enabled, held, logon;
    size_t found;
  } cases[] = {
      {"no user management", false, false, false, 1},
      {"management on, nobody logged on", true, false, false, 0},
      {"management on, anna logged on", true, false, true, 1},
      {"switched off in the copy, held on by the store, nobody logged on", false, true, false, 0},
      {"switched off in the copy, held on by the store, anna logged on", false, true, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The document and its users are shared by the cases. Logging off first keeps anna's logon of
    // one case from opening the document in the next.
    users->Logoff();
    users->SetEnabled(c.enabled);
    users->HoldManagementOn(c.held);
    if (c.logon) ASSERT_TRUE(users->Logon(L"anna", L"pw"));
    // Only the letter case changes. The tick takes that for a new word, while the search ignores
    // case and finds the same entry, so the count depends on the rights alone.
    source.word = source.word == L"bank" ? L"BANK" : L"bank";  // a change: the tick looks up again
    ASSERT_TRUE(lookup.Tick());
    EXPECT_EQ(c.found, lookup.Matches().size());
  }
  users->HoldManagementOn(false);
  users->Logoff();
}

TEST(WordIntegration, EveryLoadedDocumentIsSearchedAndPhrasesKeepTheirBudget) {
  FakeWordSource source;
  tcWordLookup lookup(&source, WordCommands());
  tsWordDict open;
  open.Add(L"bank", {L"Ufer"});
  // Only the open document is set here; the search of the loaded ones keeps its real code, unlike
  // in the test before.
  lookup.CurrentDocument = [&] { return &open.doc; };
  // A second dictionary loaded for the multi-document search.
  tcDocument* other = new tcDocument;
  other->CreateDefaultPlovDTD();
  other->CreateDoc(L"Other");
  tcLanguage* s = other->GetDictionary()->AddLanguage(L"English");
  tcEntry* e = static_cast<tcEntry*>(other->AllocateElementByID(NODE_ENTRY));
  e->SetLemmaSign(L"bank");
  s->InsertEntry(e);
  other->SetDocumentType(L"Plov");
  // The path given here is what the matches of this document carry and what the page shows as
  // their source.
  tMultiDocuments().AddDocument(L"/data/other.zvdict", other);
  // A clock that moves 150 ms at each reading: two phrases fit.
  int64_t now = 0;
  // Time moves by being read, so the result doesn't depend on the speed of the machine. It does
  // depend on how often the lookup reads the clock: another reading in its loop would leave fewer
  // phrases.
  lookup.Clock = [&] { return now += 150; };
  lookup.bWordOn = true;
  source.word = L"bank";
  source.sentence = L"the river bank was steep";
  // "bank" covers 10 to 13, so the caret lies in the third word, with words on both sides to make
  // phrases from.
  source.caretAt = 11;
  ASSERT_TRUE(lookup.Tick());
  EXPECT_EQ(lookup.PhrasesSearched(), (std::vector<std::wstring>{L"river bank", L"river bank was"}));
  const std::vector<std::wstring> found = Headwords(lookup.Matches());
  // No headword equals a phrase, so the phrases add no matches, and "bank" must come up exactly
  // once for each of the two documents.
  EXPECT_EQ(std::count(found.begin(), found.end(), L"bank"), 1) << "the open document";
  EXPECT_EQ(std::count(found.begin(), found.end(), L"bank@/data/other.zvdict"), 1) << "the loaded one";
  const std::string& page = lookup.GetPage();
  EXPECT_NE(page.find("/data/other.zvdict"), std::string::npos);
  // The open document's entry links to itself; the loaded one's does not.
  EXPECT_NE(page.find("href=\"plov://[0]L:" + std::to_string(open.section->GetEntry(0)->GetID())), std::string::npos)
      << page;
  // The list of loaded documents is global; left in place, this one would be found by lookups in
  // later tests.
  tMultiDocuments().Clear();
}

TEST(WordIntegration, DictionaryEntriesShowTheirEquivalentsAndAMissingEntryKeepsThePage) {
  FakeWordSource source;
  tcWordLookup lookup(&source, WordCommands());
  tsWordDict w;
  // The second equivalent has angle brackets, which must reach the page escaped. The two are also
  // expected in their order, joined by a comma, with a colour tag of their own.
  w.Add(L"bank", {L"Ufer", L"Bank <Geld>"});
  w.Add(L"shore", {}, L"land along the edge of water");
  lookup.CurrentDocument = [&] { return &w.doc; };
  lookup.bWordOn = true;
  source.word = L"bank";
  ASSERT_TRUE(lookup.Tick());
  // A copy, not a reference: the page is compared with it further down, after another tick that
  // might have changed the lookup's own string.
  std::string page = lookup.GetPage();
  EXPECT_NE(page.find(">bank<"), std::string::npos) << page;
  EXPECT_NE(page.find(" <font color=\"008800\">Ufer</font>, <font color=\"008800\">Bank &lt;Geld&gt;</font>"),
            std::string::npos)
      << page;
  // Without equivalents, the definitions stand in.
  source.word = L"shore";
  ASSERT_TRUE(lookup.Tick());
  page = lookup.GetPage();
  EXPECT_NE(page.find("<font color=\"008800\">land along the edge of water</font>"), std::string::npos) << page;

  // An entry that cannot be loaded: the page stays as it was.
  struct RefusingIO : tcIO {} io;
  auto keeper = std::make_unique<tcCheckoutController>(&w.doc);  // the IO keeps the document
  // The IO was declared before the controller, so it outlives it. The controller itself is dropped
  // before the last tick below.
  keeper->SetIO(&io);
  tApp()->SetInRequestLoad(true);  // a load in progress refuses the next one
  source.word = L"bank";
  // The word has changed, yet the tick reports no new page, because the entry behind the match
  // couldn't be had.
  EXPECT_FALSE(lookup.Tick());
  // The flag belongs to the application object and not to the lookup, so it must be taken back
  // here, or loads would go on being refused in later tests.
  tApp()->SetInRequestLoad(false);
  keeper.reset();
  EXPECT_EQ(lookup.GetPage(), page);
  EXPECT_FALSE(lookup.Tick()) << "built again only after the next change";
}

// A field the user at work may not see tells him nothing by the lookup: a
// headword or a term hidden from him finds no entry, and an equivalent or
// a definition hidden from him stays off the pane (and out of what the
// pane offers to insert); the others are found and shown as ever.
TEST(WordIntegration, AFieldTheUserMayNotSeeFindsNothingAndStaysOffThePane) {
  tsWordDict w;
  w.Add(L"bank", {L"Ufer"});
  w.Add(L"shore", {}, L"land along the edge of water");
  tcUserManager* users = w.doc.GetUserManager();
  tcUser* anna = users->AddUser(L"anna", L"pw");
  ASSERT_NE(anna, nullptr);
  // The rights set per field below are meant to apply to anna, which takes both: management
  // switched on and her being logged on.
  users->SetEnabled(true);
  ASSERT_TRUE(users->Logon(L"anna", L"pw"));
  const tcElement* definition = w.doc.GetDTD()->GetElementByID(10);
  // Checks that the element and attribute used for definitions exist. Were they missing, hiding
  // them would prove nothing.
  ASSERT_TRUE(definition && definition->FindAttributeByID(1));
  struct tsHidden {
    uint32_t element, attribute;
  };
  // Each pair names a field by element and attribute id, in the form that SetAttrPrivileges takes.
  const tsHidden headword{NODE_ENTRY, 1}, equivalent{w.te->GetID(), w.teText->GetID()}, definitionText{10, 1};
  // Hiding works at two levels. A hidden headword, or a hidden term in a termbase, costs the match
  // itself. A hidden equivalent or definition leaves the entry found, and just its text is missing
  // from the pane.
  const struct {
    const char* what;
    bool termbase;
    std::vector<tsHidden> hidden;
    const wchar_t* word;
    size_t found;
    const char* shown;   // on the pane (null: nothing found)
    const char* absent;  // not on it
  } cases[] = {
      {"every field shown", false, {}, L"bank", 1, "Ufer", nullptr},
      {"the equivalent hidden", false, {equivalent}, L"bank", 1, ">bank<", "Ufer"},
      {"the definition hidden", false, {definitionText}, L"shore", 1, ">shore<", "land along"},
      {"the headword hidden", false, {headword}, L"bank", 0, nullptr, nullptr},
      {"a termbase: the term shown", true, {}, L"Ufer", 1, "Ufer", nullptr},
      {"a termbase: the term hidden", true, {equivalent}, L"Ufer", 0, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    w.doc.SetDocumentType(c.termbase ? L"Terminology" : L"Plov");
    // For a termbase the same field is chosen as the one that holds the term, so "Ufer" now finds
    // the entry that "bank" found before.
    if (c.termbase) w.doc.FindSpecial(SPECIAL_TERM_TERM, true)->Select(tcAttributeDesc(equivalent.element, equivalent.attribute));
    // Rights stay with the user from case to case, so the three fields are opened again before the
    // fields of this case are closed.
    for (const tsHidden& h : {headword, equivalent, definitionText})
      anna->SetAttrPrivileges(h.element, h.attribute, ATTRRIGHT_SHOW | ATTRRIGHT_EDIT);
    for (const tsHidden& h : c.hidden) anna->SetAttrPrivileges(h.element, h.attribute, 0);
    FakeWordSource source;
    source.word = c.word;
    // A new lookup for each case: its first tick builds a page in any case, and no matches of the
    // case before can be shown as the last ones.
    tcWordLookup lookup(&source, WordCommands());
    lookup.bWordOn = true;
    lookup.CurrentDocument = [&] { return &w.doc; };
    lookup.SearchLoaded = [](const std::wstring&, std::vector<tsWordMatch>&) {};
    ASSERT_TRUE(lookup.Tick());
    EXPECT_EQ(c.found, lookup.Matches().size());
    const std::string page = lookup.GetPage();
    // A null means that the case makes no claim about the page; where nothing is found, the number
    // of matches is the whole test.
    if (c.shown) EXPECT_NE(std::string::npos, page.find(c.shown)) << page;
    if (c.absent) EXPECT_EQ(std::string::npos, page.find(c.absent)) << page;
  }
  users->Logoff();
}
