#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <wx/mstream.h>

#include "IOFixture.h"
#include "fendcore/base/Hex.h"
#include "fendcore/base/Stream.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/AttributeOrders.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/NodeStream.h"
#include "fendcore/model/JSON.h"
#include "fendcore/docstyles/StylesDoc.h"

namespace {

// Uses EXPECT, since ASSERT cannot be used in a function that returns a value; after a failed
// write the caller still gets whatever bytes were produced.
std::vector<uint8_t> Write(const tcNode* n, bool subtree) {
  wxMemoryOutputStream out;
  EXPECT_TRUE(tWriteNodeToStream(out, n, subtree));
  std::vector<uint8_t> b(out.GetLength());
  // data() of an empty vector may be null, so an empty stream is not copied.
  if (!b.empty()) out.CopyTo(b.data(), b.size());
  return b;
}

// A second document with the same structure and sections, no entries.
struct tsTarget {
  tcDocument doc;
  // Records refer to elements and attributes by ID and to sections by index, so the DTD is copied
  // and the languages are added in the source's order; a different order would put entries into
  // the wrong section.
  explicit tsTarget(const tcDocument& src) {
    doc.GetDTD()->CopyFrom(*src.GetDTD());
    doc.CreateDoc(L"copy");
    for (int i = 0; i < src.GetNumSections(); ++i) doc.GetDictionary()->AddLanguage(src.GetSection(i)->GetName());
  }
};

// Adds nothing to tcIO; it serves as the receiver of load warnings, which the duplicate test then
// reads back.
class tcErrors : public tcIO {};

TEST(NodeStream, EntryRoundTripsIntoAnotherDocument) {
  tsRichDoc src;
  // The reader numbers the automatic-number attributes of what it reads;
  // numbered alike, the source writes the same bytes as the copy.
  src.bank1->ForAllNodes([](tcNode* n) {
    CalculateAutoNumbering(n);
    return true;
  });
  tsTarget dst(src.doc);
  const std::vector<uint8_t> bytes = Write(src.bank1, true);
  wxMemoryInputStream in(bytes.data(), bytes.size());
  tcNode* e = tReadNodeFromStream(in, &dst.doc, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetParent(), dst.doc.GetSection(0)) << "appended to the section the record names";
  EXPECT_EQ(e->GetID(), src.bank1->GetID());
  // The record carries the fixed attribute neutral, and the copy takes
  // its type's value, as a node made there does; everything else as
  // written.
  EXPECT_EQ(e->GetAttributeS(src.fixed), L"corpus");
  EXPECT_EQ(e->GetAttributeI(src.freq), 42);
  EXPECT_EQ(e->GetAttributeListIDs(src.register_), src.bank1->GetAttributeListIDs(src.register_))
      << "multi-list order kept";
  const tcNode* sense = e->GetChild(0);
  ASSERT_NE(sense, nullptr);
  EXPECT_EQ(sense->GetID(), src.sense1->GetID()) << "element child IDs restored";
  EXPECT_EQ(sense->GetAttributeListIDs(src.domains), src.sense1->GetAttributeListIDs(src.domains));
  EXPECT_EQ(sense->GetAttributeSByID(1), L"1") << "automatic number set on reading";
  const tcNode* ex = sense->GetChild(1);
  ASSERT_EQ(ex->GetNumChildren(), 3);
  EXPECT_EQ(static_cast<const tcText*>(ex->GetChild(0))->GetTextW(), L"on the \"bank\" of the river");
  EXPECT_TRUE(ex->GetChild(1)->IsClass(NODE_CDATA));
  EXPECT_EQ(static_cast<const tcErrorNode*>(ex->GetChild(2))->GetErrorType(), PARSEERROR_BAD_TAG);
  EXPECT_EQ(sense->GetChild(0)->GetAttributeSByID(1), L"rive \U0001F30A & <b>bord</b>") << "beyond the BMP";
  const tcReferences* refs = static_cast<const tcReferences*>(e->GetLastChild());
  ASSERT_TRUE(refs->IsClass(NODE_REFERENCES));
  EXPECT_EQ(refs->GetRefs().size(), 2u);
  EXPECT_EQ(refs->GetRefSenseID(src.bank2->GetID(), 0), src.sense1->GetID());

  // Written again it gives the same bytes: the fixed value goes neutral
  // again, as a peer of the version before writes and reads it.
  EXPECT_EQ(Write(e, true), bytes);
}

TEST(NodeStream, WithoutSubtreeAndIntoAGivenNode) {
  tsRichDoc src;
  const std::vector<uint8_t> shallow = Write(src.bank1, false);
  tsTarget dst(src.doc);
  wxMemoryInputStream in(shallow.data(), shallow.size());
  tcNode* e = tReadNodeFromStream(in, &dst.doc, nullptr);
  ASSERT_NE(e, nullptr);
  // Only the child nodes are left out of a shallow record: the attributes are still there.
  EXPECT_EQ(e->GetNumChildren(), 0);
  EXPECT_EQ(e->GetAttributeI(src.freq), 42);

  // Reading into the existing entry: its ID stays, children are appended.
  const std::vector<uint8_t> deep = Write(src.bank1, true);
  wxMemoryInputStream in2(deep.data(), deep.size());
  // With a node given, the reader fills that node and returns it instead of creating a new entry.
  EXPECT_EQ(tReadNodeFromStream(in2, &dst.doc, e), e);
  // The shallow read left the entry without children, so appending gives exactly the source's
  // count.
  EXPECT_EQ(e->GetNumChildren(), src.bank1->GetNumChildren());

  // The items of a multi-item list are those read, not added to the node's.
  const std::vector<uint32_t> written = src.bank1->GetAttributeListIDs(src.register_);
  ASSERT_EQ(2u, written.size());
  struct {
    const char* what;
    // The list the node holds before reading. With written = {A, B}, the cases start from {B}, {A,
    // B} and nothing, and each must end as {A, B}; a reader that appended would give B, A, B in
    // the first case.
    std::vector<uint32_t> before;
  } const cases[] = {{"other items", {written[1]}}, {"more items", {written[0], written[1]}}, {"none", {}}};
  for (const auto& c : cases) {
    if (c.before.empty())
      e->RemoveAttribute(src.register_->GetID());
    else
      ASSERT_TRUE(e->SetAttributeListIDs(src.register_, c.before)) << c.what;
    // Each round needs a new stream because the last read used up the previous one. The shallow
    // record keeps children from piling up on the entry.
    wxMemoryInputStream again(shallow.data(), shallow.size());
    EXPECT_EQ(tReadNodeFromStream(again, &dst.doc, e), e) << c.what;
    EXPECT_EQ(written, e->GetAttributeListIDs(src.register_)) << c.what;
  }
  // The reverse case: the node holds two items, the record one, and the second item must
  // disappear.
  src.bank1->SetAttributeListIDs(src.register_, {written[0]});
  const std::vector<uint8_t> single = Write(src.bank1, false);
  wxMemoryInputStream in3(single.data(), single.size());
  ASSERT_EQ(tReadNodeFromStream(in3, &dst.doc, e), e);
  EXPECT_EQ(std::vector<uint32_t>{written[0]}, e->GetAttributeListIDs(src.register_))
      << "an item the record no longer holds stayed";

  std::wstring hex;
  ASSERT_TRUE(tWriteNodeToHex(src.river, true, hex));
  EXPECT_EQ(hex.find_first_not_of(L"0123456789ABCDEF"), std::wstring::npos);
  EXPECT_NE(tReadNodeFromHex(hex, &dst.doc, nullptr), nullptr);
  // A byte takes two hex digits, so one extra digit leaves half a byte.
  EXPECT_EQ(tReadNodeFromHex(hex + L"0", &dst.doc, nullptr), nullptr) << "odd hex refused";
}

// The ids of the node's values in its order.
std::vector<uint32_t> ValueOrder(const tcNode* n) {
  std::vector<uint32_t> ids;
  for (const tsAttrValue& v : n->GetAttributeValues()) ids.push_back(v.id);
  return ids;
}

std::wstring Hex(const std::vector<uint8_t>& bytes) { return tBinToHex(bytes.data(), bytes.size()); }

// The server's transfer form is the node record, then the orders of the
// nodes whose values stand in another order than their type's: nothing
// more where there are none, so the bytes stay the record's; a reader of
// the record alone (an older peer) reads it and passes over the orders.
TEST(NodeStream, TheTransferFormCarriesAnOrderOtherThanTheTypesAfterTheRecord) {
  tsRichDoc src;
  std::wstring hex;
  // Every node in its type's order (but for the fixed value, which the
  // record does not carry): the record alone, whole entry or not (without
  // the error node's text, which follows the orders).
  ASSERT_EQ(src.fixed->GetID(), ValueOrder(src.bank1).front());
  for (bool subtree : {true, false}) {
    ASSERT_TRUE(tWriteNodeToHex(src.bank1, subtree, hex, nullptr, false));
    EXPECT_EQ(Hex(Write(src.bank1, subtree)), hex) << "subtree " << subtree;
  }
  // The frequency set again comes after the script, which the type
  // declares after it.
  src.bank1->RemoveAttribute(src.freq->GetID());
  src.bank1->SetAttributeI(src.freq, 42);
  std::vector<uint32_t> order = ValueOrder(src.bank1);
  ASSERT_EQ(src.freq->GetID(), order.back());
  // The fixed value stands where it stood: the record carries it neutral,
  // and the reader gives it its type's value in its place.
  const std::wstring record = Hex(Write(src.bank1, true));
  ASSERT_TRUE(tWriteNodeToHex(src.bank1, true, hex));
  ASSERT_GT(hex.size(), record.size());
  EXPECT_EQ(record, hex.substr(0, record.size())) << "the record as before, the orders after it";

  tsTarget dst(src.doc);
  tcNode* e = tReadNodeFromHex(hex, &dst.doc, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(order, ValueOrder(e)) << "the order the node had";
  EXPECT_EQ(42, e->GetAttributeI(src.freq));
  // An older peer reads the record and stops before the orders: the values
  // by the type's order, the same values.
  tsTarget older(src.doc);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(tHexToBinHelper(hex, bytes));
  wxMemoryInputStream in(bytes.data(), bytes.size());
  tcNode* old = tReadNodeFromStream(in, &older.doc, nullptr);
  ASSERT_NE(old, nullptr);
  std::vector<uint32_t> sorted = order;
  const tcElement* lemma = src.bank1->GetElement();
  std::sort(sorted.begin(), sorted.end(), [&](uint32_t a, uint32_t b) {
    return lemma->FindAttributeByID(a)->GetAttributeIndex() < lemma->FindAttributeByID(b)->GetAttributeIndex();
  });
  EXPECT_EQ(sorted, ValueOrder(old));
  EXPECT_EQ(42, old->GetAttributeI(src.freq));
  // What an older peer wrote (the record alone) reads as it did.
  tsTarget fromOlder(src.doc);
  tcNode* plain = tReadNodeFromHex(record, &fromOlder.doc, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(sorted, ValueOrder(plain));

  // A field left out for the reader is not listed either: the rest in the
  // type's order, no orders at all.
  const tNodeFieldFilter script = [&](uint32_t, uint32_t a) { return a == src.script->GetID(); };
  wxMemoryOutputStream withoutScript;
  ASSERT_TRUE(tWriteNodeToStream(withoutScript, src.bank1, true, &script));
  std::vector<uint8_t> recordWithoutScript(withoutScript.GetLength());
  withoutScript.CopyTo(recordWithoutScript.data(), recordWithoutScript.size());
  ASSERT_TRUE(tWriteNodeToHex(src.bank1, true, hex, &script, false));
  EXPECT_EQ(Hex(recordWithoutScript), hex);

  // Damaged orders after a good record: nothing read, into a given node
  // no children left behind.
  tsTarget damaged(src.doc);
  EXPECT_EQ(nullptr, tReadNodeFromHex(record + L"00000005", &damaged.doc, nullptr));
  EXPECT_EQ(0, damaged.doc.GetSection(0)->GetNumEntries());
  tcNode* into = damaged.doc.AllocateElementWithID(src.bank1->GetElement(), src.bank1->GetID());
  EXPECT_EQ(nullptr, tReadNodeFromHex(record + L"00000005", &damaged.doc, into));
  EXPECT_EQ(0, into->GetNumChildren());
  damaged.doc.DeleteTreeFromMem(into);
}

// The example of the rich entry's first sense.
const tcNode* Example(const tcNode* entry) {
  const tcNode* sense = entry->GetNumChildren() ? entry->GetChild(0) : nullptr;
  return sense && sense->GetNumChildren() > 1 ? sense->GetChild(1) : nullptr;
}

std::vector<uint8_t> Bytes(const std::wstring& hex) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(tHexToBinHelper(hex, bytes));
  return bytes;
}

// The markup an error node keeps may hold what a field hides: written for
// a reader who may not see a field, an error node under an element with
// that field (its parent or one above) goes without its text, in the node
// stream and in the structured form alike; the others keep theirs. With
// every text left out the bytes are those of a record without texts.
TEST(NodeStream, AnErrorNodesTextGoesOnlyWhereTheFieldsAboveItGo) {
  tsRichDoc src;
  tcNode* example = const_cast<tcNode*>(Example(src.bank1));
  ASSERT_NE(nullptr, example);
  example->AddChildLast(src.doc.AllocateErrorNode(PARSEERROR_BAD_TAG, L"<Note secret=\"1\">"));
  src.river->AddChildLast(src.doc.AllocateErrorNode(PARSEERROR_BAD_TAG, L"<Gloss kind=\"rare\""));
  const uint32_t sense = src.sense1->GetElementTypeID(), entry = src.bank1->GetElementTypeID();
  struct {
    const char* what;
    std::optional<std::pair<uint32_t, uint32_t>> hidden;
    std::wstring exampleText, riverText;  // as written for that reader
  } const cases[] = {
      {"every field seen", std::nullopt, L"<Note secret=\"1\">", L"<Gloss kind=\"rare\""},
      {"a field of the sense two levels above", std::make_pair(sense, src.domains->GetID()), L"",
       L"<Gloss kind=\"rare\""},
      {"a field of the entry", std::make_pair(entry, src.pos->GetID()), L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tNodeFieldFilter leaveOut;
    if (c.hidden) leaveOut = [h = *c.hidden](uint32_t e, uint32_t a) { return std::make_pair(e, a) == h; };
    const tNodeFieldFilter* filter = c.hidden ? &leaveOut : nullptr;
    for (const auto& [top, text] : {std::make_pair(static_cast<const tcNode*>(src.bank1), c.exampleText),
                                    std::make_pair(static_cast<const tcNode*>(src.river), c.riverText)}) {
      std::wstring hex, without;
      ASSERT_TRUE(tWriteNodeToHex(top, true, hex, filter));
      ASSERT_TRUE(tWriteNodeToHex(top, true, without, filter, false));
      if (text.empty()) EXPECT_EQ(without, hex) << "a block of empty texts";
      tsTarget dst(src.doc);
      tcNode* read = tReadNodeFromHex(hex, &dst.doc, nullptr);
      ASSERT_NE(nullptr, read);
      std::wstring found = L"(none)";
      read->ForAllNodes([&](tcNode* n) {
        if (n->IsClass(NODE_ERROR)) found = static_cast<const tcErrorNode*>(n)->GetTextW();
        return true;
      });
      EXPECT_EQ(text, found) << "in the node stream";
      const std::wstring json = tGenerateJSON(top, filter);
      const std::wstring kept = top == src.bank1 ? L"secret" : L"rare";
      EXPECT_EQ(!text.empty(), json.find(kept) != std::wstring::npos) << "in the structured form: " << tToUTF8(json);
    }
  }
}

// An error node's record is its code; the markup kept of what could not be
// read follows the orders, for every error node of the record in its order.
// A reader of the orders alone (an older program) stops before the texts,
// and a form without them (an older program's) reads as it did.
TEST(NodeStream, AnErrorNodesTextFollowsTheOrders) {
  tsRichDoc src;
  // Numbered as the reader numbers what it reads: written again, a copy
  // gives the same bytes.
  src.doc.GetDictionary()->ForAllNodes([](tcNode* n) {
    CalculateAutoNumbering(n);
    return true;
  });
  const std::wstring record = Hex(Write(src.bank1, true));
  std::wstring hex;
  ASSERT_TRUE(tWriteNodeToHex(src.bank1, true, hex));
  ASSERT_GT(hex.size(), record.size());
  EXPECT_EQ(record, hex.substr(0, record.size())) << "the record as before";

  // One error node with a text and one without, and values out of their
  // type's order, so that orders stand before the texts.
  tcNode* example = const_cast<tcNode*>(Example(src.bank1));
  example->AddChildLast(src.doc.AllocateErrorNode(PARSEERROR_BAD_TAG, std::wstring()));
  src.river->AddChildLast(src.doc.AllocateErrorNode(PARSEERROR_BAD_TAG, L"</Notes"));
  src.bank1->RemoveAttribute(src.freq->GetID());
  src.bank1->SetAttributeI(src.freq, 42);
  const std::vector<uint32_t> order = ValueOrder(src.bank1);
  struct {
    const char* what;
    const tcNode* entry;
    std::vector<std::wstring> texts;  // of the error nodes, in their order
  } const cases[] = {
      {"texts after orders, an empty one among them", src.bank1, {L"<broken", L""}},
      {"texts with no orders before them", src.river, {L"</Notes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto texts = [](const tcNode* entry) {
      std::vector<std::wstring> found;
      const_cast<tcNode*>(entry)->ForAllNodes([&](tcNode* n) {
        if (n->IsClass(NODE_ERROR)) found.push_back(static_cast<const tcErrorNode*>(n)->GetTextW());
        return true;
      });
      return found;
    };
    ASSERT_TRUE(tWriteNodeToHex(c.entry, true, hex));
    tsTarget dst(src.doc);
    const tcNode* e = tReadNodeFromHex(hex, &dst.doc, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(c.texts, texts(e));
    if (c.entry == src.bank1) EXPECT_EQ(order, ValueOrder(e)) << "the orders read before the texts";
    // Written again: the same bytes.
    std::wstring again;
    ASSERT_TRUE(tWriteNodeToHex(e, true, again));
    EXPECT_EQ(hex, again);

    // A reader of the record and the orders alone, as an older program's
    // cache and its client read them, reads the same entry (no texts).
    tsTarget older(src.doc);
    const std::vector<uint8_t> bytes = Bytes(hex);
    wxMemoryInputStream in(bytes.data(), bytes.size());
    tcNode* old = tReadNodeFromStream(in, &older.doc, nullptr);
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(tReadAttributeOrders(in, *old));
    if (c.entry == src.bank1) EXPECT_EQ(order, ValueOrder(old)) << "an older reader misread the orders";
    EXPECT_EQ(std::vector<std::wstring>(c.texts.size()), texts(old));

    // Without the texts (for a peer that does not read them, or as an
    // older program wrote it): the form of before, read as before.
    std::wstring without;
    ASSERT_TRUE(tWriteNodeToHex(c.entry, true, without, nullptr, false));
    EXPECT_LT(without.size(), hex.size());
    EXPECT_EQ(without, hex.substr(0, without.size()));
    tsTarget fromOlder(src.doc);
    const tcNode* plain = tReadNodeFromHex(without, &fromOlder.doc, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::vector<std::wstring>(c.texts.size()), texts(plain));

    // Damaged texts: nothing read.
    tsTarget damaged(src.doc);
    EXPECT_EQ(nullptr, tReadNodeFromHex(hex.substr(0, hex.size() - 4), &damaged.doc, nullptr)) << "cut short";
    for (int i = 0; i < damaged.doc.GetNumSections(); ++i) EXPECT_EQ(0, damaged.doc.GetSection(i)->GetNumEntries());
  }

  // Read into a given node: the texts go to the error nodes read, not to
  // those it held before.
  tsTarget dst(src.doc);
  ASSERT_TRUE(tWriteNodeToHex(src.bank1, true, hex));
  tcNode* into = dst.doc.AllocateElementWithID(src.bank1->GetElement(), src.bank1->GetID());
  // Without an ID of its own, which could be one the record names.
  into->AddChildLast(dst.doc.AllocateTextNodeWithID(NODE_ERROR, 0, L"<kept", PARSEERROR_BAD_TAG));
  ASSERT_EQ(into, tReadNodeFromHex(hex, &dst.doc, into));
  ASSERT_EQ(src.bank1->GetNumChildren() + 1, into->GetNumChildren());
  EXPECT_EQ(L"<kept", static_cast<const tcErrorNode*>(into->GetChild(0))->GetTextW());
  const tcNode* sense = into->GetChild(1);
  ASSERT_GT(sense->GetNumChildren(), 1);
  const tcNode* ex = sense->GetChild(1);
  ASSERT_EQ(4, ex->GetNumChildren());
  EXPECT_EQ(L"<broken", static_cast<const tcErrorNode*>(ex->GetChild(2))->GetTextW());
  EXPECT_EQ(PARSEERROR_BAD_TAG, static_cast<const tcErrorNode*>(ex->GetChild(2))->GetErrorType());
  // A count of texts other than the record's error nodes is damage, and
  // the children read are taken out again.
  const std::wstring riverHex = [&] {
    std::wstring h;
    EXPECT_TRUE(tWriteNodeToHex(src.river, true, h));
    return h;
  }();
  tcNode* into2 = dst.doc.AllocateElementWithID(src.river->GetElement(), src.river->GetID());
  std::wstring wrongCount = riverHex;
  // No orders (a count of 0), then the count of texts, 1, and the one
  // text of 7 characters: the count stands 4 + 4 + 7 x 2 bytes from the end.
  const size_t at = wrongCount.size() - 2 * (4 + 4 + 7 * 2);
  ASSERT_EQ(L"0000000001000000", wrongCount.substr(at - 8, 16));
  wrongCount.replace(at, 8, L"02000000");
  EXPECT_EQ(nullptr, tReadNodeFromHex(wrongCount, &dst.doc, into2));
  EXPECT_EQ(0, into2->GetNumChildren());
  dst.doc.DeleteTreeFromMem(into);
  dst.doc.DeleteTreeFromMem(into2);
}

// A record writes a number field the node holds no value of as 0. In a
// node whose values stand out of its type's order the orders list every
// value it holds, and a number they leave out stays unset through the
// transfer form, read and written again as often as it goes; a number the
// node holds (0 too) keeps its value and its place.
TEST(NodeStream, AnUnsetNumberStaysUnsetThroughTheTransferForm) {
  const struct {
    const char* name;
    std::optional<int> frequency;  // none: unset
  } cases[] = {{"unset", std::nullopt}, {"zero", 0}, {"a number", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tsRichDoc src;
    tcEntry* e = src.river;
    ASSERT_FALSE(e->HasAttribute(src.freq));
    // The script, which the type declares after the part of speech, first.
    e->SetAttributeS(src.script, L"return 1");
    e->SetAttributeListID(src.pos, src.pos->GetList()->GetItemID(0));
    if (c.frequency) e->SetAttributeI(src.freq, *c.frequency);
    std::vector<uint32_t> order = ValueOrder(e);
    // The fixed value, carried neutral, takes its type's value in its place.
    std::wstring hex;
    ASSERT_TRUE(tWriteNodeToHex(e, true, hex));
    for (int trip = 1; trip <= 2; ++trip) {
      SCOPED_TRACE(trip);
      tsTarget dst(src.doc);
      tcNode* read = tReadNodeFromHex(hex, &dst.doc, nullptr);
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(order, ValueOrder(read));
      EXPECT_EQ(c.frequency.has_value(), read->HasAttribute(src.freq));
      if (c.frequency) EXPECT_EQ(*c.frequency, read->GetAttributeI(src.freq));
      std::wstring again;
      ASSERT_TRUE(tWriteNodeToHex(read, true, again));
      EXPECT_EQ(hex, again) << "written again as it came";
      hex = again;
    }
  }
}

// The record alone (a peer that reads no orders) carries a number field
// without a value as 0. Read over the stored node, the fields it held no
// value of take such a 0 out again and stay unset; a value the peer sets
// there stands, and so does the 0 or the number of a field the stored
// node held.
TEST(NodeStream, ANumberTheStoredNodeHeldNoneOfStaysUnsetAfterARecordAlone) {
  const struct {
    const char* name;
    std::optional<int> stored, sent, want;  // none: unset
  } cases[] = {
      {"unset, sent as the record writes it", std::nullopt, std::nullopt, std::nullopt},
      {"unset, 0 set by the peer", std::nullopt, 0, std::nullopt},
      {"unset, a number set by the peer", std::nullopt, 7, 7},
      {"0 held", 0, 0, 0},
      {"a number held, set to 0", 5, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tsRichDoc src;
    tcEntry* e = src.river;
    ASSERT_FALSE(e->HasAttribute(src.freq));
    if (c.stored) e->SetAttributeI(src.freq, *c.stored);
    const tsUnheldNumbers unheld = tUnheldNumbersOf(*e);
    if (c.sent)
      e->SetAttributeI(src.freq, *c.sent);
    else
      e->RemoveAttribute(src.freq->GetID());
    wxMemoryOutputStream out;
    ASSERT_TRUE(tWriteNodeToStream(out, e, true));
    std::vector<uint8_t> bytes(out.GetLength());
    out.CopyTo(bytes.data(), bytes.size());
    tsTarget dst(src.doc);
    wxMemoryInputStream in(bytes.data(), bytes.size());
    tcNode* read = tReadNodeFromStream(in, &dst.doc, nullptr);
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->HasAttribute(src.freq)) << "the record no longer carries none as 0";
    tKeepUnheldNumbers(*read, unheld);
    EXPECT_EQ(c.want.has_value(), read->HasAttribute(src.freq));
    if (c.want) EXPECT_EQ(*c.want, read->GetAttributeI(src.freq));
  }
}

TEST(NodeStream, DuplicateReferencesAreCorrectedAndReported) {
  tsRichDoc src;
  // A references record naming the river entry twice, the second time
  // with a sense that is also named twice.
  wxMemoryOutputStream out;
  // The number of references comes first; each reference then carries the target's ID, its number
  // of senses and the sense IDs.
  Str_WriteInt32(out, 2);
  for (int i = 0; i < 2; ++i) {
    Str_WriteInt32(out, 7);
    Str_WriteInt32(out, (int32_t)src.river->GetID());
    // The first reference names no sense and the second names 55 twice, so the record holds both
    // kinds of duplicate.
    Str_WriteInt32(out, i == 0 ? 0 : 2);
    if (i == 1) {
      Str_WriteInt32(out, 55);
      Str_WriteInt32(out, 55);
    }
  }
  Str_WriteInt32(out, 0);  // attributes of the references element
  Str_WriteInt32(out, 0);  // children
  std::vector<uint8_t> b(out.GetLength());
  out.CopyTo(b.data(), b.size());

  tcReferences* fresh = static_cast<tcReferences*>(src.doc.AllocateElementByID(6));
  // The element must hang below bank2 before the read, because the expected warning names that
  // entry as the source of the reference.
  src.bank2->AddChildLast(fresh);
  // Clears what attaching the element may have marked, so that HasChanged at the end tells only of
  // the read.
  src.bank2->ClearEditedFlags();
  tcErrors errors;
  wxMemoryInputStream in(b.data(), b.size());
  ASSERT_EQ(tReadNodeFromStream(in, &src.doc, fresh, &errors), fresh);
  EXPECT_EQ(fresh->GetNumRefEntries(), 1);
  // The duplicates are merged rather than dropped: the first reference had no sense, so the one
  // left, 55, comes from the second.
  EXPECT_EQ(fresh->GetNumRefSenses(src.river->GetID()), 1);
  ASSERT_EQ(errors.GetNumLoadErrors(), 2);
  EXPECT_EQ(errors.GetLoadError(0), L"Warning: Duplicate reference. This will automatically be corrected. bank(id=" +
                                        std::to_wstring(src.bank2->GetID()) + L")->(id=" +
                                        std::to_wstring(src.river->GetID()) + L")");
  EXPECT_EQ(errors.GetLoadError(1), L"Warning: Duplicate reference sense. This will automatically be corrected.");
  EXPECT_TRUE(src.bank2->HasChanged());
}

// A reader of outside bytes refuses a cross-reference of a type the
// document does not define, with the reason, and leaves nothing of the
// record behind; no type (0) and a defined one pass. A stored document's
// own record (the cache's, without the checks) reads as it was written.
TEST(NodeStream, OutsideBytesReferOnlyByTypesTheDocumentDefines) {
  struct {
    int32_t type;
    bool refused;
  } const cases[] = {{7, false}, {0, false}, {99, true}, {-3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    tsRichDoc src;
    src.refs->SetRefType(src.river->GetID(), (uint32_t)c.type);
    const std::vector<uint8_t> bytes = Write(src.bank1, true);
    {
      tsTarget dst(src.doc);
      tsNodeStreamChecks checks;
      checks.definedRefTypes = true;
      wxMemoryInputStream in(bytes.data(), bytes.size());
      tcNode* e = tReadNodeFromStream(in, &dst.doc, nullptr, nullptr, &checks);
      EXPECT_EQ(c.refused, e == nullptr);
      if (c.refused) {
        EXPECT_EQ(L"A cross-reference of the entry (to the entry with the ID " + std::to_wstring(src.river->GetID()) +
                      L") is of the type " + std::to_wstring(c.type) + L", which the document does not define.",
                  checks.why);
        EXPECT_EQ(0, dst.doc.GetSection(0)->GetNumChildren()) << "nothing left behind";
        EXPECT_EQ(nullptr, dst.doc.FindNodeByID(src.refs->GetID()));
      } else {
        EXPECT_TRUE(checks.why.empty());
      }
    }
    tsTarget dst(src.doc);
    wxMemoryInputStream in(bytes.data(), bytes.size());
    tcNode* e = tReadNodeFromStream(in, &dst.doc, nullptr);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ((uint32_t)c.type, static_cast<const tcReferences*>(e->GetLastChild())->GetRefType(0));
  }
}

TEST(NodeStream, CorruptInputIsRefusedAndLeavesNothingBehind) {
  tsRichDoc src;
  const std::vector<uint8_t> good = Write(src.bank1, true);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // The cuts fall at the very start, just before the section index, inside the attribute count, in
  // the middle and one byte before the end.
  for (size_t cut : {size_t(0), size_t(4), size_t(9), good.size() / 2, good.size() - 1})
    cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + (long)cut)});
  std::vector<uint8_t> badCount = good;
  // Flipping the lowest bit changes the count by exactly one, for example 4 to 5, so it no longer
  // matches the attributes that follow.
  badCount[8] ^= 1;  // the attribute count of the entry
  cases.push_back({"attribute count", badCount});
  std::vector<uint8_t> badID = good;
  badID[12] ^= 0x40;  // the first attribute ID
  cases.push_back({"attribute id", badID});
  std::vector<uint8_t> noSection = good;
  noSection[4] = 9;  // section index 9 does not exist
  cases.push_back({"section", noSection});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new target for each case keeps the node count taken below free of what earlier cases did.
    tsTarget dst(src.doc);
    const size_t nodesBefore = dst.doc.GetNumIndexedNodes();
    wxMemoryInputStream in(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(tReadNodeFromStream(in, &dst.doc, nullptr), nullptr);
    EXPECT_EQ(dst.doc.GetSection(0)->GetNumEntries(), 0);
    EXPECT_EQ(dst.doc.GetNumIndexedNodes(), nodesBefore) << "partly read nodes are freed";
  }

  // Into a given node: the children read before the fault go again.
  tsTarget dst(src.doc);
  tcNode* e = dst.doc.AllocateElementByID(4);
  dst.doc.GetSection(0)->AddChildLast(e);
  // Only the last three bytes are missing, so the fault shows up late, after much of the entry has
  // been read.
  std::vector<uint8_t> cut(good.begin(), good.begin() + (long)(good.size() - 3));
  wxMemoryInputStream in(cut.data(), cut.size());
  EXPECT_EQ(tReadNodeFromStream(in, &dst.doc, e), nullptr);
  // The given entry itself stays in its section; only what the failed read added to it is removed.
  EXPECT_EQ(e->GetNumChildren(), 0);
}

TEST(NodeStream, NestingIsCapped) {
  tsRichDoc src;
  tcElement* ex = src.doc.GetDTD()->FindElementByName(L"Example");
  tcElement* tr = src.doc.GetDTD()->FindElementByName(L"ExampleTranslation");
  // Lets the element contain itself, so the DTD permits a chain of unlimited depth and only the
  // cap can object to the tree.
  tr->AddChildElement(tr, CHILD_ZEROORMORE);
  tcNode* deep = src.doc.AllocateElement(ex);
  tcNode* at = deep;
  for (int i = 0; i < kNodeStreamMaxDepth + 5; ++i) {
    tcNode* n = src.doc.AllocateElement(tr);
    at->AddChildLast(n);
    at = n;
  }
  wxMemoryOutputStream out;
  EXPECT_FALSE(tWriteNodeToStream(out, deep, true));

  // A hand-made record nesting deeper than the cap is refused.
  wxMemoryOutputStream rec;
  const int depth = kNodeStreamMaxDepth + 5;
  // Each pass writes the body of one level and then the header of its single child, whose body is
  // the next pass. The record starts with a body because the target node already exists.
  for (int i = 0; i < depth; ++i) {
    // Count and IDs are taken from the DTD, since a wrong count or ID would be refused for that
    // reason alone.
    Str_WriteInt32(rec, tr->GetNumAttributes());
    for (int k = 0; k < tr->GetNumAttributes(); ++k) {
      Str_WriteInt32(rec, (int32_t)tr->GetAttribute(k)->GetID());
      Str_WriteString(rec, L"");
    }
    Str_WriteInt32(rec, 1);
    Str_WriteByte(rec, NODE_NODE);
    // A different node ID for each level, so the levels do not clash with one another.
    Str_WriteInt32(rec, 100000 + i);
    Str_WriteInt32(rec, (int32_t)tr->GetID());
  }
  std::vector<uint8_t> b(rec.GetLength());
  rec.CopyTo(b.data(), b.size());
  tcNode* target = src.doc.AllocateElement(tr);
  wxMemoryInputStream in(b.data(), b.size());
  EXPECT_EQ(tReadNodeFromStream(in, &src.doc, target), nullptr);
  EXPECT_EQ(target->GetNumChildren(), 0);
  // Neither tree was ever attached to a section, so the test has to delete both itself.
  src.doc.DeleteTreeFromMem(target);
  src.doc.DeleteTreeFromMem(deep);
}

TEST(SortOrderStream, RoundTripsIncludingAnEmptyBlock) {
  tsRichDoc src;
  wxMemoryOutputStream out;
  ASSERT_TRUE(WriteSortOrdersToStream(&src.doc, &out));
  std::vector<uint8_t> b(out.GetLength());
  out.CopyTo(b.data(), b.size());
  // M, then GUID text, name, size, raw bytes: the empty method ends the
  // stream with its size 0 and no bytes.
  EXPECT_EQ(b[b.size() - 4], 0);
  EXPECT_EQ(b[b.size() - 1], 0);

  tcDocument doc;
  wxMemoryInputStream in(b.data(), b.size());
  ASSERT_TRUE(ReadSortOrdersFromStream(&doc, &in));
  ASSERT_EQ(doc.GetNumSortMethods(), 2);
  EXPECT_EQ(doc.GetSortMethod(0)->GetID(), src.doc.GetSortMethod(0)->GetID());
  EXPECT_EQ(doc.GetSortMethod(0)->GetName(), L"Welsh");
  // The first method carries five raw bytes and the second none, which covers both a filled and an
  // empty block.
  EXPECT_EQ(doc.GetSortMethod(0)->GetCfgSize(), 5u);
  EXPECT_EQ(doc.GetSortMethod(1)->GetCfgSize(), 0u);

  EXPECT_FALSE(WriteSortOrdersToStream(nullptr, &out));
  EXPECT_FALSE(ReadSortOrdersFromStream(&doc, nullptr));
  // Takes away the four size bytes of the last method and three bytes before them, so the stream
  // ends inside a method.
  std::vector<uint8_t> cut(b.begin(), b.end() - 7);
  wxMemoryInputStream in2(cut.data(), cut.size());
  EXPECT_FALSE(ReadSortOrdersFromStream(&doc, &in2));
}

}  // namespace
