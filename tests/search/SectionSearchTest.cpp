// The section search without a window: the counting and storing of a run,
// the page navigator, the results page, the one-field filters of the
// breakdown links, the quick-sets and the pane's layout.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <string>
#include <algorithm>
#include <vector>

#include "common/CommandRegistry.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/render/ResultsHTML.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "search/SectionSearch.h"
#include "support/ScopedTranslation.h"
#include "support/StandInCommands.h"
#include "support/TestSupport.h"
#include "section/SectionDocs.h"

namespace {

// The page numbers of the navigator that link somewhere, in page order.
std::vector<int> LinkedPages(const std::string& nav) {
  // Only links whose text is a number match; the arrow links hold an <img> instead. The number
  // captured is the page shown, not the one in the address: "SEARCH_RESULTS_PAGE:200" with the
  // text 2 gives 2. The current page is no link and so is missing from the result.
  std::vector<int> out;
  const std::regex link("SEARCH_RESULTS_PAGE:\\d+\">(?:&nbsp;)?(\\d+)(?:&nbsp;)?</a>");
  // The iterator refers to the regex and the string without copying them, so link has to be a
  // named object that outlives the loop.
  for (auto it = std::sregex_iterator(nav.begin(), nav.end(), link); it != std::sregex_iterator(); ++it)
    out.push_back(std::stoi((*it)[1]));
  return out;
}

// The pages' texts are the shipped catalogue's.
void LoadEnglish() {
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
}

std::string Nav(int32_t found, uint32_t first, int perPage) {
  LoadEnglish();
  std::string nav;
  tAppendSearchResultsNav(nav, found, first, perPage, [](const std::wstring& f) { return tToUTF8(f); });
  return nav;
}

bool Has(const std::string& page, const std::string& part) { return page.find(part) != std::string::npos; }

// Every entry matches with two hits (a fake search: the entries are empty).
bool TwoHits(const std::wstring&, tcNode* node, std::vector<tsSearchResult>& hits, const tsSearchContext&) {
  hits.resize(2);
  hits[0].pNode = hits[1].pNode = node;
  return true;
}

}  // namespace

TEST(SectionSearch, StoreKeepsBoundedRecordsAndCountsOn) {
  sectiontest::Dict d({});
  const int n = 120000;
  std::vector<tcEntry*> entries;
  entries.reserve(n);
  for (int i = 0; i < n; ++i) entries.push_back(static_cast<tcEntry*>(d.doc->AllocateElement(d.lemma)));
  tsSectionSearchRun run;
  run.nEntries = n + 1;  // the first entry once more at the end: searched once
  run.entryAt = [&](int i) { return entries[static_cast<size_t>(i % n)]; };
  run.search = &TwoHits;
  tcSectionSearchResults r;
  ASSERT_TRUE(tRunSectionSearch(L"x", tsSearchContext(), run, r));
  EXPECT_EQ(n, r.m_nEntriesFound);
  EXPECT_EQ(2 * n, r.m_nHitsFound);
  ASSERT_EQ(100000u, r.m_Entries.size());
  EXPECT_EQ(2u, r.m_Entries[49999].hits.size());
  EXPECT_TRUE(r.m_Entries[50000].hits.empty());
  EXPECT_EQ(entries[99999]->GetID(), r.m_Entries[99999].nID);
  for (tcEntry* e : entries) tDeleteNode(e);
}

TEST(SectionSearch, CancelKeepsWhatWasFoundAndMatchesForTagging) {
  sectiontest::Dict d({L"apple", L"banana", L"apricot", L"cherry"});
  tsSectionSearchRun run;
  run.nEntries = d.section->GetNumEntries();
  run.entryAt = [&](int i) { return d.section->GetEntry(i); };
  std::vector<tcEntry*> matches;
  // "apple" and "apricot" contain "ap"; the other two words do not.
  EXPECT_TRUE(tFindSectionSearchMatches(L"ap", tsSearchContext(), run, matches));
  EXPECT_EQ(2u, matches.size());
  matches.clear();
  EXPECT_TRUE(tFindSectionSearchMatches(L"", tsSearchContext(), run, matches));
  EXPECT_TRUE(matches.empty()) << "an empty text matches nothing";

  // Going on is refused from index 1, so only the first entry is searched, although three of the
  // four words contain "a". The run then returns false but leaves its one find in r.
  run.keepGoing = [](int i) { return i < 1; };
  tcSectionSearchResults r;
  EXPECT_FALSE(tRunSectionSearch(L"a", tsSearchContext(), run, r));
  EXPECT_EQ(1, r.m_nEntriesFound);
}

TEST(SectionSearch, FieldBreakdownCountsPerField) {
  sectiontest::Termbase t;
  tcEntry* e = t.Add({L"red wine", L"wine"}, {L"Rotwein"});
  // An element of the English term's type without a term attribute, so that its "wine" can only be
  // counted as text.
  tcNode* note = t.doc->AllocateElement(t.en);  // a text node under an element
  note->AddChildLast(t.doc->AllocateTextNodeWithValue(L"wine list"));
  e->AddChildLast(note);
  tsSectionSearchRun run;
  run.nEntries = 1;
  run.entryAt = [&](int) { return e; };
  run.bFieldBreakdown = true;
  run.pDTD = t.doc->GetDTD();
  tcSectionSearchResults r;
  ASSERT_TRUE(tRunSectionSearch(L"wine", tsSearchContext(), run, r));
  // "red wine" and "wine" give one hit each. "wine list" is not among them: it counts in
  // m_nTextHits and under its element in m_ElementTextHits.
  EXPECT_EQ(2, r.m_AttributeHits[t.enTerm]);
  // at() throws when the key is missing, so this shows that the attribute was entered with 0;
  // operator[] would have added the zero itself.
  EXPECT_EQ(0, r.m_AttributeHits.at(t.deTerm)) << "every attribute starts at 0";
  EXPECT_EQ(1, r.m_nTextHits);
  EXPECT_EQ(1, r.m_ElementTextHits[t.en]);
  // Attributes of the element types with IDs up to 2 are left out of the breakdown.
  for (const auto& a : r.m_AttributeHits) EXPECT_GT(a.first->GetOwnerElement()->GetID(), 2u);

  // No hits: zeros for the attributes, nothing for text.
  tcSectionSearchResults none;
  EXPECT_TRUE(tRunSectionSearch(L"beer", tsSearchContext(), run, none));
  EXPECT_EQ(0, none.m_nEntriesFound);
  EXPECT_FALSE(none.m_AttributeHits.empty());
  EXPECT_TRUE(none.m_ElementTextHits.empty());
  EXPECT_EQ(0, none.m_nTextHits);
}

TEST(SectionSearch, NavigatorPagesAndLimits) {
  // 200 finds at 200 a page fill one page exactly, and no empty second page is offered.
  EXPECT_EQ("", Nav(200, 0, 200)) << "one page: no navigator";

  // 450 finds make three pages, starting at records 0, 200 and 400. The links carry these
  // zero-based starts, while the text shown counts from 1.
  std::string nav = Nav(450, 0, 200);
  EXPECT_TRUE(Has(nav, "Showing 1 - 200"));
  EXPECT_TRUE(Has(nav, " &nbsp;1&nbsp; <a href=\"plov://SEARCH_RESULTS_PAGE:200\">&nbsp;2&nbsp;</a>"));
  EXPECT_TRUE(Has(nav, "<a href=\"plov://SEARCH_RESULTS_PAGE:400\">&nbsp;3&nbsp;</a>"));
  EXPECT_TRUE(Has(nav, "style=\"width:18px\">&nbsp;</td><td valign=center align=center style=\"width:18px\">&nbsp;"))
      << "no First, no Previous on the first page";
  EXPECT_TRUE(Has(nav, "SEARCH_RESULTS_PAGE:200\"><img align=middle src=\"Images/Menu/Next.png\""));
  EXPECT_TRUE(Has(nav, "SEARCH_RESULTS_PAGE:400\"><img align=middle src=\"Images/Menu/Last.png\""));
  nav = Nav(450, 400, 200);
  EXPECT_TRUE(Has(nav, "Showing 401 - 450"));
  EXPECT_FALSE(Has(nav, "Next.png"));
  EXPECT_FALSE(Has(nav, "Last.png"));
  EXPECT_TRUE(Has(nav, "SEARCH_RESULTS_PAGE:200\"><img align=middle src=\"Images/Menu/Previous.png\""));

  // 5000 finds make 25 pages and 30000 make 150. Pages 2 to 16 are linked one by one, then the
  // steps widen: 20 and 25 in the first case, 20, 30, 40, 50, 60, 100 and 150 in the second. Page
  // 1 is the current one and so has no link.
  std::vector<int> expected;
  for (int p = 2; p <= 16; ++p) expected.push_back(p);
  std::vector<int> pages25 = expected;
  pages25.insert(pages25.end(), {20, 25});
  EXPECT_EQ(pages25, LinkedPages(Nav(5000, 0, 200)));
  EXPECT_FALSE(Has(Nav(5000, 0, 200), "&nbsp;1&nbsp;")) << "no markers from 10 pages on";
  for (int p : {20, 30, 40, 50, 60, 100, 150}) expected.push_back(p);
  EXPECT_EQ(expected, LinkedPages(Nav(150 * 200, 0, 200)));

  // The page size is held between 1 and 50000.
  EXPECT_EQ(1, tSearchResultsPerPage(0));
  EXPECT_EQ(50000, tSearchResultsPerPage(60000));
  EXPECT_EQ(200, tSearchResultsPerPage(200));
  // A start above the second argument or below zero falls back to 0; 20 against 30 is kept.
  EXPECT_EQ(0u, tSearchResultsPageFirst(70, 30));
  EXPECT_EQ(20u, tSearchResultsPageFirst(20, 30));
  EXPECT_EQ(0u, tSearchResultsPageFirst(-1, 30));
}

// The section window's link words of the results bar, under the catalogue
// keys the window gives them.
const tcCommandRegistry& ResultsBarCommands() {
  static tcCommandRegistry* registry = [] {
    LoadEnglish();
    tcCommandRegistry* r = new tcCommandRegistry;
    tDeclareStandInCommands(*r, {{"search.tag_all", "SEARCH_LINK_TAG_ALL", L"SEARCH_TAG_ALL"},
                                 {"search.untag_all", "SEARCH_LINK_UNTAG_ALL", L"SEARCH_UNTAG_ALL"},
                                 {"search.as_filter", "SEARCH_LINK_AS_FILTER", L"SEARCH_AS_FILTER"},
                                 {"search.as_filter_hide", "SEARCH_LINK_AS_FILTER_HIDE", L"SEARCH_AS_FILTER_HIDE"},
                                 {"search.show_fields", "SEARCH_LINK_SHOW_FIELDS", L"SEARCH_SHOW_FIELDS"}});
    return r;
  }();
  return *registry;
}

TEST(SectionSearch, ResultsPage) {
  sectiontest::Dict d({L"alpha", L"beta", L"gamma"});
  tcSectionSearchResults r;
  std::vector<std::string> rendered;
  tsSearchResultsPage in;
  in.commands = &ResultsBarCommands();
  in.pResults = &r;
  in.header = [](std::string& p) { p += "<html><body>"; };
  in.imageURL = [](const std::wstring& f) { return tToUTF8(f); };
  in.findEntry = [&](uint32_t id) { return d.section->FindEntryByID(id); };
  in.isTagged = [&](const tcEntry* e) { return e == d.Find(L"beta"); };
  in.render = [&](std::string& p, const tcEntry* e, std::vector<tsHighlight>* h) {
    p += "[" + tToUTF8(e->GetLemmaSignL()) + (h ? ":" + std::to_string(h->size()) : "") + "]";
  };

  // Before any search: the bar and an empty table, no heading.
  std::string page = tBuildSearchResultsPage(in);
  EXPECT_FALSE(Has(page, "SEARCH_SEARCHED_FOR"));
  EXPECT_TRUE(Has(page, "plov://SEARCH_TAG_ALL/"));
  // The bar's links show their link words' labels and help.
  EXPECT_TRUE(Has(page, "[ <a href=\"plov://SEARCH_TAG_ALL/\" title=\"Tag all matching entries\">Tag all</a> | "
                        "<a href=\"plov://SEARCH_UNTAG_ALL/\" title=\"Untag all matching entries\">Untag all</a> | "
                        "<a href=\"plov://SEARCH_AS_FILTER/\" title=\"Create a search filter of the search results that "
                        "shows matching entries\">Filter +</a> | <a href=\"plov://SEARCH_AS_FILTER_HIDE/\" title=\""))
      << page;
  EXPECT_TRUE(Has(page, "\">Show fields breakdown</a> ]</span>")) << page;
  {
    const testsupport::tcScopedTranslation localised("SEARCH_LINK_UNTAG_ALL", L"Alle entmarkieren");
    EXPECT_TRUE(Has(tBuildSearchResultsPage(in), "\">Alle entmarkieren</a>"));
  }
  // A window that declares none of the words: no link that runs nothing.
  tcCommandRegistry none;
  in.commands = &none;
  EXPECT_FALSE(Has(tBuildSearchResultsPage(in), "plov://SEARCH_TAG_ALL/"));
  in.commands = &ResultsBarCommands();
  // No rows: no empty bordered table (it shows as a lone dot).
  EXPECT_FALSE(Has(page, "<table border=1")) << page;
  EXPECT_FALSE(Has(page, "Showing"));

  // A search without hits: the plain count, no link.
  r.m_sSearchText = L"<script>alert(1)</script>";
  page = tBuildSearchResultsPage(in);
  EXPECT_TRUE(Has(page, "&lt;script&gt;alert(1)&lt;/script&gt;"));
  EXPECT_FALSE(Has(page, "<script>alert"));
  EXPECT_TRUE(Has(page, ": 0 [0].</b>"));

  // Three records, one of a deleted entry; the tagged one has its class.
  r.m_sSearchText = L"a";
  r.m_nEntriesFound = 3;
  r.m_nHitsFound = 4;
  const uint32_t alpha = d.Find(L"alpha")->GetID(), beta = d.Find(L"beta")->GetID();
  r.m_Entries = {{alpha, std::vector<tsSearchResult>(3)}, {987654u, {}}, {beta, std::vector<tsSearchResult>(1)}};
  in.bFilterOn = true;
  page = tBuildSearchResultsPage(in);
  EXPECT_TRUE(Has(page, "<a href=\"plov://SEARCH_SHOW_FIELDS/\">4 [in 3 entry/ies]</a>."));
  EXPECT_TRUE(Has(page, "<i>(Filter on)</i>"));
  EXPECT_TRUE(Has(page, "[alpha:3]"));
  EXPECT_TRUE(Has(page, "<td style=\"font-size:3pt\">&nbsp;</td>"));
  EXPECT_TRUE(Has(page, "<td class=\"tagged\" valign=center id=\"srs" + std::to_string(beta) + "\">"));
  EXPECT_TRUE(Has(page, "<td valign=center id=\"srs" + std::to_string(alpha) + "\">"));
  EXPECT_TRUE(Has(page, "plov://SEARCH_TAG_ENTRY:" + std::to_string(alpha) + "/"));
  // The shipped catalogue says "entry/ies" for one entry too; a translated
  // catalogue's forms for one and for several are the page's, its text
  // escaped.
  r.m_nEntriesFound = 1;
  EXPECT_TRUE(Has(tBuildSearchResultsPage(in), "\">4 [in 1 entry/ies]</a>."));
  testsupport::tcScopedTranslation localised(
      {{"SEARCH_HITS_IN_ENTRIES_ONE", L"%d Treffer <in einem Eintrag>"}, {"SEARCH_FILTER_ON", L"(Filter an)"}});
  page = tBuildSearchResultsPage(in);
  EXPECT_TRUE(Has(page, "\">4 Treffer &lt;in einem Eintrag&gt;</a>.")) << page;
  EXPECT_TRUE(Has(page, "<i>(Filter an)</i>")) << page;
  // A translation whose markers are not the English text's (a name where a
  // number stood, one more than the page fills) is not used: the English
  // text shows in its place, and nothing reads past what it is given.
  localised.Set("SEARCH_HITS_IN_ENTRIES_ONE", L"%s Treffer in %ls Eintrag %s");
  page = tBuildSearchResultsPage(in);
  EXPECT_TRUE(Has(page, "\">4 [in 1 entry/ies]</a>.")) << page;
  localised.Restore();
  r.m_nEntriesFound = 3;

  // A page past the stored records shows the navigator and no rows.
  r.m_nEntriesFound = 120000;
  in.nPerPage = 2;
  in.nFirst = 2;
  page = tBuildSearchResultsPage(in);
  EXPECT_TRUE(Has(page, "[beta:1]"));
  EXPECT_FALSE(Has(page, "[alpha"));
  in.nFirst = 4;
  page = tBuildSearchResultsPage(in);
  EXPECT_TRUE(Has(page, "Showing 5 - 6"));
  EXPECT_FALSE(Has(page, "[beta"));

  // Not a section: heading and bar, and no empty result table.
  in.bIsSection = false;
  in.nFirst = 0;
  page = tBuildSearchResultsPage(in);
  EXPECT_TRUE(Has(page, "plov://SEARCH_TAG_ALL/"));
  EXPECT_FALSE(Has(page, "<table border=1")) << page;
}

TEST(SectionSearch, BreakdownRowsAndLinks) {
  sectiontest::Termbase t;
  tcSectionSearchResults r;
  r.m_sSearchText = L"wine";
  r.m_nEntriesFound = 1;
  // Five is 3 attribute hits plus 2 text hits. The 2 under the element are the same text hits
  // split up by element, not further ones.
  r.m_nHitsFound = 5;
  r.m_AttributeHits[t.enTerm] = 3;
  r.m_AttributeHits[t.deTerm] = 0;
  r.m_nTextHits = 2;
  r.m_ElementTextHits[t.en] = 2;
  tsSearchResultsPage in;
  in.pResults = &r;
  in.pDTD = t.doc->GetDTD();
  in.header = [](std::string&) {};
  const std::string page = tBuildSearchResultsPage(in);
  const std::string en = std::to_string(t.en->GetID());
  // The link holds an element ID and an attribute ID. An attribute ID of 0 means the element's
  // text, and "0,0" means text anywhere; the next test reads these pairs back.
  EXPECT_TRUE(Has(page, "<tr><td>en::Term</td><td align=\"right\">3</td><td>(<a href=\"plov://SEARCH_AS_FILTER:" + en +
                            "," + std::to_string(t.enTerm->GetID()) + "/\">"));
  EXPECT_FALSE(Has(page, "de::Term")) << "attributes without hits are left out";
  EXPECT_TRUE(Has(page, "<tr><td>[text]</td><td align=\"right\">2</td><td>(<a href=\"plov://SEARCH_AS_FILTER:0,0/\">"));
  EXPECT_TRUE(Has(page, "<tr><td>en->[text]</td><td align=\"right\">2</td><td><a href=\"plov://SEARCH_AS_FILTER:" +
                            en + ",0/\">"));
}

TEST(SectionSearch, OneFieldFilterOfABreakdownLink) {
  sectiontest::Termbase t;
  const tcDTD* dtd = t.doc->GetDTD();
  int attributes = 0;
  // Counted from the DTD, so the expected numbers stay right when element types or attributes are
  // added to it.
  for (int i = 0; i < dtd->GetNumElements(); ++i) attributes += dtd->GetElement(i)->GetNumAttributes();
  const std::wstring en = std::to_wstring(t.en->GetID());
  struct Case {
    std::wstring args;
    bool ok;
    size_t excluded;
    bool allText;
    size_t textElements;
  };
  const size_t all = static_cast<size_t>(attributes);
  // The restriction works by exclusion: the attributes not wanted go on the excluded list. An
  // unknown element type falls back to all text and succeeds, but an unknown attribute of a known
  // element is refused.
  const Case cases[] = {
      {L"0,0", true, all, true, 0},
      {L"99999,3", true, all, true, 0},  // no such element type
      {en + L",0", true, all, false, 1},
      {en + L"," + std::to_wstring(t.count->GetID()), true, all - 1, false, 0},
      {en + L",99999", false, 0, true, 0},  // no such attribute: nothing more
      {L"1", false, 0, true, 0},
      {L"1,2,3", false, 0, true, 0},
      {L"x,1", false, 0, true, 0},
  };
  for (const Case& c : cases) {
    tcFilterSearchSection f;
    // The refused rows expect 0 exclusions as well, so this old one must go even when the
    // arguments turn out to be bad.
    f.m_Context.aExcludedAttributes.push_back(t.enTerm);  // emptied first
    EXPECT_EQ(c.ok, tApplySearchFieldRestriction(dtd, c.args, f)) << tToUTF8(c.args);
    EXPECT_EQ(c.excluded, f.m_Context.aExcludedAttributes.size()) << tToUTF8(c.args);
    EXPECT_EQ(c.allText, f.m_Context.bSearchAllText) << tToUTF8(c.args);
    EXPECT_EQ(c.textElements, f.m_Context.aTextElements.size()) << tToUTF8(c.args);
  }
  tcFilterSearchSection f;
  tApplySearchFieldRestriction(dtd, en + L"," + std::to_wstring(t.count->GetID()), f);
  const auto& ex = f.m_Context.aExcludedAttributes;
  // The table only compares how many attributes are excluded; this checks that the one left out of
  // the list is the right one.
  EXPECT_EQ(ex.end(), std::find(ex.begin(), ex.end(), t.count)) << "the named attribute is the one searched";
}

namespace {
// FakeShortcut is a plain function without captures, so it leaves its last arguments in these
// variables. Each call overwrites them, and the test must read them before the next one.
int s_lastIndex = -1;
std::wstring s_seenText;
bool FakeShortcut(int n, std::wstring& text, int& regEx, int& wholeWord, int& caseSensitive) {
  s_lastIndex = n;
  s_seenText = text;
  if (n == 1) text = L"^$";
  // Number 1 gives a text and the switches 1, 0 and 0; any other number leaves the text alone and
  // gives -1, 0 and -1. The different values show that the outcome passes them on as they are.
  regEx = n == 1 ? 1 : -1;
  wholeWord = 0;
  caseSensitive = n == 1 ? 0 : -1;
  return true;
}
}  // namespace

TEST(SectionSearch, QuicksetsKeepTheTextUnlessTheySetOne) {
  tsQuicksetOutcome q = tSearchQuickset(kSearchQuicksetReset, &FakeShortcut);
  EXPECT_EQ(27, s_lastIndex);
  // The call puts this marker in as the text. When it comes back unchanged no text was set, and
  // bSetText stays false; "^$" below differs from it and so counts as set.
  EXPECT_EQ(L"_leave_unchanged_magic_number_F3EBCE21_", s_seenText);
  EXPECT_FALSE(q.bSetText) << "the marker is never shown";
  EXPECT_EQ(-1, q.nRegEx);
  EXPECT_EQ(0, q.nWholeWord);
  q = tSearchQuickset(1, &FakeShortcut);
  EXPECT_TRUE(q.bSetText);
  EXPECT_EQ(L"^$", q.sText);
  EXPECT_EQ(1, q.nRegEx);

  // The real ones: "Empty field" sets an expression and switches it on.
  q = tSearchQuickset(12);
  EXPECT_TRUE(q.bSetText);
  EXPECT_GT(q.nRegEx, 0);
  q = tSearchQuickset(kSearchQuicksetReset);
  EXPECT_FALSE(q.bSetText);

  int items = 0, separators = 0;
  // The conditional picks one of the two counters and the ++ applies to that one. A negative index
  // marks a separator.
  for (const tsQuicksetRow& row : tSearchQuicksetRows()) (row.index < 0 ? separators : items)++;
  EXPECT_EQ(27, items);
  EXPECT_EQ(3, separators);
}

TEST(SectionSearch, PaneLayout) {
  tsSearchPaneSizes s;
  s.width = 800;
  s.height = 400;
  s.textH = 24;
  s.searchButtonW = 80;
  s.searchButtonH = 30;
  s.fieldsButtonW = 140;
  s.checkH = 20;
  s.quicksetsW = 100;
  tsSearchPaneLayout l = tLayoutSearchPane(s);
  // The top row is laid out from the right: 800 - 140 = 660 for the fields button, 660 - 80 = 580
  // for the search button, and the box takes the 580 left over. It gets the button's height of 30,
  // not the text's 24.
  EXPECT_EQ(660, l.fieldsButton.x);
  EXPECT_EQ(580, l.searchButton.x);
  EXPECT_EQ(580, l.searchBox.w);
  EXPECT_EQ(30, l.searchBox.h);
  EXPECT_EQ(800, l.results.w);
  EXPECT_EQ(30 + 40 + 4, l.results.y);
  EXPECT_EQ(753, l.help.x);
  s.showFields = true;
  l = tLayoutSearchPane(s);
  // The field list takes 350 from the right, leaving 800 - 350 = 450 for the results. Both start
  // below the controls at 74, hence the height of 326.
  EXPECT_EQ(450, l.results.w);
  EXPECT_EQ(450, l.fields.x);
  EXPECT_EQ(350, l.fields.w);
  EXPECT_EQ(400 - 74, l.fields.h);
}

// A pane of width by height with its controls' sizes as GTK gives them.
static tsSearchPaneSizes NarrowSearchPaneSizes(int width, int height) {
  // width, height; text, Search button, its height, field restriction
  // button, check box height, quick-sets; the four check boxes.
  return tsSearchPaneSizes{width, height, 24, 70, 34, 140, 23, 84, 112, 127, 142, 90};
}

// The four check boxes as the pane shows them, each as wide as its label:
// in two columns where they fit beside the buttons, else one below the
// other, in a narrow pane (a main window 640 pixels wide gives it 214) the
// buttons below them; never one on another's label or under a button, the
// box and its buttons in rows of their own above them, nothing past the
// pane's right edge, and the results below them all.
TEST(SectionSearch, PaneCheckBoxesNeverCoverEachOther) {
  struct tsCase {
    int width;
    bool twoColumns;
    int buttonRows;  // the rows of the box and its buttons
  } cases[] = {{800, true, 1}, {420, true, 1}, {330, false, 1}, {300, false, 2}, {240, false, 2},
               {214, false, 2}, {160, false, 3}};
  for (const tsCase& c : cases) {
    const tsSearchPaneSizes s = NarrowSearchPaneSizes(c.width, 400);
    const tsSearchPaneLayout l = tLayoutSearchPane(s);
    // What each box covers: at least its label (the toolkit gives no less).
    auto shown = [](tsPaneRect r, int labelW) {
      r.w = std::max(r.w, labelW);
      return r;
    };
    const std::vector<std::pair<const char*, tsPaneRect>> boxes = {
        {"case", shown(l.caseSensitive, s.caseW)},
        {"whole word", shown(l.wholeWord, s.wholeWordW)},
        {"regex", shown(l.regEx, s.regExW)},
        {"filters", shown(l.useFilters, s.useFiltersW)}};
    auto overlap = [](const tsPaneRect& a, const tsPaneRect& b) {
      return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    EXPECT_EQ(l.regEx.y == l.caseSensitive.y, c.twoColumns) << c.width;
    // The box and its buttons, each with the least width it is given.
    struct tsTop {
      const char* name;
      tsPaneRect r;
      int least;
    };
    const std::vector<tsTop> top = {{"search box", l.searchBox, kSearchBoxLeastWidth},
                                    {"search button", l.searchButton, s.searchButtonW},
                                    {"fields button", l.fieldsButton, s.fieldsButtonW}};
    std::set<int> rows;
    for (size_t i = 0; i < top.size(); ++i) {
      rows.insert(top[i].r.y);
      EXPECT_LE(top[i].r.x + top[i].r.w, c.width) << c.width << ": " << top[i].name << " past the edge";
      EXPECT_GE(top[i].r.w, top[i].least) << c.width << ": " << top[i].name;
      for (size_t k = i + 1; k < top.size(); ++k)
        EXPECT_FALSE(overlap(top[i].r, top[k].r)) << c.width << ": " << top[i].name << " on " << top[k].name;
    }
    EXPECT_EQ(static_cast<int>(rows.size()), c.buttonRows) << c.width;
    EXPECT_FALSE(overlap(l.quicksets, l.help)) << c.width;
    for (const tsPaneRect& button : {l.quicksets, l.help})
      EXPECT_LE(button.x + button.w, c.width) << c.width << ": a button past the edge";
    for (size_t i = 0; i < boxes.size(); ++i) {
      for (size_t k = i + 1; k < boxes.size(); ++k)
        EXPECT_FALSE(overlap(boxes[i].second, boxes[k].second))
            << c.width << ": " << boxes[i].first << " on " << boxes[k].first;
      EXPECT_FALSE(overlap(boxes[i].second, l.quicksets)) << c.width << ": " << boxes[i].first << " under quick-sets";
      EXPECT_FALSE(overlap(boxes[i].second, l.help)) << c.width << ": " << boxes[i].first << " under help";
      for (const tsTop& t : top)
        EXPECT_FALSE(overlap(boxes[i].second, t.r)) << c.width << ": " << boxes[i].first << " under " << t.name;
      EXPECT_LE(boxes[i].second.x + boxes[i].second.w, c.width) << c.width << ": " << boxes[i].first << " past the edge";
      EXPECT_GE(l.results.y, boxes[i].second.y + boxes[i].second.h) << c.width << ": results over " << boxes[i].first;
    }
    EXPECT_GE(l.results.y, l.quicksets.y + l.quicksets.h) << c.width;
    EXPECT_EQ(l.results.h, s.height - l.results.y) << c.width;
  }
}

// The quick-sets and the help button in a pane too narrow for the two side
// by side (a pane under about 137 px: the help lay past the pane's right
// edge): the help below the quick-sets, both inside the pane and the
// query's extent, the results below them.
TEST(SectionSearch, PaneButtonsStayInsideANarrowPane) {
  for (int width : {240, 160, 137, 136, 120, 90, 60}) {
    SCOPED_TRACE(testing::Message() << width << " px");
    const tsSearchPaneSizes s = NarrowSearchPaneSizes(width, 600);
    const tsSearchPaneLayout l = tLayoutSearchPane(s);
    const bool beside = s.quicksetsW + 2 * s.checkH + 7 <= width;
    EXPECT_EQ(l.help.y == l.quicksets.y, beside);
    for (const tsPaneRect& r : {l.quicksets, l.help}) {
      EXPECT_GE(r.x, 0);
      EXPECT_LE(r.x + r.w, width) << "a button past the edge";
      EXPECT_GT(r.w, 0);
      EXPECT_LE(r.y + r.h, l.queryExtent);
      EXPECT_GE(l.results.y, r.y + r.h) << "the results over a button";
    }
    EXPECT_FALSE(l.quicksets.x < l.help.x + l.help.w && l.help.x < l.quicksets.x + l.quicksets.w &&
                 l.quicksets.y < l.help.y + l.help.h && l.help.y < l.quicksets.y + l.quicksets.h);
  }
}

// The pane's height shared between the query and the results: the results
// take what the query leaves; where that is less than their least height
// (a page 256 high in a main window of 800x600), the query keeps the rest
// and scrolls in it, its controls narrower by the scroll bar, never under
// it; the results right below the query area, down to the pane's foot.
TEST(SectionSearch, PaneResultsKeepTheirLeastHeight) {
  struct tsCase {
    int width, height;
    bool scrolls;
  } cases[] = {{800, 400, false}, {228, 600, false}, {228, 256, true}, {272, 256, true}, {420, 256, false},
               {228, 80, true}, {160, 120, true}};
  for (const tsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    tsSearchPaneSizes s = NarrowSearchPaneSizes(c.width, c.height);
    s.scrollBarW = 14;
    const tsSearchPaneLayout l = tLayoutSearchPane(s);
    const int least = tSearchResultsLeastHeight(s);
    EXPECT_GT(least, 0);
    EXPECT_EQ(l.queryScrolls, c.scrolls);
    EXPECT_EQ(l.query.y, 0);
    EXPECT_EQ(l.query.w, c.width);
    EXPECT_EQ(l.results.y, l.query.h) << "the results not right below the query";
    EXPECT_EQ(l.results.y + l.results.h, c.height);
    if (c.scrolls) {
      EXPECT_GE(l.results.h, least);
      EXPECT_GT(l.queryExtent, l.query.h);
    } else {
      EXPECT_EQ(l.query.h, l.queryExtent);
    }
    // Every control inside the query's extent, clear of the scroll bar.
    const int inner = c.width - (c.scrolls ? s.scrollBarW : 0);
    for (const tsPaneRect& r : {l.searchBox, l.searchButton, l.fieldsButton, l.quicksets, l.help}) {
      EXPECT_LE(r.x + r.w, inner);
      EXPECT_LE(r.y + r.h, l.queryExtent);
    }
  }
}

TEST(SectionSearch, HelpTextLines) {
  const std::wstring help = tSearchRegexHelpText();
  // Position 0 means that the text begins with this heading, not merely that it contains it.
  EXPECT_EQ(0u, help.find(L"Regular Expression Quick-help:\n\n^   Beginning of field\n"));
  EXPECT_NE(std::wstring::npos, help.find(L"\n\n\\w+   Word (/ word count)\n\n^$   Empty field"));
}

// A search over the rows of a list of nodes (a translation memory, an XML
// document): each unit once, in list order; its page rows link to the unit
// and show its texts with the hits marked, as the user reads them.
TEST(SectionSearch, UnitsOfAListOfNodes) {
  tcDocument doc;
  doc.CreateEmptyPlovDTD();
  tcDTD* dtd = doc.GetDTD();
  tcElement* tu = dtd->AddElement(L"tu");
  tcElement* tuv = dtd->AddElement(L"tuv");
  tcAttribute* lang = tuv->AddAttribute(L"xml:lang");
  tcElement* seg = dtd->AddElement(L"seg", NODE_NODE, 0, ELEMENTFLAG_PCDATA);
  tcElement* item = dtd->AddElement(L"item", NODE_NODE, 0, ELEMENTFLAG_PCDATA);
  tcAttribute* code = item->AddAttribute(L"code");
  tcElement* name = dtd->AddElement(L"name", NODE_NODE, 0, ELEMENTFLAG_PCDATA);
  doc.CreateDoc(L"Memory");
  tcNode* root = doc.GetDictionary();
  auto unit = [&](const std::vector<std::pair<std::wstring, std::wstring>>& variants) {
    tcNode* u = doc.AllocateElement(tu);
    for (const auto& v : variants) {
      tcNode* t = doc.AllocateElement(tuv);
      t->SetAttributeS(lang, v.first);
      tcNode* s = doc.AllocateElement(seg);
      s->AddChildLast(doc.AllocateTextNodeWithValue(v.second));
      t->AddChildLast(s);
      u->AddChildLast(t);
    }
    root->AddChildLast(u);
    return u;
  };
  // Model text: "%%" is a "%", "%n" a line break.
  tcNode* tank = unit({{L"en", L"Fill the tank to 100%%.%nClose the lid."}, {L"de", L"Tank zu 100%% f\u00fcllen."}});
  tcNode* valve = unit({{L"en", L"Open the valve."}});
  tcNode* pump = doc.AllocateElement(item);
  pump->SetAttributeS(code, L"pump-7");
  pump->AddChildLast(doc.AllocateTextNodeWithValue(L"Pump"));
  tcNode* housing = doc.AllocateElement(name);
  housing->AddChildLast(doc.AllocateTextNodeWithValue(L"pump housing"));
  pump->AddChildLast(housing);
  root->AddChildLast(pump);

  auto search = [](const std::wstring& text, const std::vector<tcNode*>& rows, bool ownText, tcSectionSearchResults& r) {
    tsSectionSearchRun run;
    run.nEntries = static_cast<int>(rows.size());
    run.unitAt = [&rows](int i) { return rows[static_cast<size_t>(i)]; };
    run.bOwnTextOnly = ownText;
    r.Clear();
    r.m_sSearchText = text;
    EXPECT_TRUE(tRunSectionSearch(text, tsSearchContext(), run, r));
    std::vector<tcEntry*> matches;
    EXPECT_TRUE(tFindSectionSearchMatches(text, tsSearchContext(), run, matches));
    EXPECT_TRUE(matches.empty()) << "units are not tagged";
  };
  const std::vector<tcNode*> memory = {valve, tank, tank};  // a unit listed twice counts once
  tsSearchResultsPage in;
  tcSectionSearchResults r;
  in.commands = &ResultsBarCommands();
  in.pResults = &r;
  in.header = [](std::string& p) { p += "<html><body>"; };
  in.findUnit = [&memory](uint32_t id, int& row) -> const tcNode* {
    for (size_t i = 0; i < memory.size(); ++i)
      if (memory[i]->GetID() == id) {
        row = static_cast<int>(i);
        return memory[i];
      }
    row = -1;
    return nullptr;
  };
  const std::string mark = "<span style=\"background-color:#FFE066\">";
  struct Case {
    const wchar_t* text;
    int units, hits;
    std::vector<std::string> shown;
  } cases[] = {
      // A "%" as typed: the mark takes the whole "%%" of the model text.
      {L"100%", 1, 2,
       {"<b>en</b>: Fill the tank to " + mark + "100%</span>.<br>Close the lid.",
        "<b>de</b>: Tank zu " + mark + "100%</span> f\xC3\xBCllen.", "SEARCH_SHOW_UNIT:" + std::to_string(tank->GetID()) + ",",
        "title=\"Show this unit\">2</a>", "2 [in 1 unit(s)]"}},
      // A "%" typed is "%%" in model text (the window searches for that):
      // not the code of a line break.
      {L"%%", 1, 2, {"to 100" + mark + "%</span>.<br>"}},
      // Across the line break, and in list order.
      {L"the", 2, 3, {"Open " + mark + "the</span> valve.", "Fill " + mark + "the</span> tank"}},
      {L"nothing", 0, 0, {": 0 [0]."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tToUTF8(c.text));
    search(c.text, memory, false, r);
    EXPECT_TRUE(r.m_bUnits);
    EXPECT_EQ(r.m_nEntriesFound, c.units);
    EXPECT_EQ(r.m_nHitsFound, c.hits);
    const std::string page = tBuildSearchResultsPage(in);
    for (const std::string& s : c.shown) EXPECT_TRUE(Has(page, s)) << s << "\n" << page;
    EXPECT_FALSE(Has(page, "100%%")) << page;
    EXPECT_FALSE(Has(page, "SEARCH_TAG_ALL")) << "no tag links for units";
    EXPECT_FALSE(Has(page, "SEARCH_AS_FILTER")) << "no filter links for units";
    EXPECT_TRUE(Has(page, "[ <a href=\"plov://SEARCH_SHOW_FIELDS/\" title=\"")) << "the breakdown is what applies";
  }
  // "the" in list order: the valve (row 1) before the tank (row 2).
  search(L"the", memory, false, r);
  ASSERT_EQ(r.m_Entries.size(), 2u);
  EXPECT_EQ(r.m_Entries[0].nID, valve->GetID());

  // Rows of elements: an element matches by its attributes and its own
  // text; the text of an element inside it is that element's row.
  const std::vector<tcNode*> xml = {pump, housing};
  search(L"pump", xml, true, r);
  ASSERT_EQ(r.m_Entries.size(), 2u);
  EXPECT_EQ(r.m_Entries[0].hits.size(), 2u) << "its code and its own text";
  EXPECT_EQ(r.m_Entries[1].hits.size(), 1u);
  std::string row;
  tAppendSearchUnitHTML(row, pump, r.m_Entries[0].hits, true);
  EXPECT_EQ(row, "<b>item</b>: " + mark + "Pump</span><br><i>item code</i>: " + mark + "pump</span>-7");
  // Searched as a whole, the element holds the inner text too.
  search(L"pump", xml, false, r);
  EXPECT_EQ(r.m_Entries[0].hits.size(), 3u);
}

// An XLIFF 1.2 unit as filters write it, its source split into segments
// (seg-source) and a tool's extension element: on the search page each
// source segment is a line named as such, its codes by their markers as in
// the source's line; the extension element is named by its name and its
// prefix, readably; texts and names escaped, in the catalogue's words.
TEST(SectionSearch, AnXLIFFUnitsSourceSegmentsAndExtensionsAreNamedForTheReader) {
  tcDocument doc;
  doc.CreateEmptyPlovDTD();
  tcDTD* dtd = doc.GetDTD();
  const auto element = [&](const wchar_t* name, std::initializer_list<const wchar_t*> attributes) {
    tcElement* e = dtd->AddElement(name, NODE_NODE, 0, ELEMENTFLAG_PCDATA);
    for (const wchar_t* a : attributes) e->AddAttribute(a);
    return e;
  };
  tcElement* file = element(L"file", {L"source-language", L"target-language"});
  tcElement* unitType = element(L"trans-unit", {L"id"});
  tcElement* source = element(L"source", {});
  tcElement* segSource = element(L"seg-source", {});
  tcElement* target = element(L"target", {});
  tcElement* mrk = element(L"mrk", {L"mtype", L"mid"});
  tcElement* bpt = element(L"bpt", {L"id"});
  tcElement* ept = element(L"ept", {L"id"});
  tcElement* note = element(L"note", {});
  tcElement* extensions = element(L"okp:notes", {});
  tcElement* extension = element(L"okp:note", {});
  doc.CreateDoc(L"Catalog");
  // An element with its attributes and children (a text for a string).
  struct tsPart {
    tcElement* type = nullptr;
    std::vector<std::pair<std::wstring, std::wstring>> values;
    std::vector<tsPart> children;
    std::wstring text;
  };
  const std::function<tcNode*(const tsPart&)> make = [&](const tsPart& p) -> tcNode* {
    if (!p.type) return doc.AllocateTextNodeWithValue(p.text);
    tcNode* n = doc.AllocateElement(p.type);
    for (const auto& v : p.values) n->SetAttributeS(p.type->FindAttributeByName(v.first), v.second);
    for (const tsPart& c : p.children) n->AddChildLast(make(c));
    return n;
  };
  const auto text = [](const wchar_t* t) { return tsPart{nullptr, {}, {}, t}; };
  const auto bold = [&](const std::vector<tsPart>& inner) {
    std::vector<tsPart> out{{bpt, {{L"id", L"1"}}, {text(L"{\\b ")}}};
    out.insert(out.end(), inner.begin(), inner.end());
    out.push_back({ept, {{L"id", L"1"}}, {text(L"}")}});
    return out;
  };
  const auto segment = [&](const wchar_t* mid, std::vector<tsPart> children) {
    return tsPart{mrk, {{L"mtype", L"seg"}, {L"mid", mid}}, std::move(children)};
  };
  std::vector<tsPart> sourceText{text(L"Press ")}, firstSegment{text(L"Press ")}, targetSegment{text(L"Dr\u00FCcken Sie ")};
  for (const tsPart& p : bold({text(L"Save")})) sourceText.push_back(p), firstSegment.push_back(p);
  for (const tsPart& p : bold({text(L"Speichern")})) targetSegment.push_back(p);
  sourceText.push_back(text(L" now. Then quit & go <now>."));
  firstSegment.push_back(text(L" now."));
  targetSegment.push_back(text(L" jetzt."));
  tcNode* unit = make(tsPart{
      unitType,
      {{L"id", L"1"}},
      {{source, {}, sourceText},
       {segSource, {}, {segment(L"1", firstSegment), text(L" "), segment(L"2", {text(L"Then quit & go <now>.")})}},
       {target, {}, {segment(L"1", targetSegment)}},
       {note, {}, {text(L"Checked twice.")}},
       {extensions, {}, {{extension, {}, {text(L"engine <memo>")}}}}}});
  tcNode* f = make(tsPart{file, {{L"source-language", L"en"}, {L"target-language", L"de"}}});
  f->AddChildLast(unit);
  doc.GetDictionary()->AddChildLast(f);

  const std::string mark = "<span style=\"background-color:#FFE066\">";
  const auto marker = [](const wchar_t* label) { return tToUTF8(tCodeMarkerHTML(label)); };
  const auto shown = [&](const wchar_t* searched) {
    tsSectionSearchRun run;
    run.nEntries = 1;
    run.unitAt = [&](int) { return unit; };
    tcSectionSearchResults r;
    r.m_sSearchText = searched;
    EXPECT_TRUE(tRunSectionSearch(searched, tsSearchContext(), run, r));
    std::string row;
    if (r.m_Entries.size() == 1) tAppendSearchUnitHTML(row, unit, r.m_Entries[0].hits, false);
    return row;
  };
  const std::string codes = marker(L"bpt 1") + mark + "Save</span>" + marker(L"ept 1");
  EXPECT_EQ("<b>en</b>: Press " + codes + " now. Then quit &amp; go &lt;now&gt;."
            "<br><b>Source segment 1</b>: Press " + codes + " now."
            "<br><b>Source segment 2</b>: Then quit &amp; go &lt;now&gt;."
            "<br><b>de</b>: Dr\xC3\xBC" "cken Sie " + marker(L"bpt 1") + "Speichern" + marker(L"ept 1") + " jetzt."
            "<br><b>note</b>: Checked twice."
            "<br><b>note (okp extension)</b>: engine &lt;memo&gt;",
            shown(L"Save"));
  // A code's own text is no word of the segment.
  EXPECT_EQ("", shown(L"\\b"));
  // In the catalogue's words, escaped.
  const testsupport::tcScopedTranslation localised({{"SEARCH_UNIT_SOURCE_SEGMENT_NUMBERED", L"Quelle <%ls> & Co"},
                                                    {"SEARCH_UNIT_EXTENSION_ELEMENT", L"%ls \u00ABvon %ls\u00BB"}});
  const std::string page = shown(L"memo");
  EXPECT_TRUE(Has(page, "<b>Quelle &lt;2&gt; &amp; Co</b>: Then quit &amp; go &lt;now&gt;.")) << page;
  EXPECT_TRUE(Has(page, "<b>note \xC2\xABvon okp\xC2\xBB</b>: engine &lt;" + mark + "memo</span>&gt;")) << page;
}

// A field the user at work may not see finds nothing, in the counts as in
// the matches a filter is made of: "red wine" stands only in an English
// term, which "limited" may not see; "reader" finds its concept, and both
// find the German term.
TEST(SectionSearch, AFieldTheUserMayNotSeeFindsNothing) {
  sectiontest::Termbase t;
  tcEntry* e = t.Add({L"house", L"red wine"}, {L"Haus"});
  tsSectionSearchRun run;
  run.nEntries = 1;
  run.entryAt = [&](int) { return e; };
  run.bFieldBreakdown = true;
  run.pDTD = t.doc->GetDTD();
  for (const bool sees : {true, false}) {
    SCOPED_TRACE(sees ? "reader" : "limited");
    testsupport::LogOnWithFieldRights(
        *t.doc, sees ? L"reader" : L"limited",
        sees ? std::vector<testsupport::tsFieldRight>{}
             : std::vector<testsupport::tsFieldRight>{{t.en->GetID(), t.enTerm->GetID(), 0}});
    tcSectionSearchResults r;
    ASSERT_TRUE(tRunSectionSearch(L"wine", tsSearchContext(), run, r));
    EXPECT_EQ(sees ? 1 : 0, r.m_nEntriesFound);
    EXPECT_EQ(sees ? 1 : 0, r.m_AttributeHits[t.enTerm]);
    std::vector<tcEntry*> matches;
    EXPECT_TRUE(tFindSectionSearchMatches(L"wine", tsSearchContext(), run, matches));
    EXPECT_EQ(sees ? 1u : 0u, matches.size());
    matches.clear();
    EXPECT_TRUE(tFindSectionSearchMatches(L"Haus", tsSearchContext(), run, matches));
    EXPECT_EQ(1u, matches.size()) << "a field both may see";
  }
  t.doc->GetUserManager()->Logoff();
  t.doc->GetUserManager()->SetEnabled(false);
}
