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
  if (p1) g_handed += L"dtd:" + std::to_wstring(static_cast<tcDTD*>(p1)->GetNumElements()) + L";";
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
// else is dropped; one that no live handle follows (a structure the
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
      {L"local ev = OwnEvent() ev:Freeze() local d = tcDTD() ev:Trigger(d, nil) "
       L"local ok, err = pcall(function() d:delete() end) d = nil collectgarbage() collectgarbage() ev:Thaw() "
       L"return tostring(ok) .. ': ' .. err:gsub('^.-: ', '')",
       L"false: delete refused: a frozen event's trigger still holds the object"},
  });
  EXPECT_EQ(L"entry:kept;dtd:0;", g_handed);
  // Thawed, the values are the script's again and go with it.
  EXPECT_EQ(L"done", scripttest::Outcome(L"local ev = OwnEvent() ev:Freeze() local d = tcDTD() ev:Trigger(d, nil) "
                                         L"ev:Discard() ev:Thaw() d:delete() return 'done'"));
  Evt_EntryChanged.RemoveHandler(&g_handed);
  g_own.RemoveHandler(&g_handed);
}

}  // namespace
