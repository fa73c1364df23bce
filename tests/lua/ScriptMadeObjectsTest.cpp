// What a script makes through a call of the program (an IO of the IO
// registry, a copy of a style set) has one owner: the script's value,
// which frees it when collected, or the program once a call takes it over
// (the application context an IO, the document a style set), which then
// keeps it usable after the script's value went and frees it once. And a
// trigger held back by a frozen event keeps what the script passed alive
// until the thaw, handing on nothing that went meanwhile. The sanitizer
// build's leak check reports what nobody freed, and any object freed
// twice or used after it went.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/script/Binding.h"
#include "fendcore/script/Lua.h"
#include "fendcore/sort/SortedEntry.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/styles/Styles.h"
#include "lua/LuaAPI.h"
#include "lua/LuaRuntime.h"
#include "lua/ScriptRun.h"

namespace {

// An IO that counts how many of its kind are alive, and the detaches
// that reached it with its document still there.
int g_nIOs = 0;
int g_nDetached = 0;
class tcCountedIO : public tcIO {
 public:
  tcCountedIO() { ++g_nIOs; }
  ~tcCountedIO() override { --g_nIOs; }
  void DetachDoc() override {
    if (GetDoc()) ++g_nDetached;
    tcIO::DetachDoc();
  }
};
tcIO* NewCountedIO() { return new tcCountedIO(); }
bool ChooseNone(const tcDocument*, tiReporter&, wchar_t*) { return false; }
const tGUID kCountedIO = tGUIDFromString(L"{3C1F0B7E-8E42-4D0A-9A51-6F2C7D19B0E4}");

// The script's way to the counted IO type.
const std::wstring kAllocate =
    L"local function NewIO() local g for i = 0, g_pIORegistry:GetNumIO() - 1 do\n"
    L"  local t = g_pIORegistry:GetIOType(i) if g_pIORegistry:GetIOTag(t) == 'countedio' then g = t end end\n"
    L"  return g_pIORegistry:AllocateIO(g) end\n";
const std::wstring kCollect = L"collectgarbage() collectgarbage()";

// Watch(obj): notes the object's live handle, so that the test sees
// whether it went.
uint64_t g_watched = 0;
int Watch(lua_State* L) {
  g_watched = tcLiveObjects::GetHandle(tlToUserType(L, 1));
  return 0;
}
// OtherDoc(): a second open document, with a style set of its own.
tcDocument* g_pOther = nullptr;
int PushOtherDoc(lua_State* L) {
  tlPushUserType(L, g_pOther, "tcDocument");
  return 1;
}
bool WatchedAlive() { return g_watched && tcLiveObjects::Resolve(g_watched, tlLiveStyleSet) != nullptr; }

// A script's own event whose handler reads what it is handed (through the
// pointers: the sanitizer build sees one that went) and notes it.
tcEvent g_own("ScriptsOwn");
std::wstring g_handed;
void ReadHanded(tcEvent*, void*, void* p1, void* p2) {
  if (p1) g_handed += L"sorted:" + std::wstring(static_cast<tcSortedEntry*>(p1)->GetEntry() ? L"entry" : L"none") + L";";
  if (p2) g_handed += L"entry:" + static_cast<tcEntry*>(p2)->GetLemmaSignL() + L";";
  if (!p1 && !p2) g_handed += L"nothing;";
}
int PushOwnEvent(lua_State* L) {
  tlPushUserType(L, &g_own, "tcEvent");
  return 1;
}

class ScriptMadeObjects : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scripttest::OpenWith({{"Watch", Watch}, {"OwnEvent", PushOwnEvent}, {"OtherDoc", PushOtherDoc}});
    g_pIORegistry->RegisterIO(kCountedIO, 0x10, L"countedio", L"Counted IO", NewCountedIO, ChooseNone);
  }
  static void TearDownTestSuite() { g_pIORegistry->Unregister(kCountedIO); }
  void SetUp() override {
    doc = std::make_unique<tcDocument>();
    doc->CreateDefaultPlovDTD();
    doc->CreateDoc(L"made");
    if (doc->GetNumStyleSets() == 0) doc->AddStyleSet(new tcStyles(L"Screen"));
    tSetScriptsDocument(doc.get());
    previousIO = tApp()->GetCurrentIO();
    g_handed.clear();
  }
  void TearDown() override {
    tApp()->AppSetIO(previousIO);
    scripttest::Run(L"keptIO = nil keptSet = nil " + kCollect);
    tSetScriptsDocument(nullptr);
    doc.reset();
    EXPECT_EQ(0, g_nIOs) << "an IO was left alive";
    g_nIOs = 0;
  }
  std::unique_ptr<tcDocument> doc;
  tcIO* previousIO = nullptr;
};

// An IO the script keeps goes with its value: at once when the value is
// collected, or when the script lets go of one it kept in a global.
TEST_F(ScriptMadeObjects, AnIONoOneTakesOverIsFreedWithTheScriptsValue) {
  EXPECT_EQ(L"1", scripttest::Outcome(kAllocate + L"local io = NewIO() return tostring(io ~= nil and 1)"));
  scripttest::Run(kCollect);
  EXPECT_EQ(0, g_nIOs);
  EXPECT_EQ(L"", scripttest::Outcome(kAllocate + L"keptIO = NewIO() " + kCollect));
  EXPECT_EQ(1, g_nIOs);
  scripttest::Run(L"keptIO = nil " + kCollect);
  EXPECT_EQ(0, g_nIOs);

  // One attached to a document is detached from it first, as a window
  // detaches its IO, while the document is there; once the document went
  // it only forgets it.
  g_nDetached = 0;
  EXPECT_EQ(L"", scripttest::Outcome(kAllocate + L"local io = NewIO() io:AttachDoc(g_pDoc) io = nil " + kCollect));
  EXPECT_EQ(0, g_nIOs);
  EXPECT_EQ(1, g_nDetached);
  EXPECT_EQ(L"", scripttest::Outcome(kAllocate + L"keptIO = NewIO() keptIO:AttachDoc(g_pDoc)"));
  tSetScriptsDocument(nullptr);
  doc.reset();
  scripttest::Run(L"keptIO = nil " + kCollect);
  EXPECT_EQ(0, g_nIOs);
  EXPECT_EQ(1, g_nDetached);
}

// An IO handed to the application context is the context's: it stays
// usable after the script's value went, is freed once when another IO
// becomes current, and a value the script kept of it then fails as
// deleted rather than reaching freed memory.
TEST_F(ScriptMadeObjects, AnIOHandedToTheApplicationIsItsOwnUntilAnotherIsCurrent) {
  EXPECT_EQ(L"", scripttest::Outcome(kAllocate + L"local io = NewIO() io:OpenDatasource('handed') tApp():AppSetIO(io) "
                                                 L"tApp():AppSetIO(io) io = nil " + kCollect));
  ASSERT_EQ(1, g_nIOs);
  ASSERT_NE(nullptr, tApp()->GetCurrentIO());
  EXPECT_EQ(L"handed", tApp()->GetCurrentIO()->GetDatasource());
  tApp()->AppSetIO(previousIO);
  EXPECT_EQ(0, g_nIOs);

  EXPECT_EQ(L"", scripttest::Outcome(kAllocate + L"keptIO = NewIO() tApp():AppSetIO(keptIO)"));
  tApp()->AppSetIO(nullptr);
  EXPECT_EQ(0, g_nIOs);
  const std::wstring after = scripttest::Outcome(L"return keptIO:GetDatasource()");
  EXPECT_NE(std::wstring::npos, after.find(L"deleted")) << tToUTF8(after);
  // A second IO handed over frees the first.
  EXPECT_EQ(L"", scripttest::Outcome(kAllocate + L"tApp():AppSetIO(NewIO()) tApp():AppSetIO(NewIO()) " + kCollect));
  EXPECT_EQ(1, g_nIOs);
}

// A copy of a style set is the script's until the document takes it: one
// left alone goes with the value, one added stays the document's after the
// value went. The document takes only what the script made and still
// holds: its own set, or a copy added already, is refused, and the
// document frees each set once when it closes.
TEST_F(ScriptMadeObjects, AStyleSetCopyIsTheScriptsUntilTheDocumentTakesIt) {
  EXPECT_EQ(L"", scripttest::Outcome(L"local c = tCloneStyleSet(g_pDoc:GetCurrentStyles(), 'Draft') Watch(c)"));
  EXPECT_TRUE(WatchedAlive());
  scripttest::Run(kCollect);
  EXPECT_FALSE(WatchedAlive()) << "the copy no one took is still alive";

  tcDocument other;
  other.CreateDefaultPlovDTD();
  other.CreateDoc(L"other");
  other.AddStyleSet(new tcStyles(L"Theirs"));
  g_pOther = &other;
  const int sets = doc->GetNumStyleSets();
  EXPECT_EQ(L"Print",
            scripttest::Outcome(L"local c = tCloneStyleSet(g_pDoc:GetCurrentStyles(), 'Print') Watch(c) "
                                L"g_pDoc:AddStyleSet(c) c = nil " + kCollect +
                                L" return g_pDoc:GetStyleSet(g_pDoc:GetNumStyleSets() - 1):GetName()"));
  EXPECT_TRUE(WatchedAlive());
  EXPECT_EQ(sets + 1, doc->GetNumStyleSets());

  scripttest::Expect({
      {L"g_pDoc:AddStyleSet(g_pDoc:GetCurrentStyles())", L"error: the tcStyles belongs to the program already"},
      {L"g_pDoc:AddStyleSet(OtherDoc():GetStyleSet(0))", L"error: the tcStyles belongs to the program already"},
      {L"local c = tCloneStyleSet(g_pDoc:GetStyleSet(0), 'Twice') g_pDoc:AddStyleSet(c) g_pDoc:AddStyleSet(c)",
       L"error: the tcStyles belongs to the program already"},
  });
  EXPECT_EQ(sets + 2, doc->GetNumStyleSets());
  scripttest::Run(kCollect);
  EXPECT_EQ(L"Twice", doc->GetStyleSet(sets + 1)->GetName());
  EXPECT_EQ(1, other.GetNumStyleSets());
  g_pOther = nullptr;
}

// A trigger the script queues while an event is frozen keeps what it
// passed alive until the thaw: collected meanwhile, it is still whole when
// the handlers read it, and freed after. One the script may delete (a
// node out of any tree) reaches them as nil, and the trigger of nothing
// else is dropped; one that no live handle follows (a sorted row the
// script made) may not be deleted until the thaw.
TEST_F(ScriptMadeObjects, AFrozenEventsTriggerKeepsWhatTheScriptPassedUntilTheThaw) {
  g_own.AddHandler(&g_handed, ReadHanded);
  Evt_EntryChanged.AddHandler(&g_handed, ReadHanded);
  scripttest::Expect({
      {L"Evt_EntryChanged:Freeze() local e = tcEntry() e:SetLemmaSign('kept') Evt_EntryChanged:Trigger(nil, e) "
       L"e = nil collectgarbage() collectgarbage() Evt_EntryChanged:Thaw()",
       L""},
      {L"Evt_EntryChanged:Freeze() local e = tcEntry() e:SetLemmaSign('gone') Evt_EntryChanged:Trigger(nil, e) "
       L"e:delete() Evt_EntryChanged:Thaw()",
       L""},
      {L"local ev = OwnEvent() ev:Freeze() local d = tcSortedEntry() ev:Trigger(d, nil) "
       L"local ok, err = pcall(function() d:delete() end) d = nil collectgarbage() collectgarbage() ev:Thaw() "
       L"return tostring(ok) .. ': ' .. err:gsub('^.-: ', '')",
       L"false: delete refused: a frozen event's trigger still holds the object"},
  });
  EXPECT_EQ(L"entry:kept;sorted:none;", g_handed);
  // Thawed, the values are the script's again and go with it.
  EXPECT_EQ(L"done", scripttest::Outcome(L"local ev = OwnEvent() ev:Freeze() local d = tcSortedEntry() "
                                         L"ev:Trigger(d, nil) ev:Discard() ev:Thaw() d:delete() return 'done'"));
  Evt_EntryChanged.RemoveHandler(&g_handed);
  g_own.RemoveHandler(&g_handed);
}

// A frozen event thawed (or its queue dropped) on another thread delivers
// there, and lets go of what the script's triggers kept there: the values
// go back to the script on the GUI thread, where its state lives, and the
// object may then be deleted as after a thaw on the GUI thread.
TEST_F(ScriptMadeObjects, WhatATriggerKeptGoesBackToTheScriptAfterAThawOnAnotherThread) {
  g_own.AddHandler(&g_handed, ReadHanded);
  const struct {
    const char* how;
    void (*let)();
    const wchar_t* handed;
  } cases[] = {
      {"thawed", [] { g_own.Thaw(); }, L"sorted:none;"},
      {"dropped", [] { g_own.Discard(); g_own.Thaw(); }, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    g_handed.clear();
    g_own.Freeze();
    ASSERT_EQ(L"", scripttest::Outcome(L"kept = tcSortedEntry() OwnEvent():Trigger(kept, nil)"));
    EXPECT_EQ(L"false: delete refused: a frozen event's trigger still holds the object",
              scripttest::Outcome(L"local ok, err = pcall(function() kept:delete() end) "
                                  L"return tostring(ok) .. ': ' .. err:gsub('^.-: ', '')"));
    std::thread other(c.let);
    other.join();
    ASSERT_FALSE(g_own.IsFrozen());
    EXPECT_EQ(c.handed, g_handed);
    EXPECT_EQ(L"done", scripttest::Outcome(L"kept:delete() kept = nil return 'done'"));
  }
  g_own.RemoveHandler(&g_handed);
}

// The queue of a frozen event may outlive the script state whose values
// its triggers keep: closing the state frees what the values own, and the
// thaw then hands on none of it (the handler reads what it gets; the
// sanitizer build sees one that went).
TEST_F(ScriptMadeObjects, AFrozenEventsTriggerHandsOnNothingTheClosedStateFreed) {
  g_own.AddHandler(&g_handed, ReadHanded);
  g_own.Freeze();
  EXPECT_EQ(L"", scripttest::Outcome(L"OwnEvent():Trigger(tcSortedEntry(), nil)"));
  // The run's end gives back only the freezes the script took.
  ASSERT_TRUE(g_own.IsFrozen());
  tLuaDone();
  g_own.Thaw();
  EXPECT_EQ(L"", g_handed) << "the thaw handed on an object the closed state freed";
  g_own.RemoveHandler(&g_handed);
  scripttest::OpenWith({{"Watch", Watch}, {"OwnEvent", PushOwnEvent}, {"OtherDoc", PushOtherDoc}});
  // The state opened again keeps triggers as before.
  g_own.AddHandler(&g_handed, ReadHanded);
  EXPECT_EQ(L"", scripttest::Outcome(L"local ev = OwnEvent() ev:Freeze() ev:Trigger(tcSortedEntry(), nil) "
                                     L"collectgarbage() collectgarbage() ev:Thaw()"));
  EXPECT_EQ(L"sorted:none;", g_handed);
  g_own.RemoveHandler(&g_handed);
}

// A sort method the script made is the script's until the document takes
// it, once: the document's own, another document's or one handed over
// already is refused, and the document frees each of its methods once. A
// section sorts only by a method of its document. A method the program
// deleted meanwhile fails as deleted in the script's hands.
TEST_F(ScriptMadeObjects, ASortMethodGoesToTheDocumentOnceAndOnlyToSortItsSections) {
  doc->GetDictionary()->AddLanguage(L"English");
  doc->AddSortMethod(new tcSortMethod());
  doc->GetSortMethod(0)->SetName(L"Own");
  tcDocument other;
  other.CreateDefaultPlovDTD();
  other.CreateDoc(L"other");
  other.AddSortMethod(new tcSortMethod());
  g_pOther = &other;
  EXPECT_EQ(L"Added",
            scripttest::Outcome(L"local m = tcSortMethod() m:SetName('Added') g_pDoc:AddSortMethod(m) m = nil " +
                                kCollect + L" return g_pDoc:GetSortMethod(1):GetName()"));
  const std::wstring belongs = L"error: the tcSortMethod belongs to the program already";
  scripttest::Expect({
      {L"g_pDoc:AddSortMethod(g_pDoc:GetSortMethod(0))", belongs.c_str()},
      {L"g_pDoc:AddSortMethod(OtherDoc():GetSortMethod(0))", belongs.c_str()},
      {L"local m = tcSortMethod() m:SetName('Twice') g_pDoc:AddSortMethod(m) g_pDoc:AddSortMethod(m)",
       belongs.c_str()},
      {L"local m = tcSortMethod() OtherDoc():AddSortMethod(m) g_pDoc:AddSortMethod(m)", belongs.c_str()},
      {L"g_pDoc:GetSection(0):SetSortMethod(tcSortMethod())",
       L"error: 'SetSortMethod' refused: the sort method is not one of the section's document (add it to the "
       L"document with AddSortMethod first)"},
      {L"g_pDoc:GetSection(0):SetSortMethod(OtherDoc():GetSortMethod(0))",
       L"error: 'SetSortMethod' refused: the sort method is not one of the section's document (add it to the "
       L"document with AddSortMethod first)"},
      {L"local s = g_pDoc:GetSection(0) s:SetSortMethod(g_pDoc:GetSortMethod(1)) "
       L"return s:GetSectionSortMethod():GetName()",
       L"Added"},
      {L"g_pDoc:GetSection(0):SetSortMethod(nil) return tostring(g_pDoc:GetSection(0):GetSectionSortMethod())",
       L"nil"},
  });
  scripttest::Run(kCollect);
  ASSERT_EQ(3, doc->GetNumSortMethods());
  EXPECT_EQ(L"Twice", doc->GetSortMethod(2)->GetName());
  EXPECT_EQ(2, other.GetNumSortMethods());
  EXPECT_EQ(nullptr, doc->GetSection(0)->GetSectionSortMethod());

  // Deleted by the program (another window's sort dialog), a method the
  // script holds fails its checks instead of reaching freed memory.
  EXPECT_EQ(L"", scripttest::Outcome(L"keptMethod = g_pDoc:GetSortMethod(1)"));
  ASSERT_TRUE(doc->DeleteSortMethod(1));
  const std::wstring after = scripttest::Outcome(L"return keptMethod:GetName()");
  EXPECT_NE(std::wstring::npos, after.find(L"deleted tcSortMethod")) << tToUTF8(after);
  const std::wstring again = scripttest::Outcome(L"g_pDoc:AddSortMethod(keptMethod)");
  EXPECT_NE(std::wstring::npos, again.find(L"deleted tcSortMethod")) << tToUTF8(again);
  EXPECT_EQ(2, doc->GetNumSortMethods());
  scripttest::Run(L"keptMethod = nil " + kCollect);
  g_pOther = nullptr;
}

// The structure and the entities a script holds follow what the program
// does to them: a document's structure goes with the document (another
// window closes it), and an entity or element type made for a structure
// that went is still the script's own to read and change.
TEST_F(ScriptMadeObjects, AStructureAndItsEntitiesFollowTheDocumentThatWent) {
  auto closing = std::make_unique<tcDocument>();
  closing->CreateDefaultPlovDTD();
  closing->CreateDoc(L"closing");
  g_pOther = closing.get();
  EXPECT_EQ(L"", scripttest::Outcome(L"keptDTD = OtherDoc():GetDTD() keptEntity = tcEntity(keptDTD) "
                                     L"keptEntity:SetEntity('nbsp') keptElement = tcElement(keptDTD)"));
  g_pOther = nullptr;
  closing.reset();
  const std::wstring dtd = scripttest::Outcome(L"return keptDTD:GetNumElements()");
  EXPECT_NE(std::wstring::npos, dtd.find(L"deleted tcDTD")) << tToUTF8(dtd);
  EXPECT_EQ(L"nbsp=x", scripttest::Outcome(L"keptEntity:SetValue('x') return keptEntity:GetEntity() .. '=' .. "
                                           L"keptEntity:GetValue()"));
  // An element type made for it is left with no structure.
  EXPECT_EQ(L"Kept nil", scripttest::Outcome(L"keptElement:SetName('Kept') keptElement:AddAttribute(tcAttribute(keptElement)) "
                                             L"return keptElement:GetName() .. ' ' .. tostring(keptElement:GetDTD())"));

  // A script's own structure deleted: the entity made for it stays the
  // script's, and one the script deleted fails as deleted.
  EXPECT_EQ(L"y", scripttest::Outcome(L"local d = tcDTD() local e = tcEntity(d) d:delete() d = nil " + kCollect +
                                      L" e:SetValue('y') return e:GetValue()"));
  const std::wstring gone =
      scripttest::Outcome(L"local e = tcEntity(g_pDoc:GetDTD()) local same = e e:delete() return same:GetValue()");
  EXPECT_NE(std::wstring::npos, gone.find(L"error")) << tToUTF8(gone);
  scripttest::Run(L"keptDTD = nil keptEntity = nil keptElement = nil " + kCollect);
}

// A field a script made for an element type follows the type: when the
// type goes first (its document closed, or it was the script's and was
// deleted), the field stays the script's own with no element type, and
// changing it reads nothing that went.
TEST_F(ScriptMadeObjects, AFieldMadeForAnElementTypeThatWentIsLeftWithNone) {
  auto closing = std::make_unique<tcDocument>();
  closing->CreateDefaultPlovDTD();
  closing->CreateDoc(L"closing");
  g_pOther = closing.get();
  EXPECT_EQ(L"", scripttest::Outcome(L"heldField = tcAttribute(OtherDoc():GetDTD():GetElement(0)) "
                                     L"local own = tcElement(g_pDoc:GetDTD()) ownField = tcAttribute(own) "
                                     L"own:delete()"));
  g_pOther = nullptr;
  closing.reset();
  EXPECT_EQ(L"held own nil nil",
            scripttest::Outcome(L"heldField:SetName('held') ownField:SetName('own') ownField:SetID(7) "
                                L"return heldField:GetName() .. ' ' .. ownField:GetName() .. ' ' .. "
                                L"tostring(heldField:GetOwnerElement()) .. ' ' .. tostring(ownField:GetOwnerElement())"));
  scripttest::Run(L"heldField = nil ownField = nil " + kCollect);
}

// tolua.takeownership takes back only what the script made and still
// holds: the document's root stays the document's (its collection would
// free the tree under the document), a node the script made and let go of
// is its own again.
TEST_F(ScriptMadeObjects, AScriptTakesOwnershipOnlyOfWhatItMade) {
  EXPECT_EQ(L"false", scripttest::Outcome(L"local r = g_pDoc:GetDictionary() Watch(r) "
                                          L"return tostring(tolua.takeownership(r))"));
  scripttest::Run(kCollect);
  EXPECT_NE(nullptr, tcLiveObjects::Resolve(g_watched, tLiveNode)) << "the script's collection freed the root";
  EXPECT_EQ(doc->GetDictionary(), tcLiveObjects::Resolve(g_watched, tLiveNode));
  EXPECT_EQ(L"true", scripttest::Outcome(L"local e = tcEntry() tolua.releaseownership(e) Watch(e) "
                                         L"return tostring(tolua.takeownership(e))"));
  scripttest::Run(kCollect);
  EXPECT_EQ(nullptr, tcLiveObjects::Resolve(g_watched, tLiveNode)) << "the entry taken back was not freed";
}

}  // namespace
