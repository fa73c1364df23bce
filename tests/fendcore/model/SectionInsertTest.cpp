// Entries inserted one at a time land where a plain binary search over the
// current order puts them, whatever the section keeps on the side (held
// entries, key prefixes), across reads, removals, renames and re-sorts.
// (Entries without a number mixed with numbered ones of the same headword
// leave the order of a group open; the cases keep to one kind.)
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <random>
#include <thread>

#include "ModelFixture.h"
#include "fendcore/base/Text.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/model/Query.h"

namespace {

// (headword, homonym number) of x against (text, hom), by the section's
// comparison.
int Cmp(const tcLanguage* s, const tcEntry* x, const std::wstring& text, int hom) {
  const int c = s->CmpLemmaSignsSS(x->GetLemmaSignL(), text);
  if (c) return c;
  return x->GetHomNum() < hom ? -1 : x->GetHomNum() > hom ? 1 : 0;
}

// The reference: an entry without a number goes after the equal ones; one
// sorting at or after the last entry is appended, any other goes before the
// first entry not before it.
void RefInsert(const tcLanguage* s, std::vector<tcEntry*>& ref, tcEntry* e, int hom) {
  const std::wstring text = e->GetLemmaSignL();
  if (ref.empty() || Cmp(s, ref.back(), text, hom) <= 0) {
    ref.push_back(e);
    return;
  }
  auto at = std::partition_point(ref.begin(), ref.end(), [&](tcEntry* x) { return Cmp(s, x, text, hom) < 0; });
  ref.insert(at, e);
}

std::vector<tcEntry*> Entries(const tcLanguage* s) {
  std::vector<tcEntry*> v;
  for (int i = 0; i < s->GetNumEntries(); ++i) v.push_back(s->GetEntry(i));
  return v;
}

// Headwords with many equal ones, collation ties (case, accents), and a long
// common stem that makes key prefixes tie.
std::wstring Word(std::mt19937& rng) {
  static const wchar_t* const stems[] = {L"", L"b", L"internationalisation", L"\u00e4"};
  static const wchar_t* const letters[] = {L"a", L"b", L"c", L"\u00e1", L"A", L"z"};
  std::wstring w = stems[rng() % 4];
  for (int n = (int)(rng() % 3); n >= 0; --n) w += letters[rng() % 6];
  return w;
}

// Headwords of one long stem that differ only after it, in letters, case
// and accents, some of them collation-equal in other characters (a
// precomposed letter and its decomposed form): their keys tie on their
// first sixteen bytes and differ after. Of `ends` endings (up to ten of
// one part, up to a hundred of two): twice as many kinds of headword.
std::wstring StemmedWord(std::mt19937& rng, int ends) {
  static const wchar_t* const end[] = {L"", L"a", L"\u00e1", L"a\u0301", L"A", L"b", L" b", L"-b", L"\u00e1a", L"a\u0301a"};
  const unsigned pick = rng() % (unsigned)ends;
  return std::wstring(rng() % 2 ? L"internationalisation" : L"Internationalisation") + end[pick % 10] +
         (ends > 10 ? end[pick / 10] : L"");
}

// A sort method that orders code points backwards, for a section that
// compares headwords by its sort method instead of its collation.
class tcReverseSort : public tcSort {
 public:
  int Cmp(const std::wstring& a, const std::wstring& b) override { return b.compare(a); }
};

struct tsReverseMethod {
  tcReverseSort sort;
  tcSortMethod method;
  tsReverseMethod() { method.SetSort(&sort); }
  // Gives the section the method when reverse is set.
  void Apply(tcLanguage* section, bool reverse) {
    if (reverse) section->SetSortMethod(&method);
  }
};

}  // namespace

TEST(SectionInsert, OrderMatchesOneAtATimeInsertion) {
  struct tsCase {
    const char* name;
    bool reverse;  // a sort method; else the collation of the section's language
    const wchar_t* language;
    int readEvery;  // look at the children after every so many insertions (0: at the end only)
    bool numbered;  // homonym numbers 1..3 given before insertion (else none)
    int count;
  };
  const tsCase cases[] = {
      {"collation, no reads", false, L"", 0, false, 3000},
      {"collation, numbered", false, L"", 0, true, 3000},
      {"collation, reads", false, L"", 7, false, 600},
      {"Swedish collation", false, L"sv", 0, true, 1500},
      {"sort method", true, L"", 0, false, 1500},
      {"sort method, reads", true, L"", 3, true, 400},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    tsReverseMethod method;
    tsModelFixture f;
    method.Apply(f.sec, c.reverse);
    if (*c.language) f.sec->SetAttributeSByID(3, c.language);
    std::mt19937 rng(42);
    std::vector<tcEntry*> ref;
    for (int i = 0; i < c.count; ++i) {
      tcEntry* e = f.NewEntry(Word(rng), false);
      if (c.numbered) e->SetHomNum(1 + (int)(rng() % 3));
      const int hom = e->GetHomNum() == 0 ? INT_MAX : e->GetHomNum();
      ASSERT_TRUE(f.sec->InsertEntry(e));
      EXPECT_EQ(e->GetParent(), f.sec);
      EXPECT_EQ(f.doc.FindNodeByID(e->GetID()), e);
      RefInsert(f.sec, ref, e, hom);
      if (c.readEvery && i % c.readEvery == 0) ASSERT_EQ(Entries(f.sec), ref) << "after " << i;
    }
    ASSERT_EQ(Entries(f.sec), ref);
    for (int i = 0; i < (int)ref.size(); ++i) ASSERT_EQ(ref[i]->FindOurIndex(), i);
  }
}

// Inserts, removals, renames, look-ups through a just-inserted entry and
// re-sorts in a random mix; after each step the section agrees with the
// reference (compared in full every few steps).
TEST(SectionInsert, MixedEditsKeepTheOrder) {
  tsModelFixture f;
  std::mt19937 rng(7);
  std::vector<tcEntry*> ref;
  tcEntry* recent = nullptr;
  for (int step = 0; step < 4000; ++step) {
    const int op = (int)(rng() % 20);
    if (op < 14 || ref.size() < 10) {
      tcEntry* e = f.NewEntry(Word(rng), false);
      ASSERT_TRUE(f.sec->InsertEntry(e));
      RefInsert(f.sec, ref, e, INT_MAX);
      recent = e;
    } else if (op < 16) {
      const size_t i = rng() % ref.size();
      tcEntry* gone = ref[i];
      ASSERT_TRUE(f.sec->RemoveLemma(gone));
      ref.erase(ref.begin() + (long)i);
      if (gone == recent) recent = nullptr;
      tDeleteNode(gone);
    } else if (op < 18) {
      // Rename in place, then let the section move the entry.
      const size_t i = rng() % ref.size();
      tcEntry* e = ref[i];
      e->SetLemmaSign(Word(rng));
      std::vector<tcEntry*> affected;
      f.sec->OnLemmaSignChanged(e, affected, false);
      // It goes after the entries of its new headword (homonym numbers
      // change with it; places do not).
      ref.erase(ref.begin() + (long)i);
      auto at = std::partition_point(ref.begin(), ref.end(),
                                     [&](tcEntry* x) { return Cmp(f.sec, x, e->GetLemmaSignL(), INT_MAX) < 0; });
      ref.insert(at, e);
    } else if (op == 18 && recent) {
      const long want = std::find(ref.begin(), ref.end(), recent) - ref.begin();
      ASSERT_EQ(recent->FindOurIndex(), want) << "step " << step;
      ASSERT_EQ(f.sec->GetEntry((int)want), recent);
    } else {
      f.sec->ResortEntries(false, true);
      std::stable_sort(ref.begin(), ref.end(), [&](tcEntry* a, tcEntry* b) {
        return Cmp(f.sec, a, b->GetLemmaSignL(), b->GetHomNum()) < 0;
      });
    }
    if (step % 50 == 0) ASSERT_EQ(Entries(f.sec), ref) << "step " << step;
  }
  ASSERT_EQ(Entries(f.sec), ref);
  const std::wstring probe = ref[ref.size() / 2]->GetLemmaSignL();
  std::vector<tcEntry*> same;
  for (tcEntry* e : ref)
    if (f.sec->CmpLemmaSignsSS(e->GetLemmaSignL(), probe) == 0) same.push_back(e);
  EXPECT_EQ(f.sec->FindEntries(probe), same);
}

// A re-sort that numbers the homonyms does it in the sort's own pass; the
// numbers are those of sorting and then numbering in a walk of its own,
// with collation ties, entries without a headword and numbers given before;
// also for entries enough to be sorted in parts on several threads, and
// enough whose number changes for the numbers to be written in parts too.
TEST(SectionInsert, ResortNumbersHomonymsAsASeparateWalkWould) {
  for (int count : {800, 45000, 100000})
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse ? "sort method" : "collation");
    SCOPED_TRACE(count);
    tsReverseMethod method;
    tsModelFixture fused, separate;
    for (tsModelFixture* f : {&fused, &separate}) {
      method.Apply(f->sec, reverse);
      std::mt19937 rng(7);
      f->sec->BeginBulkInsert();
      for (int i = 0; i < count; ++i) {
        tcEntry* e = f->NewEntry(i % 37 == 0 ? std::wstring() : Word(rng), false);
        if (rng() % 2) e->SetHomNum(1 + (int)(rng() % 4));
        ASSERT_TRUE(f->sec->InsertEntry(e));
      }
    }
    fused.sec->ResortEntries(false, true, false);
    fused.sec->EndBulkInsert();
    separate.sec->EndBulkInsert();
    separate.sec->FixHomonymNumbers(false);
    ASSERT_EQ(fused.sec->GetNumEntries(), separate.sec->GetNumEntries());
    for (int i = 0; i < fused.sec->GetNumEntries(); ++i) {
      ASSERT_EQ(fused.sec->GetEntry(i)->GetLemmaSignL(), separate.sec->GetEntry(i)->GetLemmaSignL()) << i;
      ASSERT_EQ(fused.sec->GetEntry(i)->GetHomNum(), separate.sec->GetEntry(i)->GetHomNum()) << i;
    }
  }
}

// Entries of one headword and homonym number (an XLIFF's files, which have
// no headword; homonyms not numbered) come out of the sort that ends a bulk
// load in the order they were made, by their ids, whatever order they were
// appended in (a database server hands its rows over in an order of its
// own): by the collation's keys and by a sort method, small and in parts.
TEST(SectionInsert, EqualEntriesSortInTheOrderTheyWereMade) {
  for (int count : {300, 45000})
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse ? "sort method" : "collation");
    SCOPED_TRACE(count);
    tsReverseMethod method;
    tsModelFixture f;
    method.Apply(f.sec, reverse);
    static const wchar_t* const words[] = {L"", L"bank", L"internationalisation", L"zoo"};
    std::vector<tcEntry*> made;
    for (int i = 0; i < count; ++i) {
      tcEntry* e = f.NewEntry(words[i % 4], false);
      if (i % 3 == 0) e->SetHomNum(1 + i % 2);
      made.push_back(e);
    }
    ASSERT_TRUE(std::is_sorted(made.begin(), made.end(),
                               [](const tcEntry* a, const tcEntry* b) { return a->GetID() < b->GetID(); }));
    std::vector<tcEntry*> appended = made;
    std::shuffle(appended.begin(), appended.end(), std::mt19937(11));
    {
      tcSectionBulkInsert bulk(f.sec);
      for (tcEntry* e : appended) ASSERT_TRUE(f.sec->InsertEntry(e));
    }
    std::vector<tcEntry*> want = made;
    std::stable_sort(want.begin(), want.end(),
                     [&](const tcEntry* a, const tcEntry* b) { return f.sec->CmpLemmaSigns(a, b) < 0; });
    const std::vector<tcEntry*> got = Entries(f.sec);
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); ++i)
      ASSERT_EQ(want[i]->GetID(), got[i]->GetID()) << i << " " << tToUTF8(got[i]->GetLemmaSignL());
  }
}

// Keys made before the sort that ends a bulk load (as an importer makes
// them while it reads) give the order and homonym numbers of the sort that
// makes every key itself, also with the headwords kept beside them (the
// runs of equal keys then told apart by those) and with the sort making
// the keys of the other entries of a run; keys of another language, or
// offered to a section that sorts by its sort method, are left aside (here
// they are made of other texts, so using them would show).
TEST(SectionInsert, KeysMadeBeforeTheSortGiveTheSameOrderAndNumbers) {
  struct tsCase {
    const char* name;
    int every;             // a key for every n-th child (0: none)
    bool otherLanguage;    // the keys claim another collation
    bool sortMethod;       // the section sorts by its sort method
    int count = 900;       // entries (enough for a sort in parts on several threads)
    bool headwords = false;  // the headwords kept beside the keys, as UTF-8
    bool idsAscend = false;  // the caller tells the entries were made in the order they lie
    bool shuffled = false;   // the entries handed to the section in another order than made
    int stemmed = 0;         // the headwords of one long stem (StemmedWord) of so many endings
  };
  const tsCase cases[] = {
      {"no keys", 0, false, false},        {"every key", 1, false, false},
      {"every third key", 3, false, false}, {"keys of another language", 1, true, false},
      {"keys beside a sort method", 1, false, true},
      {"every third key, many entries", 3, false, false, 45000},
      {"every key, headwords kept", 1, false, false, 900, true},
      {"every third key, headwords kept, many entries", 3, false, false, 45000, true},
      {"every key, headwords kept, made in order", 1, false, false, 900, true, true},
      {"every key, headwords kept, made in order, many entries", 1, false, false, 45000, true, true},
      {"every key, headwords kept, handed over in another order", 1, false, false, 45000, true, false, true},
      {"one long stem, every key, headwords kept, made in order", 1, false, false, 45000, true, true, false, 6},
      {"one long stem, every key, headwords kept, in another order", 1, false, false, 45000, true, false, true, 6},
      {"one long stem of many kinds, every key, headwords kept, made in order", 1, false, false, 9000, true, true,
       false, 100},
      {"one long stem, every third key, headwords kept", 3, false, false, 900, true, false, false, 6},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool bogus = c.otherLanguage || c.sortMethod;
    tsReverseMethod method;
    tsModelFixture plain, keyed;
    for (tsModelFixture* f : {&plain, &keyed}) {
      method.Apply(f->sec, c.sortMethod);
      std::mt19937 rng(11);
      f->sec->BeginBulkInsert();
      std::vector<tcEntry*> made;
      for (int i = 0; i < c.count; ++i) {
        tcEntry* e = f->NewEntry(i % 41 == 0 ? std::wstring() : c.stemmed ? StemmedWord(rng, c.stemmed) : Word(rng), false);
        if (rng() % 3 == 0) e->SetHomNum(1 + (int)(rng() % 3));
        made.push_back(e);
      }
      if (c.shuffled) std::shuffle(made.begin(), made.end(), rng);
      for (tcEntry* e : made) ASSERT_TRUE(f->sec->InsertEntry(e));
    }
    // The keys, by the children's places before the sort.
    std::string keys;
    std::vector<size_t> ends;
    std::vector<bool> has, empty;
    std::vector<std::string> headwords;
    tsModelFixture other;  // makes keys by a collation when the section has a sort method
    for (int i = 0; i < keyed.sec->GetNumChildren(); ++i) {
      const tcEntry* e = keyed.sec->GetEntry(i);
      ASSERT_NE(nullptr, e);
      bool none = false;
      const bool made = c.every > 0 && i % c.every == 0;
      if (made && bogus) {
        // The key of another headword, so the order would change were it used.
        std::wstring backwards = e->GetLemmaSignL();
        std::reverse(backwards.begin(), backwards.end());
        tcEntry* stand = other.NewEntry(backwards + L"q", false);
        const bool appended = other.sec->AppendEntrySortKey(stand, keys, &none);
        other.doc.DeleteTreeFromMem(stand);
        ASSERT_TRUE(appended);
      } else if (made) {
        // Half of them with the section's language read by the caller, as
        // an import makes them.
        ASSERT_TRUE(i % 2 ? keyed.sec->AppendEntrySortKey(e, keys, &none)
                          : keyed.sec->AppendEntrySortKey(e, tGetXMLLang(keyed.sec), keys, &none));
        EXPECT_EQ(e->GetLemmaSignL().empty(), none) << i;
      }
      has.push_back(made);
      empty.push_back(none);
      ends.push_back(keys.size());
      headwords.emplace_back();
      const std::wstring sign = e->GetLemmaSignL();
      ASSERT_TRUE(tAppendScalarsAsUTF8(headwords.back(), sign.data(), sign.size()));
    }
    tsKnownSortKeys known;
    known.language = c.otherLanguage ? L"x-other" : tGetXMLLang(keyed.sec);
    known.idsAscend = c.idsAscend;
    if (c.idsAscend)
      for (int i = 1; i < keyed.sec->GetNumChildren(); ++i)
        ASSERT_LT(keyed.sec->GetEntry(i - 1)->GetID(), keyed.sec->GetEntry(i)->GetID()) << i;
    known.key = [&](size_t index, const tcNode*, std::string_view& key, bool& isEmpty) {
      if (index >= has.size() || !has[index]) return false;
      const size_t from = index ? ends[index - 1] : 0;
      key = std::string_view(keys).substr(from, ends[index] - from);
      isEmpty = empty[index];
      return true;
    };
    if (c.headwords)
      known.headword = [&](size_t index, std::string_view& headword) {
        if (index >= has.size() || !has[index] || empty[index]) return false;
        headword = headwords[index];
        return true;
      };
    plain.sec->ResortEntries(false, true, false);
    plain.sec->EndBulkInsert();
    keyed.sec->ResortEntries(false, true, false, &known);
    keyed.sec->EndBulkInsert();
    ASSERT_EQ(plain.sec->GetNumEntries(), keyed.sec->GetNumEntries());
    for (int i = 0; i < plain.sec->GetNumEntries(); ++i) {
      ASSERT_EQ(plain.sec->GetEntry(i)->GetID(), keyed.sec->GetEntry(i)->GetID()) << i;
      ASSERT_EQ(plain.sec->GetEntry(i)->GetLemmaSignL(), keyed.sec->GetEntry(i)->GetLemmaSignL()) << i;
      ASSERT_EQ(plain.sec->GetEntry(i)->GetHomNum(), keyed.sec->GetEntry(i)->GetHomNum()) << i;
    }
    // Entries inserted after the sort find their places by its key prefixes.
    std::mt19937 rng(12);
    for (int i = 0; i < 50; ++i) {
      const std::wstring w = Word(rng);
      ASSERT_TRUE(plain.sec->InsertEntry(plain.NewEntry(w, false)));
      ASSERT_TRUE(keyed.sec->InsertEntry(keyed.NewEntry(w, false)));
    }
    for (int i = 0; i < plain.sec->GetNumEntries(); ++i)
      ASSERT_EQ(plain.sec->GetEntry(i)->GetID(), keyed.sec->GetEntry(i)->GetID()) << "after insertion " << i;
  }
}

// A large bulk load (sorted in parts on several threads) ends in the order
// of one-at-a-time insertion.
TEST(SectionInsert, LargeBulkLoadSortsAsInsertionDoes) {
  tsModelFixture bulk, single;
  std::mt19937 rng(5);
  std::vector<std::wstring> words(41000);
  for (std::wstring& w : words) w = Word(rng);
  bulk.sec->BeginBulkInsert();
  for (const std::wstring& w : words) ASSERT_TRUE(bulk.sec->InsertEntry(bulk.NewEntry(w, false)));
  bulk.sec->ResortEntries(false, true, false);
  bulk.sec->EndBulkInsert();
  // The reference's entries belong to no section: they go with the test.
  std::vector<tcEntry*> ref;
  struct tsFreed {
    tcDocument& doc;
    std::vector<tcEntry*>& entries;
    ~tsFreed() {
      for (tcEntry* e : entries) doc.DeleteTreeFromMem(e);
    }
  } freed{single.doc, ref};
  for (const std::wstring& w : words) {
    tcEntry* e = single.NewEntry(w, false);
    RefInsert(single.sec, ref, e, INT_MAX);
  }
  ASSERT_EQ(bulk.sec->GetNumEntries(), (int)ref.size());
  for (int i = 0; i < (int)ref.size(); ++i) {
    ASSERT_EQ(bulk.sec->GetEntry(i)->GetLemmaSignL(), ref[i]->GetLemmaSignL()) << i;
    if (i > 0) EXPECT_LE(bulk.sec->CmpLemmaSignsSS(bulk.sec->GetEntry(i - 1)->GetLemmaSignL(),
                                                   bulk.sec->GetEntry(i)->GetLemmaSignL()), 0) << i;
  }
}

// Readers on several threads at once (the document server's) look at a
// section that holds entries back: each look merges first, so they all
// see every entry once and in order, and the section stays whole (before,
// the readers merged the same entries at the same time: some saw entries
// twice, and closing the document freed them twice).
TEST(SectionInsert, ReadersOnManyThreadsSeeHeldEntriesMergedOnce) {
  constexpr int kReaders = 6;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    tsModelFixture f;
    std::vector<tcEntry*> ref;
    // Each word sorts before the ones before it: all but the first are held.
    for (int i = 30; i > 0; --i) {
      tcEntry* e = f.NewEntry(std::wstring(1, static_cast<wchar_t>(L'a' + i % 26)) + std::to_wstring(1000 + i), false);
      ASSERT_TRUE(f.sec->InsertEntry(e));
      RefInsert(f.sec, ref, e, INT_MAX);
    }
    std::atomic<int> ready{0};
    std::vector<std::vector<tcEntry*>> seen(kReaders);
    std::vector<char> together(kReaders, 0);
    std::vector<std::thread> readers;
    for (int t = 0; t < kReaders; ++t)
      readers.emplace_back([&, t] {
        // The readers look at once, so that their first looks meet: each
        // waits for the others to start, ten seconds at most.
        ++ready;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ready.load() < kReaders && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        together[t] = ready.load() == kReaders;
        seen[t] = Entries(f.sec);
      });
    for (std::thread& r : readers) r.join();
    EXPECT_EQ(std::count(together.begin(), together.end(), 1), kReaders)
        << "not every reader had started within ten seconds of another";
    for (const std::vector<tcEntry*>& s : seen) EXPECT_EQ(ref, s);
    EXPECT_EQ(ref, Entries(f.sec));
  }
}

// A reader that merges the held entries (its look at the section's
// children) and readers that reach the same entries another way (by their
// IDs, as the document server finds the entry a request names) read their
// values at once: the merge leaves the entries' own lists as they are.
TEST(SectionInsert, HeldEntriesReadByIDWhileAnotherThreadMergesThem) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    tsModelFixture f;
    std::vector<tcEntry*> held;
    for (int i = 30; i > 0; --i) {
      tcEntry* e = f.NewEntry(L"w" + std::to_wstring(1000 + i), false);
      ASSERT_TRUE(f.sec->InsertEntry(e));
      held.push_back(e);
    }
    std::atomic<bool> merged{false};
    std::atomic<int> wrong{0};
    std::thread byID([&] {
      do {
        for (const tcEntry* e : held)
          if (f.doc.FindNodeByID(e->GetID()) != e || e->GetLemmaSignL().empty()) ++wrong;
      } while (!merged.load());
    });
    const std::vector<tcEntry*> seen = Entries(f.sec);
    merged = true;
    byID.join();
    EXPECT_EQ(seen.size(), held.size());
    EXPECT_EQ(wrong.load(), 0);
  }
}

// A re-sort of the whole section (the sort command, the sort that ends an
// import or a load) puts the other children (error nodes a parse left)
// first, in the order they stood, each once, and the entries after them in
// the order a section without them gets.
TEST(SectionInsert, AResortPutsErrorNodesFirstInTheirOrder) {
  struct tsCase {
    const char* name;
    bool reverse;  // a sort method; else the collation of the section's language
    bool known;    // the entries' sort keys made before, as an import or a load makes them
    int entries;
    int errorEvery;  // an error node before every so many entries, and one at the end
  };
  const tsCase cases[] = {
      {"collation", false, false, 12, 3},
      {"sort method", true, false, 12, 3},
      {"keys made before", false, true, 12, 3},
      {"one entry", false, false, 1, 1},
      {"error nodes only", false, false, 0, 1},
      {"collation, sorted in parts", false, false, 45000, 997},
      {"keys made before, sorted in parts", false, true, 45000, 1499},
      {"sort method, many", true, false, 5000, 101},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    tsModelFixture f, ref;
    tsReverseMethod method;
    method.Apply(f.sec, c.reverse);
    method.Apply(ref.sec, c.reverse);
    std::mt19937 rng(7);
    std::vector<tcNode*> errors;
    std::string keys;
    std::vector<size_t> ends;  // by child index; a key only for an entry
    std::vector<bool> empty;
    const auto addError = [&] {
      errors.push_back(f.doc.AllocateErrorNode(1, L"<e" + std::to_wstring(errors.size())));
      f.sec->InsertChild(errors.back(), f.sec->GetNumChildren());
      ends.push_back(keys.size());
      empty.push_back(false);
    };
    for (int i = 0; i < c.entries; ++i) {
      if (i % c.errorEvery == 0) addError();
      const std::wstring w = Word(rng);
      tcEntry* e = f.NewEntry(w, false);
      f.sec->InsertChild(e, f.sec->GetNumChildren());
      ref.sec->InsertChild(ref.NewEntry(w, false), ref.sec->GetNumChildren());
      bool none = false;
      if (c.known) ASSERT_TRUE(f.sec->AppendEntrySortKey(e, tGetXMLLang(f.sec), keys, &none));
      ends.push_back(keys.size());
      empty.push_back(none);
    }
    addError();
    tsKnownSortKeys known;
    known.language = tGetXMLLang(f.sec);
    known.key = [&](size_t index, const tcNode* child, std::string_view& key, bool& isEmpty) {
      if (index >= ends.size() || !child->IsKindOfClass(NODE_ENTRY)) return false;
      const size_t from = index ? ends[index - 1] : 0;
      key = std::string_view(keys).substr(from, ends[index] - from);
      isEmpty = empty[index];
      return true;
    };
    f.sec->ResortEntries(false, true, false, c.known ? &known : nullptr);
    ref.sec->ResortEntries(false, true, false);
    ASSERT_EQ(f.sec->GetNumChildren(), (int)errors.size() + c.entries) << "a child dropped or doubled";
    for (size_t i = 0; i < errors.size(); ++i) ASSERT_EQ(f.sec->GetChild((int)i), errors[i]) << i;
    for (int i = 0; i < c.entries; ++i) {
      const tcEntry* got = f.sec->GetEntry((int)errors.size() + i);
      ASSERT_TRUE(got) << i;
      ASSERT_EQ(got->GetLemmaSignL(), ref.sec->GetEntry(i)->GetLemmaSignL()) << i;
      ASSERT_EQ(got->GetHomNum(), ref.sec->GetEntry(i)->GetHomNum()) << i;
    }
    // And the lookups find every entry.
    for (int i = 0; i < c.entries; i += std::max(1, c.entries / 50)) {
      const tcEntry* e = ref.sec->GetEntry(i);
      EXPECT_EQ(f.sec->FindEntries(e->GetLemmaSignL()).size(), ref.sec->FindEntries(e->GetLemmaSignL()).size()) << i;
    }
  }
}
