// The document-model classes from scripts on the embedded state: text and
// error nodes, cross-references, the structure definition, styles and
// orders, events, sorting, properties, matches, fetching and pausing; with
// what the binding guards (objects handed over once, deletes of the
// program's objects, dead objects, configuration blocks, passwords).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/Http.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/References.h"
#include "fendcore/script/Binding.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/base/Threads.h"
#include "lua/LuaAPI.h"
#include "lua/ModelOps.h"
#include "lua/ScriptRun.h"
#include "support/EventCount.h"
#include "support/LoopbackServer.h"
#include "support/TestContext.h"

namespace {

// Hands the script the flag tcSleep keeps while a script runs, as one boolean result.
// MatchesAndUtilities reads it from inside a script, where it must be true, and again from C++
// after the run, where it must be false.
int SleepMark(lua_State* L) {
  lua_pushboolean(L, tcSleep::IsCalledFromScript());
  return 1;
}

// The document is new for each test, but the Lua state is opened once for the suite, so a global
// that one script sets is still there for the next Run and for later tests. Tests count on that
// (calls, fn, other), and those that store a pointer in a global clear it again.
class ScriptModel : public ::testing::Test {
 protected:
  // Held by value, so it goes after TearDown has run. The four pointers below are borrowed from
  // its tree and must not be deleted by a test.
  tcDocument doc;
  tcLanguage* secA = nullptr;
  tcLanguage* secB = nullptr;
  tcEntry* a = nullptr;
  tcEntry* b = nullptr;

  // The state has to be open before anything is bound, since g_pLua is used straight away. With no
  // module name the function becomes a plain global, which scripts call as SleepMark().
  static void SetUpTestSuite() {
    ASSERT_EQ(1, tInitLuaAPI());
    tlBeginModule(g_pLua, nullptr);
    tlBindFunction(g_pLua, "SleepMark", SleepMark);
    tlEndModule(g_pLua);
  }
  // The structure is made first because NewEntry allocates by an element type's ID. The document
  // is handed to the scripts last, complete with one entry per section: "word" in section 0 and
  // "mot" in the second.
  void SetUp() override {
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"test");
    secA = doc.GetDictionary()->AddLanguage(L"English");
    secB = doc.GetDictionary()->AddLanguage(L"French");
    a = NewEntry(secA, L"word");
    b = NewEntry(secB, L"mot");
    tSetScriptsDocument(&doc);
  }
  // The scripts lose the document first, then their leftover values are collected while doc still
  // exists, so that no finalizer runs after it went. Two collections are asked for because Lua
  // runs an object's finalizer in one cycle and frees its memory in a later one.
  void TearDown() override {
    tSetScriptsDocument(nullptr);
    Run(L"collectgarbage() collectgarbage()");
  }
  tcEntry* NewEntry(tcLanguage* sec, const wchar_t* lemma) { return NewEntry(sec, lemma, doc); }
  // Static and given the document, so that a test can fill a second one. Type 4 must be the entry
  // type of that document's structure, or the cast is wrong, and sec must be a section of the same
  // document. The tree holds the entry afterwards; the returned pointer is for looking at it.
  static tcEntry* NewEntry(tcLanguage* sec, const wchar_t* lemma, tcDocument& in) {
    tcEntry* e = static_cast<tcEntry*>(in.AllocateElementByID(4));
    e->SetLemmaSign(lemma);
    sec->InsertEntry(e);
    return e;
  }
  // Gives the script's result as text: what it returned, an empty string if it returned nothing,
  // or "error: " and the message if it failed. A script expected to do its work silently is
  // therefore compared with L"".
  static std::wstring Run(const std::wstring& script) { return scripttest::Outcome(script); }
  // Runs the pairs of script and expected outcome in order against the same document and state.
  // Later cases may build on what earlier ones left, so reordering a list can change its results.
  static void Expect(std::initializer_list<scripttest::tsCase> cases) { scripttest::Expect(cases); }
};

// In the argument errors the object or class before the colon counts as argument #1, so the 'x' of
// tcText:new('x') is #2. The length is no optional extra: a text without one matches no
// constructor, while tcText() with nothing gives an empty node.
TEST_F(ScriptModel, TextAndErrorNodes) {
  Expect({
      {L"tcText:new('x')", L"error: error in function 'new'.\n     argument #2 is 'string'; '[no object]' expected.\n"},
      {L"local t = tcText('abc', 2) return t:GetText() .. tcText():GetTextStr()", L"ab"},
      // Lengths count characters of the converted text; a length past the
      // end takes the whole text.
      {L"local t = tcText() t:SetTextWithLen('\u00e4\u00f6\u00fc', 2) local a = t:GetText()"
       L" t:SetTextWithLen('ab', 99) return a .. t:GetText()",
       L"\u00e4\u00f6ab"},
      {L"local t = tcText() local ok, s = t:ParseXML('plain', g_pDoc) return tostring(ok) .. ' ' .. s",
       L"true plain"},
      {L"local e = tcErrorNode() e:SetErrorType(PARSEERROR_INVALIDREFERENCE)"
       L" return e:GetErrorType() .. ' ' .. tostring(#e:GetErrorText() > 0) .. ' ' .."
       L" tostring(#e:GetErrorSuggestion() > 0)",
       L"12 true true"},
      {L"tcCDATA:new()", L"error: error in function 'new'.\n     argument #1 is 'class tcCDATA'; 'tcNode' expected.\n"},
      {L"tcCDATA()", L"error: Attempt to call a non-callable object."},
  });
  // A node in a tree is the document's: a delete is refused (the text in
  // the entry's Notes, which take text).
  gCurrentEntry = a;
  // The script itself allocated both nodes, and the delete is still refused: being in the tree
  // decides, not who asked for the node. Both nodes stay under the entry.
  EXPECT_EQ(L"error: delete refused: a node in a tree belongs to the program",
            Run(L"local n = g_pDoc:AllocateElementByID(14) gCurrentEntry:AddChildLast(n)"
                L" local t = g_pDoc:AllocateTextNode() n:AddChildLast(t) t:delete()"));
  // The global would otherwise point into a document that is destroyed with this test, and the
  // next script to read it would reach freed memory.
  gCurrentEntry = nullptr;
}

// Covers both ways to add a reference, by entry ID and by entry, and how numbers from a script are
// converted on the way: IDs of entries are unsigned, IDs of reference types signed.
TEST_F(ScriptModel, CrossReferences) {
  // Looked up by class, so the test does not depend on which ID the default structure gives its
  // cross-reference type.
  const tcElement* refType = doc.GetDTD()->FindElementByClass(NODE_REFERENCES);
  ASSERT_NE(nullptr, refType);
  tcReferences* refs = static_cast<tcReferences*>(doc.AllocateElementByID(refType->GetID()));
  // Once attached, the node belongs to the tree and goes with the document. The entry is in
  // section 0, its target b in the other section.
  a->AddChildLast(refs);
  // The global is typed as a plain node, which is why each script casts it to tcReferences before
  // calling that class's methods.
  gCurrentNode = refs;
  const std::wstring bid = std::to_wstring(b->GetID());
  gCurrentEntry = b;
  // The first case leaves two references: b with type 2, and ID -1, read back as 4294967295, with
  // type 5; so one is of type 5 and index 0 resolves to "mot". The fourth case goes on from there:
  // type 9 for index 0, index 1 removed, which leaves "1 9". The strings behind the c_str() calls
  // are temporaries that last until this statement ends, so the list can't be moved into a
  // variable as it stands.
  Expect({
      {(L"local r = tolua.cast(gCurrentNode, 'tcReferences') r:AddRefEntry(" + bid + L", 2)"
        L" r:AddRefEntry(-1, 5) return r:GetRefEntryID(0) .. ' ' .. r:GetRefEntryID(1) .. ' ' .. r:GetRefType(1)"
        L" .. ' ' .. r:GetNumRefEntriesOfType(5) .. ' ' .. r:GetRefEntry(0):GetLemmaSign()").c_str(),
       (bid + L" 4294967295 5 1 mot").c_str()},
      {L"tolua.cast(gCurrentNode, 'tcReferences'):AddRefEntry(gCurrentEntry)",
       L"error: error in function 'AddRefEntry'.\n     argument #2 is 'tcEntry'; 'number' expected.\n"},
      {L"tolua.cast(gCurrentNode, 'tcReferences'):AddRefEntry(7)",
       L"error: error in function 'AddRefEntry'.\n     argument #3 is '[no object]'; 'number' expected.\n"},
      {L"local r = tolua.cast(gCurrentNode, 'tcReferences') r:SetRefTypeByIndex(0, 9) r:RemoveRefEntryByIndex(1)"
       L" return r:GetNumRefEntries() .. ' ' .. r:GetRefTypeByEntry(r:GetRefEntryID(0))",
       L"1 9"},
      {L"local t = tcRefType(1, 'see') t:SetID(7.9) local u = tcRefType(0, '') u:SetID(-1)"
       L" return t:GetID() .. ' ' .. t:GetName() .. ' ' .. u:GetID()",
       L"7 see -1"},
      {L"tcRefType:new(3)", L"error: error in function 'new'.\n     argument #3 is '[no object]'; 'string' expected.\n"},
  });
  gCurrentNode = nullptr;
  // The entry form of AddRefEntry.
  gCurrentEntry = b;
  gCurrentNode = refs;
  // The entry form needs the type as well. With an entry alone, as in the second case above,
  // neither form matches and the message is that of the ID form, asking for a number.
  EXPECT_EQ(L"true", Run(L"local r = tolua.cast(gCurrentNode, 'tcReferences') r:AddRefEntry(gCurrentEntry, 4)"
                         L" return tostring(r:HasRefEntry(gCurrentEntry:GetID()))"));
  gCurrentNode = nullptr;
  gCurrentEntry = nullptr;
}

// A node takes no ID another node of its document holds (the document
// would find one of them by it, and a reference to either would reach the
// other): the script is told, the node keeps its own. A free ID it takes.
TEST_F(ScriptModel, ANodeTakesNoIDAnotherNodeHolds) {
  gCurrentEntry = a;
  gCurrentNode = b;
  const std::wstring aid = std::to_wstring(a->GetID()), bid = std::to_wstring(b->GetID());
  // The second case shows that the refused change left the old ID in place. The third takes an ID
  // nobody holds and finds the entry by it through its section, so the lookup must follow the
  // change.
  Expect({
      {(L"gCurrentEntry:SetID(" + bid + L")").c_str(),
       (L"error: 'SetID' refused: another node of the document holds the ID " + bid).c_str()},
      {L"return gCurrentEntry:GetID()", aid.c_str()},
      {L"gCurrentEntry:SetID(99999) return gCurrentEntry:GetID() .. ' ' .. g_pDoc:GetSection(0):FindEntryByID(99999):GetLemmaSign()",
       L"99999 word"},
  });
  // The same lookup from the program's side: the new ID leads to the renumbered entry, and the ID
  // that was refused still leads to its first holder.
  EXPECT_EQ(a, doc.FindNodeInTree(99999));
  EXPECT_EQ(b, doc.FindNodeInTree(b->GetID()));
  gCurrentEntry = nullptr;
  gCurrentNode = nullptr;
}

TEST_F(ScriptModel, StructureDefinition) {
  tcDTD* dtd = doc.GetDTD();
  // Both counters are read before the script moves one of them, so the expectations hold whatever
  // the default structure already uses up.
  const uint32_t list = dtd->GetNextListID(), type = dtd->GetNextTypeID();
  // Assigning hands out the current next ID and then advances. With the counter at N the script
  // gets N and N + 1 and finds N + 2 as the next.
  EXPECT_EQ(std::to_wstring(list) + L" " + std::to_wstring(list + 1) + L" " + std::to_wstring(list + 2),
            Run(L"local d = g_pDoc:GetDTD() local x, y = d:AssignListID(), d:AssignListID()"
                L" return x .. ' ' .. y .. ' ' .. d:GetNextListID()"));
  // List and type IDs are counted apart: assigning two list IDs must not move the type counter.
  EXPECT_EQ(type, dtd->GetNextTypeID());
  // The values follow from the arithmetic. A next type ID of -1 is stored as 4294967295, assigned
  // as that, and wraps to 0; 7.9 is cut to 7. Flags 5 with text allowed give 21 (bit 16 added),
  // then 5 again; enabling or clearing 0 changes nothing, and clearing -1 clears every bit. The
  // list goes a, b, then z, a, b after the insert, then z, b, a after the swap, so ID 9 is at
  // index 0.
  Expect({
      {L"local d = tcDTD() d:SetNextTypeID(-1) local n = d:GetNextTypeID() local a = d:AssignTypeID()"
       L" d:SetNextListID(7.9) return n .. ' ' .. a .. ' ' .. d:GetNextTypeID() .. ' ' .. d:GetNextListID()",
       L"4294967295 4294967295 0 7"},
      {L"local e = tcElement(nil) e:SetFlags(5) e:SetAllowPCDATA(true) local x = e:GetFlags()"
       L" e:SetAllowPCDATA(false) local y = e:GetFlags() e:EnableFlags(0) e:ClearFlags(0) local z = e:GetFlags()"
       L" e:ClearFlags(-1) return x .. ' ' .. y .. ' ' .. z .. ' ' .. e:GetFlags()",
       L"21 5 5 0"},
      {L"local at = tcAttribute(nil) at:SetFlags(3) at:ClearFlags(ATTRFLAG_READONLY) local x = at:GetFlags()"
       L" at:EnableFlags(256) return x .. ' ' .. at:GetFlags()",
       L"1 257"},
      {L"local l = tcAttrList('L') l:AddListItem(5, 'a') l:AddListItem(6, 'b', true) l:InsertListItem(0, 9, 'z')"
       L" l:SwopListItems(1, 2) return l:GetItemText(0) .. l:GetItemText(1) .. l:GetItemText(2) .. ' ' .."
       L" l:GetIndexFromID(9) .. ' ' .. tostring(l:GetLabelSet(0))",
       L"zba 0 nil"},
      {L"tcElement(nil):AddChildElementAt(0, tcElement(nil))",
       L"error: error in function 'AddChildElementAt'.\n     argument #4 is '[no object]'; 'number' expected.\n"},
  });
  // A relation is copied: changing the script's record later changes nothing.
  EXPECT_EQ(L"3 3.0 true",
            Run(L"local d = g_pDoc:GetDTD() local e = d:GetElementByID(4) local r = tcChildRelation()"
                L" r.pElement = d:GetElementByID(2) r.eConstraint = CHILD_ZEROORONE r.nFlags = 1"
                L" local n = e:GetNumChildren() e:AddChildElementAt(0, r) r.eConstraint = CHILD_ONE"
                L" local s = e:GetChildIndexByID(2) local f = e:GetChildFlags(s)"
                L" return tostring(e:GetNumChildren() - n + 2) .. ' ' .. tostring(CHILD_ZEROORONE + 0.0) .. ' ' .."
                L" tostring(f == 1 and e:GetChildElement(s) == d:GetElementByID(2))"));
  // Special types: both forms of IsSelected and Unselect.
  EXPECT_EQ(L"true true false true false",
            Run(L"local d = g_pDoc:GetDTD() local at = d:GetElementByID(4):GetAttribute(0) local s = tcSpecialType()"
                L" s:Select(at) local r = {s:IsSelected(4, at:GetID()), s:IsSelected(at)}"
                L" s:Unselect(4, at:GetID()) r[3] = s:IsSelected(at) s:Select(at) r[4] = s:IsSelected(at)"
                L" s:Unselect(at) r[5] = s:IsSelected(4, at:GetID())"
                L" for i = 1, 5 do r[i] = tostring(r[i]) end return table.concat(r, ' ')"));
  // A selection is asked for either by element ID and field ID together or by the field object. A
  // lone number fits neither, and the error is worded for the object form.
  EXPECT_EQ(L"error: error in function 'IsSelected'.\n     argument #2 is 'number'; 'tcAttribute' expected.\n",
            Run(L"tcSpecialType():IsSelected(4)"));
}

// Follows an element type from the script's hands into the structure. From then on the structure
// holds it: it can't be given again, the script can't delete it, and a collection leaves it alone.
TEST_F(ScriptModel, ObjectsGoToTheStructureOnce) {
  tcDTD* dtd = doc.GetDTD();
  const int elements = dtd->GetNumElements();
  // The script sets ID 4, which the entry type already has. AddElement must give the newcomer an
  // ID of its own, which the comparison with 4 checks, while the script's value still means the
  // same object. The field is added to the type first and so comes along with it.
  EXPECT_EQ(L"Gloss true",
            Run(L"local d = g_pDoc:GetDTD() local e = tcElement:new(d) e:SetName('Gloss') e:SetID(4)"
                L" local at = tcAttribute:new(e) at:SetName('lang') e:AddAttribute(at) d:AddElement(e)"
                L" return e:GetName() .. ' ' .. tostring(e:GetID() ~= 4 and d:FindElementByName('Gloss') == e)"));
  // An assertion, because the next line reads through the pointer that FindElementByName returns.
  ASSERT_EQ(elements + 1, dtd->GetNumElements());
  EXPECT_EQ(1, dtd->FindElementByName(L"Gloss")->GetNumAttributes());
  // A second hand-over, a delete of what the structure holds, and a delete
  // of the structure itself are refused; collecting leaves the element.
  Expect({
      {L"local d = g_pDoc:GetDTD() d:AddElement(d:FindElementByName('Gloss'))",
       L"error: the tcElement belongs to the program already"},
      {L"g_pDoc:GetDTD():FindElementByName('Gloss'):delete()",
       L"error: delete refused: an object the script did not make (or handed over) belongs to the program"},
      {L"g_pDoc:GetDTD():delete()",
       L"error: delete refused: an object the script did not make (or handed over) belongs to the program"},
      {L"g_pDoc:GetDTD():Destroy()", L"error: the structure of the open document can't be destroyed"},
      {L"local l = tcAttrList:new('Colours') local s = tcLabelSet:new() s:SetName('fr') s:AddLabel(1, 'rouge')"
       L" l:AddLabelSet(s) l:AddListItem(0, 'red') g_pDoc:GetDTD():AddAttrList(l) collectgarbage()"
       L" local m = g_pDoc:GetDTD():FindListByName('Colours')"
       L" return m:GetLabelSet(0):GetName() .. ' ' .. m:GetNumItems() .. ' ' .. tostring(m:GetID() > 0)",
       L"fr 1 true"},
      {L"local e = tcElement:new(nil) e:delete() return tostring(pcall(function() return e:GetName() end))",
       L"false"},
  });
  // Looked up again after the refusals, the delete attempts and the forced collection in the cases
  // above: none of them may have taken the element type out.
  EXPECT_NE(nullptr, dtd->FindElementByName(L"Gloss"));
}

// The structure of another document the script holds a handle to goes as
// that of its own document: an element type deleted takes its nodes with
// it and a field deleted its values (no node is left of a type the
// structure no longer has), and the structure itself is not destroyed.
TEST_F(ScriptModel, AnotherDocumentsStructureChangesAsItsOwn) {
  tcDocument other;
  other.CreateDefaultPlovDTD();
  other.CreateDoc(L"other");
  // The entry gets one of each thing that must disappear: a value for the new field and a child
  // node of the new element type.
  tcEntry* entry = NewEntry(other.GetDictionary()->AddLanguage(L"German"), L"Wort", other);
  tcElement* gloss = other.GetDTD()->AddElement(L"Gloss");
  tcAttribute* note = other.GetDTD()->GetElementByID(4)->AddAttribute(L"Note");
  entry->SetAttributeS(note, L"kept?");
  entry->AddChildLast(other.AllocateElement(gloss));
  // Taken now because the script deletes both definitions below. From then on the pointers must
  // not be used, and the checks go by ID.
  const uint32_t glossID = gloss->GetID(), noteID = note->GetID();
  const int elements = other.GetDTD()->GetNumElements();
  {
    // Within this block g_pDoc means the second document, and the script saves it in a global. The
    // scope then ends, so the calls below reach it through the kept handle while the fixture's
    // document is the scripts' own again.
    const tcScriptDocumentScope scope(&other);
    ASSERT_EQ(L"", Run(L"other = g_pDoc"));
  }
  // The refusal covers any open document, not just the one g_pDoc names. The element count is
  // compared afterwards to show that nothing was emptied before the error.
  EXPECT_EQ(L"error: the structure of the open document can't be destroyed", Run(L"other:GetDTD():Destroy()"));
  EXPECT_EQ(elements, other.GetDTD()->GetNumElements());
  // Both definitions are removed through the structure alone, without touching the entry. The
  // script's last step drops the global, since the second document goes at the end of this test
  // while the Lua state lives on.
  EXPECT_EQ(L"", Run(L"local d = other:GetDTD() d:DeleteElement(d:FindElementByName('Gloss'))"
                     L" local e = d:GetElementByID(4) e:DeleteAttribute(e:FindAttributeByName('Note')) other = nil"));
  EXPECT_EQ(nullptr, other.GetDTD()->GetElementByID(glossID));
  std::vector<tcNode*> left;
  // Searches the whole tree by the ID the type had, so a node left anywhere would be found, not
  // just one under this entry.
  other.GetDocumentRoot()->FindDescendantsOfElementType(glossID, left);
  EXPECT_TRUE(left.empty()) << "a node of the deleted element type is left in the document";
  EXPECT_FALSE(entry->GetStoredValue(noteID)) << "a value of the deleted field is left in the entry";
}

// A cross-reference type of the open document goes only while no
// cross-reference of it remains in an entry: one that is used is refused
// and stays, with the references; once they are gone, it goes. A
// structure no document has deletes it at once.
TEST_F(ScriptModel, ACrossReferenceTypeInUseIsNotDeleted) {
  tcDTD* dtd = doc.GetDTD();
  const tcElement* refType = dtd->FindElementByClass(NODE_REFERENCES);
  ASSERT_NE(nullptr, refType);
  const uint32_t used = static_cast<uint32_t>(dtd->AddNewRefType(L"see")->GetID());
  const uint32_t unused = static_cast<uint32_t>(dtd->AddNewRefType(L"compare")->GetID());
  auto* refs = static_cast<tcReferences*>(doc.AllocateElementByID(refType->GetID()));
  a->AddChildLast(refs);
  // Two references of the same type in one node, one of them to the entry that holds it. Both
  // count, which gives the "2 cross-references" of the message.
  refs->AddRefEntry(b->GetID(), used);
  refs->AddRefEntry(a->GetID(), used);
  // Cleared after the setup, so that the mark shows the effect of the deletes alone: still 0 after
  // the refused one, 1 after the one that goes through.
  doc.m_cRefTypesChanged = 0;
  const std::wstring del = L"g_pDoc:GetDTD():DeleteCrossRefType(";
  EXPECT_EQ(L"error: the cross-reference type \"see\" can't be deleted: 2 cross-references are of that type",
            Run(del + std::to_wstring(used) + L")"));
  EXPECT_NE(nullptr, dtd->GetCrossRefTypeByID(static_cast<int>(used)));
  EXPECT_EQ(2, refs->GetNumRefEntries());
  EXPECT_EQ(0, doc.m_cRefTypesChanged) << "a refused delete marked the types changed";
  EXPECT_EQ(L"", Run(del + std::to_wstring(unused) + L")"));
  EXPECT_EQ(nullptr, dtd->GetCrossRefTypeByID(static_cast<int>(unused)));
  EXPECT_EQ(1, doc.m_cRefTypesChanged);
  gCurrentNode = refs;
  // Index 1 is removed before index 0, because removing the first would move the second down to
  // its place. With both gone, the very call that was refused above succeeds.
  EXPECT_EQ(L"", Run(L"local r = tolua.cast(gCurrentNode, 'tcReferences') r:RemoveRefEntryByIndex(1)"
                     L" r:RemoveRefEntryByIndex(0) " + del + std::to_wstring(used) + L")"));
  gCurrentNode = nullptr;
  EXPECT_EQ(nullptr, dtd->GetCrossRefTypeByID(static_cast<int>(used)));
  // A structure of no document, and a type it lacks.
  EXPECT_EQ(L"1 0", Run(L"local d = tcDTD:new() d:AddNewRefType('x') local n = d:GetNumCrossRefTypes()"
                        L" d:DeleteCrossRefType(d:GetCrossRefTypeByIndex(0):GetID()) d:DeleteCrossRefType(77)"
                        L" local m = d:GetNumCrossRefTypes() d:delete() return n .. ' ' .. m"));
}

TEST_F(ScriptModel, StylesAndOrders) {
  // The document takes the set over and frees it. It is made the current one because the scripts
  // reach it through GetCurrentStyles().
  doc.AddStyleSet(new tcStyles(L"Plain"));
  doc.SetCurrentStyleSet(0);
  tcStyles* styles = doc.GetCurrentStyles();
  ASSERT_NE(nullptr, styles);
  tcElement* gloss = doc.GetDTD()->AddElement(L"Gloss");
  // The style is tied to the element type by ID. The scripts ask for it by the type's name,
  // "Gloss", so both must exist before the cases run.
  styles->AddStyle(new tcStyleElement(static_cast<int32_t>(gloss->GetID())));
  // An indent of 0.1 comes back as 0.10000000149012 because it is held in single precision; 1.5 is
  // exact. GetTableBorder() gives a read-only border and TableBorder() one that can be changed,
  // and GetColour accepts just the latter. In the order case the child sits at index 0 and the
  // text item added after it at 1, and a field that isn't there gives -1.
  Expect({
      {L"local s = tcStyleElement() s:SetIndent(0.1) s:SetFontSize(1.5) s:SetBold(STYLE_INHERIT)"
       L" return s:GetIndent() .. ' ' .. s:GetFontSize() .. ' ' .. s:GetBold() .. ' ' .. s:GetType()",
       L"0.10000000149012 1.5 -1 0"},
      {L"local s = tcStyleAttribute() s:TableBorder():SetWidth(2) return s:GetTableBorder():GetWidth() .. ' ' .."
       L" tostring(s:SetTableHeadings('H')) .. ' ' .. s:TableBorder():SetColour('00FF00')",
       L"2.0 H 00FF00"},
      {L"tcStyleElement():GetTableBorder():GetColour()",
       L"error: error in function 'GetColour'.\n     argument #1 is 'const tcBorder'; 'tcBorder' expected.\n"},
      {L"local st = g_pDoc:GetCurrentStyles() return tolua.type(st:GetStyle(0)) .. ' ' .."
       L" tolua.type(st:FindElementStyleByName('Gloss')) .. ' ' .. tostring(st:FindElementStyleByName('None'))",
       L"tcStyle tcStyleElement nil"},
      {L"local o = g_pDoc:GetCurrentStyles():GetOrder() o:AddElementOrderPCDATA(g_pDoc:GetDTD():GetElementByID(4))",
       L"error: error in function 'AddElementOrderPCDATA'.\n     argument #3 is '[no object]'; 'boolean' expected.\n"},
      {L"local o = g_pDoc:GetCurrentStyles():GetOrder() local d = g_pDoc:GetDTD() local g = d:FindElementByName('Gloss')"
       L" local it = o:AddElementOrderChild(g, d:GetElementByID(4)) local h = o:AddElementOrderChild(d:GetElementByID(4), g, false)"
       L" local eo = o:GetOrderElement(g) local oe = tolua.cast(eo:GetOrderItem(0), 'tcOrderElement')"
       L" eo:AddOrderItem(tcOrderPCDATA:new())"
       L" return tostring(it:IsVisible()) .. tostring(h:IsVisible()) .. ' ' .. tcOrderPCDATA():GetType() .. ' ' .."
       L" tostring(oe:GetElement() == d:GetElementByID(4)) .. ' ' .. eo:FindIndexPCDATA() .. ' ' .. eo:FindIndexAttribute(999)",
       L"truefalse 2 true 1 -1"},
  });
  // A style the set removes goes dead in the script.
  EXPECT_EQ(L"error: error in function 'GetBold'.\n     argument #1 is 'deleted tcStyleElement'; 'const tcStyle' expected.\n",
            Run(L"local st = g_pDoc:GetCurrentStyles() local s = st:FindElementStyleByName('Gloss')"
                L" st:RemoveElementCompletely(g_pDoc:GetDTD():FindElementByName('Gloss')) return s:GetBold()"));
}

// A Lua state may be used by one thread at a time, so a handler written in Lua can't simply run
// where the event was triggered. The global counter shows when each call really happened.
TEST_F(ScriptModel, EventHandlersRunOnTheGuiThread) {
  tcEventReemit evt("Test");
  Run(L"calls = 0 function fn(e) calls = calls + 1 end");
  // On the GUI thread the handler runs within Trigger, so the count is 1 before the script goes
  // on. The handler was added for the owner nil, and nil is what removes it.
  EXPECT_EQ(L"fn 1", Run(L"local e = Evt_LemmaInserted local n = e:AddLuaHandler(nil, 'fn') e:Trigger(nil, nil)"
                         L" e:RemoveLuaHandler(nil) return n .. ' ' .. math.tointeger(calls)"));
  // A trigger on another thread queues the call for the GUI thread.
  Evt_LemmaInserted.AddLuaHandler(nullptr, L"fn");
  // The join makes sure that the trigger is over before the count is read. That the count is then
  // still 1 shows the call waiting in the queue and not merely running late.
  std::thread worker([] { Evt_LemmaInserted.Trigger(nullptr, nullptr); });
  worker.join();
  EXPECT_EQ(L"1", Run(L"return math.tointeger(calls)"));
  // Returns how many calls it delivered: exactly the one the worker queued. The handler must stay
  // registered until here, so it is removed after this.
  EXPECT_EQ(1u, tlDeliverQueuedEventCalls());
  EXPECT_EQ(L"2", Run(L"return math.tointeger(calls)"));
  Evt_LemmaInserted.RemoveLuaHandler(nullptr);
  // A handler's error is logged, never raised into the trigger.
  EXPECT_EQ(L"ok", Run(L"function bad() error('boom') end Evt_LemmaInserted:AddLuaHandler(nil, 'bad')"
                       L" Evt_LemmaInserted:Trigger(nil, nil) Evt_LemmaInserted:RemoveLuaHandler(nil) return 'ok'"));
  // A freezer made with new holds across collections until delete; a
  // suppression taken through a method is given back when the run ends.
  EXPECT_EQ(L"true", Run(L"fz = tcEventFreezer:new(Evt_LemmaInserted) collectgarbage() collectgarbage() return 'true'"));
  // Checked after the run that made the freezer has ended, so neither the collections nor the end
  // of the run may have released it.
  EXPECT_TRUE(Evt_LemmaInserted.IsFrozen());
  Run(L"fz:delete() fz = nil");
  EXPECT_FALSE(Evt_LemmaInserted.IsFrozen());
  // The script allows once more than it suppressed and then ends with a suppression still
  // standing. The event must come out unsuppressed all the same, or later tests would lose its
  // triggers.
  EXPECT_EQ(L"true", Run(L"Evt_LemmaInserted:Suppress() Evt_LemmaInserted:Allow() Evt_LemmaInserted:Allow()"
                         L" Evt_LemmaInserted:Suppress() return 'true'"));
  EXPECT_FALSE(Evt_LemmaInserted.IsSuppressed());
  // This method wants a native handler procedure, and nil does not pass for one. Lua functions go
  // through AddLuaHandler by name.
  EXPECT_EQ(L"error: error in function 'AddHandler'.\n     argument #3 is 'nil'; 'kwPROC_EVENTHANDLER' expected.\n",
            Run(L"tcEventReemit('x'):AddHandler(nil, nil)"));
}

// Every event a script reaches takes, from a script's Trigger, only what its
// handlers read: an object of another type is refused with the event, the
// argument and both types named, before any handler runs; the right type
// (or nil) still reaches them.
TEST_F(ScriptModel, ScriptTriggersGiveEachEventWhatItsHandlersTake) {
  tcDTD* dtd = doc.GetDTD();
  tcElement* element = dtd->GetElementByID(4);
  tcAttribute* attribute = nullptr;
  // IDs can have gaps and an element type may have no fields, so both are passed over until a
  // first field is found. The bound ends the search if there is none, and the assertion below then
  // stops the test.
  for (uint32_t id = 1; !attribute && id < 200; ++id)
    if (tcElement* e = dtd->GetElementByID(id)) attribute = e->GetAttribute(0);
  ASSERT_TRUE(element && attribute);
  tcAttrList* list = dtd->GetList(0);
  ASSERT_NE(nullptr, list);
  tcLabelSet* labels = dtd->AddLabelSet(list, L"labels");
  tcEntity* entity = dtd->AddEntity(L"ent", L"value");
  ASSERT_TRUE(labels && entity);
  // Keyed by the type names that events give for their parameters. An event that takes a type not
  // listed here makes right.at() throw below, so a new parameter type needs an entry of its own.
  const std::map<std::string, void*> right = {
      {"tcDocument", &doc},  {"tcNode", a},      {"tcEntry", a},           {"tcLanguage", secA},
      {"tcElement", element}, {"tcAttribute", attribute}, {"tcEntity", entity}, {"tcAttrList", list},
      {"tcLabelSet", labels}, {"tcDTD", dtd}};
  // Publishes a program object under a global name with the given script type. lua_setglobal pops
  // the value again, so the stack is left as it was.
  auto setGlobal = [](const char* name, void* p, const char* type) {
    tlPushObject(g_pLua, p, type);
    lua_setglobal(g_pLua, name);
  };
  for (const auto& kv : right) setGlobal(("right_" + kv.first).c_str(), kv.second, kv.first.c_str());
  // The wrong objects: a text node where an entry or a section is read (a
  // node, but not of the kind), an entry where nothing a script holds is, a
  // list of numbers where any other
  // object is.
  ASSERT_EQ(L"ok", Run(L"wrong_node = tcText('x', 1) return wrong_node and 'ok'"));
  // A local object behind a script global: the global has to be cleared before this function
  // returns, which the last line does.
  std::vector<int> numbers;
  setGlobal("wrong_other", &numbers, "vector_int_");
  setGlobal("wrong_nothing", a, "tcEntry");

  int checked = 0;
  for (const tsNamedEvent& named : tGetNamedEvents()) {
    // Events without a global in the scripts can't be named in a script and are left out, of the
    // final count too.
    if (!named.scriptGlobal) continue;
    SCOPED_TRACE(named.name);
    const tsEventParams* params = named.event->GetParams();
    ASSERT_NE(nullptr, params);
    tsEventCount heard;
    // The address of the counter is the key the handler is registered under, and the counter is
    // new for each event, so what it hears belongs to this event alone.
    named.event->AddHandler(&heard, CountEvent);
    const std::wstring evt = tFromUTF8(named.name);
    const char* const wanted[2] = {params->p1, params->p2};
    // One argument at a time is wrong and the other nil, so the message must blame the right
    // position.
    for (int i = 0; i < 2; ++i) {
      const std::string want = wanted[i];
      // An empty type name means that the event takes nothing there, so even a genuine entry is
      // wrong. For an entry or a section the wrong object is a text node, which shares their base
      // class and would slip past a check for mere nodes.
      const std::wstring wrong = want.empty() ? L"wrong_nothing"
                                 : (want == "tcEntry" || want == "tcLanguage") ? L"wrong_node"
                                                                             : L"wrong_other";
      const std::wstring args = i == 0 ? wrong + L", nil" : L"nil, " + wrong;
      const std::wstring outcome = Run(L"" + evt + L":Trigger(" + args + L")");
      // Stops before the name of the offending type, so it is searched for as a part of the
      // outcome. For the second argument of Evt_NodeInserted it reads "'Trigger' refused:
      // Evt_NodeInserted takes tcNode or nil as its second argument, not ".
      const std::wstring expect = L"'Trigger' refused: " + evt + L" takes " +
                                  (want.empty() ? L"nil" : tFromUTF8(want) + L" or nil") + L" as its " +
                                  (i == 0 ? L"first" : L"second") + L" argument, not ";
      EXPECT_NE(std::wstring::npos, outcome.find(expect)) << tToUTF8(outcome);
      EXPECT_EQ(0, heard.n) << "argument " << i + 1;
    }
    // The right types, or nil where nothing is taken, reach the handler as given.
    auto rightArg = [](const std::string& want) { return want.empty() ? std::wstring(L"nil") : L"right_" + tFromUTF8(want); };
    // Built from the same parameter names: "tcNode" becomes the global right_tcNode, an empty name
    // becomes nil. A count of 1 after it proves that the refused triggers above reached no handler
    // and this one did so once.
    EXPECT_EQ(L"ok", Run(L"" + evt + L":Trigger(" + rightArg(wanted[0]) + L", " + rightArg(wanted[1]) + L") return 'ok'"));
    EXPECT_EQ(1, heard.n);
    // Compares addresses: the handler must get the very object behind the global, or null where
    // the event takes nothing.
    EXPECT_EQ(*wanted[0] ? right.at(wanted[0]) : nullptr, heard.p1);
    EXPECT_EQ(*wanted[1] ? right.at(wanted[1]) : nullptr, heard.p2);
    // Must come before the iteration ends, since the event outlives the counter it would otherwise
    // still write to.
    named.event->RemoveHandler(&heard);
    ++checked;
  }
  // Pins the number of events that scripts can name, so that the loop can't pass by checking too
  // few. Adding or removing such an event means changing this number.
  EXPECT_EQ(38, checked);

  // A document's script is held to the same; a script's own event takes any object.
  tsEventCount heard;
  Evt_NodeInserted.AddHandler(&heard, CountEvent);
  // Switched on around this one run so that the script gets as far as Trigger. The setting is
  // global and is switched back at once, before any check, so that later tests don't inherit it.
  tcLuaTrust::SetTrustAllDocuments(true);
  std::wstring r;
  // A result other than 0 means that the script failed; the message is then in r. A structure is
  // offered where a node is taken.
  EXPECT_NE(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"/data/a.nomyra"),
                                         L"Evt_NodeInserted:Trigger(nil, g_pDoc:GetDTD())", r, "main", 0));
  tcLuaTrust::SetTrustAllDocuments(false);
  EXPECT_NE(std::wstring::npos, r.find(L"Evt_NodeInserted takes tcNode or nil as its second argument, not tcDTD"))
      << tToUTF8(r);
  EXPECT_EQ(0, heard.n);
  Evt_NodeInserted.RemoveHandler(&heard);
  // Both objects that were refused above are accepted here, because an event the script makes has
  // no declared parameters to hold them against.
  EXPECT_EQ(L"1", Run(L"n = 0 function own() n = n + 1 end local e = tcEventReemit('own') e:AddLuaHandler(nil, 'own')"
                      L" e:Trigger(wrong_other, wrong_node) return math.tointeger(n)"));
  // An event's handlers go only to one whose handlers take the same.
  EXPECT_NE(std::wstring::npos, Run(L"Evt_NodeInserted = Evt_EntryChanged")
                                    .find(L"Evt_NodeInserted cannot take the handlers of Evt_EntryChanged"));
  EXPECT_EQ(L"ok", Run(L"Evt_ElementAdded = Evt_ElementRenamed return 'ok'"));
  // These globals refer to the test's document or its local list, both about to go, while the Lua
  // state stays open for the next test.
  Run(L"right_tcNode = nil right_tcEntry = nil wrong_nothing = nil wrong_other = nil");
}

TEST_F(ScriptModel, Sorting) {
  gCurrentEntry = a;
  // The row case shows a value read live: its field is the lemma sign, so it gives "word", then
  // "other" once the entry changed, without being set again. That case leaves the entry renamed
  // for the rest of the list. A method's ID is the same each time it is asked for, and the last
  // case passes an object that is no configuration block, which is refused before it is read.
  Expect({
      {L"local x, y, z = tcSortedEntry(gCurrentEntry, 'v'), tcSortedEntry(gCurrentEntry), tcSortedEntry()"
       L" return x:GetEntry():GetLemmaSign() .. tostring(y:GetEntry() == gCurrentEntry) .. tostring(z:GetEntry())",
       L"wordtruenil"},
      {L"tcSortedEntry(5)", L"error: error in function 'new'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
      // A row whose value lies on its node reads it from there, before any
      // GetVal and after the value changed; a row made with a text holds
      // that text, a row with neither holds none.
      {L"local r = tcSortedEntry(gCurrentEntry)"
       L" r:SetValAttr(gCurrentEntry, gCurrentEntry:GetElement():FindAttributeByID(1))"
       L" local before = r.szCachedVal gCurrentEntry:SetLemmaSign('other') local ok, v = r:GetVal('')"
       L" return before .. ' ' .. r.szCachedVal .. ' ' .. tostring(ok) .. ' ' .. v .. ' '"
       L" .. tcSortedEntry(gCurrentEntry, 'own').szCachedVal .. ' [' .. tcSortedEntry().szCachedVal .. ']'",
       L"word other true other own []"},
      {L"local m = tcSortMethod() m:SetSort(nil) local g1, g2 = m:GetID(), m:GetID()"
       L" return tostring(m:GetSort()) .. ' ' .. tostring(g1 == g2) .. ' ' .. tostring(m:GetCfgData())",
       L"nil true nil"},
      {L"local m = tcSortMethod() m:InitUsingCfgData(m, 4)",
       L"error: a configuration block must be nil or one that GetCfgData gave, with at most its size"},
  });
  gCurrentEntry = nullptr;
}

TEST_F(ScriptModel, Properties) {
  // select('#', ...) counts results: the binding returns the reference parameters after the
  // method's own result, so AddProperty gives 3, 4 or 5 values depending on the form called.
  // Integers are unsigned, so -1 reads as 4294967295. The last case needs the first, which made
  // 'c' a password: after a value is set, each of the five ways to read it gives an empty string,
  // and just the metatype, 7, shows.
  Expect({
      {L"local p = g_pDoc:GetProperties() return select('#', p:AddProperty(tTYPE_INTEGER, '/T', 'a')) .. ' ' .."
       L" select('#', p:AddProperty(tTYPE_STRING, '/T', 'b', 'x')) .. ' ' .."
       L" select('#', p:AddProperty(tTYPE_STRING, '/T', 'c', 'x', 'd', tMETATYPE_PASSWORD))",
       L"3 4 5"},
      {L"g_pDoc:GetProperties():AddProperty(tTYPE_STRING, '/T', 'c', 'x', 'd', 'z')",
       L"error: error in function 'AddProperty'.\n     argument #5 is 'string'; '[no object]' expected.\n"},
      {L"local p = g_pDoc:GetProperties() p:SetInt('/T', 'a', -1) local v = p:GetInt('/T', 'a', 0)"
       L" return string.format('%d', v) .. ' ' .. select('#', p:GetString('/T', 'b', '')) .. ' ' .."
       L" select('#', p:GetStringS('/T', 'b', '')) .. ' ' .. select('#', p:SetBool('/T', 'z', true))",
       L"4294967295 4 1 2"},
      {L"local p = g_pDoc:GetProperties() p:SetString('/T', 'c', 'secret') local i = p:FindPropertyIndex('/T', 'c')"
       L" return '[' .. p:GetString('/T', 'c', '') .. p:GetStringS('/T', 'c', '') .. p:GetValue('/T', 'c', '') .."
       L" p:GetPropertyValue(i) .. p:GetProperty(i):GetValue() .. ']' .. p:GetPropertyVar(i):GetMetatype()",
       L"[]7"},
  });
}

TEST_F(ScriptModel, MatchesAndUtilities) {
  // Positions count from 0: in 'xaby' the match "ab" starts at 1, and its first group is "b". In
  // the second case "false-11" is three results run together: not matched, position -1, and one
  // value returned by AddSubmatch. A submatch is handed out read-only, so Init on it is refused.
  Expect({
      {L"local v = tRegSearch('xaby', 'a(b)') local m = v[0] return tostring(m:Matched()) .. m:GetPos() .. ' ' .."
       L" m:GetStrW() .. ' ' .. m:GetSubmatch(1):GetStrW() .. ' ' .. tostring(tRegSearch('x', 'y'):size())",
       L"true1 ab b 0"},
      {L"local v = tRegSearch('xab', 'a(b)') local m = v[0] m:Init(-1, 0, 'q') local r = tostring(m:Matched()) .."
       L" m:GetPos() .. select('#', m:AddSubmatch(0, 1, 'q')) return r",
       L"false-11"},
      {L"local v = tRegSearch('xab', 'a(b)') v[0]:GetSubmatch(0):Init(0, 0, '')",
       L"error: error in function 'Init'.\n     argument #1 is 'const tcMatch'; 'tcMatch' expected.\n"},
      {L"local c, a = tcFetch:Fetch('file:///etc/passwd') return '[' .. c .. '] ' .. a",
       L"error: 'Fetch' refused \"file:///etc/passwd\": only http and https addresses are fetched"},
      {L"return select('#', tcSleep:MilliSleep(0)) .. tostring(SleepMark())", L"0true"},
  });
  // The mark was true inside the last script above; left set after the run, it would make the
  // program's own sleeps look like a script's.
  EXPECT_FALSE(tcSleep::IsCalledFromScript());
}

TEST_F(ScriptModel, FetchAnHttpAddress) {
  // A proxy named in the environment would draw the requests away from the local server. The
  // variables are removed for the whole process and not put back.
  for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    unsetenv(v);
  tcTestContext context;
  context.UseSettings();
  tSetSystemProxy(std::wstring());
  // Comes after the environment, the settings and the system proxy have been arranged, so that the
  // connection starts out from those.
  tResetConnectionOptions();
  tcLoopbackServer server([](const tsHttpRequest& r) {
    // The length is given explicitly because the text holds a zero character, which would end it
    // early. The script must receive just the part before it, "ab".
    if (r.target == "/zero") return tcLoopbackServer::Answer(200, std::string("ab\0cd", 5), "text/plain");
    if (r.target == "/missing") return tcLoopbackServer::Answer(404, "gone");
    return tcLoopbackServer::Answer(200, "hello", "text/plain");
  });
  const std::wstring base = tFromUTF8(server.Base());
  // Fetch returns the content and the address, hence the count of 2; within a concatenation Lua
  // keeps the first alone. The 404 answer has the body "gone", yet the script gets an empty
  // string, which is why the expected text ends with the bar.
  EXPECT_EQ(L"hello|" + base + L"/x 2|ab|",
            Run(L"local c, a = tcFetch:Fetch('" + base + L"/x') local n = select('#', tcFetch:Fetch('" + base +
                L"/x')) return c .. '|' .. a .. ' ' .. n .. '|' .. tcFetch:Fetch('" + base + L"/zero') .. '|' .."
                L" tcFetch:Fetch('" + base + L"/missing')"));
  // Done while the test context still exists, so that options set up under it are not carried into
  // the tests that follow.
  tResetConnectionOptions();
}

}  // namespace
