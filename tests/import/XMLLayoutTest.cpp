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

TEST(XMLLayout, PlacesDifferingInOnePartKeepRunsOfTheirOwnAtEveryDepth) {
  tcDocument doc;
  doc.CreateEmptyTermDTD();
  tcDTD* d = doc.GetDTD();
  const tcElement* a = d->AddElement(L"a");
  const tcElement* b = d->AddElement(L"b");
  const tcElement* c = d->AddElement(L"c");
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

}  // namespace
