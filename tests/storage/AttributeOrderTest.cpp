// The order row of a node's attribute values in the tree table: written
// only where the values stand in another order than by attribute id (the
// order every product's read gives back once a load sets them by id), and
// read back into that order; a row another program wrote that is no list
// of the node's ids changes nothing it should not. The orders after an
// entry member's node record in the local cache: none in a member an
// older program wrote, and a cut one fails the read.
#include <gtest/gtest.h>

#include <wx/mstream.h>

#include <string>
#include <vector>

#include "fendcore/base/PackedText.h"
#include "fendcore/base/Stream.h"

#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "storage/AttributeOrder.h"

namespace {

std::vector<uint32_t> Ids(const tcNode& n) {
  std::vector<uint32_t> ids;
  for (const tsAttrValue& v : n.GetAttributeValues()) ids.push_back(v.id);
  return ids;
}

class AttributeOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.CreateEmptyPlovDTD();
    doc.CreateDoc(L"order");
  }
  // An entry of no section holding values of the ids in this order (each
  // value its id).
  tcNode* NodeWith(const std::vector<uint32_t>& ids) {
    tcNode* n = doc.AllocateElementByID(4);
    EXPECT_TRUE(n);
    for (uint32_t id : ids)
      if (n) n->SetStoredValue(id, L"v" + std::to_wstring(id));
    return n;
  }
  tcDocument doc;
};

TEST_F(AttributeOrder, ARowOnlyWhereTheValuesAreNotByID) {
  const struct {
    std::vector<uint32_t> values, written;
    const wchar_t* row;  // nullptr: none
  } cases[] = {
      {{}, {}, nullptr},
      {{7}, {7}, nullptr},
      {{3, 7, 12}, {3, 7, 12}, nullptr},
      {{3, 7, 12}, {12, 7, 3}, nullptr},  // written in the element's order, held by id
      {{12, 5, 7}, {5, 7, 12}, L"12,5,7"},
      {{12, 5, 7}, {12, 5, 7}, L"12,5,7"},
      // A value that is not written (empty, or the entry's header) is not
      // listed; the rest decide.
      {{12, 5, 7}, {5, 7}, nullptr},
      {{12, 9, 5, 7}, {7, 9, 12}, L"12,9,7"},
  };
  for (const auto& c : cases) {
    tcNode* n = NodeWith(c.values);
    ASSERT_TRUE(n);
    std::wstring data;
    EXPECT_EQ(c.row != nullptr, tAttributeOrderRow(*n, c.written, data)) << testing::PrintToString(c.values);
    EXPECT_EQ(c.row ? c.row : L"", data);
    tDeleteNode(n);
  }
}

TEST_F(AttributeOrder, AnOrderRowPutsTheValuesItListsInItsOrder) {
  const struct {
    std::vector<uint32_t> loaded;  // as a load set them, by id
    const wchar_t* row;
    std::vector<uint32_t> after;
  } cases[] = {
      {{5, 7, 12}, L"12,5,7", {12, 5, 7}},
      // Values the row does not list (an entry's headword and number, read
      // from the entries table) stay first.
      {{1, 6, 5, 7, 12}, L"7,12,5", {1, 6, 7, 12, 5}},
      // Ids the node has no value of (a value left out) are passed over,
      // and so is a second mention.
      {{5, 7, 12}, L"12,99,5,12,7", {12, 5, 7}},
      // No list of ids: nothing moves.
      {{5, 7, 12}, L"", {5, 7, 12}},
      {{5, 7, 12}, L"12;5,7", {5, 7, 12}},
      {{5, 7, 12}, L"12,,5", {5, 7, 12}},
      {{5, 7, 12}, L"-12,5", {5, 7, 12}},
      {{5, 7, 12}, L"12,99999999999999999999", {5, 7, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.row)));
    tcNode* n = NodeWith(c.loaded);
    ASSERT_TRUE(n);
    tApplyAttributeOrder(*n, c.row);
    EXPECT_EQ(c.after, Ids(*n));
    for (uint32_t id : c.after) EXPECT_EQ(L"v" + std::to_wstring(id), n->GetAttributeSByID(id)) << "the value kept";
    tDeleteNode(n);
  }
}

// An order read from the file in its packed form is read as its text is:
// a character other than ASCII is never taken for a digit or a comma.
TEST(AttributeOrderText, PackedAsItsText) {
  for (const wchar_t* text : {L"12,5,7", L"7", L"12,99,5,12,7", L"", L"12;5,7", L"12,,5", L"-12,5", L",12",
                              L"12,99999999999999999999", L"12,\u0661", L"\u00e912", L"1\U0001F600,2"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(text)));
    std::vector<uint32_t> fromText{42}, fromPacked{43};
    const bool ok = tParseAttributeOrder(text, fromText);
    EXPECT_EQ(ok, tParseAttributeOrderPacked(tPackText(text), fromPacked));
    if (ok) EXPECT_EQ(fromText, fromPacked);
  }
  std::vector<uint32_t> ids;
  EXPECT_FALSE(tParseAttributeOrderPacked(std::string("1\0", 2) + ",2", ids)) << "a NUL is no digit";
  ASSERT_TRUE(tParseAttributeOrderPacked("12,5,7,5", ids));
  EXPECT_EQ((std::vector<uint32_t>{12, 5, 7}), ids);
}

TEST_F(AttributeOrder, TheOrdersAfterACachedRecord) {
  tcNode* n = NodeWith({5, 7, 12});
  ASSERT_TRUE(n);
  {
    SCOPED_TRACE("a member an older program wrote: the record alone");
    wxMemoryInputStream none(nullptr, 0);
    EXPECT_TRUE(tReadAttributeOrders(none, *n));
    EXPECT_EQ((std::vector<uint32_t>{5, 7, 12}), Ids(*n));
  }
  {
    SCOPED_TRACE("an order after the record, and a node the entry does not have");
    wxMemoryOutputStream out;
    ASSERT_TRUE(Str_WriteInt32(out, 2) && Str_WriteInt32(out, static_cast<int32_t>(n->GetID())) &&
                Str_WriteString(out, L"12,5,7") && Str_WriteInt32(out, 999999) && Str_WriteString(out, L"7,5"));
    std::vector<char> bytes(out.GetLength());
    out.CopyTo(bytes.data(), bytes.size());
    wxMemoryInputStream in(bytes.data(), bytes.size());
    EXPECT_TRUE(tReadAttributeOrders(in, *n));
    EXPECT_EQ((std::vector<uint32_t>{12, 5, 7}), Ids(*n));
    SCOPED_TRACE("cut short");
    wxMemoryInputStream cut(bytes.data(), bytes.size() - 3);
    EXPECT_FALSE(tReadAttributeOrders(cut, *n));
  }
  tDeleteNode(n);
}

}  // namespace
