// Scripts hold to the rights of the user at work on a shared database
// document, as the windows do: a SQLite database opened through ODBC by two
// accounts, bob without the rights to add, edit and delete entries and anna
// with every right, each running the same scripts, in the user's own state
// and as the document's scripts.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "common/Privileges.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/script/Binding.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "lua/LuaAPI.h"
#include "lua/ScriptRun.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/ODBC.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"

namespace {

// The entry of that id, in whichever section.
const wchar_t kFind[] =
    L"local function E(id) for i = 0, g_pDoc:GetNumSections() - 1 do"
    L" local e = g_pDoc:GetSection(i):FindEntryByID(id) if e then return e end end end\n";

// One program session's open of the database as a user, its scripts
// working on its document.
struct Session : dbtest::tsUserSession {
  Session(const std::wstring& ds, const wchar_t* user, const wchar_t* password) : tsUserSession(ds, user, password) {
    tSetScriptsDocument(&doc);
  }
  ~Session() { tSetScriptsDocument(nullptr); }
  // Reads the entry of that id whole.
  bool Load(uint32_t id) {
    bool invalidated = false;
    return io.LoadEntry(Entry(id), invalidated);
  }
  // The script's result, or "error: " and its error text.
  std::wstring Run(const std::wstring& script, bool asDocumentScript) {
    std::wstring result;
    const int rc = asDocumentScript ? tLuaExecuteDocumentScript(tSourceTrustSubject(L"/data/shared.nomyra"),
                                                                kFind + script, result, "main", 0)
                                    : tLuaExecuteScriptFromString(kFind + script, result, "main", 0);
    return rc ? L"error: " + result : result;
  }
};

// What CompareNode takes that a script can't make itself, handed out
// borrowed: the other node ("other") and a compare context ("context").
const tcNode* g_pComparedWith = nullptr;
tsCompareContext g_CompareContext;
int ComparedRecord(lua_State* L) {
  const std::string kind = lua_tostring(L, 1);
  if (kind == "other") tlPushUserType(L, const_cast<tcNode*>(g_pComparedWith), "tcNode");
  if (kind == "context") tlPushUserType(L, &g_CompareContext, "tsCompareContext");
  return 1;
}

class ScriptRights : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(1, tInitLuaAPI());
    tlBeginModule(g_pLua, nullptr);
    tlBindFunction(g_pLua, "ComparedRecord", ComparedRecord);
    tlEndModule(g_pLua);
  }
  void SetUp() override {
    if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    // The document's scripts run as trusted: their rights are the point.
    tcLuaTrust::SetTrustAllDocuments(true);
  }
  // A fresh document of the fixture in the database, under its own prefix,
  // bob (user 2) lacking the privileges listed.
  void WriteDocument(const wchar_t* prefix, const wchar_t* bobLacks = L"100,300,301,302") {
    ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + prefix;
    ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
    ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, bobLacks));
  }
  void SetBobsFieldRights(const wchar_t* rights) { dbtest::SetFieldRights(ds, 2, rights); }
  // Gives the scripts of runs a handle to the document of other (the
  // global "other", from a run on it), and runs' document back as theirs.
  static void HandOther(Session& other, Session& runs) {
    {
      const tcScriptDocumentScope scope(&other.doc);
      ASSERT_EQ(L"", other.Run(L"other = g_pDoc", false));
    }
    tSetScriptsDocument(&runs.doc);
  }
  void TearDown() override {
    tcLuaTrust::SetTrustAllDocuments(false);
    tLuaExecuteScriptFromString(L"collectgarbage()", scratch, "main", 0);
  }
  testsupport::TempDir dir;
  dbtest::ScopedSettings settings;
  tcServiceDoubles doubles;
  std::wstring ds, scratch;
};

// What a script does to the entries, and what it answers for each user:
// the change, the insertion and the deletions are refused to bob, with the
// reason, and leave his document as it was; anna's go through.
TEST_F(ScriptRights, EntriesChangeOnlyWithTheRightsOfTheUserAtWork) {
  struct tsCase {
    const wchar_t* what;
    std::wstring script;
    bool userStateOnly;  // document scripts make no entries of their own
    const wchar_t *bob, *anna;
  } const cases[] = {
      {L"change", L"E(100):SetLemmaSign('edited') return 'edited'", false,
       L"modification of entry 100 refused: your user account may not edit entries of this document", L"edited"},
      {L"insert",
       L"local e = tolua.cast(g_pDoc:AllocateElementByID(4), 'tcEntry') e:SetLemmaSign('scripted')"
       L" g_pDoc:GetSection(0):InsertEntry(e) return 'inserted'",
       true, L"inserting an entry refused: your user account may not add entries to this document", L"inserted"},
      {L"delete", L"return tostring(tDeleteEntry(g_pDoc:GetSection(0), E(102), true))", false,
       L"deletion refused: your user account may not delete entries of this document", L"true"},
      {L"delete the tree", L"g_pDoc:DeleteTreeFromDoc(E(101)) return 'deleted'", false,
       L"deletion refused: your user account may not delete entries of this document", L"deleted"},
      {L"merge an import", L"return tostring((tApp():GetCurrentIO():LoadMerge(0, '')))", true,
       L"'LoadMerge' refused: Your user account may not add entries to this document: nothing was imported into it.",
       L"0"},
  };
  for (const bool asDocumentScript : {false, true}) {
    SCOPED_TRACE(asDocumentScript ? "as the document's script" : "in the user's own state");
    ASSERT_NO_FATAL_FAILURE(WriteDocument(asDocumentScript ? L"sd_" : L"su_"));
    {
      Session bob(ds, L"bob", L"pw");
      ASSERT_TRUE(bob.ok);
      for (const tsCase& c : cases) {
        if (asDocumentScript && c.userStateOnly) continue;
        SCOPED_TRACE(c.what);
        const std::wstring r = bob.Run(c.script, asDocumentScript);
        if (c.bob)
          EXPECT_NE(std::wstring::npos, r.find(c.bob)) << tToUTF8(r);
        else
          EXPECT_EQ(L"false", r);
      }
      EXPECT_EQ(L"bank", bob.Entry(100)->GetLemmaSignL());
      EXPECT_FALSE(bob.Entry(100)->HasChanged());
      EXPECT_TRUE(bob.Entry(101) && bob.Entry(102));
      EXPECT_FALSE(bob.doc.GetSection(0)->EntryExists(L"scripted"));
      EXPECT_EQ(0, bob.doc.GetNumDeleted());
      EXPECT_EQ(0, bob.io.GetNumCheckouts()) << "nothing checked out for a refused change";
    }
    Session anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    for (const tsCase& c : cases) {
      if (asDocumentScript && c.userStateOnly) continue;
      SCOPED_TRACE(c.what);
      EXPECT_EQ(c.anna, anna.Run(c.script, asDocumentScript));
    }
    EXPECT_EQ(L"edited", anna.Entry(100)->GetLemmaSignL());
    EXPECT_FALSE(anna.Entry(101) || anna.Entry(102));
    EXPECT_EQ(!asDocumentScript, anna.doc.GetSection(0)->EntryExists(L"scripted"));
  }
}

// The right to delete entries is one of its own: bob, who may edit entries
// but not delete them, changes one, and his script's deletions are refused,
// those of the whole tree too (the root's or the document's Destroy, a new
// root in place of the stored one, CreateDoc's) and a combination of homonyms, which
// deletes all but the first of each group.
TEST_F(ScriptRights, ADeletionTakesTheRightToDelete) {
  ASSERT_NO_FATAL_FAILURE(WriteDocument(L"dr_", L"100,302"));
  Session bob(ds, L"bob", L"pw");
  ASSERT_TRUE(bob.ok);
  const tcDictionary* root = bob.doc.GetDictionary();
  const wchar_t* const refused = L"deletion refused: your user account may not delete entries of this document";
  const scripttest::tsCase cases[] = {
      // 101 is 100's homonym: combined into it, it would go.
      {L"return tostring(tCombineHomonyms(g_pDoc:GetSection(0), g_pDoc))", refused},
      {L"E(100):SetLemmaSign('edited') return 'edited'", L"edited"},
      {L"return tostring(tDeleteEntry(g_pDoc:GetSection(0), E(102), true))", refused},
      {L"g_pDoc:DeleteTreeFromDoc(E(101)) return 'deleted'", refused},
      {L"g_pDoc:GetDictionary():Destroy() return 'deleted'", refused},
      {L"g_pDoc:Destroy() return 'deleted'", refused},
      {L"g_pDoc:DeleteDoc() return 'deleted'", refused},
      {L"g_pDoc:SetDictionary(tcDictionary()) return 'replaced'", refused},
      {L"g_pDoc:SetDocumentRoot(tcDictionary()) return 'replaced'", refused},
      {L"g_pDoc:CreateDoc('bobs') return 'replaced'", refused},
  };
  for (const scripttest::tsCase& c : cases) {
    SCOPED_TRACE(tToUTF8(c.script));
    const std::wstring r = bob.Run(c.script, false);
    if (r.compare(0, 7, L"error: ") == 0)
      EXPECT_NE(std::wstring::npos, r.find(c.expect)) << tToUTF8(r);
    else
      EXPECT_EQ(c.expect, r);
  }
  EXPECT_TRUE(bob.Entry(101) && bob.Entry(102));
  EXPECT_EQ(root, bob.doc.GetDictionary());
  EXPECT_EQ(0, bob.doc.GetNumDeleted());
}

// The document lock keeps every other user out: a script takes it only for
// a user who may edit the structure and manage the users, as the Database
// menu does, and bob, who may not, is answered false with the lock left free.
TEST_F(ScriptRights, TheDocumentLockTakesTheRightsOfTheMenusLock) {
  ASSERT_NO_FATAL_FAILURE(WriteDocument(L"dl_", L"100"));
  const std::wstring lock = L"return tostring(tApp():GetCurrentIO():RequestDocLock())";
  {
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    EXPECT_EQ(L"false", bob.Run(lock, false));
    EXPECT_EQ(L"false", bob.Run(lock, true));
    EXPECT_FALSE(tHoldsDocumentLock(&bob.io));
    size_t told = 0;
    for (const auto& m : doubles.messages->shown) told += m.text == tDocLockRefused();
    EXPECT_EQ(2u, told) << "bob is told why, at each refusal";
  }
  Session anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.ok);
  EXPECT_EQ(L"true", anna.Run(lock, false));
}

// The registry's exporter a script calls: it counts its exports.
int g_nExports = 0;
int CountedExport(tcDocument*, const SExportOptions&, void*) { return ++g_nExports; }
const tGUID kCountedExporter = tGUIDFromString(L"{3F5B8C21-0A4E-4D7B-9E61-7C2D1B0A9F43}");

// How many of the messages shown since the last call carry the text.
size_t ToldSince(tcRecordingMessages& messages, const std::wstring& text) {
  size_t n = 0;
  for (const auto& m : messages.shown) n += m.text == text && (m.style & tMB_ICON_MASK) == tMB_ICON_WARNING;
  messages.shown.clear();
  return n;
}

// A script's copy of the document into a SQLite file that holds a document
// under the prefix already: its replace argument answers the question
// whether to replace it, which no one is there to answer. Without it the
// copy writes nothing; with true it replaces the document, though not
// while a session has it open.
TEST_F(ScriptRights, AScriptsCopyReplacesADatabaseDocumentOnlyWhenAsked) {
  ASSERT_NO_FATAL_FAILURE(WriteDocument(L"rp_"));
  const std::wstring file = dir.wpath() + L"/copy.sqlite";
  const std::wstring copy = L"Driver=SQLite3;Database=" + file + L"|cp_";
  Session anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.ok);
  auto exportCopy = [&](const wchar_t* replace) {
    anna.io.ClearSaveErrors();
    const std::wstring r = anna.Run(
        L"return tostring(tApp():GetCurrentIO():ExportDictionary('" + copy + L"', SExportOptions(), nil" + replace + L"))",
        false);
    std::wstring errors;
    for (const std::wstring& e : anna.io.GetSaveErrors()) errors += e + L"\n";
    return std::make_pair(r, errors);
  };
  ASSERT_EQ(L"1", exportCopy(L"").first);
  const std::string bytes = testsupport::ReadFile(tToUTF8(file));
  for (const wchar_t* replace : {L"", L", false"}) {
    SCOPED_TRACE(tToUTF8(replace));
    const auto [result, errors] = exportCopy(replace);
    EXPECT_EQ(L"-1", result);
    EXPECT_NE(std::wstring::npos, errors.find(L"which is replaced only when you agree to it")) << tToUTF8(errors);
    EXPECT_TRUE(testsupport::ReadFile(tToUTF8(file)) == bytes) << "nothing written";
  }
  {
    dbtest::tsUserSession working(copy, L"bob", L"pw");
    ASSERT_TRUE(working.ok);
    const auto [result, errors] = exportCopy(L", true");
    EXPECT_EQ(L"-1", result);
    EXPECT_NE(std::wstring::npos, errors.find(L"it is not replaced while anyone works on it")) << tToUTF8(errors);
  }
  const auto [result, errors] = exportCopy(L", true");
  EXPECT_EQ(L"1", result) << tToUTF8(errors);
  EXPECT_EQ(L"", errors);
  dbtest::tsUserSession reader(copy, L"anna", L"secret");
  EXPECT_TRUE(reader.ok);
}

// An export takes the right to export, as the window's Export and Save a
// copy do: bob, who lacks it, gets -1 from his script's copy of the
// database document into another database, from the registry's exporter
// and from the test exports, nothing is written, and he is told at each
// refusal; anna's export writes them all.
TEST_F(ScriptRights, AnExportTakesTheRightToExport) {
  ASSERT_NO_FATAL_FAILURE(WriteDocument(L"ex_", L"400"));
  g_pIORegistry->RegisterExporter(kCountedExporter, 0, L"countedexport", L"Counted export", CountedExport);
  const std::wstring refused = L"Export refused: your user account may not export this document.";
  for (const dbtest::tsAccount& c : dbtest::kBobThenAnna) {
    SCOPED_TRACE(std::wstring(c.user));
    const std::wstring copy = L"Driver=SQLite3;Database=" + dir.wpath() + L"/copy_" + c.user + L".sqlite|cp_";
    g_nExports = 0;
    doubles.messages->shown.clear();
    Session u(ds, c.user, c.password);
    ASSERT_TRUE(u.ok);
    const std::wstring copied =
        u.Run(L"return tostring(tApp():GetCurrentIO():ExportDictionary('" + copy + L"', SExportOptions()))", false);
    EXPECT_EQ(c.everyRight, copied != L"-1") << tToUTF8(copied);
    EXPECT_EQ(c.everyRight, tFileExists(dir.wpath() + L"/copy_" + c.user + L".sqlite"));
    bool refusalTold = false;
    for (const std::wstring& e : u.io.GetSaveErrors()) refusalTold = refusalTold || e == refused;
    EXPECT_EQ(!c.everyRight, refusalTold);
    EXPECT_EQ(c.everyRight ? 0u : 1u, ToldSince(*doubles.messages, refused)) << "the user who ran the script";
    const std::wstring exported = u.Run(
        L"local g = nil for i = 0, g_pIORegistry:GetNumIO() - 1 do local t = g_pIORegistry:GetIOType(i)"
        L" if g_pIORegistry:GetIOTag(t) == 'countedexport' then g = t end end"
        L" return tostring(g_pIORegistry:Export(g, g_pDoc, SExportOptions(), nil))",
        false);
    EXPECT_EQ(c.everyRight ? L"1" : L"-1", exported);
    EXPECT_EQ(c.everyRight ? 1 : 0, g_nExports);
    EXPECT_EQ(c.everyRight ? 0u : 1u, ToldSince(*doubles.messages, refused));
    // The test exports write the document out as well.
    const std::wstring xml = dir.wpath() + L"/test_" + c.user + L".xml";
    const std::wstring rtf = dir.wpath() + L"/test_" + c.user + L".rtf";
    const std::wstring html = dir.wpath() + L"/test_" + c.user + L".html";
    for (const std::wstring& script : {L"return tostring(Test_ExportXML(g_pDoc, '" + xml + L"'))",
                                       L"return tostring(Test_ExportRTF(g_pDoc, g_pDoc:GetSection(0), '" + rtf + L"'))",
                                       L"return tostring(Test_ExportHTML(g_pDoc, g_pDoc:GetSection(0), '" + html +
                                           L"'))"}) {
      SCOPED_TRACE(tToUTF8(script));
      const std::wstring r = u.Run(script, false);
      if (!c.everyRight) EXPECT_EQ(L"-1", r);
    }
    for (const std::wstring* f : {&xml, &rtf, &html}) EXPECT_EQ(c.everyRight, tFileExists(*f)) << tToUTF8(*f);
    EXPECT_EQ(c.everyRight ? 0u : 3u, ToldSince(*doubles.messages, refused));
  }
  g_pIORegistry->Unregister(kCountedExporter);
}

// Field rights hold for scripts as in the attributes pane: bob may see the
// senses' notes but not edit them; his scripts change the entry's other
// fields, not the note, by the attribute or by its ID, while anna's do.
TEST_F(ScriptRights, AFieldChangesOnlyWithTheRightToEditIt) {
  ASSERT_NO_FATAL_FAILURE(WriteDocument(L"fr_", L"100"));
  ASSERT_NO_FATAL_FAILURE(SetBobsFieldRights(L"5:3:2"));
  const std::wstring byID = L"local s = E(102):GetChild(0) s:SetAttributeSByID(3, 'by id') return s:GetAttributeSByID(3)";
  const std::wstring byAttribute =
      L"local s = E(102):GetChild(0) s:SetAttributeS(s:GetElement():FindAttributeByName('Note'), 'by attribute')"
      L" return s:GetAttributeSByID(3)";
  const std::wstring other = L"E(102):SetAttributeSByID(7, 'noun') return E(102):GetAttributeSByID(7)";
  const wchar_t* const kRefused = L"modification of the field Sense/Note refused: your user account may not edit it";
  for (const dbtest::tsAccount& c : dbtest::kBobThenAnna) {
    SCOPED_TRACE(std::wstring(c.user));
    Session u(ds, c.user, c.password);
    ASSERT_TRUE(u.ok);
    bool invalidated = false;
    ASSERT_TRUE(u.io.LoadEntry(u.Entry(102), invalidated));
    for (const bool asDocumentScript : {false, true}) {
      SCOPED_TRACE(asDocumentScript ? "as the document's script" : "in the user's own state");
      for (const std::wstring* script : {&byID, &byAttribute}) {
        const std::wstring r = u.Run(*script, asDocumentScript);
        if (c.everyRight)
          EXPECT_EQ(script == &byID ? L"by id" : L"by attribute", r);
        else
          EXPECT_NE(std::wstring::npos, r.find(kRefused)) << tToUTF8(r);
      }
      EXPECT_EQ(L"noun", u.Run(other, asDocumentScript));
    }
    if (!c.everyRight) EXPECT_EQ(L"", u.Entry(102)->GetChild(0)->GetAttributeSByID(3)) << "the note as it was";
  }
}

// A field's rights are judged by the user's row as the database holds it
// when the script changes the field, not by his session's copy: bob opens
// the document with every field his, then another session locks the
// senses' notes for him. His script's change of a note is refused at the
// call (by ID, by the attribute, and again later in the same run), the
// note stays as it was and his other fields change; anna, whose row still
// grants the note, changes it.
TEST_F(ScriptRights, AFieldLockedByAnotherSessionAfterTheOpenIsRefusedAtTheCall) {
  ASSERT_NO_FATAL_FAILURE(WriteDocument(L"fs_", L""));
  const wchar_t* const kRefused = L"modification of the field Sense/Note refused: your user account may not edit it";
  const std::wstring script =
      L"local s = E(102):GetChild(0) E(102):SetAttributeSByID(7, 'noun')"
      L" local byID = pcall(function() s:SetAttributeSByID(3, 'by id') end)"
      L" local ok, why = pcall(function() s:SetAttributeS(s:GetElement():FindAttributeByName('Note'), 'by attribute') end)"
      L" return tostring(byID) .. ' ' .. tostring(ok) .. ' ' .. (ok and '' or tostring(why)) .. '|' .."
      L" s:GetAttributeSByID(3) .. '|' .. E(102):GetAttributeSByID(7)";
  for (const dbtest::tsAccount& c : dbtest::kBobThenAnna) {
    SCOPED_TRACE(std::wstring(c.user));
    ASSERT_NO_FATAL_FAILURE(SetBobsFieldRights(L""));
    Session u(ds, c.user, c.password);
    ASSERT_TRUE(u.ok);
    bool invalidated = false;
    ASSERT_TRUE(u.io.LoadEntry(u.Entry(102), invalidated));
    ASSERT_NO_FATAL_FAILURE(SetBobsFieldRights(L"5:3:2"));
    const uint32_t sense = u.Entry(102)->GetChild(0)->GetElementTypeID();
    ASSERT_TRUE(tHasAttrPrivileges(&u.doc, sense, 3, ATTRRIGHT_EDIT)) << "the session read the field rights again";
    const std::wstring r = u.Run(script, false);
    if (c.everyRight) {
      EXPECT_EQ(L"true true |by attribute|noun", r);
    } else {
      EXPECT_EQ(0u, r.find(L"false false ")) << tToUTF8(r);
      EXPECT_NE(std::wstring::npos, r.find(kRefused)) << tToUTF8(r);
      EXPECT_NE(std::wstring::npos, r.find(L"||noun")) << "the note changed, or the other field did not: " << tToUTF8(r);
    }
  }
}

// A script's comparison tells nothing of a field the user may not see: bob
// may not see the senses' notes, and entry 100's first sense compared with
// its copy in a document of no users, which holds another note, is the
// same to him (no difference counted), while anna's comparison finds the
// note. The fields the script's context ignores itself stay as they were.
TEST_F(ScriptRights, ACompareCountsAFieldTheUserMayNotSeeAsEmpty) {
  ASSERT_NO_FATAL_FAILURE(WriteDocument(L"cm_", L"100"));
  ASSERT_NO_FATAL_FAILURE(SetBobsFieldRights(L"5:3:0"));
  tcDocument copy;
  dbtest::BuildFixtureDocument(copy);
  tcNode* copied = copy.FindNodeInTree(110);
  ASSERT_TRUE(copied);
  copied->SetAttributeSByID(3, L"geology");
  g_pComparedWith = copied;
  const auto compare = [](const std::wstring& method) {
    return L"local c = ComparedRecord('context') local same = E(100):GetChild(0):" + method +
           L"(ComparedRecord('other'), c) return tostring(same)";
  };
  for (const dbtest::tsAccount& c : dbtest::kBobThenAnna) {
    SCOPED_TRACE(std::wstring(c.user));
    Session u(ds, c.user, c.password);
    ASSERT_TRUE(u.ok);
    bool invalidated = false;
    ASSERT_TRUE(u.io.LoadEntry(u.Entry(100), invalidated));
    ASSERT_EQ(L"geography", u.Entry(100)->GetChild(0)->GetAttributeSByID(3)) << "the stored note, as anna reads it";
    for (const wchar_t* method : {L"CompareNode", L"CompareTree"}) {
      SCOPED_TRACE(std::wstring(method));
      g_CompareContext = tsCompareContext();
      EXPECT_EQ(c.everyRight ? L"false" : L"true", u.Run(compare(method), false));
      EXPECT_EQ(c.everyRight ? 1 : 0, g_CompareContext.nDiffering);
      EXPECT_TRUE(g_CompareContext.aIgnoredAttributes.empty());
    }
  }
  g_pComparedWith = nullptr;
}

// Entries 100 and 101 of the fixture as stored: their senses and
// references, the first sense's note and the homonym numbers.
void ExpectEntries100And101AsStored(Session& u) {
  tcEntry* bank = u.Entry(100);
  tcEntry* other = u.Entry(101);
  if (!bank || bank->GetNumChildren() != 3 || !other || other->GetNumChildren() != 1) {
    ADD_FAILURE() << "the senses and references of entries 100 and 101 not as stored";
    return;
  }
  EXPECT_EQ(110u, bank->GetChild(0)->GetID());
  EXPECT_EQ(5u, bank->GetChild(0)->GetElementTypeID());
  EXPECT_EQ(L"geography", bank->GetChild(0)->GetAttributeSByID(3));
  EXPECT_EQ(L"", bank->GetChild(1)->GetAttributeSByID(3));
  EXPECT_EQ(L"1", bank->GetAttributeSByID(6));
  EXPECT_EQ(131u, other->GetChild(0)->GetID());
  EXPECT_EQ(L"2", other->GetAttributeSByID(6));
}

}  // namespace

// Every other route by which a script's call could change a field the user
// may not edit is refused as the setters are: bob may see the senses' notes
// and the homonym numbers but not edit them, and each call below would
// change, remove or plant one (a note of entry 100's first sense, or a
// homonym number); his document stays as stored, while anna's call goes
// through. Each runs in a session of its own, on the database as written.
TEST_F(ScriptRights, NoCallChangesAFieldTheUserMayNotEdit) {
  ASSERT_NO_FATAL_FAILURE(WriteDocument(L"fw_", L"100"));
  ASSERT_NO_FATAL_FAILURE(SetBobsFieldRights(L"5:3:2;4:6:2"));
  const std::wstring sense = L"local s = E(100):GetChild(0) local made = g_pDoc:AllocateElementByID(5)\n";
  const std::wstring planted = L"local n = g_pDoc:AllocateElementByID(5) n:SetAttributeSByID(3, 'planted')\n";
  const std::wstring note = L"Sense/Note", homonym = L"Lemma/HomNum";
  struct tsCase {
    const wchar_t* what;
    std::wstring script;
    const std::wstring* field;
    bool annaToo;  // anna's run shows the call itself works
  } const cases[] = {
      {L"reset by index", sense + L"s:ResetAttributeValue(0)", &note, true},
      {L"type changed by index", sense + L"s:ChangeAttributeType(0, 0, 0, '')", &note, true},
      {L"value deleted by ID", sense + L"s:AttributeDeleted(3)", &note, true},
      {L"node removed", sense + L"s:RemoveNode()", &note, true},
      {L"child removed", sense + L"E(100):RemoveChild(s)", &note, true},
      {L"child removed by index", sense + L"E(100):RemoveChildByIndex(0)", &note, true},
      {L"deleted from the document", sense + L"g_pDoc:DeleteTreeFromDoc(s)", &note, true},
      {L"deleted from memory", sense + L"g_pDoc:DeleteTreeFromMem(s)", &note, true},
      {L"cut", sense + L"g_pDoc:Cut(s)", &note, true},
      {L"replaced", sense + L"E(100):ReplaceChild(s, made)", &note, true},
      {L"replaced by index", sense + L"E(100):SetChildAt(0, made)", &note, true},
      {L"moved to another entry", sense + L"s:MoveNode(E(101))", &note, true},
      {L"element changed", sense + L"s:SetElement(g_pDoc:GetDTD():GetElementByID(6), false)", &note, false},
      {L"parsed away", L"E(100):ParseXML('', g_pDoc, 0)", &note, true},
      {L"planted by a parse", L"E(101):ParseXML('<Sense Note=\"planted\">x</Sense>', g_pDoc, 0)", &note, true},
      {L"planted by a new node", planted + L"E(101):AddChildLast(n)", &note, true},
      {L"planted by an insertion", planted + L"E(101):InsertChild(0, n)", &note, true},
      {L"cloned onto another sense", sense + L"s:Clone(E(100):GetChild(1), tcCloneContext())", &note, true},
      {L"cloned onto another entry", L"E(100):CloneTree(E(101), tcCloneContext())", &homonym, true},
      {L"homonym number", L"E(100):SetHomNum(5)", &homonym, true},
      {L"entities expanded", sense + L"tExpandNumericEntities(s, s:GetElement():FindAttributeByName('Note'))", &note,
       true},
      {L"a time stored", sense + L"tSetChangedTimestampAttr(s, s:GetElement():FindAttributeByName('Note'), "
                                 L"tGetChangedTimestamp(E(100)))",
       &note, true},
      {L"split",
       L"local e = g_pDoc:GetDTD():GetElementByID(5) tSplitField(g_pDoc, E(100), e, e:FindAttributeByName('Note'), 'o')",
       &note, true},
      {L"copied from another field",
       sense + L"tCloneAttribute(E(100), E(100):GetElement():FindAttributeByID(1), s, "
               L"s:GetElement():FindAttributeByName('Note'), true)",
       &note, true},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const dbtest::tsAccount& a : dbtest::kBobThenAnna) {
      if (a.everyRight && !c.annaToo) continue;
      SCOPED_TRACE(std::wstring(a.user));
      Session u(ds, a.user, a.password);
      ASSERT_TRUE(u.ok);
      bool invalidated = false;
      ASSERT_TRUE(u.io.LoadEntry(u.Entry(100), invalidated) && u.io.LoadEntry(u.Entry(101), invalidated));
      const std::wstring r = u.Run(c.script + L"\nreturn 'done'", false);
      if (a.everyRight) {
        EXPECT_EQ(L"done", r);
        continue;
      }
      EXPECT_NE(std::wstring::npos,
                r.find(L"modification of the field " + *c.field + L" refused: your user account may not edit it"))
          << tToUTF8(r);
      ExpectEntries100And101AsStored(u);
    }
  }
}

// The checks of a whole subtree (a node removed, moved, pulled or taking
// another element with a field inside it he may not edit, or a node
// bringing a value of one) are judged by bob's row as the store holds it at
// the call, as the field setters are: bob opens with every field his, and
// another connection then takes the senses' notes from him. His session's
// copy of the users still grants the note; each call is refused with the
// field's sentence, and entry 100 is as stored. anna's call goes through.
TEST_F(ScriptRights, ASubtreeWithAFieldLockedAfterTheOpenIsRefusedAtTheCall) {
  ASSERT_NO_FATAL_FAILURE(WriteDocument(L"fl_", L""));
  const std::wstring sense = L"local s = E(100):GetChild(0) local made = g_pDoc:AllocateElementByID(5)\n";
  const std::wstring planted = L"local n = g_pDoc:AllocateElementByID(5) n:SetAttributeSByID(3, 'planted')\n";
  struct tsCase {
    const wchar_t* what;
    std::wstring script;
    bool annaToo;  // anna's run shows the call itself works
  } const cases[] = {
      {L"node removed", sense + L"s:RemoveNode()", true},
      {L"deleted from the document", sense + L"g_pDoc:DeleteTreeFromDoc(s)", true},
      {L"replaced", sense + L"E(100):ReplaceChild(s, made)", true},
      {L"moved to another entry", sense + L"s:MoveNode(E(101))", true},
      {L"pulled from under its children", sense + L"tPullRug(g_pDoc, s)", true},
      {L"element changed", sense + L"s:SetElement(g_pDoc:GetDTD():GetElementByID(6), false)", false},
      {L"parsed away", L"E(100):ParseXML('', g_pDoc, 0)", true},
      {L"planted by a new node", planted + L"E(101):AddChildLast(n)", true},
      {L"cloned onto another sense", sense + L"s:Clone(E(100):GetChild(1), tcCloneContext())", true},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const dbtest::tsAccount& a : dbtest::kBobThenAnna) {
      if (a.everyRight && !c.annaToo) continue;
      SCOPED_TRACE(std::wstring(a.user));
      ASSERT_NO_FATAL_FAILURE(SetBobsFieldRights(L""));
      Session u(ds, a.user, a.password);
      ASSERT_TRUE(u.ok);
      bool invalidated = false;
      ASSERT_TRUE(u.io.LoadEntry(u.Entry(100), invalidated) && u.io.LoadEntry(u.Entry(101), invalidated));
      ASSERT_NO_FATAL_FAILURE(SetBobsFieldRights(L"5:3:2"));
      ASSERT_TRUE(tHasAttrPrivileges(&u.doc, 5, 3, ATTRRIGHT_EDIT)) << "the session read the field rights again";
      const std::wstring r = u.Run(c.script + L"\nreturn 'done'", false);
      if (a.everyRight) {
        EXPECT_EQ(L"done", r);
        continue;
      }
      EXPECT_NE(std::wstring::npos,
                r.find(L"modification of the field Sense/Note refused: your user account may not edit it"))
          << tToUTF8(r);
      ExpectEntries100And101AsStored(u);
      EXPECT_EQ(u.doc.GetUserManager()->GetCurrentUser(), u.doc.GetUserManager()->GetActingUser())
          << "the user acting while judged was not put back";
    }
  }
}

// A field the user may not see reads as the document server sends it to
// him, as no value: bob may not see the senses' notes, and every reader of
// a field gives him the neutral value of a note of entry 100 (also of a
// copy the script made of its sense in his document), while the node's
// XML, which would carry it, is refused, and so is a copy or a move that
// would take it into a node of no document or into another open document,
// whose readers would show it; anna reads the note.
TEST_F(ScriptRights, AFieldTheUserMayNotSeeReadsAsNoValue) {
  ASSERT_NO_FATAL_FAILURE(WriteDocument(L"ot_", L"100"));
  const std::wstring otherDs = ds;
  ASSERT_NO_FATAL_FAILURE(WriteDocument(L"fs_", L"100"));
  ASSERT_NO_FATAL_FAILURE(SetBobsFieldRights(L"5:3:0"));
  // Another open document, anna's own, where nothing is hidden from her:
  // its readers would show what a copy or a move brought there.
  Session other(otherDs, L"anna", L"secret");
  ASSERT_TRUE(other.ok);
  const std::wstring sense =
      L"local s = E(100):GetChild(0) local a = s:GetElement():FindAttributeByName('Note')"
      L" local host = other:AllocateElementByID(E(100):GetElementTypeID())\n";
  const wchar_t kHidden[] = L"refused: the node holds a field your user account may not see";
  const struct {
    const wchar_t* script;
    const wchar_t* expect;   // anna's answer
    const wchar_t* refusal;  // bob's, where not the empty text
  } cases[] = {
      {L"return s:GetAttributeSByID(3)", L"geography", nullptr},
      {L"return s:GetAttributeS(a)", L"geography", nullptr},
      {L"return s:GetAttributeSByIndex(0)", L"geography", nullptr},
      {L"return s:GetAttributeSByName('Note')", L"geography", nullptr},
      {L"return s:GetAttributeDisplayAsString(a)", L"geography", nullptr},
      {L"return s:GetAttributeDisplayAsStringByIndex(0)", L"geography", nullptr},
      {L"return s:GetAttributeRawAsString(a)", L"geography", nullptr},
      {L"return s:GetAttributePStrValue(a)", L"geography", nullptr},
      {L"return s:AllocAttributeS(0, 3)", L"geography", nullptr},
      {L"return tGetAttributeAsStringByName(s, 'Note')", L"geography", nullptr},
      {L"return tQuery(E(100), 'Sense/@Note')", L"geography", nullptr},
      {L"local c = g_pDoc:AllocateElementByID(5) s:Clone(c, tcCloneContext()) return c:GetAttributeSByID(3)",
       L"geography", nullptr},
      {L"return tostring(s:GenerateXML(false, true, false):find('geography') ~= nil)", L"true", kHidden},
      {L"return tostring(E(100):GenerateXMLChildren(false, false):find('geography') ~= nil)", L"true", kHidden},
      {L"tCloneAttribute(s, a, E(100), E(100):GetElement():FindAttributeByID(6), true)"
       L" return E(100):GetAttributeSByID(6)",
       L"geography", L"'tCloneAttribute' refused: your user account may not see the field it copies"},
      // A copy or a move takes the value out of its document into none
      // (a node the script made) or into another document.
      {L"local c = tcNode() s:Clone(c, tcCloneContext()) return c:GetAttributeSByID(3)", L"geography", kHidden},
      {L"local c = tcNode() c:SetElement(s:GetElement(), false) s:Clone(c, tcCloneContext())"
       L" return c:GetAttributeSByID(3)",
       L"geography", kHidden},
      {L"local c = tcEntry() E(100):CloneTree(c, tcCloneContext()) return c:GetChild(0):GetAttributeSByID(3)",
       L"geography", kHidden},
      {L"local ctx = tcCloneContext() ctx.pTargetDoc = other local c = tcEntry() E(100):CloneTree(c, ctx)"
       L" return c:GetChild(0):GetAttributeSByID(3)",
       L"geography", kHidden},
      {L"local c = other:AllocateElementByID(5) s:Clone(c, tcCloneContext()) return c:GetAttributeSByID(3)",
       L"geography", kHidden},
      {L"local c = g_pDoc:AllocateElementByID(5) s:Clone(c, tcCloneContext()) host:AddChildLast(c)"
       L" return c:GetAttributeSByID(3)",
       L"geography", kHidden},
      {L"local c = g_pDoc:AllocateElementByID(5) s:Clone(c, tcCloneContext()) local apart = tcEntry()"
       L" apart:SetElement(host:GetElement(), false) apart:AddChildLast(c)"
       L" other:GetSection(0):AddChildLast(apart) return c:GetAttributeSByID(3)",
       L"geography", kHidden},
  };
  for (const dbtest::tsAccount& a : dbtest::kBobThenAnna) {
    SCOPED_TRACE(std::wstring(a.user));
    Session u(ds, a.user, a.password);
    ASSERT_TRUE(u.ok);
    bool invalidated = false;
    ASSERT_TRUE(u.io.LoadEntry(u.Entry(100), invalidated));
    ASSERT_NO_FATAL_FAILURE(HandOther(other, u));
    for (const auto& c : cases) {
      SCOPED_TRACE(tToUTF8(c.script));
      const std::wstring r = u.Run(sense + c.script, false);
      if (a.everyRight)
        EXPECT_EQ(c.expect, r);
      else if (c.refusal)
        EXPECT_NE(std::wstring::npos, r.find(c.refusal)) << tToUTF8(r);
      else
        EXPECT_EQ(L"", r);
    }
    // The fields he may see read as they are.
    EXPECT_EQ(L"noun", u.Run(L"return E(100):GetAttributeSByID(7)", false));
    u.Run(L"other = nil", false);
  }
}

// What an import kept of the file to write it back holds the fields' texts
// as the file spelt them: a content as written (the sense's, with its note
// in it) reads as no value where the note is hidden, and so do the file's
// kept spellings (the interchange form's "SpellingsAsWritten") to a user
// who may not see every field, by every road to a property; the rest of
// the form (its encoding) reads as it is. anna reads them all.
TEST_F(ScriptRights, WhatTheImportKeptOfAHiddenFieldReadsAsNoValue) {
  ASSERT_NO_FATAL_FAILURE(WriteDocument(L"ks_", L"100"));
  ASSERT_NO_FATAL_FAILURE(SetBobsFieldRights(L"5:3:0"));
  const wchar_t kSpellings[] = L"1;#0,1,9a0c8e1d;0 0/0/0 21:<note>ge&#111;graphy</note>";
  const std::wstring props =
      L"local p = g_pDoc:GetProperties() local i = p:FindPropertyIndex('/TBX', 'SpellingsAsWritten')\n";
  const struct {
    const wchar_t* script;
    bool hidden;  // from bob
  } cases[] = {
      {L"return E(100):GetChild(0):GetAttributeSByName('nomyra-text-as-written')", true},
      {L"return tGetAttributeAsStringByName(E(100):GetChild(0), 'nomyra-text-as-written')", true},
      {L"return p:GetString('/TBX', 'SpellingsAsWritten', '')", true},
      {L"return p:GetValue('/TBX', 'SpellingsAsWritten', '')", true},
      {L"return p:GetStringS('/TBX', 'SpellingsAsWritten', '')", true},
      {L"return p:GetPropertyValue(i)", true},
      {L"return p:GetProperty(i):GetValue()", true},
      {L"return p:GetString('/TBX', 'XMLEncoding', '')", false},
  };
  for (const dbtest::tsAccount& a : dbtest::kBobThenAnna) {
    SCOPED_TRACE(std::wstring(a.user));
    Session u(ds, a.user, a.password);
    ASSERT_TRUE(u.ok && u.Load(100));
    // As a TBX import keeps them.
    tcNode* sense = u.Entry(100)->GetChild(0);
    tcAttribute* kept = sense->GetElement()->AddAttribute(L"nomyra-text-as-written");
    ASSERT_NE(nullptr, kept);
    sense->SetAttributeS(kept, L"ge&#111;graphy");
    u.doc.GetProperties()->SetString(L"/TBX", L"SpellingsAsWritten", kSpellings);
    u.doc.GetProperties()->SetString(L"/TBX", L"XMLEncoding", L"UTF-8");
    for (const auto& c : cases) {
      SCOPED_TRACE(tToUTF8(c.script));
      const std::wstring r = u.Run(props + c.script, false);
      const std::wstring& expect = std::wstring(c.script).find(L"XMLEncoding") != std::wstring::npos ? L"UTF-8"
                                   : std::wstring(c.script).find(L"nomyra") != std::wstring::npos ? L"ge&#111;graphy"
                                                                                                   : kSpellings;
      EXPECT_EQ(c.hidden && !a.everyRight ? L"" : expect, r);
    }
  }
}

// An entry's headword and homonym number stand in its header, not among
// its other values, and read as the other fields do: bob may not see the
// headwords, the homonym numbers or the entries' incomplete mark, and the
// getters give him no value of entry 100 ("bank" 1, marked incomplete),
// the section's finders by headword find it by none, and its comparison
// with entry 101 ("bank" 2) goes by the IDs alone; the mark is not his to
// set either. anna reads them all.
TEST_F(ScriptRights, AHeadwordTheUserMayNotSeeReadsAsNoValue) {
  ASSERT_NO_FATAL_FAILURE(WriteDocument(L"hs_", L"100"));
  ASSERT_NO_FATAL_FAILURE(SetBobsFieldRights(L"4:1:0;4:6:0;4:8:0"));
  const std::wstring section = L"local s = g_pDoc:GetSection(0)\n";
  struct tsCase {
    std::wstring script;
    const wchar_t* anna;
    const wchar_t* bob;
  } const cases[] = {
      {L"return E(100):GetLemmaSign()", L"bank", L""},
      {L"return E(100):GetHomNum()", L"1", L"0"},
      {L"return tostring(E(100):IsIncomplete())", L"true", L"false"},
      {L"return E(100):GetAttributeSByID(1)", L"bank", L""},
      {section + L"return tostring(s:EntryExists('bank'))", L"true", L"false"},
      {section + L"return s:FindEntries('bank'):size()", L"2", L"0"},
      {section + L"local v = vector_tcEntry__() s:FindEntries('bank', v) return v:size()", L"2", L"0"},
      {section + L"local v = vector_tcEntry__() s:FindEntriesInexact('BANK', v) return v:size()", L"2", L"0"},
      {section + L"local v = vector_tcEntry__() s:FindAllExactHomonyms(E(101), v) return v:size()", L"2", L"1"},
      {section + L"return s:GetNumExactHomonyms(E(100))", L"2", L"1"},
      {section + L"return s:CmpLemmaSigns(E(100), E(102))", L"1", L"0"},
      {section + L"return s:CmpLemmaSignsAndHomNum(E(101), E(100))", L"1", L"0"},
      {section + L"return s:CmpLemmaSignsAndHomNumInsert(E(101), E(100))", L"1", L"1"},
      {L"local s = E(100):GetChild(1) local a = E(100):GetElement():FindAttributeByID(6)\n"
       L"tSetChangedTimestampAttr(s, s:GetElement():FindAttributeByName('Note'), tGetChangedTimestampAttr(E(100), a))\n"
       L"return s:GetAttributeSByID(3)",
       L"1", L""},
      {L"local ok, v = tcSortedEntry(E(100)):GetVal('') return v", L"bank", L""},
      {L"return tExpandTilde(g_pDoc, '~s and ~', E(100):GetChild(0), false)", L"banks and bank", L"s and "},
      {L"local r = tcSortedEntry() r:SetValAttr(E(100), E(100):GetElement():FindAttributeByID(1)) return r.szCachedVal",
       L"bank", L""},
      {L"E(100):SetIncomplete(false) return tostring(E(100):IsIncomplete())", L"false",
       L"error: modification of the field Lemma/Incomplete refused: your user account may not edit it"},
  };
  for (const dbtest::tsAccount& a : dbtest::kBobThenAnna) {
    SCOPED_TRACE(std::wstring(a.user));
    for (const tsCase& c : cases) {
      SCOPED_TRACE(tToUTF8(c.script));
      Session u(ds, a.user, a.password);
      ASSERT_TRUE(u.ok);
      // The incomplete mark's field, which the stored structure lacks.
      u.doc.GetDTD()->GetElementByID(4)->AddAttribute(L"Incomplete", ATTR_CDATA, ATTRDEF_IMPLIED, 8);
      bool invalidated = false;
      for (uint32_t id : {100u, 101u, 102u}) ASSERT_TRUE(u.io.LoadEntry(u.Entry(id), invalidated));
      u.Entry(100)->SetIncomplete(true);
      const std::wstring r = u.Run(c.script, false);
      const std::wstring expected = a.everyRight ? c.anna : c.bob;
      if (expected.rfind(L"error: ", 0) == 0)
        EXPECT_NE(std::wstring::npos, r.find(expected.substr(7))) << tToUTF8(r);
      else
        EXPECT_EQ(expected, r);
    }
  }
}

// The fields an exporter was told to leave out, by name.
std::vector<std::wstring> g_LeftOut;
int g_nWholeExports = 0;
int RecordingExport(tcDocument*, const SExportOptions& options, void*) {
  g_LeftOut.clear();
  for (const tcAttribute* a : options.apExclude) g_LeftOut.push_back(a->GetName());
  return 1;
}
int WholeExport(tcDocument*, const SExportOptions&, void*) { return ++g_nWholeExports; }
const tGUID kFormattedExporter = tGUIDFromString(L"{5A0C7E12-3B9D-4F61-8E2A-6D4C1B7F0E35}");
const tGUID kWholeExporter = tGUIDFromString(L"{8D2F4A61-7C3E-4B9A-A150-2E6F9C3D1B47}");

// An export tells nothing of a field the user may not see: bob, who may
// export but not see the senses' notes, gets a formatted export told to
// leave them out, while an export that writes the nodes whole and a copy of
// the whole database document are refused, writing nothing; anna, who sees
// every field, gets all three.
TEST_F(ScriptRights, AnExportLeavesOutAFieldTheUserMayNotSee) {
  ASSERT_NO_FATAL_FAILURE(WriteDocument(L"eh_", L"100"));
  ASSERT_NO_FATAL_FAILURE(SetBobsFieldRights(L"5:3:0"));
  g_pIORegistry->RegisterExporter(kFormattedExporter, IOFLAG_EXPORT | IOFLAG_FORMATTED, L"formattedexport",
                                  L"Formatted export", RecordingExport);
  g_pIORegistry->RegisterExporter(kWholeExporter, IOFLAG_EXPORT, L"wholeexport", L"Whole export", WholeExport);
  auto exportWith = [](const wchar_t* tag) {
    return std::wstring(L"local g = nil for i = 0, g_pIORegistry:GetNumIO() - 1 do local t = g_pIORegistry:GetIOType(i)"
                        L" if g_pIORegistry:GetIOTag(t) == '") +
           tag + L"' then g = t end end return tostring(g_pIORegistry:Export(g, g_pDoc, SExportOptions(), nil))";
  };
  for (const dbtest::tsAccount& c : dbtest::kBobThenAnna) {
    SCOPED_TRACE(std::wstring(c.user));
    Session u(ds, c.user, c.password);
    ASSERT_TRUE(u.ok);
    g_LeftOut = {L"(not called)"};
    g_nWholeExports = 0;
    EXPECT_EQ(L"1", u.Run(exportWith(L"formattedexport"), false));
    EXPECT_EQ(c.everyRight ? std::vector<std::wstring>{} : std::vector<std::wstring>{L"Note"}, g_LeftOut);
    doubles.messages->shown.clear();
    EXPECT_EQ(c.everyRight ? L"1" : L"-1", u.Run(exportWith(L"wholeexport"), false));
    EXPECT_EQ(c.everyRight ? 1 : 0, g_nWholeExports);
    EXPECT_EQ(c.everyRight ? 0u : 1u, ToldSince(*doubles.messages, tHiddenFieldsExportRefused()));
    const std::wstring copy = L"Driver=SQLite3;Database=" + dir.wpath() + L"/whole_" + c.user + L".sqlite|cp_";
    const std::wstring copied =
        u.Run(L"return tostring(tApp():GetCurrentIO():ExportDictionary('" + copy + L"', SExportOptions()))", false);
    EXPECT_EQ(c.everyRight, copied != L"-1") << tToUTF8(copied);
    EXPECT_EQ(c.everyRight, tFileExists(dir.wpath() + L"/whole_" + c.user + L".sqlite"));
    bool told = false;
    for (const std::wstring& e : u.io.GetSaveErrors()) told = told || e == tHiddenFieldsExportRefused();
    EXPECT_EQ(!c.everyRight, told);
    EXPECT_EQ(c.everyRight ? 0u : 1u, ToldSince(*doubles.messages, tHiddenFieldsExportRefused()));
  }
  g_pIORegistry->Unregister(kFormattedExporter);
  g_pIORegistry->Unregister(kWholeExporter);
}

// A list field holds to the rights as a field of text does: bob may not see
// the entries' parts of speech (a list), and every reader of one, by the
// attribute, its index or its ID, as an item, a number, a list of items or
// a text, gives him no value of entry 100's ("noun"), nor does a test of
// whether the entry or its section holds the item; with the field his to
// read but not to edit, each writer of a list value is refused and the
// value stays. anna reads and writes it.
TEST_F(ScriptRights, AListFieldTheUserMayNotSeeOrEditHoldsToTheRights) {
  const std::wstring pos = L"local a = E(100):GetElement():FindAttributeByID(7)\n";
  const std::wstring index = L"local k = -1 for i = 0, E(100):GetNumAttributes() - 1 do"
                             L" if E(100):GetAttrDesc(i) == a then k = i end end\n";
  struct tsCase {
    std::wstring script;
    const wchar_t* anna;
    const wchar_t* bob;  // "error: ..." for a refusal (part of its text)
  };
  const wchar_t* const kRefused =
      L"error: modification of the field Lemma/POS refused: your user account may not edit it";
  const struct {
    const wchar_t* rights;
    std::vector<tsCase> cases;
  } sweeps[] = {
      {L"4:7:0",
       {{pos + L"return E(100):GetAttributeListID(a)", L"101", L"0"},
        {pos + L"return E(100):GetAttributeSingleListID(a)", L"101", L"0"},
        {pos + index + L"return E(100):GetAttributeListIDByIndex(k)", L"101", L"0"},
        {pos + L"return E(100):GetAttributeListN(a):size()", L"1", L"0"},
        {pos + L"return E(100):GetAttributeS(a)", L"noun", L""},
        {pos + L"return E(100):GetAttributeSByID(7)", L"noun", L""},
        {pos + index + L"return E(100):GetAttributeSByIndex(k)", L"noun", L""},
        {pos + L"return E(100):GetAttributeDisplayAsString(a)", L"noun", L""},
        {pos + L"return E(100):GetAttributeDeprecatedAsString(a)", L"noun", L""},
        {pos + L"return E(100):GetAttributeRawAsString(a)", L"noun", L""},
        {L"return tQuery(E(100), '@POS')", L"noun", L""},
        {pos + L"return tostring(tHasListItem(E(100), a:GetList(), 101, false))", L"true", L"false"},
        {pos + L"return tostring(tHasListItem(E(100):GetParent(), a:GetList(), 101, true))", L"true", L"false"}}},
      {L"4:7:2",
       {{pos + L"E(100):SetAttributeListID(a, 102) return E(100):GetAttributeSByID(7)", L"verb", kRefused},
        {pos + L"E(100):AddAttributeListID(a, 102) return 'added'", L"added", kRefused},
        {pos + L"E(100):RemoveAttributeListID(a, 101) return E(100):GetAttributeListN(a):size()", L"0", kRefused},
        {pos + L"E(100):SetAttributeSByID(7, 'verb') return E(100):GetAttributeSByID(7)", L"verb", kRefused},
        {pos + L"E(100):SetAttributeI(a, 102) return E(100):GetAttributeSByID(7)", L"verb", kRefused}}},
  };
  int n = 0;
  for (const auto& sweep : sweeps) {
    SCOPED_TRACE(tToUTF8(sweep.rights));
    ASSERT_NO_FATAL_FAILURE(WriteDocument((L"ls" + std::to_wstring(n++) + L"_").c_str(), L"100"));
    ASSERT_NO_FATAL_FAILURE(SetBobsFieldRights(sweep.rights));
    for (const dbtest::tsAccount& a : dbtest::kBobThenAnna) {
      SCOPED_TRACE(std::wstring(a.user));
      for (const tsCase& c : sweep.cases) {
        SCOPED_TRACE(tToUTF8(c.script));
        Session u(ds, a.user, a.password);
        ASSERT_TRUE(u.ok);
        bool invalidated = false;
        ASSERT_TRUE(u.io.LoadEntry(u.Entry(100), invalidated));
        const std::wstring r = u.Run(c.script, false);
        const std::wstring expected = a.everyRight ? c.anna : c.bob;
        if (expected.rfind(L"error: ", 0) == 0) {
          EXPECT_NE(std::wstring::npos, r.find(expected.substr(7))) << tToUTF8(r);
          EXPECT_EQ(L"noun", u.Entry(100)->GetAttributeSByID(7)) << "the part of speech as stored";
        } else {
          EXPECT_EQ(expected, r);
        }
      }
    }
  }
}

// A script's test exports write the document's fields whole (the XML, the
// RTF and the HTML of a section): bob, who may export but not see the
// senses' notes, is refused all three (-1, no file, with the warning a
// whole copy gives), while anna's write the note of entry 100.
TEST_F(ScriptRights, ATestExportWritesNoFieldTheUserMayNotSee) {
  ASSERT_NO_FATAL_FAILURE(WriteDocument(L"te_", L"100"));
  ASSERT_NO_FATAL_FAILURE(SetBobsFieldRights(L"5:3:0"));
  for (const dbtest::tsAccount& c : dbtest::kBobThenAnna) {
    SCOPED_TRACE(std::wstring(c.user));
    Session u(ds, c.user, c.password);
    ASSERT_TRUE(u.ok);
    bool invalidated = false;
    ASSERT_TRUE(u.io.LoadEntry(u.Entry(100), invalidated));
    const std::wstring base = dir.wpath() + L"/hidden_" + c.user;
    const struct {
      std::wstring script, file;
    } exports[] = {
        {L"return tostring(Test_ExportXML(g_pDoc, '" + base + L".xml'))", base + L".xml"},
        {L"return tostring(Test_ExportRTF(g_pDoc, g_pDoc:GetSection(0), '" + base + L".rtf'))", base + L".rtf"},
        {L"return tostring(Test_ExportHTML(g_pDoc, g_pDoc:GetSection(0), '" + base + L".html'))", base + L".html"},
    };
    for (const auto& e : exports) {
      SCOPED_TRACE(tToUTF8(e.script));
      const std::wstring r = u.Run(e.script, false);
      if (!c.everyRight) {
        EXPECT_EQ(L"-1", r);
        EXPECT_FALSE(tFileExists(e.file));
        continue;
      }
      EXPECT_NE(L"-1", r);
      EXPECT_NE(std::string::npos, testsupport::ReadFile(tToUTF8(e.file)).find("geography"));
    }
  }
}

namespace {

// The users of the reshaping tables: a reader (bob lacking the rights to
// edit), an editor (bob lacking the structure and user management) and an
// administrator (anna); bob may not edit the senses' notes either way.
enum { kReader, kEditor, kAdministrator };
const struct {
  const char* who;
  int role;
  const wchar_t *user, *password, *bobLacks;
} kReshapers[] = {{"a reader", kReader, L"bob", L"pw", L"100,200,300,301,302"},
                  {"an editor", kEditor, L"bob", L"pw", L"100,200"},
                  {"an administrator", kAdministrator, L"anna", L"secret", L"100,200,300,301,302"}};

// Finds a node of entry 100 by its ID.
const wchar_t kNodes[] = L"local function N(id) for i = 0, E(100):GetNumChildren() - 1 do"
                         L" local c = E(100):GetChild(i) if c:GetID() == id then return c end end end\n";

// Each call for each user, in the user's own state and as the document's
// script, each on a fresh copy of the fixture with entries 100 and 101
// loaded (and what before adds to the session's document): the answer (an error's text, else the result), then what the
// session holds after.
struct tsReshape {
  const char* what;
  const wchar_t* script;
  const wchar_t* answers[3];  // the reader's, the editor's, the administrator's: an error's text or the result
};
const wchar_t* const kNoEdit =
    L"modification of entry 100 refused: your user account may not edit entries of this document";
const wchar_t* const kNoteLocked = L"modification of the field Sense/Note refused: your user account may not edit it";

}  // namespace

class ScriptReshape : public ScriptRights {
 protected:
  void ForEachReshaper(const std::wstring& prelude, std::initializer_list<tsReshape> cases,
                       const std::function<void(Session&, int role)>& after,
                       const std::function<void(Session&)>& before = nullptr) {
    int prefix = 0;
    for (const auto& u : kReshapers)
      for (const bool asDocumentScript : {false, true}) {
        SCOPED_TRACE(std::string(u.who) + (asDocumentScript ? ", as the document's script" : ", in the user's own state"));
        ASSERT_NO_FATAL_FAILURE(WriteDocument((L"rs" + std::to_wstring(prefix++) + L"_").c_str(), u.bobLacks));
        ASSERT_NO_FATAL_FAILURE(SetBobsFieldRights(L"5:3:2"));
        Session s(ds, u.user, u.password);
        ASSERT_TRUE(s.ok);
        bool invalidated = false;
        for (const uint32_t id : {100u, 101u}) ASSERT_TRUE(s.io.LoadEntry(s.Entry(id), invalidated)) << id;
        if (before) before(s);
        for (const tsReshape& c : cases) {
          SCOPED_TRACE(c.what);
          const std::wstring expected = c.answers[u.role];
          const std::wstring r = s.Run(prelude + kNodes + c.script, asDocumentScript);
          if (expected.find(L"refused") == std::wstring::npos)
            EXPECT_EQ(expected, r);
          else
            EXPECT_EQ(0u, r.find(L"error: ")) << tToUTF8(r);
          EXPECT_NE(std::wstring::npos, r.find(expected)) << tToUTF8(r);
        }
        // The sections hold entries only, whatever was refused.
        for (int i = 0; i < s.doc.GetNumSections(); ++i)
          for (tcNode* c : s.doc.GetSection(i)->GetChildren()) EXPECT_TRUE(c->IsKindOfClass(NODE_ENTRY)) << i;
        EXPECT_TRUE(s.Entry(100) && s.Entry(101) && s.Entry(102));
        if (u.role == kReader) EXPECT_EQ(0, s.io.GetNumCheckouts()) << "checked out for a refused change";
        ASSERT_TRUE(s.Entry(100));
        after(s, u.role);
      }
  }
};

// A script's tDoReplaceNode holds to the rule of the tree's Replace with (its
// menu and "tree.node.replace_with"): only a node inside an entry goes, and
// by a node of no entry's, section's or root's type that its parent takes
// (the entry takes no gloss, which only a sense holds), whoever runs it; then
// the field rights must let the node's values go (asked first, as the
// command asks) and the user at work needs the right to edit the entry.
// What entry 100 holds after is what each was let do.
TEST_F(ScriptReshape, ReplaceWithHoldsToTheRuleOfTheTreesMenu) {
  const std::wstring replace = L"local function R(node, type) local n = tDoReplaceNode(g_pDoc, node, "
                               L"g_pDoc:GetDTD():GetElementByID(type)) return n and n:GetElementName() or 'nil' end\n";
  const wchar_t* const kNotTaken = L"'tDoReplaceNode' refused: only a node inside an entry is replaced";
  const wchar_t* const kField = L"'tDoReplaceNode' refused: the node, or what its replacement would take of it, "
                                L"holds a field your user account may not see or edit";
  ForEachReshaper(replace,
                  {
                      {"the entry itself", L"return R(E(100), 5)", {kNotTaken, kNotTaken, kNotTaken}},
                      {"a section", L"return R(g_pDoc:GetSection(0), 5)", {kNotTaken, kNotTaken, kNotTaken}},
                      {"a sense by the entry's type", L"return R(N(111), 4)", {kNotTaken, kNotTaken, kNotTaken}},
                      {"a sense by a section's type", L"return R(N(111), 2)", {kNotTaken, kNotTaken, kNotTaken}},
                      {"a sense by the root's type", L"return R(N(111), 1)", {kNotTaken, kNotTaken, kNotTaken}},
                      {"a sense by a type the entry does not take", L"return R(N(111), 7)",
                       {kNotTaken, kNotTaken, kNotTaken}},
                      {"a sense holding a note", L"return R(N(110), 5)", {kField, kField, L"Sense"}},
                      {"a sense without one", L"return R(N(111), 5)", {kNoEdit, L"Sense", L"Sense"}},
                  },
                  [](Session& s, int role) {
                    // Its three nodes, the senses new where they were
                    // replaced, each with its text, the first one's note kept.
                    tcEntry* bank = s.Entry(100);
                    ASSERT_EQ(3, bank->GetNumChildren());
                    std::map<std::wstring, const tcNode*> senses;
                    for (tcNode* c : bank->GetChildren())
                      if (c->GetElementName() == L"Sense") senses[c->GetText()] = c;
                    ASSERT_EQ(2u, senses.size());
                    const tcNode* river = senses[L"the side of a river"];
                    const tcNode* money = senses[L"a place for money"];
                    ASSERT_TRUE(river && money);
                    EXPECT_EQ(role == kAdministrator, river->GetID() != 110);
                    EXPECT_EQ(role != kReader, money->GetID() != 111);
                    EXPECT_EQ(L"geography", river->GetAttributeSByID(3));
                  },
                  [](Session& s) {
                    tcDTD* dtd = s.doc.GetDTD();
                    tcElement* gloss = dtd->AddElement(L"Gloss", NODE_NODE, 7, ELEMENTFLAG_PCDATA);
                    ASSERT_TRUE(gloss);
                    dtd->GetElementByID(5)->AddChildElement(gloss);
                  });
}

// A script's tPullRug and tPullRugAllOfElementType hold to the rule of the
// tree's "Delete node only (pull rug)": no entry, section or root goes (its
// entries or senses would land in a section or the root), nor every node of
// such a type; a node holding a field the user may not edit stays, and the
// user needs the right to edit the entry. What entry 100 holds after: the
// senses pulled out, their texts in their places.
TEST_F(ScriptReshape, PullRugHoldsToTheRuleOfTheTreesMenu) {
  const wchar_t* const kNotTaken = L"refused: only a node inside an entry goes, its children taking its place";
  const std::wstring pull = L"local function P(node) tPullRug(g_pDoc, node) return 'pulled' end\n"
                            L"local function A(type, under) tPullRugAllOfElementType(g_pDoc, under,"
                            L" g_pDoc:GetDTD():GetElementByID(type)) return 'pulled' end\n";
  ForEachReshaper(pull,
                  {
                      {"the entry", L"return P(E(100))", {kNotTaken, kNotTaken, kNotTaken}},
                      {"a section", L"return P(g_pDoc:GetSection(0))", {kNotTaken, kNotTaken, kNotTaken}},
                      {"every entry", L"return A(4)", {kNotTaken, kNotTaken, kNotTaken}},
                      {"every section", L"return A(2)", {kNotTaken, kNotTaken, kNotTaken}},
                      {"every entry of a section", L"return A(4, g_pDoc:GetSection(0))",
                       {kNotTaken, kNotTaken, kNotTaken}},
                      {"a sense holding a note", L"return P(N(110))", {kNoteLocked, kNoteLocked, L"pulled"}},
                      {"a sense without one", L"return P(N(111))", {kNoEdit, L"pulled", L"pulled"}},
                      {"every sense of an entry holding one", L"return A(5, E(100))",
                       {kNoteLocked, kNoteLocked, L"pulled"}},
                  },
                  [](Session& s, int role) {
                    tcEntry* bank = s.Entry(100);
                    std::wstring shape;
                    for (tcNode* c : bank->GetChildren())
                      shape += (c->GetElement() ? c->GetElementName() : std::wstring(L"text")) + L" ";
                    EXPECT_EQ(role == kReader ? L"Sense Sense References " : role == kEditor ? L"Sense text References "
                                                                                            : L"text text References ",
                              shape);
                    std::set<std::wstring> texts;
                    for (tcNode* c : bank->GetChildren())
                      texts.insert(c->GetElement() ? c->GetText() : static_cast<tcText*>(c)->GetTextW());
                    texts.erase(L"");
                    EXPECT_EQ((std::set<std::wstring>{L"the side of a river", L"a place for money"}), texts)
                        << "a text went";
                  });
}

// The refusals of the tree's rules, and of a delete of what belongs to the
// program, read in the catalogue's text under a translation, in the frame
// of the refused call; the entry asked about stays.
TEST_F(ScriptRights, TheTreesRefusalsReadInTheCatalogueText) {
  const testsupport::tcScopedTranslation german({
      {"SCRIPT_REFUSED", L"\u00BB%ls\u00AB abgelehnt: %ls"},
      {"SCRIPT_PULL_RUG_TAKES", L"nur ein Knoten in einem Eintrag geht"},
      {"SCRIPT_DELETE_REFUSED_PROGRAMS", L"L\u00F6schen abgelehnt: %ls geh\u00F6rt dem Programm"},
      {"SCRIPT_PROGRAMS_NODE_IN_TREE", L"ein Knoten in einem Baum"},
      {"SCRIPT_PROGRAMS_APP_CONTEXT", L"der Anwendungskontext"},
  });
  ASSERT_NO_FATAL_FAILURE(WriteDocument(L"tr_", L""));
  Session s(ds, L"anna", L"secret");
  ASSERT_TRUE(s.ok);
  const struct {
    const wchar_t* script;
    const wchar_t* readsAs;
  } cases[] = {
      {L"tPullRug(g_pDoc, E(100))", L"\u00BBtPullRug\u00AB abgelehnt: nur ein Knoten in einem Eintrag geht"},
      {L"tPullRugAllOfElementType(g_pDoc, nil, g_pDoc:GetDTD():GetElementByID(4))",
       L"\u00BBtPullRugAllOfElementType\u00AB abgelehnt: nur ein Knoten in einem Eintrag geht"},
      {L"E(100):delete()", L"L\u00F6schen abgelehnt: ein Knoten in einem Baum geh\u00F6rt dem Programm"},
      {L"tApp():delete()", L"L\u00F6schen abgelehnt: der Anwendungskontext geh\u00F6rt dem Programm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.script));
    const std::wstring r = s.Run(c.script, false);
    EXPECT_EQ(0u, r.find(L"error: ")) << tToUTF8(r);
    EXPECT_NE(std::wstring::npos, r.find(c.readsAs)) << tToUTF8(r);
    EXPECT_TRUE(s.Entry(100)) << "the entry went";
  }
}

// A script's tPruneEmptyNodeBranches judges every node it would remove as
// its own removal: an empty sense of entry 100 as a change of the entry, an
// empty section (added in the session, as an administrator's dialog would)
// with the right to edit the structure, which its removal from the root
// takes too; one refusal removes nothing, so the
// editor's prune of the whole tree, which would take the section, leaves
// the empty sense it reaches first too.
TEST_F(ScriptReshape, PruningJudgesEveryNodeItWouldRemove) {
  const wchar_t* const kStructure =
      L"'tPruneEmptyNodeBranches' refused: Your user account may not edit the structure and styles of this document.";
  const wchar_t* const kRecord =
      L"deletion of the document's record refused: Your user account may not edit the structure and styles";
  ForEachReshaper(
      L"local function Prune(node) tPruneEmptyNodeBranches(g_pDoc, node) return 'pruned' end\n",
      {
          {"an empty section taken out of the root",
           L"g_pDoc:GetDocumentRoot():RemoveChild(g_pDoc:GetSection(g_pDoc:GetNumSections() - 1)) return 'removed'",
           {kRecord, kRecord, L"removed"}},
          {"the whole tree", L"return Prune(g_pDoc:GetDocumentRoot())", {kNoEdit, kStructure, L"pruned"}},
          {"an entry holding an empty sense", L"return Prune(E(100))", {kNoEdit, L"pruned", L"pruned"}},
          {"an empty section", L"return Prune(g_pDoc:GetSection(g_pDoc:GetNumSections() - 1))",
           {kStructure, kStructure, L"pruned"}},
      },
      [](Session& s, int role) {
        EXPECT_EQ(role == kReader ? 4 : 3, s.Entry(100)->GetNumChildren()) << "the empty sense";
        EXPECT_EQ(role == kAdministrator ? 2 : 3, s.doc.GetNumSections()) << "the empty section";
        EXPECT_EQ(3, s.doc.GetSection(0)->GetNumEntries());
      },
      [](Session& s) {
        s.Entry(100)->AddChildLast(s.doc.AllocateElementByID(5));
        s.doc.GetDocumentRoot()->AddChildLast(s.doc.AllocateElementByID(2));
      });
}

// A node put under another leaves its place, and the entry it leaves
// changes as the one it joins does: bob, a reader, can't take entry 100's
// sense out of his document into a node of another (anna's), into a node
// the script made or into another of his entries, nor entry 100 out of its
// section, and the entry keeps its senses; anna's move of the sense from
// entry 100 to entry 101 marks both entries changed, so that her save
// stores the sense where it went and no longer where it was.
TEST_F(ScriptRights, ANodeLeavesItsEntryOnlyAsAChangeOfIt) {
  ASSERT_NO_FATAL_FAILURE(WriteDocument(L"ot_", L"100"));
  const std::wstring otherDs = ds;
  ASSERT_NO_FATAL_FAILURE(WriteDocument(L"mv_"));
  Session other(otherDs, L"anna", L"secret");
  ASSERT_TRUE(other.ok);
  const std::wstring setup =
      L"local s = E(100):GetChild(0) local host = other:AllocateElementByID(E(100):GetElementTypeID())\n";
  const struct {
    const wchar_t* script;
    const wchar_t* refusal;
  } moves[] = {
      {L"host:AddChildLast(s)", L"modification of entry 100 refused"},
      {L"host:InsertChild(0, s)", L"modification of entry 100 refused"},
      {L"host:AddChildOrdered(s)", L"modification of entry 100 refused"},
      {L"host:SetChildAt(0, s)", L"modification of entry 100 refused"},
      {L"tcNode():AddChildLast(s)", L"modification of entry 100 refused"},
      {L"E(101):AddChildLast(s)", L"modification of entry 101 refused"},
      {L"other:GetSection(0):AddChildLast(E(100))", L"deletion refused"},
  };
  Session bob(ds, L"bob", L"pw");
  ASSERT_TRUE(bob.ok);
  bool invalidated = false;
  ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(100), invalidated));
  ASSERT_NO_FATAL_FAILURE(HandOther(other, bob));
  const int senses = bob.Entry(100)->GetNumChildren();
  ASSERT_GT(senses, 0);
  for (const auto& m : moves) {
    SCOPED_TRACE(tToUTF8(m.script));
    const std::wstring r = bob.Run(setup + m.script, false);
    EXPECT_NE(std::wstring::npos, r.find(m.refusal)) << tToUTF8(r);
    ASSERT_TRUE(bob.Entry(100));
    EXPECT_EQ(senses, bob.Entry(100)->GetNumChildren());
    EXPECT_FALSE(bob.Entry(100)->HasChanged());
  }
  bob.Run(L"other = nil", false);

  Session anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.ok);
  ASSERT_TRUE(anna.io.LoadEntry(anna.Entry(100), invalidated));
  ASSERT_TRUE(anna.io.LoadEntry(anna.Entry(101), invalidated));
  tSetScriptsDocument(&anna.doc);
  EXPECT_EQ(L"true true", anna.Run(L"E(101):AddChildLast(E(100):GetChild(0))"
                                   L" return tostring(E(100):HasChanged()) .. ' ' .. tostring(E(101):HasChanged())",
                                   false));
  EXPECT_EQ(senses - 1, anna.Entry(100)->GetNumChildren());
}

// The markup an error node keeps of what could not be read may hold a
// field the user may not see (it sits in a sense, whose note bob may not
// see, and names a sense with a note): as the document server and the
// exports leave it out for him, his scripts read it as no text, and the
// XML of the node and of the sense around it, or a copy of it out of the
// document, are refused; anna reads it.
TEST_F(ScriptRights, AnErrorNodesMarkupThatMayHoldAHiddenFieldReadsAsNone) {
  ASSERT_NO_FATAL_FAILURE(WriteDocument(L"fs_", L"100"));
  ASSERT_NO_FATAL_FAILURE(SetBobsFieldRights(L"5:3:0"));
  const wchar_t kMarkup[] = L"<Sense Note=\"secretnote\">x</Sense>";
  const wchar_t kHidden[] = L"refused: the node holds a field your user account may not see";
  const std::wstring setup = L"local err = E(102):GetChild(0):GetChild(0)\n";
  const struct {
    const wchar_t* script;
    const wchar_t* refusal;  // bob's, where not the empty text
  } cases[] = {
      {L"return tolua.cast(err, 'tcText'):GetText()", nullptr},
      {L"return tolua.cast(err, 'tcText'):GetTextStr()", nullptr},
      {L"return tostring(err:GenerateXML(false, false, false):find('secretnote') ~= nil)", kHidden},
      {L"return tostring(E(102):GetChild(0):GenerateXML(false, true, false):find('secretnote') ~= nil)", kHidden},
      {L"return tostring(E(102):GenerateXMLChildren(false, false):find('secretnote') ~= nil)", kHidden},
      {L"local c = tcText() err:Clone(c, tcCloneContext()) return c:GetText()", kHidden},
  };
  for (const dbtest::tsAccount& a : dbtest::kBobThenAnna) {
    SCOPED_TRACE(std::wstring(a.user));
    Session u(ds, a.user, a.password);
    ASSERT_TRUE(u.ok && u.Load(102));
    tcNode* err = u.Entry(102)->GetChild(0)->GetChild(0);
    ASSERT_TRUE(err->IsKindOfClass(NODE_ERROR));
    static_cast<tcErrorNode*>(err)->SetText(kMarkup);
    for (const auto& c : cases) {
      SCOPED_TRACE(tToUTF8(c.script));
      const std::wstring r = u.Run(setup + c.script, false);
      if (a.everyRight)
        EXPECT_TRUE(r == kMarkup || r == L"true") << tToUTF8(r);
      else if (c.refusal)
        EXPECT_NE(std::wstring::npos, r.find(c.refusal)) << tToUTF8(r);
      else
        EXPECT_EQ(L"", r);
    }
    // The text beside it reads as it is.
    EXPECT_EQ(L"a fruit", u.Run(L"return tolua.cast(E(102):GetChild(0):GetChild(1), 'tcText'):GetText()", false));
  }
}
