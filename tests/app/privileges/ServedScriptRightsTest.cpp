// Every route by which a user's script (or a tool's call) in a client of
// the document server changes what the served document holds, run on a
// loopback server: bob, in a client of his own, lacks exactly the route's
// right. An entry's change, addition, deletion or check-out is refused
// with the right's reason and the served document stays as it was; given
// the right, it is stored. What the server does not store at all (the
// document's properties, scripts, record and sections, its structure,
// styles, sort methods, cross-reference types and plug-in data) is
// refused whoever asks: bob is told so, the change stays in his window,
// and the served document is as it was. Every script method the
// declarations mark as one that changes what a termbase stores is called
// in a client of the database tests' fixture, served (the table of
// support/DeclaredChanges.h). The server's own check, for a
// client that skips the program's, is EditingTest's
// EveryWritingRequestTakesItsRightAtTheServer (tests/network).
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fendcore/app/ScriptContext.h"
#include "fendcore/app/Service.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/script/Trust.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/model/References.h"
#include "fendcore/script/Lua.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/props/Properties.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/loc/Localisation.h"
#include "common/Privileges.h"
#include "lua/LuaAPI.h"
#include "network/ClientFixture.h"
#include "network/ClientIO.h"
#include "storage/LoadFixture.h"
#include "support/DeclaredChanges.h"
#include "support/LoopbackServer.h"
#include "support/ReadRoads.h"
#include "support/RecordRefusals.h"
#include "support/TestReporter.h"
#include "support/TrustAnswers.h"

namespace {

const wchar_t kFind[] =
    L"local function E(id) for i = 0, g_pDoc:GetNumSections() - 1 do"
    L" local e = g_pDoc:GetSection(i):FindEntryByID(id) if e then return e end end end\n";

const wchar_t kNotStored[] = L"the document server stores only entries";
const std::wstring kCheckedOut = std::to_wstring(kCheckoutCheckedOut);

// bob's client with his own document, read whole; his scripts work on it,
// its entries checked out through its IO as in his window.
struct tsClient {
  tcDocument doc;
  tcClientIO io;
  tcCheckoutControllerIO gate{&doc, &io};
  tsClient() { io.AttachDoc(&doc); }
  ~tsClient() {
    tSetScriptsDocument(nullptr);
    io.DetachDoc();
    doc.SetModifyGate(nullptr);
  }
  std::wstring Run(const std::wstring& script) {
    std::wstring result;
    return tLuaExecuteScriptFromString(kFind + script, result, "main", 0) ? L"error: " + result : result;
  }
};

// One route: what bob does, the right it takes (0: nothing lets the server
// store it), what he is told without it, and what the served document
// holds of it.
struct tsRoute {
  const wchar_t* what;
  int right;
  std::wstring script;
  std::function<void(tsClient& bob)> call;
  const wchar_t* refusal;
  std::function<std::wstring()> read;
  const wchar_t* stored;  // what the served document holds once stored
  bool bySave = true;     // stored by bob's save (else by the call itself)
};

// What a client's window holds of the document that the routes touch:
// every section's name and entries (each entry's headword and ID), the
// structure's entities and cross-reference types, the sort methods, the
// style sets, the plug-in blocks and the properties.
std::wstring HeldByWindow(tcDocument& doc) {
  std::wstring out = L"name " + (doc.GetDictionary() ? doc.GetDictionary()->GetName() : std::wstring()) + L"\n";
  for (int i = 0; i < doc.GetNumSections(); ++i) {
    tcLanguage* s = doc.GetSection(i);
    out += L"section " + s->GetName() + L":";
    for (int j = 0; j < s->GetNumEntries(); ++j)
      out += L" " + s->GetEntry(j)->GetLemmaSignL() + L"#" + std::to_wstring(s->GetEntry(j)->GetID());
    out += L"\n";
  }
  const tcDTD* dtd = doc.GetDTD();
  for (int i = 0; i < dtd->GetNumEntities(); ++i) out += L"entity " + dtd->GetEntity(i)->GetName() + L"\n";
  out += L"reference types " + std::to_wstring(dtd->GetNumCrossRefTypes()) + L"\n";
  out += L"sort methods " + std::to_wstring(doc.GetNumSortMethods()) + L"\n";
  for (int i = 0; i < doc.GetNumStyleSets(); ++i) out += L"style set " + doc.GetStyleSet(i)->GetName() + L"\n";
  out += L"blocks " + std::to_wstring(doc.GetNumBlocks()) + L"\n";
  out += L"properties " + std::to_wstring(doc.GetProperties()->GetNumProperties()) + L"\n";
  return out;
}

class ServedScriptRights : public tcServedClientsTest {
 protected:
  void SetUp() override {
    tcServedClientsTest::SetUp();
    static const bool scripts = tInitLuaAPI() == 1;
    ASSERT_TRUE(scripts);
  }
  void TearDown() override {
    std::wstring scratch;
    tLuaExecuteScriptFromString(L"collectgarbage()", scratch, "main", 0);
    tcServedClientsTest::TearDown();
  }
  // bob's client (or user's) on the server, or on one that answers as it
  // does (on port); a guest's declines to log on.
  void Open(tsClient& c, int port = 0, bool guest = false, const wchar_t* user = L"bob") {
    if (guest)
      m_logons.clear();
    else
      m_logons.push_back({user, L"pw"});
    ASSERT_EQ(1, c.io.OpenDatasource(L"http://127.0.0.1:" + std::to_wstring(port ? port : m_port) + L"/jsonrpc/"));
    int percent = 0;
    ASSERT_EQ(0, c.io.LoadDictionary(percent));
    bool invalidated = false, cancelled = false;
    ASSERT_TRUE(c.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled));
    tSetScriptsDocument(&c.doc);
  }
  // Each route's change of an entry (a change, an addition, a deletion),
  // run by bob with every right in a client of his own (on the server, or
  // on one that answers as it does on port): refused as the script makes
  // it, with the refusal's sentence; his window keeps what it held, and
  // his save leaves the served document as it was.
  void ExpectEveryChangeOfAnEntryRefused(const std::wstring& refusal, int port = 0) {
    int routes = 0;
    for (const tsRoute& r : Routes()) {
      if (r.call || (r.right != PRIV_ADDENTRIES && r.right != PRIV_EDITENTRIES && r.right != PRIV_DELETEENTRIES))
        continue;
      SCOPED_TRACE(tToUTF8(r.what));
      ++routes;
      const std::wstring before = r.read();
      services.messages->shown.clear();
      tsClient bob;
      ASSERT_NO_FATAL_FAILURE(Open(bob, port));
      const std::wstring held = HeldByWindow(bob.doc);
      const std::wstring told = bob.Run(r.script);
      EXPECT_EQ(0u, told.find(L"error: ")) << "not refused: " << tToUTF8(told);
      EXPECT_NE(std::wstring::npos, told.find(L"refused: " + refusal)) << tToUTF8(told);
      EXPECT_EQ(held, HeldByWindow(bob.doc)) << "the refused change stayed in bob's window";
      std::vector<tcEntry*> saved;
      bob.io.Save(saved);
      EXPECT_EQ(before, r.read()) << "changed by a refused script";
      bob.io.ReleaseAllCheckouts();
    }
    EXPECT_GE(routes, 4) << "the routes of an entry's change were not found";
  }
  std::wstring Headword(uint32_t id) {
    const tcEntry* e = tNodeCast<tcEntry>(m_doc.FindNodeInTree(id));
    return e ? e->GetLemmaSignL() : L"(none)";
  }
  std::wstring SectionNames() {
    std::wstring names;
    for (int i = 0; i < m_doc.GetNumSections(); ++i) names += (i ? L"|" : L"") + m_doc.GetSection(i)->GetName();
    return names;
  }
  std::vector<tsRoute> Routes() {
    return {
        {L"an entry's headword", PRIV_EDITENTRIES, L"E(12):SetLemmaSign('edited') E(12):SetChanged(true, false)",
         nullptr, L"may not edit entries", [this] { return Headword(12); }, L"edited"},
        {L"a new entry", PRIV_ADDENTRIES,
         L"local e = tolua.cast(g_pDoc:AllocateElementByID(4), 'tcEntry') e:SetLemmaSign('scripted')"
         L" g_pDoc:GetSection(0):InsertEntry(e)",
         nullptr, L"may not add entries",
         [this] { return std::wstring(m_secA->EntryExists(L"scripted") ? L"there" : L"-"); }, L"there"},
        {L"a deletion", PRIV_DELETEENTRIES, L"g_pDoc:DeleteTreeFromDoc(E(7))", nullptr, L"may not delete entries",
         [this] { return Headword(7); }, L"(none)"},
        {L"an entry parsed into a section", PRIV_ADDENTRIES,
         L"local s = g_pDoc:GetSection(0) s:ParseXML('<Lemma LemmaSign=\"parsed\"/>', g_pDoc, s:GetNumChildren())",
         nullptr, L"may not add entries",
         [this] { return std::wstring(m_secA->EntryExists(L"parsed") ? L"there" : L"-"); }, L"there"},
        {L"a check-out (a tool's call)", PRIV_EDITENTRIES, L"",
         [](tsClient& bob) {
           tcCheckout status;
           teChangedStatus changed = CHANGED_NONE;
           bob.io.RequestCheckout(bob.doc.FindNodeInTree(12), status, changed);
         },
         L"may not edit entries",
         [this] {
           const std::string ann = Logon("ann");
           return Result("io.GetCheckoutStatus", "{\"authsessionid\":\"" + ann + "\",\"ID\":\"12\"}")
               .get<std::wstring>(L"Status", L"");
         },
         kCheckedOut.c_str(), false},
        {L"a document property", 0,
         L"local p = g_pDoc:GetProperties() p:AddProperty(2, 'Options', 'Bobs', '', '', 0)"
         L" p:SetString('Options', 'Bobs', 'mine')",
         nullptr, kNotStored, [this] { return m_doc.GetProperties()->GetValue(L"Options", L"Bobs", L"-"); }},
        {L"a document script", 0,
         L"local p = g_pDoc:GetProperties() p:AddProperty(2, 'Lua', 'OnDocumentOpen', '', '', 0)"
         L" p:SetString('Lua', 'OnDocumentOpen', 'print(1)') g_pDoc:UpdatePropertiesBlock()",
         nullptr, kNotStored, [this] { return m_doc.GetProperties()->GetValue(L"Lua", L"OnDocumentOpen", L"-"); }},
        {L"the document's name", 0, L"g_pDoc:GetDictionary():SetDatabaseName('Bobs')", nullptr, kNotStored,
         [this] { return m_doc.GetDictionary()->GetName(); }},
        {L"a section's name", 0, L"g_pDoc:GetSection(0):SetName('Bobs')", nullptr, kNotStored,
         [this] { return SectionNames(); }},
        {L"a new section", 0, L"g_pDoc:GetDictionary():AddLanguage('Bobs', 0)", nullptr, kNotStored,
         [this] { return SectionNames(); }},
        {L"a section with an entry parsed into the root", 0,
         L"local d = g_pDoc:GetDictionary() d:ParseXML('<Language Name=\"Bobs\"><Lemma LemmaSign=\"rooted\"/>"
         L"</Language>', g_pDoc, d:GetNumChildren())",
         nullptr, kNotStored,
         [this] {
           std::wstring held = SectionNames();
           for (int i = 0; i < m_doc.GetNumSections(); ++i)
             if (m_doc.GetSection(i)->EntryExists(L"rooted")) held += L" rooted";
           return held;
         }},
        {L"the structure", 0, L"g_pDoc:GetDTD():AddEntity('bobs', 'B') g_pDoc.m_bDTDChanged = true", nullptr,
         kNotStored, [this] { return std::wstring(m_doc.GetDTD()->FindEntity(L"bobs") ? L"there" : L"-"); }},
        {L"a sort method", 0,
         L"local m = tcSortMethod() m:Init(g_pIORegistry:GetIOType(0)) m:SetName('bobs') g_pDoc:AddSortMethod(m)",
         nullptr, kNotStored,
         [this] {
           for (int i = 0; i < m_doc.GetNumSortMethods(); ++i)
             if (m_doc.GetSortMethod(i)->GetName() == L"bobs") return std::wstring(L"there");
           return std::wstring(L"-");
         }},
        {L"a cross-reference type", 0, L"tCreateCrossRefType(g_pDoc, 'bobs')", nullptr, kNotStored,
         [this] { return std::wstring(m_doc.GetDTD()->FindCrossRefTypeByName(L"bobs") ? L"there" : L"-"); }},
        {L"a plug-in block", 0, L"g_pDoc:SetBlock(g_pIORegistry:GetIOType(0), 7, 'bobs', nil, 0)", nullptr,
         kNotStored,
         [this] {
           for (int i = 0; i < m_doc.GetNumBlocks(); ++i)
             if (m_doc.GetBlock(i)->name == L"bobs") return std::wstring(L"there");
           return std::wstring(L"-");
         }},
        // Last: the entry it deletes is the one the routes before change.
        {L"a deletion as the user deletes", PRIV_DELETEENTRIES, L"tDeleteEntry(g_pDoc:GetSection(0), E(12), true)",
         nullptr, L"may not delete entries", [this] { return Headword(12); }, L"(none)"},
    };
  }
};

TEST_F(ServedScriptRights, EveryRouteTakesItsRightOrIsRefusedAsUnstored) {
  for (const tsRoute& r : Routes()) {
    SCOPED_TRACE(tToUTF8(r.what));
    for (const bool withTheRight : {false, true}) {
      // What the server does not store is refused whatever the rights.
      if (withTheRight && !r.right) break;
      SCOPED_TRACE(withTheRight ? "with the right" : "without the right");
      const std::wstring before = r.read();
      if (r.right && !withTheRight) m_bob->RemovePrivilege(r.right);
      services.messages->shown.clear();
      {
        tsClient bob;
        ASSERT_NO_FATAL_FAILURE(Open(bob));
        std::wstring told;
        if (r.call)
          r.call(bob);
        else
          told = bob.Run(r.script) + L"\n";
        std::vector<tcEntry*> saved;
        const int result = r.bySave ? bob.io.Save(saved) : 1;
        for (const auto& m : services.messages->shown) told += m.text + L"\n";
        for (const std::wstring& e : bob.io.GetSaveErrors()) told += e + L"\n";
        const bool stores = r.right && withTheRight;
        if (stores) {
          EXPECT_EQ(1, result) << tToUTF8(told);
          EXPECT_EQ(std::wstring::npos, told.find(r.refusal)) << tToUTF8(told);
          EXPECT_EQ(r.stored, r.read()) << tToUTF8(told);
        } else {
          EXPECT_NE(std::wstring::npos, told.find(r.refusal)) << "bob was not told: " << tToUTF8(told);
          // (An entry's change refused as the script makes it leaves the
          // save nothing to do.) A save that stored none of it is no save
          // in part, and says so.
          if (!r.right) {
            EXPECT_EQ(-1, result) << "nothing stored, called saved: " << tToUTF8(told);
            EXPECT_NE(std::wstring::npos, told.find(L"Nothing was saved")) << tToUTF8(told);
          }
          EXPECT_EQ(before, r.read()) << "changed by a refused route: " << tToUTF8(told);
        }
        bob.io.ReleaseAllCheckouts();
      }
      if (r.right) m_bob->SetPrivilege(r.right);
    }
  }
}

// Each route of an entry's change, run by bob's script in a client of his
// own as a read-only user, lacking the route's right, demoted on the
// server after his client opened the document (his client's copy of the
// users still grants it), and with every right: refused (at the call, at
// the check-out or at the save the server judges), he is told and the
// served document stays as it was; with every right it is stored.
TEST_F(ServedScriptRights, AnEntrysChangeTakesTheRightTheServerHoldsWhenItIsMade) {
  const int all[] = {PRIV_STRUCTURE, PRIV_USERMANAGEMENT, PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES};
  enum teUser { eReadOnly, eLacking, eDemoted, eFull };
  const char* const names[] = {"a read-only user", "a user lacking the right",
                               "a user demoted on the server after his client opened the document",
                               "a user with every right"};
  int routes = 0;
  for (const tsRoute& r : Routes()) {
    if (r.call || (r.right != PRIV_ADDENTRIES && r.right != PRIV_EDITENTRIES && r.right != PRIV_DELETEENTRIES))
      continue;
    SCOPED_TRACE(tToUTF8(r.what));
    ++routes;
    for (const teUser u : {eReadOnly, eLacking, eDemoted, eFull}) {
      SCOPED_TRACE(names[u]);
      const std::wstring before = r.read();
      if (u == eReadOnly)
        for (int p : all) m_bob->RemovePrivilege(p);
      if (u == eLacking) m_bob->RemovePrivilege(r.right);
      services.messages->shown.clear();
      {
        tsClient bob;
        ASSERT_NO_FATAL_FAILURE(Open(bob));
        if (u == eDemoted) {
          m_bob->RemovePrivilege(r.right);
          ASSERT_TRUE(tUserHasPrivilege(r.right, &bob.doc)) << "bob's client heard of his rights again";
        }
        std::wstring told = bob.Run(r.script) + L"\n";
        std::vector<tcEntry*> saved;
        const int result = bob.io.Save(saved);
        for (const auto& m : services.messages->shown) told += m.text + L"\n";
        for (const std::wstring& e : bob.io.GetSaveErrors()) told += e + L"\n";
        if (u == eFull) {
          EXPECT_EQ(1, result) << tToUTF8(told);
          EXPECT_EQ(std::wstring::npos, told.find(L"refused")) << tToUTF8(told);
          EXPECT_EQ(r.stored, r.read()) << tToUTF8(told);
        } else {
          // Refused here, or (the demoted user's client does not know
          // yet) by the server at the check-out or the save: with the
          // right's reason either way.
          EXPECT_NE(std::wstring::npos, told.find(r.refusal)) << tToUTF8(told);
          EXPECT_EQ(before, r.read()) << "the served document took a refused change: " << tToUTF8(told);
        }
        bob.io.ReleaseAllCheckouts();
      }
      for (int p : all) m_bob->SetPrivilege(p);
    }
  }
  EXPECT_GE(routes, 4) << "the routes of an entry's change were not found";
}

// bob's export of the served document, by his script and by the check the
// window's Export, Save as and backup make, is judged by the rights the
// server holds for him when he asks ("io.GetRights"): with every right it
// is made; demoted at the server after his client opened the document
// (his client's copy of the users still grants it) it is refused with the
// sentence of a refused export, and no file is written. A server of the
// version before, which does not know the call, leaves his client to its
// copy of the users, as it always did: the export is made, and what he
// stores is still judged at the server (his edit is refused there).
TEST_F(ServedScriptRights, AnExportTakesTheRightTheServerHoldsWhenItIsMade) {
  const std::wstring exported = tFromUTF8(m_dir.path()) + L"/exported.xml";
  // A script is told as its export calls word it, the window as its own
  // check does.
  const std::wstring scriptRefusal = loc::Tr("EXPORT_REFUSED_NO_PRIVILEGE"), refusal = tExportNoPrivilegeMessage();
  ASSERT_FALSE(refusal.empty() || scriptRefusal.empty());
  const std::unique_ptr<tcLoopbackServer> before = tServerWithout(m_port, {"io.GetRights"});
  const struct {
    const char* who;
    bool demoted, olderServer, made;
  } cases[] = {
      {"a user with every right", false, false, true},
      {"a user demoted at the server after his client opened the document", true, false, false},
      {"a user with every right, on a server of the version before", false, true, true},
      {"a demoted user on a server of the version before (his client's copy stands)", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    for (const bool byScript : {true, false}) {
      SCOPED_TRACE(byScript ? "by his script" : "by the window's check");
      std::filesystem::remove(std::filesystem::path(exported));
      services.messages->shown.clear();
      tsClient bob;
      ASSERT_NO_FATAL_FAILURE(Open(bob, c.olderServer ? before->Port() : 0));
      if (c.demoted) {
        m_bob->RemovePrivilege(PRIV_EXPORT);
        m_bob->RemovePrivilege(PRIV_EDITENTRIES);
        ASSERT_TRUE(tUserHasPrivilege(PRIV_EXPORT, &bob.doc)) << "bob's client heard of his rights again";
      }
      std::wstring told;
      bool made = false;
      if (byScript) {
        told = bob.Run(L"return tostring(Test_ExportXML(g_pDoc, '" + exported + L"'))") + L"\n";
        made = std::filesystem::exists(std::filesystem::path(exported));
      } else {
        tcTestReporter reporter;
        made = tCheckExportPrivilege(&bob.doc, true, reporter);
        for (const auto& r : reporter.Reports()) told += r.text + L"\n";
      }
      for (const auto& m : services.messages->shown) told += m.text + L"\n";
      EXPECT_EQ(c.made, made) << tToUTF8(told);
      EXPECT_EQ(!c.made, told.find(byScript ? scriptRefusal : refusal) != std::wstring::npos) << tToUTF8(told);
      if (c.demoted && c.olderServer && byScript) {
        // The server's own check of what he stores holds all the same.
        const std::wstring headword = Headword(12);
        std::wstring edit = bob.Run(L"E(12):SetLemmaSign('edited') E(12):SetChanged(true, false)") + L"\n";
        std::vector<tcEntry*> saved;
        bob.io.Save(saved);
        for (const auto& m : services.messages->shown) edit += m.text + L"\n";
        for (const std::wstring& e : bob.io.GetSaveErrors()) edit += e + L"\n";
        EXPECT_NE(std::wstring::npos, edit.find(L"may not edit entries")) << tToUTF8(edit);
        EXPECT_EQ(headword, Headword(12)) << "the server stored a demoted user's edit";
      }
      bob.io.ReleaseAllCheckouts();
      m_bob->SetPrivilege(PRIV_EXPORT);
      m_bob->SetPrivilege(PRIV_EDITENTRIES);
    }
  }
  std::filesystem::remove(std::filesystem::path(exported));
}

// A field the server hid from bob after his client opened the document
// (his client's copy of the users still shows it, and his window holds its
// value) reads as no value by every road of his script, judged by the
// rights the run asked of the server: entry 12's Status ("secret") before
// the server hides it, and none, or a refusal, after.
TEST_F(ServedScriptRights, AFieldHiddenAfterTheLogOnReadsAsNoValueByEveryRoad) {
  static_cast<tcEntry*>(m_doc.FindNodeInTree(12))->SetAttributeDeprecatedByString(m_status, L"secret");
  const std::wstring status = std::to_wstring(m_status->GetID());
  const std::wstring exported = tFromUTF8(m_dir.path()) + L"/hidden_{}.xml";
  const wchar_t kHidden[] = L"refused: the node holds a field your user account may not see";
  const std::vector<tsReadRoad> roads = {
      {"a getter", L"return E(12):GetAttributeSByID(" + status + L")", L"secret", L""},
      {"a getter by name", L"return E(12):GetAttributeSByName('Status')", L"secret", L""},
      {"a query", L"return tQuery(E(12), '@Status')", L"secret", L""},
      {"GenerateXML", L"return tostring(E(12):GenerateXML(false, true, false):find('secret') ~= nil)", L"true",
       kHidden},
      {"a copy into a node of no document",
       L"local c = tcEntry() E(12):Clone(c, tcCloneContext()) return c:GetAttributeSByID(" + status + L")", L"secret",
       kHidden},
      {"an XML export", L"return tostring(Test_ExportXML(g_pDoc, '" + exported + L"'))", nullptr, L"-1", exported},
  };
  tsClient bob;
  ASSERT_NO_FATAL_FAILURE(Open(bob));
  const tcElement* entry = bob.doc.GetDTD()->GetElementByID(m_entryElement->GetID());
  const tcAttribute* shown = entry ? entry->FindAttributeByID(m_status->GetID()) : nullptr;
  ASSERT_TRUE(shown);
  for (const bool after : {false, true}) {
    SCOPED_TRACE(after ? "after" : "before");
    if (after) m_bob->SetAttrPrivileges(m_entryElement->GetID(), m_status->GetID(), 0);
    tExpectReadRoads(roads, after, [&](const std::wstring& script) { return bob.Run(script); }, "secret");
    EXPECT_FALSE(tFieldHiddenFromUser(&bob.doc, entry, shown)) << "bob's client heard of his rights again";
  }
  EXPECT_EQ(L"secret", static_cast<tcEntry*>(bob.doc.FindNodeInTree(12))->GetAttributeS(shown));
  m_bob->SetAttrPrivileges(m_entryElement->GetID(), m_status->GetID(), ATTRRIGHT_SHOW | ATTRRIGHT_EDIT);
}

// A script that changes every entry of the served document asks the
// server for its user's rights once ("io.GetRights", counted on the way to
// the server), however many entries it touches, and what those rights
// refuse is refused at every entry all the same. Two users, each in a
// client of his own: ann, with every right, changes the headword and the
// Status of every entry; bob, whom the server lets see the Status but no
// longer edit it (his client's copy of the users, read at the opening,
// still lets him), changes every headword and has every Status refused.
// Each saves, and the served document holds what each was let change.
TEST_F(ServedScriptRights, AScriptAsksTheServerForItsRightsOnceHoweverManyEntriesItTouches) {
  for (int i = 0; i < 30; ++i) Entry(i % 2 ? m_secA : m_secB, (L"extra" + std::to_wstring(i)).c_str());
  int entries = 0;
  for (int i = 0; i < m_doc.GetNumSections(); ++i) entries += m_doc.GetSection(i)->GetNumEntries();
  std::atomic<int> asked{0};
  const int port = m_port;
  tcLoopbackServer counting([port, &asked](const tsHttpRequest& r) {
    if (r.target.find("/io.GetRights/") != std::string::npos) ++asked;
    const tsHttpReply real = tForwardRequest(port, r.method, r.target, r.headers, r.body);
    return tcLoopbackServer::Answer(real.status, real.body, "application/json");
  });
  const std::wstring script =
      L"local changed, refused = 0, 0\n"
      L"for i = 0, g_pDoc:GetNumSections() - 1 do\n"
      L"  local s = g_pDoc:GetSection(i)\n"
      L"  for j = 0, s:GetNumEntries() - 1 do\n"
      L"    local e = s:GetEntry(j)\n"
      L"    e:SetLemmaSign(e:GetLemmaSign() .. '+')\n"
      L"    if pcall(function() e:SetAttributeSByID(" + std::to_wstring(m_status->GetID()) + L", 'checked') end)"
      L" then changed = changed + 1 else refused = refused + 1 end\n"
      L"    e:SetChanged(true, false)\n"
      L"  end\n"
      L"end\n"
      L"return changed .. '/' .. refused";
  const struct {
    const wchar_t* who;
    bool statusRefused;
  } users[] = {{L"ann", false}, {L"bob", true}};
  for (const auto& u : users) {
    SCOPED_TRACE(tToUTF8(u.who));
    tsClient c;
    ASSERT_NO_FATAL_FAILURE(Open(c, counting.Port(), false, u.who));
    if (u.statusRefused) {
      m_bob->SetAttrPrivileges(m_entryElement->GetID(), m_status->GetID(), ATTRRIGHT_SHOW);
      ASSERT_FALSE(tFieldLockedForUser(&c.doc, m_entryElement, m_status)) << "bob's client heard of his rights again";
    }
    asked = 0;
    const std::wstring told = c.Run(script);
    const std::wstring expected =
        u.statusRefused ? L"0/" + std::to_wstring(entries) : std::to_wstring(entries) + L"/0";
    EXPECT_EQ(expected, told);
    EXPECT_EQ(1, asked.load()) << "the rights were asked of the server more than once (or not at all) in one run";
    std::vector<tcEntry*> saved;
    EXPECT_EQ(1, c.io.Save(saved));
    c.io.ReleaseAllCheckouts();
    int headwords = 0, statuses = 0;
    for (int i = 0; i < m_doc.GetNumSections(); ++i)
      for (int j = 0; j < m_doc.GetSection(i)->GetNumEntries(); ++j) {
        const tcEntry* e = m_doc.GetSection(i)->GetEntry(j);
        const std::wstring headword = e->GetLemmaSignL();
        headwords += headword.size() > 1 && headword.back() == L'+';
        statuses += e->GetAttributeS(m_status) == L"checked";
      }
    EXPECT_EQ(entries, headwords) << "not every headword the script changed was stored";
    EXPECT_EQ(u.statusRefused ? 0 : entries, statuses) << "a Status the script set was lost, or a refused one stored";
    // The next user finds the document as it was.
    for (int i = 0; i < m_doc.GetNumSections(); ++i)
      for (int j = 0; j < m_doc.GetSection(i)->GetNumEntries(); ++j) {
        tcEntry* e = m_doc.GetSection(i)->GetEntry(j);
        e->SetLemmaSign(e->GetLemmaSignL().substr(0, e->GetLemmaSignL().find(L'+')));
        e->SetAttributeDeprecatedByString(m_status, L"");
      }
  }
}

// A read-only user's script changes nothing, whatever route it takes,
// while another user's session is open on the served document: each call
// is refused as the script makes it (the right to edit the structure and
// styles for what the server does not store), his window keeps what it
// held, his save stores nothing, and ann's session, reading the document
// again, finds it as it was.
TEST_F(ServedScriptRights, AReadOnlyUsersScriptChangesNothingBesideAnotherSession) {
  for (int p : {PRIV_STRUCTURE, PRIV_USERMANAGEMENT, PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES})
    m_bob->RemovePrivilege(p);
  std::vector<tsRoute> routes = Routes();
  // Two more of what a shared document stores beside its entries.
  m_doc.AddStyleSet(new tcStyles(L"Screen"));
  routes.push_back({L"a style set", 0, L"g_pDoc:AddStyleSet((tCloneStyleSet(g_pDoc:GetStyleSet(0), 'bobs')))",
                    nullptr, L"", [this] { return std::to_wstring(m_doc.GetNumStyleSets()); }, L""});
  routes.push_back({L"a style set deleted", 0, L"g_pDoc:DeleteStyleSet(0)", nullptr, L"",
                    [this] { return std::to_wstring(m_doc.GetNumStyleSets()); }, L""});
  std::vector<std::wstring> before;
  for (const tsRoute& r : routes) before.push_back(r.read());
  tsClient ann, bob;
  m_logons.push_back({L"ann", L"pw"});
  ASSERT_EQ(1, ann.io.OpenDatasource(L"http://127.0.0.1:" + std::to_wstring(m_port) + L"/jsonrpc/"));
  int percent = 0;
  ASSERT_EQ(0, ann.io.LoadDictionary(percent));
  ASSERT_NO_FATAL_FAILURE(Open(bob));
  const std::wstring held = HeldByWindow(bob.doc);
  for (const tsRoute& r : routes) {
    if (r.call) continue;  // a tool's call, no script's
    SCOPED_TRACE(tToUTF8(r.what));
    const std::wstring told = bob.Run(r.script);
    EXPECT_EQ(0u, told.find(L"error: ")) << "not refused: " << tToUTF8(told);
    EXPECT_NE(std::wstring::npos, told.find(L"refused")) << tToUTF8(told);
    EXPECT_EQ(held, HeldByWindow(bob.doc)) << "the refused change stayed in bob's window";
  }
  std::vector<tcEntry*> saved;
  bob.io.Save(saved);
  EXPECT_EQ(std::vector<std::wstring>(), bob.io.GetSaveErrors()) << "the save met a change the script made";
  for (size_t i = 0; i < routes.size(); ++i) {
    SCOPED_TRACE(tToUTF8(routes[i].what));
    EXPECT_EQ(before[i], routes[i].read());
  }
  // ann's session reads the document again as it was.
  bool invalidated = false, cancelled = false;
  ASSERT_TRUE(ann.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled));
  tsClient again;
  m_logons.push_back({L"ann", L"pw"});
  ASSERT_EQ(1, again.io.OpenDatasource(L"http://127.0.0.1:" + std::to_wstring(m_port) + L"/jsonrpc/"));
  ASSERT_EQ(0, again.io.LoadDictionary(percent));
  ASSERT_TRUE(again.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled));
  EXPECT_EQ(HeldByWindow(ann.doc), HeldByWindow(again.doc));
  for (int p : {PRIV_STRUCTURE, PRIV_USERMANAGEMENT, PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES})
    m_bob->SetPrivilege(p);
}

// A script a served document carries (a style's Lua modifier) comes to
// each client with the document, and runs for no one who has not been
// asked: bob, asked first, says No and the script does not run; asked
// again he says Yes, and it runs with his rights (he may not edit
// entries): its change is refused and the served document stays as it
// was. ann, who may, opens it in a client of her own on the same computer,
// where the answer is kept for the server: the same script changes her
// window's entry. The question names the server as the document's source
// and the script among what runs.
TEST_F(ServedScriptRights, AServedDocumentsScriptRunsOnceItsClientTrustsItAndWithHisRights) {
  const std::wstring script = L"local e = g_pDoc:GetSection(0):GetEntry(0) e:SetLemmaSign('scripted') return 'ran'";
  tcStyles* set = new tcStyles(L"Screen");
  m_doc.AddStyleSet(set);
  tcStyleElement* style = new tcStyleElement(4);
  set->AddStyle(style);
  style->SetLuaModifier(script);
  m_bob->RemovePrivilege(PRIV_EDITENTRIES);
  // The script's entry ("apple"), which a change of its headword sorts
  // elsewhere in its section.
  const auto headword = [](tcDocument& d) {
    const tcNode* n = d.FindNodeInTree(12);
    return n && n->IsKindOfClass(NODE_ENTRY) ? static_cast<const tcEntry*>(n)->GetLemmaSignL() : L"(none)";
  };
  const std::wstring served = headword(m_doc);
  struct tcTrustBack {
    const bool was = tcLuaTrust::GetTrustAllDocuments();
    ~tcTrustBack() {
      tcLuaTrust::SetTrustAllDocuments(was);
      tcLuaTrust::SetStorePath(L"");
    }
  } back;
  tcLuaTrust::SetTrustAllDocuments(false);
  tcLuaTrust::SetStorePath(tFromUTF8(m_dir.file("trust.txt")));
  auto answers = std::make_shared<tcTrustAnswers>();
  tcScopedService<tiScriptTrustQuestion> question(answers);
  const auto opening = [](tsClient& c, std::wstring& result) {
    const tcStyles* styles = c.doc.GetNumStyleSets() ? c.doc.GetStyleSet(0) : nullptr;
    const tcStyleElement* style = styles ? styles->FindElementStyle(4) : nullptr;
    const std::wstring stored = style ? style->GetLuaModifier() : L"";
    return tLuaExecuteDocumentScript(tDocumentTrustSubject(&c.doc, &c.io), stored, result, "main", 0);
  };
  tsClient bob;
  ASSERT_NO_FATAL_FAILURE(Open(bob));
  ASSERT_TRUE(bob.doc.GetNumStyleSets() > 0 && bob.doc.GetStyleSet(0)->FindElementStyle(4));
  ASSERT_EQ(script, bob.doc.GetStyleSet(0)->FindElementStyle(4)->GetLuaModifier());
  std::wstring result;
  std::wstring askedFor;
  answers->ask = [&](const std::wstring& source) {
    askedFor = source;
    return tcLuaTrust::ANSWER_NO;
  };
  EXPECT_EQ(2, opening(bob, result)) << tToUTF8(result);
  ASSERT_EQ(1u, answers->asked.size()) << "bob was not asked before the script ran";
  EXPECT_NE(std::wstring::npos, answers->asked[0].find(script))
      << tToUTF8(answers->asked[0]);
  EXPECT_EQ(L"http://127.0.0.1:" + std::to_wstring(m_port) + L"/jsonrpc/", askedFor);
  EXPECT_EQ(served, headword(bob.doc));
  // Asked again (his No holds for the document as it is): Yes.
  answers->ask = [](const std::wstring&) { return tcLuaTrust::ANSWER_YES; };
  EXPECT_EQ(tcLuaTrust::ANSWER_YES, tcLuaTrust::AskAgain(tDocumentTrustSubject(&bob.doc, &bob.io), L""));
  EXPECT_NE(0, opening(bob, result));
  EXPECT_NE(std::wstring::npos, result.find(L"refused")) << tToUTF8(result);
  EXPECT_EQ(served, headword(bob.doc));
  std::vector<tcEntry*> saved;
  bob.io.Save(saved);
  EXPECT_EQ(served, headword(m_doc));
  tSetScriptsDocument(nullptr);

  tsClient ann;
  m_logons.push_back({L"ann", L"pw"});
  ASSERT_EQ(1, ann.io.OpenDatasource(L"http://127.0.0.1:" + std::to_wstring(m_port) + L"/jsonrpc/"));
  int percent = 0;
  ASSERT_EQ(0, ann.io.LoadDictionary(percent));
  bool invalidated = false, cancelled = false;
  ASSERT_TRUE(ann.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled));
  tSetScriptsDocument(&ann.doc);
  EXPECT_EQ(0, opening(ann, result)) << tToUTF8(result);
  EXPECT_EQ(L"ran", result);
  EXPECT_EQ(L"scripted", headword(ann.doc));
  m_bob->SetPrivilege(PRIV_EDITENTRIES);
}

// A served TMX, XLIFF or generic XML document is read only for every
// client, as its window shows it: a script of bob, who holds every right,
// is refused each change of its entries (a headword, a new entry, a
// deletion, an entry parsed into a section, the user's deletion) as the
// script makes it, with the window's sentence; his window keeps what it
// held, his save stores nothing and the served document is as it was.
TEST_F(ServedScriptRights, AReadOnlyServedDocumentRefusesEveryScriptsChangeOfItsEntries) {
  const std::wstring type = m_doc.GetDocumentType();
  for (const wchar_t* kind : {L"TMX", L"XLIFF", L"XML"}) {
    SCOPED_TRACE(tToUTF8(kind));
    m_doc.SetDocumentType(kind);
    ExpectEveryChangeOfAnEntryRefused(L"Read only: " + std::wstring(kind) + L" texts are shown as they are.");
  }
  m_doc.SetDocumentType(type);
}

// A server that says neither in its status nor with the document what kind
// of document it serves (a TMX would look like a dictionary): its client
// shows the entries read only, and every script's change, insertion or
// deletion of an entry is refused with the sentence the window's user is
// told, whatever bob's rights; his window keeps what it held and his save
// leaves the served document as it was.
TEST_F(ServedScriptRights, AServerThatDoesNotSayWhatItServesHasEveryScriptsChangeOfItsEntriesRefused) {
  const std::unique_ptr<tcLoopbackServer> silent = tServerSilentOnItsKind(m_port);
  const std::wstring unknown = loc::Tr("CLIENT_SERVED_KIND_UNKNOWN");
  ASSERT_FALSE(unknown.empty());
  ExpectEveryChangeOfAnEntryRefused(unknown, silent->Port());
}


// The storage tests' fixture document served: read from a SQLite database
// as its administrator anna reads it (every entry whole), its users anna
// and bob with the rights stored there.
class ServedFixtureDeclaredChanges : public ServedScriptRights {
 protected:
  void BuildDocument() override {
    m_haveSQLite = dbtest::HaveSQLite(m_dir.wpath());
    if (!m_haveSQLite) return ServedScriptRights::BuildDocument();
    const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/served.sqlite|sv_";
    dbtest::WriteFixture(ds);
    tcODBC io;
    m_loaded = dbtest::OpenSession(io, m_doc, ds, L"anna", L"secret");
    bool invalidated = false;
    for (int i = 0; m_loaded && i < m_doc.GetNumSections(); ++i)
      for (int j = 0; m_loaded && j < m_doc.GetSection(i)->GetNumEntries(); ++j)
        m_loaded = io.LoadEntry(m_doc.GetSection(i)->GetEntry(j), invalidated);
    io.DetachDoc();
    m_bob = m_doc.GetUserManager()->FindUserByName(L"bob");
    m_loaded = m_loaded && m_bob;
  }
  void OpenAsBob(tsClient& bob) {
    m_logons.push_back({L"bob", L"pw"});
    ASSERT_NO_FATAL_FAILURE(Open(bob));
  }
  bool m_haveSQLite = false;
  bool m_loaded = false;
};

// The declared changes of the table the database documents are judged by
// (support/DeclaredChanges.h), each called in bob's client of the served
// fixture: as a read-only user (no right to edit the structure, manage
// users, add, edit or delete entries), each is refused or changes nothing
// in his window, and so too where he had every right when his client
// opened the document and the server made him a reader after (his
// client's copy of the users still grants everything); and with every right, the document served as a TMX, an
// XLIFF and a generic XML file (read only for every client, as its windows
// show it), each that takes no structure right is refused or leaves its
// entries as they were; so too for a guest, who opens the document served
// with its user management off without logging on (the server takes no
// change from a client without a session), refused with the sentence his
// window tells. His save then stores nothing: the served document is as it
// was.
TEST_F(ServedFixtureDeclaredChanges, EveryDeclaredChangeIsRefusedToAReaderAndInAReadOnlyDocument) {
  using namespace declaredchanges;
  if (!m_haveSQLite) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  ASSERT_TRUE(m_loaded) << "the fixture was not read";
  const std::vector<tsDeclaredChange> changes = CalledChanges();
  ASSERT_GT(changes.size(), 200u) << "the declarations were not found";
  const std::wstring type = m_doc.GetDocumentType();
  const std::wstring served = DocumentText(m_doc);
  // The entries of every section, each as its XML.
  const auto entries = [](tcDocument& doc) {
    std::wstring text;
    for (int i = 0; i < doc.GetNumSections(); ++i)
      for (int j = 0; j < doc.GetSection(i)->GetNumEntries(); ++j)
        text += std::to_wstring(i) + L": " + doc.GetSection(i)->GetEntry(j)->GenerateXML() + L"\n";
    return text;
  };
  const struct {
    const char* who;
    const wchar_t* kind;  // the kind served (null: as stored)
    bool guest;           // no logon: the user management off, bob declines to log on
    bool demoted = false;  // of every right when his client opened, made a reader on the server after
  } users[] = {{"a read-only user", nullptr, false},
               {"a user demoted to a reader on the server after his client opened", nullptr, false, true},
               {"a user of every right, TMX served", L"TMX", false},
               {"a user of every right, XLIFF served", L"XLIFF", false},
               {"a user of every right, XML served", L"XML", false},
               {"a guest", nullptr, true}};
  for (const auto& u : users) {
    SCOPED_TRACE(u.who);
    const int rights[] = {PRIV_STRUCTURE, PRIV_USERMANAGEMENT, PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES};
    std::vector<int> had;
    for (int p : rights) {
      if (m_bob->HasPrivilege(p)) had.push_back(p);
      if (u.kind || u.demoted)
        m_bob->SetPrivilege(p);
      else
        m_bob->RemovePrivilege(p);
    }
    if (u.kind) m_doc.SetDocumentType(u.kind);
    if (u.guest) m_doc.GetUserManager()->SetEnabled(false);
    {
      tsClient bob;
      if (u.guest)
        ASSERT_NO_FATAL_FAILURE(Open(bob, 0, true));
      else
        ASSERT_NO_FATAL_FAILURE(OpenAsBob(bob));
      if (u.demoted) {
        for (int p : rights) m_bob->RemovePrivilege(p);
        ASSERT_TRUE(tUserHasPrivilege(PRIV_EDITENTRIES, &bob.doc)) << "bob's client read the users again";
      }
      ASSERT_EQ(L"", bob.Run(std::wstring(tFromUTF8(kParts)) + L"for k, v in pairs(P) do assert(v, k) end"));
      // In a read-only document, and for a guest, whatever the rights: the
      // entries (what the server does not store stays in his window, and
      // his save tells him so).
      const bool entriesOnly = u.kind || u.guest;
      const std::wstring sentence =
          u.guest ? loc::Tr("CLIENT_GUEST_CHANGES_NO_ENTRY")
                  : u.kind ? L"Read only: " + std::wstring(u.kind) + L" texts are shown as they are." : L"";
      const auto text = [&] { return entriesOnly ? entries(bob.doc) : DocumentText(bob.doc); };
      std::wstring held = text();
      size_t called = 0, refused = 0;
      for (const tsDeclaredChange& c : changes) {
        if (entriesOnly && c.structure) continue;
        ++called;
        const std::wstring outcome = bob.Run(tFromUTF8(kParts) + tFromUTF8(c.call));
        const std::wstring now = text();
        const bool wasRefused = outcome.find(L"refused") != std::wstring::npos;
        refused += wasRefused;
        if (!wasRefused && now != held)
          ADD_FAILURE() << c.where << ": " << c.call << " changed bob's document unrefused: " << tToUTF8(outcome)
                        << tToUTF8(LinesChanged(held, now));
        // A change of an entry is refused for the document's kind, or to the
        // guest, with the window's sentence.
        if (entriesOnly && outcome.find(L"modification of entry ") != std::wstring::npos &&
            outcome.find(L"refused: " + sentence) == std::wstring::npos)
          ADD_FAILURE() << c.where << ": " << c.call << " was refused without the window's sentence: "
                        << tToUTF8(outcome);
        held = now;
      }
      EXPECT_GT(called, 100u);
      EXPECT_GT(refused, 50u);
      std::vector<tcEntry*> saved;
      bob.io.Save(saved);
      bob.io.ReleaseAllCheckouts();
    }
    for (int p : rights) m_bob->RemovePrivilege(p);
    for (int p : had) m_bob->SetPrivilege(p);
    m_doc.SetDocumentType(type);
    if (u.guest) m_doc.GetUserManager()->SetEnabled(true);
    const std::wstring now = DocumentText(m_doc);
    EXPECT_EQ(served, now) << "the served document changed: " << tToUTF8(LinesChanged(served, now));
  }
}

// The server knows its sections by their order as it sent them: a section
// made in bob's window (which the server does not store) moves the others
// there, and an entry he edits is still sent as one of its own section,
// while the entries of the section made here stay in his window, and he is
// told so.
TEST_F(ServedScriptRights, AnEntryIsStoredInItsOwnSectionWhateverSectionsWereMadeHere) {
  services.messages->shown.clear();
  tsClient bob;
  ASSERT_NO_FATAL_FAILURE(Open(bob));
  const std::wstring outcome = bob.Run(
      L"local d = g_pDoc:GetDictionary() local s = d:AddLanguage('Bobs', 0) d:InsertChild(0, s)"
      L" local e = tolua.cast(g_pDoc:AllocateElementByID(4), 'tcEntry') e:SetLemmaSign('stranded')"
      L" s:InsertEntry(e) E(12):SetLemmaSign('edited') E(12):SetChanged(true, false)"
      L" return g_pDoc:GetSection(0):GetName()");
  ASSERT_EQ(L"Bobs", outcome);
  std::vector<tcEntry*> saved;
  EXPECT_EQ(0, bob.io.Save(saved)) << "the section made here was called saved";
  std::wstring told;
  for (const auto& m : services.messages->shown) told += m.text + L"\n";
  for (const std::wstring& e : bob.io.GetSaveErrors()) told += e + L"\n";
  EXPECT_NE(std::wstring::npos, told.find(L"The entry \"stranded\" was not saved")) << tToUTF8(told);
  const tcEntry* edited = tNodeCast<tcEntry>(m_doc.FindNodeInTree(12));
  ASSERT_TRUE(edited);
  EXPECT_EQ(L"edited", edited->GetLemmaSignL());
  EXPECT_EQ(m_secA, tGetNodeSection(edited)) << "stored in another section";
  EXPECT_EQ(L"A|B", SectionNames());
  EXPECT_FALSE(m_secA->EntryExists(L"stranded") || m_secB->EntryExists(L"stranded"));
  bob.io.ReleaseAllCheckouts();
}

// A script's delete of a cross-reference type in a served document counts
// the references the server keeps, in entries bob's client has not read
// too: the type ann's entry 12 uses is refused with the count and stays in
// bob's copy, read or not, and the server is not asked to store an entry
// with a reference of a type its structure lacks; a type nobody uses goes
// from bob's copy.
TEST_F(ServedScriptRights, ACrossReferenceTypeTheServedEntriesUseStays) {
  tcDTD* dtd = m_doc.GetDTD();
  const tcElement* refsType = dtd->FindElementByClass(NODE_REFERENCES);
  if (!refsType) {
    tcElement* added = dtd->AddElement(L"References", NODE_REFERENCES, 0, 0);
    m_entryElement->AddChildElement(added, CHILD_ZEROORMORE);
    refsType = added;
  }
  const int used = dtd->AddNewRefType(L"see")->GetID();
  const int unused = dtd->AddNewRefType(L"compare")->GetID();
  auto* refs = static_cast<tcReferences*>(m_doc.AllocateElementByID(refsType->GetID()));
  m_doc.FindNodeInTree(12)->AddChildLast(refs);
  refs->AddRefEntry(7, static_cast<uint32_t>(used));
  for (const bool read12 : {false, true}) {
    SCOPED_TRACE(read12 ? "bob had read 12" : "bob had not read 12");
    tsClient bob;
    m_logons.push_back({L"bob", L"pw"});
    ASSERT_EQ(1, bob.io.OpenDatasource(L"http://127.0.0.1:" + std::to_wstring(m_port) + L"/jsonrpc/"));
    int percent = 0;
    ASSERT_EQ(0, bob.io.LoadDictionary(percent));
    tSetScriptsDocument(&bob.doc);
    tcNode* entry = bob.doc.FindNodeInTree(12);
    ASSERT_NE(nullptr, entry);
    bool invalidated = false;
    if (read12) ASSERT_TRUE(bob.io.LoadEntry(entry, invalidated));
    ASSERT_EQ(read12, bob.io.IsNodeLoaded(entry));
    EXPECT_EQ(L"error: main:2: the cross-reference type \"see\" can't be deleted: 1 cross-reference is of that type",
              bob.Run(L"g_pDoc:GetDTD():DeleteCrossRefType(" + std::to_wstring(used) + L")"));
    EXPECT_NE(nullptr, bob.doc.GetDTD()->GetCrossRefTypeByID(used)) << "the type went from bob's copy";
    EXPECT_EQ(L"", bob.Run(L"g_pDoc:GetDTD():DeleteCrossRefType(" + std::to_wstring(unused) + L")"));
    EXPECT_EQ(nullptr, bob.doc.GetDTD()->GetCrossRefTypeByID(unused));
    EXPECT_NE(nullptr, dtd->GetCrossRefTypeByID(unused)) << "the served structure changed";
    ASSERT_EQ(1u, refs->GetRefs().size());
    EXPECT_EQ(static_cast<uint32_t>(used), refs->GetRefs()[0].idRefType);
  }
}

// The nodes of a served document keep the IDs the server gave them: a
// script of a user who may change everything is refused an entry's new ID
// (a free one, or another entry's) before it changes, and a save after it
// leaves the served document's entries as they were.
TEST_F(ServedScriptRights, ANodeKeepsTheIDTheServerGaveIt) {
  tsClient bob;
  ASSERT_NO_FATAL_FAILURE(Open(bob));
  const wchar_t kRefused[] = L"'SetID' refused: the nodes of a shared document keep the IDs its store gives them";
  for (const wchar_t* script :
       {L"E(12):SetID(777) E(777):SetChanged(true, false)", L"E(12):SetID(7) E(12):SetChanged(true, false)"}) {
    SCOPED_TRACE(tToUTF8(script));
    const std::wstring told = bob.Run(script);
    EXPECT_NE(std::wstring::npos, told.find(kRefused)) << tToUTF8(told);
  }
  EXPECT_NE(nullptr, bob.doc.FindNodeInTree(12));
  EXPECT_EQ(nullptr, bob.doc.FindNodeInTree(777));
  std::vector<tcEntry*> saved;
  bob.io.Save(saved);
  bob.io.ReleaseAllCheckouts();
  EXPECT_NE(nullptr, m_doc.FindNodeInTree(12));
  EXPECT_EQ(nullptr, m_doc.FindNodeInTree(777));
  EXPECT_NE(m_doc.FindNodeInTree(7), m_doc.FindNodeInTree(12));
}

// The sections and the root of a served document change by a script's node
// methods with the rights the windows take, in a client as in a database
// document: bob, in turn a reader, a user without the structure right, one
// who may not delete entries and one who may not add any, runs each call in
// a client of his own; refused, his document is as it was, and after his
// save the served document's sections and entries are as they were; let
// through, nothing is refused.
TEST_F(ServedScriptRights, TheSectionsAndTheRootChangeWithTheRightsOfWhatTheyHold) {
  using namespace recordrefusals;
  const std::vector<int> lacking[kUsers] = {
      {PRIV_STRUCTURE, PRIV_USERMANAGEMENT, PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES},
      {PRIV_STRUCTURE},
      {PRIV_STRUCTURE, PRIV_DELETEENTRIES},
      {PRIV_STRUCTURE, PRIV_ADDENTRIES}};
  const std::string record = kRecord, del = kDelete, add = kAdd, text = kText;
  const std::string edit = "refused: your user account may not edit entries";
  const std::string id = "'SetID' refused: the nodes of a shared document keep the IDs its store gives them";
  const tsCase cases[] = {
      {"g_pDoc:GetSection(1):AddChildLast(E(12))", {del, "", del, add}},
      {"local e = tolua.cast(g_pDoc:AllocateElementByID(4), 'tcEntry') g_pDoc:GetSection(0):AddChildLast(e)",
       {add, "", "", add}},
      {"AutoAddRequiredChild(g_pDoc:GetSection(0), g_pDoc:GetDTD():GetElementByID(4))", {add, "", "", add}},
      {"g_pDoc:GetSection(0):MoveNodeDown()", {record, record, record, record}},
      {"g_pDoc:GetDictionary():SwopChildren(0, 1)", {record, record, record, record}},
      {"g_pDoc:GetSection(0):SwopChildren(0, 1)", {edit, "", "", ""}},
      {"g_pDoc:GetSection(0):ParseXML('bobs', g_pDoc, 1)", {text, text, text, text}},
      {"E(12):SetID(777)", {edit, id, id, id}},
  };
  // What the served document holds of its sections and entries.
  auto served = [this] {
    std::wstring out = SectionNames();
    for (int i = 0; i < m_doc.GetNumSections(); ++i)
      for (int j = 0; j < m_doc.GetSection(i)->GetNumEntries(); ++j)
        out += L" " + std::to_wstring(i) + L":" + std::to_wstring(m_doc.GetSection(i)->GetEntry(j)->GetID());
    return out;
  };
  const std::wstring before = served();
  for (int u = 0; u < kUsers; ++u) {
    SCOPED_TRACE(u);
    for (int right : lacking[u]) m_bob->RemovePrivilege(right);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.script);
      tsClient bob;
      ASSERT_NO_FATAL_FAILURE(Open(bob));
      const std::string outcome = tToUTF8(bob.Run(tFromUTF8(c.script)));
      if (c.expected[u].empty()) {
        EXPECT_EQ(std::string::npos, outcome.find("refused")) << outcome;
      } else {
        EXPECT_NE(std::string::npos, outcome.find(c.expected[u])) << outcome;
        std::vector<tcEntry*> saved;
        bob.io.Save(saved);
        EXPECT_EQ(before, served());
      }
      bob.io.ReleaseAllCheckouts();
    }
    for (int right : lacking[u]) m_bob->SetPrivilege(right);
  }
}

}  // namespace
