// Every node has one owner, whatever a script hands where: two documents
// open at once, a script giving one's root, nodes or clipboard to the other,
// to its own tree, or using what a closed document held. Each bad argument
// is refused with the script told why, both documents keep their trees, and
// closing them frees each node once (the sanitizer build reports a node
// freed twice or used after it went). A node also goes only where the
// tree has a place for its kind and type: the tree keeps the shape the
// program makes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fendcore/base/Text.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/script/Binding.h"
#include "fendcore/script/Lua.h"
#include "lua/LuaAPI.h"
#include "lua/ScriptRun.h"

namespace {

std::unique_ptr<tcDocument> g_pA, g_pB;
tcIO g_IOB;

int PushDocA(lua_State* L) {
  tlPushUserType(L, g_pA.get(), "tcDocument");
  return 1;
}
int PushDocB(lua_State* L) {
  tlPushUserType(L, g_pB.get(), "tcDocument");
  return 1;
}
int PushIOB(lua_State* L) {
  tlPushUserType(L, &g_IOB, "tcIO");
  return 1;
}

// A document of one section holding one entry of that headword.
std::unique_ptr<tcDocument> MakeDocument(const wchar_t* headword) {
  auto doc = std::make_unique<tcDocument>();
  doc->CreateDefaultPlovDTD();
  doc->CreateDoc(headword);
  tcLanguage* section = doc->GetDictionary()->AddLanguage(L"English");
  tcEntry* entry = static_cast<tcEntry*>(doc->AllocateElementByID(4));
  entry->SetLemmaSign(headword);
  section->InsertEntry(entry);
  return doc;
}

// The document's headwords, the way a reader of its tree finds them.
std::wstring Headwords(const tcDocument* doc) {
  std::wstring out;
  const tcDictionary* root = doc->GetDictionary();
  for (int s = 0; root && s < root->GetNumSections(); ++s)
    for (int i = 0; i < root->GetSection(s)->GetNumEntries(); ++i)
      out += root->GetSection(s)->GetEntry(i)->GetLemmaSignL() + L";";
  return out;
}

class ScriptOwnership : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(1, tInitLuaAPI());
    tlBeginModule(g_pLua, nullptr);
    tlBindFunction(g_pLua, "DocA", PushDocA);
    tlBindFunction(g_pLua, "DocB", PushDocB);
    tlBindFunction(g_pLua, "IOB", PushIOB);
    tlEndModule(g_pLua);
  }
  void SetUp() override { Open(); }
  void TearDown() override {
    Close();
    g_IOB.DetachDoc();
  }
  static void Open() {
    g_pA = MakeDocument(L"alpha");
    g_pB = MakeDocument(L"beta");
    g_IOB.AttachDoc(g_pB.get());
  }
  // Both documents close, each freeing its own tree, and the script's
  // values go.
  static void Close() {
    g_IOB.DetachDoc();
    g_pB.reset();
    g_pA.reset();
    scripttest::Run(L"collectgarbage() collectgarbage()");
  }
};

// A script's E: the first entry of the document;
// S: a new Sense last in it.
const std::wstring kFirst =
    L"local function E(d) return d:GetSection(0):GetEntry(0) end\n"
    L"local function S(d) local n = d:AllocateElementByID(5) E(d):AddChildLast(n) return n end\n";

TEST_F(ScriptOwnership, ANodeAnotherOwnerHoldsIsRefusedAndBothDocumentsKeepTheirTrees) {
  const std::wstring another = L"refused: the node belongs to another document";
  struct Case {
    std::wstring what, script, expect;
  };
  std::vector<Case> cases = {
      {L"another document's root as root", L"DocB():SetDictionary(DocA():GetDictionary())",
       L"'SetDictionary' " + another},
      {L"another document's root by the node setter", L"DocB():SetDocumentRoot(DocA():GetDocumentRoot())",
       L"'SetDocumentRoot' " + another},
      {L"another document's root through an IO", L"IOB():SetDictionary(DocA():GetDictionary())",
       L"'SetDictionary' " + another},
      {L"a section as root", L"DocB():SetDocumentRoot(DocB():GetSection(0))",
       L"'SetDocumentRoot' refused: a document's root is a dictionary root"},
      {L"another document's entry as root", L"DocB():SetDocumentRoot(E(DocA()))",
       L"'SetDocumentRoot' refused: a document's root is a dictionary root"},
      {L"no root", L"DocB():SetDictionary(nil)", L"'SetDictionary' refused: a document's root is a dictionary root"},
      {L"the clipboard's copy of the root as root",
       L"local b = DocB() b:CopyNode(b:GetDictionary()) b:SetDocumentRoot(b:GetClipboard())",
       L"'SetDocumentRoot' refused: the node belongs to a tree or a clipboard already"},
      {L"a copy of another document's node onto the clipboard", L"DocB():CopyNode(DocA():GetDictionary())",
       L"'CopyNode' " + another},
      {L"another document's entry cut", L"DocB():Cut(E(DocA()))", L"'Cut' " + another},
      {L"another document's entry deleted", L"DocB():DeleteTreeFromDoc(E(DocA()))", L"'DeleteTreeFromDoc' " + another},
      {L"another document's entry freed", L"DocB():DeleteTreeFromMem(E(DocA()))", L"'DeleteTreeFromMem' " + another},
      {L"another document's root freed", L"DocB():DeleteTreeFromMem(DocA():GetDictionary())",
       L"'DeleteTreeFromMem' " + another},
      {L"the document's own root freed", L"DocA():DeleteTreeFromMem(DocA():GetDictionary())",
       L"'DeleteTreeFromMem' refused: a document's root stays while the document lives"},
      {L"the clipboard put into a tree", L"local b = DocB() b:CopyNode(E(b)) E(b):AddChildLast(b:GetClipboard())",
       L"a document's clipboard can't be put under another node"},
      {L"the clipboard inserted into a section",
       L"local b = DocB() b:CopyNode(E(b)) b:GetSection(0):InsertEntry(tolua.cast(b:GetClipboard(), 'tcEntry'))",
       L"a document's clipboard can't be put under another node"},
      {L"the clipboard deleted", L"local b = DocB() b:CopyNode(E(b)) b:GetClipboard():delete()",
       L"delete refused: a node in a tree belongs to the program"},
      {L"another document's root under a node", L"E(DocB()):AddChildLast(DocA():GetDictionary())",
       L"a document's root can't be put under another node"},
      {L"another document's entry pruned", L"tPruneEmptyNodeBranches(DocB(), E(DocA()))",
       L"'tPruneEmptyNodeBranches' " + another},
      {L"another document's entry replaced",
       L"tDoReplaceNode(DocB(), E(DocA()), DocB():GetDTD():GetElementByID(4))", L"'tDoReplaceNode' " + another},
      {L"another document's entry marked changed", L"tNodeModified(DocB(), E(DocA()), true, true)",
       L"'tNodeModified' " + another},
      {L"markup parsed with another document", L"E(DocA()):ParseXML('<x/>', DocB(), 0)", L"'ParseXML' " + another},
      {L"homonyms combined with another document", L"tCombineHomonyms(DocA():GetSection(0), DocB())",
       L"'tCombineHomonyms' " + another},
      {L"another document's entry restored by an IO", L"IOB():Restore(E(DocA()))", L"'Restore' " + another},
      {L"another document's entry loaded by an IO", L"IOB():LoadEntry(E(DocA()), false)", L"'LoadEntry' " + another},
      {L"another document's entry in a list loaded by an IO",
       L"local v = vector_tcNode__() v:push_back(E(DocB())) v:push_back(E(DocA()))"
       L" IOB():LoadEntries(v, false, nil, false, false, true)",
       L"'LoadEntries' " + another},
      {L"a root its document destroyed",
       L"local r = DocA():GetDictionary() DocA():Destroy() DocB():SetDictionary(r)", L"deleted"},
      {L"a section its document destroyed", L"local s = DocA():GetSection(0) DocA():Destroy() return s:GetName()",
       L"deleted"},
  };
  // Nodes of a kind or type the parent's has no place for, each by a route
  // that puts a node under another.
  const std::wstring root = L"a dictionary root", section = L"a section", entry = L"an entry";
  const std::wstring place = L" has no place for ";
  struct {
    std::wstring where, what, parent, child, call;
  } const places[] = {
      {root, root, L"DocB():GetDictionary()", L"tcDictionary()", L"AddChildLast"},
      {root, entry, L"DocB():GetDictionary()", L"tcEntry()", L"AddChildLast"},
      {root, L"a node of the type Sense", L"DocB():GetDictionary()", L"DocB():AllocateElementByID(5)",
       L"AddChildLast"},
      {section, root, L"DocB():GetSection(0)", L"tcDictionary()", L"AddChildLast"},
      {section, section, L"DocB():GetSection(0)", L"tcLanguage()", L"AddChildLast"},
      {section, L"a node of the type Sense", L"DocB():GetSection(0)", L"DocB():AllocateElementByID(5)",
       L"AddChildOrdered"},
      {section, L"a text node", L"DocB():GetSection(0)", L"DocB():AllocateTextNode()", L"AddChildLast"},
      {entry, root, L"E(DocB())", L"tcDictionary()", L"AddChildLast"},
      {entry, section, L"E(DocB())", L"tcLanguage()", L"AddChildLast"},
      {entry, entry, L"E(DocB())", L"tcEntry()", L"AddChildOrdered"},
      {entry, L"a node of the type Example", L"E(DocB())", L"DocB():AllocateElementByID(9)", L"AddChildLast"},
      {entry, L"a text node", L"E(DocB())", L"DocB():AllocateTextNode()", L"AddChildLast"},
      {entry, L"a node without a type", L"E(DocB())", L"tcNode()", L"AddChildLast"},
      {L"a node of the type Sense", section, L"S(DocB())", L"tcLanguage()", L"AddChildLast"},
  };
  for (const auto& p : places) {
    const std::wstring expect = L"'" + p.call + L"' refused: " + p.where + place + p.what;
    cases.push_back({p.call + L" of " + p.what + L" under " + p.where,
                      L"local s = " + p.parent + L" s:" + p.call + L"(" + p.child + L")", expect});
  }
  // The other routes under another node.
  cases.push_back({L"an entry inserted at a child's place of the root",
                    L"DocB():GetDictionary():InsertChild(0, tcEntry())",
                    L"'InsertChild' refused: " + root + place + entry});
  cases.push_back({L"a section set as an entry's child", L"S(DocB()) E(DocB()):SetChildAt(0, tcLanguage())",
                    L"'SetChildAt' refused: " + entry + place + section});
  cases.push_back({L"a child replaced by a section",
                    L"E(DocB()):ReplaceChild(S(DocB()), tcLanguage())",
                    L"'ReplaceChild' refused: " + entry + place + section});
  cases.push_back({L"an entry moved under the root", L"E(DocB()):MoveNode(DocB():GetDictionary())",
                    L"'MoveNode' refused: " + root + place + entry});
  cases.push_back({L"a section moved under an entry", L"DocB():GetSection(0):MoveNode(E(DocB()))",
                    L"'MoveNode' refused: " + entry + place + section});
  cases.push_back({L"references under a section", L"NodeAddReference(DocB():GetSection(0), tolua.cast(DocB():AllocateElementByID(6), 'tcReferences'))",
                    L"'NodeAddReference' refused: " + section + place + L"a references node"});
  // A clone copies a node's content onto a node of its own kind only, and
  // its children each where the tree has a place for them: the target's
  // fields keep their meaning, and the tree its shape.
  const std::wstring copyOf = L" takes no copy of ";
  struct {
    std::wstring what, script, expect;
  } const clones[] = {
      {L"a section's values onto an entry", L"DocB():GetSection(0):Clone(E(DocB()), tcCloneContext())",
       L"'Clone' refused: " + entry + copyOf + section},
      {L"an entry's values onto the root", L"E(DocB()):Clone(DocB():GetDictionary(), tcCloneContext())",
       L"'Clone' refused: " + root + copyOf + entry},
      {L"a Sense's values onto a section", L"S(DocB()):Clone(DocB():GetSection(0), tcCloneContext())",
       L"'Clone' refused: " + section + copyOf + L"a node of the type Sense"},
      {L"the root's sections under an entry", L"DocB():GetDictionary():CloneTree(E(DocB()), tcCloneContext())",
       L"'CloneTree' refused: " + entry + copyOf + root},
      {L"a section's entries under an entry", L"DocB():GetSection(0):CloneTree(E(DocB()), tcCloneContext())",
       L"'CloneTree' refused: " + entry + copyOf + section},
      {L"a section's entries under an entry the script made",
       L"DocB():GetSection(0):CloneTree(tcEntry(), tcCloneContext())", L"'CloneTree' refused: " + entry + copyOf + section},
      {L"a section's entries under the root", L"DocB():GetSection(0):CloneTree(DocB():GetDictionary(), tcCloneContext())",
       L"'CloneTree' refused: " + root + copyOf + section},
      {L"an entry's content under a section", L"S(DocB()) E(DocB()):CloneTree(DocB():GetSection(0), tcCloneContext())",
       L"'CloneTree' refused: " + section + copyOf + entry},
      {L"a Sense's Examples under an Example",
       L"local s = S(DocB()) s:AddChildLast(DocB():AllocateElementByID(9))"
       L" local x = DocB():AllocateElementByID(9) s:AddChildLast(x) s:CloneTree(x, tcCloneContext())",
       L"'CloneTree' refused: a node of the type Example" + place + L"a node of the type Example"},
  };
  for (const auto& c : clones) cases.push_back({L"a clone of " + c.what, c.script, c.expect});
  // Markup parsed as a node's content makes its nodes where the tree has
  // a place for their kind.
  const std::wstring tag = L" local function T(n) return '<' .. n:GetElementName() .. '/>' end";
  cases.push_back({L"an entry's markup parsed into an entry",
                    tag + L" local e = E(DocB()) e:ParseXML(T(e), DocB(), 0)",
                    L"'ParseXML' refused: " + entry + place + entry});
  cases.push_back({L"a section's markup inside a Sense's parsed into an entry",
                    L"local e = E(DocB()) local n = S(DocB()):GetElementName()"
                    L" e:ParseXML('<' .. n .. '><' .. DocB():GetSection(0):GetElementName() .. '/></' .. n .. '>', DocB(),"
                    L" e:GetNumChildren())",
                    L"'ParseXML' refused: a node of the type Sense" + place + section});
  cases.push_back({L"the root's markup parsed into a section",
                    tag + L" DocB():GetSection(0):ParseXML(T(DocB():GetDictionary()), DocB(), 0)",
                    L"'ParseXML' refused: " + section + place + root});
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.what));
    const tcDictionary* rootB = g_pB->GetDictionary();
    const std::wstring outcome = scripttest::Outcome(kFirst + c.script);
    EXPECT_EQ(0u, outcome.find(L"error: ")) << tToUTF8(outcome);
    EXPECT_NE(std::wstring::npos, outcome.find(c.expect)) << tToUTF8(outcome);
    // B keeps its tree; A keeps its own unless the script destroyed it.
    EXPECT_EQ(rootB, g_pB->GetDictionary());
    EXPECT_EQ(L"beta;", Headwords(g_pB.get()));
    if (g_pA->GetDictionary()) EXPECT_EQ(L"alpha;", Headwords(g_pA.get()));
    Close();
    Open();
  }
}

// What a script may hand over still goes: a root it made becomes the
// document's (and is not collected from under it), the document's own root
// and the IO's merge hand the tree to itself, a copy of a node goes onto
// the clipboard, and a node cut twice is cut once.
TEST_F(ScriptOwnership, WhatTheScriptMayHandOverStillGoes) {
  scripttest::Expect({
      {L"local r = tcDictionary() DocB():SetDictionary(r) collectgarbage() collectgarbage()"
       L" return tostring(DocB():GetDictionary() == r)",
       L"true"},
  });
  EXPECT_EQ(L"", Headwords(g_pB.get()));
  const tcDictionary* rootA = g_pA->GetDictionary();
  scripttest::Expect({
      {L"DocA():SetDictionary(DocA():GetDictionary()) return 'kept'", L"kept"},
      {L"IOB():AttachDoc(DocA()) IOB():SetDictionary(DocA():GetDictionary()) return 'kept'", L"kept"},
      {L"DocA():CopyNode(DocA():GetSection(0):GetEntry(0))"
       L" return tolua.cast(DocA():GetClipboard(), 'tcEntry'):GetLemmaSign()",
       L"alpha"},
      {L"local a = DocA() local e = a:GetSection(0):GetEntry(0) a:Cut(e) a:Cut(e)"
       L" return tostring(a:GetClipboard() == e)",
       L"true"},
  });
  EXPECT_EQ(rootA, g_pA->GetDictionary());
  EXPECT_EQ(L"", Headwords(g_pA.get()));
}

// Nodes a script made go where the tree has a place for them: a section
// under the root, an entry under a section, a Sense under an entry, an
// Example under the Sense and text in the Notes, which takes text.
TEST_F(ScriptOwnership, NodesGoWhereTheTreeHasAPlaceForThem) {
  EXPECT_EQ(L"2 1 1 1 2",
            scripttest::Outcome(kFirst + L"local b = DocB() local s = tcLanguage() b:GetDictionary():AddChildLast(s)"
                                         L" s:InsertEntry(tcEntry()) local n = S(b)"
                                         L" n:AddChildLast(b:AllocateElementByID(9))"
                                         L" local notes = b:AllocateElementByID(14) E(b):AddChildLast(notes)"
                                         L" notes:AddChildLast(b:AllocateTextNode())"
                                         L" return b:GetNumSections() .. ' ' .. s:GetNumEntries() .. ' '"
                                         L" .. n:GetNumChildren() .. ' ' .. notes:GetNumChildren() .. ' '"
                                         L" .. E(b):GetNumChildren()"));
  // An entry's content onto a subentry and back: the two hold the same
  // header fields.
  EXPECT_EQ(L"alpha alpha",
            scripttest::Outcome(kFirst + L"local a = DocA() local e = E(a) local sub = tcSubentry()"
                                         L" e:Clone(sub, tcCloneContext()) local back = tcEntry()"
                                         L" sub:Clone(back, tcCloneContext())"
                                         L" return sub:GetLemmaSign() .. ' ' .. back:GetLemmaSign()"));
  // A clone of an entry's content into an entry the script made, which
  // then goes into the section, and of a section's entries into a section.
  EXPECT_EQ(L"2 3 3 2",
            scripttest::Outcome(kFirst + L"local b = DocB() local e = E(b) S(b) local c = tcEntry()"
                                         L" e:CloneTree(c, tcCloneContext())"
                                         L" b:GetSection(0):InsertEntry(c) local s = tcLanguage()"
                                         L" b:GetSection(0):CloneTree(s, tcCloneContext())"
                                         L" return b:GetSection(0):GetNumEntries() .. ' ' .. c:GetNumChildren()"
                                         L" .. ' ' .. e:GetNumChildren() .. ' ' .. s:GetNumEntries()"));
  // A Sense's markup parsed into an entry, after the Sense it has.
  EXPECT_EQ(L"2", scripttest::Outcome(kFirst + L"local b = DocB() local e = E(b) local before = e:GetNumChildren()"
                                              L" local n = S(b):GetElementName()"
                                              L" e:ParseXML('<' .. n .. '/>', b, e:GetNumChildren())"
                                              L" return e:GetNumChildren() - before"));
}

// A copy of a node's values onto a node of another element type puts each
// in the target's field of its name and kind, never in a field that only
// shares its ID; one with no such place refuses the copy, which then
// changes nothing. Within one type the values go as they are. B's
// structure gains, beside the default one's fields (Example: Example 1,
// Source 3; Definition: Definition 1; TE: TE 1; Sense: Number 1, not
// cloned), Definition/Source, the part of speech as a list of several
// items on Example, of one on Definition, and on TE from another list
// holding only "verb", and TE/Source as a list.
TEST_F(ScriptOwnership, AValueCopiedOntoAnotherTypeGoesToItsFieldOfTheSameName) {
  tcDTD* dtd = g_pB->GetDTD();
  tcAttrList* pos = dtd->FindListByName(L"POS");
  tcAttrList* tags = dtd->AddAttrList(L"Tags");
  ASSERT_TRUE(pos && tags);
  tags->AddListItem(L"verb");
  const auto field = [&](uint32_t type, const wchar_t* name, int kind, tcAttrList* list) {
    tcAttribute* a = dtd->GetElementByID(type)->AddAttribute(name, kind, ATTRDEF_IMPLIED, 0);
    ASSERT_TRUE(a);
    if (list) a->SetList(list);
  };
  field(10, L"Source", ATTR_CDATA, nullptr);
  field(9, L"POS", ATTR_LISTN, pos);
  field(10, L"POS", ATTR_LIST, pos);
  field(8, L"POS", ATTR_LISTN, tags);
  field(8, L"Source", ATTR_LIST, tags);
  // N(type, fields): a node of the type in a Sense of its own (a Sense in
  // the entry), its fields set by
  // name; V(node): its fields' values, by name, "-" for none.
  const std::wstring nodes =
      L"local function N(t, values) local n = DocB():AllocateElementByID(t)"
      L" if t == 5 then E(DocB()):AddChildLast(n) else S(DocB()):AddChildLast(n) end for k, v in pairs(values or {}) do"
      L" n:SetAttributeDisplayByString(n:GetElement():FindAttributeByName(k), v) end return n end\n"
      L"local function V(n) local out = {} local e = n:GetElement() for i = 0, e:GetNumAttributes() - 1 do"
      L" local v = n:GetAttributeDisplayAsString(e:GetAttribute(i)) out[#out + 1] = e:GetAttribute(i):GetName()"
      L" .. '=' .. (v == '' and '-' or v) end return table.concat(out, ' ') end\n";
  const wchar_t* refused = L"error: 'Clone' refused: ";
  const struct {
    const char* what;
    std::wstring script, expect;
  } cases[] = {
      {"the same type: every value as it is",
       L"local t = N(9) N(9, {Example = 'ex', Source = 'src', POS = 'noun,verb'}):Clone(t, tcCloneContext()) return V(t)",
       L"Example=ex Source=src POS=noun,verb"},
      {"another type with a field of the same name",
       L"local t = N(10, {Definition = 'kept'}) N(9, {Source = 'src', POS = 'verb'}):Clone(t, tcCloneContext())"
       L" return V(t)",
       L"Definition=kept Source=src POS=verb"},
      {"a Sense's number onto an Example: a number is not cloned",
       L"local t = N(9, {Example = 'ex'}) N(5, {Number = '4'}):Clone(t, tcCloneContext()) return V(t)",
       L"Example=ex Source=- POS=-"},
      {"another type sharing only the field's ID",
       L"local t = N(10, {Definition = 'kept'}) N(9, {Example = 'ex'}):Clone(t, tcCloneContext()) return V(t)",
       refused + std::wstring(L"a node of the type Definition has no field Example for the value of Example/Example")},
      {"a list's items by their text into another list",
       L"local t = N(8) N(9, {POS = 'verb'}):Clone(t, tcCloneContext()) return V(t)", L"TE=- POS=verb Source=-"},
      {"a list item the target's list lacks",
       L"local t = N(8) N(9, {POS = 'noun'}):Clone(t, tcCloneContext()) return V(t)",
       refused + std::wstring(L"the list of TE/POS holds no item \u201Cnoun\u201D of Example/POS")},
      {"two items into a list field of one",
       L"local t = N(10) N(9, {POS = 'noun,verb'}):Clone(t, tcCloneContext()) return V(t)",
       refused + std::wstring(L"Definition/POS holds one item of its list, and the value of Example/POS holds 2")},
      {"a text into a list field of the same name",
       L"local t = N(8) N(9, {Source = 'src'}):Clone(t, tcCloneContext()) return V(t)",
       refused + std::wstring(L"TE/Source holds another kind of value than Example/Source")},
      {"the tree's copy goes by the same rule",
       L"local t = N(10) N(9, {Example = 'ex'}):CloneTree(t, tcCloneContext()) return V(t)",
       L"error: 'CloneTree' refused: a node of the type Definition has no field Example for the value of "
       L"Example/Example"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expect, scripttest::Outcome(kFirst + nodes + c.script));
  }
  // Refused, the target keeps its values.
  EXPECT_EQ(L"Definition=kept Source=- POS=-",
            scripttest::Outcome(kFirst + nodes + L"local t = N(10, {Definition = 'kept'})"
                                L" pcall(function() N(9, {Example = 'ex'}):Clone(t, tcCloneContext()) end) return V(t)"));
}

// A tree's copy into another document goes by the same rule as the node's
// own values, for every node below it: each child's copy takes the type of
// its name in the target's structure, and a value there with no field of
// its name and kind refuses the whole copy before anything changes, naming
// each such field. A's structure gains Sense/Register and the part of
// speech on Example (the POS list: noun, verb); B's gains the part of
// speech on Example from a list holding only "verb", and no Register; A's
// Sense also holds a type Usage that B's structure has not.
TEST_F(ScriptOwnership, ATreeCopiedIntoAnotherStructureLosesNoValueOfANodeBelow) {
  const auto structures = [] {
    tcDTD* a = g_pA->GetDTD();
    tcDTD* b = g_pB->GetDTD();
    tcAttrList* tags = b->AddAttrList(L"Tags");
    ASSERT_TRUE(a->FindListByName(L"POS") && tags);
    tags->AddListItem(L"verb");
    ASSERT_TRUE(a->GetElementByID(5)->AddAttribute(L"Register", ATTR_CDATA, ATTRDEF_IMPLIED, 0));
    tcAttribute* posA = a->GetElementByID(9)->AddAttribute(L"POS", ATTR_LISTN, ATTRDEF_IMPLIED, 0);
    tcAttribute* posB = b->GetElementByID(9)->AddAttribute(L"POS", ATTR_LISTN, ATTRDEF_IMPLIED, 0);
    ASSERT_TRUE(posA && posB);
    posA->SetList(a->FindListByName(L"POS"));
    posB->SetList(tags);
    tcElement* usage = a->AddElement(L"Usage");
    ASSERT_TRUE(usage);
    a->GetElementByID(5)->AddChildElement(usage, CHILD_ZEROORMORE);
  };
  // N(doc, parent, type, fields): a node of the type last in parent, its
  // fields set by name; D(node): its type, fields and the nodes below it
  // (K: those below it); Try(source, target, doc, merge): the outcome of a
  // clone of source's tree onto target with doc as the target document,
  // then target's headword and the nodes below it, and whether the source
  // changed.
  const std::wstring script =
      kFirst +
      L"local function N(d, parent, t, values) local n = d:AllocateElementByID(t) parent:AddChildLast(n)"
      L" for k, v in pairs(values) do n:SetAttributeDisplayByString(n:GetElement():FindAttributeByName(k), v) end"
      L" return n end\n"
      L"local K\nlocal function D(n) local e = n:GetElement() local vals = {} for i = 0, e:GetNumAttributes() - 1 do"
      L" local v = n:GetAttributeDisplayAsString(e:GetAttribute(i)) if v ~= '' then"
      L" vals[#vals + 1] = e:GetAttribute(i):GetName() .. '=' .. v end end"
      L" return e:GetName() .. '(' .. table.concat(vals, ' ') .. ')' .. K(n) end\n"
      L"K = function(n) local kids = {} for i = 0, n:GetNumChildren() - 1 do kids[#kids + 1] = D(n:GetChild(i)) end"
      L" return #kids > 0 and '[' .. table.concat(kids, ' ') .. ']' or '' end\n"
      L"local function Try(source, target, d, merge) local ctx = tcCloneContext() ctx.pTargetDoc = d"
      L" ctx.bMergeDTDs = merge or false local before = K(source)"
      L" local ok, err = pcall(function() source:CloneTree(target, ctx) end)"
      L" return (ok and 'copied' or tostring(err):gsub('^main:%d+: ', '')) .. ' | ' .. target:GetLemmaSign()"
      L" .. K(target) .. (K(source) == before and '' or ' | the source changed') end\n"
      L"local A, B = DocA(), DocB()\n";
  const std::wstring refused = L"'CloneTree' refused: ";
  const std::wstring register_ = L"a node of the type Sense has no field Register for the value of Sense/Register";
  const std::wstring noun = L"the list of Example/POS holds no item \u201Cnoun\u201D of Example/POS";
  const struct {
    const char* what;
    std::wstring script, expect;
  } cases[] = {
      {"the same structure: copied whole",
       L"local s = N(A, E(A), 5, {Register = 'formal'}) N(A, s, 9, {Example = 'ex', POS = 'noun,verb'})"
       L" local t = tcEntry()"
       L" return Try(E(A), t, A)",
       L"copied | alpha[Sense(Register=formal)[Example(Example=ex POS=noun,verb)]]"},
      {"another structure, every field with a namesake: copied",
       L"local s = N(A, E(A), 5, {}) N(A, s, 9, {Example = 'ex', Source = 'src', POS = 'verb'})"
       L" return Try(E(A), E(B), B)",
       L"copied | alpha[Sense()[Example(Example=ex Source=src POS=verb)]]"},
      {"a child's field missing: refused, nothing changed",
       L"local s = N(A, E(A), 5, {Register = 'formal'}) N(A, s, 9, {Example = 'ex'}) return Try(E(A), E(B), B)",
       refused + register_ + L" | beta"},
      {"a list item missing below a child: refused, nothing changed",
       L"local s = N(A, E(A), 5, {}) N(A, s, 9, {Example = 'ex', POS = 'noun'}) return Try(E(A), E(B), B)",
       refused + noun + L" | beta"},
      {"both: each field named",
       L"local s = N(A, E(A), 5, {Register = 'formal'}) N(A, s, 9, {POS = 'noun'}) N(A, E(A), 5, {Register = 'x'})"
       L" return Try(E(A), E(B), B)",
       refused + register_ + L"; " + noun + L" | beta"},
      {"a type the target's structure lacks below a child: refused, nothing changed",
       L"local s = N(A, E(A), 5, {}) N(A, s, A:GetDTD():FindElementByName('Usage'):GetID(), {})"
       L" return Try(E(A), E(B), B)",
       refused + L"the target's structure has no element type Usage for a node of that type | beta"},
      {"a merge of the structures adds the list item, not the field",
       L"local s = N(A, E(A), 5, {}) N(A, s, 9, {POS = 'noun'}) local ok = Try(E(A), E(B), B, true)"
       L" N(A, s, 9, {}) N(A, E(A), 5, {Register = 'formal'}) return ok .. ' || ' .. Try(E(A), E(B), B, true)",
       L"copied | alpha[Sense()[Example(POS=noun)]] || " + refused + register_ +
           L" | alpha[Sense()[Example(POS=noun)]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the two documents as they open.
    Close();
    Open();
    structures();
    EXPECT_EQ(c.expect, scripttest::Outcome(script + c.script));
  }
}

// The nodes a tree's copy puts into another document are of that
// document and its structure, whatever document the context names (none
// here, or the source's): they stay whole when the source's document
// closes, and a value below with no field there still refuses the copy.
TEST_F(ScriptOwnership, ATreeCopiedIntoAnotherDocumentIsOfThatDocument) {
  const std::wstring tree = kFirst + L"local a = DocA() local s = S(a) s:AddChildLast(a:AllocateElementByID(9))\n";
  for (const wchar_t* context : {L"tcCloneContext()", L"(function() local c = tcCloneContext() c.pTargetDoc = DocA()"
                                                     L" return c end)()"}) {
    SCOPED_TRACE(tToUTF8(context));
    Close();
    Open();
    ASSERT_EQ(L"", scripttest::Outcome(tree + L"E(a):CloneTree(E(DocB()), " + context + L")"));
    const tcNode* entry = g_pB->GetDictionary()->GetSection(0)->GetEntry(0);
    ASSERT_EQ(1, entry->GetNumChildren());
    const tcNode* sense = entry->GetChild(0);
    ASSERT_EQ(1, sense->GetNumChildren());
    for (const tcNode* n : std::vector<const tcNode*>{sense, sense->GetChild(0)}) {
      EXPECT_EQ(g_pB->GetDTD(), n->GetElement()->GetDTD());
      EXPECT_EQ(g_pB.get(), n->GetDoc());
    }
    g_pA.reset();
    EXPECT_EQ(L"Sense Example", sense->GetElementName() + L" " + sense->GetChild(0)->GetElementName());
  }
  // B's Sense lacks the field A's has: refused with no context's document
  // named, B's entry unchanged.
  Close();
  Open();
  ASSERT_TRUE(g_pA->GetDTD()->GetElementByID(5)->AddAttribute(L"Register", ATTR_CDATA, ATTRDEF_IMPLIED, 0));
  EXPECT_EQ(L"'CloneTree' refused: a node of the type Sense has no field Register for the value of Sense/Register 0",
            scripttest::Outcome(tree + L"s:SetAttributeDisplayByString(s:GetElement():FindAttributeByName('Register'),"
                                       L" 'formal') local ok, err = pcall(function()"
                                       L" E(a):CloneTree(E(DocB()), tcCloneContext()) end)"
                                       L" return (tostring(err):gsub('^main:%d+: ', '')) .. ' '"
                                       L" .. E(DocB()):GetNumChildren()"));
}

// A value a script kept of a document that closed since fails as a
// deleted object, and so do the nodes that document held.
TEST_F(ScriptOwnership, WhatAClosedDocumentHeldFailsAsDeleted) {
  ASSERT_EQ(L"", scripttest::Outcome(L"keptDoc = DocA() keptRoot = DocA():GetDictionary()"
                                     L" keptEntry = DocA():GetSection(0):GetEntry(0)"));
  g_pA.reset();
  for (const wchar_t* script : {L"return keptDoc:GetNumSections()", L"DocB():SetDictionary(keptRoot)",
                                L"E = keptEntry DocB():GetSection(0):InsertEntry(E)",
                                L"return keptEntry:GetLemmaSign()"}) {
    SCOPED_TRACE(tToUTF8(script));
    const std::wstring outcome = scripttest::Outcome(script);
    EXPECT_NE(std::wstring::npos, outcome.find(L"deleted")) << tToUTF8(outcome);
  }
  EXPECT_EQ(L"beta;", Headwords(g_pB.get()));
  scripttest::Run(L"keptDoc, keptRoot, keptEntry, E = nil, nil, nil, nil");
}

}  // namespace
