/*
 * Writes structures to memory with tWriteDTD and reads them back with tReadDTD, first as they are
 * and then damaged. Two structures count as equal when they write the same bytes, so Bytes serves
 * as the comparison throughout. BuildRich fills a structure with values that differ from plain
 * defaults, so that a field lost on the way shows up.
 */
#include <gtest/gtest.h>
#include <wx/mstream.h>

#include "fendcore/dtd/DTD.h"
#include "fendcore/dtd/DTDStream.h"

namespace {
std::string Bytes(const tcDTD& d) {
  wxMemoryOutputStream out;
  EXPECT_TRUE(tWriteDTD(out, d));
  std::string s(out.GetLength(), '\0');
  out.CopyTo(&s[0], s.size());
  return s;
}

bool Read(const std::string& bytes, tcDTD& d) {
  wxMemoryInputStream in(bytes.data(), bytes.size());
  return tReadDTD(in, d);
}

// The defaults have to be created first: element 5 and the list looked up by name must exist
// before they are used.
void BuildRich(tcDTD& d) {
  CreateDefaultPlovDTD(&d);
  CreateDefaultEntities(&d);
  CreateNounClassList(&d);
  CreateDefaultLabelSets(&d);
  tcElement* e = d.GetElementByID(5);
  tcAttribute* a = e->AddAttribute(L"Register \U0001F600", ATTR_LISTNS, ATTRDEF_VALUE);
  a->SetList(d.FindListByName(L"NounClass"));
  a->SetDefault(L"3");
  a->SetFlags(ATTRFLAG_RTL | ATTRFLAG_NOOUTPUT);
  a->SetIndex(2);
  a->SetRoleCode(7);
  e->SetDescription(L"meaning");
  e->SetDirection(1);
  d.FindSpecial(SPECIAL_NOTES, true)->Select(tcAttributeDesc(14, 0));
}
}  // namespace

TEST(DTDStream, RoundTripIsExact) {
  tcDTD d;
  BuildRich(d);
  std::string bytes = Bytes(d);
  tcDTD back;
  ASSERT_TRUE(Read(bytes, back));
  EXPECT_EQ(Bytes(back), bytes);
  EXPECT_EQ(back.GetNextTypeID(), d.GetNextTypeID());
  EXPECT_EQ(back.GetNextListID(), d.GetNextListID());
  tcAttribute* a = back.GetElementByID(5)->FindAttributeByName(L"Register \U0001F600");
  ASSERT_NE(a, nullptr);
  // The link must lead to the list inside the structure read, so pointers are compared, not names.
  EXPECT_EQ(a->GetList(), back.FindListByName(L"NounClass"));
  EXPECT_EQ(back.GetElementByID(5)->GetDirection(), 1);
  // An empty structure too.
  tcDTD empty, emptyBack;
  ASSERT_TRUE(Read(Bytes(empty), emptyBack));
  EXPECT_EQ(emptyBack.GetNumElements(), 0);
}

TEST(DTDStream, CorruptInputIsRefusedAndLeavesTargetAlone) {
  tcDTD d;
  BuildRich(d);
  std::string bytes = Bytes(d);
  tcDTD target;
  CreateEmptyTermDTD(&target);
  std::string before = Bytes(target);
  // Every truncation fails.
  for (size_t len = 0; len < bytes.size(); len += 7) EXPECT_FALSE(Read(bytes.substr(0, len), target)) << len;
  // The steps of 7 above can pass over the cut that lacks only the last byte.
  EXPECT_FALSE(Read(bytes.substr(0, bytes.size() - 1), target));
  // Flipped bytes either fail or give a structure that writes itself back.
  for (size_t i = 0; i < bytes.size(); i += 3) {
    std::string bad = bytes;
    // XOR with a value other than zero changes every byte it is applied to.
    bad[i] = (char)(bad[i] ^ 0x5A);
    tcDTD t;
    if (Read(bad, t)) {
      tcDTD again;
      EXPECT_TRUE(Read(Bytes(t), again));
    }
  }
  EXPECT_EQ(Bytes(target), before);
  // Specific faults.
  struct {
    const char* what;
    std::function<void(tcDTD&)> spoil;
  } cases[] = {
      {"next type ID below an element", [](tcDTD& x) { x.SetNextTypeID(3); }},
      {"next list ID below an item", [](tcDTD& x) { x.SetNextListID(1); }},
  };
  for (auto& c : cases) {
    tcDTD x;
    BuildRich(x);
    c.spoil(x);
    EXPECT_FALSE(Read(Bytes(x), target)) << c.what;
  }
  EXPECT_FALSE(Read("not a structure at all", target));
}
