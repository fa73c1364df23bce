// Every request the document server accepts, sent by callers of different
// standing over real HTTP: no session, a session nobody has, a user who may
// only read the entries, a user who may change them, and a session that
// ended (logged off), which is answered as one nobody has. One table: each
// method's answer (its body, cut down to what tells refused from done) for
// each caller, and for a change refused, that nothing reached another
// session or the store. Then each request with values no client sends.
#include "ServerFixture.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fendcore/base/StrUtil.h"
#include "fendcore/io/NodeStream.h"
#include "network/DocServerMethods.h"
#include "support/ScopedTranslation.h"

namespace {

class RightsTest : public tcServerTest {
 protected:
  RightsTest() { m_termStructure = true; }
  void SetUp() override {
    tcServerTest::SetUp();
    serverServices->checkUserPrivilege = [](const tcUser* u, int p, const tcDocument*) {
      return u && u->HasPrivilege(p);
    };
    serverServices->hasAttrPrivileges = [](uint32_t, uint32_t, int) { return true; };
    serverServices->renderEntry = [](std::string& html, const tcEntry* e, std::vector<tsHighlight>*,
                                     const tcNodeConditionSet*, bool, const tcStyles*) {
      html += "<p>" + tToUTF8(e->GetLemmaSignL()) + "</p>";
      return true;
    };
  }
  void BuildDocument() override {
    tcServerTest::BuildDocument();
    tcElement* term = m_doc.GetDTD()->AddElement(L"Term");
    tcAttribute* text = term->AddAttribute(L"Text", ATTR_CDATA);
    m_entryElement->AddChildElement(term, CHILD_ZEROORMORE);
    tcNode* pear = m_doc.AllocateElement(term, true, false);
    pear->SetAttributeS(text, L"pear");
    m_doc.FindNodeInTree(7)->AddChildLast(pear);
  }
  // A call with the session in the header, as the program's client sends
  // it (none for ""), the parameters as the POST body; its "result".
  tcPTree Call(const std::string& session, const std::string& method, const std::string& params) {
    std::vector<std::pair<std::string, std::string>> headers;
    if (!session.empty()) headers.emplace_back("X-Nomyra-Session", session);
    const tsHttpReply r = tHttp(m_port, "POST", "/jsonrpc/" + method + "/", params, headers);
    EXPECT_EQ(200, r.status) << method << ": " << r.body;
    tcPTree t;
    EXPECT_TRUE(tReadParamJSON(tFromUTF8(r.body), t)) << r.body;
    return t.get_child(L"result", tcPTree());
  }
};

// What an answer says, cut down: a member's value, "-" where it is absent.
std::string Member(const tcPTree& r, const wchar_t* name) {
  return tToUTF8(r.get<std::wstring>(name, L"-"));
}
std::string Has(const tcPTree& r, const wchar_t* name) {
  auto it = r.find(name);
  return it == r.not_found() || (it->second.empty() && it->second.data().empty()) ? "-" : "sent";
}
// The sentence of a refusal for want of a right, shortened.
std::string Why(const tcPTree& r) {
  const std::wstring why = r.get<std::wstring>(L"refused", L"");
  if (why.empty()) return "";
  // A refusal for want of a session names no right: its first words.
  const size_t at = why.find(L"may not ");
  if (at == std::wstring::npos) return " refused: " + tToUTF8(why.substr(0, why.find(L':')));
  return " refused: " + tToUTF8(why.substr(at + 8, why.find(L' ', at + 8) - at - 8));
}

// The callers, in this order in each row.
enum { kNone, kMadeUp, kReader, kEditor, kEnded, kRemoved, kMarkedDeleted, kCallers };
const char* const kCallerNames[kCallers] = {"no session",
                                            "a session nobody has",
                                            "a reader",
                                            "an editor",
                                            "a session that ended",
                                            "the session of a user removed after he logged on",
                                            "the session of a user marked deleted after he logged on"};
// The answer a caller is to get: an ended session's, and that of a user
// the document no longer holds as one, is that of one nobody has.
int Expected(int caller) { return caller >= kEnded ? kMadeUp : caller; }
bool Reads(int caller) { return caller == kReader || caller == kEditor; }

// Every method of the server's table: who may read, who may change what the
// document stores, who may end or ask about only a session of their own.
// The entries of the document are its only store a request reaches: the
// structure, styles, sorting, lists, filters, scripts, users and rights,
// the file's form and the settings are read ("io.GetDocumentConstructionData")
// and changed by no request (a client keeps its changes of them unsaved).
// The session of a user the document removed, or marked deleted, after he
// logged on with every right is answered as one nobody has.
TEST_F(RightsTest, EveryRequestIsAnsweredAsItsCallersRightsSay) {
  tcUserManager* users = m_doc.GetUserManager();
  tcUser* gone = users->AddUser(L"gone", L"pw");
  tcUser* marked = users->AddUser(L"marked", L"pw");
  ASSERT_TRUE(gone && marked);
  const std::string ann = Logon("ann"), bob = Logon("bob"), heard = Logon("ann"), ended = Logon("ann");
  const std::string removed = Logon("gone"), deleted = Logon("marked");
  ASSERT_FALSE(ann.empty() || bob.empty() || heard.empty() || ended.empty() || removed.empty() || deleted.empty());
  ASSERT_EQ(L"true", Call(ended, "LogOff", "{}").get<std::wstring>(L"Succeeded"));
  // Both had every right when they logged on.
  ASSERT_TRUE(users->RemoveUser(gone->GetID()));
  marked->SetDeleted(true);
  for (int right : {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES}) m_bob->RemovePrivilege(right);
  const std::string madeUp = "0123456789abcdef0123456789abcdef";
  const std::string sessions[kCallers] = {"", madeUp, bob, ann, ended, removed, deleted};
  // A fresh entry for each caller of a row that changes one.
  auto fresh = [&] { return std::to_string(Entry(m_secA, L"fresh")->GetID()); };
  uint32_t nextID = 70000;  // of the new entries sent
  auto record = [&](const std::string& id) {
    tcEntry* scratch = Entry(m_secB, L"sent", (uint32_t)std::stoul(id));
    std::wstring hex;
    EXPECT_TRUE(tWriteNodeToHex(scratch, true, hex));
    tDeleteEntry(&m_doc, scratch);
    return tToUTF8(hex);
  };
  struct tsRow {
    const char* method;
    // The parameters, given a fresh entry's ID where the row takes one.
    std::function<std::string(const std::string& id)> params;
    bool takesEntry;  // a fresh entry for each caller
    std::function<std::string(const tcPTree&)> answer;
    std::string expected[kEditor + 1];  // by Expected(caller)
    bool changes;  // done, it stores or deletes an entry
    bool countsIDs = false;  // done, it hands out node IDs of the document's counter
    bool keepsIDs = false;   // it never moves the document's counter of node IDs
  };
  const std::string noSession = "-";
  // A request without a valid session says why, a read as a write, as one
  // for want of a right does.
  const std::string kNoLogon = " refused: Not logged on";
  const std::vector<tsRow> rows = {
      // Open to anyone.
      {"ServerStatus", [](const std::string&) { return "{}"; }, false,
       [](const tcPTree& r) { return Member(r, L"authrequired"); }, {"required", "required", "required", "required"}},
      {"APITest", [](const std::string&) { return "{\"x\":\"1\"}"; }, false,
       [](const tcPTree& r) { return Member(r, L"args.x"); }, {"1", "1", "1", "1"}},
      // Reads: a valid session.
      {"EntryList", [](const std::string&) { return "{}"; }, false,
       [](const tcPTree& r) { return Member(r, L"succeeded") + Member(r, L"numentries") + Why(r); },
       {"n0" + kNoLogon, "n0" + kNoLogon, "y3", "y3"}},
      {"EntryLists", [](const std::string&) { return "{}"; }, false,
       [](const tcPTree& r) { return std::to_string(r.get_child(L"entries1", tcPTree()).size()) + Why(r); },
       {"0" + kNoLogon, "0" + kNoLogon, "1", "1"}},
      {"io.EntryLists", [](const std::string&) { return "{}"; }, false,
       [](const tcPTree& r) { return std::to_string(r.get_child(L"entries1", tcPTree()).size()) + Why(r); },
       {"0" + kNoLogon, "0" + kNoLogon, "1", "1"}},
      {"GetEntryStructuredJSON", [](const std::string&) { return "{\"id\":\"7\"}"; }, false,
       [](const tcPTree& r) { return Has(r, L"entryjson") + Why(r); }, {"-" + kNoLogon, "-" + kNoLogon, "sent", "sent"}},
      {"io.GetDocumentConstructionData", [](const std::string&) { return "{}"; }, false,
       [](const tcPTree& r) { return Has(r, L"DTD") + " " + Has(r, L"Users") + Why(r); },
       {"- -" + kNoLogon, "- -" + kNoLogon, "sent sent", "sent sent"}},
      {"io.LoadEntry", [](const std::string&) { return "{\"entryid\":\"7\"}"; }, false,
       [](const tcPTree& r) { return Has(r, L"entry") + Why(r); }, {"-" + kNoLogon, "-" + kNoLogon, "sent", "sent"}},
      {"io.LoadEntries", [](const std::string&) { return "{\"entries\":[\"7\"]}"; }, false,
       [](const tcPTree& r) { return Has(r, L"entries") + Why(r); }, {"-" + kNoLogon, "-" + kNoLogon, "sent", "sent"}},
      {"io.FindEntriesHoldingElementType", [](const std::string&) { return "{\"ElementTypeID\":\"2\"}"; }, false,
       [](const tcPTree& r) { return Member(r, L"Succeeded") + " " + Member(r, L"EntryIDs") + Why(r); },
       {"false -" + kNoLogon, "false -" + kNoLogon, "true ", "true "}},
      {"Search", [](const std::string&) { return "{\"SearchQuery\":\"pear\",\"ShowUnapproved\":\"true\"}"; }, false,
       [](const tcPTree& r) { return Member(r, L"num_matches") + Why(r); }, {"-" + kNoLogon, "-" + kNoLogon, "1", "1"}},
      {"searchbyid", [](const std::string&) { return "{\"id\":\"7\"}"; }, false,
       [](const tcPTree& r) { return Has(r, L"entryhtml") + Why(r); }, {"-" + kNoLogon, "-" + kNoLogon, "sent", "sent"}},
      // The caller's own rights as the server holds them: a reader lacks
      // the three rights of the entries.
      {"io.GetRights", [](const std::string&) { return "{}"; }, false,
       [](const tcPTree& r) {
         return Member(r, L"Succeeded") + " " + std::to_string(r.get_child(L"Lacking", tcPTree()).size()) + Why(r);
       },
       {"false 0" + kNoLogon, "false 0" + kNoLogon, "true 3", "true 0"}},
      {"io.GetCheckoutStatus", [](const std::string&) { return "{\"ID\":\"7\"}"; }, false,
       [](const tcPTree& r) { return Member(r, L"Succeeded") + " " + Member(r, L"Status") + Why(r); },
       {"false 0" + kNoLogon, "false 0" + kNoLogon, "true 1", "true 1"}},
      // A session's own.
      {"CheckAuthSessionID", [](const std::string&) { return "{}"; }, false,
       [](const tcPTree& r) { return Member(r, L"SessionIDValid"); }, {"false", "false", "true", "true"}},
      {"io.PollForUpdates", [](const std::string&) { return "{}"; }, false,
       [](const tcPTree& r) { return Member(r, L"SessionIDValid") + " " + Has(r, L"Updates"); },
       {"- -", "false -", "- -", "- -"}},
      // Changes: the right to add, edit or delete entries.
      {"newentry", [](const std::string&) { return "{\"entry\":\"made\"}"; }, false,
       [](const tcPTree& r) { return Member(r, L"succeeded") + Why(r); },
       {"n" + kNoLogon, "n" + kNoLogon, "n refused: add", "y"}, true},
      {"EditEntry",
       [](const std::string& id) {
         return "{\"entryid\":\"" + id + "\",\"fieldlist\":[{\"idNode\":\"" + id +
                "\",\"AttrName\":\"Status\",\"AttrValue\":\"x\"}]}";
       },
       true, [](const tcPTree& r) { return Member(r, L"succeeded") + Why(r); }, {"n" + kNoLogon, "n" + kNoLogon, "n refused: edit", "y"},
       true},
      {"AddTerms", [](const std::string& id) { return "{\"entryid\":\"" + id + "\",\"fields\":{\"Term/Text\":\"t\"}}"; },
       true, [](const tcPTree& r) { return Member(r, L"succeeded") + Why(r); }, {"n" + kNoLogon, "n" + kNoLogon, "n refused: edit", "y"},
       true},
      {"io.RequestCheckout", [](const std::string& id) { return "{\"ID\":\"" + id + "\"}"; }, true,
       [](const tcPTree& r) { return Member(r, L"Succeeded") + Why(r); },
       {"false" + kNoLogon, "false" + kNoLogon, "false refused: edit", "true"}},
      {"io.AssignIDs", [](const std::string&) { return "{\"Num\":\"2\"}"; }, false,
       [](const tcPTree& r) { return std::to_string(r.get_child(L"IDs", tcPTree()).size()) + Why(r); },
       {"0" + kNoLogon, "0" + kNoLogon, "0 refused: edit", "2"}, false, true},
      // A read of the document's next node ID, which it hands out no sooner.
      {"io.RetrieveNextID", [](const std::string&) { return "{}"; }, false,
       [](const tcPTree& r) { return Has(r, L"NextID") + Why(r); },
       {"-" + kNoLogon, "-" + kNoLogon, "sent", "sent"}, false, false, true},
      {"io.SaveEntries",
       [&record, &nextID](const std::string&) {
         const std::string n = std::to_string(nextID++);
         return "{\"Changed\":[],\"New\":[{\"NodeID\":\"" + n + "\",\"NodeData\":\"" + record(n) + "\"}]}";
       },
       false, [](const tcPTree& r) { return Has(r, L"Refused") + Why(r); },
       {"sent" + kNoLogon, "sent" + kNoLogon, "sent refused: add", "-"}, true},
      {"io.SaveDeleted", [](const std::string& id) { return "{\"DeletedNodeID\":\"" + id + "\"}"; }, true,
       [](const tcPTree& r) { return Member(r, L"Succeeded") + Why(r); },
       {"false" + kNoLogon, "false" + kNoLogon, "false refused: delete", "true"}, true},
      // A session's own check-outs and the session itself.
      // (Each entry checked out by the editor first.)
      {"io.ReleaseCheckout", [](const std::string& id) { return "{\"ID\":\"" + id + "\"}"; }, true,
       [](const tcPTree& r) { return Member(r, L"Released") + Why(r); }, {"0" + kNoLogon, "0" + kNoLogon, "0", "1"}},
      {"io.ReleaseCheckouts", [](const std::string&) { return "{}"; }, false,
       [](const tcPTree& r) { return (Member(r, L"Released") == "0" ? "0" : "some") + Why(r); },
       {"0" + kNoLogon, "0" + kNoLogon, "0", "some"}},
      // One nobody has, or none, is refused as every request is.
      {"LogOff", [](const std::string&) { return "{}"; }, false,
       [](const tcPTree& r) { return Member(r, L"Succeeded") + Why(r); },
       {"false" + kNoLogon, "false" + kNoLogon, "true", "true"}},
  };
  // Every method the server takes is a row here, or the logon.
  {
    tcPlovServer logic;
    tcPlovServerRPCInterface table(&logic);
    std::set<std::string> methods, listed = {"Auth", "auth", "entrylist", "serverstatus"};
    for (const auto& kv : table.m_MethodMap) methods.insert(tToUTF8(kv.first));
    for (const tsRow& row : rows) listed.insert(row.method);
    EXPECT_EQ(methods, listed) << "a method the server takes is not in the table of rights";
  }
  // The search routes beside the methods: the JSON search and the search
  // page read only with a valid session, which the page takes from the
  // header or a cookie, never from its address, and does not show.
  for (int c = 0; c < kCallers; ++c) {
    SCOPED_TRACE(kCallerNames[c]);
    std::vector<std::pair<std::string, std::string>> headers;
    if (!sessions[c].empty()) headers.emplace_back("X-Nomyra-Session", sessions[c]);
    const tsHttpReply json = tHttp(m_port, "GET", "/search/?q=" + tEscapeForPath("{\"query\":\"pear\"}"), "", headers);
    EXPECT_EQ(200, json.status);
    EXPECT_EQ(Reads(c), json.body.find("pear") != std::string::npos) << json.body;
    const struct {
      const char* how;
      std::string target;
      std::vector<std::pair<std::string, std::string>> headers;
      bool read;  // whether the page reads with a reader's session so named
    } pages[] = {
        {"in the header", "/?q=pear", headers, true},
        {"in a cookie", "/?q=pear", {{"Cookie", "theme=dark; authsessionid=" + sessions[c] + "; x=1"}}, true},
        {"in the address", "/?q=pear&authsessionid=" + sessions[c], {}, false},
    };
    for (const auto& form : pages) {
      SCOPED_TRACE(form.how);
      const tsHttpReply page = tHttp(m_port, "GET", form.target, "", form.headers);
      const bool reads = form.read && Reads(c);
      EXPECT_EQ(200, page.status);
      EXPECT_EQ(!reads, page.body.find("<p>Log-on required</p>") != std::string::npos) << page.body;
      EXPECT_EQ(reads, page.body.find("<p>Results in section: 1</p><p>pear</p>") != std::string::npos)
          << page.body;
      EXPECT_NE(std::string::npos, page.body.find("<p>Search:pear</p>")) << page.body;
      if (!sessions[c].empty())
        EXPECT_EQ(std::string::npos, page.body.find(sessions[c])) << "the page shows the session id";
    }
  }
  for (const tsRow& row : rows) {
    SCOPED_TRACE(row.method);
    for (int c = 0; c < kCallers; ++c) {
      SCOPED_TRACE(kCallerNames[c]);
      const std::string id = row.takesEntry ? fresh() : std::string();
      const std::string method = row.method;
      if ((method == "io.SaveDeleted" && c == kEditor) || method == "io.ReleaseCheckout")
        ASSERT_EQ(L"true", Call(ann, "io.RequestCheckout", "{\"ID\":\"" + id + "\"}").get<std::wstring>(L"Succeeded"));
      Call(heard, "io.PollForUpdates", "{}");
      const int saves = m_saves.load();
      const size_t entries = m_secA->GetNumEntries() + m_secB->GetNumEntries();
      // What another session reads of the document: its lists, and the
      // entry the row acts on.
      auto readBack = [&] {
        std::string lists;
        tWriteReplyJSON(Call(heard, "io.EntryLists", "{}"), lists);
        if (!id.empty()) lists += "\n" + tToUTF8(Call(heard, "io.LoadEntry", "{\"entryid\":\"" + id + "\"}")
                                                      .get<std::wstring>(L"entry", L"(none)"));
        return lists;
      };
      const std::string before = row.changes ? readBack() : std::string();
      const uint32_t counted = m_doc.GetIDAssigner()->GetNextID();
      // The session of a user removed or marked deleted ended at its first
      // request: its log-off too finds it gone, as an ended one's does.
      EXPECT_EQ(row.expected[Expected(c)],
                row.answer(Call(sessions[c], row.method, row.params(id))));
      if (row.countsIDs || row.keepsIDs)
        EXPECT_EQ(row.countsIDs && c == kEditor, m_doc.GetIDAssigner()->GetNextID() != counted)
            << "the document's counter of node IDs";
      if (!row.changes) continue;
      const size_t told = Call(heard, "io.PollForUpdates", "{}").get_child(L"Updates", tcPTree()).size();
      if (c == kEditor) {
        EXPECT_EQ(1u, told) << "another session hears of the change";
      } else {
        EXPECT_EQ(0u, told) << "a refused change reached another session";
        EXPECT_EQ(saves, m_saves.load()) << "a refused change was saved";
        EXPECT_EQ(entries, m_secA->GetNumEntries() + m_secB->GetNumEntries());
        EXPECT_EQ(before, readBack()) << "another session reads a refused change";
        if (!id.empty())
          EXPECT_EQ(L"", m_doc.FindNodeInTree((uint32_t)std::stoul(id))->GetAttributeDisplayAsString(m_status));
      }
    }
  }
}

// A document whose users need not log on ("optional") reads to a caller
// without a session as a guest; a caller that names a session reads as
// its user or not at all: one that ended, or one nobody has, is refused and
// told why (its client logs on again), never read to as a guest.
TEST_F(RightsTest, ANamedSessionThatEndedIsNoGuest) {
  m_doc.GetUserManager()->SetEnabled(false);
  ASSERT_EQ(L"optional", tcPlovServer::AuthRequired(&m_doc));
  const std::string ann = Logon("ann"), ended = Logon("ann");
  ASSERT_FALSE(ann.empty() || ended.empty());
  ASSERT_EQ(L"true", Call(ended, "LogOff", "{}").get<std::wstring>(L"Succeeded"));
  const struct {
    const char* method;
    const char* params;
    const wchar_t* member;  // present where the read was done
  } reads[] = {
      {"EntryLists", "{}", L"entries"},
      {"GetEntryStructuredJSON", "{\"id\":\"7\"}", L"entryjson"},
      {"io.GetDocumentConstructionData", "{}", L"DTD"},
      {"io.LoadEntry", "{\"entryid\":\"7\"}", L"entry"},
      {"io.LoadEntries", "{\"entries\":[\"7\"]}", L"entries"},
      {"io.FindEntriesHoldingElementType", "{\"ElementTypeID\":\"2\"}", L"EntryIDs"},
      {"Search", "{\"SearchQuery\":\"pear\",\"ShowUnapproved\":\"true\"}", L"num_matches"},
      {"io.GetCheckoutStatus", "{\"ID\":\"7\"}", L"Status"},
      {"io.RetrieveNextID", "{}", L"NextID"},
  };
  const struct {
    const char* who;
    std::string session;
    bool reads;
  } callers[] = {{"no session", "", true},
                 {"a valid session", ann, true},
                 {"a session that ended", ended, false},
                 {"a session nobody has", "0123456789abcdef0123456789abcdef", false}};
  for (const auto& read : reads) {
    SCOPED_TRACE(read.method);
    for (const auto& caller : callers) {
      SCOPED_TRACE(caller.who);
      const tcPTree r = Call(caller.session, read.method, read.params);
      EXPECT_EQ(caller.reads, r.find(read.member) != r.not_found() && Member(r, L"Status") != "0") << Why(r);
      EXPECT_EQ(caller.reads ? "" : " refused: Not logged on", Why(r));
    }
  }
  const tsHttpReply page = tHttp(m_port, "GET", "/?q=pear", "", {{"Cookie", "authsessionid=" + ended}});
  EXPECT_NE(std::string::npos, page.body.find("<p>Log-on required</p>")) << page.body;
  EXPECT_EQ(std::string::npos, page.body.find("Document name:")) << "the page names the document it does not read";
}

// The search page's own words come from the catalogue, escaped as the page's
// text: the welcome (the server's name linked where it says "%ls"), the
// search form's label, the document's name, the address, the search echoed,
// each section's count and the refusal of a caller without a session. A
// marker in what is filled in (the address) stays as it was sent.
TEST_F(RightsTest, TheSearchPageSpeaksTheCataloguesLanguage) {
  const testsupport::tcScopedTranslation german({{"SERVER_PAGE_SEARCH", L"Suche <&>:"},
                                                 {"SERVER_PAGE_LOGON_REQUIRED", L"Anmeldung n\u00F6tig <&>"},
                                                 {"SERVER_PAGE_WELCOME", L"Willkommen <&> bei %ls!"},
                                                 {"SERVER_PAGE_DOCUMENT_NAME", L"Dokument <&>: %ls"},
                                                 {"SERVER_PAGE_URI", L"Adresse <&>: %ls"},
                                                 {"SERVER_PAGE_RESULTS_IN_SECTION", L"Treffer <&> im Teil: %ls"},
                                                 {"SERVER_PAGE_TITLE", L"Netzdienst <&>"},
                                                 {"SERVER_PAGE_NO_DOCUMENT", L"Kein Dokument <&> offen"}});
  const std::string label = "Suche &lt;&amp;&gt;:";
  const tsHttpReply form = tHttp(m_port, "GET", "/", "", {});
  EXPECT_NE(std::string::npos, form.body.find("<title>Netzdienst &lt;&amp;&gt;</title>")) << form.body;
  EXPECT_NE(std::string::npos, form.body.find(label + "<br>\n<input")) << form.body;
  EXPECT_NE(std::string::npos, form.body.find("<p><b>Willkommen &lt;&amp;&gt; bei <a href=")) << form.body;
  EXPECT_NE(std::string::npos, form.body.find("Plov/Nomyra/Dorvik Server</a>!</b></p>")) << form.body;
  const tsHttpReply page = tHttp(m_port, "GET", "/?q=pear", "", {});
  EXPECT_NE(std::string::npos, page.body.find("<p>" + label + "pear</p>")) << page.body;
  EXPECT_NE(std::string::npos, page.body.find("<p>Anmeldung n\xC3\xB6tig &lt;&amp;&gt;</p>")) << page.body;
  const std::string ann = Logon("ann");
  ASSERT_FALSE(ann.empty());
  const tsHttpReply read = tHttp(m_port, "GET", "/?q=pear%ls%d", "", {{"Cookie", "authsessionid=" + ann}});
  EXPECT_NE(std::string::npos, read.body.find("<br>Dokument &lt;&amp;&gt;: ")) << read.body;
  EXPECT_NE(std::string::npos, read.body.find("<br>Adresse &lt;&amp;&gt;: /?q=pear%ls%d</p>")) << read.body;
  EXPECT_NE(std::string::npos, read.body.find("<p>Treffer &lt;&amp;&gt; im Teil: ")) << read.body;
  // A server that serves no document says so.
  tStopPlovServer();
  ASSERT_TRUE(tStartPlovServer(false, nullptr));
  m_port = tDocServerPort();
  const tsHttpReply none = tHttp(m_port, "GET", "/?q=pear", "", {});
  EXPECT_NE(std::string::npos, none.body.find("<p>Kein Dokument &lt;&amp;&gt; offen</p>")) << none.body;
  for (const char* english : {"Search:", "Log-on required", "Welcome to", "Document name:", "URI:",
                              "Results in section:", "Web Server", "No document open"}) {
    for (const tsHttpReply* reply : {&form, &page, &read, &none})
      EXPECT_EQ(std::string::npos, reply->body.find(english)) << english << " in " << reply->body;
  }
}

// The search page offers its entry list to a visitor who may read it: a
// user logged on, a guest only where guests may list entries. There the
// link leads to the sections' entries, escaped; a guest who follows its
// address where he may not is told why, in the catalogue's words.
TEST_F(RightsTest, TheSearchPageOffersTheEntryListWhereItIsShown) {
  const testsupport::tcScopedTranslation words(
      {{"SERVER_PAGE_ENTRY_LIST", L"entries <&>"}, {"SERVER_PAGE_ENTRY_LIST_NOT_FOR_GUESTS", L"not for guests <&>"}});
  const std::string link = "<a href=\"/?c=entrylist\">entries &lt;&amp;&gt;</a>";
  const std::string refused = "<p>not for guests &lt;&amp;&gt;</p>";
  // The entries are listed by their terms (an entry without one by "-").
  tcElement* term = m_doc.GetDTD()->FindElementByName(L"Term");
  tcAttribute* text = term->FindAttributeByName(L"Text");
  m_doc.FindSpecial(SPECIAL_TERM_TERM, true)->Select(tcAttributeDesc(term->GetID(), text->GetID()));
  tcNode* apple = m_doc.AllocateElement(term, true, false);
  apple->SetAttributeS(text, L"apple <i>&</i>");
  m_doc.FindNodeInTree(12)->AddChildLast(apple);
  m_secB->SetName(L"B <&>");
  const std::string listed = "<p>A</p><ul><li>apple &lt;i&gt;&amp;&lt;/i&gt;</li><li>pear</li><li>-</li></ul>"
                             "<p>B &lt;&amp;&gt;</p><ul><li>-</li></ul>";
  const std::string ann = Logon("ann");
  ASSERT_FALSE(ann.empty());
  const std::vector<std::pair<std::string, std::string>> logged = {{"Cookie", "authsessionid=" + ann}};
  for (const std::string& target : {std::string("/"), std::string("/?c=entrylist")}) {
    SCOPED_TRACE(target);
    const bool listPage = target != "/";
    const tsHttpReply guest = tHttp(m_port, "GET", target, "", {});
    EXPECT_EQ(std::string::npos, guest.body.find("href=\"/?c=entrylist\"")) << guest.body;
    EXPECT_EQ(listPage, guest.body.find(refused) != std::string::npos) << guest.body;
    EXPECT_EQ(std::string::npos, guest.body.find("pear")) << guest.body;
    const tsHttpReply user = tHttp(m_port, "GET", target, "", logged);
    EXPECT_NE(std::string::npos, user.body.find(link)) << user.body;
    EXPECT_EQ(listPage, user.body.find(listed) != std::string::npos) << user.body;
    EXPECT_EQ(std::string::npos, user.body.find(refused)) << user.body;
  }
  // Where guests may list entries, a guest is offered the list and reads it.
  tStopPlovServer();
  m_store.SetProperty(1, L"/Server/Permissions", L"GuestAllowEntryList", L"ON");
  ASSERT_TRUE(tStartPlovServer(false, &m_doc));
  m_port = tDocServerPort();
  const tsHttpReply front = tHttp(m_port, "GET", "/", "", {});
  EXPECT_NE(std::string::npos, front.body.find(link)) << front.body;
  const tsHttpReply list = tHttp(m_port, "GET", "/?c=entrylist", "", {});
  EXPECT_NE(std::string::npos, list.body.find(listed)) << list.body;
}

// Values no client of the program sends, in each request: IDs, counts and
// section numbers that are no decimal number of the range (signs, blanks,
// other characters, exponents, numbers past 32 bits, thousands of digits,
// an embedded NUL, objects, lists and literals where a text stands), field
// names that name no field, and bytes that are no entry. Each is answered
// (200 with a result, or 400 with an error), names no entry (the entry 12
// is neither read nor changed by a value that only looks like 12), changes
// nothing of the document, tells no other session of anything, and the
// server goes on answering. The same requests with "12" act on the entry,
// so each row can tell.
TEST_F(RightsTest, MalformedValuesAreAnsweredNameNoEntryAndChangeNothing) {
  const std::string ann = Logon("ann"), heard = Logon("ann");
  ASSERT_FALSE(ann.empty() || heard.empty());
  tcElement* term = m_doc.GetDTD()->FindElementByName(L"Term");
  const tcAttribute* text = term->FindAttributeByName(L"Text");
  const std::string hex12 = [this] {
    tcNode* e = m_doc.FindNodeInTree(12);
    e->SetAttributeSByID(m_status->GetID(), L"sent");
    std::wstring hex;
    EXPECT_TRUE(tWriteNodeToHex(e, true, hex));
    e->SetAttributeSByID(m_status->GetID(), L"");
    return tToUTF8(hex);
  }();
  // The document as a client reads it: every entry's bytes.
  auto dump = [this, term] {
    std::wstring out;
    for (int s = 0; s < m_doc.GetNumSections(); ++s)
      for (int i = 0; i < m_doc.GetSection(s)->GetNumEntries(); ++i) {
        std::wstring hex;
        tWriteNodeToHex(m_doc.GetSection(s)->GetEntry(i), true, hex);
        out += hex + L"\n";
      }
    return out + std::to_wstring(term->GetNumAttributes());
  };
  auto status12 = [this] {
    const tcNode* e = m_doc.FindNodeInTree(12);
    return e ? e->GetAttributeSByID(m_status->GetID()) : std::wstring(L"(gone)");
  };
  auto hasTerm12 = [&](const tcPTree&) {
    std::vector<tcNode*> terms;
    if (tcNode* e = m_doc.FindNodeInTree(12)) e->FindDescendantsOfElementType(term->GetID(), terms);
    for (const tcNode* t : terms)
      if (t->GetAttributeDisplayAsString(text) == L"t") return true;
    return false;
  };
  auto checkOut12 = [&] { Call(ann, "io.RequestCheckout", "{\"ID\":\"12\"}"); };
  // The same with the entry 12's status as the fixture has it, so that a
  // row after one that stored "sent" tells again.
  auto fresh12 = [&] {
    if (tcNode* e = m_doc.FindNodeInTree(12)) e->SetAttributeSByID(m_status->GetID(), L"");
    checkOut12();
  };
  struct tsRow {
    const char* what;
    const char* method;
    std::function<std::string(const std::string& v)> params;  // v: JSON text of the value
    // Whether the request acted on the entry 12 (null: what it does with a
    // value is not about the entry 12).
    std::function<bool(const tcPTree&)> acted;
    std::function<void()> prepare;
  };
  auto member = [](const wchar_t* name, const wchar_t* value = nullptr) {
    return [name, value](const tcPTree& r) {
      auto it = r.find(name);
      if (it == r.not_found()) return false;
      return value ? it->second.data() == value : !(it->second.empty() && it->second.data().empty());
    };
  };
  const std::vector<tsRow> rows = {
      {"an entry's ID", "io.LoadEntry", [](const std::string& v) { return "{\"entryid\":" + v + "}"; },
       member(L"entry")},
      {"an ID of a list", "io.LoadEntries", [](const std::string& v) { return "{\"entries\":[" + v + "]}"; },
       [](const tcPTree& r) { return r.get_child(L"entries", tcPTree()).size() > 0; }},
      {"an ID", "GetEntryStructuredJSON", [](const std::string& v) { return "{\"id\":" + v + "}"; },
       member(L"entryjson")},
      {"an ID", "searchbyid", [](const std::string& v) { return "{\"id\":" + v + "}"; }, member(L"entryhtml")},
      {"an ID", "io.GetCheckoutStatus", [](const std::string& v) { return "{\"ID\":" + v + "}"; },
       member(L"Succeeded", L"true")},
      {"an ID", "io.RequestCheckout", [](const std::string& v) { return "{\"ID\":" + v + "}"; },
       member(L"Succeeded", L"true")},
      {"an ID", "io.ReleaseCheckout", [](const std::string& v) { return "{\"ID\":" + v + "}"; },
       member(L"Released", L"1"), checkOut12},
      {"the entry's and the node's IDs", "EditEntry",
       [](const std::string& v) {
         return "{\"entryid\":" + v + ",\"fieldlist\":[{\"idNode\":" + v +
                ",\"AttrName\":\"Status\",\"AttrValue\":\"x\"}]}";
       },
       [&](const tcPTree&) { return status12() == L"x"; }},
      {"a field's name", "EditEntry",
       [](const std::string& v) {
         return "{\"entryid\":\"12\",\"fieldlist\":[{\"idNode\":\"12\",\"AttrName\":" + v +
                ",\"AttrValue\":\"y\"}]}";
       },
       [&](const tcPTree&) { return status12() == L"y"; }},
      {"an entry's ID", "AddTerms",
       [](const std::string& v) { return "{\"entryid\":" + v + ",\"fields\":{\"Term/Text\":\"t\"}}"; }, hasTerm12},
      {"a record's ID", "io.SaveEntries",
       [&hex12](const std::string& v) {
         return "{\"New\":[],\"Changed\":[{\"NodeID\":" + v + ",\"NodeData\":\"" + hex12 + "\"}]}";
       },
       [&](const tcPTree&) { return status12() == L"sent"; }, checkOut12},
      {"a record's bytes", "io.SaveEntries",
       [](const std::string& v) { return "{\"New\":[],\"Changed\":[{\"NodeID\":\"12\",\"NodeData\":" + v + "}]}"; },
       [&](const tcPTree&) { return status12() != L""; }, checkOut12},
      {"a new record's section", "io.SaveEntries",
       [](const std::string& v) { return "{\"New\":[],\"Changed\":[],\"NodeSection\":" + v + "}"; }, nullptr},
      {"a changed record's section", "io.SaveEntries",
       [&hex12](const std::string& v) {
         return "{\"New\":[],\"Changed\":[{\"NodeID\":\"12\",\"NodeSection\":" + v + ",\"NodeData\":\"" + hex12 +
                "\"}]}";
       },
       [&](const tcPTree&) { return status12() == L"sent"; }, fresh12},
      // A record of a valid section beside one of a bad section: neither
      // is stored.
      {"a new record's section beside a changed record", "io.SaveEntries",
       [&hex12](const std::string& v) {
         return "{\"New\":[{\"NodeID\":\"900\",\"NodeSection\":" + v + ",\"NodeData\":\"" + hex12 +
                "\"}],\"Changed\":[{\"NodeID\":\"12\",\"NodeSection\":\"0\",\"NodeData\":\"" + hex12 + "\"}]}";
       },
       [&](const tcPTree&) { return status12() == L"sent"; }, fresh12},
      {"a count", "io.AssignIDs", [](const std::string& v) { return "{\"Num\":" + v + "}"; },
       [](const tcPTree& r) { return r.get_child(L"IDs", tcPTree()).size() > 100000; }},
      {"an element type's ID", "io.FindEntriesHoldingElementType",
       [](const std::string& v) { return "{\"ElementTypeID\":" + v + "}"; },
       [](const tcPTree& r) { return r.get<std::wstring>(L"EntryIDs", L"").find(L"12") != std::wstring::npos; }},
      {"a headword", "newentry", [](const std::string& v) { return "{\"entry\":" + v + ",\"fieldlist\":{}}"; },
       nullptr},
      {"a query and a filter", "Search",
       [](const std::string& v) { return "{\"SearchQuery\":" + v + ",\"Filter\":" + v + "}"; }, nullptr},
      {"a session", "io.PollForUpdates", [](const std::string& v) { return "{\"authsessionid\":" + v + "}"; },
       nullptr},
      {"a deleted entry's ID", "io.SaveDeleted", [](const std::string& v) { return "{\"DeletedNodeID\":" + v + "}"; },
       [&](const tcPTree&) { return status12() == L"(gone)"; }},
  };
  const std::vector<std::string> bad = {
      "\"\"", "\"-1\"", "\"-12\"", "\"+12\"", "\" 12\"", "\"12 \"", "\"12abc\"", "\"1.2e1\"", "\"0x0C\"", "\"12.0\"",
      "\"4294967308\"", "\"-4294967284\"", "\"99999999999999999999999\"", "\"" + std::string(5000, '9') + "\"",
      "\"12\\u0000\"", "-12", "1.2e1", "null", "true", "{}", "[]", "{\"a\":\"12\"}", "[\"12\"]",
      "\"Term/Text\"", "\"/\"", "\"" + std::string(100000, 'S') + "\""};
  // A section's index also where it only looks like one of the two
  // sections, or names a section past them.
  std::vector<std::string> badSections = bad;
  for (const char* v : {"\"1abc\"", "\"0abc\"", "\"2\"", "\"7\"", "2"}) badSections.push_back(v);
  for (const tsRow& row : rows) {
    SCOPED_TRACE(std::string(row.method) + ", " + row.what);
    const bool section = std::string(row.what).find("section") != std::string::npos;
    for (const std::string& v : section ? badSections : bad) {
      SCOPED_TRACE(v.substr(0, 40));
      if (row.prepare) row.prepare();
      Call(heard, "io.PollForUpdates", "{}");
      const std::wstring before = dump();
      const int saves = m_saves.load();
      const tsHttpReply reply = tHttp(m_port, "POST", std::string("/jsonrpc/") + row.method + "/", row.params(v),
                                      {{"X-Nomyra-Session", ann}});
      tcPTree t;
      ASSERT_TRUE(tReadParamJSON(tFromUTF8(reply.body), t)) << reply.body.substr(0, 200);
      if (reply.status == 200) {
        EXPECT_TRUE(t.get_child_optional(L"result")) << reply.body.substr(0, 200);
      } else {
        EXPECT_EQ(400, reply.status) << reply.body.substr(0, 200);
        EXPECT_TRUE(t.get_child_optional(L"error")) << reply.body.substr(0, 200);
      }
      if (row.acted) EXPECT_FALSE(row.acted(t.get_child(L"result", tcPTree()))) << "acted on the entry 12";
      if (std::string(row.method) != "newentry" && std::string(row.method) != "io.AssignIDs") {
        EXPECT_EQ(before, dump()) << "the document changed";
        EXPECT_EQ(0u, Call(heard, "io.PollForUpdates", "{}").get_child(L"Updates", tcPTree()).size());
        if (std::string(row.method) != "io.SaveEntries") EXPECT_EQ(saves, m_saves.load());
      }
      Call(ann, "io.ReleaseCheckouts", "{}");
      ASSERT_EQ(200, tHttp(m_port, "GET", "/jsonrpc/ServerStatus/%7B%7D").status) << "the server stopped answering";
    }
  }
  // The same rows with "12" act on the entry (the last deletes it).
  for (const tsRow& row : rows) {
    if (!row.acted || std::string(row.what) == "a field's name" || std::string(row.what) == "a count" ||
        std::string(row.what) == "a record's bytes" || std::string(row.what) == "an element type's ID" ||
        std::string(row.what) == "a new record's section beside a changed record")
      continue;
    // A section as its index: "0", the entry 12's.
    const std::string good = std::string(row.what).find("section") != std::string::npos ? "\"0\"" : "\"12\"";
    SCOPED_TRACE(std::string(row.method) + ", " + row.what + " " + good);
    if (row.prepare) row.prepare();
    EXPECT_TRUE(row.acted(Call(ann, row.method, row.params(good))));
    Call(ann, "io.ReleaseCheckouts", "{}");
  }
}

}  // namespace
