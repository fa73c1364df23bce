/*
 * Checks the binary form of a list of style sets without using a document. The helpers Write and
 * Read wrap memory streams, and tsOwnedSets deletes the sets even when an assertion ends a test
 * early. One test compares a round trip first by content and then byte by byte; the other feeds
 * shortened and hand-made input, where a refusal must leave the list of sets empty.
 */
#include <gtest/gtest.h>

#include <memory>
#include <wx/mstream.h>

#include "fendcore/base/Stream.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/styles/StylesStream.h"

namespace {

struct tsOwnedSets {
  std::vector<tcStyles*> v;
  // The vector holds raw pointers that the caller owns after reading. Copying this struct would
  // delete the sets twice.
  ~tsOwnedSets() {
    for (tcStyles* p : v) delete p;
  }
};

void MakeSets(tsOwnedSets& sets) {
  // The last character lies beyond U+FFFF and takes two units where wchar_t has 16 bits, so the
  // name also tests text conversion.
  tcStyles* a = new tcStyles(L"Print \U0001F600");
  tcStyleElement* e = new tcStyleElement(4);
  e->sColourF = L"000080";
  e->sBetween = L"\"; \"";
  a->AddStyle(e);
  tcStyleAttribute* at = new tcStyleAttribute(12, 3);
  at->aAutoNumber = {{AUTONUMBER_NUMBERS, false, true, false}, {AUTONUMBER_GREEKALPHABETL, true, false, true}};
  at->SetLuaModifier(L"return 1");
  a->AddStyle(at);
  a->GetOrder().AddElementOrderAttribute(4, 1);
  a->GetOrder().AddElementOrderChild(4, 12, false);
  a->GetOrder().AddElementOrderPCDATA(12, true);
  tcMask* m = new tcMask(7, true);
  // The second value exceeds the signed 32-bit range and would turn into -2 if the items were
  // handled as signed.
  m->aItems = {1, 0xFFFFFFFEu};
  a->GetMasks().push_back(m);
  sets.v.push_back(a);
  sets.v.push_back(new tcStyles(L""));  // an empty set
}

std::string Write(const std::vector<tcStyles*>& sets, int current) {
  wxMemoryOutputStream out;
  // EXPECT is needed here because ASSERT contains a plain return, which does not compile in a
  // function that returns a value.
  EXPECT_TRUE(tWriteStyleSetList(out, sets, current));
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(&bytes[0], bytes.size());
  return bytes;
}

bool Read(const std::string& bytes, tsOwnedSets& sets, int& current) {
  wxMemoryInputStream in(bytes.data(), bytes.size());
  return tReadStyleSetList(in, sets.v, current);
}

TEST(StyleSetStream, RoundTrip) {
  tsOwnedSets sets;
  MakeSets(sets);
  std::string bytes = Write(sets.v, 1);
  tsOwnedSets back;
  // A start value that was never written, so finding 1 afterwards proves the reader stored it.
  int current = -5;
  ASSERT_TRUE(Read(bytes, back, current));
  EXPECT_EQ(current, 1);
  ASSERT_EQ(back.v.size(), 2u);
  const tcStyles& a = *back.v[0];
  EXPECT_EQ(a.GetName(), L"Print \U0001F600");
  ASSERT_NE(a.FindElementStyle(4), nullptr);
  EXPECT_TRUE(a.FindElementStyle(4)->SameFormatting(*sets.v[0]->FindElementStyle(4)));
  const tcStyleAttribute* at = a.FindAttributeStyle(12, 3);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->aAutoNumber, sets.v[0]->FindAttributeStyle(12, 3)->aAutoNumber);
  EXPECT_EQ(at->GetLuaModifier(), L"return 1");
  const tcElementOrderItems* o = a.GetOrder().GetOrderElement(4);
  ASSERT_NE(o, nullptr);
  // The order is part of the form: attribute 1 was added before child 12, so they must return at
  // indexes 0 and 1.
  EXPECT_EQ(o->FindIndexAttribute(1), 0);
  EXPECT_EQ(o->FindIndexElement(12), 1);
  EXPECT_FALSE(o->GetOrderItem(1)->IsVisible());
  EXPECT_EQ(a.GetOrder().GetOrderElement(12)->FindIndexPCDATA(), 0);
  ASSERT_EQ(a.GetMasks().size(), 1u);
  EXPECT_TRUE(a.GetMasks()[0]->bIncluded);
  EXPECT_EQ(a.GetMasks()[0]->aItems, (std::vector<uint32_t>{1, 0xFFFFFFFEu}));
  EXPECT_EQ(back.v[1]->GetNumStyles(), 0);
  // Writing what was read gives the same bytes.
  EXPECT_EQ(Write(back.v, current), bytes);
}

TEST(StyleSetStream, TruncatedOrCorruptInputIsRefused) {
  tsOwnedSets sets;
  MakeSets(sets);
  const std::string bytes = Write(sets.v, 0);
  // Tries every proper prefix, from no bytes to all but the last. None may pass as a shorter valid
  // list, and neither the sets nor current may be touched.
  for (size_t len = 0; len < bytes.size(); ++len) {
    tsOwnedSets back;
    int current = 42;
    EXPECT_FALSE(Read(bytes.substr(0, len), back, current)) << len;
    EXPECT_TRUE(back.v.empty());
    EXPECT_EQ(current, 42);
  }
  // Hand-made bodies: header (version, count, current) followed by one set.
  auto build = [](int32_t version, int32_t count, int32_t current, void (*body)(wxOutputStream&)) {
    wxMemoryOutputStream out;
    Str_WriteInt32(out, version);
    Str_WriteInt32(out, count);
    Str_WriteInt32(out, current);
    if (body) body(out);
    std::string b(out.GetLength(), '\0');
    out.CopyTo(&b[0], b.size());
    return b;
  };
  // The first entries spoil the header: version 2, a negative count, a huge count with no data
  // behind it, and a current index that names no set, such as 1 when there is one set.
  const std::string bad[] = {
      build(2, 0, -1, nullptr),
      build(1, -1, -1, nullptr),
      build(1, 0x7FFFFFFF, 0, nullptr),
      build(1, 0, 0, nullptr),  // current must name a set
      build(1, 1, 1, nullptr),
      build(1, 1, 0, [](wxOutputStream& o) {  // style kind 3
        // A set is its name, the number of styles and the styles, then the number of order entries
        // and those entries, then the masks. Each style begins with its kind: 0 for an element, 1
        // for an attribute.
        Str_WriteString(o, L"S");
        Str_WriteInt32(o, 1);
        Str_WriteByte(o, 3);
      }),
      build(1, 1, 0, [](wxOutputStream& o) {  // style text that does not read
        Str_WriteString(o, L"S");
        Str_WriteInt32(o, 1);
        Str_WriteByte(o, 0);
        Str_WriteInt32(o, 4);
        // The version tag is right but the fields after it are not, so the error has to be passed
        // up from the CSV reader.
        Str_WriteString(o, L"v1,<script>");
      }),
      build(1, 1, 0, [](wxOutputStream& o) {  // two styles for one element
        Str_WriteString(o, L"S");
        Str_WriteInt32(o, 2);
        // Each record is valid alone; only the repeated element 4 makes the set unacceptable.
        for (int i = 0; i < 2; ++i) {
          Str_WriteByte(o, 0);
          Str_WriteInt32(o, 4);
          Str_WriteString(o, tcStyleElement(4).GetStyleAsCSVString());
        }
        // No order entries and no masks: the body is complete, so it cannot be refused merely for
        // being short.
        Str_WriteInt32(o, 0);
        Str_WriteInt32(o, 0);
      }),
      build(1, 1, 0, [](wxOutputStream& o) {  // numbering scheme out of range
        Str_WriteString(o, L"S");
        Str_WriteInt32(o, 1);
        Str_WriteByte(o, 1);
        Str_WriteInt32(o, 4);
        Str_WriteInt32(o, 2);
        Str_WriteString(o, tcStyleAttribute(4, 2).GetStyleAsCSVString());
        Str_WriteInt32(o, 1);
        // One past the last scheme. The count of levels stands before it and its three switches
        // follow as bytes.
        Str_WriteInt32(o, AUTONUMBER_MAX);
        Str_WriteByte(o, 0);
        Str_WriteByte(o, 0);
        Str_WriteByte(o, 0);
      }),
      build(1, 1, 0, [](wxOutputStream& o) {  // order item kind and visible byte
        Str_WriteString(o, L"S");
        Str_WriteInt32(o, 0);
        Str_WriteInt32(o, 1);
        Str_WriteInt32(o, 4);
        Str_WriteInt32(o, 1);
        Str_WriteByte(o, 2);
        // The visible byte is a flag, and 7 is neither 0 nor 1.
        Str_WriteByte(o, 7);
        Str_WriteInt32(o, 0);
      }),
      build(1, 1, 0, [](wxOutputStream& o) {  // negative element ID in the order
        Str_WriteString(o, L"S");
        Str_WriteInt32(o, 0);
        Str_WriteInt32(o, 1);
        Str_WriteInt32(o, -4);
        Str_WriteInt32(o, 0);
        Str_WriteInt32(o, 0);
      }),
  };
  for (size_t i = 0; i < sizeof bad / sizeof bad[0]; ++i) {
    tsOwnedSets back;
    int current = 42;
    EXPECT_FALSE(Read(bad[i], back, current)) << i;
    EXPECT_TRUE(back.v.empty());
  }
  // The well-formed minimal set reads.
  tsOwnedSets back;
  int current;
  EXPECT_TRUE(Read(build(1, 1, 0, [](wxOutputStream& o) {
                     Str_WriteString(o, L"S");
                     Str_WriteInt32(o, 0);
                     Str_WriteInt32(o, 0);
                     Str_WriteInt32(o, 0);
                   }),
                   back, current));
}

}  // namespace
