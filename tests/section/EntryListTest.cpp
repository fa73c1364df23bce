#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <cwchar>
#include <map>
#include <set>
#include <thread>

#include "fendcore/base/UserText.h"
#include "fendcore/base/Text.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Headwords.h"
#include "fendcore/model/Users.h"
#include "SectionDocs.h"
#include "support/ScopedTranslation.h"
#include "support/TestSupport.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/io/IO.h"
#include "fendcore/misc/Snapshots.h"
#include "fendcore/sort/SortedEntry.h"
#include "fendcore/words/StrSearch.h"
#include "common/EntryList.h"
#include "fendcore/base/System.h"
#include "fendcore/loc/Localisation.h"
#include "section/EntryListCells.h"
#include "common/EntrySets.h"

using sectiontest::Dict;
using sectiontest::Termbase;

namespace {

std::vector<std::wstring> Values(const tcEntryRows& rows) {
  std::vector<std::wstring> v;
  for (int i = 0; i < rows.GetNum(); ++i) v.push_back(rows.GetRowValue(i));
  return v;
}

std::wstring Word(int i) {
  std::wstring s(4, L'a');
  for (int k = 3; k >= 0; --k, i /= 26) s[k] = static_cast<wchar_t>(L'a' + i % 26);
  return s;
}

TEST(EntryList, DictionaryRowsFollowTheSectionWithProgressEveryThousand) {
  std::vector<std::wstring> words;
  for (int i = 2499; i >= 0; --i) words.push_back(Word(i));
  Dict d(words);
  tcEntryRows rows;
  std::vector<std::wstring> progress;
  rows.Rebuild(d.doc.get(), d.section, [&](int done, int total, int ms) {
    progress.push_back(tEntryListProgressText(done, total, ms));
    (void)ms;
  });
  ASSERT_EQ(rows.GetNum(), 2500);
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress[0].rfind(L"Entry list: 1000/2500 (", 0), 0u);
  EXPECT_EQ(progress[1].rfind(L"Entry list: 2000/2500 (", 0), 0u);
  EXPECT_EQ(rows.GetRowValue(0), Word(0));
  EXPECT_EQ(rows.GetRowValue(2499), Word(2499));
  EXPECT_EQ(rows.m_nRowsCounted, 2500);
  EXPECT_EQ(rows.GetLemmaListEntry(0), d.section->GetEntry(0));
  EXPECT_EQ(rows.GetLemmaListEntry(2500), nullptr);
  EXPECT_EQ(rows.GetSortedEntry(-1), nullptr);
}

// The status bar's counts and the list's progress are the catalogue's
// texts, a chosen catalogue's where it has them (they were English in code).
TEST(EntryList, CountsAndProgressComeFromTheCatalogue) {
  testsupport::tcScopedTranslation localised({
      {"ENTRYCOUNTS_ENTRIES_ONE", L"%ls Eintrag"},
      {"ENTRYCOUNTS_ENTRIES", L"%ls Eintr\u00E4ge"},
  });
  // A translation words the count and the filter's together, in its own order.
  localised.Set("ENTRYCOUNTS_ENTRIES_ONE_FILTERED", L"Vom Filter gezeigt: %ls von %ls Eintrag");
  localised.Set("ENTRYCOUNTS_ENTRIES_FILTERED", L"%ls Eintr\u00E4ge, davon %ls vom Filter gezeigt");
  localised.Set("ENTRYLIST_PROGRESS", L"Eintragsliste: %d von %d (%d ms)");
  Dict one({L"ant"});
  Dict many({L"ant", L"bee", L"cat"});
  const std::vector<long long> filtered = {2}, unfiltered = {-1}, shownOne = {1};
  const struct {
    const char* name;
    const tcDocument* doc;
    const std::vector<long long>* shown;
    std::wstring ends;
  } cases[] = {{"one entry", one.doc.get(), nullptr, L"1 Eintrag"},
               {"several", many.doc.get(), &unfiltered, L"3 Eintr\u00E4ge"},
               {"several, some shown by the filter", many.doc.get(), &filtered, L"3 Eintr\u00E4ge, davon 2 vom Filter gezeigt"},
               {"one, shown by the filter", one.doc.get(), &shownOne, L"Vom Filter gezeigt: 1 von 1 Eintrag"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring text = tEntryCountsText(c.doc, c.shown);
    ASSERT_GE(text.size(), c.ends.size()) << tToUTF8(text);
    EXPECT_EQ(c.ends, text.substr(text.size() - c.ends.size())) << tToUTF8(text);
  }
  EXPECT_EQ(L"Eintragsliste: 1000 von 2500 (7 ms)", tEntryListProgressText(1000, 2500, 7));
}

TEST(EntryList, HomonymsKeepTheirNumberOrderAndSwapExchangesTwoRows) {
  Dict d({L"bank", L"bank", L"bank", L"apple"});
  tcEntryRows rows;
  rows.Rebuild(d.doc.get(), d.section);
  ASSERT_EQ(rows.GetNum(), 4);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(rows.GetLemmaListEntry(i)->GetHomNum(), i);
  tcEntry* a = rows.GetLemmaListEntry(1);
  tcEntry* b = rows.GetLemmaListEntry(3);
  int ra = -1, rb = -1;
  bool exact = false;
  ASSERT_TRUE(rows.Swap(a, b, ra, rb, exact));
  EXPECT_TRUE(exact);
  EXPECT_EQ(rows.GetLemmaListEntry(1), b);
  EXPECT_EQ(rows.GetLemmaListEntry(3), a);
  EXPECT_EQ(rows.GetLemmaListEntry(0)->GetLemmaSignL(), L"apple");
}

TEST(EntryList, IndexByRowsSortByValueWithPlaceholdersAndNumbers) {
  Termbase t;
  t.Add({L"zeta", L"alpha", L"mu"}, {L"Z"}, 9);
  t.Add({}, {L"nichts"});
  t.Add({L"beta"}, {L"B"}, 10);
  tcEntryRows rows;
  rows.m_pSortBy = t.enTerm;
  rows.Rebuild(t.doc.get(), t.section);
  EXPECT_EQ(Values(rows), (std::vector<std::wstring>{L"-", L"alpha", L"beta", L"mu", L"zeta"}));
  EXPECT_EQ(rows.m_nRowsCounted, 3);
  std::vector<int> idx;
  rows.GetLBCurrentIndexes(rows.GetLemmaListEntry(1), idx);
  EXPECT_EQ(idx, (std::vector<int>{1, 3, 4}));

  // An integer attribute sorts numerically: 9 before 10.
  rows.m_pSortBy = t.count;
  rows.Rebuild(t.doc.get(), t.section);
  EXPECT_EQ(Values(rows), (std::vector<std::wstring>{L"-", L"9", L"10", L"10", L"11"}));
  // The same attribute as a user-changed one sorts as text.
  t.count->SetDefType(ATTRDEF_USERCHANGED);
  rows.Rebuild(t.doc.get(), t.section);
  EXPECT_EQ(rows.GetRowValue(1), L"10");
}

TEST(EntryList, RowsSortedByCollationKeysComeInTheComparisonsOrder) {
  // Case, accents, ignorable characters, equal texts and texts the
  // collation holds equal: the rows sorted by sort keys must come in the
  // order of the section's comparison.
  Termbase t;
  if (tcAttribute* lang = t.section->GetElement()->FindAttributeByName(L"xml:lang")) t.section->SetAttributeS(lang, L"de");
  const std::vector<std::vector<std::wstring>> concepts = {
      {L"résumé", L"Resume", L"resume"}, {L"RESUME", L"r\u00E9sum\u00E9"}, {L"co\u00ADop", L"coop", L"co-op"},
      {L"Dänemark", L"Danmark", L"daenemark"}, {L"", L"zebra", L"Zebra"}, {L"straße", L"strasse", L"Strasse"},
      {L"e\u0301clair", L"\u00E9clair", L"eclair"}, {L"apple", L"apple", L"Äpfel"}, {}, {L"10", L"9", L"\u4E2D\u6587"}};
  for (const auto& terms : concepts) t.Add(terms, {});
  tcEntryRows keyed;
  keyed.m_pSortBy = t.enTerm;
  keyed.Rebuild(t.doc.get(), t.section);
  ASSERT_EQ(keyed.GetNum(), 27);
  for (int i = 0; i + 1 < keyed.GetNum(); ++i)
    EXPECT_LE(tCmpHeadwordsBySection(t.section, keyed.GetRowValue(i), keyed.GetRowValue(i + 1)), 0)
        << "rows " << i << " and " << i + 1;
}

// A large list: every term is a row of its entry (an entry without one a "-" row), the rows
// come in the comparison's order, and rows of equal text in the order the
// entries and their terms come in.
TEST(EntryList, ManyRowsSortedByCollationKeysComeInTheComparisonsOrder) {
  Termbase t;
  if (tcAttribute* lang = t.section->GetElement()->FindAttributeByName(L"xml:lang")) t.section->SetAttributeS(lang, L"de");
  const std::vector<std::wstring> pieces = {L"a", L"\u00e4", L"A", L"b", L"\u00df", L"ss", L"-", L"\u4e2d", L"z"};
  std::mt19937 rng(3);
  std::vector<std::wstring> all;
  const int concepts = 17000;
  for (int concept = 0; concept < concepts; ++concept) {
    std::vector<std::wstring> terms;
    const int count = concept % 97 == 0 ? 0 : 1 + static_cast<int>(rng() % 2);
    for (int k = 0; k < count; ++k) {
      std::wstring w;
      for (int n = 1 + static_cast<int>(rng() % 4); n > 0; --n) w += pieces[rng() % pieces.size()];
      terms.push_back(w);
      all.push_back(w);
    }
    if (terms.empty()) all.push_back(L"-");
    t.Add(terms, {});
  }
  tcEntryRows keyed;
  keyed.m_pSortBy = t.enTerm;
  keyed.Rebuild(t.doc.get(), t.section);
  ASSERT_EQ(keyed.GetNum(), static_cast<int>(all.size()));
  EXPECT_EQ(keyed.m_nRowsCounted, concepts);
  std::vector<std::wstring> shown = Values(keyed);
  std::multiset<std::wstring> want(all.begin(), all.end()), got(shown.begin(), shown.end());
  EXPECT_TRUE(want == got);
  for (int i = 0; i < keyed.GetNum(); ++i) {
    // A row shows a term of its own entry.
    tcEntry* e = keyed.GetLemmaListEntry(i);
    ASSERT_NE(e, nullptr);
    tcNode* term = keyed.GetRow(i)->GetValNode();
    if (!term) {
      EXPECT_EQ(shown[i], L"-") << "row " << i;
      continue;
    }
    ASSERT_TRUE(term->IsDescendantOf(e)) << "row " << i;
    ASSERT_EQ(term->GetAttributeDisplayAsString(t.enTerm), shown[i]) << "row " << i;
  }
  for (int i = 0; i + 1 < keyed.GetNum(); ++i) {
    if (shown[i] == L"-" || shown[i + 1] == L"-") continue;
    ASSERT_LE(tCmpHeadwordsBySection(t.section, shown[i], shown[i + 1]), 0) << "rows " << i << " and " << i + 1;
    if (shown[i] == shown[i + 1]) {
      // Equal texts keep the entries' order.
      const int a = keyed.GetLemmaListEntry(i)->FindOurIndex(), b = keyed.GetLemmaListEntry(i + 1)->FindOurIndex();
      ASSERT_LE(a, b) << "rows " << i << " and " << i + 1;
    }
  }
}

// The rows of a list indexed by an attribute, as the list has always made
// them: each passing entry's nodes of the attribute's element in document
// order (a "-" row for an entry without one), each value read with GetVal,
// then sorted stably by the list's comparison; under the section's collation
// texts it holds equal come by their characters.
struct tsExpectedRow {
  tcEntry* entry;
  tcNode* node;
  std::wstring value;
  bool operator==(const tsExpectedRow& o) const { return entry == o.entry && node == o.node && value == o.value; }
};
std::ostream& operator<<(std::ostream& out, const tsExpectedRow& r) {
  return out << std::string(r.value.begin(), r.value.end()) << (r.node ? "" : " (no node)");
}

std::vector<tsExpectedRow> RowsTheListAlwaysMade(tcDocument* doc, tcLanguage* section, tcAttribute* by) {
  tcEntryRows compare;  // for its comparison only
  compare.m_pSortBy = by;
  tcFilter* filter = doc->GetCurrentFilter(0);
  std::vector<tsExpectedRow> rows;
  for (int i = 0; i < section->GetNumEntries(); ++i) {
    tcEntry* e = section->GetEntry(i);
    if (filter && !filter->Pass(e, nullptr)) continue;
    std::vector<tcNode*> nodes;
    e->FindDescendantsOfElementType(by->GetOwnerElement()->GetID(), nodes);
    if (nodes.empty()) rows.push_back({e, nullptr, L"-"});
    for (tcNode* n : nodes) {
      tcSortedEntry row(e);
      row.SetValAttr(n, by);
      std::wstring v;
      row.GetVal(v);
      rows.push_back({e, n, v});
    }
  }
  const bool collated = !section->GetSectionSortMethod() && by->GetType() != ATTR_NDATA;
  std::stable_sort(rows.begin(), rows.end(), [&](const tsExpectedRow& a, const tsExpectedRow& b) {
    const int c = compare.CompareValues(a.value, b.value, section);
    if (c != 0 || !collated) return c < 0;
    return teStrcmp(a.value, b.value) < 0;
  });
  return rows;
}

TEST(EntryList, IndexedRowsAreTheRowsTheListAlwaysMade) {
  // Sections of several languages, homonyms, equal texts and texts the
  // collation holds equal, entries without a row's node, a numeric
  // attribute, a filter, and a section sorting by a method of its own.
  const std::vector<std::vector<std::wstring>> concepts = {
      {L"résumé", L"Resume", L"resume"}, {L"RESUME", L"r\u00E9sum\u00E9"}, {L"co\u00ADop", L"coop", L"co-op"},
      {L"Dänemark", L"Danmark", L"daenemark"}, {L"", L"zebra", L"Zebra"}, {L"straße", L"strasse", L"Strasse"},
      {L"\u00E5l", L"\u00F6l", L"zon", L"al", L"\u00E4l"}, {L"bank"}, {L"bank"}, {L"bank", L"Bank"}, {},
      {L"e\u0301clair", L"\u00E9clair", L"eclair"}, {L"apple", L"apple", L"Äpfel"}, {L"10", L"9", L"\u4E2D\u6587"}};
  struct tsCase {
    const char* what;
    const wchar_t* language;  // the section's xml:lang (null: none)
    bool byCount;             // by the numeric attribute instead of the term
    bool byGerman;            // by the German term, which most concepts lack
    const wchar_t* filter;    // null: none
    bool sortMethod;          // the section sorts by a method of its own
    int more;                 // concepts of made-up terms added, enough for a rebuild in parts
    int secondEvery = 0;      // made-up concepts of one term each, a second term in every nth (0: one or two each)
  };
  // Three parts' worth of entries, two of rows (about one and a half a concept).
  const int many = 3 * static_cast<int>(tcEntryRows::kEntriesPerPart);
  // Rows enough for their order to be told in parts (one a concept).
  const int inOrder = 2 * static_cast<int>(tcEntryRows::kRowsPerPart) + 1000;
  const tsCase cases[] = {
      {"German collation", L"de", false, false, nullptr, false, 0},
      {"Swedish collation", L"sv", false, false, nullptr, false, 0},
      {"root collation", nullptr, false, false, nullptr, false, 0},
      {"numbers", L"de", true, false, nullptr, false, 0},
      {"rows without a node", L"de", false, true, nullptr, false, 0},
      {"filtered", L"de", false, false, L"e", false, 0},
      {"the section's own sort method", L"de", false, false, nullptr, true, 0},
      {"many concepts", L"de", false, false, nullptr, false, many},
      {"many concepts, numbers", L"de", true, false, nullptr, false, many},
      {"many concepts, filtered", L"de", false, false, L"e", false, many},
      // The section's own order is the list's for concepts of one term:
      // rows all in order, a few out of place (a second term), too many
      // out of place, in parts and on one thread, by collation and by the
      // section's own sort method.
      {"many concepts in order", L"de", false, false, nullptr, false, inOrder, -1},
      {"many concepts in order, a second term in every tenth", L"de", false, false, nullptr, false, many, 10},
      {"many concepts in order, a second term in every fourth", L"de", false, false, nullptr, false, many, 4},
      {"concepts in order, a second term in every twentieth", L"sv", false, false, nullptr, false, 400, 20},
      {"concepts in order, the section's own sort method", L"de", false, false, nullptr, true, 400, 20},
      // The order told in parts by the comparison made once for them: the
      // root collation of a section naming no language, the sort method.
      {"many concepts in order, the root collation", nullptr, false, false, nullptr, false, many, 10},
      {"many concepts in order, the section's own sort method", L"de", false, false, nullptr, true, many, 10},
      {"concepts in order, numbers", L"de", true, false, nullptr, false, 400, 20},
  };
  const std::vector<std::wstring> pieces = {L"a", L"\u00e4", L"A", L"b", L"\u00df", L"ss", L"-", L"\u4e2d", L"e"};
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    Termbase t;
    if (c.language)
      if (tcAttribute* lang = t.section->GetElement()->FindAttributeByName(L"xml:lang"))
        t.section->SetAttributeS(lang, c.language);
    for (size_t i = 0; i < concepts.size(); ++i)
      t.Add(concepts[i], i % 3 == 0 ? std::vector<std::wstring>{L"Ölbank", L"Bank"} : std::vector<std::wstring>{},
            static_cast<int>(20 - i));
    std::mt19937 rng(7);
    t.section->BeginBulkInsert();
    for (int i = 0; i < c.more; ++i) {
      const size_t count = c.secondEvery == 0 ? 1 + rng() % 2 : c.secondEvery > 0 && i % c.secondEvery == 0 ? 2 : 1;
      std::vector<std::wstring> terms(i % 97 == 0 ? 0 : count);
      for (std::wstring& w : terms)
        for (int n = 1 + static_cast<int>(rng() % 4); n > 0; --n) w += pieces[rng() % pieces.size()];
      t.Add(terms, {}, static_cast<int>(rng() % 50));
    }
    t.section->EndBulkInsert();
    tcSortMethod method;
    if (c.sortMethod) t.section->SetSortMethod(&method);
    tcFilterText filter(c.filter ? c.filter : L"");
    if (c.filter) t.doc->SetFilter(0, &filter);
    tcAttribute* by = c.byCount ? t.count : (c.byGerman ? t.deTerm : t.enTerm);
    const std::vector<tsExpectedRow> want = RowsTheListAlwaysMade(t.doc.get(), t.section, by);
    tcEntryRows rows;
    rows.m_pSortBy = by;
    rows.Rebuild(t.doc.get(), t.section);
    std::vector<tsExpectedRow> got;
    for (int i = 0; i < rows.GetNum(); ++i) {
      tcSortedEntry* r = rows.GetRow(i);
      const std::wstring held = r->HeldValue();
      got.push_back({r->GetEntry(), r->GetValNode(), rows.GetRowValue(i)});
      // Scripts read a row's value as it is held.
      EXPECT_EQ(held, got.back().value) << "row " << i;
      // A row whose value lies on its node keeps no copy of it.
      if (r->GetValNode() && r->GetValAttr()) EXPECT_TRUE(r->szCachedVal.empty()) << "row " << i;
    }
    EXPECT_EQ(got, want);
    if (c.more > 0 && c.secondEvery == 0 && !c.filter) EXPECT_GE(rows.GetNum(), 2 * static_cast<int>(tcEntryRows::kRowsPerPart));
    const int entries = static_cast<int>(concepts.size()) + c.more;
    if (c.filter)
      EXPECT_LT(rows.m_nRowsCounted, entries);
    else
      EXPECT_EQ(rows.m_nRowsCounted, entries);
    t.doc->SetFilter(0, nullptr);
    t.section->SetSortMethod(nullptr);
  }
}

// Rows made many at a time lie in blocks: each reads as it was made
// across many blocks, after its blocks were taken by another owner and
// after the blocks were used again; a row made by itself is no block's.
// The texts are long enough to live on the heap, so a row not ended with
// its block shows as a leak to a leak checker.
TEST(EntryList, RowsMadeInBlocksReadAsMadeAndEndWithTheirBlocks) {
  auto text = [](int i) { return L"a row's text long enough for the heap, number " + std::to_wstring(i); };
  auto expectRows = [&](const std::vector<tcSortedEntry*>& rows, int offset) {
    for (size_t i = 0; i < rows.size(); ++i) {
      std::wstring v;
      ASSERT_TRUE(rows[i]->GetVal(v)) << "row " << i;
      EXPECT_EQ(v, text(static_cast<int>(i) + offset)) << "row " << i;
      EXPECT_TRUE(tcRowBlocks::MadeInBlock(rows[i])) << "row " << i;
    }
  };
  tcRowBlocks blocks;
  std::vector<tcSortedEntry*> made;
  // Rows enough for several blocks of the largest size, in two owners:
  // one told how many come, one not.
  {
    tcRowBlocks part;
    blocks.Expect(20000);
    for (int i = 0; i < 30000; ++i) made.push_back((i < 20000 ? blocks : part).Make(nullptr, text(i)));
    blocks.Take(part);
  }
  // Memory given back by an owner that kept the rows would be taken by
  // what is made next.
  const std::vector<std::wstring> filler(40000, std::wstring(60, L'x'));
  expectRows(made, 0);
  // Ended and made again in the same blocks, a value-less row among them.
  blocks.Clear();
  made.clear();
  blocks.Expect(25000);
  for (int i = 0; i < 25000; ++i) made.push_back(blocks.Make(nullptr, text(i + 7)));
  expectRows(made, 7);
  tcSortedEntry* bare = blocks.Make(nullptr);
  std::wstring none;
  EXPECT_FALSE(bare->GetVal(none));
  // Spare blocks shared out are used by their new owner.
  blocks.Clear();
  tcRowBlocks other;
  blocks.ShareSpare(other, 1);
  made.clear();
  other.Expect(9000);
  for (int i = 0; i < 9000; ++i) made.push_back(other.Make(nullptr, text(i)));
  expectRows(made, 0);
  std::unique_ptr<tcSortedEntry> loose(new tcSortedEntry(nullptr, L"loose"));
  EXPECT_FALSE(tcRowBlocks::MadeInBlock(loose.get()));
  EXPECT_FALSE(tcRowBlocks::MadeInBlock(nullptr));
}

// Blocks let go of by one owner are taken by the owners made after it,
// each its own, as two lists made at once on two threads make them.
TEST(EntryList, RowBlocksLetGoOfServeTheNextOwnersEachTheirOwn) {
  auto text = [](int owner, int i) { return std::to_wstring(owner) + L": a row long enough for the heap, " + std::to_wstring(i); };
  {
    tcRowBlocks first;
    first.Expect(40000);
    for (int i = 0; i < 40000; ++i) first.Make(nullptr, text(0, i));
    first.Clear();
    first.LetGoOfSpare();
  }
  std::vector<tcSortedEntry*> made[2];
  tcRowBlocks owners[2];
  std::vector<std::thread> threads;
  for (int o = 0; o < 2; ++o)
    threads.emplace_back([&, o]() {
      owners[o].Expect(25000);
      for (int i = 0; i < 25000; ++i) made[o].push_back(owners[o].Make(nullptr, text(o + 1, i)));
    });
  for (std::thread& t : threads) t.join();
  for (int o = 0; o < 2; ++o)
    for (size_t i = 0; i < made[o].size(); ++i) {
      std::wstring v;
      ASSERT_TRUE(made[o][i]->GetVal(v)) << "owner " << o << " row " << i;
      ASSERT_EQ(v, text(o + 1, static_cast<int>(i))) << "owner " << o << " row " << i;
    }
}

// The blocks a list lets go of that the process keeps for the next list
// go back at the main window's idle time, with the heap's free pages: a
// list ended holds nothing after it.
TEST(EntryList, RowBlocksKeptForTheNextListGoBackAtTheIdleHeapReturn) {
  {
    tcRowBlocks list;
    list.Expect(3 * 8192);
    for (int i = 0; i < 3 * 8192; ++i) list.Make(nullptr, L"a row");
    list.Clear();
    list.LetGoOfSpare();
  }
  ASSERT_GT(tcRowBlocks::KeptByTheProcess(), 0u) << "kept for the next list";
  tAskToReturnFreeHeapPages();
  ASSERT_TRUE(tReturnFreeHeapPagesIfAsked());
  EXPECT_EQ(0u, tcRowBlocks::KeptByTheProcess());
}

// A list rebuilt in the blocks of the rows before, after its rows were
// removed, inserted and listed again (rows of blocks and rows made by
// themselves side by side), is the list a fresh one makes; so is a
// rebuild that needs fewer rows, and more.
TEST(EntryList, AListRebuiltInItsOwnBlocksIsTheListAFreshOneMakes) {
  Termbase t;
  std::vector<tcEntry*> entries;
  const int many = 3 * static_cast<int>(tcEntryRows::kEntriesPerPart);
  t.section->BeginBulkInsert();
  for (int i = 0; i < many; ++i)
    entries.push_back(t.Add(i % 5 == 0 ? std::vector<std::wstring>{Word(i), Word(i + 1)} : std::vector<std::wstring>{Word(i)},
                            {}));
  t.section->EndBulkInsert();
  auto rowsOf = [](const tcEntryRows& rows) {
    std::vector<std::pair<tcEntry*, std::wstring>> out;
    for (int i = 0; i < rows.GetNum(); ++i) out.emplace_back(rows.GetRow(i)->GetEntry(), rows.GetRowValue(i));
    return out;
  };
  auto fresh = [&](tcAttribute* by) {
    tcEntryRows rows;
    rows.m_pSortBy = by;
    rows.Rebuild(t.doc.get(), t.section);
    return rowsOf(rows);
  };
  for (tcAttribute* by : {t.enTerm, static_cast<tcAttribute*>(nullptr)}) {
    SCOPED_TRACE(by ? "indexed" : "plain");
    tcEntryRows rows;
    rows.m_pSortBy = by;
    rows.Rebuild(t.doc.get(), t.section);
    ASSERT_EQ(rowsOf(rows), fresh(by));
    // Rows of blocks taken out one by one and in bulk, rows made by
    // themselves put in.
    rows.RemoveEntry(entries[3]);
    rows.BeginBulkRemoval();
    for (int i = 10; i < 2000; i += 3) rows.RemoveEntry(entries[static_cast<size_t>(i)]);
    rows.EndBulkRemoval();
    tcEntry* added = t.Add({L"an entry added"}, {});
    rows.InsertEntry(added, t.section, false);
    rows.ListAgain({entries[5], entries[6], added}, t.section);
    rows.Rebuild(t.doc.get(), t.section);
    EXPECT_EQ(rowsOf(rows), fresh(by));
    // Fewer rows (a filter), then all of them again.
    tcFilterText filter(L"zz");
    t.doc->SetFilter(0, &filter);
    rows.Rebuild(t.doc.get(), t.section);
    EXPECT_EQ(rowsOf(rows), fresh(by));
    EXPECT_LT(rows.GetNum(), many);
    t.doc->SetFilter(0, nullptr);
    rows.Rebuild(t.doc.get(), t.section);
    EXPECT_EQ(rowsOf(rows), fresh(by));
  }
}

// The status bar's progress of a rebuild: the first call, then one per
// interval, and always the last, whatever the pace.
TEST(EntryList, ProgressShownAtItsPaceAndAlwaysAtTheEnd) {
  struct tsCall {
    int done, total, ms;
    bool shown;
  };
  const std::vector<std::vector<tsCall>> runs = {
      // Fast: only the first and the last.
      {{1000, 4500, 1, true}, {2000, 4500, 2, false}, {3000, 4500, 3, false}, {4000, 4500, 4, true}},
      // Slow: every call.
      {{1000, 3000, 150, true}, {2000, 3000, 300, true}, {3000, 3000, 450, true}},
      // In between: one a hundred milliseconds.
      {{1000, 9000, 10, true}, {2000, 9000, 60, false}, {3000, 9000, 109, false}, {4000, 9000, 110, true},
       {5000, 9000, 150, false}, {6000, 9000, 215, true}, {7000, 9000, 230, false}, {8000, 9000, 235, false}, {9000, 9000, 240, true}},
      // A list of exactly a thousand: its one call is the last.
      {{1000, 1000, 0, true}},
  };
  for (size_t r = 0; r < runs.size(); ++r) {
    tcEntryListProgressPace pace(100);
    for (const tsCall& call : runs[r])
      EXPECT_EQ(pace.Due(call.done, call.total, call.ms), call.shown)
          << "run " << r << " at " << call.done << "/" << call.total << ", " << call.ms << " ms";
  }
}

TEST(EntryList, InsertRemoveAndResortKeepTheOrder) {
  Termbase t;
  tcEntry* first = t.Add({L"delta"}, {});
  t.Add({L"gamma"}, {});
  tcEntryRows rows;
  rows.m_pSortBy = t.enTerm;
  rows.Rebuild(t.doc.get(), t.section);
  tcEntry* e = t.Add({L"beta", L"omega"}, {});
  EXPECT_EQ(rows.InsertEntry(e, t.section, true), 0);
  EXPECT_EQ(rows.m_nAddedUnderFilter, 1);
  EXPECT_EQ(Values(rows), (std::vector<std::wstring>{L"beta", L"delta", L"gamma", L"omega"}));

  // Editing "delta" to "zulu" moves that one row.
  tcNode* term = first->GetChild(0);
  term->SetAttributeS(t.enTerm, L"zulu");
  EXPECT_EQ(rows.ResortRow(first, term, 1, t.section), 3);
  EXPECT_EQ(Values(rows), (std::vector<std::wstring>{L"beta", L"gamma", L"omega", L"zulu"}));
  EXPECT_EQ(rows.ResortRow(first, e, 0, t.section), -1);

  EXPECT_EQ(rows.RemoveEntry(e), 0);
  EXPECT_EQ(Values(rows), (std::vector<std::wstring>{L"gamma", L"zulu"}));
}

TEST(EntryList, BulkRemovalEmptiesRowsAndClosesThemUpAtTheEnd) {
  Termbase t;
  tcEntry* both = t.Add({L"beta", L"omega"}, {});
  tcEntry* delta = t.Add({L"delta"}, {});
  t.Add({L"gamma"}, {});
  tcEntryRows rows;
  rows.m_pSortBy = t.enTerm;
  rows.Rebuild(t.doc.get(), t.section);
  ASSERT_EQ(Values(rows), (std::vector<std::wstring>{L"beta", L"delta", L"gamma", L"omega"}));

  rows.BeginBulkRemoval();
  rows.BeginBulkRemoval();
  EXPECT_EQ(rows.RemoveEntry(both), 0);
  EXPECT_EQ(rows.RemoveEntry(both), -1);  // once only
  // The rows keep their places and read as outside the list until the end.
  EXPECT_EQ(rows.GetNum(), 4);
  EXPECT_EQ(rows.GetRow(0), nullptr);
  EXPECT_EQ(rows.GetLemmaListEntry(3), nullptr);
  EXPECT_EQ(rows.FindFirstRow(delta), 1);
  EXPECT_TRUE(rows.EndBulkRemoval().empty());  // inner end
  EXPECT_EQ(rows.GetNum(), 4);
  EXPECT_EQ(rows.EndBulkRemoval(), (std::vector<int>{0, 3}));
  EXPECT_FALSE(rows.InBulkRemoval());
  EXPECT_EQ(Values(rows), (std::vector<std::wstring>{L"delta", L"gamma"}));

  // Any other change closes the emptied rows up first, and a later removal
  // still finds its rows.
  tcEntry* alpha = t.Add({L"alpha"}, {});
  rows.BeginBulkRemoval();
  rows.RemoveEntry(delta);
  EXPECT_EQ(rows.InsertEntry(alpha, t.section, false), 0);
  EXPECT_EQ(Values(rows), (std::vector<std::wstring>{L"alpha", L"gamma"}));
  EXPECT_EQ(rows.RemoveEntry(alpha), 0);
  EXPECT_EQ(rows.EndBulkRemoval(), (std::vector<int>{0}));
  EXPECT_EQ(Values(rows), (std::vector<std::wstring>{L"gamma"}));
}

// A load reads entries again without the rows hearing of each node: the
// nodes' removal leaves an entry its plain "-" row (reported), and ListAgain
// lists the entries by their new nodes in one pass; an entry the list does
// not hold (filtered out) stays out.
TEST(EntryList, EntriesReadAgainAreListedByTheirNewNodes) {
  Termbase t;
  tcEntry* two = t.Add({L"beta", L"omega"}, {});
  tcEntry* one = t.Add({L"delta"}, {});
  tcEntry* unlisted = t.Add({L"gamma"}, {});
  tcEntryRows rows;
  rows.m_pSortBy = t.enTerm;
  rows.Rebuild(t.doc.get(), t.section);
  ASSERT_EQ(rows.RemoveEntry(unlisted), 2);
  ASSERT_EQ(Values(rows), (std::vector<std::wstring>{L"beta", L"delta", L"omega"}));

  // The content goes as a load clears it: the rows notice node by node.
  std::vector<tcEntry*> plain;
  for (tcEntry* e : {two, one}) {
    while (e->GetNumChildren() > 0) {
      tcNode* n = e->GetChild(0);
      EXPECT_GT(rows.RemoveNodeRows(n, t.section, &plain), 0);
      e->RemoveChild(n);
      t.doc->DeleteTree(n);
    }
  }
  EXPECT_EQ(plain, (std::vector<tcEntry*>{two, one})) << "each once, when its last row went";
  EXPECT_EQ(Values(rows), (std::vector<std::wstring>{L"-", L"-"}));

  // The load makes the new nodes without a word to the rows.
  auto term = [&](tcEntry* e, const wchar_t* text) {
    tcNode* n = t.doc->AllocateElement(t.en);
    n->SetAttributeS(t.enTerm, text);
    e->AddChildLast(n);
  };
  term(two, L"alpha");
  term(two, L"zeta");
  term(one, L"delta");
  term(unlisted, L"eta");
  EXPECT_EQ(rows.ListAgain({unlisted, two, one}, t.section), 0);
  EXPECT_EQ(Values(rows), (std::vector<std::wstring>{L"alpha", L"delta", L"zeta"}));
  EXPECT_EQ(rows.FindFirstRow(unlisted), -1);
  std::vector<int> idx;
  rows.GetLBCurrentIndexes(two, idx);
  EXPECT_EQ(idx, (std::vector<int>{0, 2}));
  EXPECT_EQ(rows.ListAgain({}, t.section), -1);
  EXPECT_EQ(rows.ListAgain({unlisted}, t.section), -1);
}

TEST(EntryList, FilterHidesEntriesAndCountsMatchesEverySecondRebuild) {
  Dict d({L"cat", L"dog", L"cow"});
  tcFilterText filter(L"c");
  d.doc->SetFilter(0, &filter);
  tcEntryRows rows;
  rows.Rebuild(d.doc.get(), d.section);
  EXPECT_EQ(Values(rows), (std::vector<std::wstring>{L"cat", L"cow"}));
  EXPECT_TRUE(rows.m_bCountMatches);
  EXPECT_GT(rows.m_nFilterMatches, 0);
  rows.Rebuild(d.doc.get(), d.section);
  EXPECT_EQ(rows.m_nFilterMatches, 0);
  d.doc->SetFilter(0, nullptr);
}

TEST(EntryList, QuickSearchUsesTheListsOwnOrder) {
  Dict d({L"apple", L"bank", L"bank", L"bank", L"cherry"});
  tcEntryRows rows;
  EXPECT_EQ(rows.QuickSearch(L"x", d.section), -1);  // empty list
  rows.Rebuild(d.doc.get(), d.section);
  struct Case {
    const wchar_t* text;
    int row;
  } cases[] = {{L"bank", 1}, {L"b", 1}, {L"apple", 0}, {L"a", 0}, {L"bz", 4}, {L"zzz", 4}, {L"", 0}};
  for (const Case& c : cases) EXPECT_EQ(rows.QuickSearch(c.text, d.section), c.row) << c.text;

  // A termbase listed by its German terms: the section order is by English
  // headword, the list's by German term; the search follows the list.
  Termbase t;
  t.Add({L"apple"}, {L"Zitrone"});
  t.Add({L"banana"}, {L"Apfel"});
  t.Add({L"cherry"}, {L"Kirsche"});
  tcEntryRows de;
  de.m_pSortBy = t.deTerm;
  de.Rebuild(t.doc.get(), t.section);
  ASSERT_EQ(Values(de), (std::vector<std::wstring>{L"Apfel", L"Kirsche", L"Zitrone"}));
  EXPECT_EQ(de.QuickSearch(L"Kirsche", t.section), 1);
  EXPECT_EQ(de.QuickSearch(L"Zi", t.section), 2);
  // Numbers in numeric order.
  tcEntryRows nums;
  nums.m_pSortBy = t.count;
  t.Add({L"x", L"y", L"z", L"w", L"v", L"u", L"t", L"s", L"r", L"q", L"p"}, {}, 1);
  nums.Rebuild(t.doc.get(), t.section);
  EXPECT_EQ(nums.GetRowValue(nums.QuickSearch(L"10", t.section)), L"10");
}

TEST(EntryList, DisplayTextAndCurrentIndex) {
  Termbase t;
  tcEntry* e = t.Add({L"one", L"uno"}, {});
  tcEntry* none = t.Add({}, {L"kein"});
  tcEntryRows rows;
  rows.Rebuild(t.doc.get(), t.section);
  EXPECT_EQ(tEntryDisplayText(nullptr, rows, nullptr, true), L"(null)");
  EXPECT_EQ(tEntryDisplayText(e, rows, nullptr, true), L"one");
  e->SetChanged(true, false);
  EXPECT_EQ(tEntryDisplayText(e, rows, nullptr, true), L"one (*)");
  EXPECT_EQ(tEntryDisplayText(e, rows, nullptr, false), L"one");
  EXPECT_EQ(tEntryDisplayText(e, rows, t.enTerm, false), L"one");
  EXPECT_EQ(tEntryDisplayText(none, rows, t.enTerm, false), L"-");

  EXPECT_EQ(tCurrentEntryListIndex(rows, nullptr, 0, false), -1);
  EXPECT_EQ(tCurrentEntryListIndex(rows, e, 0, false), rows.FindFirstRow(e));
  EXPECT_EQ(tCurrentEntryListIndex(rows, e, 5, false), rows.FindFirstRow(e));
  EXPECT_EQ(tCurrentEntryListIndex(rows, nullptr, 1, true), 1);
}

// ---------------------------------------------------------------- cell texts

class tcUnloadedIO : public tcIO {
 public:
  bool IsNodeLoaded(const tcNode*) override { return false; }
};

struct CellFixture : testing::Test {
  tcTagSet tags;
  std::set<tcEntry*> checkouts;
  tcSnapshots snapshots;
  tcEntryRows rows;
  tsEntryListCellContext Ctx(tcDocument* doc, tcNode* section) {
    tsEntryListCellContext c;
    c.doc = doc;
    c.windowNode = section;
    c.rows = &rows;
    c.tags = &tags;
    c.checkouts = &checkouts;
    c.snapshots = &snapshots;
    c.markers = tEntryListMarkersFor(100);
    c.termbase = tIsTermDocument(doc);
    return c;
  }
};

TEST_F(CellFixture, DictionaryCellsWithMarkers) {
  Dict d({L"word", L"word", L""});
  rows.Rebuild(d.doc.get(), d.section);
  tsEntryListCellContext c = Ctx(d.doc.get(), d.section);
  EXPECT_EQ(tEntryListCellText(c, 3, 0), L"(?)");
  EXPECT_EQ(tEntryListCellText(c, -1, 1), L"(?)");
  EXPECT_FALSE(tEntryListRowChanged(c, 3));
  EXPECT_EQ(tEntryListCellText(c, 0, 0), L"\"\"");
  EXPECT_EQ(tEntryListCellText(c, 0, 1), L"");

  tcEntry* w1 = rows.GetLemmaListEntry(1);
  w1->SetChanged(true, false);
  tags.Tag(w1);
  snapshots.CreateSnapshot(w1->GetID(), "x", L"", L"");
  EXPECT_EQ(tEntryListCellText(c, 1, 0), L"word [1]   *" + c.markers.tagged + c.markers.snapshot);
  EXPECT_TRUE(tEntryListRowChanged(c, 1));
  checkouts.insert(rows.GetLemmaListEntry(2));
  EXPECT_EQ(tEntryListCellText(c, 2, 0), L"word [2]   " + c.markers.checkedOut);

  // Right to left: the value in a right-to-left isolate, the suffixes after
  // it and outside it (no override that would flip the brackets).
  d.section->SetOptions(4);
  EXPECT_EQ(tEntryListCellText(c, 2, 0), L"\x2067word\x2069 [2]   " + c.markers.checkedOut);

  // Not loaded: " ·" for stored entries, never for new ones.
  tcUnloadedIO io;
  c.io = &io;
  d.section->SetOptions(0);
  EXPECT_EQ(tEntryListCellText(c, 0, 0), L"\"\" \x00B7");
  rows.GetLemmaListEntry(0)->SetNew(true);
  EXPECT_EQ(tEntryListCellText(c, 0, 0), L"\"\"");

  // Long values are cut to 1500 characters.
  d.Find(L"word")->SetLemmaSign(std::wstring(3000, L'x'));
  c.io = nullptr;
  std::wstring cell = tEntryListCellText(c, 1, 0);
  EXPECT_EQ(cell.find(L" [1]"), 1500u);

  tsEntryListMarkers old = tEntryListMarkersFor(15);
  EXPECT_EQ(old.checkedOut, L" \x2713");
  EXPECT_EQ(old.tagged, L" \x2666");
  EXPECT_EQ(old.snapshot, L" \x2318");
}

// The headword and the homonym number stand in the entry's header, not in
// its field rows, and the list's cells read them as the attribute pane
// reads its fields: a user who may not see them gets no headword and no
// number on any row (the entry's id in brackets stands for it), nor on the
// recent entries' list; in a termbase a
// user who may not see the German terms gets the English ones alone. A
// user who may see them gets them all.
TEST_F(CellFixture, AHeaderFieldTheUserMayNotSeeIsNoneInTheCells) {
  Dict d({L"word", L"word", L"pear"});
  Termbase t;
  t.Add({L"house"}, {L"Haus"});
  struct tsCase {
    const wchar_t* user;
    std::vector<testsupport::tsFieldRight> rights;
    std::vector<std::wstring> words;
    std::wstring recent, terms;
  };
  const tsCase cases[] = {
      {L"sees", {}, {L"pear", L"word [1]", L"word [2]"}, L"pear", L"[house, Haus]"},
      {L"may not see",
       {{4, 1, 0}, {4, 6, 0}, {t.de->GetID(), t.deTerm->GetID(), 0}},
       {},
       L"",
       L"[house]"},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(std::string(c.user, c.user + std::wcslen(c.user)));
    for (tcDocument* doc : {d.doc.get(), t.doc.get()}) testsupport::LogOnWithFieldRights(*doc, c.user, c.rights);
    rows.Rebuild(d.doc.get(), d.section);
    tsEntryListCellContext cells = Ctx(d.doc.get(), d.section);
    // Without the headword: the entry's id in brackets, as its tree names it.
    std::vector<std::wstring> words, named = c.words;
    for (int i = 0; i < rows.GetNum(); ++i) {
      words.push_back(tEntryListCellText(cells, i, 0));
      if (c.words.empty()) named.push_back(L"(" + std::to_wstring(rows.GetLemmaListEntry(i)->GetID()) + L")");
    }
    EXPECT_EQ(named, words);
    EXPECT_EQ(c.recent, tEntryDisplayText(d.Find(L"pear"), rows, nullptr, false));
    rows.Rebuild(t.doc.get(), t.section);
    EXPECT_EQ(c.terms, tEntryListCellText(Ctx(t.doc.get(), t.section), 0, 1));
  }
}

TEST_F(CellFixture, TermbaseColumns) {
  Termbase t;
  t.Add({L"house", L"home"}, {L"Haus"});
  t.Add({}, {});
  rows.Rebuild(t.doc.get(), t.section);
  tsEntryListCellContext c = Ctx(t.doc.get(), t.section);
  ASSERT_TRUE(c.termbase);
  EXPECT_EQ(tEntryListCellText(c, 1, 1), L"[house, Haus]");
  EXPECT_EQ(tEntryListCellText(c, 0, 1), L"");  // no term fields: empty, not "[]"

  // Indexed by the English term: the later term names the first one, and
  // column 1 leaves the index-by field out.
  rows.m_pSortBy = t.enTerm;
  rows.Rebuild(t.doc.get(), t.section);
  c.indexBy = t.enTerm;
  ASSERT_EQ(rows.GetRowValue(1), L"home");
  EXPECT_EQ(tEntryListCellText(c, 1, 0), L"home => house");
  EXPECT_EQ(tEntryListCellText(c, 2, 0), L"house");
  EXPECT_EQ(tEntryListCellText(c, 1, 1), L"[Haus]");
  EXPECT_FALSE(tEntryListRowChanged(c, 1));  // the row's node is a term

  tcUnloadedIO io;
  c.io = &io;
  EXPECT_EQ(tEntryListCellText(c, 1, 1), L"...");
  // A new entry is all in memory: its terms show.
  rows.GetLemmaListEntry(1)->SetNew(true);
  EXPECT_EQ(tEntryListCellText(c, 1, 1), L"[Haus]");
}

// Terms of a right-to-left language whose field bears no mark of it (as a
// TBX file's langSets give them): each such term is isolated by its first
// letter, and a cell holding one starts with a left-to-right mark, as the
// toolkit would otherwise set the whole cell right to left from that
// letter (the brackets and commas round the other way). Cells of
// left-to-right terms only stay as they are.
TEST_F(CellFixture, RightToLeftTermsOfAnUnmarkedFieldKeepTheCellLeftToRight) {
  Termbase t;
  const std::wstring arabic = L"\x0634\x0645\x0639\x0629 M14", hebrew = L"\x05de\x05e6\x05ea";
  t.Add({L"plug"}, {arabic});
  t.Add({hebrew}, {L"Kerze"});
  t.Add({L"coil"}, {L"Spule"});
  const std::wstring lrm(1, 0x200E);
  struct tsCase {
    const tcAttribute* sortBy;
    std::vector<std::wstring> column0, column1;
  } cases[] = {
      {nullptr,
       {L"coil", L"plug", lrm + tRightToLeftIsolated(hebrew)},
       {L"[coil, Spule]", lrm + L"[plug, " + tRightToLeftIsolated(arabic) + L"]",
        lrm + L"[" + tRightToLeftIsolated(hebrew) + L", Kerze]"}},
      {t.deTerm,
       {L"Kerze", L"Spule", lrm + tRightToLeftIsolated(arabic)},
       {lrm + L"[" + tRightToLeftIsolated(hebrew) + L"]", L"[coil]", L"[plug]"}},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.sortBy ? "by the German terms" : "by the headwords");
    rows.m_pSortBy = const_cast<tcAttribute*>(c.sortBy);
    rows.Rebuild(t.doc.get(), t.section);
    tsEntryListCellContext cells = Ctx(t.doc.get(), t.section);
    cells.indexBy = c.sortBy;
    std::vector<std::wstring> column0, column1;
    for (int i = 0; i < rows.GetNum(); ++i) {
      column0.push_back(tEntryListCellText(cells, i, 0));
      column1.push_back(tEntryListCellText(cells, i, 1));
    }
    EXPECT_EQ(c.column0, column0);
    EXPECT_EQ(c.column1, column1);
  }
}

// ---------------------------------------------------------------- tags, sets, recent

TEST(EntryTags, SortedIDsAndSets) {
  Dict d({L"a", L"b", L"c", L"d"});
  tcTagSet tags;
  tcEntry* e[4];
  for (int i = 0; i < 4; ++i) e[i] = d.section->GetEntry(i);
  tags.Tag(e[3]);
  tags.Tag(e[1]);
  tags.Tag(e[2]);
  tags.Tag(e[1]);
  std::vector<uint32_t> want{e[1]->GetID(), e[2]->GetID(), e[3]->GetID()};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(tags.GetIDs(), want);
  EXPECT_FALSE(tags.IsTagged(nullptr));
  EXPECT_FALSE(tags.IsTagged(e[0]));
  tags.Untag(e[0]);
  tags.Untag(e[2]);
  EXPECT_EQ(tags.GetNumTagged(), 2u);

  std::vector<tcEntry*> out;
  tGetEntriesTagged(d.section, tags, out);
  EXPECT_EQ(out, (std::vector<tcEntry*>{e[1], e[3]}));
  out.clear();
  tGetEntriesFiltered(d.doc.get(), d.section, out);
  EXPECT_EQ(out.size(), 4u);
  out.clear();
  tGetEntriesSelected(d.section, e[2], out);
  tGetEntriesAll(d.doc->GetDictionary(), out);  // not a section: nothing
  EXPECT_EQ(out, (std::vector<tcEntry*>{e[2]}));
}

TEST(RecentEntries, NewestFirstCappedAndStored) {
  std::vector<std::wstring> words;
  for (int i = 0; i < 130; ++i) words.push_back(Word(i));
  Dict d(words);
  tcRecentEntries recent;
  for (int i = 0; i < 100; ++i) recent.Add(d.section->GetEntry(i));
  ASSERT_EQ(recent.GetNum(), 96);
  EXPECT_EQ(recent.Get(0), d.section->GetEntry(99));
  EXPECT_EQ(recent.Get(95), d.section->GetEntry(4));
  EXPECT_EQ(recent.Add(d.section->GetEntry(50)), 49);
  EXPECT_EQ(recent.Get(0), d.section->GetEntry(50));
  EXPECT_EQ(recent.GetNum(), 96);

  // 120 stored IDs (with a duplicate, a gap and an unknown ID) restore rows
  // for the first 96 items only.
  std::wstring text = L"99999,," + std::to_wstring(d.section->GetEntry(0)->GetID());
  for (int i = 0; i < 117; ++i) text += L"," + std::to_wstring(d.section->GetEntry(i)->GetID());
  tcRecentEntries loaded;
  loaded.LoadFromConfigString(text, d.section);
  EXPECT_EQ(loaded.GetNum(), 93);  // entry 0, then items 4..95 (entries 1..92)
  EXPECT_EQ(loaded.Get(0), d.section->GetEntry(0));
  tcRecentEntries back;
  back.LoadFromConfigString(loaded.ToConfigString(), d.section);
  EXPECT_EQ(back.GetEntries(), loaded.GetEntries());
}

}  // namespace

TEST(EntryList, AFieldTheUserMayNotSeeGivesWayToTheTermsHeSees) {
  // Sorted by a source field, a user who may not see it gets the list by
  // the first term field he sees, as a termbase's list goes by default, and
  // no row shows the source, nor the recent-entries text.
  Termbase t;
  tcAttribute* source = t.en->AddAttribute(L"Source");
  tcEntry* apple = t.Add({L"apple"}, {});
  tcEntry* pear = t.Add({L"pear"}, {});
  tcEntry* fig = t.Add({L"fig", L"figue"}, {});
  const std::map<tcEntry*, std::vector<std::wstring>> sources = {
      {apple, {L"zz-secret"}}, {pear, {L"aa-secret"}}, {fig, {L"mm-secret", L"bb-secret"}}};
  for (const auto& [e, values] : sources) {
    std::vector<tcNode*> nodes;
    e->FindDescendantsOfElementType(t.en->GetID(), nodes);
    ASSERT_EQ(nodes.size(), values.size());
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i]->SetAttributeS(source, values[i]);
  }
  tcUserManager* users = t.doc->GetUserManager();
  users->SetEnabled(true);
  tcUser* sees = users->AddUser(L"sees the source", L"pw");
  tcUser* blind = users->AddUser(L"may not see the source", L"pw");
  ASSERT_TRUE(sees && blind);
  sees->SetAllPrivileges(true);
  blind->SetAllPrivileges(true);
  sees->SetAttrPrivileges(t.en->GetID(), source->GetID(), ATTRRIGHT_SHOW);
  blind->SetAttrPrivileges(t.en->GetID(), source->GetID(), ATTRRIGHT_EDIT);
  struct Case {
    const wchar_t* user;
    std::vector<std::wstring> values;
    std::vector<tcEntry*> entries;
  };
  const std::vector<Case> cases = {
      {L"sees the source", {L"aa-secret", L"bb-secret", L"mm-secret", L"zz-secret"}, {pear, fig, fig, apple}},
      {L"may not see the source", {L"apple", L"fig", L"figue", L"pear"}, {apple, fig, fig, pear}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user, c.user + std::wcslen(c.user)));
    users->Logoff();
    ASSERT_TRUE(users->Logon(c.user, L"pw"));
    tcEntryRows rows;
    rows.m_pSortBy = source;
    rows.Rebuild(t.doc.get(), t.section);
    EXPECT_EQ(Values(rows), c.values);
    std::vector<tcEntry*> entries;
    for (int i = 0; i < rows.GetNum(); ++i) entries.push_back(rows.GetLemmaListEntry(i));
    EXPECT_EQ(entries, c.entries);
    const std::wstring recent = tEntryDisplayText(apple, rows, source, false);
    EXPECT_EQ(recent, c.values.back() == L"zz-secret" ? L"zz-secret" : L"apple");
  }
}

// The field chosen to sort by stays chosen while the user at work may not
// see it: the rows go by the English terms meanwhile (the first term field
// he sees), and a rebuild once a user who may see it is at work (another
// one logged on, or his rights changed) sorts by it again; choosing
// another sort forgets it.
TEST(EntryList, AFieldSetAsideWhileHiddenIsSortedByOnceItMaySeeIt) {
  Termbase t;
  tcAttribute* source = t.en->AddAttribute(L"Source");
  tcEntry* apple = t.Add({L"apple"}, {});
  tcEntry* pear = t.Add({L"pear"}, {});
  tcEntry* fig = t.Add({L"fig"}, {});
  for (const auto& [e, value] : {std::pair{apple, L"zz"}, std::pair{pear, L"aa"}, std::pair{fig, L"mm"}})
    e->GetChild(0)->SetAttributeS(source, value);
  tcUserManager* users = t.doc->GetUserManager();
  users->SetEnabled(true);
  for (const wchar_t* name : {L"sees", L"blind"}) {
    tcUser* u = users->AddUser(name, L"pw");
    ASSERT_TRUE(u);
    u->SetAllPrivileges(true);
  }
  users->FindUserByName(L"blind")->SetAttrPrivileges(t.en->GetID(), source->GetID(), ATTRRIGHT_EDIT);
  const std::vector<tcEntry*> bySource = {pear, fig, apple}, byTerm = {apple, fig, pear};
  tcEntryRows rows;
  rows.ChooseSortBy(source);
  struct tsStep {
    const wchar_t* user;  // logged on before the rebuild (null: the rights of the last one changed)
    std::vector<tcEntry*> entries;
  };
  const tsStep steps[] = {{L"blind", byTerm}, {L"blind", byTerm}, {L"sees", bySource},
                          {L"blind", byTerm}, {nullptr, bySource}};
  for (const tsStep& step : steps) {
    SCOPED_TRACE(step.user ? tToUTF8(step.user) : std::string("blind, allowed to see it now"));
    if (step.user) {
      users->Logoff();
      ASSERT_TRUE(users->Logon(step.user, L"pw"));
    } else {
      users->FindUserByName(L"blind")->SetAttrPrivileges(t.en->GetID(), source->GetID(), ATTRRIGHT_SHOW);
    }
    rows.Rebuild(t.doc.get(), t.section);
    std::vector<tcEntry*> entries;
    for (int i = 0; i < rows.GetNum(); ++i) entries.push_back(rows.GetLemmaListEntry(i));
    EXPECT_EQ(entries, step.entries);
    EXPECT_EQ(rows.ChosenSortBy(), source) << "the choice is kept";
    EXPECT_EQ(rows.m_pSortBy, step.entries == bySource ? source : t.enTerm) << "what the rows are sorted by";
  }
  rows.ChooseSortBy(nullptr);
  users->FindUserByName(L"blind")->SetAttrPrivileges(t.en->GetID(), source->GetID(), ATTRRIGHT_EDIT);
  rows.Rebuild(t.doc.get(), t.section);
  EXPECT_EQ(rows.ChosenSortBy(), nullptr) << "another choice forgets the field";
  users->Logoff();
  users->SetEnabled(false);
}

// The section's order follows the headwords, also those the user at work
// may not see: his plain list goes by what he sees of them, by IDs where
// he sees none, from the rebuild and through an insertion and a resort;
// one who may see them gets the section's order.
TEST(EntryList, APlainListKeepsNoOrderOfHeadwordsTheUserMayNotSee) {
  Dict d({L"pear", L"apple", L"fig"}, true);
  tcEntry* pear = d.Find(L"pear");
  tcEntry* apple = d.Find(L"apple");
  tcEntry* fig = d.Find(L"fig");
  ASSERT_TRUE(pear->GetID() < apple->GetID() && apple->GetID() < fig->GetID());
  struct Case {
    const wchar_t* user;
    std::vector<testsupport::tsFieldRight> rights;
    std::vector<tcEntry*> rebuilt;
    int bananaRow;  // where a new "banana" is listed
  } const cases[] = {
      {L"sees the headwords", {}, {apple, fig, pear}, 1},
      {L"may not see them", {{4, kHeadwordAttributeID, 0}}, {pear, apple, fig}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user, c.user + std::wcslen(c.user)));
    testsupport::LogOnWithFieldRights(*d.doc, c.user, c.rights);
    tcEntry* banana = nullptr;
    {
      tcEntryRows rows;
      rows.Rebuild(d.doc.get(), d.section);
      auto listed = [&rows] {
        std::vector<tcEntry*> out;
        for (int i = 0; i < rows.GetNum(); ++i) out.push_back(rows.GetLemmaListEntry(i));
        return out;
      };
      EXPECT_EQ(listed(), c.rebuilt);
      banana = d.Add(L"banana");
      EXPECT_EQ(rows.InsertEntry(banana, d.section, false), c.bananaRow);
      std::vector<tcEntry*> withBanana = c.rebuilt;
      withBanana.insert(withBanana.begin() + c.bananaRow, banana);
      EXPECT_EQ(listed(), withBanana);
      if (!c.rights.empty())
        EXPECT_NE(rows.GetLemmaListEntry(rows.QuickSearch(L"fig", d.section)), fig)
            << "the quick search finds no entry by a headword he may not see";
      // Renamed, a row he may not see the headword of stays where it was.
      const int at = rows.FindFirstRow(apple);
      apple->SetLemmaSign(L"zucchini");
      EXPECT_EQ(rows.ResortRow(apple, apple, at, d.section), c.rights.empty() ? 3 : at);
      apple->SetLemmaSign(L"apple");
    }
    d.doc->DeleteTreeFromDoc(banana);
    d.doc->DeleteTreeFromMem(banana);
  }
  d.doc->GetUserManager()->Logoff();
  d.doc->GetUserManager()->SetEnabled(false);
}
