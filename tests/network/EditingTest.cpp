// The editing methods, check-outs and the update queue over real HTTP.
#include "ServerFixture.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <wx/mstream.h>

#include "fendcore/base/Hex.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/NodeStream.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/model/References.h"
#include "support/ScopedTranslation.h"
#include "support/SharedStorageDouble.h"

namespace {

class EditingTest : public tcServerTest {
 protected:
  EditingTest() { m_termStructure = true; }
  void SetUp() override {
    tcServerTest::SetUp();
    serverServices->checkUserPrivilege = [](const tcUser* u, int p, const tcDocument*) {
      return u && u->HasPrivilege(p);
    };
    serverServices->hasAttrPrivileges = [](uint32_t, uint32_t, int) { return true; };
  }
  void BuildDocument() override {
    tcServerTest::BuildDocument();
    tcDTD* dtd = m_doc.GetDTD();
    m_term = dtd->AddElement(L"Term");
    m_termText = m_term->AddAttribute(L"Text", ATTR_CDATA);
    tcAttrList* states = dtd->AddAttrList(L"States");
    states->AddListItem(L"Approved");
    states->AddListItem(L"NewSuggestedTerm");
    m_termStatus = m_term->AddAttribute(L"Status", ATTR_LIST);
    m_termStatus->SetList(states);
    m_entryElement->AddChildElement(m_term, CHILD_ZEROORMORE);
  }
  std::string With(const std::string& sid, const std::string& rest) {
    return "{\"authsessionid\":\"" + sid + "\"" + (rest.empty() ? "" : "," + rest) + "}";
  }
  std::wstring Hex(uint32_t id) {
    std::wstring hex;
    EXPECT_TRUE(tWriteNodeToHex(m_doc.FindNodeInTree(id), true, hex));
    return hex;
  }
  // A new concept as a client's copy of the document makes it: its entry
  // and a term of that text under the IDs given, as a record's data.
  std::string ConceptRecord(tcDocument& client, uint32_t entryID, uint32_t termID, const wchar_t* text) {
    return ConceptRecord(client, entryID, {{termID, text}});
  }
  // The same with terms of the IDs and texts given.
  std::string ConceptRecord(tcDocument& client, uint32_t entryID,
                            const std::vector<std::pair<uint32_t, const wchar_t*>>& terms) {
    tcNode* e = client.AllocateElementWithID(client.GetDTD()->GetElementByID(m_entryElement->GetID()), entryID);
    for (const auto& t : terms) {
      tcNode* term = client.AllocateElementWithID(client.GetDTD()->GetElementByID(m_term->GetID()), t.first);
      term->SetAttributeS(term->GetElement()->FindAttributeByName(L"Text"), t.second);
      e->AddChildLast(term);
    }
    std::wstring hex;
    EXPECT_TRUE(tWriteNodeToHex(e, true, hex));
    tDeleteNode(e);
    return tToUTF8(hex);
  }
  tcElement* m_term = nullptr;
  tcAttribute *m_termText = nullptr, *m_termStatus = nullptr;
};

// A save a client causes runs with an unattended reporter on the served
// document's IO (nobody at the server answers its questions) unless the IO
// has one; the IO's own reporter is back afterwards.
TEST_F(EditingTest, ASaveForAClientReportsUnattended) {
  std::string sid = Logon("ann");
  tcIO io;
  tcCheckoutController keeper(&m_doc);  // the IO keeps the served document
  keeper.SetIO(&io);
  tiReporter* during = nullptr;
  bool unattended = false;  // checked during the save: its reporter is gone after it
  serverServices->saveDocument = [&] {
    during = io.GetReporter();
    unattended = dynamic_cast<tcUnattendedReporter*>(during) != nullptr;
    return true;
  };
  tcUnattendedReporter own;
  for (tiReporter* before : {static_cast<tiReporter*>(nullptr), static_cast<tiReporter*>(&own)}) {
    io.SetReporter(before);
    during = nullptr;
    ASSERT_EQ(L"y", Result("newentry", With(sid, "")).get<std::wstring>(L"succeeded"));
    ASSERT_NE(nullptr, during) << "the save ran without a reporter";
    if (before)
      EXPECT_EQ(before, during) << "the IO's own reporter is kept";
    else
      EXPECT_TRUE(unattended);
    EXPECT_EQ(before, io.GetReporter());
  }
}

TEST_F(EditingTest, NewEntryWithoutHeadwordStillCreatesOne) {
  std::string sid = Logon("ann");
  tcPTree r = Result("newentry", With(sid, ""));
  ASSERT_EQ(L"y", r.get<std::wstring>(L"succeeded"));
  uint32_t id = (uint32_t)std::stoul(r.get<std::wstring>(L"entryid"));
  tcEntry* e = tServerFindEntry(&m_doc, id);
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(m_secA, e->GetSection());
  EXPECT_EQ(L"NewSuggestedEntry", e->GetAttributeDisplayAsString(m_status));
  EXPECT_EQ(1, m_saves.load());
  // Without a session, or without the privilege to add: "n", no save.
  EXPECT_EQ(L"n", Result("newentry", "{\"entry\":\"x\"}").get<std::wstring>(L"succeeded"));
  m_ann->RemovePrivilege(PRIV_ADDENTRIES);
  EXPECT_EQ(L"n", Result("newentry", With(sid, "\"entry\":\"x\"")).get<std::wstring>(L"succeeded"));
  EXPECT_EQ(1, m_saves.load());
}

// A document whose store gives no more IDs makes no new entry: "n", the
// reason in "refused" as every refusal gives it, nothing made or saved.
TEST_F(EditingTest, ANewEntryWhoseNodesGetNoIDIsRefusedWithTheReason) {
  const std::string sid = Logon("ann");
  m_doc.GetIDAssigner()->SetNextID(tcIDAssigner::kLastOutsideID);
  ASSERT_NE(0u, m_doc.GetIDAssigner()->AssignIDToStore());
  ASSERT_EQ(0u, m_doc.GetIDAssigner()->AssignIDToStore()) << "the document's IDs are not used up";
  const int entries = m_secA->GetNumEntries();
  for (const std::string& body : {With(sid, "\"entry\":\"x\""),
                                  With(sid, "\"fieldlist\":{\"Term/Text\":\"brake pad\"}")}) {
    SCOPED_TRACE(body);
    const tcPTree r = Result("newentry", body);
    EXPECT_EQ(L"n", r.get<std::wstring>(L"succeeded"));
    EXPECT_EQ(r.not_found(), r.find(L"entryid"));
    EXPECT_EQ(0u, r.get<std::wstring>(L"refused", L"").find(L"The server did not make the new entry: the document "
                                                           L"could give its nodes no IDs"))
        << tToUTF8(r.get<std::wstring>(L"refused", L""));
  }
  EXPECT_EQ(entries, m_secA->GetNumEntries());
  EXPECT_EQ(nullptr, m_doc.FindNodeByID(0));
  EXPECT_EQ(0, m_saves.load());
  // A refusal for want of the right still names the right.
  m_ann->RemovePrivilege(PRIV_ADDENTRIES);
  EXPECT_EQ(tPrivilegeRefusalText(PRIV_ADDENTRIES),
            Result("newentry", With(sid, "\"entry\":\"x\"")).get<std::wstring>(L"refused", L""));
}

// A served document that can hold no new entry (no section left, the
// entry's type not an entry's) answers "n" with the reason in "refused",
// which a client tells its user; nothing is made or saved.
TEST_F(EditingTest, ANewEntryTheDocumentCannotHoldIsRefusedWithTheReason) {
  const std::string sid = Logon("ann");
  const std::string body = With(sid, "\"entry\":\"x\"");
  tcElement* entryType = m_doc.GetDTD()->GetElementByID(4);
  ASSERT_NE(nullptr, entryType);
  const int kind = entryType->GetClassType();
  entryType->SetClass(NODE_SENSE);
  tcPTree r = Result("newentry", body);
  entryType->SetClass(kind);
  EXPECT_EQ(L"n", r.get<std::wstring>(L"succeeded"));
  EXPECT_EQ(L"The server did not make the new entry: the document's structure has no entry type.",
            r.get<std::wstring>(L"refused", L""));
  while (m_doc.GetNumSections() > 0) {
    tcNode* section = m_doc.GetSection(0);
    m_doc.DeleteTreeFromDoc(section);
    m_doc.DeleteTreeFromMem(section);
  }
  r = Result("newentry", body);
  EXPECT_EQ(L"n", r.get<std::wstring>(L"succeeded"));
  EXPECT_EQ(L"The server did not make the new entry: the document has no section to put it in.",
            r.get<std::wstring>(L"refused", L""));
  EXPECT_EQ(0, m_saves.load());
}

TEST_F(EditingTest, AddTermsFillsAnEmptyTermLineElseAddsOne) {
  tcEntry* e = tServerFindEntry(&m_doc, 12);
  tcNode* first = m_doc.AllocateElement(m_term);
  first->SetAttributeDeprecatedByString(m_termText, L"one");
  e->AddChildLast(first);
  tcNode* second = m_doc.AllocateElement(m_term);
  e->AddChildLast(second);
  std::string sid = Logon("ann");
  const std::string fields = "\"entryid\":\"12\",\"fields\":{\"Term/Text\":\" two \"}";
  ASSERT_EQ(L"y", Result("AddTerms", With(sid, fields)).get<std::wstring>(L"succeeded"));
  std::vector<tcNode*> terms;
  e->FindDescendantsOfElementType(m_term->GetID(), terms);
  ASSERT_EQ(2u, terms.size());
  EXPECT_EQ(L"two", second->GetAttributeDisplayAsString(m_termText));
  EXPECT_EQ(L"NewSuggestedTerm", second->GetAttributeDisplayAsString(m_termStatus));
  EXPECT_EQ(L"", first->GetAttributeDisplayAsString(m_termStatus));

  ASSERT_EQ(L"y", Result("AddTerms", With(sid, fields)).get<std::wstring>(L"succeeded"));
  terms.clear();
  e->FindDescendantsOfElementType(m_term->GetID(), terms);
  ASSERT_EQ(3u, terms.size());
  EXPECT_EQ(L"NewSuggestedTerm", terms[2]->GetAttributeDisplayAsString(m_termStatus));
  EXPECT_EQ(2, m_saves.load());
  // An unknown entry: "n".
  EXPECT_EQ(L"n", Result("AddTerms", With(sid, "\"entryid\":\"999\",\"fields\":{\"Term/Text\":\"x\"}"))
                      .get<std::wstring>(L"succeeded"));
}

// Fields name an element and an attribute: only elements an entry may
// contain get nodes in it, and a node made for a value the user may not
// edit is not left behind empty.
TEST_F(EditingTest, FieldsMakeNodesOnlyOfElementsAnEntryHoldsAndOnlyForStoredValues) {
  tcEntry* e = tServerFindEntry(&m_doc, 12);
  const std::string sid = Logon("ann");
  auto children = [](tcNode* n) {
    std::vector<std::wstring> names;
    for (int i = 0; i < n->GetNumChildren(); ++i)
      names.push_back(n->GetChild(i)->GetElement() ? n->GetChild(i)->GetElement()->GetName() : L"#text");
    return names;
  };
  const char* outside[] = {"Entry/HomonymNumber", "Termbase/Name", "Section/Name"};
  for (const char* field : outside) {
    Result("AddTerms", With(sid, "\"entryid\":\"12\",\"fields\":{\"" + std::string(field) + "\":\"x\"}"));
    EXPECT_EQ(std::vector<std::wstring>{}, children(e)) << field << " made a node in the entry";
  }
  tcPTree r = Result("newentry", With(sid, "\"entry\":\"new\",\"fieldlist\":{\"Termbase/Name\":\"x\","
                                           "\"Section/Name\":\"y\",\"Term/Text\":\"ok\"}"));
  ASSERT_EQ(L"y", r.get<std::wstring>(L"succeeded"));
  tcEntry* made = tServerFindEntry(&m_doc, (uint32_t)std::stoul(r.get<std::wstring>(L"entryid")));
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(std::vector<std::wstring>{L"Term"}, children(made));
  EXPECT_EQ(L"ok", made->GetChild(0)->GetAttributeDisplayAsString(m_termText));

  // No right to edit the term's text: no empty term line.
  serverServices->hasAttrPrivileges = [this](uint32_t element, uint32_t, int) { return element != m_term->GetID(); };
  Result("AddTerms", With(sid, "\"entryid\":\"12\",\"fields\":{\"Term/Text\":\"no\"}"));
  EXPECT_EQ(std::vector<std::wstring>{}, children(e));
  r = Result("newentry", With(sid, "\"entry\":\"other\",\"fieldlist\":{\"Term/Text\":\"no\"}"));
  ASSERT_EQ(L"y", r.get<std::wstring>(L"succeeded"));
  made = tServerFindEntry(&m_doc, (uint32_t)std::stoul(r.get<std::wstring>(L"entryid")));
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(std::vector<std::wstring>{}, children(made));
}

// The headword a "newentry" brings, and the mark "AddTerms" gives a new
// term as a suggestion, are fields like the others: stored only where the
// user may edit them. Each case denies the user one field; what he sends
// is stored but for that field.
TEST_F(EditingTest, ANewEntrysHeadwordAndATermsMarkTakeTheRightToEditThem) {
  const std::string sid = Logon("ann");
  struct tsCase {
    const char* what;
    uint32_t element, attribute;  // the field denied (0: none)
    std::wstring headword, mark;
  } const cases[] = {
      {"every right", 0, 0, L"new", L"NewSuggestedTerm"},
      {"no right to the headword", m_entryElement->GetID(), 1, L"", L"NewSuggestedTerm"},
      {"no right to the term's mark", m_term->GetID(), m_termStatus->GetID(), L"new", L""},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    serverServices->hasAttrPrivileges = [&c](uint32_t element, uint32_t attribute, int) {
      return element != c.element || attribute != c.attribute;
    };
    tcPTree r = Result("newentry", With(sid, "\"entry\":\"new\""));
    ASSERT_EQ(L"y", r.get<std::wstring>(L"succeeded"));
    const uint32_t id = (uint32_t)std::stoul(r.get<std::wstring>(L"entryid"));
    tcEntry* made = tServerFindEntry(&m_doc, id);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(c.headword, made->GetLemmaSignL());
    ASSERT_EQ(L"y", Result("AddTerms", With(sid, "\"entryid\":\"" + std::to_string(id) +
                                                 "\",\"fields\":{\"Term/Text\":\"t\"}"))
                        .get<std::wstring>(L"succeeded"));
    std::vector<tcNode*> terms;
    made->FindDescendantsOfElementType(m_term->GetID(), terms);
    ASSERT_EQ(1u, terms.size());
    EXPECT_EQ(L"t", terms[0]->GetAttributeDisplayAsString(m_termText));
    EXPECT_EQ(c.mark, terms[0]->GetAttributeDisplayAsString(m_termStatus));
  }
}

// A request's field values change entries alone: a field no user types
// (the stamp of who changed the entry, a fixed value) takes none, and a
// list field takes only texts of items its list holds, so that no request
// adds an item to the document's lists (which would stay in the server's
// memory alone, unknown to the clients and to a database's lists). Each
// request is answered as before; what it could store (a known item) is
// stored, the rest of the entry and the lists stay as they were, and no
// other session hears of a change that did not happen.
TEST_F(EditingTest, ARequestsFieldValuesChangeNoListAndNoFieldUsersDoNotType) {
  tcAttribute* origin = m_entryElement->AddAttribute(L"Origin", ATTR_CDATA, ATTRDEF_FIXED);
  origin->SetDefault(L"import");
  const tcAttribute* changedBy = m_entryElement->FindAttributeByDefType(ATTRDEF_USERCHANGED);
  ASSERT_NE(nullptr, changedBy);
  tcNode* term = m_doc.AllocateElement(m_term, true, false);
  term->SetAttributeS(m_termText, L"apfel");
  m_doc.FindNodeInTree(12)->AddChildLast(term);
  const std::string termID = std::to_string(term->GetID());
  const std::string sid = Logon("bob"), other = Logon("ann");
  ASSERT_FALSE(sid.empty() || other.empty());
  tcAttrList* states = m_termStatus->GetList();
  auto edit = [&](const std::string& node, const std::string& field, const std::string& value) {
    return With(sid, "\"entryid\":\"12\",\"fieldlist\":{\"0\":{\"idNode\":\"" + node + "\",\"AttrName\":\"" +
                         field + "\",\"AttrValue\":\"" + value + "\"}}");
  };
  auto terms = [this](uint32_t id) {
    std::vector<tcNode*> found;
    if (tcNode* e = m_doc.FindNodeInTree(id)) e->FindDescendantsOfElementType(m_term->GetID(), found);
    std::wstring out;
    for (const tcNode* t : found)
      out += t->GetAttributeDisplayAsString(m_termText) + L"=" + t->GetAttributeDisplayAsString(m_termStatus) + L";";
    return out;
  };
  const struct {
    const char* what;
    const char* method;
    std::string body;
    std::wstring answer;  // "succeeded"
    bool stored;          // the entry 12 changed
  } cases[] = {
      {"EditEntry: who changed the entry", "EditEntry", edit("12", tToUTF8(changedBy->GetName()), "ann"), L"y", false},
      {"EditEntry: a fixed field", "EditEntry", edit("12", "Origin", "forged"), L"y", false},
      {"EditEntry: a list text its list lacks", "EditEntry", edit(termID, "Status", "Bogus"), L"y", false},
      {"AddTerms: a list text its list lacks", "AddTerms",
       With(sid, "\"entryid\":\"12\",\"fields\":{\"Term/Status\":\"Bogus\"}"), L"y", false},
      {"EditEntry: a list text its list holds", "EditEntry", edit(termID, "Status", " Approved "), L"y", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Result("io.PollForUpdates", With(other, ""));  // nothing waiting
    Result("io.ReleaseCheckouts", With(sid, ""));
    const int items = states->GetNumItems();
    const std::wstring before = terms(12), stamp = m_doc.FindNodeInTree(12)->GetAttributeDisplayAsString(changedBy),
                       fixed = m_doc.FindNodeInTree(12)->GetAttributeDisplayAsString(origin);
    const tcPTree answer = Result(c.method, c.body);
    EXPECT_EQ(c.answer, answer.get<std::wstring>(L"succeeded", L"(none)"));
    EXPECT_EQ(items, states->GetNumItems()) << "an item was added to the list";
    EXPECT_EQ(0u, states->FindIDByText(L"Bogus"));
    if (!c.stored) EXPECT_EQ(stamp, m_doc.FindNodeInTree(12)->GetAttributeDisplayAsString(changedBy));
    EXPECT_EQ(fixed, m_doc.FindNodeInTree(12)->GetAttributeDisplayAsString(origin));
    const tcPTree updates = Result("io.PollForUpdates", With(other, ""));
    if (c.stored) {
      EXPECT_EQ(L"apfel=Approved;", terms(12));
      EXPECT_EQ(1u, updates.get_child(L"Updates", tcPTree()).size());
    } else {
      EXPECT_EQ(before, terms(12));
      EXPECT_EQ(0u, updates.get_child(L"Updates", tcPTree()).size()) << "another session told of no change";
    }
  }
  // A new concept's term takes the mark of a suggestion only where the list
  // holds it.
  states->RemoveListItem(states->FindIDByText(L"NewSuggestedTerm"));
  const int items = states->GetNumItems();
  const tcPTree made = Result("newentry", With(sid, "\"entry\":\"neu\",\"fieldlist\":{\"Term/Status\":\"Bogus\"}"));
  ASSERT_EQ(L"y", made.get<std::wstring>(L"succeeded"));
  const uint32_t id = (uint32_t)std::stoul(made.get<std::wstring>(L"entryid"));
  const std::wstring madeTerms = terms(id);
  EXPECT_EQ(std::wstring::npos, madeTerms.find(L"Bogus"));
  ASSERT_EQ(L"y", Result("AddTerms", With(sid, "\"entryid\":\"" + std::to_string(id) + "\",\"fields\":{\"Term/Text\":\"t\"}"))
                      .get<std::wstring>(L"succeeded"));
  EXPECT_EQ(madeTerms + L"t=;", terms(id)) << "a term without the mark";
  EXPECT_EQ(items, states->GetNumItems());
}

TEST_F(EditingTest, AssignIDsClampsTheCount) {
  std::string sid = Logon("ann");
  struct {
    const char* num;
    size_t expected;
  } cases[] = {{"-5", 50}, {"0", 0}, {"200000", 100000}, {"3", 3}};
  for (const auto& c : cases) {
    tcPTree r = Result("io.AssignIDs", With(sid, std::string("\"Num\":\"") + c.num + "\""));
    ASSERT_NE(r.not_found(), r.find(L"IDs")) << c.num;
    EXPECT_EQ(c.expected, r.get_child(L"IDs").size()) << c.num;
  }
  // No session: no "IDs", and the reason.
  const tcPTree none = Result("io.AssignIDs", "{\"Num\":\"3\"}");
  EXPECT_EQ(none.not_found(), none.find(L"IDs"));
  EXPECT_EQ(0u, none.get<std::wstring>(L"refused", L"").find(L"Not logged on"));
  // The document's IDs running out: those left, and no 0 for the others.
  m_doc.GetIDAssigner()->SetNextID(tcIDAssigner::kLastOutsideID - 1);
  const tcPTree last = Result("io.AssignIDs", With(sid, "\"Num\":\"5\""));
  std::vector<std::wstring> ids;
  const tcPTree noIDs;
  for (const auto& kv : last.get_child(L"IDs", noIDs)) ids.push_back(kv.second.data());
  EXPECT_EQ((std::vector<std::wstring>{std::to_wstring(tcIDAssigner::kLastOutsideID - 1),
                                       std::to_wstring(tcIDAssigner::kLastOutsideID)}),
            ids);
}

// A client chooses its nodes' IDs from those the server handed out, and
// keeps them across logons and restarts of the server, whose next ID may
// then stand below them: such a record is stored, and its IDs are never
// handed out again. A node under an ID another node holds, or past the IDs
// a node may be given (which would use the document's up), is refused with
// the reason, and nothing of the record is stored.
TEST_F(EditingTest, AClientsChosenIDsAreNeverHandedOutAgain) {
  const std::string b = Logon("bob");
  ASSERT_FALSE(b.empty());
  auto assign = [&](int num) {
    std::vector<uint32_t> ids;
    const tcPTree answer = Result("io.AssignIDs", With(b, "\"Num\":\"" + std::to_string(num) + "\""));
    for (const auto& kv : answer.get_child(L"IDs")) ids.push_back((uint32_t)std::stoul(kv.second.data()));
    return ids;
  };
  const uint32_t next = assign(1).at(0) + 1;
  tcDocument client;
  client.GetDTD()->CopyFrom(*m_doc.GetDTD());
  auto record = [&](uint32_t entryID, uint32_t termID) { return ConceptRecord(client, entryID, termID, L"gasket"); };
  // The ID as the client writes it, unsigned.
  auto store = [&](uint32_t nodeID, const std::string& hex) {
    return Result("io.SaveEntries", With(b, "\"Changed\":[],\"New\":[{\"NodeID\":\"" + std::to_string(nodeID) +
                                                "\",\"NodeData\":\"" + hex + "\"}]"));
  };

  const uint32_t entryID = next + 40, termID = next + 20;
  tcPTree answer = store(entryID, record(entryID, termID));
  EXPECT_FALSE(answer.get_child_optional(L"Refused")) << tToUTF8(answer.get<std::wstring>(L"refused", L""));
  ASSERT_NE(nullptr, m_doc.FindNodeInTree(termID));
  for (uint32_t id : assign(100)) {
    EXPECT_NE(entryID, id);
    EXPECT_NE(termID, id);
  }

  const uint32_t after = assign(1).at(0) + 1;
  const wchar_t* const held = L"which another node of the document holds";
  struct {
    const char* what;
    uint32_t nodeID, term, refusedID;
    const wchar_t* why;
  } const refused[] = {
      {"a term under the stored term's ID", after + 1, termID, termID, held},
      {"a term under an entry's ID", after + 2, 12, 12, held},
      {"an entry under a term's ID", termID, after + 3, termID, held},
      {"a term past the IDs", after + 4, 0xFFFFFFF0u, 0xFFFFFFF0u, L"which is past the IDs a node may be given"},
      {"an entry past the IDs", 0xFFFFFFF1u, after + 5, 0xFFFFFFF1u, L"which is past the IDs a node may be given"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    answer = store(c.nodeID, record(c.nodeID, c.term));
    ASSERT_TRUE(answer.get_child_optional(L"Refused"));
    const std::wstring why = answer.get<std::wstring>(L"refused", L"");
    EXPECT_NE(std::wstring::npos, why.find(L"under the ID " + std::to_wstring(c.refusedID) + L", " + c.why))
        << tToUTF8(why);
    EXPECT_EQ(L"gasket", m_doc.FindNodeInTree(termID)->GetAttributeS(m_termText)) << "the stored term is as it was";
    if (c.nodeID != termID) EXPECT_EQ(nullptr, m_doc.FindNodeByID(c.nodeID));
  }
  const uint32_t last = assign(1).at(0);
  EXPECT_TRUE(last >= after && last < after + 100) << last << ": the document's IDs are not used up";
}

// A record whose element nodes carry no ID (a client of the version
// before made them while the server gave it none): a new concept's two
// terms, and a term added to it after, are each stored under an ID of the
// document's that no other node holds, never under 0, and the other
// session hears of the entry with those IDs.
TEST_F(EditingTest, NodesARecordBringsWithoutAnIDAreStoredUnderIDsOfTheirOwn) {
  const std::string b = Logon("bob"), heard = Logon("ann");
  ASSERT_FALSE(b.empty() || heard.empty());
  tcDocument client;
  client.GetDTD()->CopyFrom(*m_doc.GetDTD());
  const uint32_t entryID =
      (uint32_t)std::stoul(Result("io.AssignIDs", With(b, "\"Num\":\"1\"")).get_child(L"IDs").begin()->second.data());
  // The concept with terms of the texts given, all without an ID.
  auto record = [&](std::initializer_list<const wchar_t*> texts) {
    std::vector<std::pair<uint32_t, const wchar_t*>> terms;
    for (const wchar_t* text : texts) terms.emplace_back(0u, text);
    return ConceptRecord(client, entryID, terms);
  };
  auto store = [&](bool isNew, const std::string& hex) {
    const std::string item = "[{\"NodeID\":\"" + std::to_string(entryID) + "\",\"NodeData\":\"" + hex + "\"}]";
    return Result("io.SaveEntries", With(b, isNew ? "\"Changed\":[],\"New\":" + item : "\"New\":[],\"Changed\":" + item));
  };
  for (const bool isNew : {true, false}) {
    SCOPED_TRACE(isNew ? "a new concept" : "the concept changed");
    Result("io.PollForUpdates", With(heard, ""));
    if (!isNew)
      ASSERT_EQ(L"true", Result("io.RequestCheckout", With(b, "\"ID\":\"" + std::to_string(entryID) + "\""))
                             .get<std::wstring>(L"Succeeded"));
    const tcPTree answer = store(isNew, isNew ? record({L"bolt", L"nut"}) : record({L"bolt", L"nut", L"washer"}));
    EXPECT_FALSE(answer.get_child_optional(L"Refused")) << tToUTF8(answer.get<std::wstring>(L"refused", L""));
    const tcNode* entry = m_doc.FindNodeInTree(entryID);
    ASSERT_NE(nullptr, entry);
    std::set<uint32_t> ids;
    for (const tcNode* term : entry->GetChildren()) {
      EXPECT_NE(0u, term->GetID()) << "a node stored without an ID";
      EXPECT_TRUE(ids.insert(term->GetID()).second) << "two nodes stored under " << term->GetID();
      EXPECT_EQ(term, m_doc.FindNodeByID(term->GetID()));
    }
    EXPECT_EQ(isNew ? 2u : 3u, ids.size());
    // The other session reads the entry with the IDs given.
    const tcPTree updates = Result("io.PollForUpdates", With(heard, "")).get_child(L"Updates", tcPTree());
    ASSERT_EQ(1u, updates.size());
    tcDocument other;
    other.GetDTD()->CopyFrom(*m_doc.GetDTD());
    tcNode* read = other.AllocateElementWithID(other.GetDTD()->GetElementByID(m_entryElement->GetID()), entryID);
    tcPTree notice;
    ASSERT_TRUE(tReadParamJSON(updates.begin()->second.data(), notice));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(tHexToBinHelper(notice.begin()->second.get<std::wstring>(L"NodeData", L""), bytes));
    wxMemoryInputStream in(bytes.data(), bytes.size());
    ASSERT_NE(nullptr, tReadNodeWithOrders(in, &other, read));
    std::set<uint32_t> told;
    for (const tcNode* term : read->GetChildren()) told.insert(term->GetID());
    EXPECT_EQ(ids, told);
    tDeleteNode(read);
  }
}

// A record's NodeID means the number written, past 2^31 too; a spelling
// that is no such number (a sign, overflow, other characters) stores
// nothing under any ID and the client is told the record was refused.
TEST_F(EditingTest, ARecordsNodeIDIsTheNumberWritten) {
  const std::string b = Logon("bob");
  ASSERT_FALSE(b.empty());
  tcDocument client;
  client.GetDTD()->CopyFrom(*m_doc.GetDTD());
  // A new concept under entryID holding a term under entryID - 2.
  auto record = [&](uint32_t entryID) { return ConceptRecord(client, entryID, entryID - 2, L"flange"); };
  struct {
    const char* spelling;
    uint32_t recordID;  // the ID in the record's data
    uint32_t stored;    // the ID it is stored under; 0 for refused
  } const cases[] = {
      {"2147483648", 2147483648u, 2147483648u},
      {"3000000000", 3000000000u, 3000000000u},
      {"4026531839", 0xEFFFFFFFu, 0xEFFFFFFFu},
      {"-15", 0xFFFFFFF1u, 0},
      {"-2147483000", 2147484296u, 0},
      {"4294967296", 2147483000u, 0},
      {"2147483100x", 2147483100u, 0},
      {"+2147483200", 2147483200u, 0},
      {" 2147483300", 2147483300u, 0},
      {"", 2147483400u, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spelling);
    const std::string item =
        std::string("[{\"NodeID\":\"") + c.spelling + "\",\"NodeData\":\"" + record(c.recordID) + "\"}]";
    const tcPTree answer = Result("io.SaveEntries", With(b, "\"Changed\":[],\"New\":" + item));
    if (c.stored) {
      EXPECT_FALSE(answer.get_child_optional(L"Refused")) << tToUTF8(answer.get<std::wstring>(L"refused", L""));
      ASSERT_NE(nullptr, m_doc.FindNodeByID(c.stored));
      EXPECT_EQ(L"flange", m_doc.FindNodeInTree(c.stored - 2)->GetAttributeS(m_termText));
    } else {
      ASSERT_TRUE(answer.get_child_optional(L"Refused"));
      EXPECT_EQ(tFromUTF8(c.spelling), answer.get_child(L"Refused").front().second.data());
      EXPECT_NE(std::wstring::npos, answer.get<std::wstring>(L"refused", L"").find(L"is no node ID"));
      EXPECT_EQ(nullptr, m_doc.FindNodeByID(c.recordID));
    }
  }
  // The client's user reads the reason in the server's interface language.
  {
    const testsupport::tcScopedTranslation german("SERVER_RECORD_NOT_NODE_ID",
                                                  L"Ein Datensatz wurde abgelehnt: \u201E%ls\u201C ist keine Knoten-ID.");
    const std::string item = "[{\"NodeID\":\"-15\",\"NodeData\":\"" + record(2147483500u) + "\"}]";
    const tcPTree answer = Result("io.SaveEntries", With(b, "\"Changed\":[],\"New\":" + item));
    ASSERT_TRUE(answer.get_child_optional(L"Refused"));
    EXPECT_EQ(L"Ein Datensatz wurde abgelehnt: \u201E-15\u201C ist keine Knoten-ID.",
              answer.get<std::wstring>(L"refused", L""));
    EXPECT_EQ(nullptr, m_doc.FindNodeByID(2147483500u));
  }
  // Nothing went under the IDs the old reading made of those spellings.
  EXPECT_EQ(nullptr, m_doc.FindNodeByID(2147483647u));
  EXPECT_EQ(nullptr, m_doc.FindNodeByID(15));
}

// A client's record may refer by no type or by one the document defines;
// a cross-reference of a type it does not define is refused, new or
// changed, with the reason, and the stored entry stays as it was.
TEST_F(EditingTest, ACrossReferenceOfATypeTheDocumentLacksIsRefused) {
  tcDTD* dtd = m_doc.GetDTD();
  tcElement* refsElement = dtd->AddElement(L"Xref", NODE_REFERENCES);
  m_entryElement->AddChildElement(refsElement, CHILD_ZEROORMORE);
  const tcRefType* see = dtd->AddNewRefType(L"see");
  ASSERT_NE(nullptr, see);
  const uint32_t undefined = see->GetID() + 40;
  const std::string b = Logon("bob");
  ASSERT_FALSE(b.empty());
  // Entry 12 (or a new entry) referring to entry 7 by the type, as sent.
  auto record = [&](tcEntry* entry, uint32_t type) {
    tcReferences* refs = static_cast<tcReferences*>(m_doc.AllocateElement(refsElement, true, false));
    refs->AddRefEntry(7, type);
    entry->AddChildLast(refs);
    std::wstring hex;
    EXPECT_TRUE(tWriteNodeToHex(entry, true, hex));
    m_doc.DeleteTreeFromMem(entry->RemoveChildByIndex(entry->GetNumChildren() - 1));
    return tToUTF8(hex);
  };
  auto save = [&](bool isNew, uint32_t id, const std::string& hex) {
    const std::string item = "[{\"NodeID\":\"" + std::to_string(id) + "\",\"NodeData\":\"" + hex + "\"}]";
    return Result("io.SaveEntries",
                  With(b, isNew ? "\"Changed\":[],\"New\":" + item : "\"New\":[],\"Changed\":" + item));
  };
  struct {
    const char* what;
    bool isNew;
    uint32_t type;
    bool refused;
  } const cases[] = {
      {"a new entry, a type the document lacks", true, undefined, true},
      {"a changed entry, a type the document lacks", false, undefined, true},
      {"a new entry, no type", true, 0, false},
      {"a changed entry, a defined type", false, (uint32_t)see->GetID(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t id = 12;
    std::string hex;
    if (c.isNew) {
      tcEntry* fresh = Entry(m_secA, L"fresh");
      id = fresh->GetID();
      hex = record(fresh, c.type);
      tDeleteEntry(&m_doc, fresh);
    } else {
      ASSERT_EQ(L"true", Result("io.RequestCheckout", With(b, "\"ID\":\"12\"")).get<std::wstring>(L"Succeeded"));
      hex = record(static_cast<tcEntry*>(m_doc.FindNodeInTree(12)), c.type);
    }
    const int childrenBefore = m_doc.FindNodeInTree(12)->GetNumChildren();
    const tcPTree answer = save(c.isNew, id, hex);
    EXPECT_EQ(c.refused, (bool)answer.get_child_optional(L"Refused"));
    const tcNode* stored = m_doc.FindNodeInTree(id);
    if (c.refused) {
      EXPECT_NE(std::wstring::npos, answer.get<std::wstring>(L"refused", L"").find(
                                        L"is of the type " + std::to_wstring(c.type) +
                                        L", which the document does not define."))
          << tToUTF8(answer.get<std::wstring>(L"refused", L""));
      if (c.isNew) EXPECT_EQ(nullptr, stored);
      if (!c.isNew) EXPECT_EQ(childrenBefore, stored->GetNumChildren()) << "as it was";
      if (!c.isNew) Result("io.ReleaseCheckout", With(b, "\"ID\":\"12\""));
    } else {
      ASSERT_NE(nullptr, stored);
      const tcReferences* refs = static_cast<const tcReferences*>(stored->GetLastChild());
      ASSERT_TRUE(refs && refs->IsClass(NODE_REFERENCES));
      EXPECT_EQ(c.type, refs->GetRefType(0));
    }
  }
}

// "io.RetrieveNextID" is a read: it tells the ID the document hands out
// next and hands it out no sooner. Asked again by another session, by a
// reader, or twice, it tells the same ID until a block of IDs goes out,
// which starts with it; it is told past that block after. It takes a
// valid session where the document requires a logon and none where the
// document only offers one; a session nobody has is refused either way,
// saying so.
TEST_F(EditingTest, RetrieveNextIDTellsTheNextIDWithoutHandingItOut) {
  const std::string a = Logon("ann"), b = Logon("bob");
  ASSERT_FALSE(a.empty() || b.empty());
  for (int right : {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES}) m_bob->RemovePrivilege(right);
  auto next = [this](const std::string& params) {
    return (uint32_t)std::stoul(Result("io.RetrieveNextID", params).get<std::wstring>(L"NextID", L"0"));
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const uint32_t told = next(With(a, ""));
    ASSERT_NE(0u, told);
    EXPECT_EQ(nullptr, m_doc.FindNodeByID(told)) << told;
    EXPECT_EQ(told, next(With(b, ""))) << "the reader is told another ID";
    EXPECT_EQ(told, next(With(a, ""))) << "asking handed the ID out";
    EXPECT_EQ(told, m_doc.GetIDAssigner()->GetNextID()) << "the document's counter moved";
    const tcPTree block = Result("io.AssignIDs", With(a, "\"Num\":\"5\""));
    ASSERT_EQ(5u, block.get_child(L"IDs", tcPTree()).size());
    EXPECT_EQ(std::to_wstring(told), block.get_child(L"IDs").begin()->second.data()) << "the block starts elsewhere";
    EXPECT_EQ(told + 5, next(With(b, "")));
  }
  for (int right : {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES}) m_bob->SetPrivilege(right);
  for (const bool required : {true, false}) {
    SCOPED_TRACE(required ? "a logon required" : "a logon offered");
    m_doc.GetUserManager()->SetEnabled(required);
    const uint32_t counted = m_doc.GetIDAssigner()->GetNextID();
    for (const char* params : {"{}", "{\"authsessionid\":\"unknown\"}"}) {
      const bool refused = required || std::string(params) != "{}";
      const tcPTree r = Result("io.RetrieveNextID", params);
      EXPECT_EQ(refused ? L"" : std::to_wstring(counted), r.get<std::wstring>(L"NextID", L"")) << params;
      EXPECT_EQ(refused ? 0u : std::wstring::npos, r.get<std::wstring>(L"refused", L"").find(L"Not logged on"))
          << params;
    }
    EXPECT_EQ(counted, next(With(a, "")));
    EXPECT_EQ(counted, m_doc.GetIDAssigner()->GetNextID());
  }
}

// A method that names an entry by an ID that is no ID (a sign, white
// space, other characters, a number past the range) is refused as naming
// no entry: it never reaches entry 12, which the session holds, nor any
// other.
TEST_F(EditingTest, AnEntryIDThatIsNoIDNamesNoEntry) {
  const std::string a = Logon("ann");
  ASSERT_EQ(L"true", Result("io.RequestCheckout", With(a, "\"ID\":\"12\"")).get<std::wstring>(L"Succeeded"));
  for (const char* bad : {"12x", "+12", " 12", "-12", "4294967308"}) {
    SCOPED_TRACE(bad);
    const std::string id = std::string("\"") + bad + "\"";
    EXPECT_EQ(L"false", Result("io.RequestCheckout", With(a, "\"ID\":" + id)).get<std::wstring>(L"Succeeded"));
    EXPECT_EQ(L"0", Result("io.GetCheckoutStatus", With(a, "\"ID\":" + id)).get<std::wstring>(L"Status"));
    EXPECT_EQ(L"0", Result("io.ReleaseCheckout", With(a, "\"ID\":" + id)).get<std::wstring>(L"Released"));
    EXPECT_EQ(L"false", Result("io.SaveDeleted", With(a, "\"DeletedNodeID\":" + id)).get<std::wstring>(L"Succeeded"));
    EXPECT_TRUE(Result("io.LoadEntry", With(a, "\"entryid\":" + id)).empty());
  }
  EXPECT_NE(nullptr, m_doc.FindNodeByID(12)) << "not deleted";
  EXPECT_EQ(L"2", Result("io.GetCheckoutStatus", With(a, "\"ID\":\"12\"")).get<std::wstring>(L"Status"))
      << "still the session's";
  Result("io.ReleaseCheckouts", With(a, ""));
}

TEST_F(EditingTest, CheckoutsBelongToTheirSession) {
  std::string a = Logon("ann"), b = Logon("bob");
  tcPTree r = Result("io.RequestCheckout", With(a, "\"ID\":\"12\""));
  EXPECT_EQ(L"true", r.get<std::wstring>(L"Succeeded"));
  EXPECT_EQ(L"2", r.get<std::wstring>(L"Status"));
  EXPECT_EQ(std::to_wstring(m_ann->GetID()), r.get<std::wstring>(L"UserID"));
  r = Result("io.RequestCheckout", With(b, "\"ID\":\"12\""));
  EXPECT_EQ(L"false", r.get<std::wstring>(L"Succeeded"));
  EXPECT_EQ(L"3", r.get<std::wstring>(L"Status"));
  EXPECT_EQ(std::to_wstring(m_ann->GetID()), r.get<std::wstring>(L"UserID")) << "the refusal names the holder";
  EXPECT_EQ(L"2", Result("io.GetCheckoutStatus", With(a, "\"ID\":\"12\"")).get<std::wstring>(L"Status"));
  r = Result("io.GetCheckoutStatus", With(b, "\"ID\":\"12\""));
  EXPECT_EQ(L"3", r.get<std::wstring>(L"Status"));
  EXPECT_EQ(std::to_wstring(m_ann->GetID()), r.get<std::wstring>(L"UserID"));
  // Without a session the document (which requires a logon) tells nothing;
  // one that does not require it tells anyone.
  r = Result("io.GetCheckoutStatus", "{\"ID\":\"12\"}");
  EXPECT_EQ(L"false", r.get<std::wstring>(L"Succeeded"));
  EXPECT_EQ(L"0", r.get<std::wstring>(L"Status"));
  EXPECT_EQ(L"0", r.get<std::wstring>(L"UserID"));
  m_doc.GetUserManager()->SetEnabled(false);
  EXPECT_EQ(L"3", Result("io.GetCheckoutStatus", "{\"ID\":\"12\"}").get<std::wstring>(L"Status"));
  m_doc.GetUserManager()->SetEnabled(true);
  // Ids that are no entry of the document are not checked out.
  EXPECT_EQ(L"false", Result("io.RequestCheckout", With(a, "\"ID\":\"4242\"")).get<std::wstring>(L"Succeeded"));
  // Releasing ends them.
  EXPECT_EQ(L"1", Result("io.ReleaseCheckouts", With(a, "")).get<std::wstring>(L"Released"));
  EXPECT_EQ(L"1", Result("io.GetCheckoutStatus", With(b, "\"ID\":\"12\"")).get<std::wstring>(L"Status"));
}

// A check-out keeps the others from the entry: a session whose user may not
// edit entries gets none, also one whose user lost the right while it was
// logged on, and the entry stays free for a user who may.
TEST_F(EditingTest, ACheckoutTakesTheRightToEdit) {
  std::string a = Logon("ann"), b = Logon("bob");
  m_bob->RemovePrivilege(PRIV_EDITENTRIES);
  tcPTree r = Result("io.RequestCheckout", With(b, "\"ID\":\"12\""));
  EXPECT_EQ(L"false", r.get<std::wstring>(L"Succeeded"));
  EXPECT_EQ(L"1", Result("io.GetCheckoutStatus", With(a, "\"ID\":\"12\"")).get<std::wstring>(L"Status"));
  EXPECT_EQ(L"true", Result("io.RequestCheckout", With(a, "\"ID\":\"12\"")).get<std::wstring>(L"Succeeded"));
  m_ann->RemovePrivilege(PRIV_EDITENTRIES);
  EXPECT_EQ(L"false", Result("io.RequestCheckout", With(a, "\"ID\":\"7\"")).get<std::wstring>(L"Succeeded"));
  EXPECT_EQ(L"1", Result("io.GetCheckoutStatus", With(b, "\"ID\":\"7\"")).get<std::wstring>(L"Status"));
}

// One request form: the rights bob lacks for it, what he sends (given his
// session), a step taken with the right before it is withdrawn, and what
// ann reads of the document (given her session and bob's answer).
struct tsForm {
  const char* method;
  std::vector<int> lacks;
  std::function<std::string(const std::string& bob)> body;
  std::function<void(const std::string& bob)> prepare;
  std::function<std::wstring(const std::string& ann, const tcPTree& answer)> read;
  std::wstring stored;
  const wchar_t* refusal;
};

// Every request form by which a client changes what the served document
// stores, sent straight over HTTP as a client that skips the program's own
// checks would: bob lacking the right the form takes is refused, told why
// in the answer ("refused"), and ann's session reads the document as it
// was; given the right, bob's request is stored.
TEST_F(EditingTest, EveryWritingRequestTakesItsRightAtTheServer) {
  const std::string newHex = [this] {
    tcEntry* scratch = Entry(m_secB, L"fresh", 500);
    std::wstring hex;
    EXPECT_TRUE(tWriteNodeToHex(scratch, true, hex));
    tDeleteEntry(&m_doc, scratch);
    return tToUTF8(hex);
  }();
  auto status12 = [this] {
    const tcNode* e = m_doc.FindNodeInTree(12);
    return e ? e->GetAttributeSByID(m_status->GetID()) : std::wstring(L"(gone)");
  };
  auto checkOut12 = [this](const std::string& sid) {
    ASSERT_EQ(L"true", Result("io.RequestCheckout", With(sid, "\"ID\":\"12\"")).get<std::wstring>(L"Succeeded"));
  };
  const std::wstring may = L"Your user account may not ";
  const std::vector<tsForm> forms = {
      {"newentry", {PRIV_ADDENTRIES}, [this](const std::string& b) { return With(b, "\"entry\":\"fresh\""); }, nullptr,
       [this](const std::string&, const tcPTree&) {
         return std::wstring(m_secA->EntryExists(L"fresh") ? L"there" : L"-");
       },
       L"there", L"add entries"},
      {"EditEntry", {PRIV_EDITENTRIES},
       [this](const std::string& b) {
         return With(b, "\"entryid\":\"12\",\"fieldlist\":{\"0\":{\"idNode\":\"12\",\"AttrName\":\"Status\","
                        "\"AttrValue\":\"edited\"}}");
       },
       nullptr, [&status12](const std::string&, const tcPTree&) { return status12(); }, L"edited", L"edit entries"},
      {"AddTerms", {PRIV_EDITENTRIES},
       [this](const std::string& b) { return With(b, "\"entryid\":\"12\",\"fields\":{\"Term/Text\":\"added\"}"); },
       nullptr,
       [this](const std::string&, const tcPTree&) {
         std::vector<tcNode*> terms;
         m_doc.FindNodeInTree(12)->FindDescendantsOfElementType(m_term->GetID(), terms);
         for (const tcNode* t : terms)
           if (t->GetAttributeSByID(m_termText->GetID()) == L"added") return std::wstring(L"there");
         return std::wstring(L"-");
       },
       L"there", L"edit entries"},
      {"io.RequestCheckout", {PRIV_EDITENTRIES}, [this](const std::string& b) { return With(b, "\"ID\":\"12\""); },
       nullptr,
       [this](const std::string& a, const tcPTree&) {
         return Result("io.GetCheckoutStatus", With(a, "\"ID\":\"12\"")).get<std::wstring>(L"Status", L"");
       },
       std::to_wstring(kCheckoutCheckedOut), L"edit entries"},
      {"io.SaveEntries (a changed entry)", {PRIV_EDITENTRIES},
       [this, &status12](const std::string& b) {
         // The entry as the client changed it; the served one stays.
         tcNode* entry = m_doc.FindNodeInTree(12);
         const std::wstring was = status12();
         entry->SetAttributeSByID(m_status->GetID(), L"sent");
         std::wstring hex;
         EXPECT_TRUE(tWriteNodeToHex(entry, true, hex));
         entry->SetAttributeSByID(m_status->GetID(), was);
         return With(b, "\"New\":[],\"Changed\":[{\"NodeID\":\"12\",\"NodeData\":\"" + tToUTF8(hex) + "\"}]");
       },
       checkOut12, [&status12](const std::string&, const tcPTree&) { return status12(); }, L"sent", L"edit entries"},
      {"io.SaveEntries (a new entry)", {PRIV_ADDENTRIES},
       [this, &newHex](const std::string& b) {
         return With(b, "\"Changed\":[],\"New\":[{\"NodeID\":\"500\",\"NodeData\":\"" + newHex + "\"}]");
       },
       nullptr,
       [this](const std::string&, const tcPTree&) {
         return std::wstring(m_doc.FindNodeInTree(500) ? L"there" : L"-");
       },
       L"there", L"add entries"},
      {"io.SaveDeleted", {PRIV_DELETEENTRIES}, [this](const std::string& b) { return With(b, "\"DeletedNodeID\":\"7\""); },
       nullptr,
       [this](const std::string&, const tcPTree&) {
         return std::wstring(m_doc.FindNodeInTree(7) ? L"there" : L"gone");
       },
       L"gone", L"delete entries"},
      {"io.AssignIDs", {PRIV_ADDENTRIES, PRIV_EDITENTRIES}, [this](const std::string& b) { return With(b, "\"Num\":\"3\""); },
       nullptr,
       [](const std::string&, const tcPTree& answer) {
         return std::to_wstring(answer.get_child(L"IDs", tcPTree()).size());
       },
       L"3", L"edit entries"},
  };
  // One document throughout: each form changes what the ones before it
  // left, and is read against that. ann reads; her other session hears of
  // what was stored.
  const std::string heard = Logon("ann");
  ASSERT_FALSE(heard.empty());
  for (const tsForm& f : forms) {
    SCOPED_TRACE(f.method);
    const std::string method = std::string(f.method).substr(0, std::string(f.method).find(' '));
    for (const bool withTheRight : {false, true}) {
      SCOPED_TRACE(withTheRight ? "with the right" : "without the right");
      const std::string a = Logon("ann"), b = Logon("bob");
      ASSERT_FALSE(a.empty() || b.empty());
      const std::wstring before = f.read(a, tcPTree());
      if (f.prepare) f.prepare(b);
      for (int right : f.lacks)
        if (!withTheRight) m_bob->RemovePrivilege(right);
      const std::string body = f.body(b);
      Result("io.PollForUpdates", With(heard, ""));
      const int saves = m_saves.load();
      tsHttpReply reply = Post("/jsonrpc/" + method + "/", body);
      ASSERT_EQ(200, reply.status) << reply.body;
      tcPTree t;
      ASSERT_TRUE(tReadParamJSON(tFromUTF8(reply.body), t)) << reply.body;
      const tcPTree answer = t.get_child(L"result", tcPTree());
      const std::wstring why = answer.get<std::wstring>(L"refused", L"");
      if (withTheRight) {
        EXPECT_EQ(L"", why);
        EXPECT_EQ(f.stored, f.read(a, answer));
      } else {
        EXPECT_EQ(may + f.refusal + (f.refusal[0] == L'a' ? L" to this document." : L" of this document."), why)
            << reply.body;
        EXPECT_EQ(before, f.read(a, answer)) << "changed by a refused request";
        EXPECT_EQ(0u, Result("io.PollForUpdates", With(heard, "")).get_child(L"Updates", tcPTree()).size())
            << "a refused request reached another session";
        EXPECT_EQ(saves, m_saves.load()) << "a refused request was saved";
      }
      for (int right : f.lacks) m_bob->SetPrivilege(right);
      Result("io.ReleaseCheckouts", With(b, ""));
    }
  }
}

// A session of a document the server served before (handed another and
// then this one again, at the same address) writes nothing: ann, who may
// do everything and held the entry 12 then, is refused every writing
// request, and her hold from then keeps the entry from nobody: bob, logged
// on since, checks it out and hears of no change.
TEST_F(EditingTest, ASessionOfTheDocumentServedBeforeWritesNothing) {
  const std::string before = Logon("ann");
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(L"true", Result("io.RequestCheckout", With(before, "\"ID\":\"12\"")).get<std::wstring>(L"Succeeded"));
  const std::string hex12 = tToUTF8(Hex(12));
  tcPlovServer* logic = tDocServerLogic();
  logic->Serve(nullptr);
  logic->Serve(&m_doc);
  const std::string bob = Logon("bob");
  ASSERT_FALSE(bob.empty());
  auto status12 = [this] { return m_doc.FindNodeInTree(12)->GetAttributeSByID(m_status->GetID()); };
  const std::wstring status = status12();
  const int saves = m_saves.load();
  const struct {
    const char* method;
    std::string params;
  } writes[] = {
      {"newentry", "\"entry\":\"fresh\""},
      {"EditEntry", "\"entryid\":\"12\",\"fieldlist\":{\"0\":{\"idNode\":\"12\",\"AttrName\":\"Status\","
                    "\"AttrValue\":\"edited\"}}"},
      {"AddTerms", "\"entryid\":\"12\",\"fields\":{\"Term/Text\":\"added\"}"},
      {"io.SaveEntries", "\"New\":[],\"Changed\":[{\"NodeID\":\"12\",\"NodeData\":\"" + hex12 + "\"}]"},
      {"io.SaveDeleted", "\"DeletedNodeID\":\"7\""},
      {"io.AssignIDs", "\"Num\":\"3\""},
      {"io.ReleaseCheckout", "\"ID\":\"12\""},
      {"io.ReleaseCheckouts", ""},
      {"io.RequestCheckout", "\"ID\":\"7\""},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.method);
    const tcPTree r = Result(w.method, With(before, w.params));
    EXPECT_NE(L"", r.get<std::wstring>(L"refused", L"")) << "not told why";
    EXPECT_NE(L"y", r.get<std::wstring>(L"succeeded", L""));
    EXPECT_NE(L"true", r.get<std::wstring>(L"Succeeded", L""));
    EXPECT_EQ(0u, r.get_child(L"IDs", tcPTree()).size()) << "IDs handed out";
    EXPECT_EQ(L"0", r.get<std::wstring>(L"Released", L"0"));
    EXPECT_FALSE(m_secA->EntryExists(L"fresh"));
    EXPECT_EQ(status, status12());
    EXPECT_NE(nullptr, m_doc.FindNodeInTree(7)) << "deleted";
    EXPECT_EQ(saves, m_saves.load()) << "saved";
  }
  std::vector<tcNode*> terms;
  m_doc.FindNodeInTree(12)->FindDescendantsOfElementType(m_term->GetID(), terms);
  for (const tcNode* t : terms) EXPECT_NE(L"added", t->GetAttributeSByID(m_termText->GetID()));
  EXPECT_EQ(0u, Result("io.PollForUpdates", With(bob, "")).get_child(L"Updates", tcPTree()).size());
  const tcPTree held = Result("io.RequestCheckout", With(bob, "\"ID\":\"12\""));
  EXPECT_EQ(L"true", held.get<std::wstring>(L"Succeeded")) << "the hold of before keeps the entry";
  EXPECT_EQ(std::to_wstring(m_bob->GetID()), held.get<std::wstring>(L"UserID"));
}

// A request naming an ID that is no entry of the served document the
// caller may see (an entry deleted at the server, checked out by the caller
// before; the root, a section, a node inside an entry; an ID nobody has) is
// refused, not answered: nothing read, nothing stored or deleted, no
// check-out status told. Each request answers for the entry 12 alike.
TEST_F(EditingTest, ARequestNamingNoEntryTheCallerMaySeeIsRefused) {
  serverServices->renderEntry = [](std::string& html, const tcEntry* e, std::vector<tsHighlight>*,
                                   const tcNodeConditionSet*, bool, const tcStyles*) {
    html += "<p>" + tToUTF8(e->GetLemmaSignL()) + "</p>";
    return true;
  };
  const std::string b = Logon("bob");
  ASSERT_FALSE(b.empty());
  tcNode* inside = m_doc.AllocateElement(m_term, true, false);
  m_doc.FindNodeInTree(12)->AddChildOrdered(inside);
  ASSERT_EQ(L"true", Result("io.RequestCheckout", With(b, "\"ID\":\"7\"")).get<std::wstring>(L"Succeeded"));
  tDeleteEntry(&m_doc, tServerFindEntry(&m_doc, 7));  // as the server's window deletes it
  ASSERT_EQ(nullptr, m_doc.FindNodeByID(7));
  const struct {
    const char* what;
    uint32_t id;
  } ids[] = {
      {"a deleted entry", 7},
      {"the root", m_doc.GetDocumentRoot()->GetID()},
      {"a section", m_secA->GetID()},
      {"a node inside an entry", inside->GetID()},
      {"an ID nobody has", 99999},
  };
  const std::wstring hex12 = Hex(12);
  // The request for an ID, and whether it was answered (or did its work).
  const struct {
    const char* method;
    std::function<std::string(const std::string& id)> body;
    std::function<bool(const std::string& id, const tcPTree& result)> answered;
  } requests[] = {
      {"io.LoadEntry", [](const std::string& id) { return "\"entryid\":\"" + id + "\""; },
       [](const std::string&, const tcPTree& r) { return !r.get<std::wstring>(L"entry", L"").empty(); }},
      {"io.LoadEntries", [](const std::string& id) { return "\"entries\":[\"" + id + "\"]"; },
       [](const std::string& id, const tcPTree& r) {
         return r.get_child_optional(tcPTree::path_type(L"entries/" + tFromUTF8(id), L'/')).has_value();
       }},
      {"GetEntryStructuredJSON", [](const std::string& id) { return "\"id\":\"" + id + "\""; },
       [](const std::string&, const tcPTree& r) { return !r.get<std::wstring>(L"entryjson", L"").empty(); }},
      {"searchbyid", [](const std::string& id) { return "\"id\":\"" + id + "\""; },
       [](const std::string&, const tcPTree& r) { return !r.get<std::wstring>(L"entryhtml", L"").empty(); }},
      {"io.GetCheckoutStatus", [](const std::string& id) { return "\"ID\":\"" + id + "\""; },
       [](const std::string&, const tcPTree& r) { return r.get<std::wstring>(L"Succeeded", L"") == L"true"; }},
      {"io.RequestCheckout", [](const std::string& id) { return "\"ID\":\"" + id + "\""; },
       [](const std::string&, const tcPTree& r) { return r.get<std::wstring>(L"Succeeded", L"") == L"true"; }},
      {"EditEntry",
       [](const std::string& id) {
         return "\"entryid\":\"" + id + "\",\"fieldlist\":{\"0\":{\"idNode\":\"" + id +
                "\",\"AttrName\":\"Status\",\"AttrValue\":\"edited\"}}";
       },
       [](const std::string&, const tcPTree& r) { return r.get<std::wstring>(L"succeeded", L"") == L"y"; }},
      {"AddTerms",
       [](const std::string& id) { return "\"entryid\":\"" + id + "\",\"fields\":{\"Term/Text\":\"added\"}"; },
       [](const std::string&, const tcPTree& r) { return r.get<std::wstring>(L"succeeded", L"") == L"y"; }},
      {"io.SaveEntries",
       [&hex12](const std::string& id) {
         return "\"New\":[],\"Changed\":[{\"NodeID\":\"" + id + "\",\"NodeData\":\"" + tToUTF8(hex12) + "\"}]";
       },
       [](const std::string&, const tcPTree& r) { return r.get_child_optional(L"Refused") == boost::none; }},
      {"io.SaveDeleted", [](const std::string& id) { return "\"DeletedNodeID\":\"" + id + "\""; },
       [](const std::string&, const tcPTree& r) { return r.get<std::wstring>(L"Succeeded", L"") == L"true"; }},
  };
  for (const auto& r : requests) {
    SCOPED_TRACE(r.method);
    for (const auto& k : ids) {
      SCOPED_TRACE(k.what);
      const std::string id = std::to_string(k.id);
      const int saves = m_saves.load();
      EXPECT_FALSE(r.answered(id, Result(r.method, With(b, r.body(id))))) << "answered";
      EXPECT_EQ(saves, m_saves.load()) << "saved";
    }
    // The entry 12, checked out to bob where a change takes it.
    ASSERT_EQ(L"true", Result("io.RequestCheckout", With(b, "\"ID\":\"12\"")).get<std::wstring>(L"Succeeded"));
    EXPECT_TRUE(r.answered("12", Result(r.method, With(b, r.body("12"))))) << "the entry 12 not answered";
  }
  EXPECT_EQ(nullptr, tServerFindEntry(&m_doc, 12)) << "the last request deleted it";
  EXPECT_NE(nullptr, m_doc.GetDocumentRoot());
  EXPECT_EQ(2, m_doc.GetNumSections());
}

// What a client's record says of who changed an entry and who made it is
// not the client's to choose, no user editing those stamps: bob's record
// that names ann as the one who changed the entry, or changes who made it,
// is stored with bob as the one who changed it and the maker as it was; a
// new entry of his names bob where it names anyone. A record that leaves
// the stamps as they were, or names bob, is stored as sent.
TEST_F(EditingTest, AClientsRecordNamesItsUserAsTheOneWhoChangedTheEntry) {
  const uint32_t changedBy = m_entryElement->FindAttributeByDefType(ATTRDEF_USERCHANGED)->GetID();
  tcAttribute* createdByField = m_entryElement->AddAttribute(L"CreatedBy", ATTR_CDATA, ATTRDEF_USERCREATED);
  ASSERT_NE(nullptr, createdByField);
  const uint32_t createdBy = createdByField->GetID();
  typedef std::optional<std::wstring> tStamp;
  const tStamp none;
  auto stamp = [](const tcNode* n, uint32_t id) { return n ? n->GetStoredValue(id) : tStamp(L"(gone)"); };
  auto set = [](tcNode* n, uint32_t id, const tStamp& v) {
    if (v)
      n->SetStoredValue(id, *v);
    else
      n->RemoveAttribute(id);
  };
  const struct {
    const char* what;
    bool isNew;
    tStamp storedChangedBy, storedCreatedBy;  // as the server holds the entry 12
    tStamp sentChangedBy, sentCreatedBy;
    tStamp keptChangedBy, keptCreatedBy;
  } cases[] = {
      {"names ann as the one who changed it", false, L"carl", L"ann", L"ann", L"ann", L"bob", L"ann"},
      {"names bob as the one who changed it", false, L"carl", L"ann", L"bob", L"ann", L"bob", L"ann"},
      {"leaves the stamps as they were", false, L"carl", L"ann", L"carl", L"ann", L"carl", L"ann"},
      {"changes who made it", false, L"carl", L"ann", L"bob", L"bob", L"bob", L"ann"},
      {"adds who made it", false, L"carl", none, L"bob", L"bob", L"bob", none},
      {"takes away who changed it", false, L"carl", L"ann", none, L"ann", L"bob", L"ann"},
      {"a new entry naming ann", true, none, none, L"ann", L"ann", L"bob", L"bob"},
      {"a new entry naming bob", true, none, none, L"bob", none, L"bob", none},
  };
  uint32_t fresh = 600;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string b = Logon("bob");
    ASSERT_FALSE(b.empty());
    tcNode* entry = m_doc.FindNodeInTree(12);
    set(entry, changedBy, c.storedChangedBy);
    set(entry, createdBy, c.storedCreatedBy);
    // The record as bob's client would send it.
    tcNode* source = c.isNew ? Entry(m_secB, L"fresh", ++fresh) : entry;
    set(source, changedBy, c.sentChangedBy);
    set(source, createdBy, c.sentCreatedBy);
    std::wstring hex;
    ASSERT_TRUE(tWriteNodeToHex(source, true, hex));
    if (c.isNew) {
      tDeleteEntry(&m_doc, static_cast<tcEntry*>(source));
    } else {
      set(entry, changedBy, c.storedChangedBy);
      set(entry, createdBy, c.storedCreatedBy);
      ASSERT_EQ(L"true", Result("io.RequestCheckout", With(b, "\"ID\":\"12\"")).get<std::wstring>(L"Succeeded"));
    }
    const std::string item = "[{\"NodeID\":\"" + std::to_string(c.isNew ? fresh : 12u) + "\",\"NodeData\":\"" +
                             tToUTF8(hex) + "\"}]";
    const tcPTree answer = PostRpc("io.SaveEntries", With(b, c.isNew ? "\"Changed\":[],\"New\":" + item
                                                                      : "\"New\":[],\"Changed\":" + item))
                               .get_child(L"result", tcPTree());
    EXPECT_FALSE(answer.get_child_optional(L"Refused")) << "not stored";
    const tcNode* stored = m_doc.FindNodeInTree(c.isNew ? fresh : 12u);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(c.keptChangedBy, stamp(stored, changedBy));
    EXPECT_EQ(c.keptCreatedBy, stamp(stored, createdBy));
    Result("LogOff", With(b, ""));
  }
}

// An entry that stands in no section of the served document (a script at
// the server took it out of its section and put it under the root) is
// filed in none by any request: bob's save of it, checked out before, as a
// client of the version before sends it (naming the section by its index
// alone), is refused with the reason, and so are his terms added to it;
// the entry stays as it was, where it is, and ann hears of it in no
// section.
TEST_F(EditingTest, AnEntryInNoSectionIsRefusedAndFiledInNone) {
  const std::string b = Logon("bob"), a = Logon("ann");
  ASSERT_FALSE(a.empty() || b.empty());
  ASSERT_EQ(L"true", Result("io.RequestCheckout", With(b, "\"ID\":\"12\"")).get<std::wstring>(L"Succeeded"));
  const std::string hex12 = tToUTF8(Hex(12));
  const int inA = m_secA->GetNumEntries() - 1, inB = m_secB->GetNumEntries();
  tcEntry* apple = static_cast<tcEntry*>(m_doc.FindNodeInTree(12));
  ASSERT_NE(nullptr, apple);
  {
    tcReadersWriterWriteLock lock(m_doc.GetLock());
    apple->RemoveNode();
    m_doc.GetDictionary()->AddChildLast(apple);
  }
  struct tsPutBack {
    tcDocument& doc;
    tcLanguage* section;
    tcEntry* entry;
    ~tsPutBack() {
      tcReadersWriterWriteLock lock(doc.GetLock());
      entry->RemoveNode();
      section->InsertEntry(entry);
    }
  } putBack{m_doc, m_secA, apple};
  ASSERT_EQ(apple, m_doc.FindNodeInTree(12));
  ASSERT_EQ(nullptr, apple->GetSection());
  const std::string moved = tToUTF8(Hex(12));

  const tsHttpReply reply = Post("/jsonrpc/io.SaveEntries/",
                                 With(b, "\"New\":[],\"Changed\":[{\"NodeID\":\"12\",\"NodeData\":\"" + hex12 +
                                             "\",\"NodeSection\":\"0\"}]"));
  ASSERT_EQ(200, reply.status) << reply.body;
  tcPTree t;
  ASSERT_TRUE(tReadParamJSON(tFromUTF8(reply.body), t));
  const tcPTree& result = t.get_child(L"result");
  ASSERT_EQ(1u, result.get_child(L"Refused", tcPTree()).size()) << reply.body;
  EXPECT_EQ(L"12", result.get_child(L"Refused").begin()->second.data());
  EXPECT_NE(std::wstring::npos,
            result.get<std::wstring>(L"refused", L"")
                .find(L"The server did not store the entry with the ID 12: the section it is in is no longer in the "
                      L"served document."))
      << reply.body;
  EXPECT_EQ(0, m_saves.load());
  const tcPTree added = Result("AddTerms", With(b, "\"entryid\":\"12\",\"fields\":{\"Term/Text\":\"x\"}"));
  EXPECT_NE(L"y", added.get<std::wstring>(L"succeeded", L"(none)"));

  EXPECT_EQ(m_doc.GetDictionary(), apple->GetParent());
  EXPECT_EQ(L"apple", apple->GetLemmaSignL());
  EXPECT_EQ(moved, tToUTF8(Hex(12))) << "the entry changed";
  EXPECT_EQ(inA, m_secA->GetNumEntries());
  EXPECT_EQ(inB, m_secB->GetNumEntries());
  EXPECT_EQ(0u, Result("io.PollForUpdates", With(a, "")).get_child(L"Updates", tcPTree()).size())
      << "ann was told of it in a section";
}

// The check-outs the other sessions take and give back reach a session's
// poll only where it asks for them ("Holds"): the last of each entry's
// since its poll before, never its own. A client of the version before,
// which does not ask, gets neither member, and nothing is kept for it.
TEST_F(EditingTest, HoldsAreToldOnlyToSessionsThatAsk) {
  const std::string a = Logon("ann"), b = Logon("bob"), older = Logon("bob");
  ASSERT_FALSE(a.empty() || b.empty() || older.empty());
  const std::string holds = "\"Holds\":\"true\"";
  EXPECT_EQ(L"true", Result("io.PollForUpdates", With(b, holds)).get<std::wstring>(L"HoldsTold", L""));
  ASSERT_EQ(L"true", Result("io.RequestCheckout", With(a, "\"ID\":\"12\"")).get<std::wstring>(L"Succeeded"));
  ASSERT_EQ(L"true", Result("io.RequestCheckout", With(a, "\"ID\":\"7\"")).get<std::wstring>(L"Succeeded"));
  ASSERT_EQ(L"1", Result("io.ReleaseCheckout", With(a, "\"ID\":\"7\"")).get<std::wstring>(L"Released"));
  ASSERT_EQ(L"true", Result("io.RequestCheckout", With(b, "\"ID\":\"7\"")).get<std::wstring>(L"Succeeded"));

  const tcPTree told = Result("io.PollForUpdates", With(b, holds));
  EXPECT_EQ(L"true", told.get<std::wstring>(L"HoldsTold", L""));
  // A default that outlives the references to it when a key is missing.
  const tcPTree none;
  const tcPTree& heard = told.get_child(L"Holds", none);
  ASSERT_EQ(1u, heard.size()) << "his own check-out of 7 told to him";
  const tcPTree& twelve = heard.get_child(L"12", none);
  EXPECT_EQ(L"3", twelve.get<std::wstring>(L"Status", L""));
  EXPECT_EQ(std::to_wstring(m_ann->GetID()), twelve.get<std::wstring>(L"UserID", L""));
  EXPECT_FALSE(twelve.get<std::wstring>(L"Since", L"").empty());
  EXPECT_EQ(0u, Result("io.PollForUpdates", With(b, holds)).get_child(L"Holds", tcPTree()).size())
      << "told twice";

  Result("io.ReleaseCheckouts", With(a, ""));
  const tcPTree back = Result("io.PollForUpdates", With(b, holds)).get_child(L"Holds", tcPTree());
  EXPECT_EQ(L"1", back.get<std::wstring>(L"12.Status", L"")) << "given back not told";

  const tcPTree plain = Result("io.PollForUpdates", With(older, ""));
  EXPECT_EQ(plain.not_found(), plain.find(L"HoldsTold"));
  EXPECT_EQ(plain.not_found(), plain.find(L"Holds"));
}

// A check-out is told to the other sessions whose logon holds: bob, who may
// read but not edit entries, hears ann's. Once the server is handed the
// document again (the window opened it anew), the sessions of before have
// ended: their polls say so and tell no hold, their check-outs end with
// them, told to nobody (the entries are those of another handing-in), and
// the new sessions take and hear the entries' holds afresh.
TEST_F(EditingTest, HoldsGoToCurrentSessionsAndEndWithTheLogonsOfBefore) {
  for (int right : {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES}) m_bob->RemovePrivilege(right);
  const std::string holds = "\"Holds\":\"true\"";
  const std::string a = Logon("ann"), b = Logon("bob");
  ASSERT_FALSE(a.empty() || b.empty());
  ASSERT_EQ(L"true", Result("io.PollForUpdates", With(b, holds)).get<std::wstring>(L"HoldsTold", L""));
  ASSERT_EQ(L"true", Result("io.RequestCheckout", With(a, "\"ID\":\"12\"")).get<std::wstring>(L"Succeeded"));
  const tcPTree heard = Result("io.PollForUpdates", With(b, holds));
  EXPECT_EQ(L"3", heard.get<std::wstring>(L"Holds.12.Status", L"")) << "the reader did not hear of the hold";
  EXPECT_EQ(std::to_wstring(m_ann->GetID()), heard.get<std::wstring>(L"Holds.12.UserID", L""));

  tcPlovServer* logic = tDocServerLogic();
  logic->Serve(nullptr);
  logic->Serve(&m_doc);
  const std::string a2 = Logon("ann"), b2 = Logon("bob");
  ASSERT_FALSE(a2.empty() || b2.empty());
  ASSERT_EQ(L"true", Result("io.PollForUpdates", With(b2, holds)).get<std::wstring>(L"HoldsTold", L""));
  EXPECT_EQ(L"1", Result("io.GetCheckoutStatus", With(b2, "\"ID\":\"12\"")).get<std::wstring>(L"Status", L""))
      << "the check-out of an ended logon still holds the entry";
  ASSERT_EQ(L"true", Result("io.RequestCheckout", With(a2, "\"ID\":\"12\"")).get<std::wstring>(L"Succeeded"))
      << "the entry stays held by a session that has ended";
  for (const std::string& before : {a, b}) {
    const tcPTree ended = Result("io.PollForUpdates", With(before, holds));
    EXPECT_EQ(L"false", ended.get<std::wstring>(L"SessionIDValid", L""));
    EXPECT_EQ(ended.not_found(), ended.find(L"HoldsTold"));
    EXPECT_EQ(ended.not_found(), ended.find(L"Holds")) << "a session whose logon ended heard of a hold";
  }
  const tcPTree now = Result("io.PollForUpdates", With(b2, holds)).get_child(L"Holds", tcPTree());
  ASSERT_EQ(1u, now.size()) << "the end of the hold of before was told, or the new one was not";
  EXPECT_EQ(L"3", now.get<std::wstring>(L"12.Status", L""));
  EXPECT_EQ(2, logic->GetNumSessions());
}

// ann, holding "apple", is deleted from the document's users: her
// session is refused from then on, so her check-out holds nothing. bob is
// told the entry is free, not held by ann, and takes it; his poll tells
// him she gave it back. Brought back, she finds it his.
TEST_F(EditingTest, TheCheckOutOfADeletedUserHoldsNothing) {
  const std::string holds = "\"Holds\":\"true\"";
  const std::string a = Logon("ann"), b = Logon("bob");
  ASSERT_FALSE(a.empty() || b.empty());
  ASSERT_EQ(L"true", Result("io.PollForUpdates", With(b, holds)).get<std::wstring>(L"HoldsTold", L""));
  ASSERT_EQ(L"true", Result("io.RequestCheckout", With(a, "\"ID\":\"12\"")).get<std::wstring>(L"Succeeded"));
  ASSERT_EQ(L"3", Result("io.GetCheckoutStatus", With(b, "\"ID\":\"12\"")).get<std::wstring>(L"Status", L""));
  ASSERT_EQ(L"3", Result("io.PollForUpdates", With(b, holds)).get<std::wstring>(L"Holds.12.Status", L""));

  m_ann->SetDeleted(true);
  EXPECT_EQ(L"1", Result("io.GetCheckoutStatus", With(b, "\"ID\":\"12\"")).get<std::wstring>(L"Status", L""))
      << "bob is told a deleted user holds the entry";
  EXPECT_EQ(L"1", Result("io.PollForUpdates", With(b, holds)).get<std::wstring>(L"Holds.12.Status", L""))
      << "the end of her hold was not told";
  EXPECT_EQ(L"true", Result("io.RequestCheckout", With(b, "\"ID\":\"12\"")).get<std::wstring>(L"Succeeded"));
  m_ann->SetDeleted(false);
  const tcPTree back = Result("io.RequestCheckout", With(a, "\"ID\":\"12\""));
  EXPECT_NE(L"true", back.get<std::wstring>(L"Succeeded", L""));
  EXPECT_EQ(std::to_wstring(m_bob->GetID()), back.get<std::wstring>(L"UserID", L""));
}

TEST_F(EditingTest, SavedEntriesReachEveryOtherSessionOnceInOrder) {
  std::string a = Logon("ann"), b = Logon("bob"), c = Logon("bob");
  ASSERT_EQ(L"true", Result("io.RequestCheckout", With(a, "\"ID\":\"12\"")).get<std::wstring>(L"Succeeded"));
  ASSERT_EQ(L"true", Result("io.RequestCheckout", With(a, "\"ID\":\"7\"")).get<std::wstring>(L"Succeeded"));
  std::string hex12 = tToUTF8(Hex(12)), hex7 = tToUTF8(Hex(7));
  // Entry 12 changed, in its section 0; then 7, naming none. Both in one
  // call, the body too long for a request target.
  std::string body = With(a, "\"New\":[],\"Changed\":[{\"NodeID\":\"12\",\"NodeData\":\"" + hex12 +
                                 "\",\"NodeSection\":\"0\"},{\"NodeID\":\"7\",\"NodeData\":\"" + hex7 + "\"}]");
  tsHttpReply reply = Post("/jsonrpc/io.SaveEntries/", body);
  ASSERT_EQ(200, reply.status) << reply.body;
  EXPECT_EQ(1, m_saves.load());
  // The check-outs ended with the store.
  EXPECT_EQ(L"1", Result("io.GetCheckoutStatus", With(a, "\"ID\":\"12\"")).get<std::wstring>(L"Status"));

  for (const std::string& sid : {b, c}) {
    tcPTree r = Result("io.PollForUpdates", With(sid, ""));
    const tcPTree& updates = r.get_child(L"Updates");
    ASSERT_EQ(2u, updates.size());
    auto it = updates.begin();
    EXPECT_EQ(L"0", it->first);
    tcPTree notice;
    ASSERT_TRUE(tReadParamJSON(it->second.data(), notice));
    const tcPTree& inner = notice.begin()->second;
    EXPECT_EQ(L"", notice.begin()->first);
    EXPECT_EQ(L"false", inner.get<std::wstring>(L"New"));
    EXPECT_EQ(L"12", inner.get<std::wstring>(L"NodeID"));
    EXPECT_EQ(L"0", inner.get<std::wstring>(L"NodeSection"));
    ++it;
    ASSERT_TRUE(tReadParamJSON(it->second.data(), notice));
    EXPECT_EQ(L"7", notice.begin()->second.get<std::wstring>(L"NodeID"));
    // Drained: the next poll has nothing.
    EXPECT_TRUE(Result("io.PollForUpdates", With(sid, "")).empty());
  }
  // Never to the saver.
  EXPECT_TRUE(Result("io.PollForUpdates", With(a, "")).empty());

  // A changed entry not checked out to the caller is not stored; a "New"
  // item whose id exists is refused.
  body = With(b, "\"New\":[{\"NodeID\":\"7\",\"NodeData\":\"" + hex7 + "\"}],\"Changed\":[{\"NodeID\":\"12\","
                 "\"NodeData\":\"" + hex12 + "\"}]");
  reply = Post("/jsonrpc/io.SaveEntries/", body);
  ASSERT_EQ(200, reply.status);
  EXPECT_TRUE(Result("io.PollForUpdates", With(a, "")).empty());
  // The reply names both, so that the client keeps them.
  tcPTree t;
  ASSERT_TRUE(tReadParamJSON(tFromUTF8(reply.body), t));
  std::vector<std::wstring> refused;
  const tcPTree none;
  for (const auto& kv : t.get_child(L"result.Refused", none)) refused.push_back(kv.second.data());
  EXPECT_EQ((std::vector<std::wstring>{L"7", L"12"}), refused);
  // Without "Changed" nothing is stored and nothing saved.
  int saves = m_saves.load();
  reply = Post("/jsonrpc/io.SaveEntries/", With(a, "\"New\":[]"));
  EXPECT_EQ(400, reply.status);
  EXPECT_EQ(saves, m_saves.load());
}

// An entry with two terms and two items of a multi-item list attribute,
// checked out to a session that then stores it.
class EditingStoreTest : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    tcAttrList* domains = m_doc.GetDTD()->AddAttrList(L"Domains");
    m_law = domains->AddListItem(L"law");
    m_trade = domains->AddListItem(L"trade");
    m_domains = m_entryElement->AddAttribute(L"Domains", ATTR_LISTN);
    m_domains->SetList(domains);
    m_entry = tServerFindEntry(&m_doc, 12);
    m_entry->SetAttributeListIDs(m_domains, {m_law, m_trade});
    for (const wchar_t* text : {L"one", L"two"}) {
      tcNode* term = m_doc.AllocateElement(m_term);
      term->SetAttributeS(m_termText, text);
      m_entry->AddChildLast(term);
    }
    m_sid = Logon("ann");
    ASSERT_EQ(L"true", Result("io.RequestCheckout", With(m_sid, "\"ID\":\"12\"")).get<std::wstring>(L"Succeeded"));
  }
  // Stores entry 12 with these bytes; the ids the reply names as refused.
  std::vector<std::wstring> Store(const std::wstring& hex) {
    tcPTree r = Result("io.SaveEntries", With(m_sid, "\"New\":[],\"Changed\":[{\"NodeID\":\"12\",\"NodeData\":\"" +
                                                         tToUTF8(hex) + "\"}]"));
    std::vector<std::wstring> refused;
    const tcPTree none;
    for (const auto& kv : r.get_child(L"Refused", none)) refused.push_back(kv.second.data());
    return refused;
  }
  // The entry's bytes with one list item and a third term,
  // the entry itself left as it is.
  std::wstring ChangedHex() {
    const std::wstring before = Hex(12);
    m_entry->SetAttributeListIDs(m_domains, {m_trade});
    tcNode* term = m_doc.AllocateElement(m_term);
    term->SetAttributeS(m_termText, L"three");
    m_entry->AddChildLast(term);
    const std::wstring changed = Hex(12);
    m_doc.DeleteTreeFromMem(m_entry->RemoveChildByIndex(m_entry->GetNumChildren() - 1));
    m_entry->SetAttributeListIDs(m_domains, {m_law, m_trade});
    EXPECT_EQ(before, Hex(12)) << "the entry was not put back as it was";
    return changed;
  }
  tcAttribute* m_domains = nullptr;
  uint32_t m_law = 0, m_trade = 0;
  tcEntry* m_entry = nullptr;
  std::string m_sid;
};

TEST_F(EditingStoreTest, BytesThatCannotBeReadLeaveTheEntryAsItWas) {
  const std::wstring before = Hex(12), changed = ChangedHex();
  const std::string other = Logon("bob");
  struct {
    const char* what;
    std::wstring hex;
  } const cases[] = {
      {"one byte", L"00"},
      {"the changed entry cut in half", changed.substr(0, changed.size() / 2 / 2 * 2)},
      // Its list items are read before the fault.
      {"the changed entry without its last byte", changed.substr(0, changed.size() - 2)},
      {"the entry as it is, cut after its attributes", before.substr(0, before.size() - 20)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::vector<std::wstring>{L"12"}, Store(c.hex)) << c.what << ": not named as refused";
    ASSERT_EQ(m_entry, tServerFindEntry(&m_doc, 12)) << c.what;
    EXPECT_EQ(before, Hex(12)) << c.what << ": the refused store changed the entry";
    EXPECT_EQ(2, m_entry->GetNumChildren()) << c.what;
    EXPECT_TRUE(Result("io.PollForUpdates", With(other, "")).empty()) << c.what << ": a refused store was announced";
  }
  // Still checked out to the session, which stores the change.
  EXPECT_TRUE(Store(changed).empty());
  EXPECT_EQ(changed, Hex(12));
  EXPECT_EQ(std::vector<uint32_t>{m_trade}, m_entry->GetAttributeListIDs(m_domains));
  EXPECT_EQ(3, m_entry->GetNumChildren());
}

TEST_F(EditingStoreTest, AnEntrySectionOrRootInsideTheBytesIsRefused) {
  const std::wstring before = Hex(12);
  const std::string other = Logon("bob");
  tcDTD* dtd = m_doc.GetDTD();
  // The bytes of the entry with a node of the element below its first term;
  // the entry itself left as it was.
  auto withInside = [&](tcEntry* entry, uint32_t element) {
    tcNode* inside = m_doc.AllocateElement(dtd->GetElementByID(element), true, false);
    EXPECT_NE(nullptr, inside);
    if (!inside) return std::wstring();
    entry->GetChild(0)->AddChildLast(inside);
    std::wstring hex;
    EXPECT_TRUE(tWriteNodeToHex(entry, true, hex));
    inside->RemoveNode();
    m_doc.DeleteTreeFromMem(inside);
    return hex;
  };
  const tcPTree none;
  const struct {
    const char* what;
    uint32_t element;
  } cases[] = {{"an entry", 4}, {"a section", 2}, {"the root", 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(std::vector<std::wstring>{L"12"}, Store(withInside(m_entry, c.element))) << c.what << ": not refused";
    EXPECT_EQ(before, Hex(12)) << c.what << ": the refused store changed the entry";
    // A new entry (its nodes' ids free again): refused, nothing made.
    tcEntry* scratch = Entry(m_secB, L"scratch");
    scratch->AddChildLast(m_doc.AllocateElement(m_term));
    const std::wstring asNew = withInside(scratch, c.element);
    tDeleteEntry(&m_doc, scratch);
    tcPTree r = Result("io.SaveEntries", With(m_sid, "\"Changed\":[],\"New\":[{\"NodeID\":\"500\",\"NodeData\":\"" +
                                                         tToUTF8(asNew) + "\"}]"));
    const tcPTree& refused = r.get_child(L"Refused", none);
    EXPECT_TRUE(refused.size() == 1 && refused.begin()->second.data() == L"500") << c.what << ": new entry not refused";
    EXPECT_EQ(nullptr, m_doc.FindNodeInTree(500)) << c.what;
    EXPECT_TRUE(Result("io.PollForUpdates", With(other, "")).empty()) << c.what << ": a refused store was announced";
  }
}

TEST_F(EditingStoreTest, AStoredEntryHasTheListItemsSentAndNoOthers) {
  const std::wstring changed = ChangedHex();  // "trade" alone
  ASSERT_TRUE(Store(changed).empty());
  EXPECT_EQ(std::vector<uint32_t>{m_trade}, m_entry->GetAttributeListIDs(m_domains))
      << "an item the client removed stayed on the stored entry";
  EXPECT_EQ(changed, Hex(12));
}

// An EditEntry of a multi-item list field adds no item to the list however
// its texts are spaced: an ideographic or em space after a text is white
// space to the check of the texts, and the value stored takes the list's
// items alone.
TEST_F(EditingStoreTest, AnEditOfAListFieldAddsNoItemWhateverItsSpaces) {
  tcAttrList* domains = m_domains->GetList();
  for (const char* value : {"law\\u3000,trade", "law,\\u2003trade"}) {
    SCOPED_TRACE(value);
    const int items = domains->GetNumItems();
    const tcPTree answer =
        Result("EditEntry", With(m_sid, std::string("\"entryid\":\"12\",\"fieldlist\":[{\"idNode\":\"12\",") +
                                            "\"AttrName\":\"Domains\",\"AttrValue\":\"" + value + "\"}]"));
    EXPECT_EQ(L"y", answer.get<std::wstring>(L"succeeded", L"(none)"));
    EXPECT_EQ(items, domains->GetNumItems()) << "an item was added to the list";
    for (const uint32_t id : m_entry->GetAttributeListIDs(m_domains))
      EXPECT_TRUE(id == m_law || id == m_trade) << "the entry names an item " << id;
  }
}

TEST_F(EditingTest, DeletionNoticeGoesToTheOthers) {
  std::string a = Logon("ann"), b = Logon("bob"), c = Logon("bob");
  EXPECT_EQ(L"true", Result("io.SaveDeleted", With(a, "\"DeletedNodeID\":\"7\"")).get<std::wstring>(L"Succeeded", L""));
  EXPECT_EQ(nullptr, m_doc.FindNodeInTree(7));
  EXPECT_EQ(1, m_saves.load());
  for (const std::string& sid : {b, c}) {
    tcPTree r = Result("io.PollForUpdates", With(sid, ""));
    ASSERT_EQ(1u, r.get_child(L"Updates").size());
    EXPECT_EQ(L"{\"\":{\"Command\":\"NodeDeleted\",\"DeletedNodeID\":\"7\"}}",
              r.get_child(L"Updates").begin()->second.data());
  }
  EXPECT_TRUE(Result("io.PollForUpdates", With(a, "")).empty());
  m_bob->RemovePrivilege(PRIV_DELETEENTRIES);
  // Without the privilege nothing is deleted, and the answer says so.
  EXPECT_EQ(L"false", Result("io.SaveDeleted", With(b, "\"DeletedNodeID\":\"12\"")).get<std::wstring>(L"Succeeded", L""));
  EXPECT_NE(nullptr, m_doc.FindNodeInTree(12));
}

// A session that does not poll holds one update per entry, the entry as it
// was last stored, however often it changed: a client gone without logging
// off fills no queue without end.
TEST_F(EditingTest, AnUnpolledSessionHoldsTheLastUpdateOfEachEntry) {
  std::string a = Logon("ann"), b = Logon("bob");
  auto edit = [&](const std::string& entry, const std::string& status) {
    return Result("EditEntry", With(a, "\"entryid\":\"" + entry + "\",\"fieldlist\":[{\"idNode\":\"" + entry +
                                           "\",\"AttrName\":\"Status\",\"AttrValue\":\"" + status + "\"}]"))
        .get<std::wstring>(L"succeeded");
  };
  auto added = [&](const std::string& headword) {
    tcPTree r = Result("newentry", With(a, "\"entry\":\"" + headword + "\""));
    EXPECT_EQ(L"y", r.get<std::wstring>(L"succeeded")) << headword;
    return tToUTF8(r.get<std::wstring>(L"entryid", L""));
  };
  // The notices bob's next poll gives: the entry's id, whether new, and
  // whether it carries the entry as it is now (or its deletion).
  auto poll = [&] {
    std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> got;
    tcPTree r = Result("io.PollForUpdates", With(b, ""));
    const tcPTree none;
    for (const auto& u : r.get_child(L"Updates", none)) {
      tcPTree notice;
      EXPECT_TRUE(tReadParamJSON(u.second.data(), notice)) << u.second.data();
      const tcPTree& inner = notice.begin()->second;
      if (inner.get<std::wstring>(L"Command", L"") == L"NodeDeleted") {
        got.emplace_back(inner.get<std::wstring>(L"DeletedNodeID"), L"", L"deleted");
        continue;
      }
      // The entry's bytes as the notice carries them: its state now, or
      // an older one.
      const uint32_t id = tPTreeGetID(inner, L"NodeID", 0);
      const bool now = m_doc.FindNodeInTree(id) && inner.get<std::wstring>(L"NodeData") == Hex(id);
      got.emplace_back(inner.get<std::wstring>(L"NodeID"), inner.get<std::wstring>(L"New"), now ? L"now" : L"older");
    }
    return got;
  };
  using tRow = std::tuple<std::wstring, std::wstring, std::wstring>;
  // Changed five times: one notice, the last state.
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(L"y", edit("12", "s" + std::to_string(i)));
  // Added, then changed twice: one notice, still new, the last state.
  const std::string fresh = added("quince");
  ASSERT_EQ(L"y", edit(fresh, "f1"));
  ASSERT_EQ(L"y", edit(fresh, "f2"));
  // Added, then deleted before bob heard of it: nothing.
  const std::string gone = added("medlar");
  ASSERT_EQ(L"true", Result("io.SaveDeleted", With(a, "\"DeletedNodeID\":\"" + gone + "\"")).get<std::wstring>(L"Succeeded"));
  // Changed, then deleted: the deletion.
  ASSERT_EQ(L"y", edit("7", "x"));
  ASSERT_EQ(L"true", Result("io.SaveDeleted", With(a, "\"DeletedNodeID\":\"7\"")).get<std::wstring>(L"Succeeded"));
  const std::vector<tRow> expected = {
      {L"12", L"false", L"now"}, {tFromUTF8(fresh), L"true", L"now"}, {L"7", L"", L"deleted"}};
  EXPECT_EQ(expected, poll());
  // Drained; the next changes queue afresh, in order.
  EXPECT_TRUE(poll().empty());
  ASSERT_EQ(L"y", edit("12", "t1"));
  ASSERT_EQ(L"y", edit(fresh, "g1"));
  ASSERT_EQ(L"y", edit("12", "t2"));
  EXPECT_EQ((std::vector<tRow>{{L"12", L"false", L"now"}, {tFromUTF8(fresh), L"false", L"now"}}), poll());
  // The status page counts what a session holds.
  ASSERT_EQ(L"y", edit("12", "u1"));
  ASSERT_EQ(L"y", edit("12", "u2"));
  std::map<std::wstring, std::wstring> status;
  tDocServerLogic()->GetServerStatusInfo(L"", status);
  int ones = 0;
  for (const auto& kv : status)
    if (kv.first.find(L"UpdateQueueSize") != std::wstring::npos) {
      EXPECT_EQ(L"1", kv.second) << tToUTF8(kv.first);
      ++ones;
    }
  EXPECT_EQ(1, ones);
}

}  // namespace

namespace {

std::vector<std::wstring> Labels(const tcPTree& r) {
  std::vector<std::wstring> labels;
  auto it = r.find(L"entries");
  if (it == r.not_found()) return labels;
  for (const auto& kv : it->second) labels.push_back(kv.first + L"=" + kv.second.data());
  return labels;
}

// A "Note" element with a "Text" field under the entry element, and the
// term field as the one the entry labels are made of; the labels' fields.
tcSpecialType* AddNoteAndTermField(tcDocument& doc, tcElement* entry, tcElement* term, tcAttribute* termText,
                                   tcElement*& note, tcAttribute*& noteText) {
  tcDTD* dtd = doc.GetDTD();
  note = dtd->AddElement(L"Note");
  noteText = note->AddAttribute(L"Text");
  entry->AddChildElement(note, CHILD_ZEROORMORE);
  tcSpecialType* terms = dtd->FindSpecial(SPECIAL_TERM_TERM, true);
  terms->Select(tcAttributeDesc(term->GetID(), termText->GetID()));
  return terms;
}

}  // namespace

TEST_F(EditingTest, TermbaseEntryLabelsJoinTheTermFields) {
  tcElement* note = nullptr;
  tcAttribute* noteText = nullptr;
  tcSpecialType* terms = AddNoteAndTermField(m_doc, m_entryElement, m_term, m_termText, note, noteText);
  auto add = [&](uint32_t entry, tcElement* e, tcAttribute* a, const wchar_t* text) {
    tcNode* n = m_doc.AllocateElement(e);
    if (*text) n->SetAttributeDeprecatedByString(a, text);
    tServerFindEntry(&m_doc, entry)->AddChildLast(n);
  };
  add(12, m_term, m_termText, L"a");
  add(12, m_term, m_termText, L"b");
  add(7, m_term, m_termText, L"");
  add(7, m_term, m_termText, L"b");
  add(12, note, noteText, L"n");
  const std::string sid = "{\"authsessionid\":\"" + Logon("ann") + "\"}";
  // One term field: its texts joined by ", "; none at all gives "-".
  std::vector<std::wstring> labels = Labels(Result("EntryList", sid));
  std::sort(labels.begin(), labels.end());
  ASSERT_EQ(3u, labels.size());
  EXPECT_EQ(L"12=a, b", labels[0]);
  EXPECT_EQ(L"7=b", labels[2]);
  EXPECT_NE(std::wstring::npos, labels[1].find(L"=-"));
  // Two: the pieces joined by "|", empty ones included.
  terms->Select(tcAttributeDesc(note->GetID(), noteText->GetID()));
  labels = Labels(Result("EntryList", sid));
  std::sort(labels.begin(), labels.end());
  ASSERT_EQ(3u, labels.size());
  EXPECT_EQ(L"12=a, b|n", labels[0]);
  EXPECT_EQ(L"7=b|", labels[2]);
  EXPECT_NE(std::wstring::npos, labels[1].find(L"=|"));
  // A term field the user may not see stays empty in that user's rows.
  m_bob->SetAttrPrivileges(note->GetID(), noteText->GetID(), 0);
  labels = Labels(Result("EntryList", "{\"authsessionid\":\"" + Logon("bob") + "\"}"));
  std::sort(labels.begin(), labels.end());
  ASSERT_EQ(3u, labels.size());
  EXPECT_EQ(L"12=a, b|", labels[0]);
  EXPECT_EQ(L"7=b|", labels[2]);
  labels = Labels(Result("EntryList", sid));
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(L"12=a, b|n", labels[0]);
}

TEST_F(EditingTest, TermbaseEntryListGoesByTheTermsTheUserMaySee) {
  // The section lists apple, pear, plum by their first term; a user who
  // may not see that term gets the entries by their notes, as though the
  // term were empty for all.
  tcElement* note = nullptr;
  tcAttribute* noteText = nullptr;
  tcSpecialType* terms = AddNoteAndTermField(m_doc, m_entryElement, m_term, m_termText, note, noteText);
  terms->Select(tcAttributeDesc(note->GetID(), noteText->GetID()));
  std::vector<std::wstring> ids;
  for (int i = 0; i < m_secA->GetNumEntries(); ++i) ids.push_back(std::to_wstring(m_secA->GetEntry(i)->GetID()));
  ASSERT_EQ(3u, ids.size());
  const wchar_t* notes[] = {L"z", L"x", L"y"};
  for (int i = 0; i < 3; ++i) {
    tcEntry* e = m_secA->GetEntry(i);
    tcNode* t = m_doc.AllocateElement(m_term);
    t->SetAttributeDeprecatedByString(m_termText, e->GetLemmaSignL());
    e->AddChildLast(t);
    tcNode* n = m_doc.AllocateElement(note);
    n->SetAttributeDeprecatedByString(noteText, notes[i]);
    e->AddChildLast(n);
  }
  m_bob->SetAttrPrivileges(m_term->GetID(), m_termText->GetID(), 0);
  EXPECT_EQ((std::vector<std::wstring>{ids[0] + L"=apple|z", ids[1] + L"=pear|x", ids[2] + L"=plum|y"}),
            Labels(Result("EntryList", "{\"authsessionid\":\"" + Logon("ann") + "\"}")));
  EXPECT_EQ((std::vector<std::wstring>{ids[1] + L"=|x", ids[2] + L"=|y", ids[0] + L"=|z"}),
            Labels(Result("EntryList", "{\"authsessionid\":\"" + Logon("bob") + "\"}")));
}

// A concept "newentry" makes of fields alone takes its first term as its
// headword, as the importers store it (a termbase's entry element has no
// headword field): listed and found by it, not without one.
TEST_F(EditingTest, ANewConceptOfFieldsAloneTakesItsFirstTermAsItsHeadword) {
  tcElement* note = nullptr;
  tcAttribute* noteText = nullptr;
  AddNoteAndTermField(m_doc, m_entryElement, m_term, m_termText, note, noteText);
  const std::string sid = Logon("ann");
  const tcPTree r = Result("newentry", With(sid, "\"fieldlist\":{\"Term/Text\":\"brake pad, brake lining\"}"));
  ASSERT_EQ(L"y", r.get<std::wstring>(L"succeeded"));
  const tcEntry* e = tServerFindEntry(&m_doc, (uint32_t)std::stoul(r.get<std::wstring>(L"entryid")));
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(L"brake pad, brake lining", e->GetLemmaSignL());
  EXPECT_EQ(1u, m_secA->FindEntries(L"brake pad, brake lining").size());
}

// A concept "newentry" makes by a headword on a termbase is made with its
// first term of that text, as the window's New entry makes one: another
// session's entry list shows it by that term. A user who may not edit the
// term gets no term of it.
TEST_F(EditingTest, ANewConceptByHeadwordIsMadeWithItsFirstTerm) {
  tcElement* note = nullptr;
  tcAttribute* noteText = nullptr;
  AddNoteAndTermField(m_doc, m_entryElement, m_term, m_termText, note, noteText);
  auto terms = [this](const tcEntry* e) {
    std::vector<tcNode*> found;
    const_cast<tcEntry*>(e)->FindDescendantsOfElementType(m_term->GetID(), found);
    std::wstring out;
    for (const tcNode* t : found) out += t->GetAttributeDisplayAsString(m_termText) + L";";
    return out;
  };
  serverServices->hasAttrPrivileges = [](uint32_t, uint32_t, int) { return true; };
  const std::string ann = Logon("ann"), bob = Logon("bob");
  tcPTree r = Result("newentry", With(ann, "\"entry\":\"  brake pad \""));
  ASSERT_EQ(L"y", r.get<std::wstring>(L"succeeded"));
  const std::wstring id = r.get<std::wstring>(L"entryid");
  const tcEntry* e = tServerFindEntry(&m_doc, (uint32_t)std::stoul(id));
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(L"brake pad;", terms(e));
  EXPECT_EQ(L"brake pad", e->GetLemmaSignL());
  const std::vector<std::wstring> labels = Labels(Result("EntryList", "{\"authsessionid\":\"" + bob + "\"}"));
  EXPECT_NE(labels.end(), std::find(labels.begin(), labels.end(), id + L"=brake pad"));
  // Without the right to edit the term's text.
  serverServices->hasAttrPrivileges = [this](uint32_t element, uint32_t attribute, int) {
    return element != m_term->GetID() || attribute != m_termText->GetID();
  };
  r = Result("newentry", With(bob, "\"entry\":\"disc\""));
  ASSERT_EQ(L"y", r.get<std::wstring>(L"succeeded"));
  e = tServerFindEntry(&m_doc, (uint32_t)std::stoul(r.get<std::wstring>(L"entryid")));
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(L"", terms(e));
}

// A client's new entry is saved after the request let go of the document
// (SaveStored), and the save lets the window's thread run: an edit there may
// delete the entry meanwhile (as this save does). The reply names the entry
// by the ID it was made with, read before, never from the entry after.
TEST_F(EditingTest, ANewEntrysReplyIsTakenBeforeItsSaveLetsTheWindowRun) {
  uint32_t saved = 0;
  serverServices->saveStoredEntries = [&](const std::set<uint32_t>& ids) {
    saved = ids.empty() ? 0 : *ids.begin();
    if (tcEntry* e = tServerFindEntry(&m_doc, saved)) {
      m_doc.DeleteTreeFromDoc(e);
      m_doc.DeleteTreeFromMem(e);
    }
    return true;
  };
  const tcPTree r = Result("newentry", With(Logon("ann"), "\"entry\":\"fleeting\""));
  ASSERT_EQ(L"y", r.get<std::wstring>(L"succeeded"));
  ASSERT_NE(0u, saved);
  EXPECT_EQ(std::to_wstring(saved), r.get<std::wstring>(L"entryid"));
  EXPECT_EQ(nullptr, tServerFindEntry(&m_doc, saved));
}

TEST_F(EditingTest, EditEntryStoresTrimmedValuesOnTheNamedNodes) {
  tcEntry* e = tServerFindEntry(&m_doc, 12);
  tcNode* term = m_doc.AllocateElement(m_term);
  e->AddChildLast(term);
  const std::string sid = Logon("ann");
  const std::string termID = std::to_string(term->GetID());
  auto edit = [&](const std::string& entry, const std::string& list) {
    const std::string fields = list.empty() ? "" : ",\"fieldlist\":[" + list + "]";
    return Result("EditEntry", With(sid, "\"entryid\":\"" + entry + "\"" + fields)).get<std::wstring>(L"succeeded");
  };
  // Unknown nodes and fields are passed over; the others are stored trimmed.
  EXPECT_EQ(L"y", edit("12", "{\"idNode\":\"" + termID + "\",\"AttrName\":\"Text\",\"AttrValue\":\"  new  \"},"
                             "{\"idNode\":\"99999\",\"AttrName\":\"Text\",\"AttrValue\":\"x\"},"
                             "{\"idNode\":\"" + termID + "\",\"AttrName\":\"Nope\",\"AttrValue\":\"x\"},"
                             "{\"idNode\":\"12\",\"AttrName\":\"Status\",\"AttrValue\":\"Checked\"}"));
  EXPECT_EQ(L"new", term->GetAttributeDisplayAsString(m_termText));
  EXPECT_EQ(L"Checked", e->GetAttributeDisplayAsString(m_status));
  EXPECT_TRUE(e->HasChanged());
  EXPECT_EQ(1, m_saves.load());
  // No field list, an unknown entry, or no right to edit: "n", nothing saved.
  EXPECT_EQ(L"n", edit("12", ""));
  EXPECT_EQ(L"n", edit("999", "{\"idNode\":\"12\",\"AttrName\":\"Status\",\"AttrValue\":\"x\"}"));
  m_ann->RemovePrivilege(PRIV_EDITENTRIES);
  EXPECT_EQ(L"n", edit("12", "{\"idNode\":\"12\",\"AttrName\":\"Status\",\"AttrValue\":\"other\"}"));
  EXPECT_EQ(L"Checked", e->GetAttributeDisplayAsString(m_status));
  EXPECT_EQ(1, m_saves.load());
}

TEST_F(EditingTest, ACheckoutOfAnotherSessionStopsEveryChange) {
  tcEntry* e = tServerFindEntry(&m_doc, 12);
  tcNode* term = m_doc.AllocateElement(m_term);
  e->AddChildLast(term);
  const std::string termID = std::to_string(term->GetID());
  const int children = e->GetNumChildren();
  // ann holds entry 12 in her first session.
  const std::string holder = Logon("ann"), sameUser = Logon("ann"), other = Logon("bob");
  ASSERT_EQ(L"true", Result("io.RequestCheckout", With(holder, "\"ID\":\"12\"")).get<std::wstring>(L"Succeeded"));
  // Her second session is refused the check-out like another user.
  tcPTree r = Result("io.RequestCheckout", With(sameUser, "\"ID\":\"12\""));
  EXPECT_EQ(L"false", r.get<std::wstring>(L"Succeeded"));
  EXPECT_EQ(L"3", r.get<std::wstring>(L"Status"));
  r = Result("io.GetCheckoutStatus", With(sameUser, "\"ID\":\"12\""));
  EXPECT_EQ(L"3", r.get<std::wstring>(L"Status"));
  EXPECT_EQ(std::to_wstring(m_ann->GetID()), r.get<std::wstring>(L"UserID"));

  const std::string hex12 = tToUTF8(Hex(12));
  struct {
    const char* method;
    std::string params;
  } changes[] = {
      {"EditEntry", "\"entryid\":\"12\",\"fieldlist\":[{\"idNode\":\"" + termID +
                        "\",\"AttrName\":\"Text\",\"AttrValue\":\"edited\"}]"},
      {"AddTerms", "\"entryid\":\"12\",\"fields\":{\"Term/Text\":\"added\"}"},
  };
  for (const std::string& sid : {sameUser, other})
    for (const auto& c : changes)
      EXPECT_EQ(L"n", Result(c.method, With(sid, c.params)).get<std::wstring>(L"succeeded"))
          << c.method << (sid == other ? " by another user" : " in another session of the holder");
  // Nor stored, nor deleted.
  for (const std::string& sid : {sameUser, other}) {
    r = Result("io.SaveEntries", With(sid, "\"New\":[],\"Changed\":[{\"NodeID\":\"12\",\"NodeData\":\"" + hex12 +
                                                "\"}]"));
    EXPECT_EQ(L"12", r.get_child(L"Refused", tcPTree()).begin()->second.data());
    EXPECT_EQ(L"false", Result("io.SaveDeleted", With(sid, "\"DeletedNodeID\":\"12\"")).get<std::wstring>(L"Succeeded", L""));
  }
  ASSERT_EQ(e, tServerFindEntry(&m_doc, 12));
  EXPECT_EQ(L"", term->GetAttributeDisplayAsString(m_termText));
  EXPECT_EQ(children, e->GetNumChildren());

  // The holder changes it; the other sessions learn of it by polling.
  EXPECT_EQ(L"y", Result(changes[0].method, With(holder, changes[0].params)).get<std::wstring>(L"succeeded"));
  EXPECT_EQ(L"edited", term->GetAttributeDisplayAsString(m_termText));
  for (const std::string& sid : {sameUser, other}) {
    r = Result("io.PollForUpdates", With(sid, ""));
    ASSERT_EQ(1u, r.get_child(L"Updates", tcPTree()).size()) << "no notice of the edit";
    tcPTree notice;
    ASSERT_TRUE(tReadParamJSON(r.get_child(L"Updates").begin()->second.data(), notice));
    EXPECT_EQ(L"12", notice.begin()->second.get<std::wstring>(L"NodeID"));
  }
  // Released, anyone may change it.
  Result("io.ReleaseCheckouts", With(holder, ""));
  EXPECT_EQ(L"y", Result(changes[1].method, With(other, changes[1].params)).get<std::wstring>(L"succeeded"));
}

namespace {

// The served document's IO as the main window uses it: the entries its
// user checked out are held here.
class tcWindowCheckoutsIO : public tcIO, public tcSharedStorageDouble {
 public:
  tiSharedStorage* SharedStorage() override { return this; }
  void GetCheckoutStatus(tcNode* node, tcCheckout& status) override {
    status = tcCheckout();
    tcEntry* e = node ? tGetNodeEntry(node) : nullptr;
    status.nStatus = e && held.count(e->GetID()) ? CHECKOUT_MINE : CHECKOUT_NONE;
  }
  bool RequestCheckout(tcNode* node, tcCheckout& status, teChangedStatus& changed) override {
    changed = CHANGED_NONE;
    tcEntry* e = node ? tGetNodeEntry(node) : nullptr;
    if (!e) return false;
    held.insert(e->GetID());
    status.nStatus = CHECKOUT_MINE;
    return true;
  }
};

// The main window's check-outs and the sessions' are one set. An entry the
// served document's IO holds (the user at the server checked it out in the
// window) is held for every session: its status names the window's user,
// and a check-out, an edit, added terms, a store and a deletion are
// refused. The other way round, the window's check-out controller refuses
// an entry a session holds, while that session's own edit of it goes on;
// released, the window may take it.
TEST_F(EditingTest, TheMainWindowsCheckoutsAndTheSessionsAreOneSet) {
  tcWindowCheckoutsIO io;
  tcCheckoutControllerIO controller(&m_doc, &io);
  controller.SetAutoCheckout(true);
  ASSERT_TRUE(m_doc.GetUserManager()->Logon(L"bob", L"pw"));  // the user at the server
  tcEntry* e12 = tServerFindEntry(&m_doc, 12);
  tcNode* term = m_doc.AllocateElement(m_term);
  e12->AddChildLast(term);
  const std::string termID = std::to_string(term->GetID());
  teChangedStatus changed = CHANGED_NONE;
  ASSERT_TRUE(controller.RequestModify(e12, changed, 1, nullptr, nullptr)) << "the window checks 12 out";
  ASSERT_TRUE(io.HoldsCheckout(12));

  const std::string sid = Logon("ann");
  tcPTree r = Result("io.GetCheckoutStatus", With(sid, "\"ID\":\"12\""));
  EXPECT_EQ(L"3", r.get<std::wstring>(L"Status")) << "not free";
  EXPECT_EQ(std::to_wstring(m_bob->GetID()), r.get<std::wstring>(L"UserID"));
  r = Result("io.RequestCheckout", With(sid, "\"ID\":\"12\""));
  EXPECT_EQ(L"false", r.get<std::wstring>(L"Succeeded"));
  EXPECT_EQ(L"3", r.get<std::wstring>(L"Status"));
  EXPECT_EQ(std::to_wstring(m_bob->GetID()), r.get<std::wstring>(L"UserID"));
  EXPECT_EQ(L"n", Result("EditEntry", With(sid, "\"entryid\":\"12\",\"fieldlist\":[{\"idNode\":\"" + termID +
                                                "\",\"AttrName\":\"Text\",\"AttrValue\":\"hers\"}]"))
                       .get<std::wstring>(L"succeeded"));
  EXPECT_EQ(L"n", Result("AddTerms", With(sid, "\"entryid\":\"12\",\"fields\":{\"Term/Text\":\"added\"}"))
                       .get<std::wstring>(L"succeeded"));
  r = Result("io.SaveEntries", With(sid, "\"New\":[],\"Changed\":[{\"NodeID\":\"12\",\"NodeData\":\"" +
                                             tToUTF8(Hex(12)) + "\"}]"));
  EXPECT_EQ(L"12", r.get_child(L"Refused", tcPTree()).begin()->second.data());
  EXPECT_EQ(L"false",
            Result("io.SaveDeleted", With(sid, "\"DeletedNodeID\":\"12\"")).get<std::wstring>(L"Succeeded", L""));
  EXPECT_EQ(e12, tServerFindEntry(&m_doc, 12));
  EXPECT_EQ(L"", term->GetAttributeDisplayAsString(m_termText)) << "the window's entry is as its user left it";
  EXPECT_TRUE(io.HoldsCheckout(12)) << "the window keeps its check-out";

  // A session's check-out: the window is refused it, the session edits it.
  tcEntry* e7 = tServerFindEntry(&m_doc, 7);
  tcNode* term7 = m_doc.AllocateElement(m_term);
  e7->AddChildLast(term7);
  ASSERT_EQ(L"true", Result("io.RequestCheckout", With(sid, "\"ID\":\"7\"")).get<std::wstring>(L"Succeeded"));
  EXPECT_FALSE(controller.RequestModify(e7, changed, 1, nullptr, nullptr)) << "held by ann's session";
  EXPECT_FALSE(io.HoldsCheckout(7));
  EXPECT_EQ(L"y", Result("EditEntry", With(sid, "\"entryid\":\"7\",\"fieldlist\":[{\"idNode\":\"" +
                                                std::to_string(term7->GetID()) +
                                                "\",\"AttrName\":\"Text\",\"AttrValue\":\"hers\"}]"))
                       .get<std::wstring>(L"succeeded"));
  EXPECT_EQ(L"hers", term7->GetAttributeDisplayAsString(m_termText));
  Result("io.ReleaseCheckouts", With(sid, ""));
  EXPECT_TRUE(controller.RequestModify(e7, changed, 1, nullptr, nullptr)) << "released: the window may take it";
  m_doc.GetUserManager()->Logoff();
}

}  // namespace
