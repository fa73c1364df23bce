// The global script functions on documents: structure definition, nodes,
// styles, field lists, splitting, permission and change notices, called
// from scripts on the embedded state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/FieldList.h"
#include "common/PreferenceStore.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "fendcore/props/Properties.h"
#include "fendcore/script/Binding.h"
#include "fendcore/script/Lua.h"
#include "fendcore/styles/Styles.h"
#include "lua/LuaAPI.h"
#include "lua/ScriptRun.h"
#include "support/UserAtWork.h"

namespace {

// Borrowed pointer to a document that lives on a test's stack. The test sets it before running a
// script that calls FreshDoc() and puts it back to null at its end, so that no later script is
// handed a document that is gone.
tcDocument* g_fresh = nullptr;

// Called from Lua. It pushes g_fresh under the type name "tcDocument", and the 1 it returns tells
// Lua that one value on the stack is the result. A script can thus reach a second document besides
// the one set in SetUp.
int FreshDoc(lua_State* L) {
  tlPushUserType(L, g_fresh, "tcDocument");
  return 1;
}

// Counts the notices of one event; owner is the counter.
void Count(tcEvent*, void* owner, void*, void*) { ++*static_cast<int*>(owner); }

// gtest builds a new fixture object for each test, so the document starts afresh each time, while
// the Lua state g_pLua is shared. Globals a script leaves behind would reach later tests, which is
// why the scripts keep their values in locals.
class ScriptDocument : public ::testing::Test {
 protected:
  // Owns the tree that sec and entry point into, so both pointers are good for as long as the
  // fixture lives, unless a test removes the nodes.
  tcDocument doc;
  tcLanguage* sec = nullptr;
  tcEntry* entry = nullptr;

  // Runs once per suite, and again for ScriptRestructure, which inherits it. When both suites run
  // in one process, tInitLuaAPI has to answer 1 on the repeated call as well.
  static void SetUpTestSuite() {
    ASSERT_EQ(1, tInitLuaAPI());
    // With no module name the function is registered among the globals, so scripts can write
    // FreshDoc() without a prefix.
    tlBeginModule(g_pLua, nullptr);
    tlBindFunction(g_pLua, "FreshDoc", FreshDoc);
    tlEndModule(g_pLua);
  }
  // The order matters: the structure comes first, since the root and the entry are made from its
  // types, then the tree, then the section and its entry. The scripts are given the document last,
  // when it is complete.
  void SetUp() override {
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"test");
    sec = doc.GetDictionary()->AddLanguage(L"English");
    // Type ID 4 is the entry type in the structures these tests use, which is what makes the cast
    // to tcEntry right.
    entry = static_cast<tcEntry*>(doc.AllocateElementByID(4));
    entry->SetLemmaSign(L"word");
    sec->InsertEntry(entry);
    tSetScriptsDocument(&doc);
  }
  // Runs while doc is still alive, as members are destroyed after TearDown. Values that scripts
  // left in the Lua state are therefore collected before the nodes they refer to go away. Two
  // passes are made because Lua finalizes a userdata in one cycle and frees it in a later one.
  void TearDown() override {
    tSetScriptsDocument(nullptr);
    Run(L"collectgarbage() collectgarbage()");
  }
  // Folds both outcomes into one string: the script's returned value, or "error: " and the message
  // when the return code is not 0. Expecting an empty string thus checks two things at once, that
  // nothing was raised and that nothing was returned.
  static std::wstring Run(const std::wstring& script) {
    std::wstring result;
    int rc = tLuaExecuteScriptFromString(script, result, "main", 0);
    return rc ? L"error: " + result : result;
  }
  tcElement* Element(const wchar_t* name) { return doc.GetDTD()->FindElementByName(name); }
};

TEST_F(ScriptDocument, DefaultDatabaseStructure) {
  tcDocument fresh;
  g_fresh = &fresh;
  // The second call passes nil. The empty result shows that this raises no script error, and the
  // counts below show that the first call did its work.
  EXPECT_EQ(L"", Run(L"tCreateDefaultDTDDorvik(FreshDoc()) tCreateDefaultDTDDorvik(nil)"));
  const tcDTD* dtd = fresh.GetDTD();
  ASSERT_EQ(3, dtd->GetNumElements());
  // The IDs have a gap, 1, 2 and 4, so a type's index and its ID must not be mixed up: index 2
  // holds type 4.
  const uint32_t ids[] = {1, 2, 4};
  const int flags[] = {15, 15, 3};
  int attributes = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ids[i], dtd->GetElement(i)->GetID());
    EXPECT_EQ(flags[i], dtd->GetElement(i)->GetFlags());
    attributes += dtd->GetElement(i)->GetNumAttributes();
  }
  // The sum over the three types, so an attribute moved from one type to another would not show
  // here, while one added or lost would.
  EXPECT_EQ(11, attributes);
  EXPECT_EQ(1, fresh.GetNumStyleSets());
  g_fresh = nullptr;
}

// A new structure in place of a document's frees the element types there
// were: on a document that holds a tree (or a clipboard) it is refused, and
// the tree keeps its types (each node's type still the structure's own, the
// document written and read back whole); a document without a tree takes
// it, and a tree made after it is of its types.
TEST_F(ScriptDocument, ANewStructureGoesOnlyIntoADocumentWithoutATree) {
  // Kept as an address on purpose: if a refused call had replaced the structure, type 4 would be
  // another object even with the same name and ID.
  const tcElement* type = entry->GetElement();
  for (const std::wstring f : {L"CreateDefaultPlovDTD", L"CreateEmptyPlovDTD", L"CreateEmptyTermDTD"}) {
    SCOPED_TRACE(tToUTF8(f));
    const std::wstring outcome = Run(L"g_pDoc:" + f + L"()");
    EXPECT_NE(std::wstring::npos, outcome.find(L"'" + f + L"' refused: the document holds nodes")) << tToUTF8(outcome);
    EXPECT_EQ(type, doc.GetDTD()->GetElementByID(4)) << "the entry's type went";
    // Reads the headword through the script API, which goes by way of the entry's type, so it
    // shows that the tree and its types still fit together after the refusal.
    EXPECT_EQ(L"word", Run(L"return g_pDoc:GetSection(0):GetEntry(0):GetLemmaSign()"));
  }
  tcDocument fresh;
  g_fresh = &fresh;
  // The structure is made before CreateDoc, as the root node takes its type from it. In the other
  // order the document would hold a tree and the structure call would be refused.
  EXPECT_EQ(L"Lemma", Run(L"local d = FreshDoc() d:CreateDefaultPlovDTD() d:CreateDoc('new')"
                          L" return d:GetDTD():GetElementByID(4):GetName()"));
  ASSERT_TRUE(fresh.GetDocumentRoot());
  EXPECT_EQ(fresh.GetDTD()->GetElementByID(1), fresh.GetDocumentRoot()->GetElement());
  g_fresh = nullptr;
}

TEST_F(ScriptDocument, StructureByName) {
  // Noted before the script runs, so that the check after it can show that asking for a name
  // already there used up no type ID.
  const uint32_t next = doc.GetDTD()->GetNextTypeID();
  const std::wstring entryName = doc.GetDTD()->GetElementByID(4)->GetName();
  // An existing name takes no ID and sends no notice.
  EXPECT_EQ(L"true", Run(L"local d = g_pDoc return tostring(tAddElement(d, '" + entryName +
                         L"') == CheckElementExists(d:GetDTD(), 4))"));
  EXPECT_EQ(next, doc.GetDTD()->GetNextTypeID());
  // Lookups without an answer give a plain value, -1 or "?", and raise no error.
  EXPECT_EQ(L"-1 -1 ?", Run(L"return GetParentID(2) .. ' ' .. GetParentID(99999) .. ' ' .. "
                                 L"tGetAttrDefaultTypeString(13)"));

  // The six results in order: renaming Usage to Use works (0); the entry type's name is taken
  // (-1); "1bad" starts with a digit and is no valid name (-1); the child relation is set with '*'
  // (0) and set again with '+' (0); the child "None" does not exist (-1). The assert before them
  // shows that creating Usage a second time gives back the same ID.
  EXPECT_EQ(L"0 -1 -1 0 0 -1",
            Run(L"local d = g_pDoc local id = tCreateElementType(d, 'Usage', true)"
                L" local a = tCreateAttribute2(d, 'Usage', 'Register')"
                L" assert(id > 0 and a > 0 and tCreateElementType(d, 'Usage') == id)"
                L" local r = {tRenameElementType(d, 'Usage', 'Use'), tRenameElementType(d, 'Use', '" + entryName + L"'),"
                L" tRenameElementType(d, 'Use', '1bad'), tSetChildRelation(d, '" + entryName + L"', 'Use', '*'),"
                L" tSetChildRelation(d, '" + entryName + L"', 'Use', '+'), tSetChildRelation(d, 'Use', 'None', '')}"
                L" return table.concat(r, ' ')"));
  tcElement* use = Element(L"Use");
  ASSERT_NE(nullptr, use);
  // Comes from the third argument, true, of the first tCreateElementType call; the second call,
  // without it, did not take it away.
  EXPECT_TRUE(use->AllowsPCDATA());
  // The later '+' replaced the earlier '*': setting a relation that exists changes its constraint
  // and adds no second relation.
  EXPECT_EQ(CHILD_ONEORMORE, doc.GetDTD()->GetElementByID(4)->GetChildByID(use->GetID()).nConstraint);
  // tDeleteAttribute returns two values, the names of the type and of the attribute. Removing the
  // relation gives 0 the first time and -1 once it is gone.
  EXPECT_EQ(L"Use Register 0 -1",
            Run(L"local d = g_pDoc local a, b = tDeleteAttribute(d, 'Use', 'Register')"
                L" return a .. ' ' .. b .. ' ' .. tRemoveChildRelation(d, '" + entryName + L"', 'Use') .. ' ' .."
                L" tRemoveChildRelation(d, '" + entryName + L"', 'Use')"));
  EXPECT_EQ(0, use->GetNumAttributes());
  EXPECT_FALSE(doc.GetDTD()->GetElementByID(4)->HasChild(use));
}

TEST_F(ScriptDocument, AddAttributeAndTheEditingProtocol) {
  int structureNotices = 0, entryNotices = 0;
  // The counter's address serves as the handler's owner: Count gets it back to add to, and
  // RemoveHandler finds the handler by it.
  Evt_DTDStructureHasChanged.AddHandler(&structureNotices, Count);
  Evt_EntryChanged.AddHandler(&entryNotices, Count);
  // The marks left by SetUp are cleared, here and on the document, so that HasChanged and IsDirty
  // below can come only from the script.
  entry->ClearEditedFlags();
  doc.ClearDirty();
  // Shows the order scripts keep when editing: tRequestModify first, going on only if it answers
  // true, then the change, then tEntryHasChanged to announce it.
  EXPECT_EQ(L"Status true",
            Run(L"local d = g_pDoc local e = d:GetSection(0):GetEntry(0)"
                L" local a = tAddAttribute(d, CheckElementExists(d:GetDTD(), 4), 'Status', ATTR_CDATA, ATTRDEF_IMPLIED, '')"
                L" assert(tRequestModify(e, false)) e:SetAttributeDisplayByString(a, 'checked') tEntryHasChanged(e)"
                L" return 'Status ' .. tostring(NodeIsEmpty(e) == false)"));
  // The owners are local variables, so both handlers must be gone before the test returns; a later
  // notice would otherwise write to a dead stack slot.
  Evt_DTDStructureHasChanged.RemoveHandler(&structureNotices);
  Evt_EntryChanged.RemoveHandler(&entryNotices);
  EXPECT_EQ(1, structureNotices);
  // The change announces the entry itself; the script's own call once more.
  EXPECT_EQ(2, entryNotices);
  EXPECT_TRUE(entry->HasChanged());
  EXPECT_TRUE(doc.IsDirty());
  EXPECT_EQ(L"checked", entry->GetAttributeSByName(L"Status"));
}

TEST_F(ScriptDocument, TMXDocumentsRefuseChanges) {
  tcIO io;
  io.AttachDoc(&doc);
  tcCheckoutController controller(&doc);  // the IO keeps the document
  controller.SetIO(&io);
  doc.SetDocumentType(L"TMX");
  // Both forms of tRequestModify are tried, with and without the third argument. They answer false
  // and raise nothing, so a script has to look at the result before it changes anything.
  EXPECT_EQ(L"false false", Run(L"local e = g_pDoc:GetSection(0):GetEntry(0)"
                                L" return tostring(tRequestModify(e, false)) .. ' ' .. tostring(tRequestModify(e, true, nil))"));
  // The document belongs to the fixture and outlives the local IO object, so the two are parted
  // before io is destroyed.
  io.DetachDoc();
}

TEST_F(ScriptDocument, StyleColoursAndFonts) {
  doc.AddStyleSet(new tcStyles(L"one"));
  // The set has no styles of its own, so these are fallbacks: the built-in colour 909090 when the
  // script names none, the script's own 'abcdef' when it passes one, and Arial as the font.
  EXPECT_EQ(L"909090 abcdef Arial", Run(L"local s = g_pDoc:GetStyleSet(0)"
                                          L" return GetStyleColour(s, 4) .. ' ' .. GetStyleColour(s, 4, 1, 'abcdef') .. "
                                          L"' ' .. GetStyleFont(s, 4)"));
  // A nil style set gives an empty colour instead of a script error.
  EXPECT_EQ(L"", Run(L"return GetStyleColour(nil, 4)"));
}

TEST_F(ScriptDocument, FieldListsAndSplitting) {
  tcProperties prefs;
  // The store is global to the process. The old pointer is kept so that it can be put back before
  // the local prefs goes out of scope.
  tcProperties* const before = tPreferenceStore();
  tSetPreferenceStore(&prefs);
  tcDTD* dtd = doc.GetDTD();
  tcElement* a = dtd->AddElement(L"DeepA");
  tcElement* b = dtd->AddElement(L"DeepB");
  // The two types contain each other, so the structure has no natural end and the field list
  // depends on its own limits to stop.
  a->AddChildElement(b, CHILD_ZEROORMORE);
  b->AddChildElement(a, CHILD_ZEROORMORE);
  // Writes the depth to the preference store first, then has the script build the list from DeepA.
  // The answer is the number of fields and the index at which DeepB is found.
  auto deepest = [&](int depth) {
    prefs.SetString(L"/TreeView", L"MaxDepth", std::to_wstring(depth));
    return Run(L"local l = vector_tcFieldsList_() local e = g_pDoc:GetDTD()"
               L" tBuildFieldsList(l, CheckElementExists(e, " + std::to_wstring(a->GetID()) +
               L"), true, false) return l:size() .. ' ' .. tFindField(l, " + std::to_wstring(b->GetID()) + L", 0)");
  };
  // A, A/B (depth 1); the chain stops where a type repeats below the root.
  EXPECT_EQ(L"2 1", deepest(0));
  // With room for 500 levels the list grows by one field, to A, A/B and A/B/A, and ends there
  // because A has come round again. DeepB stays at index 1.
  EXPECT_EQ(L"3 1", deepest(500));
  // Must come before the test ends, as the global pointer would otherwise be left at the destroyed
  // prefs.
  tSetPreferenceStore(before);

  tcElement* entryType = dtd->GetElementByID(4);
  tcAttribute* note = entryType->AddAttribute(L"Note");
  entry->SetAttributeSByName(L"Note", L"a,b;c");
  // The last argument names two separators, a comma and a semicolon, joined by {|}. "a,b;c" is
  // therefore cut twice and gives a, b and c.
  EXPECT_EQ(L"true", Run(L"local d = g_pDoc local e = d:GetSection(0):GetEntry(0)"
                         L" return tostring(tSplitField(d, e, CheckElementExists(d:GetDTD(), 4), "
                         L"CheckAttributeExists(CheckElementExists(d:GetDTD(), 4), " + std::to_wstring(note->GetID()) +
                         L", -1), ',{|};'))"));
  // The first piece stays; the others go into new entries after it.
  ASSERT_EQ(3, sec->GetNumEntries());
  EXPECT_EQ(L"a", sec->GetEntry(0)->GetAttributeSByName(L"Note"));
}

// Three senses of the entry with values of "n" 3, 1, 2; the first also has "m".
class ScriptRestructure : public ScriptDocument {
 protected:
  tcElement* sense = nullptr;
  std::wstring entryName;
  void SetUp() override {
    // The base comes first: it makes the structure and the entry that the rest of this method
    // extends.
    ScriptDocument::SetUp();
    tcDTD* dtd = doc.GetDTD();
    tcElement* entryType = dtd->GetElementByID(4);
    entryName = entryType->GetName();
    sense = dtd->AddElement(L"Sub");
    entryType->AddChildElement(sense, CHILD_ZEROORMORE);
    // The order n, then m, is relied on later: InsertAttributeAtPlace puts an attribute in front
    // of both, and the style order test expects n before m.
    sense->AddAttribute(L"n");
    sense->AddAttribute(L"m");
    for (const wchar_t* n : {L"3", L"1", L"2"}) {
      tcNode* s = doc.AllocateElement(sense);
      s->SetAttributeSByName(L"n", n);
      entry->AddChildLast(s);
    }
    // Just one sense has an "m", so tests can tell a filled target from an empty one when values
    // are merged, copied or shown.
    entry->GetChild(0)->SetAttributeSByName(L"m", L"x");
  }
  // Puts a bar after each child's value, also after an empty one, so a missing value still shows
  // as its own place in the string.
  std::wstring Values(const tcNode* parent, const wchar_t* attr) {
    std::wstring out;
    for (const tcNode* c : parent->GetChildren()) out += c->GetAttributeSByName(attr) + L"|";
    return out;
  }
};

TEST_F(ScriptRestructure, WrapSortMoveUpAndMergeByName) {
  const std::wstring E = L"'" + entryName + L"'";
  // The first sort changes one entry (1), the second finds it sorted (0), and an unknown attribute
  // gives -1. "1bad" is no valid type name (-1). Three senses are wrapped (3) and moved out again
  // (3), then put together in one Group (1). The unknown "Nope" makes the whole Group2 call fail
  // (-1), and no Wrap lies under a Sub (-1).
  EXPECT_EQ(L"1 0 -1 -1 3 3 1 -1 -1",
            Run(L"local d = g_pDoc local r = {}"
                L" r[#r+1] = tSortElementsByAttribute(d, " + E + L", 'Sub', 'n')"
                L" r[#r+1] = tSortElementsByAttribute(d, " + E + L", 'Sub', 'n')"
                L" r[#r+1] = tSortElementsByAttribute(d, " + E + L", 'Sub', 'none')"
                L" r[#r+1] = tInsertParentBetweenEach(d, " + E + L", '1bad', 'Sub')"
                L" r[#r+1] = tInsertParentBetweenEach(d, " + E + L", 'Wrap', 'Sub')"
                L" r[#r+1] = tMoveAllToGrandparent(d, 'Wrap', 'Sub')"
                L" local l = vector_wxString_() l:push_back('Sub')"
                L" r[#r+1] = tInsertParentBetweenAll(d, " + E + L", 'Group', l)"
                L" r[#r+1] = tInsertParentBetweenAll(d, " + E + L", 'Group2', 'Sub, Nope')"
                L" r[#r+1] = tMoveAllToGrandparent(d, 'Sub', 'Wrap')"
                L" return table.concat(r, ' ')"));
  // Wrap, Group (the three senses in sorted order), Wrap, Wrap.
  ASSERT_EQ(4, entry->GetNumChildren());
  // Moving out put each sense behind its wrapper: Wrap, Sub, Wrap, Sub, Wrap, Sub. The Group then
  // took the place of the first sense, index 1, and the emptied wrappers stayed where they were.
  tcNode* group = entry->GetChild(1);
  EXPECT_EQ(L"Group", group->GetElementName());
  EXPECT_EQ(L"1|2|3|", Values(group, L"n"));
  EXPECT_EQ(0, entry->GetChild(0)->GetNumChildren());
  tcElement* entryType = doc.GetDTD()->GetElementByID(4);
  // The structure follows the nodes: once the senses lie in a Group, Sub is a child of that type
  // and no longer of the entry's.
  EXPECT_FALSE(entryType->HasChild(sense));
  EXPECT_TRUE(Element(L"Group")->HasChild(sense));
  EXPECT_EQ(CHILD_ONE, Element(L"Wrap")->GetChildByID(sense->GetID()).nConstraint);
  EXPECT_EQ(1, doc.m_cStructureChanged);
  EXPECT_TRUE(entry->HasChanged());

  // "n" goes into "m" (after a value there) and away; then every sense
  // becomes a Meaning keeping "m" by name.
  EXPECT_EQ(L"3 -1 3 -1",
            Run(L"local d = g_pDoc tCreateElementType(d, 'Meaning') tCreateAttribute2(d, 'Meaning', 'm')"
                L" return tMergeAttributes(d, 'Sub', 'n', 'm') .. ' ' .. tMergeAttributes(d, 'Sub', 'n', 'm')"
                L" .. ' ' .. tReplaceElementInPlace(d, 'Sub', 'Meaning') .. ' ' .. tReplaceElementInPlace(d, 'Nope', 'Meaning')"));
  EXPECT_EQ(nullptr, sense->FindAttributeByName(L"n"));
  // The third sense was the one with "m" set to x, and its 3 is added after that value with a
  // comma. The other two had no "m" and simply take their "n".
  EXPECT_EQ(L"1|2|x, 3|", Values(group, L"m"));
  EXPECT_EQ(L"Meaning", group->GetChild(0)->GetElementName());
}

TEST_F(ScriptRestructure, InsertAttributeAtPlace) {
  // Index 0 puts the attribute in front of the two there are, which makes three. The same name a
  // second time gives nil and adds nothing, or the count would be 4.
  EXPECT_EQ(L"first 3",
            Run(L"local d = g_pDoc local s = CheckElementExists(d:GetDTD(), " + std::to_wstring(sense->GetID()) +
                L") local a = InsertElementAttribute(d, 0, s, 'first', ATTR_CDATA, ATTRDEF_IMPLIED, '', 0, 0)"
                L" assert(InsertElementAttribute(d, 0, s, 'first', ATTR_CDATA, ATTRDEF_IMPLIED, '', 0, 0) == nil)"
                L" return a:GetName() .. ' ' .. s:GetNumAttributes()"));
  EXPECT_EQ(L"first", sense->GetAttribute(0)->GetName());
}

TEST_F(ScriptRestructure, NodeTests) {
  tcNode* first = entry->GetChild(0);
  sec->m_aNotesDesc.push_back(tcAttributeDesc(sense->GetID(), 2));
  // The entry may take more senses, while a sense may hold none. Field 2 of the sense is the one
  // registered as notes above, field 1 is not. A sense with values is not empty, a newly allocated
  // one is. A nil node has no dictionary.
  EXPECT_EQ(L"true false true false false true true true false",
            Run(L"local d = g_pDoc local e = d:GetSection(0):GetEntry(0) local s = e:GetChild(0)"
                L" local sid = " + std::to_wstring(sense->GetID()) +
                L" local r = {tMayAddMoreChildren(e, sid), tMayAddMoreChildren(s, sid),"
                L" tIsNotesField(d:GetSection(0), sid, 2), tIsNotesField(d:GetSection(0), sid, 1),"
                L" tElementIsEmpty(s), tElementIsEmpty(AllocateElementByIDHelper(sid, d)),"
                L" tGetNodeDictionary(s) == d:GetDictionary(), tCurrentElement() == nil,"
                L" tGetNodeDictionary(nil) ~= nil}"
                L" for i = 1, #r do r[i] = tostring(r[i]) end return table.concat(r, ' ')"));
  // Copy one value over; without overwrite a value stays.
  EXPECT_EQ(L"", Run(L"local s = g_pDoc:GetSection(0):GetEntry(0) local a, b = s:GetChild(0), s:GetChild(1)"
                     L" local n = tFindAttributeByName(g_pDoc:GetDTD(), 'Sub', 'n')"
                     L" local m = tFindAttributeByName(g_pDoc:GetDTD(), 'Sub', 'm')"
                     L" tCloneAttribute(a, n, b, m, false) tCloneAttribute(b, n, a, m, false)"));
  EXPECT_EQ(L"3", entry->GetChild(1)->GetAttributeSByName(L"m"));
  EXPECT_EQ(L"x", first->GetAttributeSByName(L"m"));
  // Pull out every sense: the entry is left with none.
  EXPECT_EQ(L"", Run(L"local d = g_pDoc tPullRugAllOfElementType(d, nil, CheckElementExists(d:GetDTD(), " +
                     std::to_wstring(sense->GetID()) + L"))"));
  EXPECT_EQ(0, entry->GetNumChildren());
}

TEST_F(ScriptRestructure, TimestampsRoundTrip) {
  // Found by its default type and not by name, so the test does not depend on what the structure
  // calls it.
  const tcAttribute* changed = doc.GetDTD()->GetElementByID(4)->FindAttributeByDefType(ATTRDEF_DATECHANGED);
  ASSERT_NE(nullptr, changed);
  // Written as stored text, so the expected value is known exactly and does not depend on the
  // clock.
  entry->SetStoredValue(changed->GetID(), L"1700000000");
  const std::wstring prelude =
      L"local e = g_pDoc:GetSection(0):GetEntry(0) local s = e:GetChild(0)"
      L" local n = tFindAttributeByName(g_pDoc:GetDTD(), 'Sub', 'n')"
      L" local m = tFindAttributeByName(g_pDoc:GetDTD(), 'Sub', 'm')";
  // Entry to attribute and back; a value that is no time is none and
  // setting none removes the value.
  EXPECT_EQ(L"1 1700000000 true",
            Run(prelude + L" tSetChangedTimestampAttr(s, n, tGetChangedTimestamp(e))"
                          L" tSetChangedTimestamp(s, tGetChangedTimestampAttr(e:GetChild(1), n))"
                          L" local r = e:GetAttributeSByName('" + changed->GetName() + L"') .. ' ' .. s:GetAttributeSByName('n')"
                          L" tSetChangedTimestampAttr(e:GetChild(1), n, tGetChangedTimestampAttr(s, m))"
                          L" return r .. ' ' .. tostring(e:GetChild(1):GetAttributeSByName('n') == '')"));
  // nil is not the same as a time that is none: it is refused as an argument, and the error names
  // the function so that the script's writer can find the call.
  const std::wstring error = Run(prelude + L" tSetChangedTimestamp(s, nil)");
  EXPECT_NE(std::wstring::npos, error.find(L"tSetChangedTimestamp")) << error;
}

TEST_F(ScriptRestructure, VisibilitySiblingsOrderAndNumbers) {
  auto* set = new tcStyles(L"one");
  doc.AddStyleSet(set);
  const int32_t sid = static_cast<int32_t>(sense->GetID());
  const int32_t n = static_cast<int32_t>(sense->FindAttributeByName(L"n")->GetID());
  const int32_t m = static_cast<int32_t>(sense->FindAttributeByName(L"m")->GetID());
  // The item is kept because the test later turns the senses visible through it, without building
  // the order anew.
  tcOrderItem* senseItem = set->GetOrder().AddElementOrderChild(4, sid, false);
  // Put in as "m" then "n", the reverse of the structure, so that tSetStyleOrderToDTDOrder has
  // something to change at the end.
  set->GetOrder().AddElementOrderAttribute(sid, m, true);
  set->GetOrder().AddElementOrderAttribute(sid, n, false);
  auto* numbering = new tcStyleAttribute(sid, n);
  tcAutoNumber roman;
  roman.eStyle = AUTONUMBER_ROMANL;
  roman.bAlways = true;
  numbering->aAutoNumber.push_back(roman);
  set->AddStyle(numbering);
  // The helper s() turns its arguments into one line of text. It counts them with select('#'),
  // since the length operator is not reliable when some of them are nil.
  const std::wstring prelude =
      L"local d = g_pDoc local set = d:GetStyleSet(0) local e = d:GetSection(0):GetEntry(0)"
      L" local a, b = e:GetChild(0), e:GetChild(1)"
      L" local n = tFindAttributeByName(d:GetDTD(), 'Sub', 'n')"
      L" local m = tFindAttributeByName(d:GetDTD(), 'Sub', 'm')"
      L" local function s(...) local r = {...} for i = 1, select('#', ...) do r[i] = tostring(r[i] == nil and 'nil' or r[i]) end"
      L" return table.concat(r, ' ') end ";
  // The entry's order hides senses; the sense's order shows "m" only ("x"
  // on the first sense, nothing on the second).
  EXPECT_EQ(L"false true true false true false false true false",
            Run(prelude + L"return s(tIsVisible(a, set), tIsVisible(a, nil), tIsVisible(a, d, nil) == false,"
                          L" tIsAttributeVisible(a, n, set), tIsAttributeVisible(a, m, set),"
                          L" tIsAttributeVisible(a, d, m, set, true), tGetNextVisibleSibling(a, set) ~= nil,"
                          L" tHasVisibleAttributes(a, set), tHasVisibleAttributes(b, set))"));
  senseItem->SetVisible(true);
  // The senses are visible now, so the next and the previous one are found from either side, and a
  // search for a masked sibling comes back nil.
  EXPECT_EQ(L"true true true true true",
            Run(prelude + L"return s(tGetNextVisibleSibling(a, set) == b, tGetPreviousVisibleSibling(b, set) == a,"
                          L" tGetNextUnmaskedSibling(a, set) == b, tGetPreviousMaskedSibling(b, set) == nil,"
                          L" tGetNextMaskedSibling(a, set) == nil)"));
  // Numbers: the first sense's "n" is 3; an override writes 4 in the
  // level's scheme; homonyms renumbered give the entry 0 alone.
  EXPECT_EQ(L"iii iii iv  0",
            Run(prelude + L"local st = set:FindAttributeStyle(CheckElementExists(d:GetDTD(), " + std::to_wstring(sid) +
                          L"), n) return s(tGetAutoNumberString(a, n, st), tGetAutoNumberString(a, n, nil, false, set),"
                          L" tGetAutoNumberStringOverrideNumber(a, n, st, 4, 7), tGetAutoNumberStringOverrideNumber(a, n, st, 0, 0),"
                          L" tGetRecalculatedHomNum(d:GetSection(0), e, nil, nil))"));
  // The sense's order follows the structure: n before m.
  EXPECT_EQ(L"", Run(prelude + L"tSetStyleOrderToDTDOrder(set, d:GetDTD())"));
  const tcElementOrderItems* items = set->GetOrder().GetOrderElement(sid);
  ASSERT_EQ(2, items->GetNumOrderItems());
  // "n" was added second and now comes first, as in the structure.
  EXPECT_EQ(n, static_cast<const tcOrderAttribute*>(items->GetOrderItem(0))->GetAttributeID());
  // Reordering moves the items but keeps their settings: "n" is still hidden.
  EXPECT_FALSE(items->GetOrderItem(0)->IsVisible());
}

TEST_F(ScriptRestructure, HomonymsReferencesAndDeletion) {
  tcElement* entryType = doc.GetDTD()->GetElementByID(4);
  // Nodes of this kind are tcReferences objects, which the casts in the script and further down
  // depend on.
  tcElement* refsType = doc.GetDTD()->AddElement(L"Refs", NODE_REFERENCES, 0, 0);
  entryType->AddChildElement(refsType);
  auto newEntry = [&](const wchar_t* lemma) {
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4));
    e->SetLemmaSign(lemma);
    sec->InsertEntry(e);
    return e;
  };
  tcEntry* second = newEntry(L"word");
  // Gives the second entry content of its own, so that combining has something to move across and
  // the entry ends with four senses.
  second->AddChildLast(doc.AllocateElement(sense));
  tcEntry* other = newEntry(L"zzz");
  // Taken now because the combining removes this entry; after that the pointer must not be used,
  // while the ID can still be looked for.
  const uint32_t secondID = second->GetID();
  sec->FixHomonymNumbers(false);
  // A script-made reference node goes under "zzz" and points at the second "word".
  EXPECT_EQ(L"0 2 true",
            Run(L"local d = g_pDoc local sec = d:GetSection(0) local z = sec:GetEntry(2)"
                L" local r = tolua.cast(AllocateElementByIDHelper(" + std::to_wstring(refsType->GetID()) +
                L", d), 'tcReferences') r:AddRefEntry(sec:GetEntry(1), 0)"
                L" local at = NodeAddReference(z, r)"
                L" return at .. ' ' .. tGetRecalculatedHomNum(sec, sec:GetEntry(1), nil, nil)"
                L" .. ' ' .. tostring(tCombineHomonyms(sec, d))"));
  ASSERT_EQ(2, sec->GetNumEntries());
  EXPECT_EQ(4, entry->GetNumChildren());  // three senses and the one moved over
  auto* refs = static_cast<tcReferences*>(other->GetChild(0));
  // References to the entry that was merged away now point to the one that took its content, so
  // none is left hanging.
  EXPECT_FALSE(refs->HasRefEntry(secondID));
  EXPECT_TRUE(refs->HasRefEntry(entry->GetID()));
  // With its homonym gone the entry stands alone, and a lone headword has the number 0, not 1.
  EXPECT_EQ(0, entry->GetHomNum());
  // Deleting an entry of another section is refused.
  int preDelete = 0;
  Evt_EntryPreDelete.AddHandler(&preDelete, Count);
  // The first call names the new section "Other", which does not hold the entry, and answers
  // false. The second names the right section and deletes "zzz", leaving the combined entry.
  EXPECT_EQ(L"false true 1",
            Run(L"local d = g_pDoc local sec = d:GetSection(0) local o = d:GetDictionary():AddLanguage('Other', 0)"
                L" return tostring(tDeleteEntry(o, sec:GetEntry(1), true)) .. ' ' .. tostring(tDeleteEntry(sec, sec:GetEntry(1), true))"
                L" .. ' ' .. sec:GetNumEntries()"));
  Evt_EntryPreDelete.RemoveHandler(&preDelete);
  // The refused deletion sends no notice; one from it would make this 2.
  EXPECT_EQ(1, preDelete);
}

}  // namespace

namespace {

// A termbase of three concepts whose first term, and headword as the
// importers store it, is "bank" (homonyms 1 to 3), and "apple".
class ScriptTermbase : public ::testing::Test {
 protected:
  tcDocument doc;
  tcLanguage* sec = nullptr;
  tcElement* english = nullptr;
  tcAttribute* term = nullptr;

  static void SetUpTestSuite() { ASSERT_EQ(1, tInitLuaAPI()); }
  void SetUp() override {
    doc.CreateEmptyTermDTD();
    doc.CreateDoc(L"terms");
    sec = doc.GetDictionary()->AddLanguage(L"Concepts");
    tcDTD* dtd = doc.GetDTD();
    english = dtd->AddElement(L"English");
    term = english->AddAttribute(L"Term", ATTR_CDATA);
    dtd->GetElementByID(4)->AddChildElement(english, CHILD_ZEROORMORE);
    // The language is described by its type alone, with attribute 0, and the term by type and
    // attribute together. These two settings tell the document which field holds a concept's term.
    dtd->FindSpecial(SPECIAL_TERM_LANGUAGE, true)->Select(tcAttributeDesc(english->GetID(), 0));
    dtd->FindSpecial(SPECIAL_TERM_TERM, true)->Select(tcAttributeDesc(english->GetID(), term->GetID()));
    // "apple" comes first, so the entry at index 1 is a bank; the tests on hidden headwords use
    // that place.
    for (const wchar_t* t : {L"apple", L"bank", L"bank", L"bank"}) {
      tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4));
      tcNode* lang = doc.AllocateElement(english);
      lang->SetAttributeS(term, t);
      e->AddChildLast(lang);
      e->SetLemmaSign(t);
      sec->InsertEntry(e);
    }
    sec->FixHomonymNumbers(false);
    tSetScriptsDocument(&doc);
  }
  void TearDown() override {
    tSetScriptsDocument(nullptr);
    scripttest::Run(L"collectgarbage() collectgarbage()");
  }
};

// A concept a script inserts with only its term (no headword) takes that
// term as its headword and is numbered among its homonyms, the others
// keeping their numbers; one with no term keeps no headword and no number.
TEST_F(ScriptTermbase, AnInsertedConceptIsNumberedAmongItsHomonyms) {
  // The term is set and attached before InsertEntry, because the headword is taken from it at
  // insertion. The script itself never sets a headword.
  const std::wstring insert =
      L"local doc = tApp():GetCurrentDoc()\n"
      L"local sec = doc:GetSection(0)\n"
      L"local e = tolua.cast(doc:AllocateElementByID(4), 'tcEntry')\n"
      L"local lang = doc:AllocateElementByName('English')\n"
      L"lang:SetAttributeS(lang:GetElement():FindAttributeByName('Term'), 'bank')\n"
      L"e:AddChildLast(lang)\n"
      L"sec:InsertEntry(e)\n"
      L"return e:GetID()";
  const std::wstring id = scripttest::Run(insert);
  // The script hands back the ID as text. If it failed, the text is an error message and
  // std::stoul throws, which gtest reports as a failure of this test.
  tcEntry* added = static_cast<tcEntry*>(doc.FindNodeInTree(static_cast<uint32_t>(std::stoul(id))));
  ASSERT_TRUE(added) << id;
  EXPECT_EQ(L"bank", added->GetLemmaSignL());
  EXPECT_EQ(4, added->GetHomNum());
  std::vector<int> numbers;
  for (int i = 0; i < sec->GetNumEntries(); ++i)
    if (sec->GetEntry(i) != added && sec->GetEntry(i)->GetLemmaSignL() == L"bank")
      numbers.push_back(sec->GetEntry(i)->GetHomNum());
  EXPECT_EQ((std::vector<int>{1, 2, 3}), numbers) << "the others keep theirs";

  const std::wstring empty = scripttest::Run(
      L"local doc = tApp():GetCurrentDoc()\n"
      L"local e = tolua.cast(doc:AllocateElementByID(4), 'tcEntry')\n"
      L"doc:GetSection(0):InsertEntry(e)\n"
      L"return e:GetID()");
  tcEntry* bare = static_cast<tcEntry*>(doc.FindNodeInTree(static_cast<uint32_t>(std::stoul(empty))));
  ASSERT_TRUE(bare) << empty;
  EXPECT_EQ(L"", bare->GetLemmaSignL());
  EXPECT_EQ(0, bare->GetHomNum());
}

// A script that deletes a concept leaves its homonyms numbered as the
// window's own delete does: the rest close up, a lone one has no number,
// and those renumbered are marked to be saved.
TEST_F(ScriptTermbase, DeletingAConceptNumbersItsHomonymsAgain) {
  // Reads the numbers in section order, so a comparison checks their sequence as well as their
  // values.
  auto banks = [&] {
    std::vector<int> numbers;
    for (int i = 0; i < sec->GetNumEntries(); ++i)
      if (sec->GetEntry(i)->GetLemmaSignL() == L"bank") numbers.push_back(sec->GetEntry(i)->GetHomNum());
    return numbers;
  };
  ASSERT_EQ((std::vector<int>{1, 2, 3}), banks());
  for (int i = 0; i < sec->GetNumEntries(); ++i) {
    sec->GetEntry(i)->SetChanged(false, false);
    ASSERT_FALSE(sec->GetEntry(i)->HasChanged()) << "entry " << i << " must start unmarked, or the marks below prove nothing";
  }
  // Returns straight after the deletion: the loop's upper bound was worked out beforehand and
  // would be one too high for the shortened section.
  const std::wstring deleteFirstBank =
      L"local sec = tApp():GetCurrentDoc():GetSection(0)\n"
      L"for i = 0, sec:GetNumEntries() - 1 do\n"
      L"  local e = sec:GetEntry(i)\n"
      L"  if e:GetLemmaSign() == 'bank' then return tostring(tDeleteEntry(sec, e, true)) end\n"
      L"end\n"
      L"return 'none'";
  EXPECT_EQ(L"true", scripttest::Run(deleteFirstBank));
  // The banks numbered 2 and 3 have moved up to 1 and 2.
  EXPECT_EQ((std::vector<int>{1, 2}), banks());
  for (int i = 0; i < sec->GetNumEntries(); ++i)
    if (sec->GetEntry(i)->GetLemmaSignL() == L"bank") EXPECT_TRUE(sec->GetEntry(i)->HasChanged()) << i;
  EXPECT_EQ(L"true", scripttest::Run(deleteFirstBank));
  EXPECT_EQ((std::vector<int>{0}), banks());
}

// A concept's headword kept as its first term is hidden with that term: a
// user at work who may not see the English terms finds no concept by
// "bank" or "apple" through the section's finders by headword, and each
// concept is its own lone homonym, as where the headword field itself is
// hidden; one who may see them finds all three banks.
TEST_F(ScriptTermbase, AHeadwordKeptAsATermTheUserMayNotSeeFindsNothing) {
  const std::wstring section = L"local s = tApp():GetCurrentDoc():GetSection(0)\n";
  // Looks for the entry by ID and not by headword, since in the second round GetLemmaSign gives
  // the script an empty string.
  const std::wstring bank = L"local b = nil for i = 0, s:GetNumEntries() - 1 do"
                            L" if s:GetEntry(i):GetID() == " + std::to_wstring(sec->GetEntry(1)->GetID()) +
                            L" then b = s:GetEntry(i) end end\n";
  // Each script runs in both rounds, so the difference between the two columns comes from the
  // locked field alone. The homonym counts include the entry itself, hence 1 and not 0 when the
  // headword is hidden.
  const struct {
    std::wstring script;
    const wchar_t* seen;
    const wchar_t* hidden;
  } cases[] = {
      {section + L"return tostring(s:EntryExists('apple'))", L"true", L"false"},
      {section + L"return s:FindEntries('bank'):size()", L"3", L"0"},
      {section + L"local v = vector_tcEntry__() s:FindEntries('bank', v) return v:size()", L"3", L"0"},
      {section + L"local v = vector_tcEntry__() s:FindEntriesInexact('BANK', v) return v:size()", L"3", L"0"},
      {section + bank + L"local v = vector_tcEntry__() s:FindAllExactHomonyms(b, v) return v:size()", L"3", L"1"},
      {section + bank + L"return s:GetNumExactHomonyms(b)", L"3", L"1"},
      {section + bank + L"return b:GetLemmaSign()", L"bank", L""},
  };
  // Read directly and not through a script, to make sure that index 1 is a bank before the cases
  // build on it.
  ASSERT_EQ(L"bank", sec->GetEntry(1)->GetLemmaSignL());
  tcUserAtWork clerk(&doc, L"clerk");
  ASSERT_TRUE(clerk.LoggedOn());
  // The visible round has to come first: the lock is set on the same user and is not taken off
  // again within the loop.
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "English terms hidden" : "English terms seen");
    if (hidden) clerk.LockField(english->GetID(), term->GetID());
    for (const auto& c : cases) {
      SCOPED_TRACE(tToUTF8(c.script));
      EXPECT_EQ(hidden ? c.hidden : c.seen, scripttest::Run(c.script));
    }
  }
}

// Homonyms are combined by the headword the user at work may see: one who
// may not see the English terms, which the headwords are kept as, combines
// none of the banks (the call tells that nothing was combined); once he
// may see them, the three become one.
TEST_F(ScriptTermbase, HomonymsByAHeadwordTheUserMayNotSeeAreNotCombined) {
  const std::wstring combine = L"local d = tApp():GetCurrentDoc() return tostring(tCombineHomonyms(d:GetSection(0), d))";
  {
    // Lives just for this block. When it ends, the locked field no longer applies, and the same
    // script can be run again on the unchanged entries.
    tcUserAtWork clerk(&doc, L"clerk");
    ASSERT_TRUE(clerk.LoggedOn());
    clerk.LockField(english->GetID(), term->GetID());
    EXPECT_EQ(L"false", scripttest::Run(combine));
    EXPECT_EQ(4, sec->GetNumEntries()) << "entries combined by a headword hidden from the user";
  }
  EXPECT_EQ(L"true", scripttest::Run(combine));
  // What is left is "apple" and one "bank".
  EXPECT_EQ(2, sec->GetNumEntries());
}

}  // namespace
