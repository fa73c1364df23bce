// The global script functions on documents: structure definition, nodes,
// styles, field lists, splitting, permission and change notices, called
// from scripts on the embedded state.
#include <gtest/gtest.h>

#include <string>

#include "common/FieldList.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "fendcore/script/Binding.h"
#include "fendcore/script/Lua.h"
#include "fendcore/styles/Styles.h"
#include "lua/LuaAPI.h"

namespace {

tcDocument* g_fresh = nullptr;

int FreshDoc(lua_State* L) {
  tlPushUserType(L, g_fresh, "tcDocument");
  return 1;
}

int g_depth = 3;
int Depth() { return g_depth; }

// Counts the notices of one event; owner is the counter.
void Count(tcEvent*, void* owner, void*, void*) { ++*static_cast<int*>(owner); }

class ScriptDocument : public ::testing::Test {
 protected:
  tcDocument doc;
  tcLanguage* sec = nullptr;
  tcEntry* entry = nullptr;

  static void SetUpTestSuite() {
    ASSERT_EQ(1, tInitLuaAPI());
    tlBeginModule(g_pLua, nullptr);
    tlBindFunction(g_pLua, "FreshDoc", FreshDoc);
    tlEndModule(g_pLua);
  }
  void SetUp() override {
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"test");
    sec = doc.GetDictionary()->AddLanguage(L"English");
    entry = static_cast<tcEntry*>(doc.AllocateElementByID(4));
    entry->SetLemmaSign(L"word");
    sec->InsertEntry(entry);
    tApp()->AppSetDoc(&doc);
  }
  void TearDown() override {
    tApp()->AppSetDoc(nullptr);
    Run(L"collectgarbage() collectgarbage()");
  }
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
  EXPECT_EQ(L"", Run(L"tCreateDefaultDTDDorvik(FreshDoc()) tCreateDefaultDTDDorvik(nil)"));
  const tcDTD* dtd = fresh.GetDTD();
  ASSERT_EQ(3, dtd->GetNumElements());
  const uint32_t ids[] = {1, 2, 4};
  const int flags[] = {15, 15, 3};
  int attributes = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ids[i], dtd->GetElement(i)->GetID());
    EXPECT_EQ(flags[i], dtd->GetElement(i)->GetFlags());
    attributes += dtd->GetElement(i)->GetNumAttributes();
  }
  EXPECT_EQ(11, attributes);
  EXPECT_EQ(1, fresh.GetNumStyleSets());
  g_fresh = nullptr;
}

TEST_F(ScriptDocument, StructureByName) {
  const uint32_t next = doc.GetDTD()->GetNextTypeID();
  const std::wstring entryName = doc.GetDTD()->GetElementByID(4)->GetName();
  // An existing name takes no ID and sends no notice.
  EXPECT_EQ(L"true", Run(L"local d = g_pDoc return tostring(tAddElement(d, '" + entryName +
                         L"') == CheckElementExists(d:GetDTD(), 4))"));
  EXPECT_EQ(next, doc.GetDTD()->GetNextTypeID());
  EXPECT_EQ(L"-1.0 -1.0 ?", Run(L"return GetParentID(2) .. ' ' .. GetParentID(99999) .. ' ' .. "
                                 L"tGetAttrDefaultTypeString(13)"));

  EXPECT_EQ(L"0.0 -1.0 -1.0 0.0 0.0 -1.0",
            Run(L"local d = g_pDoc local id = tCreateElementType(d, 'Usage', true)"
                L" local a = tCreateAttribute2(d, 'Usage', 'Register')"
                L" assert(id > 0 and a > 0 and tCreateElementType(d, 'Usage') == id)"
                L" local r = {tRenameElementType(d, 'Usage', 'Use'), tRenameElementType(d, 'Use', '" + entryName + L"'),"
                L" tRenameElementType(d, 'Use', '1bad'), tSetChildRelation(d, '" + entryName + L"', 'Use', '*'),"
                L" tSetChildRelation(d, '" + entryName + L"', 'Use', '+'), tSetChildRelation(d, 'Use', 'None', '')}"
                L" return table.concat(r, ' ')"));
  tcElement* use = Element(L"Use");
  ASSERT_NE(nullptr, use);
  EXPECT_TRUE(use->AllowsPCDATA());
  EXPECT_EQ(CHILD_ONEORMORE, doc.GetDTD()->GetElementByID(4)->GetChildByID(use->GetID()).nConstraint);
  EXPECT_EQ(L"Use Register 0.0 -1.0",
            Run(L"local d = g_pDoc local a, b = tDeleteAttribute(d, 'Use', 'Register')"
                L" return a .. ' ' .. b .. ' ' .. tRemoveChildRelation(d, '" + entryName + L"', 'Use') .. ' ' .."
                L" tRemoveChildRelation(d, '" + entryName + L"', 'Use')"));
  EXPECT_EQ(0, use->GetNumAttributes());
  EXPECT_FALSE(doc.GetDTD()->GetElementByID(4)->HasChild(use));
}

TEST_F(ScriptDocument, AddAttributeAndTheEditingProtocol) {
  int structureNotices = 0, entryNotices = 0;
  Evt_DTDStructureHasChanged.AddHandler(&structureNotices, Count);
  Evt_EntryChanged.AddHandler(&entryNotices, Count);
  entry->ClearEditedFlags();
  doc.ClearDirty();
  EXPECT_EQ(L"Status true",
            Run(L"local d = g_pDoc local e = d:GetSection(0):GetEntry(0)"
                L" local a = tAddAttribute(d, CheckElementExists(d:GetDTD(), 4), 'Status', ATTR_CDATA, ATTRDEF_IMPLIED, '')"
                L" assert(tRequestModify(e, false)) e:SetAttributeDisplayByString(a, 'checked') tEntryHasChanged(e)"
                L" return 'Status ' .. tostring(NodeIsEmpty(e) == false)"));
  Evt_DTDStructureHasChanged.RemoveHandler(&structureNotices);
  Evt_EntryChanged.RemoveHandler(&entryNotices);
  EXPECT_EQ(1, structureNotices);
  EXPECT_EQ(1, entryNotices);
  EXPECT_TRUE(entry->HasChanged());
  EXPECT_TRUE(doc.IsDirty());
  EXPECT_EQ(L"checked", entry->GetAttributeSByName(L"Status"));
}

TEST_F(ScriptDocument, TMXDocumentsRefuseChanges) {
  tcIO io;
  io.AttachDoc(&doc);
  tApp()->AppSetIO(&io);
  doc.SetDocumentType(L"TMX");
  EXPECT_EQ(L"false false", Run(L"local e = g_pDoc:GetSection(0):GetEntry(0)"
                                L" return tostring(tRequestModify(e, false)) .. ' ' .. tostring(tRequestModify(e, true, nil))"));
  tApp()->AppSetIO(nullptr);
  io.DetachDoc();
}

TEST_F(ScriptDocument, StyleColoursAndFonts) {
  doc.AddStyleSet(new tcStyles(L"one"));
  EXPECT_EQ(L"909090 abcdef Arial", Run(L"local s = g_pDoc:GetStyleSet(0)"
                                          L" return GetStyleColour(s, 4) .. ' ' .. GetStyleColour(s, 4, 1, 'abcdef') .. "
                                          L"' ' .. GetStyleFont(s, 4)"));
  EXPECT_EQ(L"", Run(L"return GetStyleColour(nil, 4)"));
}

TEST_F(ScriptDocument, FieldListsAndSplitting) {
  g_pfnFieldListMaxDepth = Depth;
  tcDTD* dtd = doc.GetDTD();
  tcElement* a = dtd->AddElement(L"DeepA");
  tcElement* b = dtd->AddElement(L"DeepB");
  a->AddChildElement(b, CHILD_ZEROORMORE);
  b->AddChildElement(a, CHILD_ZEROORMORE);
  auto deepest = [&](int depth) {
    g_depth = depth;
    return Run(L"local l = vector_tcFieldsList_() local e = g_pDoc:GetDTD()"
               L" tBuildFieldsList(l, CheckElementExists(e, " + std::to_wstring(a->GetID()) +
               L"), true, false) return l:size() .. ' ' .. tFindField(l, " + std::to_wstring(b->GetID()) + L", 0)");
  };
  // A, A/B (depth 1); the chain stops where a type repeats below the root.
  EXPECT_EQ(L"2.0 1.0", deepest(0));
  EXPECT_EQ(L"3.0 1.0", deepest(500));
  g_pfnFieldListMaxDepth = nullptr;

  tcElement* entryType = dtd->GetElementByID(4);
  tcAttribute* note = entryType->AddAttribute(L"Note");
  entry->SetAttributeSByName(L"Note", L"a,b;c");
  EXPECT_EQ(L"true", Run(L"local d = g_pDoc local e = d:GetSection(0):GetEntry(0)"
                         L" return tostring(tSplitField(d, e, CheckElementExists(d:GetDTD(), 4), "
                         L"CheckAttributeExists(CheckElementExists(d:GetDTD(), 4), " + std::to_wstring(note->GetID()) +
                         L", -1), ',{|};'))"));
  // The first piece stays; the others go into new entries after it.
  ASSERT_EQ(3, sec->GetNumEntries());
  EXPECT_EQ(L"a", sec->GetEntry(0)->GetAttributeSByName(L"Note"));
}

}  // namespace
