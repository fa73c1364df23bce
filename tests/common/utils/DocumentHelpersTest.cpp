/*
 * Exercises the helpers that work on a document's nodes, attributes, output order, search matches
 * and references, against a small document built afresh for each test. The fixture makes a DTD
 * with two sibling elements that share one text child, then a section with one empty entry, and
 * the tests hang their own nodes under that entry. Expected results are mostly compared as node
 * pointers, so they show which node survived and not just that an equal one exists. The search
 * tests also touch state outside the document, namely the shell's interaction flag, the private
 * temporary folder, the translations and TMPDIR, and put it back themselves.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/DocumentHelpers.h"
#include "common/TextUtils.h"
#include <wx/filefn.h>

#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/misc/Shell.h"
#include "fendcore/base/Text.h"
#include "fendcore/search/Search.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/References.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "support/ScopedTranslation.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

namespace {
// Reads in binary so that line ends are compared byte for byte. A file that can't be opened also
// gives an empty string, so an expected empty file needs its own check that it exists.
std::string ReadAll(const std::wstring& path) {
  std::ifstream in(tToUTF8(path), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Entry > Old(a, b, x) | New(a, y, z) > Part (text), in a section.
class DocumentHelpersTest : public testing::Test {
 protected:
  // A failed ASSERT in here makes gtest skip the test's body, so the tests can use section and
  // entry without checking them.
  void SetUp() override {
    doc.CreateEmptyPlovDTD();
    tcDTD* dtd = doc.GetDTD();
    entryElement = dtd->FindElementByID(4);
    oldElement = dtd->AddElement(L"Old", NODE_NODE, 0, 0);
    newElement = dtd->AddElement(L"New", NODE_NODE, 0, 0);
    part = dtd->AddElement(L"Part", NODE_NODE, 0, ELEMENTFLAG_PCDATA);
    for (const wchar_t* n : {L"a", L"b", L"x"})
      oldElement->AddAttribute(n);
    for (const wchar_t* n : {L"a", L"y", L"z"})
      newElement->AddAttribute(n);
    entryElement->AddChildElement(oldElement);
    entryElement->AddChildElement(newElement);
    // Both elements take the same Part, so children moved from an Old to a New are still ones its
    // element allows.
    oldElement->AddChildElement(part);
    newElement->AddChildElement(part);
    ASSERT_TRUE(doc.CreateDoc(L"Test"));
    section = doc.GetDictionary()->AddLanguage(L"English");
    // The cast is unchecked: it relies on entryElement being the element for which the document
    // allocates a tcEntry.
    entry = static_cast<tcEntry*>(doc.AllocateElement(entryElement));
    ASSERT_TRUE(section->InsertEntry(entry));
  }
  // Returns the Part, not the text node inside it; a test that needs the text node takes
  // GetChild(0) of the result.
  tcNode* AddPart(tcNode* parent, const std::wstring& text) {
    tcNode* p = doc.AllocateElement(part);
    p->AddChildLast(doc.AllocateTextNodeWithValue(text));
    parent->AddChildLast(p);
    return p;
  }
  tcDocument doc;
  tcElement *entryElement = nullptr, *oldElement = nullptr, *newElement = nullptr, *part = nullptr;
  tcLanguage* section = nullptr;
  tcEntry* entry = nullptr;
};
}  // namespace

// Attribute a exists in both elements and is carried over by name. Old's b and x have no namesake
// in New, so they fill y and z in order. In the second case b is empty and x is "3": y must stay
// empty and z get "3", not y move up to take it.
TEST_F(DocumentHelpersTest, ReplaceNodeCopiesByNameThenByOrderAndKeepsChildren) {
  struct Case {
    const wchar_t *a, *b, *x;  // old values
    const wchar_t *newA, *newY, *newZ;
  } cases[] = {
      {L"1", L"2", L"3", L"1", L"2", L"3"},  // b -> y, x -> z
      {L"1", L"", L"3", L"1", L"", L"3"},    // an empty value still uses up y
      {L"", L"2", L"", L"", L"2", L""},
  };
  for (const Case& c : cases) {
    tcNode* old = doc.AllocateElement(oldElement);
    entry->AddChildLast(old);
    old->SetAttributeSByName(L"a", c.a);
    old->SetAttributeSByName(L"b", c.b);
    old->SetAttributeSByName(L"x", c.x);
    AddPart(old, L"first");
    AddPart(old, L"second");
    // Building the old node may itself mark the document as changed. Clearing the mark here means
    // the later IsDirty check can only be met by the replacement.
    doc.ClearDirty();
    // Taken before the call, because the old node must not be used afterwards. Replacements from
    // earlier rounds stay in the entry, so the index goes 0, 1, 2 and the position is also tested
    // behind other children.
    const int index = old->FindOurIndex();

    tcNode* replaced = tDoReplaceNode(&doc, old, newElement);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->GetParent(), entry);
    EXPECT_EQ(replaced->FindOurIndex(), index);
    EXPECT_EQ(replaced->GetElement(), newElement);
    EXPECT_EQ(replaced->GetAttributeSByName(L"a"), c.newA);
    EXPECT_EQ(replaced->GetAttributeSByName(L"y"), c.newY);
    EXPECT_EQ(replaced->GetAttributeSByName(L"z"), c.newZ);
    ASSERT_EQ(replaced->GetNumChildren(), 2);
    EXPECT_EQ(replaced->GetChild(0)->GetText(), L"first");
    EXPECT_EQ(replaced->GetChild(1)->GetText(), L"second");
    EXPECT_TRUE(doc.IsDirty());
    EXPECT_EQ(entry->FindDescendant(replaced), replaced);
  }
  // One child for each of the three cases; old nodes left beside their replacements would make it
  // six.
  EXPECT_EQ(entry->GetNumChildren(), 3);  // the old nodes are gone
}

// A refusal returns null and must leave the tree as it was, hence the checks that the root is the
// same node and that old still hangs under the entry.
TEST_F(DocumentHelpersTest, ReplaceNodeRefusesMissingArgumentsAndTheRoot) {
  tcNode* old = doc.AllocateElement(oldElement);
  entry->AddChildLast(old);
  EXPECT_EQ(tDoReplaceNode(nullptr, old, newElement), nullptr);
  EXPECT_EQ(tDoReplaceNode(&doc, nullptr, newElement), nullptr);
  EXPECT_EQ(tDoReplaceNode(&doc, old, nullptr), nullptr);
  tcNode* root = doc.GetDocumentRoot();
  EXPECT_EQ(tDoReplaceNode(&doc, root, newElement), nullptr);
  EXPECT_EQ(doc.GetDocumentRoot(), root);
  EXPECT_EQ(old->GetParent(), entry);
}

TEST_F(DocumentHelpersTest, PruneRemovesOnlyEmptyBranches) {
  tcNode* keep = doc.AllocateElement(oldElement);
  entry->AddChildLast(keep);
  AddPart(keep, L"text");
  tcNode* emptyBranch = doc.AllocateElement(oldElement);
  entry->AddChildLast(emptyBranch);
  // Text of blanks alone counts as empty. This branch therefore holds a blank Part and a childless
  // New, and has to go as a whole, while the sibling with real text keeps its Part.
  AddPart(emptyBranch, L"  ");
  tcNode* emptyLeaf = doc.AllocateElement(newElement);
  emptyBranch->AddChildLast(emptyLeaf);

  tcTestReporter reporter;
  tPruneEmptyNodeBranches(&doc, entry, reporter);
  ASSERT_EQ(entry->GetNumChildren(), 1);
  EXPECT_EQ(entry->GetChild(0), keep);
  EXPECT_EQ(keep->GetNumChildren(), 1);
  EXPECT_TRUE(tDocumentHasRoot(&doc));
  EXPECT_FALSE(tDocumentHasRoot(nullptr));
}

TEST_F(DocumentHelpersTest, AttributeByNameAndSmallTests) {
  tcNode* old = doc.AllocateElement(oldElement);
  entry->AddChildLast(old);
  old->SetAttributeSByName(L"b", L"value");
  EXPECT_EQ(tGetAttributeAsStringByName(old, L"b"), L"value");
  EXPECT_EQ(tGetAttributeAsStringByName(old, L"B"), L"");  // exact name only
  EXPECT_EQ(tGetAttributeAsStringByName(nullptr, L"b"), L"");

  // 12 is the highest value with a text of its own; 13 and -1 lie just outside the range at either
  // end and give the question mark.
  EXPECT_EQ(tGetAttrDefaultTypeString(13), L"?");
  EXPECT_EQ(tGetAttrDefaultTypeString(-1), L"?");
  EXPECT_FALSE(tGetAttrDefaultTypeString(12).empty());
  EXPECT_NE(tGetAttrDefaultTypeString(12), L"?");

  tcAttribute* headword = entryElement->FindAttributeByID(1);
  ASSERT_NE(headword, nullptr);
  // Node and attribute must both fit: the headword attribute asked about on an Old node fails, and
  // so does Old's first attribute asked about on the entry.
  EXPECT_TRUE(tIsHeadword(entry, headword));
  EXPECT_FALSE(tIsHeadword(old, headword));
  EXPECT_FALSE(tIsHeadword(entry, oldElement->GetAttribute(0)));
}

TEST_F(DocumentHelpersTest, ExpandEntitiesInAFieldWritesBack) {
  // Covers both spellings: hexadecimal 41 is 65, the letter A, and the form without a number sign
  // is read as decimal, 66 being B. The second call returns false because nothing is left to
  // expand.
  tcNode* p = AddPart(entry, L"&#x41;&66;");
  tcNode* text = p->GetChild(0);
  EXPECT_TRUE(tExpandNumericEntities(text, nullptr));
  EXPECT_EQ(p->GetText(), L"AB");
  EXPECT_FALSE(tExpandNumericEntities(text, nullptr));

  tcNode* old = doc.AllocateElement(oldElement);
  entry->AddChildLast(old);
  const tcAttribute* a = oldElement->GetAttribute(0);
  old->SetAttributeS(a, L"x&#x1F600;");
  // An element node needs the attribute to say which value is meant, and without one the call
  // returns false. A text node, as above, is expanded with a null attribute.
  EXPECT_TRUE(tExpandNumericEntities(old, a));
  EXPECT_EQ(old->GetAttributeS(a), L"x\U0001F600");
  EXPECT_FALSE(tExpandNumericEntities(old, nullptr));
}

TEST_F(DocumentHelpersTest, UserTrackingAttributesAreAddedOnce) {
  // Clears out whatever tracking attributes the DTD came with, so the counts below start from a
  // known state. The ASSERT also ends the loop if a deletion fails, as the same attribute would
  // otherwise be found for ever.
  for (int defType : {ATTRDEF_USERCREATED, ATTRDEF_USERCHANGED})
    while (tcAttribute* a = entryElement->FindAttributeByDefType(defType))
      ASSERT_TRUE(entryElement->DeleteAttribute(a));
  const int before = entryElement->GetNumAttributes();
  // With a user-created attribute already there only "ModifiedBy" is added.
  ASSERT_NE(entryElement->AddAttribute(L"Maker", ATTR_CDATA, ATTRDEF_USERCREATED), nullptr);
  // The check goes by default type, not by name: Maker already serves as the user-created
  // attribute, so no CreatedBy appears. The total is before + 2, Maker and ModifiedBy, and a
  // second call adds nothing and returns false.
  EXPECT_TRUE(tCreateUserTrackingAttributesIfNotExist(&doc));
  ASSERT_EQ(entryElement->GetNumAttributes(), before + 2);
  tcAttribute* changed = entryElement->FindAttributeByDefType(ATTRDEF_USERCHANGED);
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->GetName(), L"ModifiedBy");
  EXPECT_EQ(entryElement->FindAttributeByName(L"CreatedBy"), nullptr);
  EXPECT_FALSE(tCreateUserTrackingAttributesIfNotExist(&doc));
  EXPECT_EQ(entryElement->GetNumAttributes(), before + 2);
  EXPECT_FALSE(tCreateUserTrackingAttributesIfNotExist(nullptr));
}

TEST_F(DocumentHelpersTest, OutputOrderVisibility) {
  tcStyles* set = new tcStyles(L"Default styles");
  doc.AddStyleSet(set);
  doc.SetCurrentStyleSet(doc.GetStyleSetIndex(set));
  tCreateDefaultStyles(&doc, set);
  tcOrder* order = doc.GetCurrentOrder();
  ASSERT_NE(order, nullptr);
  // Visibility is kept per parent: the entry's block holds an item for each child element, and
  // Old's item is the one watched. The pointer is held across the calls below, which must change
  // that item in place.
  tcElementOrderItems* block = order->GetOrderElement(int32_t(entryElement->GetID()));
  ASSERT_NE(block, nullptr);
  const int index = block->FindIndexElement(int32_t(oldElement->GetID()));
  ASSERT_GE(index, 0);
  tcOrderItem* item = block->GetOrderItem(index);
  // Read instead of assumed, so the toggles are tested whatever the default styles choose.
  const bool initially = item->IsVisible();

  tToggleElementStyleVisibility(oldElement, &doc);
  EXPECT_NE(item->IsVisible(), initially);
  tToggleElementStyleVisibility(oldElement, &doc);
  EXPECT_EQ(item->IsVisible(), initially);

  tSetElementStyleVisibility(entryElement, oldElement, &doc, false);
  EXPECT_FALSE(item->IsVisible());
  tSetElementStyleVisibility(oldElement, &doc, true);
  EXPECT_TRUE(item->IsVisible());
  tSetElementStyleVisibility(oldElement, nullptr, false);  // no document: nothing
  EXPECT_TRUE(item->IsVisible());
}

TEST_F(DocumentHelpersTest, SearchMatchesAreCountedAndWritten) {
  entry->SetLemmaSign(L"cat");
  AddPart(entry, L"Cat and cat, a cat\u00e9gorie");
  tcEntry* second = static_cast<tcEntry*>(doc.AllocateElement(entryElement));
  second->SetLemmaSign(L"dog");
  ASSERT_TRUE(section->InsertEntry(second));
  AddPart(second, L"no match here");

  tsSearchContext ctx;
  ctx.bCaseSensitive = true;
  std::map<std::wstring, int> counts;
  // Case-sensitive, the pattern finds "cat" as a word and at the start of "catégorie", which makes
  // 2. "Cat" fails on its capital and the headword is left out by the true argument.
  ASSERT_TRUE(genSearchMatches(&doc, L"c[a-z]t", ctx, true, counts));
  EXPECT_EQ(counts, (std::map<std::wstring, int>{{L"cat", 2}}));  // the entry's children only

  ctx.bCaseSensitive = false;
  // The map still holds 2 for "cat" from the first search. The expected 3 is two in the text plus
  // the headword, so the call must start its counts anew; adding on would give 5. Matches are
  // keyed as spelt in the text, even when case is ignored.
  ASSERT_TRUE(genSearchMatches(&doc, L"cat", ctx, false, counts));
  EXPECT_EQ(counts, (std::map<std::wstring, int>{{L"Cat", 1}, {L"cat", 3}}));  // with the headword

  tSetShellNoUserInteraction(true);
  tcTestReporter told;
  const std::wstring path = genAndShowSearchMatches(&doc, L"cat", ctx, false, told);
  ASSERT_FALSE(path.empty());
  // Searching backwards from position 0 can only match at the very start, so this tests that the
  // path begins with the private folder.
  EXPECT_EQ(path.rfind(tGetPrivateTempFolder(), 0), 0u);
  EXPECT_EQ(ReadAll(path), "1,Cat\n3,cat\n");
  wxRemoveFile(wxString(path));

  // Nothing found: an empty file all the same.
  const std::wstring empty = genAndShowSearchMatches(&doc, L"zebra", ctx, false, told);
  // Switched off ahead of the ASSERT on the path, which would leave the test at once on failure.
  tSetShellNoUserInteraction(false);
  ASSERT_FALSE(empty.empty());
  EXPECT_TRUE(wxFileExists(wxString(empty)));
  EXPECT_EQ(ReadAll(empty), "");
  wxRemoveFile(wxString(empty));
  EXPECT_TRUE(told.Texts(teReportSeverity::Warning).empty());
}

// A list the disk can't take whole is neither left cut in the temporary
// folder nor opened: the user is told it was not saved.
TEST_F(DocumentHelpersTest, SearchMatchesTheDiskCannotTakeAreToldAndNotLeft) {
  entry->SetLemmaSign(L"cat");
  AddPart(entry, std::wstring(200, L'x') + L" cat cats catalogue");
  tsSearchContext ctx;
  std::map<std::wstring, int> counts;
  ASSERT_TRUE(genSearchMatches(&doc, L"cat[a-z]*", ctx, true, counts));
  // A single match could make a list as short as "1,cat" and its newline, 6 bytes, which fits
  // under the limit of 8 set below. The three matches here, cat, cats and catalogue, need 25.
  ASSERT_GT(counts.size(), 1u);

  std::vector<std::wstring> before;
  // The folder's listing before the call is compared with the one after it, so a partly written
  // file would show up whatever its name.
  tFindAllFilesW(before, tGetPrivateTempFolder(), L"*");
  testsupport::tcScopedTranslation localised("SEARCHANDREPLACE_MATCHES_NOT_SAVED", L"NOT SAVED: %ls");
  tSetShellNoUserInteraction(true);
  tcTestReporter told;
  // Starts as something other than empty, so the empty path expected below must have come from the
  // call.
  std::wstring path = L"?";
  {
    testsupport::FileSizeLimit limit(8);
    ASSERT_TRUE(limit.ok());
    path = genAndShowSearchMatches(&doc, L"cat[a-z]*", ctx, true, told);
  }
  tSetShellNoUserInteraction(false);
  localised.Restore();
  EXPECT_EQ(L"", path);
  std::vector<std::wstring> after;
  tFindAllFilesW(after, tGetPrivateTempFolder(), L"*");
  EXPECT_EQ(before, after);
  const std::vector<std::wstring> warned = told.Texts(teReportSeverity::Warning);
  ASSERT_EQ(1u, warned.size());
  // The reason the write gave follows the text.
  EXPECT_EQ(0u, warned[0].find(L"NOT SAVED: ")) << tToUTF8(warned[0]);
  // Being longer than the fixed words shows that the placeholder was filled with a reason.
  EXPECT_GT(warned[0].size(), std::wstring(L"NOT SAVED: ").size()) << tToUTF8(warned[0]);
}

// Without a temporary folder the warning says why in the interface's
// language too: the reason is the catalogue's, inside the message's.
TEST_F(DocumentHelpersTest, SearchMatchesWithoutATemporaryFileSayWhyInTheTranslationsWords) {
  entry->SetLemmaSign(L"cat");
  tsSearchContext ctx;
  const testsupport::tcScopedTranslation localised(
      {{"SEARCHANDREPLACE_MATCHES_NOT_SAVED", L"<Nicht gespeichert: %ls>"},
       {"SEARCHANDREPLACE_MATCHES_NO_TEMP_FILE", L"<keine tempor\u00E4re Datei>"}});
  const char* held = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer getenv returned. Afterwards held is used only
  // to tell a variable that was unset from one that was empty.
  const std::string kept = held ? held : "";
  testsupport::TempDir dir;
  // An existing private folder would still be usable, so it is removed first. The new TMPDIR then
  // names a directory that was never created, and no folder can be made in it.
  tRemovePrivateTempFolder();
  setenv("TMPDIR", (dir.path() + "/missing").c_str(), 1);
  tSetShellNoUserInteraction(true);
  tcTestReporter told;
  const std::wstring path = genAndShowSearchMatches(&doc, L"cat", ctx, false, told);
  tSetShellNoUserInteraction(false);
  // Put back before the expectations, since the last one needs a working TMPDIR for the private
  // folder to be made again.
  if (held)
    setenv("TMPDIR", kept.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(L"", path);
  EXPECT_EQ(told.Texts(teReportSeverity::Warning),
            std::vector<std::wstring>{L"<Nicht gespeichert: <keine tempor\u00E4re Datei>>"});
  EXPECT_FALSE(tGetPrivateTempFolder().empty()) << "the temporary folder is made again";
}

TEST_F(DocumentHelpersTest, RelatedReferencesEachOnceInOrder) {
  tcElement* refsElement = doc.GetDTD()->AddElement(L"Refs", NODE_REFERENCES, 0, 0);
  entryElement->AddChildElement(refsElement);
  // EXPECT is used in this lambda and the next because gtest's ASSERT macros return without a
  // value, which a function that returns a pointer can't do.
  auto newEntry = [&] {
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(entryElement));
    EXPECT_TRUE(section->InsertEntry(e));
    return e;
  };
  tcEntry* b = newEntry();
  tcEntry* c = newEntry();
  tcEntry* d = newEntry();
  tcNode* senseOfB = doc.AllocateElement(oldElement);
  b->AddChildLast(senseOfB);
  auto addRefs = [&](tcEntry* from, std::initializer_list<tcEntry*> to) {
    tcReferences* r = static_cast<tcReferences*>(doc.AllocateElement(refsElement));
    from->AddChildLast(r);
    for (tcEntry* t : to)
      EXPECT_TRUE(r->AddRefEntry(t, 0));
    return r;
  };
  tcReferences* first = addRefs(entry, {b, c});
  addRefs(entry, {b});  // b again: listed once
  // Points at a sense inside b, which is already referred to as an entry: b must still be listed
  // once, while the sense goes into its own list.
  first->AddRefSense(b->GetID(), senseOfB->GetID(), 0);
  tcReferences* fromD = addRefs(d, {entry});

  // The leftover d, d must be dropped, as the list is expected to hold d once. The nodes list
  // receives the reference node inside d that points here, not the entry's own reference nodes.
  std::vector<tcEntry*> referred, referring = {d, d};
  std::vector<tcNode*> senses, nodes;
  tGetRelatedReferences(entry, referred, referring, &senses, &nodes);
  EXPECT_EQ(referred, (std::vector<tcEntry*>{b, c}));
  EXPECT_EQ(referring, (std::vector<tcEntry*>{d}));
  EXPECT_EQ(senses, (std::vector<tcNode*>{senseOfB}));
  EXPECT_EQ(nodes, (std::vector<tcNode*>{fromD}));

  tGetRelatedReferencesOutgoing(entry, referred);
  EXPECT_EQ(referred, (std::vector<tcEntry*>{b, c}));
  // A null entry still empties both lists, so a caller never keeps the results of an earlier call.
  // The lists of senses and nodes may be left out.
  tGetRelatedReferences(nullptr, referred, referring);
  EXPECT_TRUE(referred.empty() && referring.empty());
}
