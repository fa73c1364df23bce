// Every route by which a user changes what a shared termbase stores beside
// and within its entries, judged at the call where the windows judge it
// (the structure, the document's record and scripts of its sections, the
// sort methods, the style sets and output orders, the document's
// properties and the scripts stored in them: the script is refused and
// nothing changes) and else where
// it is written: one table of routes (a script in the user's own state, or
// a tool's direct call on the IO), each with the right it takes, run on
// SQLite over ODBC, PostgreSQL and MariaDB. bob lacks exactly the route's
// right: his change is refused, he is told why (the script's error, or
// through the reporter), and a second session reading the store afterwards
// finds it as it was. Given the right, bob's change is stored.
#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/CommandRegistry.h"
#include "common/DocumentHelpers.h"
#include "common/Privileges.h"
#include "common/Reporters.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/app/Service.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/collate/SortLocale.h"
#include "fendcore/docstyles/DTDAndStyles.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/DocumentLock.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "fendcore/sort/SortFile.h"
#include "fendcore/styles/Styles.h"
#include "import/XMLImportRegistration.h"
#include "import/Xpressive.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "lua/LuaAPI.h"
#include "lua/LuaRuntime.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/MariaDbSuite.h"
#include "storage/ODBCUsers.h"
#include "storage/PgServer.h"
#include "support/DeclaredChanges.h"
#include "support/ServiceDoubles.h"
#include "support/RecordRefusals.h"
#include "support/ReadRoads.h"
#include "support/ScopedTranslation.h"
#include "support/TestSupport.h"

namespace storerights {

using dbtest::tsUserSession;
using namespace declaredchanges;

const wchar_t kFind[] =
    L"local function E(id) for i = 0, g_pDoc:GetNumSections() - 1 do"
    L" local e = g_pDoc:GetSection(i):FindEntryByID(id) if e then return e end end end\n";

// What a session reads of the part a route changes, from the store.
// (The reader is null for a route whose stored change keeps every other
// session out: the row is read as it stands.)
typedef std::function<std::wstring(tsUserSession* reader, const std::wstring& ds)> tRead;

// One route: the change bob makes (a script's text, or a call of his own
// on his session), the right it takes, and what he is told without it.
struct tsRoute {
  const wchar_t* what;
  int right;
  std::wstring script;
  std::function<void(tsUserSession& bob)> call;
  std::wstring refusal;  // in a message shown to bob, or the script's error
  tRead read;
  const wchar_t* stored;  // what the reader finds once the change is stored
  bool keepsOthersOut = false;  // stored, it keeps every other session out
  bool bySave = true;           // stored by bob's save (else by the call itself)
  bool kept = false;            // refused, it stays in bob's window unsaved
};

std::wstring PrefixOf(const std::wstring& ds) { return ds.substr(ds.rfind(L'|') + 1); }

// The fixture's sort methods with a sort of their own for the scope: the
// locale sort, registered under their plug-in's ID.
struct ScopedFixtureSort {
  ScopedFixtureSort() {
    registered = g_pSortRegistry->RegisterSortPlugin(tGUIDFromString(dbtest::kSortGUID), L"Fixture", L"", tCreateSortWindows);
  }
  ~ScopedFixtureSort() {
    if (registered) g_pSortRegistry->UnregisterSortPlugin(tGUIDFromString(dbtest::kSortGUID));
  }
  ScopedFixtureSort(const ScopedFixtureSort&) = delete;
  ScopedFixtureSort& operator=(const ScopedFixtureSort&) = delete;
  bool registered = false;
};

// One value the database holds (the first column of the first row).
std::wstring Scalar(const std::wstring& ds, const std::wstring& select) {
  std::wstring prefix, error;
  auto db = dbtest::ConnectionOf(ds, prefix, error);
  tsDbValue v;
  if (!db || !db->ExecSql(select) || !db->GetNext() || !db->GetData(0, DBCOL_INTEGER, v)) return L"unread: " + error;
  db->RollbackTrans();
  return std::to_wstring(v.i);
}

std::wstring Headword(tsUserSession& r, uint32_t id) {
  tcEntry* e = r.Entry(id);
  return e ? e->GetLemmaSignL() : L"(none)";
}

// The rights a stored user lacks, as the users table holds them ("400").
std::wstring Lacking(tsUserSession& r, const wchar_t* user) {
  const tcUser* u = r.doc.GetUserManager()->FindUserByName(user);
  return u ? tPrivilegesToText(&r.doc, u) : L"(no such user)";
}

// The value of the entry's field of that name, as a session that loads
// the entry reads it.
std::wstring FieldOf(tsUserSession& r, uint32_t id, const wchar_t* field) {
  tcEntry* e = r.Entry(id);
  bool invalidated = false;
  if (!e || !r.io.LoadEntry(e, invalidated)) return L"(no entry)";
  const tcAttribute* a = e->GetElement()->FindAttributeByName(field);
  return a ? e->GetAttributeS(a) : L"(no field)";
}

// What a script that changes the structure is told without the right.
const wchar_t kStructureRefused[] = L"refused: Your user account may not edit the structure and styles of this document.";

// Whether the first item of the entries' output order in the current style
// set is shown.
std::wstring FirstOrderItemOfEntries(tsUserSession& r) {
  const tcElementOrderItems* items = r.doc.GetCurrentStyles()->GetOrder().GetOrderElement(4);
  const tcOrderItem* item = items ? items->GetOrderItem(0) : nullptr;
  return item ? (item->IsVisible() ? L"shown" : L"hidden") : L"(no item)";
}

// The document's sections by name, in their order.
std::wstring SectionNames(tsUserSession& r) {
  std::wstring names;
  for (int i = 0; i < r.doc.GetNumSections(); ++i) names += (i ? L"|" : L"") + r.doc.GetSection(i)->GetName();
  return names;
}

// Whether the document holds a plug-in block of that name.
std::wstring BlockNamed(tsUserSession& r, const wchar_t* name) {
  for (int i = 0; i < r.doc.GetNumBlocks(); ++i)
    if (r.doc.GetBlock(i)->name == name) return L"there";
  return L"-";
}

// Whether the structure holds the entity "bobs" a route adds.
std::wstring EntityBobs(tsUserSession* r, const std::wstring&) {
  return r->doc.GetDTD()->FindEntity(L"bobs") ? L"there" : L"-";
}

// How many check-outs of entry 101 the store holds.
std::wstring CheckoutsOf101(tsUserSession*, const std::wstring& ds) {
  return Scalar(ds, L"SELECT COUNT(*) FROM " + PrefixOf(ds) + L"checkouts WHERE node_id = 101");
}

// The user the store names as holding the document lock (0: none).
std::wstring LockHolder(tsUserSession*, const std::wstring& ds) {
  return Scalar(ds, L"SELECT database_lock_user_id FROM " + PrefixOf(ds) + L"info");
}

const std::vector<tsRoute>& Routes() {
  static const std::vector<tsRoute> routes = {
      {L"a document property", PRIV_STRUCTURE,
       L"local p = g_pDoc:GetProperties() p:AddProperty(2, 'Options', 'Bobs', '', '', 0)"
       L" p:SetString('Options', 'Bobs', 'mine') g_pDoc:UpdatePropertiesBlock()", nullptr,
       kStructureRefused,
       [](tsUserSession* r, const std::wstring&) { return r->doc.GetProperties()->GetValue(L"Options", L"Bobs", L"-"); },
       L"mine"},
      {L"a document script", PRIV_STRUCTURE,
       L"local p = g_pDoc:GetProperties() p:AddProperty(2, 'Lua', 'OnDocumentOpen', '', '', 0)"
       L" p:SetString('Lua', 'OnDocumentOpen', 'print(1)') g_pDoc:UpdatePropertiesBlock()",
       nullptr, kStructureRefused,
       [](tsUserSession* r, const std::wstring&) {
         return r->doc.GetProperties()->GetValue(L"Lua", L"OnDocumentOpen", L"-");
       },
       L"print(1)"},
      {L"the document's name", PRIV_STRUCTURE, L"g_pDoc:GetDictionary():SetDatabaseName('Bobs')", nullptr,
       kStructureRefused,
       [](tsUserSession* r, const std::wstring&) { return r->doc.GetDictionary()->GetName(); }, L"Bobs"},
      {L"a section's click script", PRIV_STRUCTURE, L"g_pDoc:GetSection(0):SetClickScript('return 1')", nullptr,
       kStructureRefused,
       [](tsUserSession* r, const std::wstring&) { return r->doc.GetSection(0)->GetClickScript(); }, L"return 1"},
      {L"a section's name", PRIV_STRUCTURE, L"g_pDoc:GetSection(0):SetName('Bobs')", nullptr,
       kStructureRefused, [](tsUserSession* r, const std::wstring&) { return SectionNames(*r); },
       L"Bobs|German"},
      {L"a new section", PRIV_STRUCTURE, L"g_pDoc:GetDictionary():AddLanguage('Bobs', 0)", nullptr,
       kStructureRefused, [](tsUserSession* r, const std::wstring&) { return SectionNames(*r); },
       L"English|German|Bobs"},
      {L"a section removed", PRIV_STRUCTURE, L"g_pDoc:DeleteTreeFromDoc(g_pDoc:GetSection(1))", nullptr,
       kStructureRefused, [](tsUserSession* r, const std::wstring&) { return SectionNames(*r); }, L"English"},
      {L"the structure", PRIV_STRUCTURE, L"g_pDoc:GetDTD():AddEntity('bobs', 'B') g_pDoc.m_bDTDChanged = true",
       nullptr, kStructureRefused,
       EntityBobs,
       L"there"},
      // A field added to the structure and filled in an entry: refused at
      // the call, no entry is held back with a structure the save keeps back.
      {L"a new field filled in an entry", PRIV_STRUCTURE,
       L"local a = tCreateAttribute(g_pDoc, E(100):GetElement(), 'Bobs')"
       L" E(100):SetAttributeS(a, 'filled') E(100):SetChanged(true, false)",
       nullptr, kStructureRefused,
       [](tsUserSession* r, const std::wstring&) { return FieldOf(*r, 100, L"Bobs"); }, L"filled"},
      {L"a style's script", PRIV_STRUCTURE,
       L"g_pDoc:GetCurrentStyles():GetStyle(0):SetLuaModifier('x = 1') g_pDoc.m_bStylesChanged = true", nullptr,
       kStructureRefused,
       [](tsUserSession* r, const std::wstring&) { return r->doc.GetCurrentStyles()->GetStyle(0)->GetLuaModifier(); },
       L"x = 1"},
      {L"a style set's name", PRIV_STRUCTURE, L"g_pDoc:GetCurrentStyles():SetName('Bobs') g_pDoc.m_bStylesChanged = true",
       nullptr, kStructureRefused,
       [](tsUserSession* r, const std::wstring&) { return r->doc.GetCurrentStyles()->GetName(); }, L"Bobs"},
      {L"the output order", PRIV_STRUCTURE,
       L"local i = g_pDoc:GetCurrentStyles():GetOrder():GetOrderElement(E(100):GetElement()):GetOrderItem(0)"
       L" i:SetVisible(not i:IsVisible()) g_pDoc.m_bStylesChanged = true",
       nullptr, kStructureRefused, [](tsUserSession* r, const std::wstring&) { return FirstOrderItemOfEntries(*r); },
       L"hidden"},
      // Styles changed around the script methods (a tool's change of its
      // own copy of the document) the save still keeps back.
      {L"a style (a tool's change)", PRIV_STRUCTURE, L"",
       [](tsUserSession& bob) {
         bob.doc.GetCurrentStyles()->GetStyle(0)->SetLuaModifier(L"x = 1");
         bob.doc.m_cStylesChanged = 1;
       },
       L"The changes to the structure and styles were not saved",
       [](tsUserSession* r, const std::wstring&) { return r->doc.GetCurrentStyles()->GetStyle(0)->GetLuaModifier(); },
       L"x = 1", false, true, true},
      {L"a cross-reference type", PRIV_STRUCTURE, L"tCreateCrossRefType(g_pDoc, 'bobs')", nullptr, kStructureRefused,
       [](tsUserSession* r, const std::wstring&) {
         return std::wstring(r->doc.GetDTD()->FindCrossRefTypeByName(L"bobs") ? L"there" : L"-");
       },
       L"there"},
      {L"a sort method", PRIV_STRUCTURE,
       L"local m = tcSortMethod() m:Init(g_pIORegistry:GetIOType(0)) m:SetName('bobs') g_pDoc:AddSortMethod(m)",
       nullptr, kStructureRefused,
       [](tsUserSession* r, const std::wstring&) {
         for (int i = 0; i < r->doc.GetNumSortMethods(); ++i)
           if (r->doc.GetSortMethod(i)->GetName() == L"bobs") return std::wstring(L"there");
         return std::wstring(L"-");
       },
       L"there"},
      {L"a plug-in block", PRIV_STRUCTURE, L"g_pDoc:SetBlock(g_pIORegistry:GetIOType(0), 7, 'bobs', nil, 0)",
       nullptr, kStructureRefused, [](tsUserSession* r, const std::wstring&) { return BlockNamed(*r, L"bobs"); },
       L"there"},
      // A block set around the script methods the save still keeps back.
      {L"a plug-in block (a tool's change)", PRIV_STRUCTURE, L"",
       [](tsUserSession& bob) { bob.doc.SetBlock(tGUID(), 7, L"bobs", nullptr, 0); }, L"plug-in data",
       [](tsUserSession* r, const std::wstring&) { return BlockNamed(*r, L"bobs"); }, L"there", false, true, true},
      {L"the document lock (a tool's call)", PRIV_STRUCTURE, L"", [](tsUserSession& bob) { bob.io.RequestDocLock(); },
       L"locking it takes the rights \"Edit structure and styles\"",
       LockHolder,
       L"2", true, false},
      {L"a check-out (a tool's call)", PRIV_EDITENTRIES, L"",
       [](tsUserSession& bob) {
         tcCheckout status;
         teChangedStatus changed = CHANGED_NONE;
         bob.io.RequestCheckout(bob.Entry(101), status, changed);
       },
       L"may not edit entries",
       CheckoutsOf101,
       L"1", false, false},
      // A save that rewrites the whole structure writes the users only as
      // any other save does: with the right to manage them.
      {L"a user's rights, with the structure rewritten (a tool's change)", PRIV_USERMANAGEMENT, L"",
       [](tsUserSession& bob) {
         bob.doc.GetDTD()->AddEntity(L"bobs", L"B");
         bob.doc.m_cStructureChanged = 1;
         bob.doc.GetUserManager()->FindUserByName(L"anna")->RemovePrivilege(PRIV_EXPORT);
         bob.doc.m_cUsersChanged = 1;
       },
       L"\"Manage users and lock the document\"",
       [](tsUserSession* r, const std::wstring&) { return Lacking(*r, L"anna"); }, L"400", false, true, true},
      // The rights a save asks are the user's row in the store: a session
      // that gives its own user a right in memory (a tool that changes the
      // users without asking) is refused all the same.
      {L"the structure, by a session that gave itself the right (a tool's change)", PRIV_STRUCTURE, L"",
       [](tsUserSession& bob) {
         bob.doc.GetUserManager()->GetCurrentUser()->SetPrivilege(PRIV_STRUCTURE);
         bob.doc.GetDTD()->AddEntity(L"bobs", L"B");
         bob.doc.m_cStructureChanged = 1;
       },
       L"The changes to the structure and styles were not saved",
       EntityBobs,
       L"there", false, true, true},
      {L"the structure, by a session that switched the user management off (a tool's change)", PRIV_STRUCTURE, L"",
       [](tsUserSession& bob) {
         bob.doc.GetUserManager()->SetEnabled(false);
         bob.doc.GetDTD()->AddEntity(L"bobs", L"B");
         bob.doc.m_cStructureChanged = 1;
       },
       L"The changes to the structure and styles were not saved",
       EntityBobs,
       L"there", false, true, true},
      {L"a user's rights, by a session that gave itself the right (a tool's change)", PRIV_USERMANAGEMENT, L"",
       [](tsUserSession& bob) {
         bob.doc.GetUserManager()->GetCurrentUser()->SetPrivilege(PRIV_USERMANAGEMENT);
         bob.doc.GetUserManager()->FindUserByName(L"anna")->RemovePrivilege(PRIV_EXPORT);
         bob.doc.m_cUsersChanged = 1;
       },
       L"\"Manage users and lock the document\"",
       [](tsUserSession* r, const std::wstring&) { return Lacking(*r, L"anna"); }, L"400", false, true, true},
      {L"the document lock, by a session that gave itself the right (a tool's call)", PRIV_STRUCTURE, L"",
       [](tsUserSession& bob) {
         bob.doc.GetUserManager()->GetCurrentUser()->SetPrivilege(PRIV_STRUCTURE);
         bob.io.RequestDocLock();
       },
       L"locking it takes the rights \"Edit structure and styles\"",
       LockHolder,
       L"2", true, false},
      {L"a check-out, by a session that gave itself the right (a tool's call)", PRIV_EDITENTRIES, L"",
       [](tsUserSession& bob) {
         bob.doc.GetUserManager()->GetCurrentUser()->SetPrivilege(PRIV_EDITENTRIES);
         tcCheckout status;
         teChangedStatus changed = CHANGED_NONE;
         bob.io.RequestCheckout(bob.Entry(101), status, changed);
       },
       L"may not edit entries",
       CheckoutsOf101,
       L"1", false, false},
      {L"a deletion, by a session that gave itself the right (a tool's change)", PRIV_DELETEENTRIES, L"",
       [](tsUserSession& bob) {
         bob.doc.GetUserManager()->GetCurrentUser()->SetPrivilege(PRIV_DELETEENTRIES);
         tcEntry* e = bob.Entry(101);
         tcCheckout status;
         teChangedStatus changed = CHANGED_NONE;
         if (e && bob.io.RequestCheckout(e, status, changed)) bob.doc.DeleteTree(e);
       },
       L"may not delete entries", [](tsUserSession* r, const std::wstring&) { return Headword(*r, 101); }, L"(none)"},
      {L"an entry's headword", PRIV_EDITENTRIES, L"E(100):SetLemmaSign('edited') E(100):SetChanged(true, false)", nullptr,
       L"may not edit entries of this document", [](tsUserSession* r, const std::wstring&) { return Headword(*r, 100); },
       L"edited"},
      {L"a new entry", PRIV_ADDENTRIES,
       L"local e = tolua.cast(g_pDoc:AllocateElementByID(4), 'tcEntry') e:SetLemmaSign('scripted')"
       L" g_pDoc:GetSection(0):InsertEntry(e)",
       nullptr, L"may not add entries",
       [](tsUserSession* r, const std::wstring&) {
         return std::wstring(r->doc.GetSection(0)->EntryExists(L"scripted") ? L"there" : L"-");
       },
       L"there"},
      {L"a deletion", PRIV_DELETEENTRIES, L"g_pDoc:DeleteTreeFromDoc(E(101))", nullptr,
       L"may not delete entries", [](tsUserSession* r, const std::wstring&) { return Headword(*r, 101); }, L"(none)"},
      // Freed from memory, an entry of the tree goes as a deletion: noted,
      // its check-out and the save told, nothing left holding it.
      {L"a deletion from memory", PRIV_DELETEENTRIES, L"g_pDoc:DeleteTreeFromMem(E(101))", nullptr,
       L"may not delete entries", [](tsUserSession* r, const std::wstring&) { return Headword(*r, 101); }, L"(none)"},
      {L"an entry parsed into a section", PRIV_ADDENTRIES,
       L"local s = g_pDoc:GetSection(0) s:ParseXML('<Lemma LemmaSign=\"parsed\"/>', g_pDoc, s:GetNumChildren())",
       nullptr, L"may not add entries",
       [](tsUserSession* r, const std::wstring&) {
         return std::wstring(r->doc.GetSection(0)->EntryExists(L"parsed") ? L"there" : L"-");
       },
       L"there"},
  };
  return routes;
}

// The user's scripts working on one session's document, whose entries are
// checked out before they change, as in the program's window.
struct Session : tsUserSession {
  Session(const std::wstring& ds, const wchar_t* user, const wchar_t* password) : tsUserSession(ds, user, password) {
    tSetScriptsDocument(&doc);
  }
  ~Session() {
    tSetScriptsDocument(nullptr);
    doc.SetModifyGate(&keeper);
  }
  tcCheckoutControllerIO gate{&doc, &io};
  std::wstring Run(const std::wstring& script) {
    std::wstring result;
    return tLuaExecuteScriptFromString(kFind + script, result, "main", 0) ? L"error: " + result : result;
  }
  int Save() {
    std::vector<tcEntry*> saved;
    return io.Save(saved);
  }
};

class SharedStoreRights {
 public:
  static void InitScripts() { ASSERT_EQ(1, tInitLuaAPI()); }

  // Each route on a document of its own under the prefix stem and its
  // number, bob first lacking its right and then given it.
  void EveryRoute(const std::function<std::wstring(const std::wstring& prefix)>& source, const wchar_t* stem) {
    const std::vector<tsRoute>& routes = Routes();
    for (size_t i = 0; i < routes.size(); ++i) {
      const tsRoute& r = routes[i];
      SCOPED_TRACE(r.what);
      const std::wstring ds = source(stem + std::to_wstring(i) + L"_");
      ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
      ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, std::to_wstring(r.right).c_str()));
      std::wstring before;
      {
        tsUserSession anna(ds, L"anna", L"secret");
        ASSERT_TRUE(anna.ok);
        before = r.read(&anna, ds);
        ASSERT_NE(r.stored, before);
      }
      for (const bool withTheRight : {false, true}) {
        SCOPED_TRACE(withTheRight ? "with the right" : "without the right");
        if (withTheRight) ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L""));
        tcServiceDoubles doubles;
        Session bob(ds, L"bob", L"pw");
        ASSERT_TRUE(bob.ok);
        std::wstring answer;
        if (r.call)
          r.call(bob);
        else
          answer = bob.Run(r.script);
        const int saved = r.bySave ? bob.Save() : 0;
        std::wstring told = answer + L"\n";
        for (const auto& m : doubles.messages->shown) told += m.text + L"\n";
        for (const std::wstring& e : bob.io.GetSaveErrors()) told += e + L"\n";
        if (withTheRight) {
          EXPECT_EQ(0, saved) << tToUTF8(told);
          EXPECT_EQ(std::wstring::npos, told.find(r.refusal)) << tToUTF8(told);
        } else {
          EXPECT_NE(std::wstring::npos, told.find(r.refusal)) << "bob was not told: " << tToUTF8(told);
          // What the window asks before it calls the document saved.
          EXPECT_EQ(r.kept, tHoldsUnsavedChanges(&bob.doc)) << "the refused change is not kept as unsaved";
        }
        // A second session reads the store while bob's is still open.
        std::unique_ptr<tsUserSession> reader;
        if (!r.keepsOthersOut) {
          reader = std::make_unique<tsUserSession>(ds, L"anna", L"secret");
          ASSERT_TRUE(reader->ok);
        }
        EXPECT_EQ(withTheRight ? std::wstring(r.stored) : before, r.read(reader.get(), ds)) << tToUTF8(told);
        if (withTheRight && tHoldsDocumentLock(&bob.io)) bob.io.RequestDocUnlock();
      }
    }
  }
};

// The fixture in the database the source names under the prefix, bob
// lacking the rights given ("100,300"; "" every right).
void FreshStoreOf(const std::function<std::wstring(const std::wstring& prefix)>& source, const std::wstring& prefix,
                  const wchar_t* lacking, std::wstring& ds) {
  ds = source(prefix);
  ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
  ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, lacking));
}

// Bob's save stored everything, refused nothing and told him of nothing.
void ExpectSavedWholeBy(Session& bob, tcServiceDoubles& doubles) {
  EXPECT_EQ(0, bob.Save());
  for (const auto& e : bob.io.GetSaveErrors()) ADD_FAILURE() << "save error: " << tToUTF8(e);
  for (const auto& m : doubles.messages->shown) ADD_FAILURE() << "bob was told: " << tToUTF8(m.text);
  EXPECT_FALSE(tHoldsUnsavedChanges(&bob.doc));
}

// An administrator's change of the users, saved while another session
// was open, outlives that session's save of a changed structure: bob may
// edit the structure but not manage users, and his save, which rewrites
// the structure whole, leaves the users table as anna left it. It does so
// too when bob's session could not tell that the users changed: the store's
// clock was put back, and anna's stamp is no later than the one bob read.
struct tsUsersChange {
  const char* what;
  std::function<void(tcUserManager& users)> change;
  std::function<std::wstring(tsUserSession& reader)> read;
  const wchar_t* stored;
};

inline const tsUsersChange kUsersChanges[] = {
    {"a user's rights", [](tcUserManager& u) { u.FindUserByName(L"bob")->RemovePrivilege(PRIV_EXPORT); },
     [](tsUserSession& r) { return Lacking(r, L"bob"); }, L"200,400"},
    {"a user's field rights", [](tcUserManager& u) { u.FindUserByName(L"bob")->SetFieldPrivileges(L"4:0:2"); },
     [](tsUserSession& r) { return r.doc.GetUserManager()->FindUserByName(L"bob")->GetFieldPrivileges(); },
     L"4:0:2"},
    {"a new user", [](tcUserManager& u) { u.AddUser(L"dora", L"pw4")->RemovePrivilege(PRIV_DELETEENTRIES); },
     [](tsUserSession& r) { return Lacking(r, L"dora"); }, L"302"},
};

// Sets the stamp of the users' last change as a store whose clock runs
// ahead would have written it.
void StampUsersAhead(const std::wstring& ds) {
  std::wstring prefix, error;
  auto db = dbtest::ConnectionOf(ds, prefix, error);
  ASSERT_TRUE(db) << tToUTF8(error);
  ASSERT_TRUE(db->ExecSql(L"UPDATE " + prefix + L"info SET users_modified = '2100-01-01 00:00:00'"));
  ASSERT_TRUE(db->CommitTrans());
}

void UsersOutliveAStructureSave(const std::function<std::wstring(const std::wstring& prefix)>& source) {
  for (size_t i = 0; i < 2 * std::size(kUsersChanges); ++i) {
    const tsUsersChange& c = kUsersChanges[i / 2];
    const bool clockBack = i % 2;
    SCOPED_TRACE(c.what);
    SCOPED_TRACE(clockBack ? "the store's clock put back" : "the stamps in order");
    const std::wstring ds = source(L"u" + std::to_wstring(i) + L"_");
    ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
    ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L"200"));
    if (clockBack) ASSERT_NO_FATAL_FAILURE(StampUsersAhead(ds));
    tcServiceDoubles doubles;
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    {
      tsUserSession anna(ds, L"anna", L"secret");
      ASSERT_TRUE(anna.ok);
      c.change(*anna.doc.GetUserManager());
      anna.doc.m_cUsersChanged = 1;
      std::vector<tcEntry*> saved;
      ASSERT_EQ(0, anna.io.Save(saved));
    }
    EXPECT_EQ(L"", bob.Run(L"g_pDoc:GetDTD():AddEntity('bobs', 'B') g_pDoc.m_bDTDChanged = true"));
    EXPECT_EQ(0, bob.Save());
    std::wstring told;
    for (const auto& m : doubles.messages->shown) told += m.text + L"\n";
    EXPECT_EQ(L"", told) << "bob changed no user";
    tsUserSession reader(ds, L"anna", L"secret");
    ASSERT_TRUE(reader.ok);
    EXPECT_TRUE(reader.doc.GetDTD()->FindEntity(L"bobs")) << "bob's structure is stored";
    EXPECT_EQ(c.stored, c.read(reader)) << "anna's change of the users is stored";
  }
}

// A node a script moves from one entry to another goes from the first as
// it comes to the second: anna moves entry 100's first sense to entry 101
// and saves, and a second session reads the sense in entry 101 alone, the
// entry it left stored without it (both entries were marked changed and
// checked out); bob, who may not edit entries, moves nothing.
void AMovedNodeIsStoredWhereItWent(const std::function<std::wstring(const std::wstring& prefix)>& source) {
  const std::wstring ds = source(L"mv_");
  ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
  ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L"301"));
  const std::wstring move =
      L"local s = E(100):GetChild(0) E(101):AddChildLast(s) return tostring(s:GetID())";
  uint32_t sense = 0;
  int left = 0, joined = 0;
  {
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    bool invalidated = false;
    ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(100), invalidated));
    ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(101), invalidated));
    left = bob.Entry(100)->GetNumChildren();
    joined = bob.Entry(101)->GetNumChildren();
    EXPECT_NE(std::wstring::npos, bob.Run(move).find(L"modification of entry 10")) << "bob moved a sense";
    EXPECT_EQ(left, bob.Entry(100)->GetNumChildren());
  }
  {
    Session anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    bool invalidated = false;
    ASSERT_TRUE(anna.io.LoadEntry(anna.Entry(100), invalidated));
    ASSERT_TRUE(anna.io.LoadEntry(anna.Entry(101), invalidated));
    const std::wstring id = anna.Run(move);
    ASSERT_EQ(std::wstring::npos, id.find(L"error: ")) << tToUTF8(id);
    sense = static_cast<uint32_t>(std::stoul(id));
    EXPECT_EQ(0, anna.Save());
  }
  Session reader(ds, L"anna", L"secret");
  ASSERT_TRUE(reader.ok);
  bool invalidated = false;
  ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(100), invalidated));
  ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(101), invalidated));
  EXPECT_EQ(left - 1, reader.Entry(100)->GetNumChildren());
  EXPECT_EQ(joined + 1, reader.Entry(101)->GetNumChildren());
  EXPECT_FALSE(reader.Entry(100)->FindDescendantByID(sense)) << "the sense stays stored where it was";
  EXPECT_TRUE(reader.Entry(101)->FindDescendantByID(sense));
}

// A script that deletes an element type of a shared termbase deletes its
// nodes in every entry the store keeps, the entries this session has not
// loaded too: those that hold nodes of the type are loaded first and then
// judged as the loaded ones are (a change of each, checked out; an entry
// of the type by the right to delete entries). bob runs the call with no
// entry loaded (or one), deleting the senses, which every entry holds, or
// the entries' own type. With the rights, the type goes, his save stores
// the entries without its nodes and a second session loads every entry
// without a problem, no row of the type left in the store. Without the
// right to edit entries, or while anna holds an entry bob has not loaded,
// or without the right to delete entries for the entries' type, the call
// is refused with the reason, nothing changes here and the store is as it
// was. (Without the right to delete entries the senses still go: deleting
// a node inside an entry is a change of that entry.)
void TypeDeletionReachesTheEntriesNotLoaded(const std::function<std::wstring(const std::wstring& prefix)>& source) {
  const struct {
    const char* what;
    const wchar_t* lacking;  // bob's
    const wchar_t* type;
    uint32_t bobLoads;   // an entry bob has loaded before, or 0
    uint32_t annaHolds;  // an entry anna holds in her session, or 0
    const wchar_t* refusal;  // null: the type goes
  } cases[] = {
      {"every right, no entry loaded", L"", L"Sense", 0, 0, nullptr},
      {"every right, one entry loaded", L"", L"Sense", 101, 0, nullptr},
      {"without the right to delete entries", L"302", L"Sense", 0, 0, nullptr},
      {"while anna holds an entry not loaded here", L"", L"Sense", 0, 102, L"modification of entry 102 refused"},
      {"without the right to edit entries", L"301", L"Sense", 0, 0,
       L"refused: your user account may not edit entries of this document"},
      {"the entries' type without the right to delete entries", L"302", L"Lemma", 0, 0,
       L"deletion refused: your user account may not delete entries of this document"},
  };
  const uint32_t kEntries[] = {100, 101, 102, 200};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    for (const bool byHelper : {false, true}) {
      SCOPED_TRACE(byHelper ? "DeleteElementHelper" : "DeleteElement");
      const std::wstring ds = source(L"dn" + std::to_wstring(i) + (byHelper ? L"h_" : L"m_"));
      ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
      ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, c.lacking));
      // The fixture's check-out of 200 by anna given back: only the session
      // of a case holds an entry.
      {
        std::wstring prefix, error;
        auto db = dbtest::ConnectionOf(ds, prefix, error);
        ASSERT_TRUE(db && db->ExecSql(L"DELETE FROM " + prefix + L"checkouts") && db->CommitTrans()) << tToUTF8(error);
      }
      const std::wstring rows = L"SELECT COUNT(*) FROM " + PrefixOf(ds) + L"tree WHERE type_id = 5 AND sortorder < 0";
      ASSERT_EQ(L"5", Scalar(ds, rows)) << "the fixture's senses";
      tcServiceDoubles doubles;
      std::unique_ptr<tsUserSession> anna;
      if (c.annaHolds) {
        anna = std::make_unique<tsUserSession>(ds, L"anna", L"secret");
        ASSERT_TRUE(anna->ok);
        tcCheckout status;
        teChangedStatus changed = CHANGED_NONE;
        ASSERT_TRUE(anna->io.RequestCheckout(anna->Entry(c.annaHolds), status, changed));
      }
      {
        Session bob(ds, L"bob", L"pw");
        ASSERT_TRUE(bob.ok);
        bool invalidated = false;
        for (const uint32_t id : kEntries)
          if (id != c.bobLoads) ASSERT_FALSE(bob.io.IsNodeLoaded(bob.Entry(id))) << id << " is loaded already";
        if (c.bobLoads) ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(c.bobLoads), invalidated));
        const std::wstring call = byHelper ? L"DeleteElementHelper(g_pDoc, el:GetID())" : L"g_pDoc:GetDTD():DeleteElement(el)";
        const std::wstring outcome =
            bob.Run(L"local el = g_pDoc:GetDTD():FindElementByName('" + std::wstring(c.type) + L"') " + call);
        std::wstring told = outcome + L"\n";
        for (const auto& m : doubles.messages->shown) told += m.text + L"\n";
        if (c.refusal) {
          EXPECT_NE(std::wstring::npos, outcome.find(c.refusal)) << tToUTF8(told);
          EXPECT_TRUE(bob.doc.GetDTD()->FindElementByName(c.type)) << "the type went";
          EXPECT_FALSE(tHoldsUnsavedChanges(&bob.doc)) << "the refused call left bob's document changed";
        } else {
          EXPECT_EQ(L"", outcome);
          EXPECT_FALSE(bob.doc.GetDTD()->FindElementByName(c.type)) << "the type stayed";
        }
        EXPECT_EQ(0, bob.Save()) << tToUTF8(told);
        for (const std::wstring& e : bob.io.GetSaveErrors()) ADD_FAILURE() << "bob's save: " << tToUTF8(e);
      }
      anna.reset();
      // A second session loads every entry.
      tsUserSession reader(ds, L"anna", L"secret");
      ASSERT_TRUE(reader.ok);
      EXPECT_EQ(c.refusal != nullptr, reader.doc.GetDTD()->FindElementByName(c.type) != nullptr);
      bool invalidated = false;
      for (const uint32_t id : kEntries) {
        ASSERT_TRUE(reader.Entry(id)) << id;
        EXPECT_TRUE(reader.io.LoadEntry(reader.Entry(id), invalidated)) << id;
      }
      for (const std::wstring& e : reader.io.GetLoadErrors()) ADD_FAILURE() << "the reader's load: " << tToUTF8(e);
      EXPECT_EQ(c.refusal ? 5 : 0, reader.doc.GetDocumentRoot()->GetNumDescendantsOfElementType(5));
      EXPECT_EQ(c.refusal ? L"5" : L"0", Scalar(ds, rows)) << "the senses' rows in the store";
    }
  }
}

// A script's delete of a cross-reference type of a shared document counts
// the references the store keeps in entries this session has not loaded:
// "compare" (3), which the fixture's entry 100 uses, is refused with the
// count and stays, here and in the store, whether bob had loaded 100 or
// not; "see" (1), which no entry uses, goes and bob's save stores the
// types without it. Each entry still loads without a problem.
void RefTypeDeletionCountsTheEntriesNotLoaded(const std::function<std::wstring(const std::wstring& prefix)>& source) {
  const struct {
    const char* what;
    int type;
    uint32_t bobLoads;
    const wchar_t* refusal;  // null: the type goes
  } cases[] = {
      {"a type one entry not loaded uses", 3, 0,
       L"the cross-reference type \"compare\" can't be deleted: 1 cross-reference is of that type"},
      {"a type one loaded entry uses", 3, 100,
       L"the cross-reference type \"compare\" can't be deleted: 1 cross-reference is of that type"},
      {"a type no entry uses", 1, 0, nullptr},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::wstring ds = source(L"xr" + std::to_wstring(i) + L"_");
    ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
    ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L""));  // bob has every right
    const std::wstring rows = L"SELECT COUNT(*) FROM " + PrefixOf(ds) + L"reference_types";
    ASSERT_EQ(L"2", Scalar(ds, rows)) << "the fixture's types";
    tcServiceDoubles doubles;
    {
      Session bob(ds, L"bob", L"pw");
      ASSERT_TRUE(bob.ok);
      bool invalidated = false;
      ASSERT_FALSE(bob.io.IsNodeLoaded(bob.Entry(100)));
      if (c.bobLoads) ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(c.bobLoads), invalidated));
      const std::wstring outcome = bob.Run(L"g_pDoc:GetDTD():DeleteCrossRefType(" + std::to_wstring(c.type) + L")");
      if (c.refusal) {
        EXPECT_NE(std::wstring::npos, outcome.find(c.refusal)) << tToUTF8(outcome);
        EXPECT_TRUE(bob.doc.GetDTD()->GetCrossRefTypeByID(c.type)) << "the type went";
        EXPECT_FALSE(tHoldsUnsavedChanges(&bob.doc)) << "the refused call left bob's document changed";
      } else {
        EXPECT_EQ(L"", outcome);
        EXPECT_FALSE(bob.doc.GetDTD()->GetCrossRefTypeByID(c.type)) << "the type stayed";
        EXPECT_TRUE(tHoldsUnsavedChanges(&bob.doc)) << "the delete is not marked for the save";
      }
      EXPECT_EQ(0, bob.Save());
      for (const std::wstring& e : bob.io.GetSaveErrors()) ADD_FAILURE() << "bob's save: " << tToUTF8(e);
    }
    EXPECT_EQ(c.refusal ? L"2" : L"1", Scalar(ds, rows)) << "the types in the store";
    tsUserSession reader(ds, L"anna", L"secret");
    ASSERT_TRUE(reader.ok);
    EXPECT_EQ(c.refusal != nullptr, reader.doc.GetDTD()->GetCrossRefTypeByID(c.type) != nullptr);
    bool invalidated = false;
    ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(100), invalidated));
    const tcNode* refs = reader.doc.FindNodeInTree(120);
    ASSERT_TRUE(refs && refs->IsClass(NODE_REFERENCES));
    EXPECT_EQ(3u, static_cast<const tcReferences*>(refs)->GetRefs().at(0).idRefType) << "the reference changed";
  }
}

// A field another session hid from bob after he opened the document (his
// copy of the users in memory still shows it to him) reads as no value by
// every road of his script, as his writes are judged, by the run's reading
// of his row: each road reads entry 100's sense note ("geography") before
// anna's session hides it, and gives the neutral value, or is refused,
// after. The fields' count and descriptions are the element's, the same
// for a node of no value, and whether a node holds a value, or is empty,
// counts the hidden note as none, nor is an entry found as sharing its
// value (the note stands as the translation equivalent): no road tells
// that it is there.
void AFieldHiddenAfterTheLogOnReadsAsNoValueByEveryRoad(
    const std::function<std::wstring(const std::wstring& prefix)>& source) {
  const testsupport::TempDir dir;
  const std::wstring files = dir.wpath();
  const std::wstring ds = source(L"hl_");
  ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
  const wchar_t kHidden[] = L"refused: the node holds a field your user account may not see";
  const std::vector<tsReadRoad> roads = {
      {"a getter by ID", L"return s:GetAttributeSByID(3)", L"geography", L""},
      {"a getter by the attribute", L"return s:GetAttributeDisplayAsString(a)", L"geography", L""},
      {"a getter by index", L"return s:GetAttributeSByIndex(0)", L"geography", L""},
      {"a getter by name", L"return tGetAttributeAsStringByName(s, 'Note')", L"geography", L""},
      {"a query", L"return tQuery(E(100), 'Sense/@Note')", L"geography", L""},
      {"a sorted entry's value", L"local r = tcSortedEntry() r:SetValAttr(s, a) return r.szCachedVal", L"geography",
       L""},
      {"GenerateXML", L"return tostring(s:GenerateXML(false, true, false):find('geography') ~= nil)", L"true", kHidden},
      {"GenerateXMLChildren", L"return tostring(E(100):GenerateXMLChildren(false, false):find('geography') ~= nil)",
       L"true", kHidden},
      {"a copy in the document",
       L"local c = g_pDoc:AllocateElementByID(5) s:Clone(c, tcCloneContext()) return c:GetAttributeSByID(3)",
       L"geography", L""},
      {"a copy into a node of no document",
       L"local c = tcNode() s:Clone(c, tcCloneContext()) return c:GetAttributeSByID(3)", L"geography", kHidden},
      {"a copy of the entry's tree", L"local c = tcEntry() E(100):CloneTree(c, tcCloneContext())"
       L" return c:GetChild(0):GetAttributeSByID(3)", L"geography", kHidden},
      {"whether the note holds a value", L"return tostring(tAttributeHasValue(s, a))", L"true", L"false"},
      {"whether a copy of the sense's values alone is empty",
       L"local c = g_pDoc:AllocateElementByID(5) s:Clone(c, tcCloneContext())"
       L" return tostring(NodeIsEmpty(c)) .. ' ' .. tostring(tElementIsEmpty(c))",
       L"false false", L"true true"},
      {"the fields' count and descriptions",
       L"local n = g_pDoc:AllocateElementByID(5) return tostring(s:GetNumAttributes() == n:GetNumAttributes()"
       L" and s:GetAttrDesc(0):GetName() == 'Note' and n:GetAttrDesc(0):GetName() == 'Note')",
       L"true", L"true"},
      {"the translation equivalents",
       L"local v = vector_wxString_() FindAllTEs(g_pDoc, g_pDoc:GetSection(0), E(100), v)"
       L" local t = { } for i = 0, v:size() - 1 do t[#t + 1] = v[i] end return table.concat(t, '|')",
       L"geography|", L""},
      {"the entries that share a translation equivalent",
       L"local v = vector_tcEntry__() FindFanouts(g_pDoc, nil, E(100), v) return v:size()", L"1", L"0"},
      {"a filter by the value", L"return tostring(tcFilter('[Text:geography]'):Pass(E(100)))", L"true", L"false"},
      {"a filter by whether the field holds a value",
       L"return tostring(tcFilter('[Attribute:Sense@Note]', g_pDoc):Pass(E(100)))", L"true", L"false"},
      {"an XML export", L"return tostring(Test_ExportXML(g_pDoc, '" + files + L"/hl_{}.xml'))", nullptr, L"-1",
       files + L"/hl_{}.xml"},
      {"an HTML export",
       L"return tostring(Test_ExportHTML(g_pDoc, g_pDoc:GetSection(0), '" + files + L"/hl_{}.html'))", nullptr,
       L"-1", files + L"/hl_{}.html"},
  };
  const std::wstring sense =
      L"local s = E(100):GetChild(0) local a = s:GetElement():FindAttributeByName('Note')\n";
  tcServiceDoubles doubles;
  Session bob(ds, L"bob", L"pw");
  ASSERT_TRUE(bob.ok);
  bool invalidated = false;
  for (const uint32_t id : {100u, 101u, 102u, 200u}) ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(id), invalidated)) << id;
  const tcElement* senseElement = bob.doc.GetDTD()->GetElementByID(5);
  ASSERT_TRUE(senseElement && senseElement->FindAttributeByID(3));
  // The note is the section's translation equivalent, and entry 101's
  // sense shares its value in his window.
  bob.doc.GetSection(0)->m_aTEDesc = {tcAttributeDesc(5, 3)};
  bob.Entry(101)->GetChild(0)->SetAttributeSByID(3, L"geography");
  for (const bool after : {false, true}) {
    SCOPED_TRACE(after ? "after" : "before");
    if (after) {
      tsUserSession anna(ds, L"anna", L"secret");
      ASSERT_TRUE(anna.ok);
      tcUser* his = anna.doc.GetUserManager()->FindUserByName(L"bob");
      ASSERT_TRUE(his && his->SetFieldRightsText(L"5:3:0"));
      anna.doc.m_cUsersChanged = 1;
      std::vector<tcEntry*> saved;
      ASSERT_EQ(0, anna.io.Save(saved));
    }
    tExpectReadRoads(roads, after, [&](const std::wstring& script) { return bob.Run(sense + script); }, "geography");
    // His session's own reads are judged by his copy of the users, until
    // it reads them again.
    EXPECT_FALSE(tFieldHiddenFromUser(&bob.doc, senseElement, senseElement->FindAttributeByID(3)))
        << "bob's session read the users again";
  }
  EXPECT_EQ(L"geography", bob.Entry(100)->GetChild(0)->GetAttributeSByID(3));
}

// A script's copy of a database document (its IO's ExportDictionary into
// a SQLite file) leaves the session on its own store: the IO names the
// same data source after, and anna's edit after the copy is saved there,
// read by a fresh session, while the copy keeps the entry as it was.
void ACopyLeavesTheSessionOnItsStore(const std::function<std::wstring(const std::wstring& prefix)>& source) {
  const testsupport::TempDir dir;
  const std::wstring ds = source(L"cs_");
  ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
  const std::wstring copy = L"Driver=SQLite3;Database=" + dir.wpath() + L"/copy.sqlite|cc_";
  tcServiceDoubles doubles;
  {
    Session anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    bool invalidated = false;
    for (const uint32_t id : {100u, 101u, 102u, 200u}) ASSERT_TRUE(anna.io.LoadEntry(anna.Entry(id), invalidated));
    const std::wstring named = anna.io.GetDatasource();
    EXPECT_EQ(L"1", anna.Run(L"return tostring(tApp():GetCurrentIO():ExportDictionary('" + copy +
                              L"', SExportOptions()))"));
    for (const std::wstring& e : anna.io.GetSaveErrors()) ADD_FAILURE() << "copy: " << tToUTF8(e);
    EXPECT_EQ(named, anna.io.GetDatasource());
    EXPECT_EQ(&anna.io, tDocumentIO(&anna.doc));
    EXPECT_EQ(L"", anna.Run(L"E(100):SetLemmaSign('bank!')"));
    EXPECT_EQ(0, anna.Save());
    for (const std::wstring& e : anna.io.GetSaveErrors()) ADD_FAILURE() << "save: " << tToUTF8(e);
  }
  tsUserSession store(ds, L"anna", L"secret"), copied(copy, L"anna", L"secret");
  ASSERT_TRUE(store.ok && copied.ok);
  EXPECT_EQ(L"bank!", Headword(store, 100)) << "the edit after the copy did not reach the store";
  EXPECT_EQ(L"bank", Headword(copied, 100)) << "the edit after the copy went into the copy";
}

class SQLiteSharedStoreRights : public ::testing::Test, public SharedStoreRights {
 protected:
  static void SetUpTestSuite() { InitScripts(); }
  void SetUp() override {
    if (!dbtest::HaveSQLite(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  }
  void TearDown() override { tLuaExecuteScriptFromString(L"collectgarbage()", m_scratch, "main", 0); }
  // The fixture in the database under the prefix, bob lacking the rights
  // given ("100,300"; "" every right).
  void FreshStore(const std::wstring& prefix, const wchar_t* lacking, std::wstring& ds) {
    FreshStoreOf(StoreAt(), prefix, lacking, ds);
  }
  // bob's session of a fresh store under the prefix, where his script made
  // the entry "leftover" before his right to add entries was taken in the
  // store; null, with the failure added, when it could not be made.
  std::unique_ptr<Session> BobWithALeftover(const std::wstring& prefix, std::wstring& ds) {
    FreshStore(prefix, L"", ds);
    auto bob = std::make_unique<Session>(ds, L"bob", L"pw");
    if (HasFatalFailure() || !bob->ok) return nullptr;
    const std::wstring made =
        bob->Run(L"local e = tolua.cast(g_pDoc:AllocateElementByID(4), 'tcEntry') e:SetLemmaSign('leftover')"
                 L" g_pDoc:GetSection(0):InsertEntry(e)");
    EXPECT_EQ(L"", made);
    dbtest::SetLackingPrivileges(ds, 2, std::to_wstring(PRIV_ADDENTRIES).c_str());
    return HasFatalFailure() || !made.empty() ? nullptr : std::move(bob);
  }
  // The store of a prefix.
  std::function<std::wstring(const std::wstring& prefix)> StoreAt() const {
    return [this](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|" + prefix; };
  }
  // The declared changes there are calls for, and the fixture as a local
  // Nomyra file at path, written from the database under the prefix, bob
  // lacking the rights given.
  void LocalFixture(const std::wstring& prefix, const std::wstring& path, const wchar_t* lacking,
                    std::vector<declaredchanges::tsDeclaredChange>& changes);
  // The fixture, bob lacking the right to edit the structure.
  void WithoutStructureRight(const std::wstring& prefix, std::wstring& ds) { FreshStore(prefix, L"100", ds); }
  // Bob's save stored everything, refused nothing and told him of nothing.
  static void ExpectSavedWhole(Session& bob, tcServiceDoubles& doubles) { ExpectSavedWholeBy(bob, doubles); }
  // One script call and the function its refusal names.
  struct tsCall {
    const char* function;
    const wchar_t* call;
  };
  // The call was refused to bob with the function named, his document
  // (before: StructureStylesAndProperties) is as it was with nothing
  // unsaved, and his save stores nothing and tells of nothing lost.
  static void ExpectRefusedAndUnchanged(const tsCall& c, const std::wstring& outcome, const std::wstring& before,
                                        Session& bob, tcServiceDoubles& doubles) {
    EXPECT_NE(std::wstring::npos, outcome.find(L"'" + tFromUTF8(c.function) + L"' " + std::wstring(kStructureRefused)))
        << tToUTF8(outcome);
    EXPECT_EQ(before, StructureStylesAndProperties(bob.doc)) << "the refused call changed bob's document";
    EXPECT_FALSE(tHoldsUnsavedChanges(&bob.doc)) << "the refused call left bob's document changed";
    EXPECT_EQ(0, bob.Save());
    std::wstring told;
    for (const auto& m : doubles.messages->shown) told += m.text + L"\n";
    EXPECT_EQ(L"", told) << "bob's save told of changes he did not make";
  }
  // Each call after setup (which asserts what the call needs), on a
  // document of its own under the stem: refused to bob with the function
  // named, his document as it was (StructureStylesAndProperties) and
  // nothing unsaved; anna runs it. Both documents hold the properties
  // the opening declares that the calls use.
  void EachCallIsRefusedToBobAndRunsForAnna(const wchar_t* stem, const std::wstring& setup, const std::wstring& holds,
                                            const std::vector<tsCall>& calls) {
    for (size_t i = 0; i < calls.size(); ++i) {
      const tsCall& c = calls[i];
      SCOPED_TRACE(tToUTF8(c.call));
      std::wstring ds;
      ASSERT_NO_FATAL_FAILURE(WithoutStructureRight(stem + std::to_wstring(i) + L"_", ds));
      tcServiceDoubles doubles;
      for (const bool isBob : {true, false}) {
        Session s(ds, isBob ? L"bob" : L"anna", isBob ? L"pw" : L"secret");
        ASSERT_TRUE(s.ok);
        tcProperties* props = s.doc.GetProperties();
        props->AddProperty(tTYPE_STRING, L"Lua", L"OnDocumentOpen", L"", L"", tMETATYPE_LUASCRIPT);
        props->AddProperty(tTYPE_BOOL, L"Format", L"ShowFileNameForSounds", L"0", L"", 0);
        s.doc.m_bPropertiesChanged = false;
        ASSERT_EQ(L"", s.Run(setup + holds));
        const std::wstring before = StructureStylesAndProperties(s.doc);
        const std::wstring outcome = s.Run(setup + c.call);
        if (!isBob) {
          EXPECT_EQ(std::wstring::npos, outcome.find(L"error: ")) << tToUTF8(outcome);
          continue;
        }
        ExpectRefusedAndUnchanged(c, outcome, before, s, doubles);
      }
    }
  }
  testsupport::TempDir m_dir;
  dbtest::ScopedSettings m_settings;
  std::wstring m_scratch;
};

TEST_F(SQLiteSharedStoreRights, EveryRouteTakesItsRightWhereItIsWritten) {
  EveryRoute([&](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|" + prefix; },
             L"r");
}

TEST_F(SQLiteSharedStoreRights, DeletingATypeReachesTheEntriesNotLoaded) {
  TypeDeletionReachesTheEntriesNotLoaded(
      [&](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|" + prefix; });
}

TEST_F(SQLiteSharedStoreRights, ACrossReferenceTypeInUseInEntriesNotLoadedStays) {
  RefTypeDeletionCountsTheEntriesNotLoaded(
      [&](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|" + prefix; });
}

TEST_F(SQLiteSharedStoreRights, AnAdministratorsUsersOutliveAStructureSave) {
  UsersOutliveAStructureSave([&](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|" + prefix; });
}

TEST_F(SQLiteSharedStoreRights, AMovedNodeIsStoredWhereItWent) {
  AMovedNodeIsStoredWhereItWent([&](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|" + prefix; });
}

TEST_F(SQLiteSharedStoreRights, AFieldHiddenAfterTheLogOnReadsAsNoValueByEveryRoad) {
  AFieldHiddenAfterTheLogOnReadsAsNoValueByEveryRoad(
      [&](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|" + prefix; });
}

TEST_F(SQLiteSharedStoreRights, AScriptsCopyLeavesTheSessionOnItsStore) {
  ACopyLeavesTheSessionOnItsStore(
      [&](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|" + prefix; });
}

class PostgreSQLSharedStoreRights : public PgTestSuite, public SharedStoreRights {
 protected:
  static void SetUpTestSuite() {
    PgTestSuite::SetUpTestSuite();
    InitScripts();
  }
  static std::function<std::wstring(const std::wstring& prefix)> StoreAt() {
    return [](const std::wstring& prefix) { return L"NomyraTest|" + prefix; };
  }
  void TearDown() override { tLuaExecuteScriptFromString(L"collectgarbage()", m_scratch, "main", 0); }
  dbtest::ScopedSettings m_settings;
  std::wstring m_scratch;
};

TEST_F(PostgreSQLSharedStoreRights, EveryRouteTakesItsRightWhereItIsWritten) {
  EveryRoute([](const std::wstring& prefix) { return L"NomyraTest|" + prefix; }, L"r");
}

TEST_F(PostgreSQLSharedStoreRights, DeletingATypeReachesTheEntriesNotLoaded) {
  TypeDeletionReachesTheEntriesNotLoaded([](const std::wstring& prefix) { return L"NomyraTest|" + prefix; });
}

TEST_F(PostgreSQLSharedStoreRights, ACrossReferenceTypeInUseInEntriesNotLoadedStays) {
  RefTypeDeletionCountsTheEntriesNotLoaded([](const std::wstring& prefix) { return L"NomyraTest|" + prefix; });
}

TEST_F(PostgreSQLSharedStoreRights, AnAdministratorsUsersOutliveAStructureSave) {
  UsersOutliveAStructureSave([](const std::wstring& prefix) { return L"NomyraTest|" + prefix; });
}

TEST_F(PostgreSQLSharedStoreRights, AMovedNodeIsStoredWhereItWent) {
  AMovedNodeIsStoredWhereItWent([](const std::wstring& prefix) { return L"NomyraTest|" + prefix; });
}

TEST_F(PostgreSQLSharedStoreRights, AFieldHiddenAfterTheLogOnReadsAsNoValueByEveryRoad) {
  AFieldHiddenAfterTheLogOnReadsAsNoValueByEveryRoad([](const std::wstring& prefix) { return L"NomyraTest|" + prefix; });
}

TEST_F(PostgreSQLSharedStoreRights, AScriptsCopyLeavesTheSessionOnItsStore) {
  ACopyLeavesTheSessionOnItsStore([](const std::wstring& prefix) { return L"NomyraTest|" + prefix; });
}

class MariaDbSharedStoreRights : public MariaDbTestSuite, public SharedStoreRights {
 protected:
  static void SetUpTestSuite() {
    MariaDbTestSuite::SetUpTestSuite();
    InitScripts();
  }
  static std::function<std::wstring(const std::wstring& prefix)> StoreAt() {
    return [](const std::wstring& prefix) { return Source(prefix); };
  }
  void TearDown() override { tLuaExecuteScriptFromString(L"collectgarbage()", m_scratch, "main", 0); }
  dbtest::ScopedSettings m_settings;
  std::wstring m_scratch;
};

TEST_F(MariaDbSharedStoreRights, EveryRouteTakesItsRightWhereItIsWritten) {
  EveryRoute([](const std::wstring& prefix) { return Source(prefix); }, L"r");
}

TEST_F(MariaDbSharedStoreRights, AnAdministratorsUsersOutliveAStructureSave) {
  UsersOutliveAStructureSave([](const std::wstring& prefix) { return Source(prefix); });
}

TEST_F(MariaDbSharedStoreRights, AMovedNodeIsStoredWhereItWent) {
  AMovedNodeIsStoredWhereItWent([](const std::wstring& prefix) { return Source(prefix); });
}

TEST_F(MariaDbSharedStoreRights, AFieldHiddenAfterTheLogOnReadsAsNoValueByEveryRoad) {
  AFieldHiddenAfterTheLogOnReadsAsNoValueByEveryRoad([](const std::wstring& prefix) { return Source(prefix); });
}

TEST_F(MariaDbSharedStoreRights, AScriptsCopyLeavesTheSessionOnItsStore) {
  ACopyLeavesTheSessionOnItsStore([](const std::wstring& prefix) { return Source(prefix); });
}

// A script that only finds what it ensures (an element type, a field, a
// list the structure holds already, a property the document has) changes
// no structure and needs no right to, nor do reading the styles and
// properties, changing a style set the script made itself, and, in a
// shared document, setting the watch folders, which are the user's own and
// never stored in it: bob, who may not edit the structure, runs it and
// edits an entry without a word, and a second session reads his edit and
// no style or property of his.
TEST_F(SQLiteSharedStoreRights, EnsuringWhatTheStructureHoldsTakesNoRight) {
  std::wstring ds;
  ASSERT_NO_FATAL_FAILURE(WithoutStructureRight(L"e_", ds));
  tcServiceDoubles doubles;
  Session bob(ds, L"bob", L"pw");
  ASSERT_TRUE(bob.ok);
  bob.doc.GetProperties()->AddProperty(tTYPE_STRING, L"Lua", L"OnDocumentOpen", L"", L"", tMETATYPE_LUASCRIPT);
  bob.doc.m_bPropertiesChanged = false;
  EXPECT_EQ(L"Screen false Mine 9 here",
            bob.Run(L"local set = g_pDoc:GetCurrentStyles() local p = g_pDoc:GetProperties()"
                    L" local found = p:AddProperty(2, 'Lua', 'OnDocumentOpen', '', '', 0)"
                    L" local mine = tCloneStyleSet(set, 'Copy') mine:SetName('Mine') mine:GetStyle(0):SetFontSize(9)"
                    L" mine:GetOrder():RemoveElementCompletely(E(100):GetElement())"
                    L" p:AddProperty(2, 'WatchFolders', 'WatchFolders', '', '', 0)"
                    L" p:SetString('WatchFolders', 'WatchFolders', '/tmp/bobs')"
                    L" return set:GetName() .. ' ' .. tostring(found) .. ' ' .. mine:GetName() .. ' '"
                    L" .. math.floor(mine:GetStyle(0):GetFontSize()) .. ' ' .. (p:GetString('WatchFolders', 'WatchFolders', '')"
                    L" == '/tmp/bobs' and 'here' or 'gone')"));
  EXPECT_EQ(L"same same same same same",
            bob.Run(L"local el = E(100):GetElement() local name = el:GetName() local dtd = g_pDoc:GetDTD()"
                    L" local a = el:GetAttribute(0)"
                    L" local found = tEnsureElementExists(g_pDoc, name, nil, false) == el"
                    L" and tCreateElementType(g_pDoc, name) == el:GetID()"
                    L" local same = function(b) return b and 'same' or 'other' end"
                    L" local r = same(found) .. ' ' .. same(tCreateAttribute(g_pDoc, el, a:GetName()) == a)"
                    L" .. ' ' .. same(tCreateAttribute2(g_pDoc, name, a:GetName()) == a:GetID())"
                    L" .. ' ' .. same(dtd:GetNumLists() == 0 or tEnsureListExists(dtd, dtd:GetAttrList(0):GetName())"
                    L" == dtd:GetAttrList(0))"
                    L" local k for _, x in ipairs({SPECIAL_TE, SPECIAL_FREQ, SPECIAL_SENSE, SPECIAL_NOTES,"
                    L" SPECIAL_REFTARGET, SPECIAL_REFDISPLAY, SPECIAL_TERM_LANGUAGE, SPECIAL_TERM_TERM})"
                    L" do if not k and g_pDoc:FindSpecial(x, false) then k = x end end"
                    L" r = r .. ' ' .. same(k and g_pDoc:FindSpecial(k, true) == g_pDoc:FindSpecial(k, false))"
                    L" E(100):SetLemmaSign('edited') E(100):SetChanged(true, false) return r"));
  EXPECT_EQ(L"error: main:2: 'tEnsureElementExists' " + std::wstring(kStructureRefused),
            bob.Run(L"tEnsureElementExists(g_pDoc, 'Bobs', nil, false)"));
  EXPECT_EQ(0, bob.Save());
  for (const auto& m : doubles.messages->shown) ADD_FAILURE() << "bob was told: " << tToUTF8(m.text);
  tsUserSession anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.ok);
  EXPECT_EQ(L"edited", Headword(anna, 100));
  EXPECT_FALSE(anna.doc.GetDTD()->FindElementByName(L"Bobs"));
  EXPECT_EQ(L"Screen", anna.doc.GetCurrentStyles()->GetName());
  EXPECT_EQ(L"-", anna.doc.GetProperties()->GetValue(L"WatchFolders", L"WatchFolders", L"-"))
      << "bob's own setting reached the document";
}

// Each kind of call that changes the structure or the document's record
// is refused at the call to bob, who may not edit the structure, and his
// document stays as it was, not marked changed; anna, who may, runs the
// same call. A part of the structure the script made itself is the
// script's to change.
TEST_F(SQLiteSharedStoreRights, EveryCallThatChangesTheStructureIsRefusedBeforeItChangesIt) {
  const std::wstring el = L"local el = E(100):GetElement() local dtd = g_pDoc:GetDTD() local l = dtd:GetAttrList(0)"
                          L" local te for _, k in ipairs({SPECIAL_TE, SPECIAL_FREQ, SPECIAL_SENSE, SPECIAL_NOTES,"
                          L" SPECIAL_REFTARGET, SPECIAL_REFDISPLAY, SPECIAL_TERM_LANGUAGE, SPECIAL_TERM_TERM,"
                          L" SPECIAL_LEX_LEMMASIGN, SPECIAL_OUTPUTLEMMASIGN}) do te = te or g_pDoc:FindSpecial(k, false) end\n";
  EachCallIsRefusedToBobAndRunsForAnna(
      L"s", el, L"assert(l, 'no list') assert(l:GetLabelSet(0), 'no labels') assert(te, 'no special type')",
      {
        {"SetName", L"el:SetName('Bobs')"},
        {"SetDefault", L"el:GetAttribute(0):SetDefault('bobs')"},
        {"AddEntity", L"dtd:AddEntity('bobs', 'B')"},
        {"AddListItem", L"l:AddListItem(0, 'bobs')"},
        {"SetName", L"l:GetLabelSet(0):SetName('bobs')"},
        {"Select", L"te:Select(el:GetAttribute(0))"},
        {"FindSpecial", L"g_pDoc:FindSpecial(SPECIAL_TE, true)"},
        {"tAddAttribute", L"tAddAttribute(g_pDoc, el, 'Bobs', 0, 0, '')"},
        {"tCreateElementType", L"tCreateElementType(g_pDoc, 'Bobs')"},
        {"tRenameElementType", L"tRenameElementType(g_pDoc, el:GetName(), 'Bobs')"},
        {"SetupDefaultSorting", L"g_pDoc:SetupDefaultSorting()"},
        {"SetDescription", L"g_pDoc:GetDictionary():SetDescription('bobs')"},
        {"SetSearchScript", L"g_pDoc:GetSection(0):SetSearchScript('return 1')"},
        {"aDesc", L"te.aDesc = g_pDoc:GetSection(0).m_aTEDesc"},
        {"eID", L"te.eID = SPECIAL_NOTES"},
        {"m_aTEDesc", L"g_pDoc:GetSection(0).m_aTEDesc = g_pDoc:GetSection(0).m_aSenseDesc"},
        {"m_FreqDesc", L"g_pDoc:GetSection(0).m_FreqDesc = g_pDoc:GetSection(0).m_FreqDesc"},
        {"m_aNotesDesc", L"g_pDoc:GetSection(0).m_aNotesDesc = g_pDoc:GetSection(0).m_aTEDesc"},
      });
  // Parts the script made and kept: bob changes them.
  std::wstring ds;
  ASSERT_NO_FATAL_FAILURE(WithoutStructureRight(L"m_", ds));
  tcServiceDoubles doubles;
  Session bob(ds, L"bob", L"pw");
  ASSERT_TRUE(bob.ok);
  EXPECT_EQ(L"x", bob.Run(L"local e = tcEntity(g_pDoc:GetDTD()) e:SetValue('x') local t = tcLabelSet()"
                          L" t:SetName('y') return e:GetValue()"));
}

// Each kind of call that changes the document's style sets (a style, its
// border, a set's name, its output order and the items of it) or its
// properties and the scripts among them is refused at the call to bob, who
// may not edit the structure and styles, as the Styles and properties
// dialogs refuse him: his document stays as it was, not marked changed.
// anna, who may, runs the same call.
TEST_F(SQLiteSharedStoreRights, EveryCallThatChangesTheStylesOrPropertiesIsRefusedBeforeItChangesIt) {
  const std::wstring setup =
      L"local el = E(100):GetElement() local set = g_pDoc:GetCurrentStyles() local st = set:GetStyle(0)"
      L" local order = set:GetOrder() local items = order:GetOrderElement(el)"
      L" local props = g_pDoc:GetProperties()\n";
  EachCallIsRefusedToBobAndRunsForAnna(
      L"y", setup, L"assert(st and g_pDoc:GetStyleSet(1):GetStyle(0) and items and items:GetNumOrderItems() > 1)",
      {
        {"SetFont", L"st:SetFont('Bobs')"},
        {"SetLuaModifier", L"st:SetLuaModifier('x = 1')"},
        {"SetStyleFromCSVString", L"st:SetStyleFromCSVString(g_pDoc:GetStyleSet(1):GetStyle(0):GetStyleAsCSVString())"},
        {"ToggleHidden", L"st:ToggleHidden()"},
        {"SetWidth", L"st:TableBorder():SetWidth(3)"},
        {"SetWidth", L"st.BorderL:SetWidth(3)"},
        {"sFont", L"st.sFont = 'Bobs'"},
        {"m_sLuaModifier", L"st.m_sLuaModifier = 'x = 1'"},
        {"BorderT", L"st.BorderT = st:TableBorder()"},
        {"m_asFutureStyles", L"local v = st.m_asFutureStyles v:push_back('bobs') st.m_asFutureStyles = v"},
        {"aAutoNumber", L"local sa for k = 0, g_pDoc:GetNumStyleSets() - 1 do local ss = g_pDoc:GetStyleSet(k)"
                        L" for i = 0, ss:GetNumStyles() - 1 do local s = ss:GetStyle(i) if not sa and"
                        L" s:GetType() == STYLE_ATTRIBUTE then sa = tolua.cast(s, 'tcStyleAttribute') end end end"
                        L" sa.aAutoNumber = sa.aAutoNumber"},
        {"SetName", L"set:SetName('Bobs')"},
        {"RenameStyleSet", L"set:RenameStyleSet('Bobs')"},
        {"RemoveElementCompletely", L"set:RemoveElementCompletely(el)"},
        {"SetOrder", L"set:SetOrder(g_pDoc:GetStyleSet(1):GetOrder())"},
        {"RemoveElementCompletely", L"order:RemoveElementCompletely(el)"},
        {"AddElementOrderPCDATA", L"order:AddElementOrderPCDATA(el, true)"},
        {"SwopItems", L"items:SwopItems(0, 1)"},
        {"SetVisible", L"items:GetOrderItem(0):SetVisible(false)"},
        {"tAddStyleElement", L"tAddStyleElement(g_pDoc, el, 'Bobs', 9, 0, 0, 0, 0, 0, '', '', '', '', '', '', '', '', '')"},
        {"tSetElementStyleVisibility", L"tSetElementStyleVisibility(el, g_pDoc, false, nil)"},
        {"tSetStyleOrderToDTDOrder", L"tSetStyleOrderToDTDOrder(set, g_pDoc:GetDTD())"},
        {"SetString", L"props:SetString('Lua', 'OnDocumentOpen', 'return 1')"},
        {"SetBool", L"props:SetBool('Format', 'ShowFileNameForSounds', true)"},
        {"AddProperty", L"props:AddProperty(2, 'Lua', 'Bobs', 'return 1', '', 0)"},
        {"SetPropertyValue", L"props:SetPropertyValue(props:FindPropertyIndex('Lua', 'OnDocumentOpen'), 'return 1')"},
        {"Clear", L"props:Clear()"},
      });
}

// A list a script reads from a style's fields is its own copy: bob, who
// may not edit the styles, changes the copy and not the style (his
// document as it was, nothing unsaved); the numbering levels' list has no
// method that changes it. anna's change reaches the style only by its
// assignment, which takes the right, and is stored.
TEST_F(SQLiteSharedStoreRights, AListReadFromAStyleIsTheScriptsCopy) {
  const std::wstring setup =
      L"local st = g_pDoc:GetCurrentStyles():GetStyle(0) local sa for k = 0, g_pDoc:GetNumStyleSets() - 1 do"
      L" local ss = g_pDoc:GetStyleSet(k) for i = 0, ss:GetNumStyles() - 1 do local s = ss:GetStyle(i)"
      L" if not sa and s:GetType() == STYLE_ATTRIBUTE then sa = tolua.cast(s, 'tcStyleAttribute') end end end\n";
  std::wstring ds;
  ASSERT_NO_FATAL_FAILURE(WithoutStructureRight(L"v_", ds));
  tcServiceDoubles doubles;
  {
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    const std::wstring before = StructureStylesAndProperties(bob.doc);
    EXPECT_EQ(L"1", bob.Run(setup + L"local v = st.m_asFutureStyles v:push_back('bobs') v:clear() v:push_back('x')"
                                    L" st.m_asFutureStyles:push_back('bobs') return tostring(v:size())"));
    EXPECT_NE(std::wstring::npos, bob.Run(setup + L"assert(sa) sa.aAutoNumber:clear()").find(L"error: "));
    EXPECT_EQ(before, StructureStylesAndProperties(bob.doc)) << "bob's script changed a style through a list";
    EXPECT_FALSE(tHoldsUnsavedChanges(&bob.doc));
  }
  {
    Session anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    EXPECT_EQ(L"", anna.Run(setup + L"local v = st.m_asFutureStyles v:push_back('annas') st.m_asFutureStyles = v"
                                    L" g_pDoc.m_bStylesChanged = true"));
    EXPECT_EQ(0, anna.Save());
  }
  tsUserSession reader(ds, L"anna", L"secret");
  ASSERT_TRUE(reader.ok);
  const std::vector<std::wstring>& future = reader.doc.GetCurrentStyles()->GetStyle(0)->m_asFutureStyles;
  EXPECT_EQ((std::vector<std::wstring>{L"annas"}), future);
}

// A list a script reads from a special type or from a section's special
// fields is its own copy: bob, who may not edit the structure, empties the
// copies and not the structure (his document as it was, nothing unsaved);
// anna's change reaches the section only by its assignment, which takes
// the right.
TEST_F(SQLiteSharedStoreRights, AListReadFromTheStructureIsTheScriptsCopy) {
  const std::wstring setup =
      L"local s = g_pDoc:GetSection(0) local te = g_pDoc:FindSpecial(SPECIAL_NOTES, false)"
      L" assert(te and te.aDesc:size() > 0, 'no special type selects a field')"
      L" assert(s.m_aTEDesc:size() > 0, 'no term fields')\n";
  // The section's term fields and a special type that selects one, as an
  // import sets them.
  auto selectFields = [](tcDocument& doc) {
    tcLanguage* section = doc.GetSection(0);
    const tcAttributeDesc term(section->GetEntry(0)->GetElementTypeID(), 1);
    section->m_aTEFields = {term};
    section->m_aSenseDesc = {term};
    section->m_aNotesDesc = {term};
    section->m_aDisplayTermDesc = {term};
    doc.FindSpecial(SPECIAL_NOTES, true)->aDesc = {term};
  };
  std::wstring ds;
  ASSERT_NO_FATAL_FAILURE(WithoutStructureRight(L"w_", ds));
  tcServiceDoubles doubles;
  {
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    selectFields(bob.doc);
    const std::wstring before = StructureStylesAndProperties(bob.doc);
    EXPECT_EQ(L"0", bob.Run(setup + L"local v = te.aDesc v:clear() te.aDesc:clear() s.m_aTEDesc:clear()"
                                    L" s.m_aSenseDesc:clear() s.m_aNotesDesc:clear() s.m_aOutputLemmaSignDesc:clear()"
                                    L" return tostring(v:size())"));
    EXPECT_EQ(before, StructureStylesAndProperties(bob.doc)) << "bob's script changed the structure through a list";
    EXPECT_FALSE(tHoldsUnsavedChanges(&bob.doc));
  }
  Session anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.ok);
  selectFields(anna.doc);
  EXPECT_EQ(L"", anna.Run(setup + L"s.m_aTEDesc:clear() local v = s.m_aNotesDesc v:clear() s.m_aNotesDesc = v"
                                  L" v = te.aDesc v:clear() te.aDesc = v"));
  const tcLanguage* section = anna.doc.GetSection(0);
  EXPECT_EQ(1u, section->m_aTEFields.size());
  EXPECT_TRUE(section->m_aNotesDesc.empty());
  EXPECT_TRUE(anna.doc.FindSpecial(SPECIAL_NOTES, false)->aDesc.empty());
}

// A plug-in block (the corpus tool's texts, a plug-in's data) is the
// document's as its properties are: a call that sets one is refused to
// bob, who may not edit the structure and styles, before the block
// changes, with the message the styles and properties give; anna, who may,
// sets it.
TEST_F(SQLiteSharedStoreRights, EveryCallThatChangesAPluginBlockIsRefusedBeforeItChangesIt) {
  EachCallIsRefusedToBobAndRunsForAnna(
      L"b", L"local g = g_pIORegistry:GetIOType(0)\n", L"assert(g)",
      {
          {"SetBlock", L"g_pDoc:SetBlock(g, 7, 'bobs', nil, 0)"},
          {"SetBlockLoad", L"g_pDoc:SetBlockLoad(g, 7, 'bobs', nil, 0)"},
      });
}

// A colour scheme or a sort method loaded from a file changes the current
// style set or the sort methods, as the Format menu's Load colour scheme
// and the sorting settings do, and so does a new configuration of a sort
// method's sort (the document's, or a section's): with the right to edit
// the structure and styles. bob, who lacks it, is refused at the call, his
// document as it was with nothing unsaved; anna makes each change.
TEST_F(SQLiteSharedStoreRights, ColoursAndSortingAScriptLoadsTakeTheStructureRight) {
  const ScopedFixtureSort sorts;
  ASSERT_TRUE(sorts.registered);
  std::wstring ds;
  ASSERT_NO_FATAL_FAILURE(WithoutStructureRight(L"cf_", ds));
  {
    tsUserSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    ASSERT_GT(anna.doc.GetNumSortMethods(), 0);
    ASSERT_TRUE(tSaveSortPlugin(m_dir.wpath() + L"/method.sort", anna.doc.GetSortMethod(0)));
    // Every element type in a colour none of the fixture's styles has.
    std::string scheme;
    for (int i = 0; i < anna.doc.GetDTD()->GetNumElements(); ++i)
      scheme += tToUTF8(anna.doc.GetDTD()->GetElement(i)->GetName()) + "=123456\n";
    testsupport::WriteFile(m_dir.file("scheme.txt"), scheme);
  }
  const std::wstring dir = L"local dir = '" + m_dir.wpath() + L"'\n";
  EachCallIsRefusedToBobAndRunsForAnna(
      L"cf", dir + L"local sort = g_pDoc:GetSortMethod(0):GetSort() local own = g_pDoc:GetSection(0):GetSectionSort()\n",
      L"assert(sort and own, 'no sort')",
      {
          {"tLoadColours", L"tLoadColours(g_pDoc, dir .. '/scheme.txt')"},
          {"tLoadSortPlugin", L"tLoadSortPlugin(dir .. '/method.sort', g_pDoc)"},
          {"InitializeSort", L"sort:InitializeSort(nil, 0)"},
          {"InitializeSort", L"own:InitializeSort(nil, 0)"},
      });
}

// bob's script makes an entry, his right to add entries taken in the store
// after that: the script's io:Save answers -1, not 0, and
// the save's problems name the entry left, which stays in his document,
// new; where bob may not see the headword's field, the problem names the
// entry by its id, never by the headword. A save that stored everything
// still answers 0.
TEST_F(SQLiteSharedStoreRights, AScriptsSaveThatLeftEntriesUnstoredIsNotTold0) {
  std::wstring ds;
  tcServiceDoubles doubles;
  const std::unique_ptr<Session> session = BobWithALeftover(L"ls_", ds);
  ASSERT_TRUE(session);
  Session& bob = *session;
  const std::wstring save = L" local io = tApp():GetCurrentIO() return tostring(io:Save(vector_tcEntry__()))";
  EXPECT_EQ(L"-1", bob.Run(save));
  bool named = false;
  for (const std::wstring& e : bob.io.GetSaveErrors())
    named = named || e == loc::TrFill("SCRIPT_SAVE_LEFT_ENTRIES", {L"\"leftover\""});
  EXPECT_TRUE(named) << "no save problem names the entry left";
  EXPECT_EQ(L"These entries could not be stored and are kept in the document: \"leftover\"",
            loc::TrFill("SCRIPT_SAVE_LEFT_ENTRIES", {L"\"leftover\""}));
  {
    const std::vector<const tcEntry*> left = tEntriesUnsaved(&bob.doc);
    ASSERT_EQ(1u, left.size());
    const std::wstring byID = L"\"(" + std::to_wstring(left[0]->GetID()) + L")\"";
    // anna sets bob's field rights in the store; his save reads the users
    // again.
    const auto fieldRights = [&](const std::wstring& text) {
      tsUserSession anna(ds, L"anna", L"secret");
      ASSERT_TRUE(anna.ok);
      tcUser* his = anna.doc.GetUserManager()->FindUserByName(L"bob");
      ASSERT_TRUE(his && his->SetFieldRightsText(text));
      anna.doc.m_cUsersChanged = 1;
      std::vector<tcEntry*> saved;
      ASSERT_EQ(0, anna.io.Save(saved));
    };
    ASSERT_NO_FATAL_FAILURE(fieldRights(L"4:" + std::to_wstring(kHeadwordAttributeID) + L":0"));
    EXPECT_EQ(L"-1", bob.Run(save));
    bool byIDNamed = false;
    for (const std::wstring& e : bob.io.GetSaveErrors())
      byIDNamed = byIDNamed || e == loc::TrFill("SCRIPT_SAVE_LEFT_ENTRIES", {byID});
    EXPECT_TRUE(byIDNamed) << "no save problem names the entry by its id";
    ASSERT_NO_FATAL_FAILURE(fieldRights(L""));
  }
  ASSERT_TRUE(bob.doc.GetSection(0)->EntryExists(L"leftover")) << "the entry left is gone from the document";
  ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L""));
  EXPECT_EQ(L"0", bob.Run(save));
  EXPECT_FALSE(tHoldsUnsavedChanges(&bob.doc));
}

// After such a save in part, the script's io:SaveAs of the document into a
// new database takes what the save left with it: it answers what the new
// database stored (all of it: the copy is written whole or not at all), the
// entry left is there, and nothing is left unsaved.
TEST_F(SQLiteSharedStoreRights, AScriptsSaveAsAfterASaveInPartTakesWhatWasLeft) {
  std::wstring ds;
  tcServiceDoubles doubles;
  const std::unique_ptr<Session> bob = BobWithALeftover(L"lsa_", ds);
  ASSERT_TRUE(bob);
  ASSERT_EQ(L"-1", bob->Run(L" return tostring(tApp():GetCurrentIO():Save(vector_tcEntry__()))"));
  const std::wstring copy = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/copy.sqlite|cp_";
  EXPECT_EQ(L"1", bob->Run(L" return tostring(tApp():GetCurrentIO():SaveAs('" + copy + L"', nil, false))"));
  EXPECT_FALSE(tHoldsUnsavedChanges(&bob->doc));
  tsUserSession anna(copy, L"anna", L"secret");
  ASSERT_TRUE(anna.ok);
  EXPECT_TRUE(anna.doc.GetSection(0)->EntryExists(L"leftover")) << "the entry the save left";
}

// An IO that keeps a shared document saves what its document's user may
// change: a script hands it no other document, whose user (a file's, who
// may do everything, or another session's) would judge what it stores.
// bob, who may change nothing, holds anna's open document of the same store
// (her window's), whose structure she changed: his script's SetDoc or
// AttachDoc of it on his own IO is refused, with or without a DetachDoc
// first, his IO keeps his document, his save stores nothing of hers, and a
// second session reads the store as it was.
TEST_F(SQLiteSharedStoreRights, AScriptHandsAnIOOfASharedDocumentNoOtherDocument) {
  const wchar_t* const calls[] = {L"io:SetDoc(other)", L"io:AttachDoc(other)", L"io:DetachDoc() io:AttachDoc(other)"};
  for (size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE(tToUTF8(calls[i]));
    std::wstring ds;
    ASSERT_NO_FATAL_FAILURE(WithoutStructureRight(L"io" + std::to_wstring(i) + L"_", ds));
    ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L"100,200,300,301,302"));
    tcServiceDoubles doubles;
    {
      tsUserSession anna(ds, L"anna", L"secret");
      ASSERT_TRUE(anna.ok);
      anna.doc.GetDTD()->AddEntity(L"annas", L"A");
      anna.doc.m_cStructureChanged = 1;
      Session bob(ds, L"bob", L"pw");
      ASSERT_TRUE(bob.ok);
      tSetScriptsDocument(&anna.doc);
      ASSERT_EQ(L"", bob.Run(L"other = g_pDoc"));
      tSetScriptsDocument(&bob.doc);
      const std::wstring outcome = bob.Run(L"local io = tApp():GetCurrentIO() " + std::wstring(calls[i]) +
                                           L" return tostring(io:Save(vector_tcEntry__()))");
      EXPECT_NE(std::wstring::npos,
                outcome.find(L"refused: this IO keeps a shared document, whose store takes no other document"))
          << tToUTF8(outcome);
      // (Detached, it holds none until his own document comes back.)
      if (i == 2 && !bob.io.GetDoc()) bob.io.AttachDoc(&bob.doc);
      EXPECT_EQ(&bob.doc, bob.io.GetDoc()) << "bob's IO holds another document";
      EXPECT_EQ(0, bob.Save());
      tSetScriptsDocument(nullptr);
    }
    tsUserSession reader(ds, L"anna", L"secret");
    ASSERT_TRUE(reader.ok);
    EXPECT_FALSE(reader.doc.GetDTD()->FindEntity(L"annas")) << "anna's unsaved structure was stored through bob's IO";
  }
}

// A script holds a handle to another open document besides its own (a
// window's, one another run worked on): a change of that document's
// structure, style sets, output orders, properties, record or marks is
// judged by that document's rights, those of the user of its session, at
// the call. anna, with every right, runs the script on her document and
// changes bob's, whose user may not edit the structure and styles: each
// call is refused with the function named, bob's document stays as it was
// and holds nothing unsaved. The other way round, bob's script changes
// anna's document, and anna's rights let each call run.
TEST_F(SQLiteSharedStoreRights, ACallOnAnotherOpenDocumentTakesThatDocumentsRights) {
  const std::wstring setup =
      L"local d = other local dtd = d:GetDTD() local el = dtd:GetElementByID(4) local set = d:GetCurrentStyles()"
      L" local st = set:GetStyle(0) local order = set:GetOrder() local items = order:GetOrderElement(el)"
      L" local props = d:GetProperties() local te for _, k in ipairs({SPECIAL_TE, SPECIAL_FREQ, SPECIAL_SENSE,"
      L" SPECIAL_NOTES, SPECIAL_REFTARGET, SPECIAL_REFDISPLAY, SPECIAL_TERM_LANGUAGE, SPECIAL_TERM_TERM,"
      L" SPECIAL_LEX_LEMMASIGN, SPECIAL_OUTPUTLEMMASIGN}) do te = te or d:FindSpecial(k, false) end\n";
  const std::vector<tsCall> calls = {
      {"SetFont", L"st:SetFont('Bobs')"},
      {"SetLuaModifier", L"st:SetLuaModifier('x = 1')"},
      {"SetWidth", L"st:TableBorder():SetWidth(3)"},
      {"SetName", L"set:SetName('Bobs')"},
      {"SetOrder", L"set:SetOrder(d:GetStyleSet(1):GetOrder())"},
      {"RemoveElementCompletely", L"order:RemoveElementCompletely(el)"},
      {"SwopItems", L"items:SwopItems(0, 1)"},
      {"SetVisible", L"items:GetOrderItem(0):SetVisible(false)"},
      {"tSetStyleOrderToDTDOrder", L"tSetStyleOrderToDTDOrder(set, dtd)"},
      {"SetString", L"props:SetString('Lua', 'OnDocumentOpen', 'return 1')"},
      {"AddProperty", L"props:AddProperty(2, 'Lua', 'Bobs', 'return 1', '', 0)"},
      {"SetPropertyValue", L"props:SetPropertyValue(props:FindPropertyIndex('Lua', 'OnDocumentOpen'), 'return 1')"},
      {"SetName", L"el:SetName('Bobs')"},
      {"SetDefault", L"el:GetAttribute(0):SetDefault('bobs')"},
      {"AddEntity", L"dtd:AddEntity('bobs', 'B')"},
      {"AddListItem", L"dtd:GetAttrList(0):AddListItem(0, 'bobs')"},
      {"Select", L"te:Select(el:GetAttribute(0))"},
      {"SetDescription", L"d:GetDictionary():SetDescription('bobs')"},
      {"SetClickScript", L"d:GetSection(0):SetClickScript('return 1')"},
      {"SetBlock", L"d:SetBlock(g_pIORegistry:GetIOType(0), 7, 'bobs', nil, 0)"},
      {"m_bStylesChanged", L"d.m_bStylesChanged = true"},
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    const tsCall& c = calls[i];
    SCOPED_TRACE(tToUTF8(c.call));
    std::wstring ds;
    ASSERT_NO_FATAL_FAILURE(WithoutStructureRight(L"o" + std::to_wstring(i) + L"_", ds));
    tcServiceDoubles doubles;
    for (const bool bobsChanged : {true, false}) {
      SCOPED_TRACE(bobsChanged ? "anna's script changes bob's document" : "bob's script changes anna's document");
      Session anna(ds, L"anna", L"secret");
      Session bob(ds, L"bob", L"pw");
      ASSERT_TRUE(anna.ok && bob.ok);
      Session& runs = bobsChanged ? anna : bob;
      Session& changed = bobsChanged ? bob : anna;
      tcProperties* props = changed.doc.GetProperties();
      props->AddProperty(tTYPE_STRING, L"Lua", L"OnDocumentOpen", L"", L"", tMETATYPE_LUASCRIPT);
      changed.doc.m_bPropertiesChanged = false;
      // The script's handle to the other document, from a run on it.
      {
        const tcScriptDocumentScope scope(&changed.doc);
        ASSERT_EQ(L"", runs.Run(L"other = g_pDoc"));
      }
      tSetScriptsDocument(&runs.doc);
      ASSERT_EQ(L"", runs.Run(setup + L"assert(st and d:GetStyleSet(1) and items and items:GetNumOrderItems() > 1"
                                      L" and dtd:GetAttrList(0) and te and d ~= g_pDoc)"));
      const std::wstring before = StructureStylesAndProperties(changed.doc);
      const std::wstring outcome = runs.Run(setup + c.call);
      runs.Run(L"other = nil");
      if (!bobsChanged) {
        EXPECT_EQ(std::wstring::npos, outcome.find(L"error: ")) << tToUTF8(outcome);
        continue;
      }
      ExpectRefusedAndUnchanged(c, outcome, before, bob, doubles);
    }
  }
}

// A mark that tells the save to write the structure, styles, sort methods,
// cross-reference types or properties (the notices after a change, which
// mark it, and the change flags a script sets) takes the right the change
// takes, as the change itself is refused at the call: bob, who may not
// edit the structure and styles, is refused the mark, his document is not
// marked, and his save tells of no change kept back that he never made.
// anna marks, as her scripts did. A notice that marks nothing, and a mark
// cleared, take no right.
TEST_F(SQLiteSharedStoreRights, EveryMarkOfAChangeTakesTheRightTheChangeTakes) {
  EachCallIsRefusedToBobAndRunsForAnna(
      L"k", L"local set = g_pDoc:GetCurrentStyles() local st = set:GetStyle(0)\n", L"assert(st)",
      {
          {"tStyleChanged", L"tStyleChanged(g_pDoc, st, true)"},
          {"tStyleSetsChanged", L"tStyleSetsChanged(g_pDoc, true, false)"},
          {"tMasksChanged", L"tMasksChanged(g_pDoc, set, false)"},
          {"tDTDStructureHasChanged", L"tDTDStructureHasChanged(g_pDoc, true)"},
          {"PropertiesModified", L"g_pDoc:PropertiesModified()"},
          {"UpdatePropertiesBlock", L"g_pDoc:UpdatePropertiesBlock()"},
          {"UpdateTemplatesBlock", L"g_pDoc:UpdateTemplatesBlock()"},
          {"UpdateSpecialsBlock", L"g_pDoc:UpdateSpecialsBlock()"},
          {"m_bStylesChanged", L"g_pDoc.m_bStylesChanged = true"},
          {"m_bDTDChanged", L"g_pDoc.m_bDTDChanged = true"},
          {"m_bSortingChanged", L"g_pDoc.m_bSortingChanged = true"},
          {"m_bReferencesChanged", L"g_pDoc.m_bReferencesChanged = true"},
      });
  std::wstring ds;
  ASSERT_NO_FATAL_FAILURE(WithoutStructureRight(L"kn_", ds));
  tcServiceDoubles doubles;
  {
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    EXPECT_EQ(L"ok", bob.Run(L"tStyleSetsChanged(g_pDoc, false, true) g_pDoc.m_bStylesChanged = false"
                             L" g_pDoc.m_bDTDChanged = false return 'ok'"));
    EXPECT_FALSE(tHoldsUnsavedChanges(&bob.doc));
  }
  // The users' mark takes the right to manage them.
  ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L"200"));
  for (const bool isBob : {true, false}) {
    Session s(ds, isBob ? L"bob" : L"anna", isBob ? L"pw" : L"secret");
    ASSERT_TRUE(s.ok);
    const std::wstring outcome = s.Run(L"g_pDoc.m_bUsersChanged = true return 'marked'");
    if (isBob)
      EXPECT_NE(std::wstring::npos,
                outcome.find(L"'m_bUsersChanged' refused: " + tPrivilegeRefusalText(PRIV_USERMANAGEMENT)))
          << tToUTF8(outcome);
    else
      EXPECT_EQ(L"marked", outcome);
    EXPECT_EQ(!isBob, s.doc.m_cUsersChanged != 0);
    if (!isBob) continue;
    doubles.messages->shown.clear();
    EXPECT_EQ(0, s.Save());
    for (const auto& m : doubles.messages->shown) ADD_FAILURE() << "bob was told: " << tToUTF8(m.text);
  }
}

// A change made outside the script's calls (in a dialog, by another
// command) is marked for the save; a script that clears the mark would
// have the save store nothing of it and say nothing. Clearing a mark the
// document held when the run began is refused, whoever runs the script
// (anna, with every right, on her own document; bob, who may not edit the
// structure, on anna's document through a handle his script holds), the
// mark stays, and anna's save stores her change for a second session to
// read. Whether the root was replaced no save reads: scripts may read it,
// not set it.
TEST_F(SQLiteSharedStoreRights, AScriptClearsNoMarkOfAChangeMadeOutsideIt) {
  const struct {
    const char* what;
    std::function<void(tsUserSession& anna)> change;  // as a dialog makes it
    const wchar_t* clear;
    const wchar_t* refusal;
    std::function<std::wstring(tsUserSession& reader)> read;
    const wchar_t* stored;
  } cases[] = {
      {"the styles", [](tsUserSession& a) {
         a.doc.GetCurrentStyles()->GetStyle(0)->SetLuaModifier(L"x = 1");
         a.doc.m_cStylesChanged = 1;
       },
       L"d.m_bStylesChanged = false", L"'m_bStylesChanged' refused: the document holds changes of its styles made outside this script",
       [](tsUserSession& r) { return r.doc.GetCurrentStyles()->GetStyle(0)->GetLuaModifier(); }, L"x = 1"},
      {"the styles, all marks cleared", [](tsUserSession& a) {
         a.doc.GetCurrentStyles()->GetStyle(0)->SetLuaModifier(L"x = 1");
         a.doc.m_cStylesChanged = 1;
       },
       L"d:ClearDirty()", L"'ClearDirty' refused: the document holds changes of its styles made outside this script",
       [](tsUserSession& r) { return r.doc.GetCurrentStyles()->GetStyle(0)->GetLuaModifier(); }, L"x = 1"},
      {"the structure", [](tsUserSession& a) {
         a.doc.GetDTD()->AddEntity(L"annas", L"A");
         a.doc.m_cStructureChanged = 1;
       },
       L"d.m_bDTDChanged = false", L"'m_bDTDChanged' refused: the document holds changes of its structure made outside",
       [](tsUserSession& r) { return std::wstring(r.doc.GetDTD()->FindEntity(L"annas") ? L"there" : L"-"); },
       L"there"},
      {"the users", [](tsUserSession& a) {
         a.doc.GetUserManager()->FindUserByName(L"bob")->RemovePrivilege(PRIV_EXPORT);
         a.doc.m_cUsersChanged = 1;
       },
       L"d.m_bUsersChanged = false", L"'m_bUsersChanged' refused: the document holds changes of its users made outside",
       [](tsUserSession& r) { return Lacking(r, L"bob"); }, L"100,400"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    for (const bool byBob : {false, true}) {
      SCOPED_TRACE(byBob ? "bob's script on anna's document" : "anna's script on her own document");
      std::wstring ds;
      ASSERT_NO_FATAL_FAILURE(WithoutStructureRight(L"c" + std::to_wstring(i) + (byBob ? L"b_" : L"a_"), ds));
      tcServiceDoubles doubles;
      {
        Session anna(ds, L"anna", L"secret");
        Session bob(ds, L"bob", L"pw");
        ASSERT_TRUE(anna.ok && bob.ok);
        Session& runs = byBob ? bob : anna;
        {
          const tcScriptDocumentScope scope(&anna.doc);
          ASSERT_EQ(L"", runs.Run(L"other = g_pDoc"));
        }
        tSetScriptsDocument(&runs.doc);
        c.change(anna);
        const std::wstring outcome = runs.Run(L"local d = other " + std::wstring(c.clear));
        runs.Run(L"other = nil");
        EXPECT_NE(std::wstring::npos, outcome.find(c.refusal)) << tToUTF8(outcome);
        EXPECT_TRUE(tHoldsUnsavedChanges(&anna.doc)) << "anna's change is no longer marked";
        EXPECT_EQ(0, anna.Save());
      }
      tsUserSession reader(ds, L"anna", L"secret");
      ASSERT_TRUE(reader.ok);
      EXPECT_EQ(c.stored, c.read(reader)) << "anna's change was not stored";
    }
  }
  // Marks of the run's own changes the script withdraws, as it always
  // could; a mark set by an earlier run is one from before this run.
  std::wstring ds;
  ASSERT_NO_FATAL_FAILURE(WithoutStructureRight(L"cs_", ds));
  Session anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.ok);
  EXPECT_EQ(L"false false",
            anna.Run(L"g_pDoc:GetCurrentStyles():GetStyle(0):SetFont('Annas') g_pDoc.m_bStylesChanged = true"
                     L" g_pDoc:GetDTD():AddEntity('annas', 'A') g_pDoc.m_bDTDChanged = true"
                     L" g_pDoc.m_bStylesChanged = false local s = tostring(g_pDoc.m_bStylesChanged)"
                     L" g_pDoc:ClearDirty() return s .. ' ' .. tostring(g_pDoc.m_bDTDChanged)"));
  EXPECT_EQ(L"", anna.Run(L"g_pDoc.m_bSortingChanged = true"));
  EXPECT_NE(std::wstring::npos,
            anna.Run(L"g_pDoc.m_bSortingChanged = false").find(L"changes of its sort methods made outside"));
  EXPECT_TRUE(anna.doc.m_bSortMethodsChanged);
  EXPECT_NE(std::wstring::npos,
            anna.Run(L"g_pDoc.m_bRootNodeChanged = true").find(L"'m_bRootNodeChanged' is read-only"));
  EXPECT_EQ(L"false", anna.Run(L"return tostring(g_pDoc.m_bRootNodeChanged)"));
  EXPECT_FALSE(anna.doc.m_bRootNodeChanged) << "a flag no save reads was set";
}

// The same for an entry's changed mark: anna's edit of entry 102 in her
// window is marked for the save; a script's SetChanged(false) or
// ClearEditedFlags of it (or of a mark an earlier run gave) is refused
// and the mark stays, so her save stores the edit for a second session to
// read. A mark the run gave itself it withdraws, and the save stores
// nothing of that change. SetChanged(false, true) stamps nothing: bob, who
// may not edit entries, runs it on a stored entry and has nothing to save.
TEST_F(SQLiteSharedStoreRights, AScriptClearsNoEntrysMarkOfAChangeMadeOutsideIt) {
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/marks.sqlite|m_";
  ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
  ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L"301"));
  tcServiceDoubles doubles;
  {
    Session anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    tcEntry* apple = anna.Entry(102);
    ASSERT_TRUE(apple);
    teChangedStatus changed = CHANGED_NONE;
    ASSERT_TRUE(tFindCheckoutController(&anna.doc)->RequestModify(apple, changed, 1, nullptr, nullptr));
    apple->SetLemmaSign(L"apricot");
    tEntryHasChanged(apple);
    EXPECT_EQ(L"", anna.Run(L"E(101):SetChanged(true, false)"));
    for (const auto& [script, refusal] :
         {std::pair<const wchar_t*, const wchar_t*>{L"E(102):SetChanged(false, false)", L"'SetChanged' refused: entry 102"},
          {L"E(102):SetChanged(false, true)", L"'SetChanged' refused: entry 102"},
          {L"E(102):ClearEditedFlags()", L"'ClearEditedFlags' refused: entry 102"},
          {L"E(101):SetChanged(false, false)", L"'SetChanged' refused: entry 101"}}) {
      SCOPED_TRACE(tToUTF8(script));
      const std::wstring outcome = anna.Run(script);
      EXPECT_NE(std::wstring::npos, outcome.find(refusal + std::wstring(L" holds changes made outside this script")))
          << tToUTF8(outcome);
    }
    EXPECT_TRUE(apple->HasChanged() && anna.Entry(101)->HasChanged());
    EXPECT_EQ(L"false false",
              anna.Run(L"E(200):SetLemmaSign('Apfelbaum') E(200):SetChanged(false, false)"
                       L" local s = tostring(E(200):HasChanged())"
                       L" E(200):SetLemmaSign('Apfelsine') E(200):ClearEditedFlags()"
                       L" return s .. ' ' .. tostring(E(200):HasChanged())"));
    EXPECT_EQ(0, anna.Save());
  }
  {
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    EXPECT_EQ(L"false", bob.Run(L"E(100):SetChanged(false, true) return tostring(E(100):HasChanged())"));
    EXPECT_FALSE(tHoldsUnsavedChanges(&bob.doc)) << "bob's document holds a change";
  }
  tsUserSession reader(ds, L"anna", L"secret");
  ASSERT_TRUE(reader.ok);
  EXPECT_EQ(L"apricot", Headword(reader, 102)) << "anna's edit was not stored";
  EXPECT_EQ(L"Apfel", Headword(reader, 200)) << "a change whose mark the script withdrew was stored";
}

// A script that deletes an element type deletes its nodes with it, each as
// its own deletion would go: bob, who may edit the structure but not
// delete entries, is refused the entries' type; with every right, he is
// refused a type whose nodes lie in an entry anna holds in her session,
// and the entries' type while she holds one of them. Refused, nothing
// changes: the type and its entries are there, nothing unsaved, and the
// store is as it was. Anna, holding them herself, deletes either type.
TEST_F(SQLiteSharedStoreRights, DeletingAnElementTypeTakesTheRightsOfDeletingItsNodes) {
  const wchar_t* const byMethod = L"g_pDoc:GetDTD():DeleteElement(el)";
  const wchar_t* const byHelper = L"DeleteElementHelper(g_pDoc, el:GetID())";
  const struct {
    const char* what;
    const wchar_t* lacking;  // bob's
    bool annaHolds;          // anna holds entry 100 in her own session
    const wchar_t* type;     // the element type, from entry 100
    const wchar_t* refusal;
  } cases[] = {
      {"the entries' type without the right to delete entries", L"302", false, L"E(100):GetElement()",
       L"deletion refused: your user account may not delete entries of this document"},
      {"the entries' type while anna holds one", L"", true, L"E(100):GetElement()", L"modification of entry 100 refused"},
      {"a type inside entries anna holds", L"", true, L"E(100):GetChild(0):GetElement()",
       L"modification of entry 10"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    for (const wchar_t* call : {byMethod, byHelper}) {
      SCOPED_TRACE(tToUTF8(call));
      const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|t" + std::to_wstring(i) +
                              (call == byMethod ? L"m_" : L"h_");
      ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
      ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, c.lacking));
      tcServiceDoubles doubles;
      Session anna(ds, L"anna", L"secret");
      ASSERT_TRUE(anna.ok);
      tcCheckout status;
      teChangedStatus changed = CHANGED_NONE;
      // Held, and so in memory, with the entry they refer to.
      if (c.annaHolds)
        for (const uint32_t id : {100u, 101u}) ASSERT_TRUE(anna.io.RequestCheckout(anna.Entry(id), status, changed)) << id;
      const std::wstring typeName = anna.Run(L"return " + std::wstring(c.type) + L":GetName()");
      const std::wstring headwords = Headword(anna, 100) + L"|" + Headword(anna, 200);
      {
        Session bob(ds, L"bob", L"pw");
        ASSERT_TRUE(bob.ok);
        bool invalidated = false;
        // Every entry in memory, so that the nodes counted are all there are
        // (a refused call loads those holding the rest).
        for (const uint32_t id : {100u, 101u, 102u, 200u})
          ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(id), invalidated)) << id;
        const tcElement* type = bob.doc.GetDTD()->FindElementByName(typeName);
        ASSERT_TRUE(type);
        const uint32_t typeID = type->GetID();
        const int nodes = bob.doc.GetDocumentRoot()->GetNumDescendantsOfElementType(typeID);
        ASSERT_GT(nodes, 0);
        const std::wstring outcome = bob.Run(L"local el = " + std::wstring(c.type) + L" " + call);
        EXPECT_NE(std::wstring::npos, outcome.find(c.refusal)) << tToUTF8(outcome);
        EXPECT_TRUE(bob.doc.GetDTD()->FindElementByName(typeName)) << "the type went";
        EXPECT_EQ(headwords, Headword(bob, 100) + L"|" + Headword(bob, 200));
        EXPECT_EQ(nodes, bob.doc.GetDocumentRoot()->GetNumDescendantsOfElementType(typeID)) << "a node of the type went";
        EXPECT_FALSE(tHoldsUnsavedChanges(&bob.doc)) << "the refused call left bob's document changed";
        EXPECT_EQ(0, bob.Save());
      }
      {
        tsUserSession reader(ds, L"anna", L"secret");
        ASSERT_TRUE(reader.ok);
        EXPECT_TRUE(reader.doc.GetDTD()->FindElementByName(typeName)) << "the stored type went";
        EXPECT_EQ(headwords, Headword(reader, 100) + L"|" + Headword(reader, 200));
      }
      tSetScriptsDocument(&anna.doc);
      EXPECT_EQ(L"", anna.Run(L"local el = " + std::wstring(c.type) + L" " + call));
      EXPECT_FALSE(anna.doc.GetDTD()->FindElementByName(typeName)) << "anna's deletion did not run";
    }
  }
}

// Whether an entry is stored is the store's to know: its new mark tells
// the save to add the entry rather than change its row. A script clears
// the mark of an entry not stored yet (one it inserted, one added in a
// dialog) or sets it on a stored one only to be refused, the mark as it
// was: anna's new entries are stored and found by a second session, entry
// 100 stays one entry; bob, who may add entries but not edit them, does
// not edit a stored entry by calling it new. An entry in no document
// takes the mark freely, and setting the mark an entry has changes nothing.
TEST_F(SQLiteSharedStoreRights, AnEntrysNewMarkIsTheStoresToKnow) {
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|n_";
  ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
  ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L"301"));
  tcServiceDoubles doubles;
  {
    Session anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    // Added as the window adds one.
    auto* typed = static_cast<tcEntry*>(anna.doc.AllocateElementByID(4));
    ASSERT_TRUE(typed);
    typed->SetLemmaSign(L"typed");
    typed->SetNew(true);
    typed->SetChanged(true, false);
    anna.doc.GetSection(0)->InsertEntry(typed);
    const std::wstring refusal = L"'SetNew' refused";
    for (const std::wstring& script :
         {std::wstring(L"local e = tolua.cast(g_pDoc:AllocateElementByID(4), 'tcEntry') e:SetLemmaSign('scripted')"
          L" g_pDoc:GetSection(0):InsertEntry(e) e:SetNew(false, false)"),
          L"E(" + std::to_wstring(typed->GetID()) + L"):SetNew(false, false)", std::wstring(L"E(100):SetNew(true, false)")}) {
      SCOPED_TRACE(tToUTF8(script));
      const std::wstring outcome = anna.Run(script);
      EXPECT_NE(std::wstring::npos, outcome.find(refusal)) << tToUTF8(outcome);
    }
    EXPECT_TRUE(typed->IsNew());
    EXPECT_FALSE(anna.Entry(100)->IsNew());
    EXPECT_EQ(L"", anna.Run(L"local e = tcEntry:new() e:SetNew(true, false) e:SetNew(false, false) e:delete()"
                            L" E(100):SetNew(false, false) E(" + std::to_wstring(typed->GetID()) + L"):SetNew(true, false)"));
    EXPECT_EQ(0, anna.Save());
  }
  {
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    const std::wstring outcome = bob.Run(L"E(100):SetNew(true, false) E(100):SetLemmaSign('bobs') E(100):SetChanged(true, false)");
    EXPECT_NE(std::wstring::npos, outcome.find(L"'SetNew' refused")) << tToUTF8(outcome);
    EXPECT_FALSE(bob.Entry(100)->IsNew());
    EXPECT_EQ(0, bob.Save());
  }
  tsUserSession reader(ds, L"anna", L"secret");
  ASSERT_TRUE(reader.ok);
  for (const wchar_t* headword : {L"typed", L"scripted"})
    EXPECT_TRUE(reader.doc.GetSection(0)->EntryExists(headword)) << tToUTF8(headword) << " was not stored";
  EXPECT_EQ(L"bank", Headword(reader, 100));
  EXPECT_EQ(L"1", Scalar(ds, L"SELECT COUNT(*) FROM " + PrefixOf(ds) + L"entries WHERE node_id = 100"));
}

// A shared document's save deletes from the store the entries deleted
// since the last save: a script's ClearDeleted with any pending is refused
// (anna, with every right, would else lose her deletion untold: the entry
// gone from her window, still in the store for everyone), and her save
// deletes the entry. The document's time (SetTimestamp) and ClearDeleted
// with none pending store nothing and take no right: bob, who may neither
// edit the structure nor delete entries, runs them, his document is not
// marked, his save tells of nothing, and the store is as it was.
TEST_F(SQLiteSharedStoreRights, ForgettingTheDeletionsOrSettingTheTimeStoresNothing) {
  std::wstring ds;
  ASSERT_NO_FATAL_FAILURE(WithoutStructureRight(L"t_", ds));
  ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L"100,302"));
  tcServiceDoubles doubles;
  int64_t stamp = 0, set = 0;
  {
    Session anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    const std::wstring outcome = anna.Run(L"g_pDoc:DeleteTreeFromDoc(E(101)) g_pDoc:ClearDeleted()");
    EXPECT_NE(std::wstring::npos, outcome.find(L"'ClearDeleted' refused: the entries deleted since the last save"))
        << tToUTF8(outcome);
    EXPECT_EQ(1, anna.doc.GetNumDeleted());
    EXPECT_EQ(0, anna.Save());
  }
  {
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    EXPECT_EQ(L"(none)", Headword(bob, 101)) << "anna's deletion is stored";
    stamp = bob.doc.GetTimestamp();
    ASSERT_NE(0, stamp);
    EXPECT_EQ(L"ok", bob.Run(L"g_pDoc:SetTimestamp(tGetChangedTimestamp(E(100))) g_pDoc:ClearDeleted() return 'ok'"));
    EXPECT_NE(stamp, bob.doc.GetTimestamp());
    set = bob.doc.GetTimestamp();
    EXPECT_FALSE(tHoldsUnsavedChanges(&bob.doc));
    EXPECT_FALSE(bob.doc.IsDirty());
    doubles.messages->shown.clear();
    EXPECT_EQ(0, bob.Save());
    for (const auto& m : doubles.messages->shown) ADD_FAILURE() << "bob was told: " << tToUTF8(m.text);
  }
  tsUserSession reader(ds, L"anna", L"secret");
  ASSERT_TRUE(reader.ok);
  // The time bob's script set is his session's alone; his save, which
  // writes nothing, may still stamp the store with its own time, never an
  // earlier one.
  EXPECT_NE(set, reader.doc.GetTimestamp()) << "the document's time in the store";
  EXPECT_GE(reader.doc.GetTimestamp(), stamp);
  EXPECT_EQ(L"(none)", Headword(reader, 101));
}

// A field a script adds to an element type of the shared termbase goes as
// the structure editor adds one: with the right to edit the structure, and
// no entry checked out where the field gives no node a value, so an entry
// bob holds in his open session keeps nobody from adding it. A default
// every node of the type would take changes the entries: each is checked
// out first, and one held elsewhere refuses the call with the script told
// who holds it, and nothing changes. bob, without the right, is refused.
TEST_F(SQLiteSharedStoreRights, AFieldAddedByAScriptGoesAsTheStructureEditorAddsIt) {
  const struct {
    const char* what;
    bool byAnna;
    const wchar_t* call;
    const wchar_t* outcome;  // the start of the script's answer
    bool stored;
  } cases[] = {
      {"anna, a field without a default", true, L"tAddAttribute(g_pDoc, E(100):GetElement(), 'Bobs', 0, 0, '')",
       L"Bobs", true},
      {"anna, an implied field", true,
       L"tAddAttribute(g_pDoc, E(100):GetElement(), 'Bobs', ATTR_CDATA, ATTRDEF_IMPLIED, 'x')", L"Bobs", true},
      {"anna, a default every entry takes", true,
       L"tAddAttribute(g_pDoc, E(100):GetElement(), 'Bobs', ATTR_CDATA, ATTRDEF_VALUE, 'x')",
       L"error: main:2: 'tAddAttribute' refused: \u201Cbank\u201D is checked out by bob", false},
      {"bob", false, L"tAddAttribute(g_pDoc, E(100):GetElement(), 'Bobs', 0, 0, '')",
       L"error: main:2: 'tAddAttribute' refused: Your user account may not edit the structure", false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    std::wstring ds;
    ASSERT_NO_FATAL_FAILURE(WithoutStructureRight(L"f" + std::to_wstring(i) + L"_", ds));
    tcServiceDoubles doubles;
    // bob holds entry 101 in his session, open throughout.
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    tcCheckout held;
    teChangedStatus changed = CHANGED_NONE;
    ASSERT_TRUE(bob.io.RequestCheckout(bob.Entry(101), held, changed));
    {
      std::unique_ptr<Session> anna;
      if (c.byAnna) {
        tSetScriptsDocument(nullptr);
        anna = std::make_unique<Session>(ds, L"anna", L"secret");
        ASSERT_TRUE(anna->ok);
      }
      Session& s = c.byAnna ? *anna : bob;
      const std::wstring outcome = s.Run(L"local a = " + std::wstring(c.call) + L" return a and a:GetName() or 'nil'");
      EXPECT_EQ(0u, outcome.find(c.outcome)) << tToUTF8(outcome);
      EXPECT_EQ(c.stored, s.doc.m_cStructureChanged != 0);
      if (c.byAnna) EXPECT_EQ(0, s.Save());
    }
    tSetScriptsDocument(nullptr);
    tsUserSession reader(ds, L"anna", L"secret");
    ASSERT_TRUE(reader.ok);
    const tcElement* lemma = reader.doc.GetDTD()->GetElementByID(4);
    ASSERT_TRUE(lemma);
    EXPECT_EQ(c.stored, lemma->FindAttributeByName(L"Bobs") != nullptr);
    if (c.stored) EXPECT_EQ(L"", FieldOf(reader, 101, L"Bobs")) << "bob's entry took no value";
  }
}

// What the store holds of the document, table by table, each table's rows
// sorted (the users without whether they are logged on; the info row's
// stamps, the check-outs and the sessions left out: they are the sessions'
// own, as is the next node ID, which a session claims IDs from for the
// nodes it makes).
std::wstring StoreText(const std::wstring& ds) {
  std::wstring prefix, error;
  auto db = dbtest::ConnectionOf(ds, prefix, error);
  if (!db) return L"unread: " + error;
  std::wstring out;
  for (const wchar_t* table :
       {L"blocks", L"sortorders", L"specialtypes", L"elements", L"attributes", L"relations", L"entities", L"lists",
        L"listitems", L"reference_types", L"reference_labelsets", L"reference_labels", L"stylesets", L"styles",
        L"styles_order", L"styles_autonumber", L"styles_masks", L"labelsets", L"labels", L"document", L"sections",
        L"entries", L"tree", L"properties", L"users"}) {
    const std::wstring columns =
        std::wstring(table) == L"users" ? L"user_id, name, pass, fullname, description, permissions, fieldpermissions, deleted" : L"*";
    std::vector<std::wstring> rows;
    if (!db->ExecSql(L"SELECT " + columns + L" FROM " + prefix + table)) return L"unread: " + std::wstring(table);
    while (db->GetNext()) {
      std::wstring row;
      tsDbValue v;
      for (int c = 0; c < 64 && db->GetData(c, DBCOL_TEXT, v); ++c) row += (v.isNull ? L"NULL" : v.text) + L"|";
      rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    out += std::wstring(table) + L":\n";
    for (const std::wstring& r : rows) out += L"  " + r + L"\n";
  }
  db->RollbackTrans();
  return out;
}

// The entries a session's document holds by ID (every section's).
std::set<uint32_t> EntryIDsOf(const tcDocument& doc) {
  std::set<uint32_t> ids;
  for (int i = 0; i < doc.GetNumSections(); ++i)
    for (int j = 0; j < doc.GetSection(i)->GetNumEntries(); ++j) ids.insert(doc.GetSection(i)->GetEntry(j)->GetID());
  return ids;
}

// The values of the fields the user may not edit (the headwords, the parts
// of speech and the senses' notes) of every node of the document, a line
// each ("110 Sense/Note=geography"), sorted.
std::wstring LockedFieldValuesText(const tcDocument& doc) {
  static const std::set<std::wstring> locked = {L"Lemma/LemmaSign", L"Lemma/POS", L"Sense/Note"};
  std::vector<std::wstring> lines;
  std::function<void(const tcNode*)> walk = [&](const tcNode* n) {
    if (const tcElement* el = n->GetElement())
      for (int i = 0; i < el->GetNumAttributes(); ++i) {
        const tcAttribute* a = el->GetAttribute(i);
        const std::wstring field = el->GetName() + L"/" + a->GetName();
        const std::wstring v = n->GetAttributeS(a);
        if (locked.count(field) && !v.empty()) lines.push_back(std::to_wstring(n->GetID()) + L" " + field + L"=" + v);
      }
    for (int i = 0; i < n->GetNumChildren(); ++i) walk(n->GetChild(i));
  };
  if (const tcNode* root = doc.GetDocumentRoot()) walk(root);
  std::sort(lines.begin(), lines.end());
  std::wstring text;
  for (const std::wstring& l : lines) text += l + L"\n";
  return text;
}

// The fixture's entries, each as its XML (or as gone).
const uint32_t kFixtureEntries[] = {100u, 101u, 102u, 200u};
std::wstring EntriesText(tsUserSession& s) {
  std::wstring text;
  for (const uint32_t id : kFixtureEntries) {
    tcEntry* e = s.Entry(id);
    text += std::to_wstring(id) + L": " + (e ? e->GenerateXML() : L"(gone)") + L"\n";
  }
  return text;
}

// What a second session reads of the store: the fixture's entries, or the
// values of the fields the user may not edit (every entry read whole).
std::wstring StoredEntriesText(const std::wstring& ds, bool fields) {
  tsUserSession reader(ds, L"anna", L"secret");
  if (!reader.ok) return L"unread";
  bool invalidated = false;
  for (const uint32_t id : EntryIDsOf(reader.doc))
    if (!reader.io.LoadEntry(reader.Entry(id), invalidated)) return L"unread: entry " + std::to_wstring(id);
  return fields ? LockedFieldValuesText(reader.doc) : EntriesText(reader);
}

// A call of each script method the registry declares as one that changes
// what a shared termbase stores (the rows flagged with the right they take:
// structure=, modify, field=, fieldat=, child=, or whose call asks for one:
// tlRequire...Right, tlRequestModifyOf), and of every other method of the
// document's parts and of the functions on them that is no reader by its
// name, walked in the declaration files, on a part of the document its
// class names (an argument of each kind: a number, a text, a part of the
// document of the class asked for). bob opens the database as a read-only
// user (no right to edit the structure, manage users, add, edit or delete
// entries) and then as a user who may do all but edit the structure: each
// call (to the second, each that takes the structure right) is refused, or
// finds nothing to change with those arguments (his document as it was,
// not marked changed), and after his save a second session reads the
// store as it was, table by table. Then each call that takes no structure
// right, for a user who may edit none of the headwords, parts of speech
// and senses' notes (refused, or none of their values changed, in his
// document and in the store after his save), and for one with every right
// whose entries anna's session holds (refused naming her, or the entries
// as they were, in his document and in the store). The reader and the
// user of few field rights again, each with every right when he opened
// the document and demoted by anna's session after (his copy of the users
// in memory still grants everything): judged by the rights as stored, the
// same calls are refused. A method declared later, or of a class
// no part stands for here, fails the test until it is placed or judged.
void EveryDeclaredChangeIsRefusedWithoutItsRight(const std::function<std::wstring(const std::wstring& prefix)>& source) {
  const std::vector<tsDeclaredChange> changes = CalledChanges();
  ASSERT_GT(changes.size(), 200u) << "the declarations were not found";
  const ScopedFixtureSort sorts;
  ASSERT_TRUE(sorts.registered);
  // What a call may not change unrefused: anything the document holds (and
  // marks as changed), the values of the fields the user may not edit, or
  // the entries another session holds.
  enum teJudged { kWhole, kFields, kHeld };
  const struct {
    const char* who;
    const wchar_t* lacking;
    const wchar_t* fieldRights;  // (null: every field his)
    bool structureOnly;          // only the structure= rows are his to be refused
    teJudged judged;
    // Taken from him by anna's session after he opened the document (his
    // copy of the users in memory still grants them): the privileges he
    // lacks then, and his field rights then (null: none taken).
    const wchar_t* demotedTo = nullptr;
    const wchar_t* demotedFieldRights = nullptr;
  } users[] = {
      {"a read-only user", L"100,200,300,301,302", nullptr, false, kWhole},
      {"a user without the structure right", L"100", nullptr, true, kWhole},
      // The headwords, parts of speech and the senses' notes shown to him,
      // none his to edit; nor may he delete entries (a deletion takes that
      // right alone, with the fields of what goes, as in the window). The
      // homonym numbers are his: the program renumbers them after a change
      // of the headwords or a deletion, whoever may edit them, as the
      // window does.
      {"a user who may edit no field but the homonym numbers", L"100,302", L"4:1:2;4:7:2;5:3:2", false, kFields},
      // Every right his, every entry checked out by anna's session.
      {"a user whose entries another session holds", L"", nullptr, false, kHeld},
      // The same users, their rights taken by anna's session only after
      // bob opened the document.
      {"a user demoted to a reader by another session", L"", nullptr, false, kWhole, L"100,200,300,301,302"},
      {"a user whose field rights another session took", L"", nullptr, false, kFields, L"100,302",
       L"4:1:2;4:7:2;5:3:2"},
  };
  for (size_t u = 0; u < std::size(users); ++u) {
    SCOPED_TRACE(users[u].who);
    const teJudged judged = users[u].judged;
    const std::wstring ds = source(L"w" + std::to_wstring(u) + L"_");
    ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
    ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, users[u].lacking));
    if (users[u].fieldRights) ASSERT_NO_FATAL_FAILURE(dbtest::SetFieldRights(ds, 2, users[u].fieldRights));
    std::wstring before = judged == kWhole ? StoreText(ds) : StoredEntriesText(ds, judged == kFields);
    ASSERT_EQ(std::wstring::npos, before.find(L"unread")) << tToUTF8(before);
    std::unique_ptr<tsUserSession> holder;
    if (judged == kHeld) {
      holder = std::make_unique<tsUserSession>(ds, L"anna", L"secret");
      ASSERT_TRUE(holder->ok);
      for (const uint32_t id : kFixtureEntries) {
        tcCheckout status;
        teChangedStatus changed = CHANGED_NONE;
        ASSERT_TRUE(holder->io.RequestCheckout(holder->Entry(id), status, changed)) << id;
      }
    }
    tcServiceDoubles doubles;
    {
      Session bob(ds, L"bob", L"pw");
      ASSERT_TRUE(bob.ok);
      bool invalidated = false;
      for (const uint32_t id : kFixtureEntries) ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(id), invalidated)) << id;
      if (users[u].demotedTo) {
        {
          tsUserSession anna(ds, L"anna", L"secret");
          ASSERT_TRUE(anna.ok);
          tcUser* his = anna.doc.GetUserManager()->FindUserByName(L"bob");
          ASSERT_TRUE(his && his->SetPermissionsText(users[u].demotedTo));
          if (users[u].demotedFieldRights) ASSERT_TRUE(his->SetFieldRightsText(users[u].demotedFieldRights));
          anna.doc.m_cUsersChanged = 1;
          std::vector<tcEntry*> saved;
          ASSERT_EQ(0, anna.io.Save(saved));
        }
        ASSERT_TRUE(tUserHasPrivilege(PRIV_EDITENTRIES, &bob.doc)) << "bob's session read the users again";
        before = judged == kWhole ? StoreText(ds) : StoredEntriesText(ds, judged == kFields);
      }
      ASSERT_EQ(L"", bob.Run(std::wstring(tFromUTF8(kParts)) + L"for k, v in pairs(P) do assert(v, k) end"));
      // (A demoted user's copy of the users may take the stored rows as a
      // call reads the store again, tRequestLoad: that is no change of his.)
      const auto text = [&] {
        std::wstring t =
            judged == kWhole ? DocumentText(bob.doc) : judged == kFields ? LockedFieldValuesText(bob.doc) : EntriesText(bob);
        if (users[u].demotedTo) t = std::regex_replace(t, std::wregex(L"(^|\n)user [^\n]*"), L"$1");
        return t;
      };
      size_t called = 0, refusedCalls = 0;
      std::wstring held = text();
      bool wasUnsaved = false;
      for (const tsDeclaredChange& c : changes) {
        if (users[u].structureOnly ? !c.structure : judged != kWhole && c.structure) continue;
        ++called;
        const std::wstring outcome = bob.Run(tFromUTF8(kParts) + tFromUTF8(c.call));
        // Refused, or run where it finds nothing to change (a node that is
        // not the part's child, an index past the end). (A user who may
        // change other parts marks his document changed by them.)
        const std::wstring now = text();
        const bool unsaved = judged == kWhole && tHoldsUnsavedChanges(&bob.doc);
        if (outcome.find(L"refused") == std::wstring::npos && (now != held || (unsaved && !wasUnsaved)))
          ADD_FAILURE() << c.where << ": " << c.call << " changed bob's document unrefused"
                        << (now != held ? "" : " (marked it changed)") << ": " << tToUTF8(outcome)
                        << tToUTF8(LinesChanged(held, now));
        // Refused a change of an entry anna holds, he is told that she does.
        const size_t entryRefused = outcome.find(L"modification of entry ");
        if (judged == kHeld && entryRefused != std::wstring::npos &&
            outcome.find(L" refused: \u201C", entryRefused) == std::wstring::npos)
          ADD_FAILURE() << c.where << ": " << c.call << " was refused without naming who holds the entry: "
                        << tToUTF8(outcome);
        refusedCalls += judged == kHeld ? outcome.find(L"is checked out by anna") != std::wstring::npos
                                        : outcome.find(L"refused") != std::wstring::npos;
        held = now;
        wasUnsaved = unsaved;
      }
      EXPECT_GT(called, 100u);
      // (Of the rows that change an entry, many are refused for the check-out.)
      EXPECT_GT(refusedCalls, judged == kWhole ? 200u : judged == kFields ? 20u : 50u);
      EXPECT_EQ(0, bob.Save());
      for (const std::wstring& e : bob.io.GetSaveErrors()) ADD_FAILURE() << "save error: " << tToUTF8(e);
    }
    holder.reset();
    const std::wstring after = judged == kWhole ? StoreText(ds) : StoredEntriesText(ds, judged == kFields);
    EXPECT_EQ(before, after) << "the store changed: " << tToUTF8(LinesChanged(before, after));
  }
}

TEST_F(SQLiteSharedStoreRights, EveryDeclaredChangeIsRefusedWithoutItsRight) {
  EveryDeclaredChangeIsRefusedWithoutItsRight(
      [&](const std::wstring& prefix) { return L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|" + prefix; });
}

TEST_F(PostgreSQLSharedStoreRights, EveryDeclaredChangeIsRefusedWithoutItsRight) {
  EveryDeclaredChangeIsRefusedWithoutItsRight([](const std::wstring& prefix) { return L"NomyraTest|" + prefix; });
}

TEST_F(MariaDbSharedStoreRights, EveryDeclaredChangeIsRefusedWithoutItsRight) {
  EveryDeclaredChangeIsRefusedWithoutItsRight([](const std::wstring& prefix) { return Source(prefix); });
}

// One program session's open of a local Nomyra file, its scripts working
// on its document: the file read whole, the user logged on where one is
// named (as the window's logon does after the load), the document's entries
// asked for through its check-out controller as the window's are.
struct LocalSession {
  LocalSession(const std::wstring& path, const wchar_t* user, const wchar_t* password) {
    io.AttachDoc(&doc);
    if (io.OpenDatasource(path) > 0) {
      int step = 0, r = 0;
      do r = io.LoadDictionary(step);
      while (r > 0);
      ok = r == 0 && (!user || doc.GetUserManager()->Logon(user, password));
    }
    tSetScriptsDocument(&doc);
  }
  ~LocalSession() {
    tSetScriptsDocument(nullptr);
    doc.SetModifyGate(nullptr);
    io.DetachDoc();
  }
  LocalSession(const LocalSession&) = delete;
  LocalSession& operator=(const LocalSession&) = delete;
  std::wstring Run(const std::wstring& script) {
    std::wstring result;
    return tLuaExecuteScriptFromString(kFind + script, result, "main", 0) ? L"error: " + result : result;
  }
  std::wstring SaveErrors() const {
    std::wstring all;
    for (const std::wstring& e : io.GetSaveErrors()) all += e + L"\n";
    return all;
  }
  tcDocument doc;
  tcHalvorFile io;
  tcCheckoutControllerIO gate{&doc, &io};
  bool ok = false;
};

// What a session that opens the file reads of it (no one logged on: every
// right, every field shown).
std::wstring LocalFileText(const std::wstring& path) {
  LocalSession reader(path, nullptr, nullptr);
  if (reader.ok) return DocumentText(reader.doc);
  std::wstring why = L"unread";
  for (const std::wstring& e : reader.io.GetLoadErrors()) why += L": " + e;
  return why;
}

// The fixture's document as a local Nomyra file at path, with its users and
// their rights: bob lacking those given (written from the database ds).
void WriteLocalFixture(const std::wstring& ds, const std::wstring& path, const wchar_t* lacking) {
  ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
  ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, lacking));
  tsUserSession anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.ok);
  bool invalidated = false;
  for (const uint32_t id : kFixtureEntries) ASSERT_TRUE(anna.io.LoadEntry(anna.Entry(id), invalidated)) << id;
  anna.doc.GetUserManager()->Logoff();
  std::wstring error;
  ASSERT_TRUE(tHalvorFileSave(anna.doc, path, error)) << tToUTF8(error);
}

void SQLiteSharedStoreRights::LocalFixture(const std::wstring& prefix, const std::wstring& path,
                                           const wchar_t* lacking, std::vector<tsDeclaredChange>& changes) {
  changes = CalledChanges();
  ASSERT_GT(changes.size(), 200u) << "the declarations were not found";
  ASSERT_NO_FATAL_FAILURE(WriteLocalFixture(StoreAt()(prefix), path, lacking));
}

// The declared changes of the tables above on a local Nomyra file of the
// fixture, whose user management stores bob as a read-only user (no right
// to edit the structure, manage users, add, edit or delete entries): each
// call is refused, or finds nothing to change with those arguments (his
// document as it was, not marked changed), as on a database; his save then
// writes the document as it was, and the file read again holds what it
// held. A method declared later with no rule that refuses him fails here
// too.
TEST_F(SQLiteSharedStoreRights, EveryDeclaredChangeIsRefusedToAReaderOfALocalFile) {
  const ScopedFixtureSort sorts;
  ASSERT_TRUE(sorts.registered);
  std::vector<tsDeclaredChange> changes;
  const std::wstring path = m_dir.wpath() + L"/doc.nomyra";
  ASSERT_NO_FATAL_FAILURE(LocalFixture(L"l_", path, L"100,200,300,301,302", changes));
  const std::wstring before = LocalFileText(path);
  ASSERT_EQ(std::wstring::npos, before.find(L"unread")) << tToUTF8(before);
  tcServiceDoubles doubles;
  {
    LocalSession bob(path, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    ASSERT_EQ(L"", bob.Run(std::wstring(tFromUTF8(kParts)) + L"for k, v in pairs(P) do assert(v, k) end"));
    std::wstring held = DocumentText(bob.doc);
    size_t refused = 0;
    bool wasUnsaved = false;
    for (const tsDeclaredChange& c : changes) {
      const std::wstring outcome = bob.Run(tFromUTF8(kParts) + tFromUTF8(c.call));
      const std::wstring now = DocumentText(bob.doc);
      const bool unsaved = tHoldsUnsavedChanges(&bob.doc);
      const bool wasRefused = outcome.find(L"refused") != std::wstring::npos;
      refused += wasRefused;
      if (!wasRefused && (now != held || (unsaved && !wasUnsaved)))
        ADD_FAILURE() << c.where << ": " << c.call << " changed bob's local document unrefused"
                      << (now != held ? "" : " (marked it changed)") << ": " << tToUTF8(outcome)
                      << tToUTF8(LinesChanged(held, now));
      held = now;
      wasUnsaved = unsaved;
    }
    EXPECT_GT(refused, 200u);
    std::vector<tcEntry*> saved;
    EXPECT_EQ(0, bob.io.Save(saved)) << tToUTF8(bob.SaveErrors());
  }
  const std::wstring after = LocalFileText(path);
  EXPECT_EQ(before, after) << "the file changed: " << tToUTF8(LinesChanged(before, after));
}

// A local file another program has open is opened read only: its copy here
// may change as its window lets the user (to keep under another name), but
// nothing writes the file. A user of every right runs every declared change
// on it; then his script's save and Save As onto the file's own name are
// refused with the reason (the file is open elsewhere, save it under another
// name), and the file holds what it held. Save As under another name writes
// the copy there and still leaves the file as it is.
TEST_F(SQLiteSharedStoreRights, NoScriptWritesALocalFileOpenedReadOnly) {
  const ScopedFixtureSort sorts;
  ASSERT_TRUE(sorts.registered);
  std::vector<tsDeclaredChange> changes;
  const std::wstring path = m_dir.wpath() + L"/held.nomyra";
  ASSERT_NO_FATAL_FAILURE(LocalFixture(L"h_", path, L"", changes));
  // A live process of this host (process 1 always runs) holds the file.
  const std::string lock = tToUTF8(tcDocumentLock::LockPathFor(path));
  testsupport::WriteFile(lock, tToUTF8(tcDocumentLock::Self().sHost) + "\n1\nsomeone\n");
  const std::string bytes = testsupport::ReadFile(tToUTF8(path));
  ASSERT_FALSE(bytes.empty());
  tcServiceDoubles doubles;
  {
    LocalSession bob(path, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    ASSERT_TRUE(bob.io.IsReadOnly());
    for (const tsDeclaredChange& c : changes) bob.Run(tFromUTF8(kParts) + tFromUTF8(c.call));
    bob.io.ClearSaveErrors();
    tcIO* const previous = tApp()->GetCurrentIO();
    tApp()->AppSetIO(&bob.io);
    const std::wstring outcome =
        bob.Run(L"local io = tApp():GetCurrentIO() return io:Save(vector_tcEntry__()) .. ' ' .. io:SaveAs('" + path +
                L"', nil, true)");
    EXPECT_EQ(L"-1 -1", outcome);
    EXPECT_NE(std::wstring::npos, bob.SaveErrors().find(L"read-only")) << tToUTF8(bob.SaveErrors());
    EXPECT_EQ(bytes, testsupport::ReadFile(tToUTF8(path))) << "the file opened read only was written";
    const std::wstring copy = m_dir.wpath() + L"/copy.nomyra";
    EXPECT_EQ(L"0", bob.Run(L"return tApp():GetCurrentIO():SaveAs('" + copy + L"')"));
    tApp()->AppSetIO(previous);
    const std::wstring copied = LocalFileText(copy);
    EXPECT_EQ(std::wstring::npos, copied.find(L"unread")) << tToUTF8(copied);
  }
  EXPECT_EQ(bytes, testsupport::ReadFile(tToUTF8(path))) << "the file opened read only was written";
  std::filesystem::remove(lock);
}

// The rows the store keeps of the entries, by ID.
std::set<uint32_t> StoredEntryIDs(const std::wstring& ds) {
  std::wstring prefix, error;
  auto db = dbtest::ConnectionOf(ds, prefix, error);
  std::set<uint32_t> ids;
  EXPECT_TRUE(db && db->ExecSql(L"SELECT node_id FROM " + prefix + L"entries WHERE deleted = 0")) << tToUTF8(error);
  tsDbValue v;
  while (db && db->GetNext())
    if (db->GetData(0, DBCOL_INTEGER, v)) ids.insert(static_cast<uint32_t>(v.i));
  if (db) db->RollbackTrans();
  return ids;
}

// What a session holds of its document beside the entries: the structure
// and styles as the structure file writes them, the style sets, blocks and
// properties, the sort methods, and the root's and the sections' own
// records (their tags and fields) in their order.
std::wstring RecordText(tcDocument& doc) {
  std::wstring text = StructureText(doc);
  const std::wstring root = doc.GetDocumentRoot() ? doc.GetDocumentRoot()->GenerateXML() : std::wstring();
  text += root.substr(0, root.find(L'>')) + L"\n";
  for (int i = 0; i < doc.GetNumSections(); ++i) {
    const std::wstring xml = doc.GetSection(i)->GenerateXML();
    text += xml.substr(0, xml.find(L'>')) + L"\n";
  }
  return text;
}

std::string IDsText(const std::set<uint32_t>& ids) {
  std::string out;
  for (uint32_t id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
  return out;
}

// Every declared call of the table above, for a user who may edit entries
// and add them but not delete them, and for one who may edit and delete
// them but not add any (neither may edit the structure): each call on a
// fresh session of the unchanged store, on the document's parts and again
// with an entry standing for the node and entry arguments. A call that
// takes an entry out of bob's document (or gives it one, an ID it did not
// hold) without his right is refused at the call, and after his save the
// store holds the entries his rights say; a second session reads them
// back at the end. Since neither may edit the structure, no call changes
// what the document holds beside its entries unrefused either (the
// structure, styles, properties, sort methods, the root's and sections'
// records), whatever right the table above finds it refused for.
TEST_F(SQLiteSharedStoreRights, NoCallTakesAnEntryOutOrInWithoutTheRight) {
  const struct {
    const char* who;
    const wchar_t* lacking;
    bool mayAdd;
  } users[] = {{"a user who may not delete entries", L"100,302", true},
               {"a user who may not add entries", L"100,300", false}};
  const std::vector<tsDeclaredChange> changes = CalledChanges();
  ASSERT_GT(changes.size(), 200u) << "the declarations were not found";
  const ScopedFixtureSort sorts;
  ASSERT_TRUE(sorts.registered);
  // The parts as they are, and an entry for a node, an entry and a list of
  // entries (of the other section).
  const char* const standIns[] = {"",
                                  "P.tcNode = E(101) P.tcEntry = E(101) P.vector_tcEntry__:push_back(E(101))"
                                  " P.tcLanguage = g_pDoc:GetSection(1) "};
  for (size_t u = 0; u < std::size(users); ++u) {
    SCOPED_TRACE(users[u].who);
    // A store of the fixture under a prefix of its own (the next one
    // after a call changed it).
    int stores = 0;
    std::wstring ds;
    auto fresh = [&] {
      ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|e" + std::to_wstring(u) + L"_" +
           std::to_wstring(stores++) + L"_";
      dbtest::WriteFixture(ds);
      dbtest::SetLackingPrivileges(ds, 2, users[u].lacking);
    };
    ASSERT_NO_FATAL_FAILURE(fresh());
    const std::set<uint32_t> stored = StoredEntryIDs(ds);
    ASSERT_EQ("100,101,102,200", IDsText(stored));
    const std::wstring fixture = StoreText(ds);
    // An entry the store lost or gained against the user's rights.
    auto wrong = [&](const std::set<uint32_t>& before, const std::set<uint32_t>& after) {
      if (users[u].mayAdd) return !std::includes(after.begin(), after.end(), before.begin(), before.end());
      return !std::includes(before.begin(), before.end(), after.begin(), after.end());
    };
    size_t refused = 0;
    for (const char* standIn : standIns) {
      for (const tsDeclaredChange& c : changes) {
        // The stand-ins matter to the calls that take them.
        if (*standIn && !std::regex_search(c.call, std::regex(R"(P\.(tcNode|tcEntry|vector_tcEntry__|tcLanguage)\b)")))
          continue;
        tcServiceDoubles doubles;
        Session bob(ds, L"bob", L"pw");
        ASSERT_TRUE(bob.ok);
        bool invalidated = false;
        for (const uint32_t id : {100u, 101u, 102u, 200u}) ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(id), invalidated));
        const std::set<uint32_t> before = EntryIDsOf(bob.doc);
        const std::wstring record = RecordText(bob.doc);
        const std::wstring outcome = bob.Run(tFromUTF8(kParts) + tFromUTF8(standIn) + tFromUTF8(c.call));
        ASSERT_EQ(std::wstring::npos, outcome.find(L"main:2:")) << "the parts were not there: " << tToUTF8(outcome);
        const std::set<uint32_t> after = EntryIDsOf(bob.doc);
        const bool wasRefused = outcome.find(L"refused") != std::wstring::npos;
        refused += wasRefused;
        if (!wasRefused && wrong(before, after))
          ADD_FAILURE() << standIn << c.call << " took bob's document from " << IDsText(before) << " to "
                        << IDsText(after) << " unrefused: " << tToUTF8(outcome);
        // Neither may change the structure, the styles or the record.
        const std::wstring recordNow = RecordText(bob.doc);
        if (!wasRefused && recordNow != record)
          ADD_FAILURE() << standIn << c.call << " changed what bob's document holds beside its entries unrefused:"
                        << tToUTF8(LinesChanged(record, recordNow));
        // A session whose entries changed saves: what the store keeps.
        if (after == before) continue;
        bob.Save();
        const std::set<uint32_t> now = StoredEntryIDs(ds);
        if (wrong(stored, now))
          ADD_FAILURE() << standIn << c.call << " left the store with " << IDsText(now) << " after bob's save";
        // A change his rights allow stored: the next call starts from the
        // fixture again.
        if (now != stored || StoreText(ds) != fixture) ASSERT_NO_FATAL_FAILURE(fresh());
      }
    }
    EXPECT_GT(refused, 50u);
    tsUserSession reader(ds, L"anna", L"secret");
    ASSERT_TRUE(reader.ok);
    EXPECT_EQ("100,101,102,200", IDsText(EntryIDsOf(reader.doc)));
  }
}

// The sections and the root are the document's record, and what they hold
// its entries: a script's change of them through the node methods takes
// what the windows' changes of them take. A section moved or swapped, a
// node put under the root, or a section taking another element, takes the
// right to edit the structure; an entry put into a section the right to
// add entries (brought from another section, the right to delete it there
// too), a swap of two entries the right to edit them, markup parsed into a
// section the right to add entries and to delete those it replaces; text
// has no place under either, nor a node inside an entry under a section. Each call on a fresh session: refused, bob's
// document is as it was and, after his save, so is the store; let through,
// it is refused nothing.
TEST_F(SQLiteSharedStoreRights, TheSectionsAndTheRootChangeWithTheRightsOfWhatTheyHold) {
  using namespace recordrefusals;
  const wchar_t* const lacking[kUsers] = {L"100,200,300,301,302", L"100", L"100,302", L"100,300"};
  const char* const who[kUsers] = {"a read-only user", "a user without the structure right",
                                   "a user who may not delete entries", "a user who may not add entries"};
  const std::string record = kRecord, del = kDelete, add = kAdd, text = kText;
  const std::string edit = "modification of entry 102 refused: your user account may not edit entries";
  const std::string root = "'ParseXML' refused: a dictionary root has no place for text";
  const std::string noSense = "'AutoAddRequiredChild' refused: a section has no place for Sense";
  const tsCase cases[] = {
      {"g_pDoc:GetSection(1):AddChildLast(E(101))", {del, "", del, add}},
      {"g_pDoc:GetSection(1):InsertChild(0, E(101))", {del, "", del, add}},
      {"local e = tolua.cast(g_pDoc:AllocateElementByID(4), 'tcEntry') g_pDoc:GetSection(0):AddChildLast(e)",
       {add, "", "", add}},
      {"g_pDoc:GetSection(0):MoveNodeDown()", {record, record, record, record}},
      {"g_pDoc:GetSection(1):MoveUpRel()", {record, record, record, record}},
      {"g_pDoc:GetDictionary():SwopChildren(0, 1)", {record, record, record, record}},
      {"g_pDoc:GetDictionary():AddChildLast(g_pDoc:GetSection(0))", {record, record, record, record}},
      {"g_pDoc:GetSection(0):SetElement(g_pDoc:GetSection(0):GetElement(), false)", {record, record, record, record}},
      {"g_pDoc:GetSection(0):SwopChildren(0, 1)", {edit, "", "", ""}},
      {"AutoAddRequiredChild(g_pDoc:GetSection(1), E(100):GetElement())", {add, "", "", add}},
      {"AutoAddRequiredChild(g_pDoc:GetSection(1), g_pDoc:GetDTD():GetElementByID(5))",
       {noSense, noSense, noSense, noSense}},
      {"g_pDoc:GetSection(0):ParseXML('<Lemma LemmaSign=\"new\"/>', g_pDoc)", {add, "", del, add}},
      {"g_pDoc:GetSection(0):ParseXML('bobs', g_pDoc, 3)", {text, text, text, text}},
      {"g_pDoc:GetDictionary():ParseXML('<!-- a note --> x', g_pDoc, 2)",
       {root, root, root, root}},
  };
  for (int u = 0; u < kUsers; ++u) {
    SCOPED_TRACE(who[u]);
    const std::wstring ds =
        L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|r" + std::to_wstring(u) + L"_";
    ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
    ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, lacking[u]));
    const std::wstring stored = StoreText(ds);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.script);
      tcServiceDoubles doubles;
      Session bob(ds, L"bob", L"pw");
      ASSERT_TRUE(bob.ok);
      bool invalidated = false;
      for (const uint32_t id : {100u, 101u, 102u, 200u}) ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(id), invalidated));
      const std::wstring held = DocumentText(bob.doc);
      const std::string outcome = tToUTF8(bob.Run(tFromUTF8(c.script)));
      if (c.expected[u].empty()) {
        EXPECT_EQ(std::string::npos, outcome.find("refused")) << outcome;
        continue;
      }
      EXPECT_NE(std::string::npos, outcome.find(c.expected[u])) << outcome;
      EXPECT_EQ(held, DocumentText(bob.doc)) << "bob's document changed";
      bob.Save();
      const std::wstring now = StoreText(ds);
      EXPECT_EQ(stored, now) << "the store changed: " << tToUTF8(LinesChanged(stored, now));
    }
    tsUserSession reader(ds, L"anna", L"secret");
    ASSERT_TRUE(reader.ok);
    EXPECT_EQ(L"English|German", SectionNames(reader));
    EXPECT_EQ("100,101,102,200", IDsText(EntryIDsOf(reader.doc)));
  }
}

// An entry a script builds outside the document is the script's own until
// it goes into a section: its changes are asked of no store, whatever the
// user may do, and no check-out is taken for it; its insertion takes the
// right to add entries.
TEST_F(SQLiteSharedStoreRights, AnEntryTheScriptBuildsIsItsOwnUntilInserted) {
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|own_";
  ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
  const std::wstring build =
      L"local e = tolua.cast(g_pDoc:AllocateElementByID(4), 'tcEntry') e:SetLemmaSign('mine')"
      L" e:SetAttributeSByID(4, 'noun') ";
  const std::wstring checkouts = L"SELECT COUNT(*) FROM own_checkouts";
  const std::wstring held = Scalar(ds, checkouts);
  for (const wchar_t* lacking : {L"100,200,300,301,302", L""}) {
    SCOPED_TRACE(tToUTF8(lacking));
    ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, lacking));
    tcServiceDoubles doubles;
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    EXPECT_EQ(L"mine", bob.Run(build + L"return e:GetLemmaSign()"));
    EXPECT_EQ(held, Scalar(ds, checkouts)) << "a check-out was taken for the script's own entry";
    const std::wstring inserted = bob.Run(build + L"g_pDoc:GetSection(0):InsertEntry(e) return 'in'");
    if (*lacking)
      EXPECT_NE(std::wstring::npos, inserted.find(L"may not add entries")) << tToUTF8(inserted);
    else
      EXPECT_EQ(L"in", inserted);
  }
}

// AutoAddRequiredChildren of a section or the root makes what the
// structure requires there, and takes what AutoAddRequiredChild takes for
// each: a section or root that requires a sense is refused it, whoever
// asks, before anything is made; with nothing to make, the call passes for
// a reader too. (The requirement is bob's session's alone, never saved.)
TEST_F(SQLiteSharedStoreRights, RequiredChildrenOfASectionOrTheRootTakeWhatEachChildTakes) {
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|req_";
  ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
  const std::string section = "'AutoAddRequiredChildren' refused: a section has no place for Sense";
  const std::string root = "'AutoAddRequiredChildren' refused: a dictionary root has no place for Sense";
  struct {
    const char* what;
    bool sectionRequiresSense, rootRequiresSense;
    const char* script;
    std::string refusal;  // empty: the call passes
  } const cases[] = {
      {"a section requiring nothing", false, false, "AutoAddRequiredChildren(g_pDoc:GetSection(1))", ""},
      {"the root requiring nothing more", false, false, "AutoAddRequiredChildren(g_pDoc:GetDictionary())", ""},
      {"a section requiring a sense", true, false, "AutoAddRequiredChildren(g_pDoc:GetSection(1))", section},
      {"the root requiring a sense", false, true, "AutoAddRequiredChildren(g_pDoc:GetDictionary())", root},
  };
  for (const wchar_t* lacking : {L"100,200,300,301,302", L""}) {
    ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, lacking));
    const std::wstring stored = StoreText(ds);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (*lacking ? ", a reader" : ", every right"));
      tcServiceDoubles doubles;
      Session bob(ds, L"bob", L"pw");
      ASSERT_TRUE(bob.ok);
      tcDTD* dtd = bob.doc.GetDTD();
      tcElement* sense = dtd->GetElementByID(5);
      ASSERT_TRUE(sense);
      if (c.sectionRequiresSense) ASSERT_TRUE(bob.doc.GetSection(1)->GetElement()->AddChildElement(sense, CHILD_ONE));
      if (c.rootRequiresSense) ASSERT_TRUE(bob.doc.GetDictionary()->GetElement()->AddChildElement(sense, CHILD_ONE));
      const std::wstring held = DocumentText(bob.doc);
      const std::string outcome = tToUTF8(bob.Run(tFromUTF8(c.script)));
      if (c.refusal.empty())
        EXPECT_EQ(std::string::npos, outcome.find("refused")) << outcome;
      else
        EXPECT_NE(std::string::npos, outcome.find(c.refusal)) << outcome;
      EXPECT_EQ(held, DocumentText(bob.doc)) << "bob's document changed";
      bob.Save();
      const std::wstring now = StoreText(ds);
      EXPECT_EQ(stored, now) << "the store changed: " << tToUTF8(LinesChanged(stored, now));
    }
  }
}

// An entry parsed into a section is stored as a new entry is, under an ID
// of its own: the markup's IDs, that of an entry not loaded in this session
// or of one the markup replaces, would have the save write over the other
// entry or a deleted one's row. A second session reads each back.
void AnEntryParsedIntoASectionIsStoredAsANewEntry(const std::function<std::wstring(const std::wstring& prefix)>& source) {
  struct {
    const char* what;
    const wchar_t* script;
    const wchar_t* ids;  // the entries' IDs a second session reads
  } const cases[] = {
      {"after the section's entries", L"local s = g_pDoc:GetSection(0) s:ParseXML('<Lemma LemmaSign=\"parsed\"/>',"
                                      L" g_pDoc, s:GetNumChildren())", L"100,101,102,200,"},
      {"naming an entry not loaded",
       L"local s = g_pDoc:GetSection(0) s:ParseXML('<Lemma id=\"200\" LemmaSign=\"parsed\"/>', g_pDoc,"
       L" s:GetNumChildren())", L"100,101,102,200,"},
      {"naming an entry it replaces",
       L"g_pDoc:GetSection(0):ParseXML('<Lemma id=\"102\" LemmaSign=\"parsed\"/>', g_pDoc, 0)", L"200,"},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring ds;
    ASSERT_NO_FATAL_FAILURE(FreshStoreOf(source, L"parsed" + std::to_wstring(round++) + L"_", L"", ds));
    std::wstring storedHeadword;
    {
      tsUserSession anna(ds, L"anna", L"secret");
      ASSERT_TRUE(anna.ok);
      storedHeadword = Headword(anna, 200);
    }
    tcServiceDoubles doubles;
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    bool invalidated = false;
    ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(102), invalidated));
    EXPECT_EQ(L"", bob.Run(c.script));
    ExpectSavedWholeBy(bob, doubles);
    tsUserSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    const tcLanguage* english = anna.doc.GetSection(0);
    std::wstring others, parsed;
    for (uint32_t id : EntryIDsOf(anna.doc)) {
      const tcEntry* e = anna.Entry(id);
      if (e->GetParent() == english && e->GetLemmaSignL() == L"parsed")
        parsed += std::to_wstring(id);
      else
        others += std::to_wstring(id) + L",";
    }
    EXPECT_FALSE(parsed.empty()) << "the parsed entry was not stored";
    EXPECT_EQ(c.ids, others);
    EXPECT_EQ(anna.doc.GetSection(1), tGetNodeSection(anna.Entry(200))) << "entry 200 was written over";
    EXPECT_EQ(storedHeadword, Headword(anna, 200));
  }
}

// Markup parsed into an entry names the IDs of its nodes: a node keeps the
// ID it names only where the entry held a node under it (its own, which
// the markup rewrites). The sense of an entry this session has not loaded,
// of one it has, or an ID the store has not handed out yet would have two
// nodes under one ID once saved (the first for another entry, the last for
// whoever the store hands it next): such nodes take new IDs. A second
// session reads both entries back.
void MarkupParsedIntoAnEntryTakesOverNoOtherNode(const std::function<std::wstring(const std::wstring& prefix)>& source) {
  struct {
    const char* what;
    uint32_t named;  // the ID the markup's sense names
    bool kept;       // the parsed sense keeps it
  } const cases[] = {
      {"the sense of an entry not loaded", 210, false},
      {"the sense of an entry loaded", 110, false},
      {"an ID the store has not handed out", 4900, false},
      {"the entry's own sense", 140, true},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring ds;
    ASSERT_NO_FATAL_FAILURE(FreshStoreOf(source, L"intoentry" + std::to_wstring(round++) + L"_", L"", ds));
    tcServiceDoubles doubles;
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    bool invalidated = false;
    for (const uint32_t id : {100u, 102u}) ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(id), invalidated));
    const std::wstring script = L"return E(102):ParseXML('<Sense id=\"" + std::to_wstring(c.named) +
                                L"\" Note=\"planted\">parsed</Sense>', g_pDoc, 0)";
    EXPECT_EQ(L"true", bob.Run(script));
    const tcNode* sense = bob.Entry(102)->GetChild(0);
    ASSERT_TRUE(sense);
    EXPECT_EQ(c.kept, sense->GetID() == c.named) << "the parsed sense took " << sense->GetID();
    ExpectSavedWholeBy(bob, doubles);

    tsUserSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    for (const uint32_t id : {100u, 102u, 200u}) ASSERT_TRUE(anna.io.LoadEntry(anna.Entry(id), invalidated));
    // The parsed sense in entry 102, each other entry's sense where it was.
    const tcNode* parsed = anna.Entry(102)->GetChild(0);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(L"parsed", parsed->GetText());
    EXPECT_EQ(c.kept, parsed->GetID() == c.named) << "stored under " << parsed->GetID();
    const tcNode* apfel = anna.Entry(200)->GetChild(0);
    ASSERT_TRUE(apfel);
    EXPECT_EQ(210u, apfel->GetID());
    EXPECT_EQ(L"Obst", apfel->GetText());
    EXPECT_EQ(110u, anna.Entry(100)->GetChild(0)->GetID());
    EXPECT_EQ(L"the side of a river", anna.Entry(100)->GetChild(0)->GetText());
    // A node of the store's next ID made now is the only one under it.
    if (!c.kept) {
      const uint32_t next = anna.doc.GetIDAssigner()->AssignID();
      EXPECT_NE(next, parsed->GetID()) << "the store hands out the parsed sense's ID again";
    }
  }
}

// Markup parsed into the root makes sections, and the entries in them are
// new entries as the new-entry command makes them: they take the right to
// add entries beside the right to edit the structure, are marked new, take
// their homonym numbers, are told to the windows (Evt_LemmaInserted) and
// are stored by the save under IDs of their own; a second session reads
// the section and its entries back.
void EntriesInSectionsParsedIntoTheRootAreNewEntries(const std::function<std::wstring(const std::wstring& prefix)>& source) {
  const wchar_t* const script =
      L"return g_pDoc:GetDictionary():ParseXML('<Section id=\"10\"><Lemma id=\"200\" "
      L"LemmaSign=\"malum\"><Sense id=\"210\">evil</Sense></Lemma><Lemma LemmaSign=\"malum\"><Sense>apple</Sense>"
      L"</Lemma></Section>', g_pDoc, 2)";
  struct {
    const char* who;
    const wchar_t* lacking;
    const char* refusal;  // null: stored
  } const cases[] = {
      {"a user who may not add entries", L"300", "may not add entries"},
      {"a user without the structure right", L"100", "may not edit the structure"},
      {"a user with every right", L"", nullptr},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    std::wstring ds;
    ASSERT_NO_FATAL_FAILURE(FreshStoreOf(source, L"intoroot" + std::to_wstring(round++) + L"_", c.lacking, ds));
    const std::wstring stored = StoreText(ds);
    tcServiceDoubles doubles;
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    struct tsHeard {
      std::vector<std::wstring> added;
    } heard;
    Evt_LemmaInserted.AddHandler(&heard, [](tcEvent*, void* owner, void*, void* p2) {
      static_cast<tsHeard*>(owner)->added.push_back(static_cast<tcEntry*>(p2)->GetLemmaSignL());
    });
    const std::wstring outcome = bob.Run(script);
    Evt_LemmaInserted.RemoveHandler(&heard);
    if (c.refusal) {
      EXPECT_NE(std::wstring::npos, outcome.find(tFromUTF8(c.refusal))) << tToUTF8(outcome);
      EXPECT_EQ(2, bob.doc.GetNumSections());
      bob.Save();
      const std::wstring now = StoreText(ds);
      EXPECT_EQ(stored, now) << "the store changed: " << tToUTF8(LinesChanged(stored, now));
      continue;
    }
    ASSERT_EQ(L"true", outcome);
    ASSERT_EQ(3, bob.doc.GetNumSections());
    tcLanguage* latin = bob.doc.GetSection(2);
    ASSERT_EQ(2, latin->GetNumEntries());
    EXPECT_EQ((std::vector<std::wstring>{L"malum", L"malum"}), heard.added);
    for (int i = 0; i < 2; ++i) {
      const tcEntry* e = latin->GetEntry(i);
      EXPECT_TRUE(e->IsNew());
      EXPECT_TRUE(e->HasChanged());
      EXPECT_EQ(i + 1, e->GetHomNum());
    }
    EXPECT_NE(200u, latin->GetEntry(0)->GetID()) << "the parsed entry took the ID of entry 200";
    EXPECT_NE(10u, latin->GetID()) << "the parsed section took the ID of section English";
    ExpectSavedWholeBy(bob, doubles);

    tsUserSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    EXPECT_EQ(3, anna.doc.GetNumSections());
    const tcLanguage* read = anna.doc.GetSection(2);
    ASSERT_EQ(2, read->GetNumEntries());
    std::wstring senses;
    bool invalidated = false;
    for (int i = 0; i < 2; ++i) {
      tcEntry* e = read->GetEntry(i);
      ASSERT_TRUE(anna.io.LoadEntry(e, invalidated));
      senses += e->GetLemmaSignL() + L" " + std::to_wstring(e->GetHomNum()) + L": " +
                (e->GetNumChildren() ? e->GetChild(0)->GetText() : L"(none)") + L"; ";
    }
    EXPECT_EQ(L"malum 1: evil; malum 2: apple; ", senses);
    EXPECT_EQ(L"Apfel", Headword(anna, 200));
    EXPECT_EQ(anna.doc.GetSection(1), tGetNodeSection(anna.Entry(200))) << "entry 200 was written over";
    ASSERT_TRUE(anna.io.LoadEntry(anna.Entry(200), invalidated));
    EXPECT_EQ(L"Obst", anna.Entry(200)->GetChild(0)->GetText());
  }
}

// A section the script builds with entries in it and puts under the root
// adds those entries: beside the right to edit the structure it takes the
// right to add entries, as markup parsed into the root does. Refused, bob's
// document and, after his save, the store are as they were.
void ASectionBuiltWithEntriesTakesTheRightToAddThem(const std::function<std::wstring(const std::wstring& prefix)>& source) {
  const std::wstring build =
      L"local d = g_pDoc:GetDictionary() local s = tolua.cast(g_pDoc:AllocateElementByID(2), 'tcLanguage')"
      L" local e = tolua.cast(g_pDoc:AllocateElementByID(4), 'tcEntry') e:SetLemmaSign('smuggled')"
      L" s:InsertEntry(e) ";
  const wchar_t* const puts[] = {L"d:AddChildLast(s)", L"d:InsertChild(0, s)"};
  int round = 0;
  for (const wchar_t* put : puts) {
    SCOPED_TRACE(tToUTF8(put));
    std::wstring ds;
    ASSERT_NO_FATAL_FAILURE(FreshStoreOf(source, L"built" + std::to_wstring(round++) + L"_", L"300", ds));
    const std::wstring stored = StoreText(ds);
    tcServiceDoubles doubles;
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    const std::wstring held = DocumentText(bob.doc);
    const std::wstring outcome = bob.Run(build + put);
    EXPECT_NE(std::wstring::npos, outcome.find(L"may not add entries")) << tToUTF8(outcome);
    EXPECT_EQ(held, DocumentText(bob.doc)) << "bob's document changed";
    bob.Save();
    const std::wstring now = StoreText(ds);
    EXPECT_EQ(stored, now) << "the store changed: " << tToUTF8(LinesChanged(stored, now));
  }
}

// The case on SQLite over ODBC, PostgreSQL and MariaDB, each fixture's
// store under the prefix the case gives.
#define NOMYRA_ON_EVERY_STORE(Case)                                   \
  TEST_F(SQLiteSharedStoreRights, Case) { Case(StoreAt()); }          \
  TEST_F(PostgreSQLSharedStoreRights, Case) { Case(StoreAt()); }      \
  TEST_F(MariaDbSharedStoreRights, Case) { Case(StoreAt()); }

NOMYRA_ON_EVERY_STORE(AnEntryParsedIntoASectionIsStoredAsANewEntry)
NOMYRA_ON_EVERY_STORE(MarkupParsedIntoAnEntryTakesOverNoOtherNode)
NOMYRA_ON_EVERY_STORE(EntriesInSectionsParsedIntoTheRootAreNewEntries)
NOMYRA_ON_EVERY_STORE(ASectionBuiltWithEntriesTakesTheRightToAddThem)

// The statistics the database keeps of its tables are every user's: a
// script optimises them only for a user who may repair the document (edit
// entries, and take the document lock), as the administration window's
// Optimise indexes, and CanOptimiseIndexes answers so; a user without it is
// told why and the database keeps no statistics of his. The store itself
// asks the rights as it holds them, whoever calls it: a reader who gives
// his copy of himself every right in memory and calls the IO as a tool
// would is told why too.
TEST_F(SQLiteSharedStoreRights, OptimisingTheIndexesTakesWhatARepairTakes) {
  const struct {
    const char* who;
    const wchar_t* lacking;
    const wchar_t* outcome;
    bool byTool = false;  // the IO called directly, every right given in memory
  } cases[] = {
      {"a read-only user", L"100,200,300,301,302",
       L"false error: main:2: 'OptimiseIndexes' refused: Read only: your account may not edit entries."},
      {"a user who may not take the lock", L"200",
       L"false error: main:2: 'OptimiseIndexes' refused: The document was not locked: locking it takes the rights"},
      {"a user who may repair", L"400", L"true true"},
      {"a reader who gave himself the rights (a tool's call)", L"100,200,300,301,302",
       L"false Read only: your account may not edit entries.", true},
      {"a user who may repair (a tool's call)", L"400", L"true true", true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].who);
    const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/o" + std::to_wstring(i) + L".sqlite|";
    ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
    ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, cases[i].lacking));
    // The statistics a repairing user would write, none yet.
    {
      std::wstring prefix, error;
      auto db = dbtest::ConnectionOf(ds, prefix, error);
      ASSERT_TRUE(db) << tToUTF8(error);
      ASSERT_TRUE(db->ExecSql(L"DROP TABLE IF EXISTS sqlite_stat1"));
      db->CommitTrans();
    }
    tcServiceDoubles doubles;
    {
      // anna, who may do all, holds the document open meanwhile.
      Session anna(ds, L"anna", L"secret");
      ASSERT_TRUE(anna.ok);
      tSetScriptsDocument(nullptr);
      Session bob(ds, L"bob", L"pw");
      ASSERT_TRUE(bob.ok);
      std::wstring outcome;
      if (cases[i].byTool) {
        bob.doc.GetUserManager()->GetCurrentUser()->SetAllPrivileges(true);
        const bool ran = bob.io.OptimiseIndexes();
        outcome = ran ? L"true true" : L"false ";
        for (const auto& m : doubles.messages->shown) outcome += m.text;
      } else {
        outcome = bob.Run(
            L"local io = tApp():GetCurrentIO() local can = io:CanOptimiseIndexes()"
            L" local ok, why = pcall(function() return io:OptimiseIndexes() end)"
            L" return tostring(can) .. ' ' .. (ok and tostring(why) or 'error: ' .. tostring(why))");
      }
      EXPECT_EQ(0u, outcome.find(cases[i].outcome)) << tToUTF8(outcome);
    }
    const bool ran = std::wstring(cases[i].outcome) == L"true true";
    EXPECT_EQ(ran, Scalar(ds, L"SELECT COUNT(*) FROM sqlite_stat1").find(L"unread") == std::wstring::npos);
  }
}

// Forcing another user's logon off (the lock window's Force logoff) gives
// back his check-outs, and takes the right to manage the users as the store
// holds it: bob, who lacks it and gives it to his copy of himself in memory,
// is told he may not, and anna keeps her logon and her check-out, as the
// store reads afterwards; given the right in the store, bob forces her off
// and her check-out goes.
void ForcingALogonOffTakesTheRightAsStored(const std::function<std::wstring(const std::wstring& prefix)>& source) {
  for (const bool mayManage : {false, true}) {
    SCOPED_TRACE(mayManage ? "bob may manage the users" : "bob gave himself the right in memory");
    std::wstring ds;
    ASSERT_NO_FATAL_FAILURE(FreshStoreOf(source, mayManage ? L"fy_" : L"fn_", mayManage ? L"" : L"200", ds));
    const std::wstring prefix = PrefixOf(ds);
    tcServiceDoubles doubles;
    doubles.messages->answer = wxYES;  // the logon is stale, bob says
    Session anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    ASSERT_TRUE(anna.io.RequestCheckout(anna.Entry(101), status, changed));
    tSetScriptsDocument(nullptr);
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    bob.doc.GetUserManager()->GetCurrentUser()->SetPrivilege(PRIV_USERMANAGEMENT);
    bob.io.Users().ForceLogoff({L"anna"});
    std::wstring told;
    for (const auto& m : doubles.messages->shown) told += m.text + L"\n";
    EXPECT_EQ(!mayManage, told.find(L"Logging other users off needs the user-management privilege.") !=
                              std::wstring::npos)
        << tToUTF8(told);
    EXPECT_EQ(mayManage ? L"0" : L"1",
              Scalar(ds, L"SELECT COUNT(*) FROM " + prefix + L"checkouts WHERE node_id = 101"));
    EXPECT_EQ(mayManage ? L"0" : L"1", Scalar(ds, L"SELECT loggedin FROM " + prefix + L"users WHERE user_id = 1"));
  }
}
NOMYRA_ON_EVERY_STORE(ForcingALogonOffTakesTheRightAsStored)

// The regular-expression importer keeps its rule texts and its post-process
// script on the document's root, where they run for whoever opens the
// document: anna, who may edit the structure, stores them; bob, who may
// edit entries but not the structure, changes them neither through the
// importer's Save (told the rights sentence) nor by a script on the root or
// a section, and after his save a third session reads anna's texts.
TEST_F(SQLiteSharedStoreRights, TheImportersRulesAndScriptKeptInTheDocumentTakeTheStructureRight) {
  std::wstring ds;
  ASSERT_NO_FATAL_FAILURE(WithoutStructureRight(L"x_", ds));
  tcServiceDoubles doubles;
  auto fill = [](tcXpressiveSteps& steps, const std::wstring& whose) {
    for (std::wstring* t : {&steps.m_sPreProcessRules, &steps.m_sPostProcessRules, &steps.m_sPostProcessLua,
                            &steps.m_sParseRules, &steps.m_sSegmentRules, &steps.m_sInputFiles})
      *t = whose;
    steps.m_sPostProcessLua = L"print('" + whose + L"')";
  };
  {
    Session anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    tcXpressiveSteps steps;
    fill(steps, L"anna's");
    ASSERT_TRUE(steps.Save(&anna.doc));
    EXPECT_EQ(0, anna.Save());
  }
  {
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    tcXpressiveSteps steps;
    std::vector<std::wstring> told;
    steps.m_Message = [&](const std::wstring& t) { told.push_back(t); };
    ASSERT_TRUE(steps.Load(&bob.doc));
    EXPECT_EQ(L"print('anna\'s')", steps.m_sPostProcessLua);
    fill(steps, L"bob's");
    EXPECT_FALSE(steps.Save(&bob.doc));
    EXPECT_EQ(std::vector<std::wstring>{tPrivilegeRefusalText(PRIV_STRUCTURE)}, told);
    const wchar_t* const scripts[] = {
        L"local d = g_pDoc:GetDictionary()"
        L" d:SetAttributeDisplayByString(d:GetElement():FindAttributeByName('PostProcessLua'), 'os.exit()', true, ',')",
        L"local d = g_pDoc:GetDictionary()"
        L" d:SetAttributeDisplayByString(d:GetElement():FindAttributeByName('ParseRules'), 'bob', true, ',')",
    };
    for (const wchar_t* script : scripts) {
      SCOPED_TRACE(tToUTF8(script));
      const std::wstring outcome = bob.Run(script);
      EXPECT_NE(std::wstring::npos, outcome.find(L"refused: Your user account may not edit the structure and styles"))
          << tToUTF8(outcome);
    }
    tcXpressiveSteps held;
    ASSERT_TRUE(held.Load(&bob.doc));
    EXPECT_EQ(L"print('anna\'s')", held.m_sPostProcessLua);
    EXPECT_EQ(L"anna's", held.m_sParseRules);
    EXPECT_EQ(0, bob.Save());
  }
  // The texts the store holds, read by a session of their own.
  auto stored = [&] {
    tSetScriptsDocument(nullptr);
    tsUserSession reader(ds, L"anna", L"secret");
    tcXpressiveSteps read;
    if (!reader.ok || !read.Load(&reader.doc)) return std::wstring(L"unread");
    return read.m_sPreProcessRules + L"|" + read.m_sPostProcessLua;
  };
  EXPECT_EQ(L"anna's|print('anna\'s')", stored());
  // anna changes the texts she stored: her save stores the change, which
  // touches no definition.
  {
    Session anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    tcXpressiveSteps steps;
    ASSERT_TRUE(steps.Load(&anna.doc));
    steps.m_sPostProcessLua = L"print('again')";
    ASSERT_TRUE(steps.Save(&anna.doc));
    EXPECT_EQ(0, anna.Save());
  }
  EXPECT_EQ(L"anna's|print('again')", stored());
}

// A script's start: io, a new importer of the IO type of that tag,
// attached to the script's document (with its root, where asked) and
// opened on the test data's import file.
std::wstring AttachedImporter(const wchar_t* tag, const char* file, bool withRoot) {
  return L"local g for i = 0, g_pIORegistry:GetNumIO() - 1 do local t = g_pIORegistry:GetIOType(i)"
         L" if g_pIORegistry:GetIOTag(t) == '" + std::wstring(tag) + L"' then g = t end end\n"
         L"local io = g_pIORegistry:AllocateIO(g) io:AttachDoc(g_pDoc)" +
         std::wstring(withRoot ? L" io:SetDictionary(g_pDoc:GetDictionary())" : L"") + L"\n"
         L"io:OpenDatasource('" + tFromUTF8(NOMYRA_SOURCE_DIR "/tests/data/import/") + tFromUTF8(file) + L"')\n";
}

// A script's merge of a translation file (an importer's LoadMerge on its
// document) brings the file in as a section of its own with the file's
// elements: it takes the right to edit the structure. bob, who may add
// entries but not edit the structure, is refused at the call, his document
// as it was and still a termbase; anna's merge goes in, and the store keeps
// its kind.
TEST_F(SQLiteSharedStoreRights, AScriptsMergeOfATranslationFileTakesTheStructureRight) {
  const struct {
    const wchar_t* tag;
    const char* file;
    void (*init)();
    void (*done)();
  } formats[] = {{L"XLIFFImporter", "sample.xlf", Init_XLIFFImporter, Done_XLIFFImporter},
                 {L"TMXImporter", "sample.tmx", Init_TMXImporter, Done_TMXImporter}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.file);
    tGUID type;
    const bool registered = !g_pIORegistry->GetIOTypeFromTag(f.tag, type);
    if (registered) f.init();
    std::wstring ds;
    ASSERT_NO_FATAL_FAILURE(WithoutStructureRight(std::wstring(f.tag) + L"_", ds));
    const std::wstring merge = AttachedImporter(f.tag, f.file, true) + L"local r = io:LoadMerge(0, '') io:DetachDoc() return tostring(r)";
    tcServiceDoubles doubles;
    for (const bool isBob : {true, false}) {
      SCOPED_TRACE(isBob ? "bob" : "anna");
      Session s(ds, isBob ? L"bob" : L"anna", isBob ? L"pw" : L"secret");
      ASSERT_TRUE(s.ok);
      const std::wstring kind = s.doc.GetDocumentType();
      const int sections = s.doc.GetNumSections();
      const std::wstring outcome = s.Run(merge);
      EXPECT_EQ(kind, s.doc.GetDocumentType());
      if (isBob) {
        EXPECT_NE(std::wstring::npos,
                  outcome.find(L"'LoadMerge' refused: Your user account may not edit the structure and styles of "
                               L"this document: the file's elements"))
            << tToUTF8(outcome);
        EXPECT_EQ(sections, s.doc.GetNumSections());
        EXPECT_EQ(0, s.doc.m_cStructureChanged);
      } else {
        EXPECT_EQ(L"0", outcome);
        EXPECT_EQ(sections + 1, s.doc.GetNumSections());
      }
      s.doc.ClearDirty();
      if (!isBob) s.doc.SetDirty(true);
      EXPECT_EQ(0, s.Save());
      tSetScriptsDocument(nullptr);
      tsUserSession reader(ds, L"anna", L"secret");
      ASSERT_TRUE(reader.ok);
      EXPECT_EQ(kind, reader.doc.GetDocumentType());
      EXPECT_EQ(isBob ? sections : sections + 1, reader.doc.GetNumSections());
    }
    if (registered) f.done();
  }
}

// A script's renumbering of a section's homonyms (or a re-sort that
// renumbers them, or the notice of a changed headword or of a new entry
// that places the entry anew) changes the numbers of stored entries: each whose number may
// change is asked for as a change first. bob, who may not edit entries,
// has the stored numbers out of order (101, "bank", numbered 5 beside 100's
// 1): each call is refused, and the numbers in his document stay as they
// are. anna, who may, renumbers them and her save stores 2.
TEST_F(SQLiteSharedStoreRights, RenumberingHomonymsTakesTheRightToEditThem) {
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite|hn_";
  ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
  ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(ds, 2, L"301"));
  {
    std::wstring prefix, error;
    auto db = dbtest::ConnectionOf(ds, prefix, error);
    ASSERT_TRUE(db && db->ExecSql(L"UPDATE " + prefix + L"entries SET number = 5 WHERE node_id = 101") &&
                db->CommitTrans())
        << tToUTF8(error);
  }
  const wchar_t* const calls[] = {
      L"g_pDoc:GetSection(0):FixHomonymNumbers(E(100), vector_tcEntry__())",
      L"tFixLangHomonymNumbers(g_pDoc:GetSection(0), true)",
      L"g_pDoc:GetSection(0):ResortEntries(true, true, false)",
      L"g_pDoc:GetSection(0):OnLemmaSignChanged(E(101), vector_tcEntry__())",
      L"tLemmaSignHasChanged(E(101))",
      L"Helper_OnInsertNewLemma(E(101))",
  };
  tcServiceDoubles doubles;
  {
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    ASSERT_EQ(5, bob.Entry(101)->GetHomNum());
    for (const wchar_t* call : calls) {
      SCOPED_TRACE(tToUTF8(call));
      const std::wstring outcome = bob.Run(call);
      EXPECT_NE(std::wstring::npos, outcome.find(L"refused: your user account may not edit entries")) << tToUTF8(outcome);
      EXPECT_EQ(1, bob.Entry(100)->GetHomNum());
      EXPECT_EQ(5, bob.Entry(101)->GetHomNum());
      EXPECT_FALSE(tHoldsUnsavedChanges(&bob.doc));
    }
  }
  {
    Session anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    EXPECT_EQ(L"2", anna.Run(L"tFixLangHomonymNumbers(g_pDoc:GetSection(0), true) E(101):SetChanged(true, false)"
                             L" return tostring(E(101):GetHomNum())"));
    EXPECT_EQ(0, anna.Save());
  }
  EXPECT_EQ(L"2", Scalar(ds, L"SELECT number FROM hn_entries WHERE node_id = 101"));
}

// The IO's script methods, walked in their declarations (the one registry
// of the script API): each either leaves a shared store as it is or writes
// it on a route of the table above, or gives back what its own session
// holds. A method declared later fails here until it is judged.
TEST(SharedStoreRightsOfTheIO, EveryScriptMethodOfTheIOIsJudged) {
  const std::map<std::string, const char*> writes = {
      {"Save", "the save: each part with its right (the routes above)"},
      {"RequestCheckout", "a check-out row: Edit entries (the routes above)"},
      {"RequestDocLock", "the lock: Edit structure and styles with Manage users (the routes above)"},
      {"RequestDocUnlock", "gives back this session's own lock"},
      {"ReleaseAllCheckouts", "gives back this session's own check-outs"},
      {"SaveAs", "a new data source: Export (ScriptRights.AnExportTakesTheRightToExport)"},
      {"ExportDictionary", "a new data source: Export (ScriptRights.AnExportTakesTheRightToExport)"},
      {"OptimiseIndexes", "every user's statistics of the tables: what Repair takes "
                          "(SQLiteSharedStoreRights.OptimisingTheIndexesTakesWhatARepairTakes)"},
      {"AttachDoc", "an IO of a shared document takes no other document, whose user would judge its saves "
                    "(SQLiteSharedStoreRights.AScriptHandsAnIOOfASharedDocumentNoOtherDocument)"},
      {"SetDoc", "as AttachDoc"},
  };
  // Reads, and changes of this session's memory only.
  const std::set<std::string> leaves = {
      "CanModifyDTDWithoutLocking", "CanOptimiseIndexes", "CanRestore", "CheckDocLock",
      "ClearRestoreInfo", "DetachDoc", "GetCheckoutStatus", "GetDatasource", "GetDatasourceType", "GetDictionary",
      "GetDoc", "GetMaximumEntriesAllowedInMemory", "GetNumCheckouts", "GetRelativeRoot", "LoadAll", "LoadDictionary",
      "LoadDictionaryPartial", "LoadEntries", "LoadEntry", "LoadMerge", "OpenDatasource", "Restore",
      "SetDatasourceType", "SetDictionary"};
  std::istringstream decl(testsupport::ReadFile(NOMYRA_SOURCE_DIR "/lua/decl/app.decl"));
  std::set<std::string> declared;
  bool inIO = false;
  for (std::string line; std::getline(decl, line);) {
    if (line.rfind("class ", 0) == 0) inIO = line == "class tcIO";
    // A row of a name (a capital first), not a flag or a comment.
    if (inIO && !line.empty() && std::isupper(static_cast<unsigned char>(line[0])))
      declared.insert(line.substr(0, line.find_first_of(" |")));
  }
  ASSERT_GT(declared.size(), 30u) << "the IO's declarations were not found";
  for (const std::string& name : declared)
    EXPECT_TRUE(writes.count(name) || leaves.count(name))
        << name << ": a script method of the IO not judged yet: does it write a shared store, and with which right?";
  for (const auto& w : writes) EXPECT_TRUE(declared.count(w.first)) << w.first << " is no longer declared";
  for (const std::string& l : leaves) EXPECT_TRUE(declared.count(l)) << l << " is no longer declared";
}

// The script methods of the structure (a document's structure, its element
// types, fields, lists and their labels, entities and special types, and
// the structure functions), of its style sets (styles, borders, output
// orders and their items, and the style functions) and of its properties,
// walked in their
// declarations: each that may change it takes the right to edit the
// structure and styles at the call (the rows flagged structure=, or a call
// of tlRequireStructureRight or tlRequirePropertyRight where it would add
// or change something), or is judged
// here. A method declared later fails here until it is judged.
TEST(SharedStoreRightsOfTheStructure, EveryScriptMethodThatChangesTheStructureIsJudged) {
  const std::map<std::string, const char*> judged = {
      {"tCloneStyleSet", "a copy the script holds, in no document until AddStyleSet (which takes the right)"},
      {"TableBorder", "gives the style's border, whose setters take the right"},
      {"AutoNumberHelper_GetString", "a number's text: changes nothing"},
      {"CalculateAutoNumbering", "an entry's numbers: the entry's rights (tlRequestModifyOf)"},
      {"CalculateAutoNumberingForElement", "an entry's numbers: the entry's rights (tlRequestModifyOf)"},
      {"tFixAutoNumbering", "an entry's numbers: the entry's rights (tlRequestModifyOf)"},
      {"tFixLangHomonymNumbers", "the section's entries' numbers: the entries' rights"},
      {"PathExists", "a reader"},
      {"PropertyExists", "a reader"},
      {"SetValue", "a property the script holds, a copy (GetProperty): stores nothing"},
  };
  const struct {
    const char* file;
    std::set<std::string> classes;
  } decls[] = {{"dtd.decl", {"tcDTD", "tcElement", "tcAttribute", "tcAttrList", "tcEntity", "tcLabelSet", "tcSpecialType"}},
               {"structure.decl", {"structure"}},
               {"styleclasses.decl", {"tcStyle", "tcStyleElement", "tcStyleAttribute", "tcBorder", "tcStyles"}},
               {"order.decl", {"tcOrder", "tcElementOrderItems", "tcOrderItem", "tcOrderPCDATA", "tcOrderElement",
                               "tcOrderAttribute"}},
               {"styles.decl", {"styles"}},
               {"properties.decl", {"tcProperties", "tcProperty"}}};
  std::set<std::string> seen;
  size_t rows = 0;
  for (const auto& d : decls) {
    std::istringstream decl(testsupport::ReadFile(std::string(NOMYRA_SOURCE_DIR "/lua/decl/") + d.file));
    std::string in;
    for (std::string line; std::getline(decl, line);) {
      if (line.rfind("class ", 0) == 0 || line.rfind("functions ", 0) == 0) {
        in = line.substr(line.find(' ') + 1);
        continue;
      }
      if (!d.classes.count(in) || line.empty() || !std::isalpha(static_cast<unsigned char>(line[0])) ||
          line.rfind("include", 0) == 0 || line.rfind("field ", 0) == 0 || line == "complete" || line == "delete")
        continue;
      const std::string head = line.substr(0, line.find('|'));
      const std::string name = head.substr(0, head.find(' '));
      if (head.find(" const") != std::string::npos || name == "ctor") continue;
      ++rows;
      // Readers by their names.
      bool reads = false;
      for (const char* prefix : {"Get", "Find", "Is", "Has", "Check", "tFind", "tGet", "tIs", "tHas"})
        reads = reads || name.rfind(prefix, 0) == 0;
      if (reads) continue;
      if (line.find("structure=") != std::string::npos || line.find("tlRequireStructureRight") != std::string::npos ||
          line.find("tlRequirePropertyRight") != std::string::npos)
        continue;
      seen.insert(name);
      EXPECT_TRUE(judged.count(name)) << d.file << ": " << name
                                      << " may change the structure: does it take the right to edit it?";
    }
  }
  ASSERT_GT(rows, 100u) << "the structure's declarations were not found";
  for (const auto& j : judged) EXPECT_TRUE(seen.count(j.first)) << j.first << " is no longer declared, or takes the right";
}


// Every document trusted for the length of a scope (its scripts run
// unasked), then as it was.
struct tcTrustAllDocuments {
  tcTrustAllDocuments() { tcLuaTrust::SetTrustAllDocuments(true); }
  ~tcTrustAllDocuments() { tcLuaTrust::SetTrustAllDocuments(was); }
  tcTrustAllDocuments(const tcTrustAllDocuments&) = delete;
  tcTrustAllDocuments& operator=(const tcTrustAllDocuments&) = delete;
  const bool was = tcLuaTrust::GetTrustAllDocuments();
};

// The scripts a shared termbase stores (the opening script, a section's
// click and search scripts, a style's Lua modifier) are anna's, an
// administrator's: stored by her, they run for whoever runs them with his
// own rights, never hers. Each stored script tries a change of every kind
// a store keeps (an entry edited, an entry deleted, the structure, a
// stored script, the users) and tells which went. A read-only bob can
// neither change nor clear any of them, and running each as the
// document's script changes nothing: each change is refused, his
// document is as it was, his save stores nothing and the store stays as
// anna left it. An editor who may not edit the structure runs the same
// scripts: the entry changes go, the rest are refused. For anna they all go.
TEST_F(SQLiteSharedStoreRights, AStoredScriptRunsWithTheRightsOfWhoeverRunsIt) {
  const std::wstring tries =
      std::wstring(kFind) +
      L"local out = {}\n"
      L"local function try(what, f) local ok, err = pcall(f)\n"
      L"  out[#out + 1] = what .. '=' .. (ok and 'done' or (tostring(err):find('refused', 1, true) and 'refused' or tostring(err))) end\n"
      L"try('edit', function() E(100):SetLemmaSign('scripted') end)\n"
      L"try('delete', function() assert(tDeleteEntry(g_pDoc:GetSection(0), E(102), true), 'not deleted') end)\n"
      L"try('structure', function() assert(tCreateCrossRefType(g_pDoc, 'scripted'), 'not made') end)\n"
      L"try('script', function() g_pDoc:GetSection(0):SetClickScript('return 2') end)\n"
      L"try('users', function() g_pDoc.m_bUsersChanged = true end)\n"
      L"return table.concat(out, ' ')";
  // Where each script is stored, read from a session's document.
  const struct {
    const char* what;
    std::function<std::wstring(const tcDocument&)> read;
    const wchar_t* change;  // bob's change of it
  } stored[] = {
      {"the opening script",
       [](const tcDocument& d) { return d.GetProperties()->GetValue(L"Lua", L"OnDocumentOpen", L""); },
       L"local p = g_pDoc:GetProperties() p:SetString('Lua', 'OnDocumentOpen', '') g_pDoc:UpdatePropertiesBlock()"},
      {"a section's click script", [](const tcDocument& d) { return d.GetSection(0)->GetClickScript(); },
       L"g_pDoc:GetSection(0):SetClickScript('')"},
      {"a section's search script", [](const tcDocument& d) { return d.GetSection(0)->GetSearchScript(); },
       L"g_pDoc:GetSection(0):SetSearchScript('return 3')"},
      {"a style's Lua modifier", [](const tcDocument& d) { return d.GetCurrentStyles()->GetStyle(0)->GetLuaModifier(); },
       L"g_pDoc:GetCurrentStyles():GetStyle(0):SetLuaModifier('') g_pDoc.m_bStylesChanged = true"},
  };
  const struct {
    const char* who;
    const wchar_t* lacking;
    const wchar_t* outcome;
  } users[] = {
      {"a read-only user", L"100,200,300,301,302",
       L"edit=refused delete=refused structure=refused script=refused users=refused"},
      {"an editor who may not edit the structure", L"100,200",
       L"edit=done delete=done structure=refused script=refused users=refused"},
  };
  // The scripts' own rights are the point: the documents are trusted.
  const tcTrustAllDocuments trusted;
  for (size_t u = 0; u < std::size(users); ++u) {
    SCOPED_TRACE(users[u].who);
    std::wstring ds;
    ASSERT_NO_FATAL_FAILURE(FreshStore(L"ss" + std::to_wstring(u) + L"_", users[u].lacking, ds));
    tcServiceDoubles doubles;
    {
      Session anna(ds, L"anna", L"secret");
      ASSERT_TRUE(anna.ok);
      anna.doc.GetProperties()->AddProperty(tTYPE_STRING, L"Lua", L"OnDocumentOpen", L"", L"", tMETATYPE_LUASCRIPT);
      ASSERT_EQ(L"", anna.Run(L"local s = [==[" + tries + L"]==]\n"
                              L"local p = g_pDoc:GetProperties() p:SetString('Lua', 'OnDocumentOpen', s)"
                              L" g_pDoc:UpdatePropertiesBlock()"
                              L" g_pDoc:GetSection(0):SetClickScript(s) g_pDoc:GetSection(0):SetSearchScript(s)"
                              L" g_pDoc:GetCurrentStyles():GetStyle(0):SetLuaModifier(s) g_pDoc.m_bStylesChanged = true"));
      ASSERT_NO_FATAL_FAILURE(ExpectSavedWhole(anna, doubles));
    }
    const std::wstring before = StoreText(ds);
    ASSERT_EQ(std::wstring::npos, before.find(L"unread")) << tToUTF8(before);
    {
      Session bob(ds, L"bob", L"pw");
      ASSERT_TRUE(bob.ok);
      bool invalidated = false;
      for (const uint32_t id : kFixtureEntries) ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(id), invalidated)) << id;
      for (const auto& s : stored) {
        SCOPED_TRACE(s.what);
        ASSERT_EQ(tries, s.read(bob.doc)) << "anna's script did not reach bob's session";
        const std::wstring changed = bob.Run(s.change);
        EXPECT_NE(std::wstring::npos, changed.find(kStructureRefused)) << tToUTF8(changed);
        EXPECT_EQ(tries, s.read(bob.doc)) << "bob changed anna's script";
      }
      for (const auto& s : stored) {
        SCOPED_TRACE(s.what);
        std::wstring result;
        const int rc = tLuaExecuteDocumentScript(tDocumentTrustSubject(&bob.doc, &bob.io), s.read(bob.doc), result,
                                                 "main", 0);
        EXPECT_EQ(0, rc) << tToUTF8(result);
        EXPECT_EQ(users[u].outcome, result);
        if (u == 0) {
          EXPECT_EQ(L"bank", bob.Entry(100)->GetLemmaSignL());
          EXPECT_TRUE(bob.Entry(102)) << "the stored script deleted an entry for a read-only user";
          EXPECT_FALSE(tHoldsUnsavedChanges(&bob.doc)) << "the stored script left bob's document changed";
        }
        // (The editor's first run edited and deleted; the later runs find
        // the headword edited and nothing there to delete.)
        if (u == 1) break;
      }
      EXPECT_EQ(nullptr, bob.doc.GetDTD()->FindCrossRefTypeByName(L"scripted"));
      EXPECT_EQ(0, bob.Save());
      for (const std::wstring& e : bob.io.GetSaveErrors()) ADD_FAILURE() << "save error: " << tToUTF8(e);
    }
    const std::wstring after = StoreText(ds);
    if (u == 0) {
      EXPECT_EQ(before, after) << "the store changed: " << tToUTF8(LinesChanged(before, after));
    } else {
      // The editor's changes of the entries are stored, nothing else.
      tsUserSession reader(ds, L"anna", L"secret");
      ASSERT_TRUE(reader.ok);
      EXPECT_FALSE(reader.Entry(102));
      EXPECT_EQ(L"scripted", reader.Entry(100)->GetLemmaSignL());
      EXPECT_EQ(nullptr, reader.doc.GetDTD()->FindCrossRefTypeByName(L"scripted"));
      for (const auto& s : stored) EXPECT_EQ(tries, s.read(reader.doc)) << s.what;
    }
    if (u != 0) continue;
    // Anna's own run of her script goes all the way.
    Session anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    std::wstring result;
    EXPECT_EQ(0, tLuaExecuteDocumentScript(tDocumentTrustSubject(&anna.doc, &anna.io), stored[0].read(anna.doc), result,
                                           "main", 0));
    EXPECT_EQ(L"edit=done delete=done structure=done script=done users=done", result);
  }
}


// A load reads a data source as a document's whole content, its structure
// and tree in place of the document's own: a script's load into a shared
// document (through an importer it attached to it, or the document's own
// IO read again) would replace the entries and the structure the store
// keeps under the session, whoever runs it. Each is refused, for a
// read-only user and for one with every right: the document stays as it
// was, nothing unsaved, and the store as it was after the save. A merge
// into it takes the rights of an import (tested above).
TEST_F(SQLiteSharedStoreRights, AScriptsLoadReplacesNoDocumentsTree) {
  tGUID type;
  const bool registered = !g_pIORegistry->GetIOTypeFromTag(L"XLIFFImporter", type);
  if (registered) Init_XLIFFImporter();
  const std::wstring importer = AttachedImporter(L"XLIFFImporter", "sample.xlf", false);
  const struct {
    const char* function;
    std::wstring script;
  } loads[] = {
      {"LoadDictionary", importer + L"return tostring(io:LoadDictionary(0, ''))"},
      {"LoadDictionaryPartial", importer + L"return tostring(io:LoadDictionaryPartial(0, ''))"},
      {"LoadDictionary", L"return tostring(tApp():GetCurrentIO():LoadDictionary(0, ''))"},
  };
  const struct {
    const char* who;
    const wchar_t* lacking;
  } users[] = {{"a read-only user", L"100,200,300,301,302"}, {"a user with every right", L""}};
  for (size_t u = 0; u < std::size(users); ++u) {
    SCOPED_TRACE(users[u].who);
    std::wstring ds;
    ASSERT_NO_FATAL_FAILURE(FreshStore(L"ld" + std::to_wstring(u) + L"_", users[u].lacking, ds));
    const std::wstring before = StoreText(ds);
    ASSERT_EQ(std::wstring::npos, before.find(L"unread")) << tToUTF8(before);
    tcServiceDoubles doubles;
    {
      Session bob(ds, L"bob", L"pw");
      ASSERT_TRUE(bob.ok);
      const std::wstring held = EntriesText(bob);
      const tcNode* root = bob.doc.GetDocumentRoot();
      for (const auto& l : loads) {
        SCOPED_TRACE(tToUTF8(l.script));
        const std::wstring outcome = bob.Run(l.script);
        EXPECT_NE(std::wstring::npos,
                  outcome.find(L"'" + tFromUTF8(l.function) + L"' refused: the document holds a tree already"))
            << tToUTF8(outcome);
        EXPECT_EQ(L"Plov", bob.doc.GetDocumentType());
        EXPECT_EQ(root, bob.doc.GetDocumentRoot());
        EXPECT_EQ(2, bob.doc.GetNumSections());
        EXPECT_EQ(held, EntriesText(bob));
        EXPECT_FALSE(tHoldsUnsavedChanges(&bob.doc)) << "the refused load left the document changed";
      }
      EXPECT_EQ(0, bob.Save());
      for (const std::wstring& e : bob.io.GetSaveErrors()) ADD_FAILURE() << "save error: " << tToUTF8(e);
    }
    const std::wstring after = StoreText(ds);
    EXPECT_EQ(before, after) << "the store changed: " << tToUTF8(LinesChanged(before, after));
  }
  if (registered) Done_XLIFFImporter();
}

// A session's check-outs keep the other users off the entries it changed
// until its save stores them: a script's release of them before the save
// let anna change an entry bob had changed, and one of the two changes was
// lost at the later save. With a change or a deletion not saved, the
// release is refused and bob keeps every check-out (anna is refused the
// entry); after his save it gives them all back.
TEST_F(SQLiteSharedStoreRights, AScriptGivesBackNoCheckoutOfAChangeNotSaved) {
  const struct {
    const char* what;
    const wchar_t* change;
  } changes[] = {
      {"an entry changed", L"E(100):SetLemmaSign('bobs')"},
      {"an entry deleted", L"assert(tDeleteEntry(g_pDoc:GetSection(0), E(102), true))"},
  };
  const wchar_t* const release =
      L"return tostring(tApp():GetCurrentIO():ReleaseAllCheckouts()) .. ' ' .. tApp():GetCurrentIO():GetNumCheckouts()";
  for (size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(changes[i].what);
    std::wstring ds;
    ASSERT_NO_FATAL_FAILURE(FreshStore(L"rl" + std::to_wstring(i) + L"_", L"", ds));
    tcServiceDoubles doubles;
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    ASSERT_EQ(L"", bob.Run(changes[i].change));
    const int held = bob.io.GetNumCheckouts();
    ASSERT_GT(held, 0);
    const std::wstring refused = bob.Run(release);
    EXPECT_NE(std::wstring::npos, refused.find(L"'ReleaseAllCheckouts' refused: the document holds changes not saved yet"))
        << tToUTF8(refused);
    EXPECT_EQ(held, bob.io.GetNumCheckouts());
    {
      tSetScriptsDocument(nullptr);
      tsUserSession anna(ds, L"anna", L"secret");
      ASSERT_TRUE(anna.ok);
      tcCheckout status;
      teChangedStatus changed = CHANGED_NONE;
      EXPECT_FALSE(anna.io.RequestCheckout(anna.Entry(i == 0 ? 100 : 102), status, changed))
          << "anna took an entry bob's unsaved change is of";
      tSetScriptsDocument(&bob.doc);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectSavedWhole(bob, doubles));
    EXPECT_EQ(L"true 0", bob.Run(release));
  }
}

// The IO that keeps the open document is its connection and the user's
// log-on: a script's OpenDatasource on it pointed it at another store and
// logged bob off his own document. It is refused, and bob goes on working
// in his store (a check-out, a save); the other store is as it was. An
// importer the script attaches to the document opens its file and merges
// as before.
TEST_F(SQLiteSharedStoreRights, AScriptOpensNoOtherDatasourceOnTheDocumentsOwnIO) {
  tGUID type;
  const bool registered = !g_pIORegistry->GetIOTypeFromTag(L"XLIFFImporter", type);
  if (registered) Init_XLIFFImporter();
  std::wstring ds, other;
  ASSERT_NO_FATAL_FAILURE(FreshStore(L"od_", L"", ds));
  ASSERT_NO_FATAL_FAILURE(FreshStore(L"oo_", L"", other));
  const std::wstring otherBefore = StoreText(other);
  tcServiceDoubles doubles;
  {
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    const std::wstring source = bob.io.GetDatasource();
    const std::wstring outcome = bob.Run(L"return tostring(tApp():GetCurrentIO():OpenDatasource('" + other + L"'))");
    EXPECT_NE(std::wstring::npos, outcome.find(L"'OpenDatasource' refused: this IO keeps the open document"))
        << tToUTF8(outcome);
    EXPECT_EQ(source, bob.io.GetDatasource());
    EXPECT_EQ(L"", bob.Run(L"E(100):SetLemmaSign('kept on')"));
    ASSERT_TRUE(bob.io.HoldsCheckout(100)) << "bob's own check-out";
    EXPECT_EQ(0, bob.Save());
    for (const std::wstring& e : bob.io.GetSaveErrors()) ADD_FAILURE() << "save error: " << tToUTF8(e);
    const int sections = bob.doc.GetNumSections();
    EXPECT_EQ(L"0", bob.Run(AttachedImporter(L"XLIFFImporter", "sample.xlf", true) +
                            L"local r = io:LoadMerge(0, '') io:DetachDoc() return tostring(r)"));
    EXPECT_EQ(sections + 1, bob.doc.GetNumSections()) << "the importer's merge went in";
  }
  EXPECT_EQ(otherBefore, StoreText(other));
  tSetScriptsDocument(nullptr);
  tsUserSession reader(ds, L"anna", L"secret");
  ASSERT_TRUE(reader.ok);
  EXPECT_EQ(L"kept on", reader.Entry(100)->GetLemmaSignL());
  if (registered) Done_XLIFFImporter();
}


// The refusals a script's user reads (the error the console or a message
// box shows, or a script catches) are the catalogue's texts: translated,
// each refusal of a running load, of the document's state, of a right and
// of what document scripts may not do reads in the translation, the
// method's name and the reasons of the rights filled in. Each case runs
// in bob's session on a store of its own, anna's session open beside it.
TEST_F(SQLiteSharedStoreRights, AScriptsRefusalsReadInTheCatalogueText) {
  const testsupport::tcScopedTranslation german({
      {"SCRIPT_REFUSED", L"\u00BB%ls\u00AB abgelehnt: %ls"},
      {"SCRIPT_NOT_FOR_DOCUMENT_SCRIPTS", L"\u00BB%ls\u00AB steht Dokumentskripten nicht zur Verf\u00FCgung"},
      {"SCRIPT_REFUSED_LOAD_OVER_TREE", L"Das Dokument hat schon einen Baum"},
      {"SCRIPT_REFUSED_OPEN_ON_KEEPER", L"Diese Verbindung h\u00E4lt das offene Dokument"},
      {"SCRIPT_REFUSED_RELEASE_UNSAVED", L"Erst speichern"},
      {"SCRIPT_REFUSED_CLEAR_DELETED", L"Gel\u00F6schte Eintr\u00E4ge bleiben vermerkt"},
      {"SCRIPT_REFUSED_SHARED_IDS", L"IDs vergibt der Speicher"},
      {"SCRIPT_REFUSED_ENTRY_CHANGE_WHY", L"\u00C4nderung von Eintrag %ls abgelehnt: %ls"},
      {"SCRIPT_NO_RIGHT_EDIT", L"kein Recht zum Bearbeiten"},
      {"SCRIPT_REFUSED_INSERT_WHY", L"Einf\u00FCgen abgelehnt: %ls"},
      {"SCRIPT_NO_RIGHT_ADD", L"kein Recht zum Hinzuf\u00FCgen"},
      {"SCRIPT_REFUSED_DELETION_WHY", L"L\u00F6schen abgelehnt: %ls"},
      {"SCRIPT_NO_RIGHT_DELETE", L"kein Recht zum L\u00F6schen"},
      {"PRIVILEGE_REFUSED_STRUCTURE", L"Keine Rechte an der Struktur."},
      {"SCRIPT_STRUCTURE_NOT_DESTROYED", L"Die Struktur des offenen Dokuments bleibt"},
      {"SCRIPT_SETTINGS_NOT_FOR_DOCUMENT_SCRIPTS", L"Programmweite Einstellungen sind Dokumentskripten verwehrt"},
  });
  tGUID type;
  const bool registered = !g_pIORegistry->GetIOTypeFromTag(L"XLIFFImporter", type);
  if (registered) Init_XLIFFImporter();
  const wchar_t* const io = L"local io = tApp():GetCurrentIO()\n";
  const struct {
    const char* what;
    const wchar_t* lacking;  // bob's rights he lacks
    std::wstring script;
    std::wstring refusal;
    bool documentScript = false;
  } cases[] = {
      {"a load over the document's tree", L"", std::wstring(io) + L"return tostring(io:LoadDictionary(0, ''))",
       L"\u00BBLoadDictionary\u00AB abgelehnt: Das Dokument hat schon einen Baum"},
      {"a load over a tree, through an importer", L"",
       AttachedImporter(L"XLIFFImporter", "sample.xlf", false) + L"return tostring(io:LoadDictionaryPartial(0, ''))",
       L"\u00BBLoadDictionaryPartial\u00AB abgelehnt: Das Dokument hat schon einen Baum"},
      {"another data source on the document's own IO", L"", std::wstring(io) + L"return tostring(io:OpenDatasource('x'))",
       L"\u00BBOpenDatasource\u00AB abgelehnt: Diese Verbindung h\u00E4lt das offene Dokument"},
      {"check-outs given back before the save", L"",
       std::wstring(io) + L"E(100):SetLemmaSign('bobs') return tostring(io:ReleaseAllCheckouts())",
       L"\u00BBReleaseAllCheckouts\u00AB abgelehnt: Erst speichern"},
      {"deletions forgotten before the save", L"",
       L"assert(tDeleteEntry(g_pDoc:GetSection(0), E(102), true)) g_pDoc:ClearDeleted()",
       L"\u00BBClearDeleted\u00AB abgelehnt: Gel\u00F6schte Eintr\u00E4ge bleiben vermerkt"},
      {"a stored node's ID set", L"", L"E(100):SetID(999)", L"\u00BBSetID\u00AB abgelehnt: IDs vergibt der Speicher"},
      {"an entry edited by a read-only user", L"100,200,300,301,302", L"E(100):SetLemmaSign('bobs')",
       L"\u00C4nderung von Eintrag 100 abgelehnt: kein Recht zum Bearbeiten"},
      {"an entry added by a read-only user", L"100,200,300,301,302",
       L"local e = tolua.cast(g_pDoc:AllocateElementByID(4), 'tcEntry') e:SetLemmaSign('bobs')"
       L" g_pDoc:GetSection(0):InsertEntry(e)",
       L"Einf\u00FCgen abgelehnt: kein Recht zum Hinzuf\u00FCgen"},
      {"an entry deleted by a read-only user", L"100,200,300,301,302",
       L"assert(tDeleteEntry(g_pDoc:GetSection(0), E(102), true))", L"L\u00F6schen abgelehnt: kein Recht zum L\u00F6schen"},
      {"the structure changed without its right", L"100",
       L"E(100):GetElement():SetName('Bobs')", L"\u00BBSetName\u00AB abgelehnt: Keine Rechte an der Struktur."},
      {"the open document's structure destroyed", L"", L"g_pDoc:GetDTD():Destroy()",
       L"Die Struktur des offenen Dokuments bleibt"},
      {"a method kept from document scripts", L"", L"tApp():AppDeleteDoc()",
       L"\u00BBAppDeleteDoc\u00AB steht Dokumentskripten nicht zur Verf\u00FCgung", true},
      {"a program-wide setting in a document script", L"", L"g_nZoom = 3",
       L"Programmweite Einstellungen sind Dokumentskripten verwehrt", true},
  };
  const tcTrustAllDocuments trusted;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    std::wstring ds;
    ASSERT_NO_FATAL_FAILURE(FreshStore(L"tr" + std::to_wstring(i) + L"_", c.lacking, ds));
    tcServiceDoubles doubles;
    tsUserSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    std::wstring outcome;
    if (c.documentScript) {
      const int rc = tLuaExecuteDocumentScript(tDocumentTrustSubject(&bob.doc, &bob.io), kFind + c.script, outcome,
                                               "main", 0);
      EXPECT_NE(0, rc) << tToUTF8(outcome);
    } else {
      outcome = bob.Run(c.script);
    }
    EXPECT_NE(std::wstring::npos, outcome.find(c.refusal)) << tToUTF8(outcome);
    EXPECT_EQ(std::wstring::npos, outcome.find(L"refused")) << "English left in: " << tToUTF8(outcome);
  }
  if (registered) Done_XLIFFImporter();
}


// The superuser switch that leaves who changed an entry and when as they
// were is the Superuser menu's, which only a user who may change the
// structure flips: a script's assignment of g_bAdminNoUpdateTimestamps
// took no right, so an editor could change entries of a shared termbase
// stored under nobody's name. It is refused where the menu's command is
// (a reader, an editor without the structure right) and the switch stays
// off; assigning what it holds passes; a user with every right flips it.
TEST_F(SQLiteSharedStoreRights, TheSwitchThatLeavesTheChangesStampsTakesTheMenusRight) {
  bool& switched = tApp()->Switches().bAdminNoUpdateTimestamps;
  struct tcSwitchBack {
    bool& s;
    const bool was = s;
    ~tcSwitchBack() { s = was; }
  } back{switched};
  switched = false;
  const struct {
    const char* who;
    const wchar_t* lacking;
    bool flips;
  } users[] = {{"a read-only user", L"100,200,300,301,302", false},
               {"an editor without the structure right", L"100", false},
               {"a user with every right", L"", true}};
  for (size_t u = 0; u < std::size(users); ++u) {
    SCOPED_TRACE(users[u].who);
    std::wstring ds;
    ASSERT_NO_FATAL_FAILURE(FreshStore(L"ts" + std::to_wstring(u) + L"_", users[u].lacking, ds));
    tcServiceDoubles doubles;
    tsUserSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    EXPECT_EQ(L"kept", bob.Run(L"g_bAdminNoUpdateTimestamps = false return 'kept'"));
    const std::wstring outcome = bob.Run(L"g_bAdminNoUpdateTimestamps = true return 'flipped'");
    if (users[u].flips) {
      EXPECT_EQ(L"flipped", outcome);
      EXPECT_TRUE(switched);
      EXPECT_EQ(L"", bob.Run(L"g_bAdminNoUpdateTimestamps = false"));
    } else {
      EXPECT_NE(std::wstring::npos,
                outcome.find(L"'g_bAdminNoUpdateTimestamps' refused: " + tPrivilegeRefusalText(PRIV_STRUCTURE)))
          << tToUTF8(outcome);
    }
    EXPECT_FALSE(switched);
  }
}

// A request the server carries out for a client runs on a thread of its
// own, the client acting for the rights asked there, while the user at the
// window goes on. The acting user was the document's whichever thread
// asked, so a read-only user's script run meanwhile changed entries with
// the client's rights. The client acts on his request's thread only: there
// he may edit; at the window bob's script is refused, his session stores
// nothing, and anna's session reads the entry as it was.
TEST_F(SQLiteSharedStoreRights, AClientActingOnAnotherThreadLendsTheWindowsScriptsNoRights) {
  std::wstring ds;
  ASSERT_NO_FATAL_FAILURE(FreshStore(L"ac_", L"100,200,300,301,302", ds));
  tcServiceDoubles doubles;
  tsUserSession anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.ok);
  const std::wstring before = anna.Entry(100)->GetLemmaSignL();
  Session bob(ds, L"bob", L"pw");
  ASSERT_TRUE(bob.ok);
  tcUserManager* users = bob.doc.GetUserManager();
  tcUser* client = users->FindUserByName(L"anna");
  ASSERT_TRUE(client);
  std::mutex m;
  std::condition_variable changed;
  bool acting = false, done = false, clientMay = false;
  std::thread request([&] {
    users->SetActingUser(client);
    clientMay = tUserHasPrivilege(PRIV_EDITENTRIES, &bob.doc);
    std::unique_lock<std::mutex> lock(m);
    acting = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(60), [&] { return done; });
    users->SetActingUser(nullptr);
  });
  struct tcRelease {
    std::mutex& m;
    std::condition_variable& changed;
    bool& done;
    std::thread& request;
    ~tcRelease() {
      {
        const std::lock_guard<std::mutex> lock(m);
        done = true;
      }
      changed.notify_all();
      request.join();
    }
  } release{m, changed, done, request};
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return acting; }))
        << "the request's thread did not set its acting user within 60 s";
  }
  EXPECT_TRUE(clientMay) << "the client did not act on his own request's thread";
  EXPECT_EQ(users->GetCurrentUser(), users->GetActingUser());
  EXPECT_FALSE(tUserHasPrivilege(PRIV_EDITENTRIES, &bob.doc));
  const std::wstring outcome = bob.Run(L"E(100):SetLemmaSign('bobs') return 'changed'");
  EXPECT_NE(std::wstring::npos, outcome.find(L"refused")) << tToUTF8(outcome);
  EXPECT_NE(L"bobs", bob.Entry(100)->GetLemmaSignL());
  bob.Save();
  tsUserSession reader(ds, L"anna", L"secret");
  ASSERT_TRUE(reader.ok);
  EXPECT_EQ(before, reader.Entry(100)->GetLemmaSignL());
}

// anna's session takes the right from bob and stores the users; a session
// opened after finds it stored, while bob's session (bobs, open before)
// still holds it in its copy of the users.
void TakeBobsRightInAnnasSession(const std::wstring& ds, int right, const tcDocument& bobs) {
  tsUserSession anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.ok);
  anna.doc.GetUserManager()->FindUserByName(L"bob")->RemovePrivilege(right);
  anna.doc.m_cUsersChanged = 1;
  std::vector<tcEntry*> saved;
  ASSERT_EQ(0, anna.io.Save(saved));
  tsUserSession reader(ds, L"anna", L"secret");
  ASSERT_TRUE(reader.ok);
  ASSERT_EQ(std::to_wstring(right), Lacking(reader, L"bob")) << "anna's session did not store bob's rights";
  ASSERT_TRUE(tUserHasPrivilege(right, &bobs)) << "bob's session read the users again";
}

// A script's changes are judged by the rights the store holds for its user
// when he makes them, not by those his session read at the log-on: one
// table of calls, each with the one right it takes, run for bob as a
// read-only user, lacking that right, demoted by anna's session after he
// opened the document (his copy in memory still grants it), and with every
// right. Refused, the script's user is told why (the script's error, or a
// message where the call answers -1) and bob's document holds nothing of
// the change; with the right it is made.
TEST_F(SQLiteSharedStoreRights, AScriptsChangesTakeTheRightsAsStoredWhenMade) {
  const std::wstring exported = m_dir.wpath() + L"/exported.xml";
  struct tsCall {
    const char* what;
    int right;
    std::wstring script;
    const wchar_t* refusal;
    std::function<bool(Session& bob)> made;
  };
  const std::vector<tsCall> calls = {
      {"the structure", PRIV_STRUCTURE, L"g_pDoc:GetDTD():AddEntity('bobs', 'B')", kStructureRefused,
       [](Session& bob) { return bob.doc.GetDTD()->FindEntity(L"bobs") != nullptr; }},
      {"the switch that leaves the changes' stamps", PRIV_STRUCTURE, L"g_bAdminNoUpdateTimestamps = true",
       kStructureRefused, [](Session&) { return tApp()->Switches().bAdminNoUpdateTimestamps; }},
      {"an entry's headword", PRIV_EDITENTRIES, L"E(100):SetLemmaSign('edited')",
       L"modification of entry 100 refused: your user account may not edit entries of this document",
       [](Session& bob) { return Headword(bob, 100) == L"edited"; }},
      {"a new entry", PRIV_ADDENTRIES,
       L"local e = tolua.cast(g_pDoc:AllocateElementByID(4), 'tcEntry') e:SetLemmaSign('scripted')"
       L" g_pDoc:GetSection(0):InsertEntry(e)",
       L"your user account may not add entries to this document",
       [](Session& bob) { return bob.doc.GetSection(0)->EntryExists(L"scripted"); }},
      {"a deletion", PRIV_DELETEENTRIES, L"g_pDoc:DeleteTreeFromDoc(E(101))",
       L"your user account may not delete entries of this document",
       [](Session& bob) { return bob.Entry(101) == nullptr; }},
      {"an export", PRIV_EXPORT, L"return tostring(Test_ExportXML(g_pDoc, '" + exported + L"'))",
       L"Export refused: your user account may not export this document.",
       [&](Session&) { return std::filesystem::exists(std::filesystem::path(exported)); }},
  };
  struct tsUser {
    const char* who;
    bool readOnly, lacking, demoted;
  };
  const tsUser users[] = {{"a read-only user", true, false, false},
                          {"a user lacking the right", false, true, false},
                          {"a user demoted by another session after he opened the document", false, false, true},
                          {"a user with every right", false, false, false}};
  int n = 0;
  for (const tsCall& c : calls) {
    SCOPED_TRACE(c.what);
    for (const tsUser& u : users) {
      SCOPED_TRACE(u.who);
      const std::wstring right = std::to_wstring(c.right);
      std::wstring ds;
      ASSERT_NO_FATAL_FAILURE(FreshStore(L"as" + std::to_wstring(n++) + L"_",
                                         u.readOnly ? L"100,200,300,301,302,400" : u.lacking ? right.c_str() : L"", ds));
      std::filesystem::remove(std::filesystem::path(exported));
      tApp()->Switches().bAdminNoUpdateTimestamps = false;
      tcServiceDoubles doubles;
      Session bob(ds, L"bob", L"pw");
      ASSERT_TRUE(bob.ok);
      if (u.demoted) {
        ASSERT_NO_FATAL_FAILURE(TakeBobsRightInAnnasSession(ds, c.right, bob.doc));
      }
      tSetScriptsDocument(&bob.doc);
      const std::wstring answer = bob.Run(c.script);
      std::wstring told = answer + L"\n";
      for (const auto& m : doubles.messages->shown) told += m.text + L"\n";
      const bool refused = u.readOnly || u.lacking || u.demoted;
      EXPECT_EQ(refused, told.find(c.refusal) != std::wstring::npos) << tToUTF8(told);
      EXPECT_EQ(!refused, c.made(bob)) << tToUTF8(told);
      if (!refused) EXPECT_EQ(std::wstring::npos, answer.find(L"error: ")) << tToUTF8(answer);
    }
  }
  tApp()->Switches().bAdminNoUpdateTimestamps = false;
  std::filesystem::remove(std::filesystem::path(exported));
}

// bob's users row made unreadable to his session, and readable again: the
// connection marked lost (as a cut connection leaves it), or the users
// table taken away by another connection (the read refused).
class BobsRowLost {
 public:
  BobsRowLost(const std::wstring& ds, Session& bob, bool tableGone)
      : m_Bob(bob), m_bTableGone(tableGone), m_Users(PrefixOf(ds) + L"users") {
    std::wstring prefix, error;
    m_pOther = dbtest::ConnectionOf(ds, prefix, error);
    if (!m_pOther) {
      m_Error = error;
      return;
    }
    if (!m_bTableGone)
      m_Bob.io.GetMainConnection()->SetConnectionLost(true);
    else if (!m_pOther->ExecSql(L"ALTER TABLE " + m_Users + L" RENAME TO " + m_Users + L"_away") ||
             !m_pOther->CommitTrans())
      m_Error = L"the users table stayed";
  }
  // Empty once the row is lost; else why not.
  const std::wstring& Error() const { return m_Error; }
  bool GiveBack() {
    if (!m_bTableGone) {
      m_Bob.io.GetMainConnection()->SetConnectionLost(false);
      return true;
    }
    return m_pOther && m_pOther->ExecSql(L"ALTER TABLE " + m_Users + L"_away RENAME TO " + m_Users) &&
           m_pOther->CommitTrans();
  }

 private:
  Session& m_Bob;
  bool m_bTableGone;
  std::wstring m_Users, m_Error;
  std::unique_ptr<tcDb> m_pOther;
};

// An export or a copy of the document is judged by no save after it, so
// where the store keeps bob's rights but cannot read them now it is
// refused, saying so, rather than going on by the rights his session read
// at the log-on, which grant it. Two ways of losing the read: the
// connection marked lost (as a cut connection leaves it) and the users
// table gone from under the session (the read refused). The window's
// check (behind Export, Save as and the backup) and a script's export
// are refused with the sentence and write nothing; once the row reads
// again, the same export goes ahead.
TEST_F(SQLiteSharedStoreRights, AnExportIsRefusedWhereTheStoredRightsCannotBeRead) {
  const std::wstring exported = m_dir.wpath() + L"/unread.xml";
  const std::wstring refusal = loc::Tr("EXPORT_REFUSED_RIGHTS_NOT_READ");
  ASSERT_NE(std::wstring::npos, refusal.find(L"could not be read")) << tToUTF8(refusal);
  const struct {
    const char* what;
    bool tableGone;  // else the connection marked lost
  } cases[] = {{"the connection lost", false}, {"the users table gone", true}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    std::wstring ds;
    ASSERT_NO_FATAL_FAILURE(FreshStore(L"ur" + std::to_wstring(i) + L"_", L"", ds));
    std::filesystem::remove(std::filesystem::path(exported));
    tcServiceDoubles doubles;
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    ASSERT_TRUE(tStoredUserHasPrivilege(PRIV_EXPORT, &bob.doc)) << "bob may not export to begin with";
    BobsRowLost lost(ds, bob, c.tableGone);
    ASSERT_EQ(L"", lost.Error());
    ASSERT_TRUE(tUserHasPrivilege(PRIV_EXPORT, &bob.doc)) << "bob's rights in memory no longer grant the export";
    std::wstring why;
    EXPECT_FALSE(tCheckExportPrivilege(&bob.doc, true, tMessagesReporter(), &why));
    EXPECT_EQ(refusal, why);
    const std::wstring answer = bob.Run(L"return tostring(Test_ExportXML(g_pDoc, '" + exported + L"'))");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(exported))) << tToUTF8(answer);
    size_t toldUnread = 0;
    for (const auto& m : doubles.messages->shown) toldUnread += m.text.find(refusal) != std::wstring::npos;
    EXPECT_EQ(2u, toldUnread) << "the window's check and the script's export are each told once";
    EXPECT_EQ(bob.doc.GetUserManager()->GetCurrentUser(), bob.doc.GetUserManager()->GetActingUser())
        << "the acting user was not put back";
    ASSERT_TRUE(lost.GiveBack());
    EXPECT_TRUE(tCheckExportPrivilege(&bob.doc, true, tMessagesReporter()));
    EXPECT_EQ(L"0", bob.Run(L"return tostring(Test_ExportXML(g_pDoc, '" + exported + L"'))"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(exported))) << "the export once the row reads again";
  }
  std::filesystem::remove(std::filesystem::path(exported));
}

// What a script calls (Test_RowReadsAgain) to have bob's row read again
// in the middle of its run.
std::function<void()> g_rowReadsAgain;
int RowReadsAgain(lua_State*) {
  if (g_rowReadsAgain) g_rowReadsAgain();
  return 0;
}

// A run whose first read of bob's row fails goes on by no right at all,
// not by the rights his session read at the log-on (which grant
// everything): each call that takes a right is refused, saying that his
// rights could not be read, and asks the store again; what takes no right
// goes on. bob is told once, through the reporter, however many calls
// are refused. Once the row reads again in the same run, the next call
// is judged by it: the edit goes ahead, or, where anna's session took his
// right to edit entries while his row could not be read, it is refused
// for want of the right; that reading is then kept for the rest of the
// run (one read for two entries).
TEST_F(SQLiteSharedStoreRights, ARunWhoseRightsCannotBeReadRefusesWhatTakesARight) {
  const std::wstring unread = loc::Tr("SCRIPT_NO_RIGHT_UNREAD");
  const std::wstring told = loc::Tr("SCRIPT_RIGHTS_NOT_READ");
  const std::wstring noEdit = loc::Tr("SCRIPT_NO_RIGHT_EDIT");
  const std::wstring script =
      L"local out = {}\n"
      L"local function try(f) local ok, err = pcall(f) out[#out + 1] = ok and 'ok' or (tostring(err):gsub('^main:%d+: ', '')) end\n"
      L"try(function() E(100):SetLemmaSign('bank!') end)\n"
      L"try(function() tCreateElementType(g_pDoc, 'Bobs') end)\n"
      L"try(function() E(101):SetLemmaSign('bank?') end)\n"
      L"out[#out + 1] = E(102):GetLemmaSign()\n"
      L"Test_RowReadsAgain()\n"
      L"try(function() E(100):SetLemmaSign('bank!') end)\n"
      L"try(function() E(101):SetLemmaSign('bank?') end)\n"
      L"return table.concat(out, '\\n')";
  const struct {
    const char* what;
    bool tableGone;     // else the connection marked lost
    bool demotedMeanwhile;  // anna's session took bob's right to edit entries while unread
  } cases[] = {
      {"the connection lost", false, false},
      {"the users table gone", true, false},
      {"the users table gone, bob demoted meanwhile", true, true},
  };
  lua_pushcfunction(g_pLua, RowReadsAgain);
  lua_setglobal(g_pLua, "Test_RowReadsAgain");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    std::wstring ds;
    ASSERT_NO_FATAL_FAILURE(FreshStore(L"rn" + std::to_wstring(i) + L"_", L"", ds));
    tcServiceDoubles doubles;
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    BobsRowLost lost(ds, bob, c.tableGone);
    ASSERT_EQ(L"", lost.Error());
    ASSERT_TRUE(tUserHasPrivilege(PRIV_EDITENTRIES, &bob.doc) && tUserHasPrivilege(PRIV_STRUCTURE, &bob.doc))
        << "bob's rights in memory no longer grant the edits";
    const uint64_t before = bob.io.Users().StoredUserReads();
    uint64_t atRestore = 0;
    bool restored = false;
    size_t readingsWhileUnread = 0;
    g_rowReadsAgain = [&] {
      readingsWhileUnread = tlRunRightsReadings();
      atRestore = bob.io.Users().StoredUserReads();
      restored = lost.GiveBack();
      if (c.demotedMeanwhile) dbtest::SetLackingPrivileges(ds, 2, std::to_wstring(PRIV_EDITENTRIES).c_str());
    };
    tSetScriptsDocument(&bob.doc);
    const std::wstring answer = bob.Run(script);
    g_rowReadsAgain = nullptr;
    ASSERT_TRUE(restored) << tToUTF8(answer);
    const uint64_t after = bob.io.Users().StoredUserReads();
    std::vector<std::wstring> lines;
    std::wstringstream in(answer);
    for (std::wstring line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(6u, lines.size()) << tToUTF8(answer);
    EXPECT_EQ(loc::TrFill("SCRIPT_REFUSED_ENTRY_CHANGE_WHY", {L"100", unread}), lines[0]);
    EXPECT_EQ(loc::TrFill("SCRIPT_REFUSED", {L"tCreateElementType", unread}), lines[1]);
    EXPECT_EQ(loc::TrFill("SCRIPT_REFUSED_ENTRY_CHANGE_WHY", {L"101", unread}), lines[2]);
    EXPECT_EQ(L"apple", lines[3]) << "what takes no right goes on";
    if (c.demotedMeanwhile) {
      EXPECT_EQ(loc::TrFill("SCRIPT_REFUSED_ENTRY_CHANGE_WHY", {L"100", noEdit}), lines[4]);
      EXPECT_EQ(loc::TrFill("SCRIPT_REFUSED_ENTRY_CHANGE_WHY", {L"101", noEdit}), lines[5]);
    } else {
      EXPECT_EQ(L"ok", lines[4]);
      EXPECT_EQ(L"ok", lines[5]);
    }
    EXPECT_GE(atRestore - before, 3u) << "each refused call asks the store again";
    EXPECT_EQ(1u, readingsWhileUnread) << "the run kept a reading for each call refused while unread";
    EXPECT_EQ(1u, after - atRestore) << "the row read again once, then kept for the run";
    EXPECT_EQ(nullptr, bob.doc.GetDTD()->FindElementByName(L"Bobs"));
    EXPECT_EQ(c.demotedMeanwhile ? L"bank" : L"bank!", bob.Entry(100)->GetLemmaSignL());
    EXPECT_EQ(c.demotedMeanwhile ? 0 : 2, bob.io.GetNumCheckouts());
    size_t toldUnread = 0;
    for (const auto& m : doubles.messages->shown) toldUnread += m.text == told;
    EXPECT_EQ(1u, toldUnread) << "bob is told once in the run";
    EXPECT_EQ(bob.doc.GetUserManager()->GetCurrentUser(), bob.doc.GetUserManager()->GetActingUser())
        << "the acting user was not put back";
  }
  lua_pushnil(g_pLua);
  lua_setglobal(g_pLua, "Test_RowReadsAgain");
}

// A script that edits every stored entry of the document and then exports
// it reads bob's row once, at its first ask, however many entries it
// checks out (all anna does not hold): each check-out and the export
// are judged by that reading, not by one read of their own. The reading is the row as stored then:
// bob, from whom anna's session took a right after he opened the document
// (his copy in memory still grants it), is refused what that right takes
// in every entry, or the export, while the rest goes ahead. The count of
// reads is the store's own (tcODBCUsers::StoredUserReads).
TEST_F(SQLiteSharedStoreRights, AScriptRunReadsItsUsersRowOnceForItsCheckoutsAndExports) {
  const std::wstring exported = m_dir.wpath() + L"/run.xml";
  const std::wstring script =
      L"local edited, refused = 0, 0\n"
      L"for i = 0, g_pDoc:GetNumSections() - 1 do local s = g_pDoc:GetSection(i)\n"
      L" for j = 0, s:GetNumEntries() - 1 do local e = s:GetEntry(j)\n"
      L"  if pcall(function() e:SetLemmaSign(e:GetLemmaSign() .. '!') end) then edited = edited + 1"
      L" else refused = refused + 1 end end end\n"
      L"return edited .. ' ' .. refused .. ' ' .. tostring(Test_ExportXML(g_pDoc, '" + exported + L"'))";
  const struct {
    const char* who;
    int demoted;  // by anna after bob opened the document (0: none)
    bool edits, exports;
  } cases[] = {
      {"a user with every right", 0, true, true},
      {"a user another session took the right to edit entries from", PRIV_EDITENTRIES, false, true},
      {"a user another session took the right to export from", PRIV_EXPORT, true, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    std::wstring ds;
    ASSERT_NO_FATAL_FAILURE(FreshStore(L"once" + std::to_wstring(n++) + L"_", L"", ds));
    std::filesystem::remove(std::filesystem::path(exported));
    tcServiceDoubles doubles;
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    if (c.demoted) {
      ASSERT_NO_FATAL_FAILURE(TakeBobsRightInAnnasSession(ds, c.demoted, bob.doc));
    }
    size_t entries = 0;
    for (int i = 0; i < bob.doc.GetNumSections(); ++i) entries += bob.doc.GetSection(i)->GetNumEntries();
    ASSERT_GE(entries, 4u) << "the fixture holds too few entries to tell one read from one per entry";
    ASSERT_TRUE(bob.Entry(200)) << "the entry anna holds checked out";
    // Every entry but the fixture's 200, which anna holds checked out until
    // a session of hers (the one that takes bob's right) gives it back.
    const size_t free = c.demoted ? entries : entries - 1;
    tSetScriptsDocument(&bob.doc);
    const uint64_t before = bob.io.Users().StoredUserReads();
    const std::wstring answer = bob.Run(script);
    EXPECT_EQ(1u, bob.io.Users().StoredUserReads() - before) << "reads of bob's row in one run; " << tToUTF8(answer);
    const std::wstring edited = std::to_wstring(c.edits ? free : 0);
    const std::wstring refused = std::to_wstring(c.edits ? entries - free : entries);
    EXPECT_EQ(edited + L" " + refused + (c.exports ? L" 0" : L" -1"), answer);
    EXPECT_EQ(c.exports, std::filesystem::exists(std::filesystem::path(exported)));
    EXPECT_EQ(static_cast<int>(c.edits ? free : 0), bob.io.GetNumCheckouts()) << "the entries bob's session holds checked out";
    EXPECT_TRUE(bob.doc.GetUserManager()->GetActingUser() == bob.doc.GetUserManager()->GetCurrentUser());
  }
  std::filesystem::remove(std::filesystem::path(exported));
}

// A command a script runs (tDoCommand) is judged by the rights the store
// holds for its user when it runs, as its handler's own checks are, not by
// the copy of the users his session read at the opening: bob, whose right
// to edit entries anna's session took away after he opened the document,
// has a command that takes that right refused (its handler never runs,
// the script is told false and bob why); with the right, and after a
// demotion of another right, it runs. A user who lacked the right from
// the start is refused as before.
TEST_F(SQLiteSharedStoreRights, AScriptsCommandIsJudgedByTheRightsAsStored) {
  auto registry = std::make_shared<tcCommandRegistry>();
  tcScopedService<tcCommandRegistry> installed(registry);
  registry->SetIdAllocator([](int count) {
    static int next = 32000;
    next += count;
    return next - count;
  });
  int ran = 0;
  const char owner = 0;
  {
    tcCommandDeclarations d(*registry, &owner);
    d.Add("test.edit_entries")
        .Text(L"Edit them")
        .Needs(teCommandNeed::Document)
        .Rights(kRightEditEntries)
        .Run([&ran](const tsCommandContext&, int) { ++ran; });
    ASSERT_NE(0, d.Done());
  }
  const std::wstring refusal =
      loc::TrFill("COMMAND_NOT_RUN_FOR_WANT_OF_RIGHT", {L"", L"Edit them"}).substr(2);  // ': "Edit them" was not run.'
  const struct {
    const char* who;
    const wchar_t* lacking;  // from the start
    int demoted;             // by anna after bob opened the document (0: none)
    bool runs;
  } cases[] = {
      {"a user with every right", L"", 0, true},
      {"a user demoted by another session after he opened the document", L"", PRIV_EDITENTRIES, false},
      {"a user another session took another right from", L"", PRIV_DELETEENTRIES, true},
      {"a user lacking the right from the start", L"301", 0, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    std::wstring ds;
    ASSERT_NO_FATAL_FAILURE(FreshStore(L"cmd" + std::to_wstring(n++) + L"_", c.lacking, ds));
    tcServiceDoubles doubles;
    Session bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.ok);
    if (c.demoted) {
      ASSERT_NO_FATAL_FAILURE(TakeBobsRightInAnnasSession(ds, c.demoted, bob.doc));
    }
    // bob's window: the state and context its commands are judged by.
    const char host = 0;
    tcUnattendedReporter reporter;
    tsCoreSwitches switches;
    registry->SetStateSource(&host, [&bob] {
      tsCommandState state;
      state.document = true;
      state.rights = tUserHasPrivilege(PRIV_EDITENTRIES, &bob.doc) ? kRightEditEntries : 0u;
      state.hasPrivilege = [&bob](int privilege) { return tUserHasPrivilege(privilege, &bob.doc); };
      return state;
    });
    registry->SetContextSource(&host, [&] {
      tsCommandContext context;
      context.document = &bob.doc;
      context.io = &bob.io;
      context.reporter = &reporter;
      context.switches = &switches;
      return context;
    });
    ran = 0;
    EXPECT_EQ(c.runs ? L"true" : L"false", bob.Run(L"return tostring(tDoCommand('test.edit_entries'))"));
    EXPECT_EQ(c.runs ? 1 : 0, ran) << "the handler ran against the rule, or not at all";
    std::wstring told;
    for (const auto& r : reporter.Reports()) told += r.text + L"\n";
    if (c.runs)
      EXPECT_EQ(L"", told);
    else
      EXPECT_NE(std::wstring::npos, told.find(tPrivilegeRefusalText(PRIV_EDITENTRIES).substr(0, 20)))
          << "bob was not told why: " << tToUTF8(told);
    if (!c.runs) EXPECT_NE(std::wstring::npos, told.find(refusal)) << tToUTF8(told);
    // The rights in memory are his session's again after the judgement.
    EXPECT_TRUE(bob.doc.GetUserManager()->GetActingUser() == bob.doc.GetUserManager()->GetCurrentUser());
    registry->RemoveOwner(&host);
  }
}

}  // namespace storerights
