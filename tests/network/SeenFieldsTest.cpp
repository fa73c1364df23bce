// What each reply of the document server lets a session read of what the
// document stores, by the session's user: ann, who may do everything; bob,
// who may only read; carl, who may edit but may not see the headword nor
// the "Status" field. The entry 40 ("Quincewort", status "Sekritstatus")
// is the one whose fields carl may not see. Each reply is searched for
// those values as the server could carry them (in its JSON, or in the
// hex of an entry's bytes), and for what the users' block holds of the
// users (contact details, password hashes).
#include "ServerFixture.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "fendcore/base/Hex.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/FieldRights.h"
#include "network/DocServerMethods.h"

namespace {

const wchar_t kHeadword[] = L"Quincewort";
const wchar_t kStatus[] = L"Sekritstatus";
const wchar_t kEmail[] = L"ann@mail.example";

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
  return s;
}

// The text in the forms a reply can carry it: as it stands, as the hex of
// its UTF-8, or of its UTF-16 either way round (an entry's node stream).
bool Carries(const std::string& body, const std::wstring& text) {
  const std::string lower = Lower(body);
  const std::string utf8 = tToUTF8(text);
  std::vector<uint8_t> le, be;
  for (wchar_t c : text) {
    le.insert(le.end(), {(uint8_t)(c & 0xFF), (uint8_t)(c >> 8)});
    be.insert(be.end(), {(uint8_t)(c >> 8), (uint8_t)(c & 0xFF)});
  }
  const auto hex = [](const void* p, size_t n) { return Lower(tToUTF8(tBinToHex(p, n))); };
  for (const std::string& form : {Lower(utf8), hex(utf8.data(), utf8.size()), hex(le.data(), le.size()),
                                  hex(be.data(), be.size())})
    if (lower.find(form) != std::string::npos) return true;
  return false;
}

class SeenFieldsTest : public tcServerTest {
 protected:
  void SetUp() override {
    tcServerTest::SetUp();
    serverServices->checkUserPrivilege = [](const tcUser* u, int p, const tcDocument*) {
      return u && u->HasPrivilege(p);
    };
    // The acting user's field rights, as the program asks them.
    serverServices->hasAttrPrivileges = [this](uint32_t e, uint32_t a, int right) {
      return tHasAttrPrivileges(&m_doc, e, a, right);
    };
    // The entry as a renderer draws it, without the fields it is told to
    // leave out, and always its ID (so that a hit shows).
    serverServices->renderEntry = [this](std::string& html, const tcEntry* e, std::vector<tsHighlight>*,
                                         const tcNodeConditionSet*, bool, const tcStyles*) {
      const auto& leaveOut = tcDocServerServicesDouble::LeaveOut();
      const auto shown = [&](const tcAttribute* a) {
        return a && std::find(leaveOut.begin(), leaveOut.end(), a) == leaveOut.end();
      };
      html += "<p>id=" + std::to_string(e->GetID()) + "</p>";
      if (!tHeadwordHiddenBy(e, [&](const tcElement*, const tcAttribute* a) { return !shown(a); }))
        html += "<p>" + tToUTF8(e->GetLemmaSignL()) + "</p>";
      for (const tcNode* c : e->GetChildren())
        for (int i = 0; c->GetElement() && i < c->GetElement()->GetNumAttributes(); ++i)
          if (shown(c->GetElement()->GetAttribute(i)))
            html += "<p>" + tToUTF8(c->GetAttributeS(c->GetElement()->GetAttribute(i))) + "</p>";
      if (shown(m_status)) html += "<p>" + tToUTF8(e->GetAttributeS(m_status)) + "</p>";
      return true;
    };
  }
  void BuildDocument() override {
    tcServerTest::BuildDocument();
    tcEntry* e = Entry(m_secA, kHeadword, 40);
    e->SetAttributeS(m_status, kStatus);
    tcUserManager* users = m_doc.GetUserManager();
    m_carl = users->AddUser(L"carl", L"pw");
    m_carl->SetAttrPrivileges(m_entryElement->GetID(), 1, 0);
    m_carl->SetAttrPrivileges(m_entryElement->GetID(), m_status->GetID(), 0);
    m_wordElement = m_entryElement->GetID();
    m_wordField = 1;
    for (int right : {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES}) m_bob->RemovePrivilege(right);
    for (tcUser* u : {m_bob, m_carl}) u->RemovePrivilege(PRIV_USERMANAGEMENT);
    m_ann->SetEmail(kEmail);
    // The server's own window is at work as ann, who sees everything.
    users->ForceLogon(m_ann->GetID());
  }
  // A call with the session in the header (none for a guest), the
  // parameters as the POST body; the reply's body.
  std::string Call(const std::string& session, const std::string& method, const std::string& params) {
    const tsHttpReply r = tHttp(m_port, "POST", "/jsonrpc/" + method + "/", params, SessionHeader(session));
    EXPECT_EQ(200, r.status) << method << ": " << r.body;
    return r.body;
  }
  std::string Get(const std::string& session, const std::string& target) {
    const tsHttpReply r = tHttp(m_port, "GET", target, "", SessionHeader(session));
    EXPECT_EQ(200, r.status) << target << ": " << r.body;
    return r.body;
  }
  static std::vector<std::pair<std::string, std::string>> SessionHeader(const std::string& session) {
    if (session.empty()) return {};
    return {{"X-Nomyra-Session", session}};
  }
  // Every reply that carries entry data, users or check-outs, for each
  // user (below).
  void EveryReply();
  // What a caller without a session is sent (below).
  void GuestReplies();
  // The server started again with the guest settings given (read at its
  // start); the sessions before it end.
  void Restart(bool guestLists, bool guestByID) {
    tStopPlovServer();
    m_store.SetProperty(0, L"/Server/Permissions", L"GuestAllowEntryList", guestLists ? L"ON" : L"OFF");
    m_store.SetProperty(0, L"/Server/Permissions", L"GuestAllowSearchByID", guestByID ? L"ON" : L"OFF");
    ASSERT_TRUE(tStartPlovServer(false, &m_doc));
    m_port = tDocServerPort();
  }
  tcUser* m_carl = nullptr;
  // The field of the word of entry 40 carl may not see: its headword, or
  // in a termbase its terms' text.
  uint32_t m_wordElement = 0, m_wordField = 0;
};

// Every reply that carries entry data, users or check-outs, for each user:
// ann and bob read the entry 40 whole where the reply carries it; carl
// finds nothing of its headword or status anywhere: not in its bytes, its
// JSON, the lists, a search's hits (a search for either value finds the
// entry only for the others), the updates of another session's change,
// nor the words of a refusal because another session holds it. Only a
// manager of the users (ann) is sent their contact details; nobody is sent
// a password's hash.
void SeenFieldsTest::EveryReply() {
  const std::string ann = Logon("ann"), bob = Logon("bob"), carl = Logon("carl"), holder = Logon("ann");
  ASSERT_FALSE(ann.empty() || bob.empty() || carl.empty() || holder.empty());
  const std::string sessions[] = {ann, bob, carl};
  const char* const names[] = {"ann", "bob", "carl"};
  enum { kAnn, kBob, kCarl };
  const std::string hash = m_ann->GetPasswordHashed();
  ASSERT_FALSE(hash.empty());
  int edits = 0;  // each a status of its own, so that each is a change
  const auto search = [](const std::wstring& what) {
    return "{\"SearchQuery\":\"" + tToUTF8(what) + "\",\"ShowUnapproved\":\"true\"}";
  };
  const auto page = [](const std::wstring& what) {
    return "/search/?q=" + tEscapeForPath("{\"query\":\"" + tToUTF8(what) + "\"}");
  };
  struct tsRow {
    const char* what;
    std::function<std::string(const std::string& session)> reply;
    // What ann and bob are each sent of the entry 40: "h" its headword, "s"
    // its status (carl is sent neither); null where the reply repeats the
    // query.
    const char* sent[2];
    const char* found = nullptr;  // a search's hit of the entry 40, where they find it
  };
  const std::vector<tsRow> rows = {
      {"io.LoadEntry", [&](const std::string& s) { return Call(s, "io.LoadEntry", "{\"entryid\":\"40\"}"); },
       {"hs", "hs"}},
      {"io.LoadEntry with orders",
       [&](const std::string& s) { return Call(s, "io.LoadEntry", "{\"entryid\":\"40\",\"AttributeOrders\":\"true\"}"); },
       {"hs", "hs"}},
      {"io.LoadEntries", [&](const std::string& s) { return Call(s, "io.LoadEntries", "{\"entries\":[\"40\"]}"); },
       {"hs", "hs"}},
      {"GetEntryStructuredJSON", [&](const std::string& s) { return Call(s, "GetEntryStructuredJSON", "{\"id\":\"40\"}"); },
       {"hs", "hs"}},
      {"EntryList", [&](const std::string& s) { return Call(s, "EntryList", "{}"); }, {"h", "h"}},
      {"EntryLists", [&](const std::string& s) { return Call(s, "EntryLists", "{\"Headwords\":\"true\"}"); },
       {"h", "h"}},
      {"io.EntryLists", [&](const std::string& s) { return Call(s, "io.EntryLists", "{\"Headwords\":\"true\"}"); },
       {"h", "h"}},
      {"Search by the headword", [&](const std::string& s) { return Call(s, "Search", search(kHeadword)); },
       {"hs", "hs"}, "id=40"},
      {"Search by the status", [&](const std::string& s) { return Call(s, "Search", search(kStatus)); },
       {"hs", "hs"}, "id=40"},
      {"searchbyid", [&](const std::string& s) { return Call(s, "searchbyid", "{\"id\":\"40\"}"); },
       {"hs", "hs"}},
      {"the JSON search page by the headword", [&](const std::string& s) { return Get(s, page(kHeadword)); },
       {"hs", "hs"}, "id=40"},
      {"the JSON search page by the status", [&](const std::string& s) { return Get(s, page(kStatus)); },
       {"hs", "hs"}, "id=40"},
      // The search page (of headwords) repeats what was asked: only its hit
      // tells.
      {"the search page by the headword",
       [&](const std::string& s) { return Get(s, "/?q=" + tToUTF8(kHeadword)); }, {nullptr, nullptr}, "id=40"},
      {"io.FindEntriesHoldingElementType",
       [&](const std::string& s) { return Call(s, "io.FindEntriesHoldingElementType", "{\"ElementTypeID\":\"4\"}"); },
       {"", ""}},
      {"io.GetDocumentConstructionData",
       [&](const std::string& s) { return Call(s, "io.GetDocumentConstructionData", "{}"); },
       {"", ""}},
      // Another session's change of the entry, as each hears of it.
      {"io.PollForUpdates",
       [&](const std::string& s) {
         Call(s, "io.PollForUpdates", "{}");  // what came before
         const std::string edited = Call(holder, "EditEntry",
              "{\"entryid\":\"40\",\"fieldlist\":[{\"idNode\":\"40\",\"AttrName\":\"Status\",\"AttrValue\":\"" +
                  tToUTF8(kStatus) + std::to_string(++edits) + "\"}]}");
         EXPECT_NE(std::string::npos, edited.find("\"succeeded\":\"y\"")) << edited;
         Call(holder, "io.ReleaseCheckouts", "{}");
         return Call(s, "io.PollForUpdates", "{}");
       },
       {"hs", "hs"}},
      // Refused because another session holds the entry: the refusal names
      // it as its reader may see it.
      {"EditEntry held by another session",
       [&](const std::string& s) {
         Call(holder, "io.RequestCheckout", "{\"ID\":\"40\"}");
         const std::string r = Call(s, "EditEntry",
                                    "{\"entryid\":\"40\",\"fieldlist\":[{\"idNode\":\"40\",\"AttrName\":\"Note\","
                                    "\"AttrValue\":\"x\"}]}");
         Call(holder, "io.ReleaseCheckouts", "{}");
         return r;
       },
       {"h", ""}},
      {"io.GetCheckoutStatus",
       [&](const std::string& s) {
         Call(holder, "io.RequestCheckout", "{\"ID\":\"40\"}");
         const std::string r = Call(s, "io.GetCheckoutStatus", "{\"ID\":\"40\"}");
         Call(holder, "io.ReleaseCheckouts", "{}");
         return r;
       },
       {"", ""}},
  };
  for (const tsRow& row : rows) {
    SCOPED_TRACE(row.what);
    for (int u : {kAnn, kBob, kCarl}) {
      SCOPED_TRACE(names[u]);
      const std::string body = row.reply(sessions[u]);
      const bool sees = u != kCarl;
      if (row.sent[0]) {
        const std::string sent = sees ? row.sent[u] : "";
        EXPECT_EQ(sent.find('h') != std::string::npos, Carries(body, kHeadword)) << body.substr(0, 600);
        EXPECT_EQ(sent.find('s') != std::string::npos, Carries(body, kStatus)) << body.substr(0, 600);
      }
      if (row.found) EXPECT_EQ(sees, body.find(row.found) != std::string::npos) << body.substr(0, 600);
      EXPECT_FALSE(Carries(body, tFromUTF8(hash))) << "a password's hash";
      EXPECT_EQ(u == kAnn && std::string(row.what) == "io.GetDocumentConstructionData", Carries(body, kEmail))
          << "a user's contact details";
    }
  }
}

TEST_F(SeenFieldsTest, NoReplyCarriesWhatItsUserMayNotSee) { EveryReply(); }

// Every reply that carries entry data, to a caller without a session,
// under each guest setting, in a document that requires a logon (with the
// fields of entry 40 hidden from carl; one hidden from carl and the other
// from bob; hidden from carl, whose user is deleted), one that only offers
// it, and one without users (and one whose rights are held on without
// users). Where the document or a guest setting lets him read, he is sent
// the entry, without every field a user who could log on may not see (a
// search finds it by those fields only where he sees them); elsewhere he
// is refused and sent nothing of it. He is never sent more than a user's
// session is: in a document that only offers a logon, field rights hide
// nothing from anyone.
void SeenFieldsTest::GuestReplies() {
  const auto search = [](const std::wstring& what) {
    return "{\"SearchQuery\":\"" + tToUTF8(what) + "\",\"ShowUnapproved\":\"true\"}";
  };
  const auto page = [](const std::wstring& what) {
    return "/search/?q=" + tEscapeForPath("{\"query\":\"" + tToUTF8(what) + "\"}");
  };
  // What opens a route to a caller without a session where the document
  // requires a logon: nothing, the guest setting of the entry lists, or
  // that of "searchbyid" (which alone opens it where the document does not
  // require a logon, too).
  enum teOpens { kLogon, kGuestLists, kGuestByID };
  struct tsRoute {
    const char* what;
    std::function<std::string(const std::string& session)> reply;
    teOpens opens;
    const char* carries;  // what it carries of entry 40: "h" its word, "s" its status
    const char* names;    // how a reply that reads names entry 40
    const char* refusal;  // what a refused reply says
    bool search = false;  // finds entry 40 by the fields only
    bool repeatsQuery = false;
  };
  const char* const kNotLoggedOn = "Not logged on: ";
  const std::vector<tsRoute> routes = {
      {"EntryList", [&](const std::string& s) { return Call(s, "EntryList", "{}"); }, kGuestLists, "h",
       "\"40\":\"", kNotLoggedOn},
      {"EntryLists", [&](const std::string& s) { return Call(s, "EntryLists", "{\"Headwords\":\"true\"}"); },
       kGuestLists, "h", "\"40\":\"", kNotLoggedOn},
      {"io.EntryLists", [&](const std::string& s) { return Call(s, "io.EntryLists", "{\"Headwords\":\"true\"}"); },
       kGuestLists, "h", "\"40\":\"", kNotLoggedOn},
      {"searchbyid", [&](const std::string& s) { return Call(s, "searchbyid", "{\"id\":\"40\"}"); }, kGuestByID,
       "hs", "id=40", kNotLoggedOn},
      {"io.LoadEntry", [&](const std::string& s) { return Call(s, "io.LoadEntry", "{\"entryid\":\"40\"}"); }, kLogon,
       "hs", "\"entry\":\"", kNotLoggedOn},
      {"io.LoadEntries", [&](const std::string& s) { return Call(s, "io.LoadEntries", "{\"entries\":[\"40\"]}"); },
       kLogon, "hs", "\"40\":\"", kNotLoggedOn},
      {"GetEntryStructuredJSON",
       [&](const std::string& s) { return Call(s, "GetEntryStructuredJSON", "{\"id\":\"40\"}"); }, kLogon, "hs",
       "\"entryjson\":", kNotLoggedOn},
      {"Search by the word", [&](const std::string& s) { return Call(s, "Search", search(kHeadword)); }, kLogon, "hs",
       "id=40", kNotLoggedOn, true},
      {"Search by the status", [&](const std::string& s) { return Call(s, "Search", search(kStatus)); }, kLogon, "hs",
       "id=40", kNotLoggedOn, true},
      {"the JSON search page", [&](const std::string& s) { return Get(s, page(kStatus)); }, kLogon, "hs", "id=40",
       "{}", true},
      {"the search page", [&](const std::string& s) { return Get(s, "/?q=" + tToUTF8(kHeadword)); }, kLogon, "h",
       "id=40", "Log-on required", true, true},
  };
  tcUserManager* users = m_doc.GetUserManager();
  const uint32_t entry = m_entryElement->GetID(), status = m_status->GetID();
  const int all = ATTRRIGHT_SHOW | ATTRRIGHT_EDIT;
  struct tsKind {
    const char* what;
    std::function<void()> make;  // from the document with every user as he is built
    bool requires;               // a logon
    bool guestSees;              // the word and the status of entry 40
  };
  const std::vector<tsKind> kinds = {
      {"requires a logon, carl may see neither field", [] {}, true, false},
      {"requires a logon, carl may not see the word, bob not the status",
       [&] {
         m_carl->SetAttrPrivileges(entry, status, all);
         m_bob->SetAttrPrivileges(entry, status, 0);
       },
       true, false},
      {"requires a logon, carl, who may see neither field, deleted", [&] { m_carl->SetDeleted(true); }, true, true},
      {"only offers a logon", [&] { users->SetEnabled(false); }, false, true},
      {"has no users", [&] { for (tcUser* u : {m_ann, m_bob, m_carl}) u->SetDeleted(true); }, false, true},
      // Nobody who could log on, and every field limited all the same.
      {"has no users, their rights held on (as while a store judges them)",
       [&] {
         for (tcUser* u : {m_ann, m_bob, m_carl}) u->SetDeleted(true);
         users->HoldManagementOn(true);
       },
       false, false},
  };
  const auto asBuilt = [&] {
    users->HoldManagementOn(false);
    users->SetEnabled(true);
    for (tcUser* u : {m_ann, m_bob, m_carl}) u->SetDeleted(false);
    m_bob->SetAttrPrivileges(entry, status, all);
    m_carl->SetAttrPrivileges(entry, status, 0);
    m_carl->SetAttrPrivileges(m_wordElement, m_wordField, 0);
  };
  for (const bool guestLists : {false, true})
    for (const bool guestByID : {false, true}) {
      Restart(guestLists, guestByID);
      SCOPED_TRACE(std::string("guests may list: ") + (guestLists ? "yes" : "no") +
                   ", guests may search by ID: " + (guestByID ? "yes" : "no"));
      for (const tsKind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        asBuilt();
        kind.make();
        ASSERT_EQ(kind.requires, tcPlovServer::AuthRequired(&m_doc) == L"required");
        // The sessions of the users who could log on.
        std::vector<std::pair<std::string, std::string>> sessions;
        for (tcUser* u : {m_ann, m_bob, m_carl})
          if (!u->IsDeleted()) {
            sessions.emplace_back(tToUTF8(u->GetName()), Logon(tToUTF8(u->GetName())));
            ASSERT_FALSE(sessions.back().second.empty());
          }
        for (const tsRoute& route : routes) {
          SCOPED_TRACE(route.what);
          const bool open = route.opens == kGuestByID ? guestByID
                            : route.opens == kGuestLists ? guestLists || !kind.requires
                                                         : !kind.requires;
          const std::string body = route.reply(std::string());
          const bool names = body.find(route.names) != std::string::npos;
          EXPECT_EQ(open && (kind.guestSees || !route.search), names) << body.substr(0, 600);
          EXPECT_EQ(!open, body.find(route.refusal) != std::string::npos) << body.substr(0, 600);
          const bool word = Carries(body, kHeadword), state = Carries(body, kStatus);
          if (!route.repeatsQuery) {
            const std::string carries = route.carries;
            EXPECT_EQ(open && kind.guestSees && carries.find('h') != std::string::npos, word) << body.substr(0, 600);
            EXPECT_EQ(open && kind.guestSees && carries.find('s') != std::string::npos, state) << body.substr(0, 600);
          }
          // Never more than a user who could log on is sent.
          for (const auto& session : sessions) {
            SCOPED_TRACE(session.first);
            const std::string theirs = route.reply(session.second);
            if (names) EXPECT_NE(std::string::npos, theirs.find(route.names)) << theirs.substr(0, 600);
            if (route.repeatsQuery) continue;
            if (word) EXPECT_TRUE(Carries(theirs, kHeadword)) << theirs.substr(0, 600);
            if (state) EXPECT_TRUE(Carries(theirs, kStatus)) << theirs.substr(0, 600);
          }
        }
      }
    }
  asBuilt();
}

// The same in a termbase, where carl may not see the terms (nor the
// status): the concept's headword, kept as its first term, is hidden with
// it.
class SeenTermFieldsTest : public SeenFieldsTest {
 protected:
  SeenTermFieldsTest() { m_termStructure = true; }
  void BuildDocument() override {
    SeenFieldsTest::BuildDocument();
    const tcAttribute* text = AddTermsOfHeadwords({12, 7, 40});
    m_carl->SetAttrPrivileges(m_entryElement->GetID(), 1, ATTRRIGHT_SHOW | ATTRRIGHT_EDIT);
    m_carl->SetAttrPrivileges(text->GetOwnerElement()->GetID(), text->GetID(), 0);
    m_wordElement = text->GetOwnerElement()->GetID();
    m_wordField = text->GetID();
  }
};

TEST_F(SeenTermFieldsTest, NoReplyCarriesWhatItsUserMayNotSee) { EveryReply(); }

// The same where an import kept beside the fields how the file wrote them:
// each term line its term's markup and CDATA section ("termMarkup",
// "nomyra-term-as-written"), the entry its content as written
// ("nomyra-text-as-written", the status in it). What is kept of a field
// goes where the field goes: nowhere carl may not see it.
class SeenKeptSpellingsTest : public SeenTermFieldsTest {
 protected:
  void BuildDocument() override {
    SeenTermFieldsTest::BuildDocument();
    tcElement* term = m_doc.GetDTD()->GetElementByID(m_wordElement);
    tcAttribute* markup = term->AddAttribute(L"termMarkup");
    tcAttribute* cdata = term->AddAttribute(L"nomyra-term-as-written");
    tcAttribute* content = m_entryElement->AddAttribute(L"nomyra-text-as-written");
    tcEntry* e = tNodeCast<tcEntry>(m_doc.FindNodeInTree(40));
    tcNode* line = e->GetChild(0);
    ASSERT_EQ(term, line->GetElement());
    line->SetAttributeS(markup, L"<hi>Quincewort</hi>");
    line->SetAttributeS(cdata, L"<![CDATA[Quincewort]]>");
    e->SetAttributeS(content, L"<b>Sekritstatus</b>");
  }
};

TEST_F(SeenKeptSpellingsTest, NoReplyCarriesWhatItsUserMayNotSee) { EveryReply(); }

// The same where the concepts' headwords are a declared field of the
// entry, as the TBX import declares it ("LemmaSign"), which carl may see:
// its value, the first term, is hidden with the term all the same.
class SeenDeclaredHeadwordTest : public SeenTermFieldsTest {
 protected:
  void BuildDocument() override {
    SeenTermFieldsTest::BuildDocument();
    ASSERT_EQ(nullptr, m_entryElement->FindAttributeByID(kHeadwordAttributeID));
    ASSERT_NE(nullptr, m_entryElement->AddAttribute(L"LemmaSign", ATTR_CDATA, ATTRDEF_IMPLIED, kHeadwordAttributeID));
    ASSERT_EQ(kHeadword, tNodeCast<tcEntry>(m_doc.FindNodeInTree(40))->GetLemmaSignL());
  }
};

TEST_F(SeenDeclaredHeadwordTest, NoReplyCarriesWhatItsUserMayNotSee) { EveryReply(); }

TEST_F(SeenDeclaredHeadwordTest, AGuestSeesNoFieldAUserWhoCouldLogOnMayNotSee) { GuestReplies(); }

TEST_F(SeenKeptSpellingsTest, AGuestSeesNoFieldAUserWhoCouldLogOnMayNotSee) { GuestReplies(); }

TEST_F(SeenFieldsTest, AGuestSeesNoFieldAUserWhoCouldLogOnMayNotSee) { GuestReplies(); }

TEST_F(SeenTermFieldsTest, AGuestSeesNoFieldAUserWhoCouldLogOnMayNotSee) { GuestReplies(); }

// A refusal because another session holds the entry names it as the
// refused user may see it: by its ID where he may not see the headword,
// never by the headword the server's window sees.
TEST_F(SeenFieldsTest, AnEntryHeldElsewhereIsNamedAsItsReaderMaySeeIt) {
  const std::string holder = Logon("ann");
  ASSERT_FALSE(holder.empty());
  ASSERT_NE(std::string::npos, Call(holder, "io.RequestCheckout", "{\"ID\":\"40\"}").find("\"Succeeded\":\"true\""));
  const struct {
    const char* user;
    const wchar_t* named;
  } cases[] = {{"ann", L"\u201CQuincewort\u201D is checked out by "}, {"carl", L"\u201C(40)\u201D is checked out by "}};
  const struct {
    const char* method;
    const char* params;
  } requests[] = {
      {"EditEntry", "{\"entryid\":\"40\",\"fieldlist\":[{\"idNode\":\"40\",\"AttrName\":\"Status\",\"AttrValue\":\"x\"}]}"},
      {"AddTerms", "{\"entryid\":\"40\",\"fields\":{\"Entry/Status\":\"x\"}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    const std::string session = Logon(c.user);  // another session of ann's too
    for (const auto& r : requests) {
      SCOPED_TRACE(r.method);
      tcPTree t;
      ASSERT_TRUE(tReadParamJSON(tFromUTF8(Call(session, r.method, r.params)), t));
      EXPECT_EQ(L"n", t.get<std::wstring>(L"result.succeeded", L""));
      EXPECT_EQ(0u, t.get<std::wstring>(L"result.heldby", L"").find(L"ann"));
      const std::wstring refused = t.get<std::wstring>(L"result.refused", L"");
      EXPECT_EQ(0u, refused.find(c.named)) << tToUTF8(refused);
    }
  }
  EXPECT_EQ(kStatus, tServerFindEntry(&m_doc, 40)->GetAttributeS(m_status)) << "a refused edit changed the entry";
  // Nor can another session give the check-out back: it stays the holder's.
  const std::string carl = Logon("carl");
  EXPECT_NE(std::string::npos, Call(carl, "io.ReleaseCheckout", "{\"ID\":\"40\"}").find("\"Released\":\"0\""));
  EXPECT_NE(std::string::npos, Call(carl, "io.GetCheckoutStatus", "{\"ID\":\"40\"}").find("\"Status\":\"3\""));
}

}  // namespace
