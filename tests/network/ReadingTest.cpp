// The reading methods over real HTTP.
#include "ServerFixture.h"

#include <wx/mstream.h>

#include <algorithm>
#include <cwchar>

#include "fendcore/base/Hex.h"
#include "fendcore/base/Stream.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/NodeStream.h"
#include "fendcore/io/UserBlocks.h"
#include "network/DocServerMethods.h"
#include "network/ServerLog.h"

namespace {

class ReadingTest : public tcServerTest {
 protected:
  std::string Sid(const std::string& id) { return "{\"authsessionid\":\"" + id + "\"}"; }
};

TEST_F(ReadingTest, EntryListsNeedASessionUnlessGuestsMayList) {
  std::string id = Logon("ann");
  tcPTree r = Result("EntryList", Sid(id));
  EXPECT_EQ(L"y", r.get<std::wstring>(L"succeeded"));
  EXPECT_EQ(L"3", r.get<std::wstring>(L"numentries"));
  std::vector<std::wstring> labels;
  for (const auto& kv : r.get_child(L"entries")) labels.push_back(kv.first + L"=" + kv.second.data());
  ASSERT_EQ(3u, labels.size());
  EXPECT_EQ(L"12=apple", labels[0]);

  // Without a valid session: an empty list, refused, and why.
  for (const std::string& params : {std::string("{}"), Sid("00000000000000000000000000000000")}) {
    r = Result("EntryList", params);
    EXPECT_EQ(L"n", r.get<std::wstring>(L"succeeded"));
    EXPECT_EQ(L"0", r.get<std::wstring>(L"numentries"));
    EXPECT_EQ(0u, r.get<std::wstring>(L"refused", L"").find(L"Not logged on: ")) << tToUTF8(r.get<std::wstring>(L"refused", L""));
  }
  // All sections: "entries", "entries1".
  r = Result("io.EntryLists", Sid(id));
  EXPECT_EQ(3u, r.get_child(L"entries").size());
  EXPECT_EQ(1u, r.get_child(L"entries1").size());

  // Guests may list once the setting says so (read at the server start).
  tStopPlovServer();
  m_store.SetProperty(0, L"/Server/Permissions", L"GuestAllowEntryList", L"ON");
  ASSERT_TRUE(tStartPlovServer(false, &m_doc));
  m_port = tDocServerPort();
  EXPECT_EQ(L"3", Result("entrylist").get<std::wstring>(L"numentries"));
  // A caller that names a session lists as its user or not at all: the
  // session that ended with the server's start is no guest.
  r = Result("entrylist", Sid(id));
  EXPECT_EQ(L"n", r.get<std::wstring>(L"succeeded"));
  EXPECT_EQ(L"0", r.get<std::wstring>(L"numentries"));
}

// The entry list of a dictionary is made of the headwords, which stand in
// the entries' headers: a user who may not see the headword field gets no
// label of any entry, and the entries by their IDs, not in the section's
// order, which follows the headwords he may not see; ann, who may, gets
// them as the section lists them.
TEST_F(ReadingTest, EntryListGoesByTheHeadwordsTheUserMaySee) {
  std::vector<std::wstring> byHeadword, byID;
  std::vector<uint32_t> ids;
  for (int i = 0; i < m_secA->GetNumEntries(); ++i) {
    const tcEntry* e = m_secA->GetEntry(i);
    byHeadword.push_back(std::to_wstring(e->GetID()) + L"=" + e->GetLemmaSignL());
    ids.push_back(e->GetID());
  }
  std::sort(ids.begin(), ids.end());
  for (uint32_t id : ids) byID.push_back(std::to_wstring(id) + L"=");
  ASSERT_EQ((std::vector<std::wstring>{L"12=apple", L"7=pear", byHeadword[2]}), byHeadword);
  m_bob->SetAttrPrivileges(m_entryElement->GetID(), 1, 0);
  auto labels = [this](const char* user, const std::string& method) {
    const tcPTree r = Result(method, Sid(Logon(user)));
    std::vector<std::wstring> out;
    for (const auto& kv : r.get_child(L"entries")) out.push_back(kv.first + L"=" + kv.second.data());
    return out;
  };
  for (const std::string method : {"EntryList", "io.EntryLists"}) {
    SCOPED_TRACE(method);
    EXPECT_EQ(byHeadword, labels("ann", method));
    EXPECT_EQ(byID, labels("bob", method));
  }
}

// The JSON search finds an entry by its headword first, and by hits in its
// fields: a user who may not see the headword field finds no entry by it
// (ann, who may, finds pear).
TEST_F(ReadingTest, ASearchFindsNoEntryByAHeadwordTheUserMayNotSee) {
  serverServices->renderEntry = [](std::string& html, const tcEntry* e, std::vector<tsHighlight>*,
                                   const tcNodeConditionSet*, bool, const tcStyles*) {
    html += std::to_string(e->GetID());
    return true;
  };
  m_bob->SetAttrPrivileges(m_entryElement->GetID(), 1, 0);
  for (const char* user : {"ann", "bob"}) {
    SCOPED_TRACE(user);
    const std::string json = "{\"query\":\"pear\",\"authsessionid\":\"" + Logon(user) + "\"}";
    EXPECT_EQ(std::string(user) == "ann" ? "<div class=\"result\">7</div>" : "",
              Get("/search/?q=" + tEscapeForPath(json)).body);
  }
}

TEST_F(ReadingTest, LoadEntriesSkipsUnknownIdsAndOrdersByText) {
  std::string id = Logon("bob");
  tcPTree r = Result("io.LoadEntries", "{\"entries\":[\"12\",\"7\",\"99\"],\"authsessionid\":\"" + id + "\"}");
  std::vector<std::wstring> keys;
  for (const auto& kv : r.get_child(L"entries")) keys.push_back(kv.first);
  EXPECT_EQ((std::vector<std::wstring>{L"12", L"7"}), keys);
  // The hex is the entry's node stream.
  std::wstring hex = r.get<std::wstring>(L"entries.7");
  std::wstring expected;
  ASSERT_TRUE(tWriteNodeToHex(m_doc.FindNodeInTree(7), true, expected));
  EXPECT_EQ(expected, hex);

  r = Result("io.LoadEntry", "{\"entryid\":\"12\",\"authsessionid\":\"" + id + "\"}");
  EXPECT_FALSE(r.get<std::wstring>(L"entry", L"").empty());
  r = Result("io.LoadEntry", Sid(id));  // entry 0
  EXPECT_EQ(r.not_found(), r.find(L"entry"));
  // Reads need a session while the document requires a logon.
  r = Result("io.LoadEntries", "{\"entries\":[\"12\"]}");
  EXPECT_EQ(r.not_found(), r.find(L"entries"));
  // The JSON form of one entry.
  r = Result("GetEntryStructuredJSON", "{\"id\":\"7\",\"authsessionid\":\"" + id + "\"}");
  EXPECT_NE(std::wstring::npos, r.get<std::wstring>(L"entryjson", L"").find(L"pear"));
}

TEST_F(ReadingTest, LoadEntryIsAnsweredAsItsResultTreeIsWritten) {
  // The entry's reply is written without a tree: byte for byte what the
  // tree of the same call gives, in both request forms, for an entry, an
  // unknown one and a call without a session.
  const std::string id = Logon("bob");
  tcPlovServerRPCInterface table(tDocServerLogic());
  const struct {
    std::string json, query;
  } calls[] = {
      {"{\"entryid\":\"7\",\"authsessionid\":\"" + id + "\"}", "entryid=7&authsessionid=" + id},
      {"{\"entryid\":\"12\",\"authsessionid\":\"" + id + "\"}", "entryid=12&authsessionid=" + id},
      {"{\"entryid\":\"99\",\"authsessionid\":\"" + id + "\"}", "entryid=99&authsessionid=" + id},
      {"{\"entryid\":\"7\"}", "entryid=7"},
  };
  for (const auto& c : calls) {
    tcPTree params, result;
    ASSERT_TRUE(tReadParamJSONUtf8(c.json, params));
    table.m_MethodMap[L"io.LoadEntry"](&table, params, result);
    tcPTree envelope;
    envelope.add_child(L"result", result);
    envelope.put(L"id", L"unused");
    std::string rpc, uri;
    ASSERT_TRUE(tWriteReplyJSON(envelope, rpc));
    ASSERT_TRUE(tWriteReplyJSON(result, uri));
    tsHttpReply r = Get("/jsonrpc/io.LoadEntry/" + tEscapeForPath(c.json));
    EXPECT_EQ(200, r.status);
    EXPECT_EQ(rpc, r.body) << c.json;
    r = Get("/api/io.LoadEntry/?" + c.query);
    EXPECT_EQ(200, r.status);
    EXPECT_EQ(uri, r.body) << c.query;
  }
  // The entries that exist came back as their node stream.
  tcPTree r = Result("io.LoadEntry", calls[0].json);
  std::wstring expected;
  ASSERT_TRUE(tWriteNodeToHex(m_doc.FindNodeInTree(7), true, expected));
  EXPECT_EQ(expected, r.get<std::wstring>(L"entry", L""));
}

TEST_F(ReadingTest, RequestLinesNameTheCallAndKeepNoSecret) {
  // The lines a request leaves in the server log (here its visible queue):
  // the method and the caller, the time, and the reply with the session id
  // cut; an entry's reply by its start and its size.
  tServerLogSetVisible(true);
  tServerLogTakeVisible();
  const std::string id = Logon("bob");
  const std::string json = "{\"entryid\":\"7\",\"authsessionid\":\"" + id + "\"}";
  const tsHttpReply reply = Get("/jsonrpc/io.LoadEntry/" + tEscapeForPath(json));
  std::vector<std::wstring> lines = tServerLogTakeVisible();
  tServerLogSetVisible(false);
  ASSERT_EQ(200, reply.status);
  ASSERT_GT(reply.body.size(), 160u);
  std::wstring all;
  for (const std::wstring& l : lines) all += l + L"\n";
  SCOPED_TRACE(tToUTF8(all));
  EXPECT_EQ(std::wstring::npos, all.find(tFromUTF8(id))) << "a whole session id";
  const struct {
    const wchar_t* prefix;
    std::wstring part;
  } expected[] = {
      {L"METHOD[", L"]:Auth"},
      {L"RETURN:", L"\"authsessionid\":\"" + tFromUTF8(id.substr(0, 4)) + L"...\""},
      {L"METHOD[", L"]:io.LoadEntry"},
      {L"TIME:", L"us"},
      {L"RETURN:{\"result\":{\"entry\":\"", L"... (" + std::to_wstring(reply.body.size()) + L" bytes)"},
  };
  for (const auto& e : expected) {
    bool found = false;
    for (const std::wstring& l : lines)
      found = found || (l.compare(0, wcslen(e.prefix), e.prefix) == 0 && l.find(e.part) != std::wstring::npos);
    EXPECT_TRUE(found) << tToUTF8(e.prefix) << " ... " << tToUTF8(e.part);
  }
}

TEST_F(ReadingTest, PackedDocumentRebuildsUsersWithoutPasswords) {
  std::string id = Logon("ann");
  tcPTree r = Result("io.GetDocumentConstructionData", Sid(id));
  std::vector<std::wstring> keys;
  for (const auto& kv : r) keys.push_back(kv.first);
  EXPECT_EQ((std::vector<std::wstring>{L"DTD", L"InterchangeForm", L"Masks", L"NumSections", L"RootNodeData", L"RootNodeID",
                                       L"Section0Data", L"Section0ID", L"Section0SortMethodIndex",
                                       L"Section1Data", L"Section1ID", L"Section1SortMethodIndex",
                                       L"SortMethods", L"Users"}),
            keys);
  EXPECT_EQ(L"2", r.get<std::wstring>(L"NumSections"));

  // The root's record has no children.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(tHexToBinHelper(r.get<std::wstring>(L"RootNodeData"), bytes));
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(0, bytes[bytes.size() - 1] | bytes[bytes.size() - 2] | bytes[bytes.size() - 3] | bytes[bytes.size() - 4]);

  // The client reads the users back: names and IDs, no password hashes.
  ASSERT_TRUE(tHexToBinHelper(r.get<std::wstring>(L"Users"), bytes));
  tcDocument client;
  client.CreateEmptyPlovDTD();
  wxMemoryInputStream in(bytes.data(), bytes.size());
  ASSERT_TRUE(ReadBlock_Users(&client, in));
  tcUserManager* users = client.GetUserManager();
  ASSERT_EQ(2, users->GetNumUsers());
  EXPECT_EQ(L"ann", users->GetUser(0)->GetName());
  EXPECT_TRUE(users->GetUser(0)->GetPasswordHashed().empty());
  EXPECT_TRUE(users->IsEnabled());
  EXPECT_EQ(nullptr, users->Authenticate(L"ann", L"pw"));

  // Without a session nothing is packed, and the answer says why.
  r = Result("io.GetDocumentConstructionData");
  EXPECT_FALSE(r.get_child_optional(L"DTD"));
  EXPECT_EQ(0u, r.get<std::wstring>(L"refused", L"").find(L"Not logged on: "));
}

// Every reader is handed the users' names and rights (who holds an entry,
// what he may do), but their emails and notes only one who may manage the
// users, as the window's users dialog shows them to him alone.
TEST_F(ReadingTest, PackedDocumentHandsUsersContactsOnlyToTheirManager) {
  serverServices->checkUserPrivilege = [](const tcUser* u, int p, const tcDocument*) {
    return u && u->HasPrivilege(p);
  };
  m_ann->SetEmail(L"ann@example.org");
  m_ann->SetNotes(L"on leave in May");
  m_bob->SetFullName(L"Bob Reader");
  m_bob->RemovePrivilege(PRIV_USERMANAGEMENT);
  const struct {
    const char* who;
    std::string session;
    std::wstring email, notes;
  } cases[] = {
      {"a manager of the users", Logon("ann"), L"ann@example.org", L"on leave in May"},
      {"a user who may not manage them", Logon("bob"), L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    const tcPTree r = Result("io.GetDocumentConstructionData", Sid(c.session));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(tHexToBinHelper(r.get<std::wstring>(L"Users", L""), bytes));
    tcDocument client;
    client.CreateEmptyPlovDTD();
    wxMemoryInputStream in(bytes.data(), bytes.size());
    ASSERT_TRUE(ReadBlock_Users(&client, in));
    const tcUserManager* users = client.GetUserManager();
    ASSERT_EQ(2, users->GetNumUsers());
    const tcUser* ann = users->FindUserByName(L"ann");
    const tcUser* bob = users->FindUserByName(L"bob");
    ASSERT_TRUE(ann && bob);
    EXPECT_EQ(c.email, ann->GetEmail());
    EXPECT_EQ(c.notes, ann->GetNotes());
    // Names, full names and rights for every reader.
    EXPECT_EQ(L"Bob Reader", bob->GetFullName());
    EXPECT_FALSE(bob->HasPrivilege(PRIV_USERMANAGEMENT));
    EXPECT_TRUE(ann->HasPrivilege(PRIV_USERMANAGEMENT));
  }
}

// A served document partly in memory (a database document): the entries
// in stubs are not loaded until asked, and its store answers which of
// them hold a node of a type as storeAnswer and storeHolders say.
class tcStubbedStoreIO : public tcIO {
 public:
  bool IsNodeLoaded(const tcNode* node) override { return !node || !stubs.count(node->GetID()); }
  bool LoadEntry(tcNode* entry, bool& invalidated, bool) override {
    invalidated = false;
    loaded.insert(entry->GetID());
    stubs.erase(entry->GetID());
    return true;
  }
  teStoreAnswer FindEntriesHoldingElementType(uint32_t type, std::vector<uint32_t>& ids, bool checkUpToDate) override {
    askedUpToDate = checkUpToDate;
    askedType = type;
    ids = storeHolders;
    return storeAnswer;
  }
  std::set<uint32_t> stubs, loaded;
  std::vector<uint32_t> storeHolders;
  teStoreAnswer storeAnswer = kAnswered;
  uint32_t askedType = 0;
  bool askedUpToDate = true;
};

// "io.FindEntriesHoldingElementType" names the entries holding a node of
// the type: those in memory as they are there (12 holds a note, 7 held one
// in the store only, since taken out at the server), the others as the
// store names them (the stubs 30, and 31 which the store does not name),
// none of them loaded; where the store cannot tell, the stubs are loaded
// and looked through. A type the document does not define is held by
// none; a caller without a session gets no answer, nor does one whose
// store cannot be read.
TEST_F(ReadingTest, TheEntriesHoldingAnElementTypeAreNamedWithoutLoadingTheOthers) {
  tcElement* note = m_doc.GetDTD()->AddElement(L"Note");
  m_entryElement->AddChildElement(note, CHILD_ZEROORMORE);
  m_doc.FindNodeInTree(12)->AddChildLast(m_doc.AllocateElement(note, true, false));
  tcEntry* stubbed = Entry(m_secB, L"cherry", 30);
  Entry(m_secB, L"damson", 31);
  stubbed->AddChildLast(m_doc.AllocateElement(note, true, false));  // as the load would bring it
  tcStubbedStoreIO io;
  tcCheckoutController keeper(&m_doc);  // the IO keeps the served document
  keeper.SetIO(&io);
  const std::string noteID = std::to_string(note->GetID());
  const std::string sid = Logon("ann");
  ASSERT_FALSE(sid.empty());
  auto ask = [&](const std::string& session, const std::string& type) {
    return Result("io.FindEntriesHoldingElementType",
                  "{\"authsessionid\":\"" + session + "\",\"ElementTypeID\":\"" + type + "\"}");
  };
  auto answer = [](const tcPTree& r) {
    return r.get<std::wstring>(L"Succeeded", L"(none)") + L" " + r.get<std::wstring>(L"EntryIDs", L"(none)");
  };
  const struct {
    const char* what;
    std::string session, type;
    tcIO::teStoreAnswer store;
    std::wstring expected;
    std::set<uint32_t> loaded;  // by the request
  } cases[] = {
      {"the store names the stubs", sid, noteID, tcIO::kAnswered, L"true 12,30", {}},
      {"the store cannot tell", sid, noteID, tcIO::kUnknown, L"true 12,30", {30, 31}},
      {"the store cannot be read", sid, noteID, tcIO::kFailed, L"false (none)", {}},
      {"a type the document does not define", sid, "9999", tcIO::kAnswered, L"true ", {}},
      {"no ID", sid, "x", tcIO::kAnswered, L"true ", {}},
      {"no session", "", noteID, tcIO::kAnswered, L"false (none)", {}},
      {"a session nobody has", "00000000000000000000000000000000", noteID, tcIO::kAnswered, L"false (none)", {}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    io.stubs = {30, 31};
    io.loaded.clear();
    io.storeHolders = {7, 30, 99999};  // 7 in memory, 99999 no entry of the document
    io.storeAnswer = t.store;
    io.askedType = 0;
    EXPECT_EQ(t.expected, answer(ask(t.session, t.type)));
    EXPECT_EQ(t.loaded, io.loaded);
    if (t.expected == L"true 12,30") {
      EXPECT_EQ(note->GetID(), io.askedType) << "the store asked of the type";
      EXPECT_FALSE(io.askedUpToDate) << "others' saves taken in on a request's thread";
    }
  }
  // Everything in memory: the store is not asked.
  io.stubs.clear();
  io.askedType = 0;
  EXPECT_EQ(L"true 12,30", answer(ask(sid, noteID)));
  EXPECT_EQ(0u, io.askedType);
  keeper.SetIO(nullptr);
}

}  // namespace
