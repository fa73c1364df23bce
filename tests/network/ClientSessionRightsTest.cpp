// What a client of the program's own (tcClientIO) may change on the
// document server, by the rights of the user its session is of: a reader,
// a user who may change entries but not the structure or the users, and an
// administrator, and the same administrator's client once it logged off,
// once the server ended its session, and sending a session nobody has.
// One table of the requests that change what the server holds (a check-out,
// a changed, a new and a deleted entry; the structure, the styles and the
// users, which the server never stores): each sent by the client as the
// window sends it, each refused one leaving the served document, its save
// and the other sessions as they were, and telling the user why in the
// program's own words through the reporter the client was handed. The
// server's own window meanwhile is an administrator's, whose rights no
// client's request takes.
#include "ClientFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "common/Privileges.h"
#include "fendcore/loc/Localisation.h"
#include "network/ClientIO.h"
#include "support/TestReporter.h"

namespace client_session_rights {

// The transport of the program's client, which sends the session given in
// *forged (where not empty) in place of the client's own.
class tcForgingTransport : public tcClientInterfaceHTTPClientCURL {
 public:
  tcForgingTransport(const std::wstring& base, const std::wstring* forged)
      : tcClientInterfaceHTTPClientCURL(base), m_pForged(forged) {}
  bool SendRequestToServer(const std::wstring& url, std::string& reply) override {
    const tsForged as(*this);
    return tcClientInterfaceHTTPClientCURL::SendRequestToServer(url, reply);
  }
  bool PostRequestToServer(const std::wstring& url, const std::string& body, std::string& reply) override {
    const tsForged as(*this);
    return tcClientInterfaceHTTPClientCURL::PostRequestToServer(url, body, reply);
  }

 private:
  struct tsForged {
    tcForgingTransport& t;
    std::wstring own;
    explicit tsForged(tcForgingTransport& transport) : t(transport) {
      if (t.m_pForged->empty()) return;
      own = t.m_sSession;
      t.m_sSession = *t.m_pForged;
    }
    ~tsForged() {
      if (!t.m_pForged->empty()) t.m_sSession = own;
    }
  };
  const std::wstring* m_pForged;
};

class tcForgingClientIO : public tcClientIO {
 public:
  std::wstring forged;

 protected:
  tcClientInterface* MakeInterface(const std::wstring& datasource) override {
    return new tcForgingTransport(datasource, &forged);
  }
};

// A client with its document, and the reporter its requests are handed.
struct tsRightsClient {
  tcTestReporter reporter;
  tcDocument doc;
  tcForgingClientIO io;
  tsRightsClient() { io.AttachDoc(&doc); }
  ~tsRightsClient() {
    io.SetReporter(nullptr);
    io.DetachDoc();
  }
  tcEntry* Find(uint32_t id) { return tNodeCast<tcEntry>(doc.FindNodeInTree(id)); }
  // Everything the reporter was told, a line each.
  std::wstring Told() const {
    std::wstring told;
    for (const auto& r : reporter.Reports()) told += r.text + L"\n";
    return told;
  }
};

// The callers, in this order in each row.
enum { kReader, kEditor, kAdmin, kLoggedOff, kEnded, kForged, kCallers };
const char* const kCallerNames[kCallers] = {"a reader", "an editor of entries", "an administrator",
                                            "a client that logged off", "a session the server ended",
                                            "a session nobody has"};

class ClientSessionRightsTest : public tcServedClientsTest {
 protected:
  void BuildDocument() override {
    tcServerTest::BuildDocument();
    tcUserManager* users = m_doc.GetUserManager();
    tcUser* reader = users->AddUser(L"rita", L"pw");
    for (int p : {PRIV_STRUCTURE, PRIV_USERMANAGEMENT, PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES})
      reader->RemovePrivilege(p);
    tcUser* editor = users->AddUser(L"ed", L"pw");
    for (int p : {PRIV_STRUCTURE, PRIV_USERMANAGEMENT}) editor->RemovePrivilege(p);
    users->AddUser(L"ada", L"pw")->SetAllPrivileges(true);
  }
  std::wstring Source() const { return L"http://127.0.0.1:" + std::to_wstring(m_port) + L"/jsonrpc/"; }
  // The caller's client, opened and its document built, the entry id
  // loaded; from then on its requests are reported to its reporter.
  void Open(tsRightsClient& c, int caller, uint32_t id) {
    const wchar_t* user = caller == kReader ? L"rita" : caller == kEditor ? L"ed" : L"ada";
    m_logons.push_back({user, L"pw"});
    ASSERT_EQ(1, c.io.OpenDatasource(Source()));
    int percent = 0;
    ASSERT_EQ(0, c.io.LoadDictionary(percent));
    bool invalidated = false;
    ASSERT_TRUE(c.io.LoadEntry(c.Find(id), invalidated));
    const std::string session = tToUTF8(c.io.GetAuthSessionID());
    ASSERT_FALSE(session.empty());
    if (caller == kLoggedOff) c.io.LogOff();
    if (caller == kEnded) {
      const tsHttpReply r = tHttp(m_port, "POST", "/jsonrpc/LogOff/", "{}", {{"X-Nomyra-Session", session}});
      ASSERT_NE(std::string::npos, r.body.find("\"Succeeded\":\"true\"")) << r.body;
    }
    if (caller == kForged) c.io.forged = L"0123456789abcdef0123456789abcdef";
    // A log-on asked again is cancelled: nobody answers the reporter.
    c.io.SetReporter(&c.reporter);
  }
  // A session of its own that watches what the others hear of.
  std::string Watch() { return Logon("ann"); }
  size_t Heard(const std::string& watcher) {
    const tsHttpReply r = tHttp(m_port, "POST", "/jsonrpc/io.PollForUpdates/", "{}", {{"X-Nomyra-Session", watcher}});
    tcPTree t;
    EXPECT_TRUE(tReadParamJSON(tFromUTF8(r.body), t)) << r.body;
    return t.get_child(L"result.Updates", tcPTree()).size();
  }
  // Whether the served entry is held by a session (as another session asks).
  bool Held(const std::string& watcher, uint32_t id) {
    const tsHttpReply r = tHttp(m_port, "POST", "/jsonrpc/io.GetCheckoutStatus/",
                                "{\"ID\":\"" + std::to_string(id) + "\"}", {{"X-Nomyra-Session", watcher}});
    return r.body.find("\"Status\":\"3\"") != std::string::npos;
  }
  // What the served document holds: its entries with their headwords, its
  // element types, users and styles' changes, and how often it was saved.
  std::wstring Served() {
    std::wstring out;
    for (int s = 0; s < m_doc.GetNumSections(); ++s)
      for (int i = 0; i < m_doc.GetSection(s)->GetNumEntries(); ++i) {
        const tcEntry* e = m_doc.GetSection(s)->GetEntry(i);
        out += std::to_wstring(e->GetID()) + L" " + e->GetLemmaSignL() + L"\n";
      }
    out += L"element types " + std::to_wstring(m_doc.GetDTD()->GetNumElements());
    out += L", users " + std::to_wstring(m_doc.GetUserManager()->GetNumUsers());
    out += L", saves " + std::to_wstring(m_saves.load());
    return out;
  }
};

// The sentences a refusal is told in, as the program words them.
std::wstring Right(int privilege) { return tPrivilegeRefusalText(privilege); }
std::wstring NoSession() { return tNoSessionText(teSessionFor::Changing); }
std::wstring SessionGone() { return loc::Tr("SERVER_THE_SERVER_NO_LONGER_KNOWS_YOUR_SESSION_IT_WAS_S"); }
std::wstring OnlyEntries() { return loc::Tr("SERVER_THE_CHANGES_TO_THE_STRUCTURE_THE_STYLES_OR_THE_U"); }

TEST_F(ClientSessionRightsTest, EachChangeAClientSendsIsDoneOnlyByTheRightsOfItsSessionsUser) {
  // The server's own window is the administrator's: a client's request
  // goes by the rights of the client's user all the same.
  ASSERT_TRUE(m_doc.GetUserManager()->Logon(L"ada", L"pw"));
  const std::string watcher = Watch();
  ASSERT_FALSE(watcher.empty());
  struct tsRow {
    const char* what;
    // The change made in the client's document and sent: whether the
    // client took it as done.
    std::function<bool(tsRightsClient&, uint32_t id)> send;
    // What a caller allowed changes in the served document: it holds the
    // entry (a check-out), or what it stores has changed and the other
    // sessions hear of it.
    bool holds;
    // By caller: allowed, or the sentence the user is told.
    std::vector<std::wstring> told;
  };
  auto save = [](tsRightsClient& c) {
    std::vector<tcEntry*> saved;
    return c.io.Save(saved) == 1;
  };
  auto checkOut = [](tsRightsClient& c, uint32_t id) {
    tcCheckout status;
    teChangedStatus changed;
    return c.io.RequestCheckout(c.Find(id), status, changed);
  };
  const std::wstring done;  // allowed: nothing told
  const std::vector<tsRow> rows = {
      // A session the server no longer knows asks for a log-on again
      // first, which nobody answers here.
      {"check out an entry", checkOut, true,
       {Right(PRIV_EDITENTRIES), done, done, NoSession(), NoSession(), NoSession()}},
      {"save a changed entry",
       [&](tsRightsClient& c, uint32_t id) {
         // Checked out first where the user may (what a refusal of it says
         // is the row above's).
         c.io.SetReporter(nullptr);
         checkOut(c, id);
         c.io.SetReporter(&c.reporter);
         c.Find(id)->SetLemmaSign(L"changed");
         c.Find(id)->SetChanged(true, false);
         return save(c);
       },
       false, {Right(PRIV_EDITENTRIES), done, done, NoSession(), SessionGone(), SessionGone()}},
      {"save a new entry",
       [&](tsRightsClient& c, uint32_t) {
         tcEntry* e = static_cast<tcEntry*>(c.doc.AllocateElementByID(4));
         e->SetLemmaSign(L"quince");
         e->SetNew(true);
         e->SetChanged(true, false);
         c.doc.GetSection(0)->InsertEntry(e);
         return save(c);
       },
       // A reader's client is given no IDs for the entry's nodes (the
       // server names the right to edit entries, which he lacks as he lacks
       // the right to add them), so it sends no entry it could not store.
       false, {Right(PRIV_EDITENTRIES), done, done, NoSession(), SessionGone(), SessionGone()}},
      {"save a deleted entry",
       [&](tsRightsClient& c, uint32_t id) {
         tDeleteEntry(&c.doc, c.Find(id));
         return save(c);
       },
       false, {Right(PRIV_DELETEENTRIES), done, done, NoSession(), SessionGone(), SessionGone()}},
      // The server stores entries only: nobody's changes of the rest.
      {"save a changed structure",
       [&](tsRightsClient& c, uint32_t) {
         c.doc.GetDTD()->AddElement(L"Made");
         c.doc.m_cStructureChanged = 1;
         return save(c);
       },
       false, {OnlyEntries(), OnlyEntries(), OnlyEntries(), OnlyEntries(), SessionGone(), SessionGone()}},
      {"save changed styles",
       [&](tsRightsClient& c, uint32_t) {
         c.doc.m_cStylesChanged = 1;
         return save(c);
       },
       false, {OnlyEntries(), OnlyEntries(), OnlyEntries(), OnlyEntries(), SessionGone(), SessionGone()}},
      {"save changed users",
       [&](tsRightsClient& c, uint32_t) {
         c.doc.GetUserManager()->AddUser(L"mallory", L"pw");
         c.doc.m_cUsersChanged = 1;
         return save(c);
       },
       false, {OnlyEntries(), OnlyEntries(), OnlyEntries(), OnlyEntries(), SessionGone(), SessionGone()}},
  };
  for (const tsRow& row : rows) {
    SCOPED_TRACE(row.what);
    for (int caller = 0; caller < kCallers; ++caller) {
      SCOPED_TRACE(kCallerNames[caller]);
      const uint32_t id = Entry(m_secA, L"fresh")->GetID();
      tsRightsClient c;
      ASSERT_NO_FATAL_FAILURE(Open(c, caller, id));
      Heard(watcher);
      const std::wstring before = Served();
      const bool allowed = row.told[caller].empty();
      EXPECT_EQ(allowed, row.send(c, id)) << tToUTF8(c.Told());
      const std::wstring told = c.Told();
      if (allowed) {
        EXPECT_EQ(L"", told) << "an allowed change was told as refused";
        if (row.holds) {
          EXPECT_TRUE(Held(watcher, id));
        } else {
          EXPECT_NE(before, Served()) << "an allowed change was not stored";
          EXPECT_EQ(1u, Heard(watcher)) << "another session hears of the change";
        }
        continue;
      }
      EXPECT_NE(std::wstring::npos, told.find(row.told[caller]))
          << "expected: " << tToUTF8(row.told[caller]) << "\ntold: " << tToUTF8(told);
      EXPECT_EQ(before, Served()) << "a refused change reached the served document or its save";
      EXPECT_EQ(0u, Heard(watcher)) << "a refused change reached another session";
      EXPECT_FALSE(Held(watcher, id)) << "a refused check-out holds the entry";
    }
  }
}

}  // namespace client_session_rights
