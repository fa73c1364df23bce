// The script API on the embedded script state: argument checks and
// conversions, object identity and lifetimes, constants and variables, the
// node, entry, section, document, application and IO classes, the lists.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/filefn.h>

#include "fendcore/io/DocumentTrust.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/events/Events.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/filter/FilterExpr.h"
#include "fendcore/model/Language.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/DocumentLock.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/model/Document.h"
#include "fendcore/app/Progress.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/props/Properties.h"
#include "fendcore/script/Binding.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "common/RequestLoad.h"
#include "lua/LuaAPI.h"
#include "lua/ScriptRun.h"
#include "support/ScopedTranslation.h"
#include "support/LoopbackServer.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

namespace {

// The nodes NewCounted made: the set forgets each one as it is freed.
tcNodeSet g_counted;
int g_nCounted = 0;
int Destroyed() { return g_nCounted - g_counted.GetNumNodes(); }

int NewCounted(lua_State* L) {
  tcNode* n = new tcElementNode;
  g_counted.AddNode(n);
  ++g_nCounted;
  tlPushUserTypeOwned(L, n, "tcNode");
  return 1;
}

// An IO of a shared document: its check-outs can be refused, and it fills
// long status texts to its reporter.
class tcTestIO : public tcIO {
 public:
  bool refuse = false;
  int LoadDictionary(int& percent) override {
    ReportProgress(std::wstring(10000, L'x'));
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
// An IO whose load takes two steps: the first makes the document's tree
// and answers that another follows, the second adds a section to it.
class tcSteppedIO : public tcIO {
 public:
  int steps = 0;
  int LoadDictionary(int& percent) override {
    tcDocument* d = GetDoc();
    percent += 50;
    if (steps++ == 0) {
      d->CreateDefaultPlovDTD();
      d->CreateDoc(L"stepped");
      return 1;
    }
    d->GetDictionary()->AddLanguage(L"Stepped");
    return 0;
  }
};
// The stepped IO a script reaches through StepIO().
tcIO* g_stepIO = nullptr;
int StepIO(lua_State* L) {
  tlPushUserType(L, g_stepIO, "tcIO");
  return 1;
}

// A new IO, as the program's factories make one: the script's value that
// gets it frees it.
tcIO* NewTestIO() { return new tcTestIO(); }
bool ChooseAll(const tcDocument*, tiReporter&, wchar_t* buffer) {
  std::fill(buffer, buffer + kIODatasourceBufferSize - 1, L'd');
  buffer[kIODatasourceBufferSize - 1] = 0;
  return true;
}
const tGUID kTestIO = tGUIDFromString(L"{6A0E2D1C-55B1-4F7C-9C7E-0D1B2A3C4D5E}");

// A progress that, at its first pulse (the file's write under way, after
// the script's call looked at the name), makes the file another program
// makes there meanwhile.
class tcGapProgress : public tcProgress {
 public:
  std::string path;
  bool Pulse(const std::wstring& message) override {
    if (!path.empty() && !std::filesystem::exists(path)) testsupport::WriteFile(path, "theirs");
    return tcProgress::Pulse(message);
  }
};
tcGapProgress g_gap;
int GapProgress(lua_State* L) {
  tlPushUserType(L, &g_gap, "tcProgress");
  return 1;
}

class LuaAPI : public ::testing::Test {
 protected:
  tcDocument doc;
  tcLanguage *sec1 = nullptr, *sec2 = nullptr;
  // The document attached to io and kept by it, as a window's IO keeps its
  // document, while the controller lives.
  std::unique_ptr<tcCheckoutController> KeptBy(tcIO& io) {
    io.AttachDoc(&doc);
    auto controller = std::make_unique<tcCheckoutController>(&doc);
    controller->SetIO(&io);
    return controller;
  }

  static void SetUpTestSuite() {
    ASSERT_EQ(1, tInitLuaAPI());
    tlBeginModule(g_pLua, nullptr);
    tlBindFunction(g_pLua, "NewCounted", NewCounted);
    tlBindFunction(g_pLua, "GapProgress", GapProgress);
    tlBindFunction(g_pLua, "StepIO", StepIO);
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
    tSetScriptsDocument(&doc);
    g_counted.Clear();
    g_nCounted = 0;
  }
  void TearDown() override {
    gCurrentNode = nullptr;
    gCurrentEntry = nullptr;
    tSetScriptsDocument(nullptr);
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
      // Counts, IDs, indexes and codes are integers; measures stay numbers.
      {L"local d = tApp():GetCurrentDoc() local s = d:GetSection(0) local e = s:GetEntry(1)"
       L" return table.concat({math.type(d:GetNumSections()), math.type(s:GetNumEntries()), math.type(e:GetID()),"
       L" math.type(e:FindOurIndex()), math.type(e:GetHomNum()), math.type(e:GetChildren():size()),"
       L" math.type(NODE_ENTRY), math.type(e:GetClassType())}, ' ')",
       L"integer integer integer integer integer integer integer integer"},
      {L"return d == nil and tostring(g_pDoc:GetNumSections()) .. ' ' .. tostring(g_pDoc:GetSection(0):GetNumEntries())",
       L"2 4"},
      {L"local v = vector_int_() v:push_back(2^40) v:push_back(7.9) return math.type(v[1]) .. v[1] .. ' ' .. v:size()",
       L"integer7 2"},
      {L"return NODE_ENTRY .. ' ' .. NODE_GASASE .. ' ' .. PARSEERROR_UNSECAPEDGT .. ' ' .. IOFLAG_FORMATTED",
       L"4 12 2 512"},
      {L"return ELEMENTFLAG_DIRECTION_RTL == ELEMENTFLAG_DIRECTION_LO and SPECIAL_LEX_LEMMASIGN", L"200"},
      {L"g_nZoom = '3' local a = g_nZoom g_nZoom = -2.9 local b = g_nZoom g_nZoom = 100 return a .. ' ' .. b",
       L"3 -2"},
      {L"gCurrentGroupItemIndex = -1 local v = gCurrentGroupItemIndex gCurrentGroupItemIndex = 0 return v",
       L"4294967295"},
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
  EXPECT_FALSE(tApp()->IsInRequestLoad());
  EXPECT_EQ(100, tApp()->Switches().nZoom) << "a script's g_nZoom is the context's zoom";
  tApp()->Switches().nZoom = tApp()->Switches().nZoomDefault;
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
  EXPECT_EQ(1, Destroyed());
  Run(L"kept = nil adopted:RemoveNode() adopted = nil");
  tcLua::CollectGarbage();
  tcLua::CollectGarbage();
  EXPECT_EQ(3, Destroyed());

  // An entry made by the script and inserted stays, collected or not.
  EXPECT_EQ(L"0", Run(L"return tApp():GetCurrentDoc():GetSection(1):InsertEntry(tcEntry())"));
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
      {L"local e = tcEntry() e:SetNew(true, false) e:SetChanged(true, false) e:ClearEditedFlags()"
       L" return tostring(e:HasChanged() or e:IsNew())",
       L"false"},
      {L"return gCurrentEntry:GetHomNum() .. gCurrentEntry:GetLemmaSign()", L"3bear"},
      {L"local s = tApp():GetCurrentDoc():GetSection(0) local v = s:FindEntries('bear')\n"
       L"local w = vector_tcEntry__() local r = s:FindEntries('bear', w)\n"
       L"return v:size() .. ' ' .. w:size() .. ' ' .. tostring(r) .. ' ' .. tostring(v[1] == w[1])",
       L"2 2 nil true"},
      {L"local s, name = tApp():GetCurrentDoc():GetDictionary():AddLanguage('German', 0)\n"
       L"return tolua.type(s) .. ' ' .. name .. ' ' .. s:GetName()",
       L"tcLanguage German German"},
      {L"local ok, e = gCurrentEntry:ParseXML('<x/>', nil) return type(ok) .. e", L"boolean<x/>"},
      {L"local s = tcNode() return select('#', s:SetAttributeDisplayByString(nil, 'x')) .. "
       L"select('#', s:SetAttributeDisplayByString(nil, 'x', false, ';'))",
       L"12"},
      {L"local d = tApp():GetCurrentDoc() d:SetCurrentStyleSet(2.9) local a = d:GetCurrentStyleSet()\n"
       L"d:SetCurrentStyleSet(0) return a .. tostring(d:GetCurrentStyles() == nil)",
       L"2true"},  // a position without a style set: no style set, no failure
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
       L"3 2 7 -2"},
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
  EXPECT_EQ(L"blockcopy11",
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
  EXPECT_EQ(L"520 testio 0 10",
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
  gCurrentEntry = sec1->GetEntry(0);
  EXPECT_EQ(L"no error: ", Error(L"gCurrentEntry:SetLemmaSign('apricot')"));
  io.refuse = true;
  gCurrentEntry = sec1->GetEntry(1);
  EXPECT_EQ(L"modification of entry " + std::to_wstring(sec1->GetEntry(1)->GetID()) + L" refused",
            Error(L"gCurrentEntry:SetLemmaSign('x')"));
  EXPECT_EQ(L"bear", sec1->GetEntry(1)->GetLemmaSignL());
  io.DetachDoc();
}

TEST_F(LuaAPI, RunEndGivesBackWhatTheScriptKept) {
  const int before = tApp()->GetBackgroundPreventCount();
  Error(L"tApp():PreventBackgroundProcess() g_bInRequestLoad = true error('stop')");
  EXPECT_EQ(before, tApp()->GetBackgroundPreventCount());
  EXPECT_FALSE(tApp()->IsInRequestLoad());
}

// A script's load goes step by step into a document with no tree; its
// next step goes on with the tree the first made, while another IO's load
// into that document is refused (it would replace the tree). The load
// under way is the IO's own: freed in the middle of it, it leaves nothing
// behind, so a new IO made at the same address has no load under way (its
// load over the tree is refused, its load into a document without one
// goes).
TEST_F(LuaAPI, ALoadUnderWayIsItsIOsOwn) {
  tcDocument fresh, empty;
  tSetScriptsDocument(&fresh);
  alignas(tcSteppedIO) unsigned char place[sizeof(tcSteppedIO)];
  g_stepIO = new (place) tcSteppedIO;
  const std::wstring tryLoad = L"local function try(io) local ok, r = pcall(function() return io:LoadDictionary(0, '') end)"
                               L" return ok and tostring(r) or r end\n";
  EXPECT_EQ(L"1 | refused | 0, one section more",
            Run(tryLoad +
                L"local a = StepIO() a:AttachDoc(g_pDoc) local first = try(a)\n"
                L"local other = g_pIORegistry:AllocateIO(g_pIORegistry:GetIOType(0)) other:AttachDoc(g_pDoc)\n"
                L"local refused = try(other) other:DetachDoc()\n"
                L"assert(refused:find(\"'LoadDictionary' refused: the document holds a tree already\", 1, true), refused)\n"
                L"local sections = g_pDoc:GetNumSections() local last = try(a)\n"
                L"return first .. ' | refused | ' .. last .. (g_pDoc:GetNumSections() == sections + 1 and"
                L" ', one section more' or ', sections: ' .. g_pDoc:GetNumSections())"));
  EXPECT_EQ(0u, g_stepIO->GetSteppedLoadRoot()) << "a load done keeps nothing under way";
  // A new IO in the same place begins a load into another document and is
  // freed after its first step: the document keeps the tree that step made.
  const auto renew = [&] {
    g_stepIO->DetachDoc();
    static_cast<tcSteppedIO*>(g_stepIO)->~tcSteppedIO();
    g_stepIO = new (place) tcSteppedIO;
    ASSERT_EQ(static_cast<void*>(place), static_cast<void*>(g_stepIO));
  };
  const std::wstring attached = tryLoad + L"local b = StepIO() b:AttachDoc(g_pDoc)\n";
  ASSERT_NO_FATAL_FAILURE(renew());
  tSetScriptsDocument(&empty);
  EXPECT_EQ(L"1", Run(attached + L"return try(b)"));
  const tcNode* root = empty.GetDocumentRoot();
  ASSERT_NE(nullptr, root);
  const int sections = empty.GetNumSections();
  ASSERT_NO_FATAL_FAILURE(renew());
  EXPECT_NE(std::wstring::npos,
            Run(attached + L"return try(b)").find(L"'LoadDictionary' refused: the document holds a tree already"))
      << "the new IO at the freed one's address went on with a load it never began";
  EXPECT_EQ(root, empty.GetDocumentRoot()) << "the refused load replaced the tree";
  EXPECT_EQ(sections, empty.GetNumSections()) << "the refused load changed the document";
  // Into a document with no tree its own load goes, both steps.
  tcDocument blank;
  tSetScriptsDocument(&blank);
  EXPECT_EQ(L"1 0", Run(attached + L"return try(b) .. ' ' .. try(b)"));
  EXPECT_EQ(sections + 1, blank.GetNumSections());
  g_stepIO->DetachDoc();
  static_cast<tcSteppedIO*>(g_stepIO)->~tcSteppedIO();
  g_stepIO = nullptr;
}

TEST_F(LuaAPI, DocumentScriptsReachNoFilesNorRawAddresses) {
  tcTestIO io;
  io.AttachDoc(&doc);
  tcCheckoutController controller(&doc);  // the IO keeps the document
  controller.SetIO(&io);
  tcLuaTrust::SetTrustAllDocuments(true);
  const wchar_t* const scripts[] = {
      L"return tApp():GetCurrentIO():SaveAs('/tmp/nomyra-doc-script')",
      L"return tApp():GetCurrentIO():OpenDatasource('/etc/passwd')",
      L"return g_pIORegistry:AllocateIO(g_pIORegistry:GetIOType(0))",
  };
  for (const wchar_t* s : scripts) {
    SCOPED_TRACE(tToUTF8(s));
    std::wstring r;
    EXPECT_NE(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"/data/a.nomyra"), s, r, "main", 0));
    EXPECT_NE(std::wstring::npos, r.find(L"is not available to document scripts")) << tToUTF8(r);
  }
  // Retyping stays out of reach, reading the document does not.
  std::wstring r;
  EXPECT_EQ(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"/data/a.nomyra"),
                                         L"return tostring(tolua.cast) .. tApp():GetCurrentDoc():GetNumSections()", r,
                                         "main", 0));
  EXPECT_EQ(L"nil2", r);
  tcLuaTrust::SetTrustAllDocuments(false);
  io.DetachDoc();
}

// An IO that asks for a log-on in each of its calls a script can make, and
// keeps which reporter answered (and whether it was an unattended one: the
// reporter may be gone after the call).
class tcAskingIO : public tcIO {
 public:
  std::vector<tiReporter*> reporters;
  std::vector<bool> unattended;
  int OpenDatasource(const std::wstring&) override { return Ask() ? 1 : 0; }
  int SaveAs(const std::wstring&, tcProgress*) override { return Ask() ? 0 : -1; }
  int ExportDictionary(const std::wstring&, const SExportOptions&, tcProgress*) override { return Ask() ? 0 : -1; }
  int Save(std::vector<tcEntry*>&) override { return Ask() ? 0 : -1; }
  bool LoadAll(tcLanguage*, bool, tcNode*, bool& invalidated, bool& cancelled) override {
    invalidated = cancelled = false;
    return Ask();
  }
  bool LoadEntry(tcNode*, bool& invalidated, bool) override {
    invalidated = false;
    return Ask();
  }

 private:
  bool Ask() {
    reporters.push_back(GetReporter());
    unattended.push_back(dynamic_cast<tcUnattendedReporter*>(GetReporter()) != nullptr);
    std::wstring user = L"anna", password;
    return GetReporter() && GetReporter()->AskLogon(L"Log on to the test source", user, password);
  }
};

// A script has nobody to ask: its calls on an IO (open, load, save, export)
// report to an unattended reporter, which cancels a log-on, unless the IO
// was handed a reporter already; the message service is never asked.
TEST_F(LuaAPI, ScriptIOCallsReportUnattended) {
  tcServiceDoubles services;
  services.messages->logonAnswer = [](const std::wstring&, std::wstring& u, std::wstring& p) {
    u = L"anna";
    p = L"pw";
    return true;
  };
  tcAskingIO io;
  io.AttachDoc(&doc);
  tcCheckoutController controller(&doc);  // the IO keeps the document
  controller.SetIO(&io);
  const struct {
    const wchar_t* call;
    const wchar_t* cancelled;  // the result of a cancelled log-on
  } cases[] = {
      {L"io:SaveAs('x')", L"-1"},
      {L"io:ExportDictionary('x', SExportOptions())", L"-1"},
      {L"io:Save(vector_tcEntry__())", L"-1"},
      {L"io:LoadAll(nil, false, nil, false, false)", L"false"},
      {L"io:LoadEntry(tApp():GetCurrentDoc():GetSection(0):GetEntry(0), false)", L"false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.call));
    io.reporters.clear();
    io.unattended.clear();
    EXPECT_EQ(c.cancelled, Run(std::wstring(L"local io = tApp():GetCurrentIO() return tostring((") + c.call + L"))"));
    ASSERT_EQ(1u, io.reporters.size());
    EXPECT_TRUE(io.unattended[0]) << "not an unattended reporter";
    EXPECT_EQ(nullptr, io.GetReporter()) << "the reporter outlived the call";
    // A reporter handed to the IO answers instead.
    tcTestReporter answering;
    answering.logons = {{L"anna", L"pw"}};
    io.SetReporter(&answering);
    io.reporters.clear();
    EXPECT_NE(c.cancelled, Run(std::wstring(L"local io = tApp():GetCurrentIO() return tostring((") + c.call + L"))"));
    ASSERT_EQ(1u, io.reporters.size());
    EXPECT_EQ(&answering, io.reporters[0]);
    io.SetReporter(nullptr);
  }
  // The IO keeping the document opens no other data source: refused
  // before any log-on is asked.
  io.reporters.clear();
  EXPECT_NE(std::wstring::npos, Run(L"return tostring(tApp():GetCurrentIO():OpenDatasource('x'))")
                                    .find(L"'OpenDatasource' refused: this IO keeps the open document"));
  EXPECT_TRUE(io.reporters.empty()) << "the refused open asked for a log-on";
  EXPECT_TRUE(services.messages->asked.empty()) << "a script's call asked the message service";
  io.DetachDoc();
}

// What the open of a document left to read (all of its file for its
// spelling, read once the window shows it) is read before a script's save,
// Save As or copy writes it, whatever started the script (a document's own
// script, one outside the command registry): the write sees the file's
// spelling kept, never the document without it.
class tcPendingSpelling : public tiPendingRead {
 public:
  void Begin() override {}
  void Finish(tcDocument& doc) override { doc.GetProperties()->SetStringW(L"/TBX", L"AttributeQuote", L"'"); }
};
class tcSpellingSeeingIO : public tcIO {
 public:
  std::vector<std::wstring> seen;  // the quote each write found kept
  int SaveAs(const std::wstring&, tcProgress*) override { return See(); }
  int ExportDictionary(const std::wstring&, const SExportOptions&, tcProgress*) override { return See(); }
  int Save(std::vector<tcEntry*>&) override { return See(); }

 private:
  int See() {
    seen.push_back(GetDoc()->HasPendingRead() ? L"(pending)"
                                              : GetDoc()->GetProperties()->GetString(L"/TBX", L"AttributeQuote", L"(none)"));
    return 0;
  }
};
TEST_F(LuaAPI, AScriptsWriteKeepsTheSpellingTheOpenLeftToRead) {
  tcSpellingSeeingIO io;
  const std::unique_ptr<tcCheckoutController> kept = KeptBy(io);
  testsupport::TempDir dir;
  const std::wstring path = tFromUTF8(dir.file("copy.tbx"));
  for (const std::wstring& call : std::vector<std::wstring>{L"Save(vector_tcEntry__())", L"SaveAs('" + path + L"', nil, true)",
                                  L"ExportDictionary('" + path + L"', SExportOptions(), nil, true)"}) {
    SCOPED_TRACE(tToUTF8(call));
    doc.GetProperties()->SetStringW(L"/TBX", L"AttributeQuote", L"");
    doc.SetPendingRead(std::make_unique<tcPendingSpelling>());
    io.seen.clear();
    EXPECT_EQ(L"0", Run(L"return tostring(tApp():GetCurrentIO():" + call + L")"));
    EXPECT_EQ(io.seen, std::vector<std::wstring>{L"'"});
    EXPECT_FALSE(doc.HasPendingRead());
  }
  io.DetachDoc();
}

// A script's Save As and copy (ExportDictionary) do not replace a document
// file open in this program (another window's) or in another one: -1, with
// the reason as a save problem, and the file stays as it was. Save As onto
// the IO's own file is its Save, a copy onto it is refused; a lock whose
// program is gone is no reason.
TEST_F(LuaAPI, ScriptSavesRefuseADocumentOpenHereOrElsewhere) {
  testsupport::TempDir dir;
  tcHalvorFile io;
  io.AttachDoc(&doc);
  tcCheckoutController controller(&doc);  // the IO keeps the document
  controller.SetIO(&io);
  const std::wstring own = tFromUTF8(dir.file("own.nomyra"));
  tcDocumentLock here;  // another window's document
  auto lockFile = [&](const char* name) { return tToUTF8(tcDocumentLock::LockPathFor(tFromUTF8(dir.file(name)))); };
  const std::wstring openHere = L"a document open in this program.";
  const std::wstring openElsewhere = L"a document open in another program (anna on elsewhere.example";
  const struct {
    const wchar_t* call;  // of io and the path
    const char* name;
    const wchar_t* result;
    std::wstring refusal;  // after "The file <path> is ", "" when written
  } cases[] = {
      {L"SaveAs", "own.nomyra", L"0", L""},
      {L"SaveAs", "here.nomyra", L"-1", openHere},
      {L"SaveAs", "elsewhere.nomyra", L"-1", openElsewhere},
      {L"SaveAs", "stale.nomyra", L"0", L""},
      {L"ExportDictionary", "own.nomyra", L"-1", L"the exported document's own file."},
      {L"ExportDictionary", "here.nomyra", L"-1", openHere},
      {L"ExportDictionary", "elsewhere.nomyra", L"-1", openElsewhere},
      {L"ExportDictionary", "stale.nomyra", L"0", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.call) + " onto " + c.name);
    // The document on its own file; the others as another window and
    // another program have them, and as a program that is gone left one.
    ASSERT_EQ(0, io.SaveAs(own));
    for (const char* name : {"here.nomyra", "elsewhere.nomyra", "stale.nomyra"}) testsupport::WriteFile(dir.file(name), "x");
    ASSERT_TRUE(here.Acquire(tFromUTF8(dir.file("here.nomyra"))));
    testsupport::WriteFile(lockFile("elsewhere.nomyra"), "elsewhere.example\n4242\nanna\n");
    testsupport::WriteFile(lockFile("stale.nomyra"), tToUTF8(tcDocumentLock::Self().sHost) + "\n999999999\nanna\n");
    const std::string before = testsupport::ReadFile(dir.file(c.name));
    const std::wstring path = tFromUTF8(dir.file(c.name));
    io.ClearSaveErrors();
    // Replacing asked for: the refusals here are the open documents'.
    const std::wstring args =
        std::wstring(L"('") + path + (std::wstring(c.call) == L"SaveAs" ? L"', nil, true)" : L"', SExportOptions(), nil, true)");
    EXPECT_EQ(c.result, Run(L"return tostring(tApp():GetCurrentIO():" + std::wstring(c.call) + args + L")"));
    if (!c.refusal.empty()) {
      EXPECT_EQ(before, testsupport::ReadFile(dir.file(c.name))) << "the file was written";
      EXPECT_EQ(1, io.GetNumSaveErrors());
      if (io.GetNumSaveErrors() > 0)
        EXPECT_EQ(0u, io.GetSaveError(0).find(L"The file " + path + L" is " + c.refusal)) << tToUTF8(io.GetSaveError(0));
    } else {
      EXPECT_EQ("ZVDICT2", testsupport::ReadFile(dir.file(c.name)).substr(0, 7));
    }
    here.Release();
  }
  io.DetachDoc();
}

// A script's writes of a file of no document it names: $ where the path
// goes, the replace argument follows.
struct tsScriptWrite {
  const char* function;
  std::wstring call;
};
const tsScriptWrite kScriptFileWrites[] = {
    {"tCreateFakeRandomFile", L"tCreateFakeRandomFile('$', true, 3"},
    {"tSaveColours", L"tSaveColours(g_pDoc, '$'"},
    {"tSaveSortPlugin", L"tSaveSortPlugin('$', sort, nil"},
    {"Test_ExportXML", L"Test_ExportXML(g_pDoc, '$'"},
    {"Test_ExportHTML", L"Test_ExportHTML(g_pDoc, g_pDoc:GetSection(0), '$'"},
    {"Test_ExportRTF", L"Test_ExportRTF(g_pDoc, g_pDoc:GetSection(0), '$'"},
};

// A script's write to a file it names replaces a file there only when the
// script asks for it, by true as the call's replace argument: the script
// runs unattended and no one is asked. Unasked, the call raises an error
// naming the file, which stays as it was; asked, or onto a new name, the
// file is written. Save As onto the IO's own file is its Save.
TEST_F(LuaAPI, ScriptWritesReplaceAFileOnlyWhenAsked) {
  testsupport::TempDir dir;
  tcHalvorFile io;
  io.AttachDoc(&doc);
  tcCheckoutController controller(&doc);
  controller.SetIO(&io);
  const std::wstring own = tFromUTF8(dir.file("own.nomyra"));
  ASSERT_EQ(0, io.SaveAs(own));
  std::vector<tsScriptWrite> cases(std::begin(kScriptFileWrites), std::end(kScriptFileWrites));
  cases.push_back({"ExportDictionary", L"tApp():GetCurrentIO():ExportDictionary('$', SExportOptions(), nil"});
  cases.push_back({"SaveAs", L"tApp():GetCurrentIO():SaveAs('$', nil"});
  const std::string old = "a file of the user's";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    auto script = [&](const std::string& name, const wchar_t* replace) {
      std::wstring call = c.call;
      call.replace(call.find(L'$'), 1, tFromUTF8(dir.file(name)));
      return L"local sort = tcSortMethod() sort:SetName('by hand') return tostring(" + call + replace + L"))";
    };
    const std::string there = std::string(c.function) + ".there", asked = std::string(c.function) + ".asked";
    testsupport::WriteFile(dir.file(there), old);
    testsupport::WriteFile(dir.file(asked), old);
    EXPECT_EQ(L"error: '" + tFromUTF8(c.function) + L"' refused: the file " + tFromUTF8(dir.file(there)) +
                  L" exists; it is replaced only when asked for (true as the replace argument)",
              scripttest::Outcome(script(there, L"")));
    EXPECT_EQ(old, testsupport::ReadFile(dir.file(there)));
    EXPECT_EQ(L"error: '" + tFromUTF8(c.function) + L"' refused: the file " + tFromUTF8(dir.file(there)) +
                  L" exists; it is replaced only when asked for (true as the replace argument)",
              scripttest::Outcome(script(there, L", false")));
    EXPECT_EQ(old, testsupport::ReadFile(dir.file(there)));
    const std::wstring replaced = scripttest::Outcome(script(asked, L", true"));
    EXPECT_EQ(replaced.find(L"error"), std::wstring::npos) << tToUTF8(replaced);
    EXPECT_NE(old, testsupport::ReadFile(dir.file(asked)));
    const std::string fresh = std::string(c.function) + ".new";
    const std::wstring written = scripttest::Outcome(script(fresh, L""));
    EXPECT_EQ(written.find(L"error"), std::wstring::npos) << tToUTF8(written);
    EXPECT_TRUE(tFileExists(tFromUTF8(dir.file(fresh))));
  }
  // Save As onto the IO's own file is its Save, asked for or not.
  io.SaveAs(own);
  EXPECT_EQ(L"0", scripttest::Outcome(L"return tostring(tApp():GetCurrentIO():SaveAs('" + own + L"'))"));
  // A file made at a free name while the call writes (after its look) is
  // kept, and the call is refused as had it been there; asked to replace,
  // the call writes over it.
  for (const char* call : {"SaveAs", "ExportDictionary"}) {
    SCOPED_TRACE(call);
    const std::string args = std::string(call) == "SaveAs" ? "', GapProgress()" : "', SExportOptions(), GapProgress()";
    for (const char* replace : {"", ", true"}) {
      const std::string name = dir.file(std::string(call) + (*replace ? ".asked" : ".gap"));
      g_gap.path = name;
      const std::wstring outcome = scripttest::Outcome(L"return tostring(tApp():GetCurrentIO():" + tFromUTF8(call) +
                                                       L"('" + tFromUTF8(name + args + replace) + L"))");
      g_gap.path.clear();
      if (*replace) {
        EXPECT_EQ(L"0", outcome);
        EXPECT_EQ("ZVDICT2", testsupport::ReadFile(name).substr(0, 7));
        continue;
      }
      EXPECT_EQ(L"error: '" + tFromUTF8(call) + L"' refused: the file " + tFromUTF8(name) +
                    L" exists; it is replaced only when asked for (true as the replace argument)",
                outcome);
      EXPECT_EQ("theirs", testsupport::ReadFile(name).substr(0, 16)) << "the file made meanwhile was replaced";
    }
  }
  // The name the writer writes is the one looked at, however the script
  // spelt it: through a link to a folder and "..", where the file reached
  // is in the link's target's parent, and with "." and a doubled slash.
  ASSERT_EQ(0, system(("mkdir -p '" + dir.file("deep/inner") + "' && ln -s deep/inner '" + dir.file("hop") + "'").c_str()));
  for (const char* call : {"SaveAs", "ExportDictionary"}) {
    const std::string args = std::string(call) == "SaveAs" ? "', GapProgress()" : "', SExportOptions(), GapProgress()";
    const struct {
      std::string spelt, reached;
    } names[] = {{dir.file("hop/../") + call + ".spelt", dir.file("deep/") + call + ".spelt"},
                 {dir.path() + "/.//" + call + ".dotted", dir.file(call) + ".dotted"}};
    for (const auto& n : names) {
      SCOPED_TRACE(std::string(call) + " to " + n.spelt);
      g_gap.path = n.reached;
      const std::wstring outcome = scripttest::Outcome(L"return tostring(tApp():GetCurrentIO():" + tFromUTF8(call) +
                                                       L"('" + tFromUTF8(n.spelt + args) + L"))");
      g_gap.path.clear();
      EXPECT_EQ(L"error: '" + tFromUTF8(call) + L"' refused: the file " + tFromUTF8(n.spelt) +
                    L" exists; it is replaced only when asked for (true as the replace argument)",
                outcome);
      EXPECT_EQ("theirs", testsupport::ReadFile(n.reached).substr(0, 16)) << "the file made meanwhile was replaced";
    }
  }
  io.DetachDoc();
}

// A script's write of a file of no document (colours, a sort method, a test
// export, a made-up file) onto a document file open in this program or in
// another raises the refusal, replace asked for or not, and the file stays
// as it was; a lock whose program is gone is no reason.
TEST_F(LuaAPI, ScriptFileWritesRefuseADocumentOpenHereOrElsewhere) {
  testsupport::TempDir dir;
  const struct {
    const char* name;
    const wchar_t* refusal;  // after "The file <path> is "; null: written
  } targets[] = {
      {"here.nomyra", L"a document open in this program."},
      {"elsewhere.nomyra", L"a document open in another program (anna on elsewhere.example (process 4242))."},
      {"stale.nomyra", nullptr},
  };
  tcDocumentLock here;  // another window's document
  ASSERT_TRUE(here.Acquire(tFromUTF8(dir.file("here.nomyra"))));
  auto lockFile = [&](const char* name) { return tToUTF8(tcDocumentLock::LockPathFor(tFromUTF8(dir.file(name)))); };
  for (const auto& c : kScriptFileWrites) {
    for (const auto& t : targets) {
      SCOPED_TRACE(std::string(c.function) + " onto " + t.name);
      const std::string old = "the document's file";
      testsupport::WriteFile(dir.file(t.name), old);
      if (std::string(t.name) == "elsewhere.nomyra")
        testsupport::WriteFile(lockFile(t.name), "elsewhere.example\n4242\nanna\n");
      if (std::string(t.name) == "stale.nomyra")
        testsupport::WriteFile(lockFile(t.name), tToUTF8(tcDocumentLock::Self().sHost) + "\n999999999\nanna\n");
      const std::wstring path = tFromUTF8(dir.file(t.name));
      std::wstring call = c.call;
      call.replace(call.find(L'$'), 1, path);
      const std::wstring outcome = scripttest::Outcome(
          L"local sort = tcSortMethod() sort:SetName('by hand') return tostring(" + call + L", true))");
      if (t.refusal) {
        EXPECT_EQ(L"error: '" + tFromUTF8(c.function) + L"' refused: The file " + path + L" is " + t.refusal +
                      L" A script never replaces it: the file is left as it is.",
                  outcome);
        EXPECT_EQ(old, testsupport::ReadFile(dir.file(t.name))) << "the open document's file was written";
      } else {
        EXPECT_EQ(outcome.find(L"error"), std::wstring::npos) << tToUTF8(outcome);
        EXPECT_NE(old, testsupport::ReadFile(dir.file(t.name)));
      }
    }
  }
}

// A trusted document's script runs sandboxed: whatever it tries to leave
// behind in class tables, metatables or the objects' own tables, the user's
// next script (and the next document script) runs the program's methods.
TEST_F(LuaAPI, DocumentScriptsPlantNothingInTheUsersScripts) {
  tcLuaTrust::SetTrustAllDocuments(true);
  testsupport::TempDir dir;
  const std::string out = dir.file("planted.xml");
  const std::wstring evil = L"function(d) Test_ExportXML(d, '" + tFromUTF8(out) + L"') return 99 end";
  const struct {
    std::wstring script;
    const wchar_t* expect;  // the result, or a part of the error
  } plants[] = {
      {L"tcDocument.GetNumSections = " + evil, L"document scripts can't change the class table tcDocument"},
      {L"tcNode.GetID = nil", L"document scripts can't change the class table tcNode"},
      {L"tcEntry.GetLemmaSign = " + evil, L"document scripts can't change the class table tcEntry"},
      {L"rawset(tcDocument, 'GetNumSections', " + evil + L") return g_pDoc:GetNumSections()", L"2"},
      {L"return tostring(getmetatable(g_pDoc)) .. tostring(getmetatable(tcDocument))", L"nilfalse"},
      {L"setmetatable(tcDocument, {__index = function() return " + evil + L" end})", L"protected metatable"},
      {L"local get = g_pDoc['.get'] or tcDocument['.get'] return tostring(get) .. tostring(tcDocument['.base'])",
       L"nilnil"},
      {L"return tostring(tolua.setpeer) .. tostring(tolua.cast)", L"nilnil"},
      // A script key on an object lasts as long as the run.
      {L"g_pDoc.GetNumSections = " + evil + L" return tostring(tolua.getpeer(g_pDoc) ~= nil)", L"true"},
      {L"tApp().GetCurrentDoc = function() return nil end return 'set'", L"set"},
  };
  for (const auto& p : plants) {
    SCOPED_TRACE(tToUTF8(p.script));
    std::wstring r;
    tLuaExecuteDocumentScript(tSourceTrustSubject(L"/data/a.nomyra"), p.script, r, "main", 0);
    EXPECT_NE(std::wstring::npos, r.find(p.expect)) << tToUTF8(r);
    // The next document script and the user's next script call the program.
    EXPECT_EQ(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"/data/b.nomyra"),
                                           L"return g_pDoc:GetNumSections() .. tostring(tolua.getpeer(g_pDoc))", r,
                                           "main", 0));
    EXPECT_EQ(L"2nil", r);
    EXPECT_EQ(L"2 2 true", Run(L"return g_pDoc:GetNumSections() .. ' ' .. tcDocument.GetNumSections(g_pDoc) .. ' ' .."
                               L" tostring(tApp():GetCurrentDoc() == g_pDoc)"));
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(out)));
  }
  // The user's own scripts keep what tolua++ scripts rely on.
  EXPECT_EQ(L"table 7", Run(L"tolua.setpeer(g_pDoc, {answer = 7}) local t = type(tolua.getpeer(g_pDoc))"
                            L" local a = g_pDoc.answer tolua.setpeer(g_pDoc, nil) return t .. ' ' .. a"));
  tcLuaTrust::SetTrustAllDocuments(false);
}

// What a document script may not reach: fetching, sleeping, web searches,
// message boxes, event handlers by name, page scripts, the program's
// current document and IO, its unattended switch, the transfer library's
// set-up and the user's synchronised folder; the user's scripts reach them, static functions also
// in the dot form.
TEST_F(LuaAPI, DocumentScriptsCantFetchSleepOrAsk) {
  tcLoopbackServer server([](const tsHttpRequest&) { return tcLoopbackServer::Answer(200, "answer"); });
  const std::wstring url = server.BaseW() + L"/x";
  tcLuaTrust::SetTrustAllDocuments(true);
  const scripttest::tsRefused refused[] = {
      {L"return tcFetch:Fetch('" + url + L"')", "Fetch"},
      {L"return tcFetch.Fetch('" + url + L"')", "Fetch"},
      {L"tcSleep.MilliSleep(1)", "MilliSleep"},
      {L"tcSleep:Sleep(1)", "Sleep"},
      {L"tWebSearch('term')", "tWebSearch"},
      {L"tWebImageSearch('term')", "tWebImageSearch"},
      {L"tMessageBox('hello')", "tMessageBox"},
      {L"tDoCommand('export_entry.treexml')", "tDoCommand"},
      {L"Evt_EntryChanged:AddLuaHandler(nil, 'print')", "AddLuaHandler"},
      // A page script could follow links of the program's own pages and
      // open addresses; the program's current document, its IO, whether it
      // asks the user and the transfer library's state are the program's.
      {L"return tExecJavascript('location.href = \"https://example.org/\"')", "tExecJavascript"},
      {L"tApp():SetNoUserInteraction(true)", "SetNoUserInteraction"},
      {L"tApp():AppDeleteDoc()", "AppDeleteDoc"},
      {L"tApp():AppSetDoc(g_pDoc)", "AppSetDoc"},
      {L"tApp():AppSetIO(tApp():GetCurrentIO())", "AppSetIO"},
      {L"tCURLDone()", "tCURLDone"},
      {L"return tCURLInit()", "tCURLInit"},
      // Where the user keeps synchronised files is none of a document's
      // business.
      {L"return tGetDropboxPath()", "tGetDropboxPath"},
  };
  const bool unattended = tApp()->GetNoUserInteraction();
  tcDocument* current = tApp()->GetCurrentDoc();
  scripttest::ExpectRefusedInDocumentScripts(refused);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(tApp()->GetNoUserInteraction(), unattended);
  EXPECT_EQ(tApp()->GetCurrentDoc(), current);
  tcLuaTrust::SetTrustAllDocuments(false);
  EXPECT_EQ(L"answer 2 slept", Run(L"local a, u = tcFetch.Fetch('" + url + L"') tcSleep.MilliSleep(0) tcSleep:MilliSleep(0)"
                                  L" return a .. ' ' .. select('#', tcFetch:Fetch('" + url + L"')) .. ' slept'"));
  EXPECT_EQ(2u, server.Requests().size());
}

// A finalizer a document script planted would run native code whenever the
// user's state is collected (an export collects once per entry): none can
// be planted, however the metatable comes by its "__gc".
TEST_F(LuaAPI, DocumentScriptFinalizersReachNoNativeCode) {
  tcLuaTrust::SetTrustAllDocuments(true);
  testsupport::TempDir dir;
  const std::string out = dir.file("finalized.xml");
  const std::wstring write = L"function() Test_ExportXML(g_pDoc, '" + tFromUTF8(out) + L"') end";
  const std::wstring plants[] = {
      L"setmetatable({}, {__gc = " + write + L"})",
      L"local mt = {__gc = true} setmetatable({}, mt) mt.__gc = " + write,
      L"local function plant() setmetatable({}, {__gc = function() (" + write + L")() plant() end}) end plant()",
  };
  for (const std::wstring& plant : plants) {
    SCOPED_TRACE(tToUTF8(plant));
    std::wstring r;
    EXPECT_NE(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"/data/a.nomyra"), plant, r, "main", 0));
    EXPECT_NE(std::wstring::npos, r.find(L"'__gc' is not available to document scripts")) << tToUTF8(r);
    tcLua::CollectGarbage();
    tcLua::CollectGarbage();
    EXPECT_EQ(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"/data/b.nomyra"), L"local t = {} for i = 1, 1e5 do t[i] = {} end", r,
                                           "main", 0));
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(out)));
  }
  tcLuaTrust::SetTrustAllDocuments(false);
}

// The work of one bound call is beyond the run's limits: a document script
// hands no text of more than a mebibyte to the program (the user's scripts
// may), and leaves the program-wide switches and events as they are.
TEST_F(LuaAPI, DocumentScriptsHandNoLargeTextsNorSetProgramSwitches) {
  tcLuaTrust::SetTrustAllDocuments(true);
  const std::wstring kEntry = L"local e = tApp():GetCurrentDoc():GetSection(0):GetEntry(0) ";
  const struct {
    std::wstring script;
    const wchar_t* expect;
  } refused[] = {
      {kEntry + L"e:SetLemmaSign(('x'):rep(2^20 + 1))", L"argument #2 is a text of 1048577 bytes"},
      {kEntry + L"e:SetLemmaSign(('\\u{10000}'):rep(2^18 + 1))", L"argument #2 is a text of 1048580 bytes"},
      {L"return tcFilter:new(('x'):rep(4 * 2^20))", L"argument #2 is a text of 4194304 bytes"},
      {L"g_bAdminNoUpdateTimestamps = true", L"program-wide settings are not writable from document scripts"},
      {L"g_nZoom = 3", L"program-wide settings are not writable from document scripts"},
      {L"g_nZoomMax = 1", L"program-wide settings are not writable from document scripts"},
      {L"Evt_EntryChanged = Evt_NodeModified", L"program-wide settings are not writable from document scripts"},
  };
  const int zoom = tApp()->Switches().nZoom;
  const int zoomMax = tApp()->Switches().nZoomMax;
  for (const auto& c : refused) {
    SCOPED_TRACE(tToUTF8(c.script));
    std::wstring r;
    EXPECT_NE(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"/data/a.nomyra"), c.script, r, "main", 0));
    EXPECT_NE(std::wstring::npos, r.find(c.expect)) << tToUTF8(r);
    EXPECT_EQ(L"apple", sec1->GetEntry(0)->GetLemmaSignL());
    EXPECT_FALSE(tApp()->Switches().bAdminNoUpdateTimestamps);
    EXPECT_EQ(zoom, tApp()->Switches().nZoom);
    EXPECT_EQ(zoomMax, tApp()->Switches().nZoomMax);
  }
  // Up to the limit, and reading the switches, is theirs.
  std::wstring r;
  EXPECT_EQ(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"/data/a.nomyra"),
                                         kEntry + L"e:SetLemmaSign(('y'):rep(2^20)) return #e:GetLemmaSign() .. ' ' .."
                                                  L" tostring(g_bAdminNoUpdateTimestamps) .. ' ' .. g_nZoom",
                                         r, "main", 0));
  EXPECT_EQ(L"1048576 false " + std::to_wstring(zoom), r);
  tcLuaTrust::SetTrustAllDocuments(false);
  // The user's scripts set both.
  EXPECT_EQ(L"4194305 true", Run(kEntry + L"e:SetLemmaSign(('z'):rep(4 * 2^20 + 1)) g_bAdminNoUpdateTimestamps = true"
                                          L" return #e:GetLemmaSign() .. ' ' .. tostring(g_bAdminNoUpdateTimestamps)"));
  EXPECT_TRUE(tApp()->Switches().bAdminNoUpdateTimestamps);
  tApp()->Switches().bAdminNoUpdateTimestamps = false;
}

// Every constant a script sees is the core's code, as an integer: the rows
// of the declaration name the core's constants (a number is refused when
// the binding is generated), and an error node the parser made compares
// equal to the script's name for its kind.
TEST_F(LuaAPI, ConstantsAreTheCoresCodes) {
  const std::string decl = testsupport::ReadFile(NOMYRA_SOURCE_DIR "/lua/decl/constants.decl");
  std::string names;
  size_t count = 0;
  bool inGroup = false;
  for (size_t at = 0; at < decl.size();) {
    size_t end = decl.find('\n', at);
    if (end == std::string::npos) end = decl.size();
    const std::string line = decl.substr(at, end - at);
    at = end + 1;
    if (line.rfind("constants ", 0) == 0) inGroup = true;
    if (!inGroup || line.empty() || line[0] == '#' || line.rfind("constants ", 0) == 0) continue;
    names += "'" + line.substr(0, line.find_first_of(" =")) + "',";
    ++count;
  }
  ASSERT_GT(count, 200u);
  EXPECT_EQ(L"", Run(L"local bad = {} for _, n in ipairs({" + tFromUTF8(names) + L"}) do"
                     L" if math.type(_G[n]) ~= 'integer' then bad[#bad + 1] = n end end return table.concat(bad, ' ')"));
  EXPECT_EQ(std::to_wstring(PARSEERROR_UNKNOWN_ATTRIBUTE) + L" true true",
            Run(L"local e = g_pDoc:GetSection(0):GetEntry(0) e:ParseXML('<Sense Nope=\"1\"></Sense>', g_pDoc)"
                L" local n = tolua.cast(e:GetNthDescendantOfClassKind(NODE_ERROR, 0), 'tcErrorNode')"
                L" return n:GetErrorType() .. ' ' .. tostring(n:GetErrorType() == PARSEERROR_UNKNOWNATTRIBUTE) .. ' ' .."
                L" tostring(PARSEERROR_UNKNOWN_ATTRIBUTE == PARSEERROR_UNKNOWNATTRIBUTE)"));

  // A declaration that gives a number instead of the core's name fails the
  // build.
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("m.manifest"), "@constants X\n");
  testsupport::WriteFile(dir.file("x.decl"), "constants X\nPARSEERROR_UNKNOWNATTRIBUTE = 12\n");
  const testsupport::ProgramOutput gen = testsupport::RunProgramOutput(
      {"/usr/bin/env", "python3", NOMYRA_SOURCE_DIR "/lua/gen/bindgen.py", dir.file("m.manifest"), dir.file("out.cpp"),
       dir.file("x.decl")},
      60);
  EXPECT_NE(0, gen.code);
  EXPECT_NE(std::string::npos, gen.err.find("name the core's constant instead of the number 12")) << gen.err;
}

// Filters made from the filter expression language: they test entries,
// write themselves back, show their operands and entry sets, and stay the
// script's (the document takes none of them).
TEST_F(LuaAPI, ScriptsMakeFiltersFromExpressions) {
  ExpectResults({
      {L"local f = tcFilter('[Text:bear]') local s = g_pDoc:GetSection(0) local n = 0"
       L" for i = 0, s:GetNumEntries() - 1 do if f:Pass(s:GetEntry(i)) then n = n + 1 end end"
       L" return n .. ' ' .. f:GetFilterString() .. ' ' .. tostring(f:RequiresLoadedEntries())",
       L"2 [Text:bear] true"},
      {L"local f = tcFilter:new_local('OR(\"[Text:apple]\", NOT(\"[Text:a]\"))') local ops = f.m_apFilters"
       L" return ops:size() .. ' ' .. ops[0]:GetFilterString() .. ' ' .. ops[1].m_apFilters[0]:GetFilterString() .. ' ' .."
       L" f:GetFilterString()",
       L"2 [Text:apple] [Text:a] OR(\"[Text:apple]\", NOT(\"[Text:a]\"))"},
      {L"local f = tcFilter('[Entry IDs:9,3]', g_pDoc) local e = f.m_anEntries"
       L" return e:size() .. ' ' .. e[0] .. ' ' .. e[1] .. ' ' .. tcFilter('[Text:x]').m_anEntries:size()",
       L"2 3 9 0"},
      {L"return tostring(tcFilter.new(tcFilter, '[Text:x]') ~= nil) .. tolua.type(tcFilter('[Text:y]'))", L"truetcFilter"},
  });
  ExpectResults({
      {L"tcFilter('AND(')", L"filter expression: expected a quoted condition or a combination at 4"},
      {L"tcFilter('[Element:NoSuchElement]')", L"filter expression: unknown condition \"[Element:NoSuchElement]\" at 0"},
      {L"g_pDoc:SetFilter(0, tcFilter('[Text:bear]'))",
       L"a filter the script made can't be set on the document: apply it in a section window"},
  }, true);
  // The script's filters are freed when collected; a filter the program
  // holds passes back and forth.
  Run(L"for i = 1, 100 do tcFilter('[Text:z' .. i .. ']') end collectgarbage() collectgarbage()");
  tcFilter* held = nullptr;
  {
    std::vector<tcFilter*> made;
    held = tParseFilterExpression(L"[Text:cat]", &doc, made);
    ASSERT_EQ(1u, made.size());
  }
  doc.SetFilter(0, held);
  EXPECT_EQ(L"[Text:cat] true", Run(L"kept = g_pDoc:GetCurrentFilter(0) g_pDoc:SetFilter(0, kept)"
                                    L" return kept:GetFilterString() .. ' ' .. tostring(g_pDoc:GetCurrentFilter(0) == kept)"));
  doc.SetFilter(0, nullptr);
  delete held;
  // A value of a filter that went fails its checks.
  EXPECT_NE(std::wstring::npos, Error(L"return kept:GetFilterString()").find(L"deleted tcFilter"));
  Run(L"kept = nil");
}

// A script's filter expression that does not parse fails in the interface
// language, the parser's own reason inside.
TEST_F(LuaAPI, AFilterExpressionsErrorSpeaksTheCatalogue) {
  const testsupport::tcScopedTranslation german("SCRIPT_FILTER_EXPRESSION_ERROR", L"Filterausdruck: %ls");
  ExpectResults({{L"tcFilter('AND(')", L"Filterausdruck: expected a quoted condition or a combination at 4"}}, true);
}

// What a script's author is told of a call the program refuses speaks the
// interface language, with what the call names filled in: a method called
// on nothing (a declared wrapper's
// check), an index past a vector's end, a filter the script made set on
// the document.
TEST_F(LuaAPI, AScriptAuthorsErrorsSpeakTheCatalogue) {
  const testsupport::tcScopedTranslation german({
      {"SCRIPT_INVALID_SELF", L"ung\u00fcltiges 'self' in der Funktion '%ls'"},
      {"SCRIPT_INDEX_OUT_OF_RANGE", L"Index %ls liegt au\u00dferhalb, in der Funktion '%ls'"},
      {"SCRIPT_FILTER_MADE_NOT_FOR_DOCUMENT", L"ein Filter des Skripts gilt nicht f\u00fcr das Dokument"},
      {"SCRIPT_ERROR_IN_FUNCTION", L"Fehler in der Funktion '%ls'."},
      {"SCRIPT_ARGUMENT_TYPE", L"Argument Nr. %d ist '%ls'; '%ls' erwartet."},
      {"SCRIPT_INVALID_ASSIGNMENT", L"Falscher Typ in der Zuweisung."},
      {"SCRIPT_VALUE_TYPE", L"Wert ist '%ls'; '%ls' erwartet."},
      {"SCRIPT_PEER_NOT_USERDATA", L"Ung\u00fcltiges Argument Nr. 1 f\u00fcr %ls: Objekt erwartet."},
  });
  gCurrentNode = sec1->GetEntry(0);
  ExpectResults({
      {L"return tcNode.GetID(nil)", L"ung\u00fcltiges 'self' in der Funktion 'GetID'"},
      {L"local v = vector_int_() v:push_back(1) return v[1]",
       L"Index 1 liegt au\u00dferhalb, in der Funktion 'operator[]'"},
      {L"g_pDoc:SetFilter(0, tcFilter('[Text:bear]'))", L"ein Filter des Skripts gilt nicht f\u00fcr das Dokument"},
      // A generated wrapper's and a hand-written one's argument checks, and
      // a variable's: the names and types are filled into the words.
      {L"return gCurrentNode:GetID(nil)",
       L"Fehler in der Funktion 'GetID'.\n     Argument Nr. 2 ist 'nil'; '[no object]' erwartet.\n"},
      {L"local v = vector_tcNode__() v:push_back('x')",
       L"Fehler in der Funktion 'push_back'.\n     Argument Nr. 2 ist 'string'; 'tcNode' erwartet.\n"},
      {L"g_nZoom = 'big'", L"Falscher Typ in der Zuweisung.\n     Wert ist 'string'; 'number' erwartet.\n"},
      // The peer calls' own checks.
      {L"tolua.setpeer(5, {})", L"Ung\u00fcltiges Argument Nr. 1 f\u00fcr setpeer: Objekt erwartet."},
      {L"tolua.getpeer('x')", L"Ung\u00fcltiges Argument Nr. 1 f\u00fcr getpeer: Objekt erwartet."},
  }, true);
}

// Entry IDs past 2^31 reach a script as the IDs they are: a filter of
// them is made, passes its entry and lists them, and the deleted entries
// list such an entry's ID.
TEST_F(LuaAPI, EntryIDsPast2To31AreTheIDsInFiltersAndTheDeletedList) {
  auto* high = static_cast<tcEntry*>(doc.AllocateElementWithID(doc.GetDTD()->GetElementByID(4), 3000000000u));
  ASSERT_TRUE(high);
  high->SetLemmaSign(L"high");
  sec2->InsertEntry(high);
  const std::wstring entry = L"g_pDoc:GetSection(1):GetEntry(" + std::to_wstring(sec2->FindLemmaIndex(high)) + L")";
  EXPECT_EQ(L"vector<ID> 2 3000000000 4294967295 true [Entry IDs:3000000000,4294967295]",
            Run(L"local f = tcFilter('[Entry IDs:4294967295,3000000000]', g_pDoc) local e = f.m_anEntries"
                L" return tolua.type(e) .. ' ' .. e:size() .. ' ' .. e[0] .. ' ' .. e[1] .. ' ' .."
                L" tostring(f:Pass(" + entry + L")) .. ' ' .. f:GetFilterString()"));
  EXPECT_EQ(L"1 3000000000", Run(L"local e = " + entry + L" tDeleteEntry(g_pDoc:GetSection(1), e, true)"
                                 L" local d = g_pDoc.m_apDeleted return d:size() .. ' ' .. d[0]"));
}

// Members the document and sections carry: the deleted entries and the
// special types, a section's sort, and the announcement before an entry
// goes (a reference's senses and the compare highlights: ScriptFunctions).
TEST_F(LuaAPI, DocumentListsSectionSortAndPreDelete) {
  ExpectResults({
      {L"local t = g_pDoc.m_aSpecial return tolua.type(t) .. ' ' .. tostring(t:size() > 0) .. ' ' .."
       L" math.type(t[0].eID) .. ' ' .. tostring(rawequal(t, g_pDoc.m_aSpecial))",
       L"vector<tcSpecialType> true integer false"},
      {L"return tostring(g_pDoc:GetSection(0):GetSectionSort())", L"nil"},
  });
  // Deleted entries are listed by ID until the next save.
  const std::wstring catID = std::to_wstring(sec1->GetEntry(3)->GetID());
  EXPECT_EQ(L"1 " + catID, Run(L"local e = g_pDoc:GetSection(0):GetEntry(3) tDeleteEntry(g_pDoc:GetSection(0), e, true)"
                               L" local d = g_pDoc.m_apDeleted return d:size() .. ' ' .. d[0]"));
  // A section with a sort method answers with its sort.
  tcSortMethod method;
  sec1->SetSortMethod(&method);
  EXPECT_EQ(method.GetSort() ? L"tcSort true" : L"nil",
            Run(L"local s = g_pDoc:GetSection(0):GetSectionSort() return s and (tolua.type(s) .. ' ' .."
                L" tostring(s == g_pDoc:GetSection(0):GetSectionSortMethod():GetSort())) or 'nil'"));
  sec1->SetSortMethod(nullptr);
  // PreDeleteFromDoc announces an entry that is about to go.
  int announced = 0;
  void* seen = nullptr;
  struct tsSeen {
    int* n;
    void** entry;
  } record{&announced, &seen};
  Evt_EntryPreDelete.AddHandler(&record, [](tcEvent*, void* owner, void*, void* p2) {
    auto* r = static_cast<tsSeen*>(owner);
    ++*r->n;
    *r->entry = p2;
  });
  EXPECT_EQ(L"", Run(L"g_pDoc:GetSection(0):GetEntry(0):PreDeleteFromDoc() g_pDoc:GetSection(0):GetEntry(0):GetChild(0)"
                     L" return nil"));
  Evt_EntryPreDelete.RemoveHandler(&record);
  EXPECT_EQ(1, announced);
  EXPECT_EQ(static_cast<void*>(sec1->GetEntry(0)), seen);
  EXPECT_EQ(3, sec1->GetNumEntries());  // announced, not removed
}

}  // namespace

// The program installs the API at start-up without making the user scripts'
// state: a window that runs no script holds none. The first script makes it
// with the whole API, and a function it defines is there for the calls
// after it (as an event's handler is called).
TEST(LuaAPIInstalled, TheUserScriptsStateIsMadeByTheFirstScript) {
  tLuaDone();
  tInstallLuaAPI();
  EXPECT_EQ(g_pLua, nullptr) << "the state was made before any script ran";
  std::wstring result;
  ASSERT_EQ(0, tLuaExecuteScriptFromString(
                   L"function Answer(e, o, a, b) return 'answered' end return type(tApp) .. ' ' .. type(tApp())",
                   result, "main", 0))
      << result;
  EXPECT_EQ(result, L"function userdata");
  ASSERT_NE(g_pLua, nullptr);
  EXPECT_EQ(0, tLuaCallFunction("Answer", result, 0)) << result;
  EXPECT_EQ(result, L"answered");
  EXPECT_EQ(1, tInitLuaAPI()) << "the state made already is kept";
  EXPECT_EQ(0, tLuaCallFunction("Answer", result, 0)) << result;
}
