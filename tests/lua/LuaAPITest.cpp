// The script API on the embedded script state: argument checks and
// conversions, object identity and lifetimes, constants and variables, the
// node, entry, section, document, application and IO classes, the lists.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/model/Document.h"
#include "fendcore/script/Binding.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "common/RequestLoad.h"
#include "lua/LuaAPI.h"

namespace {

int g_destroyed = 0;

// A node that counts its destruction.
class tcCountedNode : public tcElementNode {
 public:
  ~tcCountedNode() override { ++g_destroyed; }
};

int NewCounted(lua_State* L) {
  tlPushUserTypeOwned(L, new tcCountedNode, "tcNode");
  return 1;
}

// An IO of a shared document: its check-outs can be refused, and it fills
// the whole of every buffer it is given (the sizes the IO layer promises).
class tcTestIO : public tcIO {
 public:
  bool refuse = false;
  int LoadDictionary(int& percent, wchar_t* buffer) override {
    std::fill(buffer, buffer + kIOStatusBufferSize - 1, L'x');
    buffer[kIOStatusBufferSize - 1] = 0;
    percent += 10;
    return 0;
  }
  void GetCheckoutStatus(tcNode*, tcCheckout& status) override { status.nStatus = CHECKOUT_NONE; }
  bool RequestCheckout(tcNode*, tcCheckout& status, teChangedStatus& changed) override {
    changed = CHANGED_NONE;
    status.nStatus = refuse ? CHECKOUT_OTHER : CHECKOUT_MINE;
    return !refuse;
  }
};
tcIO* NewTestIO() { return new tcTestIO; }
bool ChooseAll(wchar_t* buffer) {
  std::fill(buffer, buffer + kIODatasourceBufferSize - 1, L'd');
  buffer[kIODatasourceBufferSize - 1] = 0;
  return true;
}
const tGUID kTestIO = tGUIDFromString(L"{6A0E2D1C-55B1-4F7C-9C7E-0D1B2A3C4D5E}");

class LuaAPI : public ::testing::Test {
 protected:
  tcDocument doc;
  tcLanguage *sec1 = nullptr, *sec2 = nullptr;

  static void SetUpTestSuite() {
    ASSERT_EQ(1, tInitLuaAPI());
    tlBeginModule(g_pLua, nullptr);
    tlBindFunction(g_pLua, "NewCounted", NewCounted);
    tlEndModule(g_pLua);
    g_pIORegistry->RegisterIO(kTestIO, 520, L"testio", L"Test IO", NewTestIO, ChooseAll);
  }

  void SetUp() override {
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"test");
    sec1 = doc.GetDictionary()->AddLanguage(L"English");
    sec2 = doc.GetDictionary()->AddLanguage(L"French");
    for (const wchar_t* w : {L"apple", L"bear", L"bear", L"cat"}) NewEntry(sec1, w);
    NewEntry(sec2, L"chat");
    tApp()->AppSetDoc(&doc);
    g_destroyed = 0;
  }
  void TearDown() override {
    gCurrentNode = nullptr;
    gCurrentEntry = nullptr;
    tApp()->AppSetDoc(nullptr);
    Run(L"collectgarbage() collectgarbage()");
  }

  tcEntry* NewEntry(tcLanguage* s, const wchar_t* sign) {
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4));
    e->SetLemmaSign(sign);
    s->InsertEntry(e);
    return e;
  }

  static std::wstring Run(const std::wstring& script, int* rc = nullptr) {
    std::wstring result;
    int r = tLuaExecuteScriptFromString(script, result, "main", 0);
    if (rc) *rc = r;
    return result;
  }
  struct tsCase {
    const wchar_t* script;
    const wchar_t* expect;
  };
  // Each script's result (errors: the text after the position).
  static void ExpectResults(std::initializer_list<tsCase> cases, bool errors = false) {
    for (const tsCase& c : cases) {
      SCOPED_TRACE(tToUTF8(c.script));
      EXPECT_EQ(c.expect, errors ? Error(c.script) : Run(c.script));
    }
  }
  // The error text after the script position, or "no error".
  static std::wstring Error(const std::wstring& script) {
    int rc = 0;
    std::wstring r = Run(script, &rc);
    if (!rc) return L"no error: " + r;
    size_t p = r.find(L": ");
    return p == std::wstring::npos ? r : r.substr(p + 2);
  }
};

TEST_F(LuaAPI, ArgumentChecksAndConversions) {
  gCurrentNode = sec1->GetEntry(0);
  ExpectResults({
      {L"return gCurrentNode.GetID()",
       L"error in function 'GetID'.\n     argument #1 is '[no object]'; 'const tcNode' expected.\n"},
      {L"return gCurrentNode:GetID(nil)",
       L"error in function 'GetID'.\n     argument #2 is 'nil'; '[no object]' expected.\n"},
      {L"return tcNode.GetID(nil)", L"invalid 'self' in function 'GetID'"},
      {L"return tcCDATA()", L"Attempt to call a non-callable object."},
      {L"return gCurrentNode < gCurrentNode", L"Attempt to perform operation on an invalid operand"},
      {L"return tcNode:new_local(1)",
       L"error in function 'new'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
      {L"return tApp():SetNoUserInteraction()",
       L"error in function 'SetNoUserInteraction'.\n     argument #2 is '[no object]'; 'boolean' expected.\n"},
      {L"return gCurrentNode:GetChildren():push_back(nil)",
       L"error in function 'push_back'.\n     argument #1 is 'const vector<tcNode*>'; 'vector<tcNode*>' expected.\n"},
      {L"return gCurrentNode:GetAttributeSByName('two', 'x')",
       L"error in function 'GetAttributeSByName'.\n     argument #3 is 'string'; '[no object]' expected.\n"},
      {L"return gCurrentNode:SetAttributeDisplayByString(nil, 'x', true, {})",
       L"error in function 'SetAttributeDisplayByString'.\n     argument #5 is 'table'; '[no object]' expected.\n"},
      {L"g_nZoom = 'big'", L"invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n"},
      {L"Evt_EntryChanged = nil", L"invalid type in variable assignment.\n     value is 'nil'; 'tcEvent' expected.\n"},
      {L"gCurrentEntry = tcNode()", L"invalid type in variable assignment.\n     value is 'tcNode'; 'tcEntry' expected.\n"},
  }, true);
}

TEST_F(LuaAPI, NumbersConstantsAndVariables) {
  ExpectResults({
      {L"local s = tApp():GetCurrentDoc():GetSection(0) return s:GetEntry(1.9) == s:GetEntry(1)", L"true"},
      {L"return math.type(tApp():GetCurrentDoc():GetSection(0):GetNumEntries())", L"float"},
      {L"return NODE_ENTRY .. ' ' .. NODE_GASASE .. ' ' .. PARSEERROR_UNSECAPEDGT .. ' ' .. IOFLAG_FORMATTED",
       L"4.0 12.0 16.0 512.0"},
      {L"return ELEMENTFLAG_DIRECTION_RTL == ELEMENTFLAG_DIRECTION_LO and SPECIAL_LEX_LEMMASIGN", L"200.0"},
      {L"g_nZoom = '3' local a = g_nZoom g_nZoom = -2.9 local b = g_nZoom g_nZoom = 100 return a .. ' ' .. b",
       L"3.0 -2.0"},
      {L"gCurrentGroupItemIndex = -1 local v = gCurrentGroupItemIndex gCurrentGroupItemIndex = 0 return v",
       L"4294967295.0"},
      {L"g_bInRequestLoad = nil return g_bInRequestLoad", L"false"},
      {L"return Evt_EntryChanged == Evt_EntryChanged and tolua.type(Evt_EntryChanged)", L"tcEvent"},
      {L"return g_pDoc == tApp():GetCurrentDoc() and g_pDoc == tApp():GetDoc() and "
       L"g_pDoc == tApp():GetActiveDocument()",
       L"true"},
      {L"local ok = pcall(function() g_pDoc = nil end) return tostring(ok) .. tostring(g_pDoc ~= nil)", L"falsetrue"},
      {L"gCurrentNode = tApp():GetCurrentDoc():GetSection(0):GetEntry(0) local t = tolua.type(gCurrentNode) "
       L"gCurrentNode = nil return t .. tostring(gCurrentNode)",
       L"tcEntrynil"},  // the entry's value keeps its class
  });
  EXPECT_EQ(0u, gCurrentGroupItemIndex);
  EXPECT_FALSE(g_bInRequestLoad);
}

TEST_F(LuaAPI, IdentityRetypingAndCasts) {
  EXPECT_EQ(L"true true tcLanguage",
            Run(L"local d = tApp():GetCurrentDoc() local n = d:GetDictionary():GetSection(0)\n"
                L"local t1 = tolua.type(n) local s = d:GetSection(0)\n"
                L"return tostring(t1 == 'tcNode') .. ' ' .. tostring(rawequal(n, s)) .. ' ' .. tolua.type(n)"));
  // Casts follow the real class; opaque types and wrong classes give nil.
  EXPECT_EQ(L"tcPlovAppContext nil nil nil",
            Run(L"local a = tolua.cast(tApp(), 'tcPlovAppContext') a:SetSelectedSection(1)\n"
                L"return tolua.type(a) .. ' ' .. tostring(tolua.cast(tApp(), 'IO_ALLOCATER')) .. ' ' ..\n"
                L"  tostring(tolua.cast(tApp():GetCurrentDoc():GetSection(0), 'tcEntry')) .. ' ' ..\n"
                L"  tostring(tolua.cast(tApp():GetCurrentDoc(), 'tcNode'))"));
  EXPECT_EQ(1, tApp()->nSelectedSection);
  tApp()->SetSelectedSection(-1);
}

TEST_F(LuaAPI, OwnedAdoptedAndDeadValues) {
  // Owned values are freed once when collected; a node put into a tree is the
  // tree's; a removed node is the script's again.
  Run(L"local a = NewCounted() kept = NewCounted()\n"
      L"local s = tApp():GetCurrentDoc():GetSection(0) adopted = NewCounted() s:GetEntry(0):AddChildLast(adopted)");
  tcLua::CollectGarbage();
  tcLua::CollectGarbage();
  EXPECT_EQ(1, g_destroyed);
  Run(L"kept = nil adopted:RemoveNode() adopted = nil");
  tcLua::CollectGarbage();
  tcLua::CollectGarbage();
  EXPECT_EQ(3, g_destroyed);

  // An entry made by the script and inserted stays, collected or not.
  EXPECT_EQ(L"0.0", Run(L"return tApp():GetCurrentDoc():GetSection(1):InsertEntry(tcEntry())"));
  tcLua::CollectGarbage();
  EXPECT_EQ(2, sec2->GetNumEntries());

  // A node deleted by the program leaves a value that fails as deleted.
  Run(L"held = tApp():GetCurrentDoc():GetSection(0):GetEntry(3)");
  doc.DeleteTreeFromMem(sec1->GetEntry(3));
  EXPECT_NE(std::wstring::npos, Error(L"return held:GetID()").find(L"argument #1 is 'deleted tcEntry'"));
  EXPECT_NE(std::wstring::npos, Error(L"tApp():delete()").find(L"delete refused: the application context"));
  EXPECT_NE(std::wstring::npos,
            Error(L"tApp():GetCurrentDoc():GetSection(0):delete()").find(L"delete refused: a node in a tree"));
  EXPECT_EQ(L"true", Run(L"local v = vector_int_:new() v:delete() return pcall(v.size, v) == false"));
  Run(L"held = nil");
}

TEST_F(LuaAPI, NodesEntriesAndSections) {
  tcEntry* bear = sec1->GetEntry(1);
  gCurrentEntry = bear;
  bear->SetStoredValue(8, L"5");  // any value but 0 marks it incomplete
  bear->SetStoredValue(6, L"3");
  bear->SetEditFlags(1);
  ExpectResults({
      {L"return gCurrentEntry:GenerateXML(nil) == gCurrentEntry:GenerateXML(false, true, true) and "
       L"gCurrentEntry:GenerateXML() ~= gCurrentEntry:GenerateXML(false)",
       L"true"},
      {L"return tostring(gCurrentEntry:HasChanged()) .. tostring(gCurrentEntry:IsNew()) .. "
       L"tostring(gCurrentEntry:IsIncomplete())",
       L"truefalsetrue"},
      {L"gCurrentEntry:ClearEditedFlags() return tostring(gCurrentEntry:HasChanged() or gCurrentEntry:IsNew())",
       L"false"},
      {L"return gCurrentEntry:GetHomNum() .. gCurrentEntry:GetLemmaSign()", L"3.0bear"},
      {L"local s = tApp():GetCurrentDoc():GetSection(0) local v = s:FindEntries('bear')\n"
       L"local w = vector_tcEntry__() local r = s:FindEntries('bear', w)\n"
       L"return v:size() .. ' ' .. w:size() .. ' ' .. tostring(r) .. ' ' .. tostring(v[1] == w[1])",
       L"2.0 2.0 nil true"},
      {L"local s, name = tApp():GetCurrentDoc():GetDictionary():AddLanguage('German', 0)\n"
       L"return tolua.type(s) .. ' ' .. name .. ' ' .. s:GetName()",
       L"tcLanguage German German"},
      {L"local ok, e = gCurrentEntry:ParseXML('<x/>', nil) return type(ok) .. e", L"boolean<x/>"},
      {L"local s = tcNode() return select('#', s:SetAttributeDisplayByString(nil, 'x')) .. "
       L"select('#', s:SetAttributeDisplayByString(nil, 'x', false, ';'))",
       L"12"},
      {L"local d = tApp():GetCurrentDoc() d:SetCurrentStyleSet(2.9) local a = d:GetCurrentStyleSet()\n"
       L"d:SetCurrentStyleSet(0) return a .. tostring(d:GetCurrentStyles() == nil)",
       L"2.0true"},  // a position without a style set: no style set, no failure
  });
  // A walk over every node with the n-th descendant agrees with C++.
  EXPECT_EQ(std::to_wstring(doc.GetDictionary()->GetNumDescendants()) + L".0",
            Run(L"local r = tApp():GetCurrentDoc():GetDictionary() local n = 0\n"
                L"while r:GetNthDescendant(n) do n = n + 1 end return n + 0.0"));
}

TEST_F(LuaAPI, Vectors) {
  ExpectResults({
      {L"local v = vector_int_() v:push_back(7) v:push_back(2.9) v:push_back(-2.9) "
       L"return v:size() .. ' ' .. v[1.9] .. ' ' .. v[-0.5] .. ' ' .. v[2]",
       L"3.0 2.0 7.0 -2.0"},
      {L"local v = vector_string_() v:push_back(nil) v:push_back('a\\0b') return '[' .. v[0] .. '][' .. v[1] .. ']'",
       L"[][a]"},
      {L"local v = vector_wxString_() v:push_back('\u00e9t\u00e9') return v[0]", L"\u00e9t\u00e9"},
      {L"local v = vector_tcNode__() v:push_back(nil) return tostring(v[0])", L"nil"},
  });
  EXPECT_EQ(L"index 1 out of range in function 'operator[]'", Error(L"local v = vector_int_() v:push_back(1) return v[1]"));
  EXPECT_EQ(L"index -1 out of range in function 'operator&[]'", Error(L"local v = vector_int_() v[-1] = 2"));
}

TEST_F(LuaAPI, DocumentBlocksAndApplication) {
  const char bytes[] = "0123456789";
  doc.SetBlock(kTestIO, 1, L"block", bytes, sizeof bytes);
  EXPECT_EQ(L"error in function 'Create'.\n     argument #1 is 'const tcBlock'; 'tcBlock' expected.\n",
            Error(L"local b = tApp():GetCurrentDoc():GetBlock(0) b:Create(b:GetID(), 1, 'x', nil, 0)"));
  // A block's data goes on only as itself, at most its size.
  EXPECT_EQ(L"blockcopy11.0",
            Run(L"local d = tApp():GetCurrentDoc() local b = d:GetBlock(0)\n"
                L"d:SetBlock(b:GetID(), 2, 'blockcopy', b:GetData(), b:GetSize())\n"
                L"local c = d:GetBlockByID(b:GetID(), 2) return c:GetName() .. c:GetSize()"));
  EXPECT_NE(std::wstring::npos, Error(L"local d = tApp():GetCurrentDoc() local b = d:GetBlock(0)\n"
                                      L"d:SetBlock(b:GetID(), 3, 'x', b:GetData(), b:GetSize() + 1)")
                                    .find(L"must be nil or the data of a block"));
  EXPECT_NE(std::wstring::npos, Error(L"local d = tApp():GetCurrentDoc() local b = d:GetBlock(0)\n"
                                      L"d:SetBlock(b:GetID(), 3, 'x', tApp(), 4)")
                                    .find(L"must be nil or the data of a block"));
  // The IO registry and an IO of a registered type.
  EXPECT_EQ(L"520.0 testio 0.0 10.0",
            Run(L"local g = nil for i = 0, g_pIORegistry:GetNumIO() - 1 do\n"
                L"  local t = g_pIORegistry:GetIOType(i) if g_pIORegistry:GetIOTag(t) == 'testio' then g = t end end\n"
                L"local io = g_pIORegistry:AllocateIO(g) local r, p = io:LoadDictionary(0, 'x')\n"
                L"local chosen = g_pIORegistry:SelectDatasource(g, 'y')\n"
                L"return g_pIORegistry:GetIOFlags(g) .. ' ' .. g_pIORegistry:GetIOTag(g) .. ' ' .. r .. ' ' .. p"));
}

TEST_F(LuaAPI, SharedDocumentsAskForTheEntry) {
  tcTestIO io;
  io.AttachDoc(&doc);
  tcCheckoutControllerIO controller(&doc, &io);
  g_CheckoutControllers[&doc] = &controller;
  gCurrentEntry = sec1->GetEntry(0);
  EXPECT_EQ(L"no error: ", Error(L"gCurrentEntry:SetLemmaSign('apricot')"));
  io.refuse = true;
  gCurrentEntry = sec1->GetEntry(1);
  EXPECT_EQ(L"modification of entry " + std::to_wstring(sec1->GetEntry(1)->GetID()) + L" refused",
            Error(L"gCurrentEntry:SetLemmaSign('x')"));
  EXPECT_EQ(L"bear", sec1->GetEntry(1)->GetLemmaSignL());
  g_CheckoutControllers.erase(&doc);
  io.DetachDoc();
}

TEST_F(LuaAPI, RunEndGivesBackWhatTheScriptKept) {
  const int before = tApp()->GetBackgroundPreventCount();
  Error(L"tApp():PreventBackgroundProcess() g_bInRequestLoad = true error('stop')");
  EXPECT_EQ(before, tApp()->GetBackgroundPreventCount());
  EXPECT_FALSE(g_bInRequestLoad);
}

TEST_F(LuaAPI, DocumentScriptsReachNoFilesNorRawAddresses) {
  tcTestIO io;
  io.AttachDoc(&doc);
  tApp()->AppSetIO(&io);
  tcLuaTrust::SetTrustAllDocuments(true);
  const wchar_t* const scripts[] = {
      L"return tApp():GetCurrentIO():SaveAs('/tmp/nomyra-doc-script')",
      L"return tApp():GetCurrentIO():OpenDatasource('/etc/passwd')",
      L"return g_pIORegistry:AllocateIO(g_pIORegistry:GetIOType(0))",
  };
  for (const wchar_t* s : scripts) {
    SCOPED_TRACE(tToUTF8(s));
    std::wstring r;
    EXPECT_NE(0, tLuaExecuteDocumentScript(L"/data/a.nomyra", s, r, "main", 0));
    EXPECT_NE(std::wstring::npos, r.find(L"is not available to document scripts")) << tToUTF8(r);
  }
  // Retyping stays out of reach, reading the document does not.
  std::wstring r;
  EXPECT_EQ(0, tLuaExecuteDocumentScript(L"/data/a.nomyra",
                                         L"return tostring(tolua.cast) .. tApp():GetCurrentDoc():GetNumSections()", r,
                                         "main", 0));
  EXPECT_EQ(L"nil2.0", r);
  tcLuaTrust::SetTrustAllDocuments(false);
  tApp()->AppSetIO(nullptr);
  io.DetachDoc();
}

}  // namespace
