// The layout's table of places: every part of a place tells it from
// another, at any depth, and the table comes back the same from the
// document's properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "import/XMLLayout.h"

namespace {

// Three element types of those names in doc's new structure.
std::vector<const tcElement*> ThreeTypes(tcDocument& doc, const wchar_t* a, const wchar_t* b, const wchar_t* c) {
  doc.CreateEmptyTermDTD();
  tcDTD* d = doc.GetDTD();
  return {d->AddElement(a), d->AddElement(b), d->AddElement(c)};
}

TEST(XMLLayout, PlacesDifferingInOnePartKeepRunsOfTheirOwnAtEveryDepth) {
  tcDocument doc;
  const std::vector<const tcElement*> types = ThreeTypes(doc, L"a", L"b", L"c");
  const tcElement *a = types[0], *b = types[1], *c = types[2];
  ASSERT_TRUE(a && b && c);
  // Each a neighbour of the one before it in one part: the parent, the
  // element before, the element, the end, the depth.
  const std::vector<tcXMLLayout::tsPlace> places = {
      {a, nullptr, b, 0}, {a, b, b, 0},        {a, b, nullptr, 0},  {a, nullptr, b, 1},  {b, nullptr, a, 0},
      {a, b, c, 0},       {a, c, b, 0},        {a, nullptr, b, 14}, {a, nullptr, b, 15}, {a, nullptr, b, 20},
      {a, b, nullptr, 20}, {a, nullptr, c, 20}, {a, nullptr, b, 4}};
  const auto runOf = [](size_t i) { return L"\n" + std::wstring(i + 1, L' '); };
  tcXMLLayout layout;
  for (size_t i = 0; i < places.size(); ++i) EXPECT_TRUE(layout.Meet(places[i], runOf(i))) << "place " << i;
  for (size_t i = 0; i < places.size(); ++i) {
    EXPECT_TRUE(layout.Meet(places[i], runOf(i))) << "place " << i;
    EXPECT_FALSE(layout.Meet(places[i], runOf(i + 1))) << "place " << i;
    EXPECT_EQ(layout.RunAt(places[i]), runOf(i)) << "place " << i;
  }
  // A place not met: as the first sibling of its type, else the first
  // element, an end as the first end, at its own depth.
  EXPECT_EQ(layout.RunAt({a, c, c, 0}), runOf(5));
  EXPECT_EQ(layout.RunAt({a, c, a, 0}), runOf(0));
  EXPECT_EQ(layout.RunAt({a, c, nullptr, 0}), runOf(2));
  EXPECT_EQ(layout.RunAt({a, c, b, 20}), runOf(9));
  EXPECT_EQ(layout.RunAt({a, c, nullptr, 20}), runOf(10));
  EXPECT_EQ(layout.RunAt({a, c, b, 3}), L"");

  layout.Keep(*doc.GetProperties(), L"/X");
  const std::wstring kept = doc.GetProperties()->GetString(L"/X", kXMLElementLayoutProperty, L"");
  tcXMLLayout read;
  ASSERT_TRUE(read.Read(doc, L"/X"));
  for (size_t i = 0; i < places.size(); ++i) {
    EXPECT_EQ(read.RunAt(places[i]), runOf(i)) << "place " << i;
    EXPECT_FALSE(read.Meet(places[i], runOf(i + 1))) << "place " << i;
  }
  EXPECT_EQ(read.RunAt({a, c, c, 0}), runOf(5));
  tcProperties again;
  read.Keep(again, L"/X");
  EXPECT_EQ(again.GetString(L"/X", kXMLElementLayoutProperty, L""), kept);
}

// Places met again and again as a file's concepts go by, while the table
// takes new ones between them (and grows): each keeps the run it was first
// met with, in the layout and in a copy of it, and a layout read afresh
// knows none of the places it had.
TEST(XMLLayout, PlacesMetAgainBetweenNewOnesKeepTheirFirstRuns) {
  tcDocument doc;
  const std::vector<const tcElement*> types = ThreeTypes(doc, L"a", L"b", L"c");
  const tcElement *a = types[0], *b = types[1], *c = types[2];
  ASSERT_TRUE(a && b && c);
  const auto placeOf = [&](uint32_t i) {
    return tcXMLLayout::tsPlace{i % 3 == 0 ? a : b, i % 2 ? c : nullptr, i % 5 ? b : nullptr, i};
  };
  const auto runOf = [](uint32_t i) { return L"\n" + std::wstring(i % 40 + 1, i % 2 ? L'\t' : L' '); };
  tcXMLLayout layout;
  for (uint32_t i = 0; i < 600; ++i) {
    ASSERT_TRUE(layout.Meet(placeOf(i), runOf(i))) << "place " << i;
    // The places met so far, newest first, then a few of the first ones
    // once more: a hit, and a run of another length that the place does
    // not take.
    for (uint32_t j = i + 1; j-- > (i >= 8 ? i - 8 : 0);) {
      ASSERT_TRUE(layout.Meet(placeOf(j), runOf(j))) << "place " << j << " after " << i;
      ASSERT_FALSE(layout.Meet(placeOf(j), runOf(j + 2))) << "place " << j << " after " << i;
    }
    for (uint32_t j = 0; j < 3 && j <= i; ++j) ASSERT_TRUE(layout.Meet(placeOf(j), runOf(j))) << j << " after " << i;
  }
  const tcXMLLayout copy = layout;
  for (uint32_t i = 0; i < 600; ++i) {
    EXPECT_EQ(copy.RunAt(placeOf(i)), runOf(i)) << "place " << i;
    EXPECT_EQ(layout.RunAt(placeOf(i)), runOf(i)) << "place " << i;
  }
  tcXMLLayout again;
  {
    // The copy's source gone before it is used.
    tcXMLLayout source = copy;
    for (uint32_t i = 0; i < 600; i += 3) EXPECT_TRUE(source.Meet(placeOf(i), runOf(i)));
    again = source;
  }
  for (uint32_t i = 0; i < 600; i += 7) {
    EXPECT_TRUE(again.Meet(placeOf(i), runOf(i))) << "place " << i;
    EXPECT_FALSE(again.Meet(placeOf(i), runOf(i + 2))) << "place " << i;
  }
  // Read from a document that keeps another layout: the places met before
  // are gone, and the first run met at one is its run again.
  layout.Keep(*doc.GetProperties(), L"/X");
  doc.GetProperties()->SetString(L"/X", kXMLElementLayoutProperty, L"places|0 a - b=\n ");
  ASSERT_TRUE(again.Read(doc, L"/X"));
  EXPECT_TRUE(again.Meet(placeOf(5), runOf(6)));
  EXPECT_EQ(again.RunAt(placeOf(5)), runOf(6));
  EXPECT_FALSE(again.Meet(placeOf(5), runOf(5)));
}

// A many-language termbase's concepts: a term line's type is its
// language's, so thousands of places (a concept, the language before, the
// language) share a few runs and come in no order the places met lately
// follow. Each keeps the run it was first met with, whichever place met
// that run first, also after places with runs of their own came; and a
// first place of its parent, depth and type tells whether the type's first
// place had another run.
TEST(XMLLayout, ThousandsOfPlacesSharingFewRunsKeepTheirOwn) {
  tcDocument doc;
  doc.CreateEmptyTermDTD();
  tcDTD* dtd = doc.GetDTD();
  const tcElement* concept = dtd->AddElement(L"termEntry");
  std::vector<const tcElement*> languages;
  for (int i = 0; i < 70; ++i) languages.push_back(dtd->AddElement(L"lang" + std::to_wstring(i)));
  ASSERT_TRUE(concept);
  const size_t n = languages.size();
  // Place k: the language k % n after the language k / n (k / n == n: the
  // first of its concept).
  const auto placeOf = [&](size_t k) {
    return tcXMLLayout::tsPlace{concept, k / n < n ? languages[k / n] : nullptr, languages[k % n], 1};
  };
  const size_t places = n * (n + 1);
  // Three runs; the first place of each type (no language before) always
  // the first run, so a place of a type first met with another run is
  // told apart.
  const std::wstring runs[] = {L"\n  ", L"\n    ", L"\n\t"};
  const auto runOf = [&](size_t k) { return k / n == n ? runs[0] : runs[(k * 7) % 3]; };
  tcXMLLayout layout;
  // The first places of every type first, then the others in a stride
  // that walks the table out of any order.
  for (size_t k = n * n; k < places; ++k) {
    bool unlike = true;
    ASSERT_TRUE(layout.Meet(placeOf(k), runOf(k), &unlike)) << k;
    EXPECT_FALSE(unlike) << k;
  }
  for (size_t step = 0, k = 0; step < n * n; ++step, k = (k + 2903) % (n * n)) {
    bool unlike = false;
    ASSERT_TRUE(layout.Meet(placeOf(k), runOf(k), &unlike)) << k;
    EXPECT_EQ(unlike, runOf(k) != runs[0]) << k;
  }
  // Met again in another order: their own runs and no other.
  for (int round = 0; round < 3; ++round)
    for (size_t step = 0, k = (size_t)round; step < places; ++step, k = (k + 4099) % places) {
      const std::wstring own = runOf(k);
      ASSERT_TRUE(layout.Meet(placeOf(k), own)) << k;
      for (const std::wstring& other : runs)
        if (other != own) ASSERT_FALSE(layout.Meet(placeOf(k), other)) << k;
    }
  // Places of runs of their own after them: every place still has its
  // run.
  for (size_t i = 0; i < 200; ++i)
    ASSERT_TRUE(layout.Meet({concept, languages[i % n], languages[i % n], 2 + (uint32_t)i}, std::wstring(i + 2, L' ')));
  for (size_t k = 0; k < places; ++k) ASSERT_EQ(layout.RunAt(placeOf(k)), runOf(k)) << k;
  // And the same from the document's properties.
  layout.Keep(*doc.GetProperties(), L"/X");
  tcXMLLayout read;
  ASSERT_TRUE(read.Read(doc, L"/X"));
  for (size_t k = 0; k < places; ++k) {
    ASSERT_EQ(read.RunAt(placeOf(k)), runOf(k)) << k;
    ASSERT_EQ(read.Meet(placeOf(k), runs[1]), runOf(k) == runs[1]) << k;
  }
}

// The property's text, measured before it is made: every place it can hold
// in the order met, those it can not (a name with a blank, a run with a
// bar) left out; the layout is empty once kept.
TEST(XMLLayout, KeptTextHoldsTheStorablePlacesInTheirOrderAndEndsTheReading) {
  tcDocument doc;
  const std::vector<const tcElement*> types = ThreeTypes(doc, L"termEntry", L"langSet", L"odd name");
  const tcElement *entry = types[0], *lang = types[1], *odd = types[2];
  ASSERT_TRUE(entry && lang && odd);
  tcXMLLayout layout;
  EXPECT_TRUE(layout.Meet({entry, nullptr, lang, 0}, L"\n  "));
  EXPECT_TRUE(layout.Meet({entry, lang, odd, 0}, L"\n  "));
  EXPECT_TRUE(layout.Meet({entry, lang, lang, 12}, L"\n|"));
  EXPECT_TRUE(layout.Meet({lang, nullptr, nullptr, 123}, L""));
  EXPECT_TRUE(layout.Meet({entry, lang, nullptr, 0}, L"\n"));
  EXPECT_FALSE(layout.Empty());
  layout.Keep(*doc.GetProperties(), L"/X");
  EXPECT_EQ(doc.GetProperties()->GetString(L"/X", kXMLElementLayoutProperty, L""),
            L"places|0 termEntry - langSet=\n  |123 langSet - /=|0 termEntry langSet /=\n");
  EXPECT_TRUE(layout.Empty());
  EXPECT_EQ(layout.RunAt({entry, nullptr, lang, 0}), L"");
  tcXMLLayout read;
  ASSERT_TRUE(read.Read(doc, L"/X"));
  EXPECT_EQ(read.RunAt({entry, nullptr, lang, 0}), L"\n  ");
  EXPECT_TRUE(read.Had({entry, lang, nullptr, 0}));
  EXPECT_FALSE(read.Had({entry, lang, odd, 0}));
}

// A file's concepts meet their places in the same order, one after
// another, but not always: a concept lacks a language set, holds one more,
// or has one deeper. Each tag's place is then not the one met after the
// place before the last time, and may differ from that one in a single
// part; every place keeps the run it was first met with, in the layout, in
// a copy taken midway and in one read back.
TEST(XMLLayout, PlacesMetInAnotherOrderThanLastTimeKeepTheirFirstRuns) {
  tcDocument doc;
  const std::vector<const tcElement*> types = ThreeTypes(doc, L"a", L"b", L"c");
  const tcElement *a = types[0], *b = types[1], *c = types[2];
  ASSERT_TRUE(a && b && c);
  // Neighbours in one part each: the parent, the element before, the
  // element, the end, the depth.
  const std::vector<tcXMLLayout::tsPlace> places = {
      {a, nullptr, b, 0}, {b, nullptr, c, 1}, {b, c, nullptr, 1}, {a, b, b, 0}, {b, nullptr, c, 2},
      {c, nullptr, c, 1}, {b, b, nullptr, 1}, {a, b, nullptr, 0}, {a, b, c, 0},  {a, c, nullptr, 0}};
  const std::wstring runs[] = {L"\n  ", L"\n    ", L"\n\t", L""};
  // The concepts: the usual order, then each of its deviations, then the
  // usual order again.
  const std::vector<std::vector<size_t>> concepts = {
      {0, 1, 2, 3, 1, 2, 7},    {0, 1, 2, 3, 1, 2, 7},    {0, 4, 2, 3, 1, 2, 7},  // one deeper
      {0, 1, 2, 3, 1, 2, 7},    {0, 5, 2, 3, 1, 6, 7},    {0, 1, 2, 8, 1, 2, 9},  // another parent, element, end
      {0, 1, 2, 7},             {0, 1, 2, 3, 1, 2, 3, 1, 2, 7},                   // one language set fewer, more
      {0, 1, 2, 3, 1, 2, 7},    {3, 1, 2, 0, 1, 2, 7}};
  std::vector<int> first(places.size(), -1);
  tcXMLLayout layout, copy;
  bool copied = false;
  for (size_t ci = 0; ci < concepts.size(); ++ci) {
    for (size_t ti = 0; ti < concepts[ci].size(); ++ti) {
      const size_t k = concepts[ci][ti];
      // A run of its own now and then, so that a place met again with
      // another run is told apart.
      const int run = (int)((ci * 7 + ti * 3 + k) % 4);
      const bool expected = first[k] < 0 || first[k] == run;
      if (first[k] < 0) first[k] = run;
      ASSERT_EQ(layout.Meet(places[k], runs[run]), expected) << "concept " << ci << ", tag " << ti;
      if (copied) ASSERT_EQ(copy.Meet(places[k], runs[run]), expected) << "copy: concept " << ci << ", tag " << ti;
    }
    if (ci == 4) {
      copy = layout;
      copied = true;
    }
  }
  layout.Keep(*doc.GetProperties(), L"/X");
  tcXMLLayout read;
  ASSERT_TRUE(read.Read(doc, L"/X"));
  for (size_t k = 0; k < places.size(); ++k) {
    ASSERT_GE(first[k], 0) << k;
    EXPECT_EQ(copy.RunAt(places[k]), runs[first[k]]) << k;
    EXPECT_EQ(read.RunAt(places[k]), runs[first[k]]) << k;
    for (const std::wstring& other : runs) EXPECT_EQ(read.Meet(places[k], other), other == runs[first[k]]) << k;
  }
}

}  // namespace
