// "Search", "searchbyid", the JSON search routes and the search page. The
// rendering is the application's; here a stand-in writes the headword and
// records what the renderer was given.
#include "ServerFixture.h"

#include <atomic>
#include <set>
#include <thread>

#include "fendcore/base/StrUtil.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/search/NodeCondition.h"
#include "fendcore/styles/Styles.h"
#include "network/ServerSearch.h"

namespace {

// A termbase: languages EN and DE (term elements with "Text" and "Status"),
// and a "Note" with a "Text". Entries by headword, in document order:
//   a: note "apple"                          -> inexact, 50
//   b: EN "apple pie" (Approved)             -> inexact, 90
//   c: EN "apple" (Approved), DE "Apfel"     -> exact, 100
//   d: EN "apple" with status "approved"     -> unapproved: not searched
//   <script>: EN "x<script>" (Approved)
class SearchTest : public tcServerTest {
 protected:
  void SetUp() override {
    // The base SetUp calls BuildDocument, creates serverServices and starts the server, so
    // renderEntry can be assigned only after it; before that the pointer is null.
    tcServerTest::SetUp();
    m_doc.GetUserManager()->SetEnabled(false);  // no logon needed
    serverServices->renderEntry = [this](std::string& html, const tcEntry* e, std::vector<tsHighlight>* h,
                                              const tcNodeConditionSet* masks, bool, const tcStyles* styles) {
      // Renderings may run on several server threads at once, and the counters and pointers below
      // are shared by them, so the whole body holds the lock.
      std::lock_guard<std::mutex> lock(m_renderMutex);
      html += "<b>" + tToUTF8(tEscapeHTMLChars(e->GetLemmaSignL())) + "</b>";
      m_lastMasks = masks;
      m_lastStyles = styles;
      if (h) m_highlights += (int)h->size();
      // Without both masks and styles the output is the bare headword, "<b>c</b>". With both, the
      // names of the unmasked children follow, as in "<b>c</b>|EN|DE".
      if (masks && styles) {
        // What the order and masks make of the entry's term lines.
        const tcElementOrderItems* items = styles->GetOrder().GetOrderElement(4);
        // The outer loop runs over the style's order and the inner one over the entry's children,
        // so the names come out in style order whatever the order of the children. This is what
        // lets a test see a reordering in the HTML.
        for (int i = 0; items && i < items->GetNumOrderItems(); ++i) {
          const tcOrderItem* it = items->GetOrderItem(i);
          // The cast below is valid only for items of this type.
          if (it->GetType() != ORDER_ELEMENT) continue;
          int32_t id = static_cast<const tcOrderElement*>(it)->GetElementID();
          for (int c = 0; c < e->GetNumChildren(); ++c) {
            tcNode* n = e->GetChild(c);
            if ((int32_t)n->GetElementTypeID() == id && !masks->ConditionMatch(n)) html += "|" + tToUTF8(n->GetElement()->GetName());
          }
        }
      }
      return true;
    };
  }
  // Replaces the fixture's document. It runs from the base SetUp before the server starts, so no
  // request can see a half-built termbase. m_secB and m_bob stay null here.
  void BuildDocument() override {
    m_doc.CreateEmptyTermDTD();
    m_doc.CreateDoc(L"terms");
    m_doc.SetDocumentType(L"Terminology");
    tcDTD* dtd = m_doc.GetDTD();
    m_entryElement = dtd->GetElementByID(4);
    m_status = nullptr;
    tcElement* note = dtd->AddElement(L"Note");
    m_noteText = note->AddAttribute(L"Text", ATTR_CDATA);
    m_entryElement->AddChildElement(note, CHILD_ZEROORMORE);
    // m_terms, m_text and m_termStatus are filled in step: index 0 is EN and index 1 is DE. The
    // same numbers appear in the requests as "Include0" or "Show1", so changing this order changes
    // what the tests ask for.
    for (const wchar_t* name : {L"EN", L"DE"}) {
      tcElement* t = dtd->AddElement(name);
      m_text.push_back(t->AddAttribute(L"Text", ATTR_CDATA));
      m_termStatus.push_back(t->AddAttribute(L"Status", ATTR_CDATA));
      m_entryElement->AddChildElement(t, CHILD_ZEROORMORE);
      m_terms.push_back(t);
      dtd->FindSpecial(SPECIAL_TERM_TERM, true)->Select(tcAttributeDesc(t->GetID(), m_text.back()->GetID()));
    }
    tcAttrList* list = dtd->AddAttrList(L"Domains");
    m_domain = list->AddListItem(L"food");
    m_single = note->AddAttribute(L"Domain", ATTR_LIST);
    m_single->SetList(list);
    tcStyles* styles = new tcStyles(L"Default");
    styles->SetDTD(dtd);
    // The order becomes Note, EN, DE. The default rendering "|EN|DE" and the before and after
    // comparisons through TopOrder rest on it.
    styles->GetOrder().AddElementOrderChild(4, note->GetID());
    for (tcElement* t : m_terms) styles->GetOrder().AddElementOrderChild(4, t->GetID());
    m_doc.AddStyleSet(styles);
    m_secA = m_doc.GetDictionary()->AddLanguage(L"A");
    tcEntry* a = Entry(m_secA, L"a");
    Child(a, note, m_noteText, L"apple", L"");
    tcEntry* b = Entry(m_secA, L"b");
    Child(b, m_terms[0], m_text[0], L"apple pie", L"Approved");
    tcEntry* c = Entry(m_secA, L"c");
    Child(c, m_terms[0], m_text[0], L"apple", L"Approved");
    Child(c, m_terms[1], m_text[1], L"Apfel", L"Approved");
    tcEntry* d = Entry(m_secA, L"d");
    // Differs from the EN term of "c" only in the case of the status, so a hit on "d" can come
    // only from how the status is compared.
    Child(d, m_terms[0], m_text[0], L"apple", L"approved");
    tcEntry* x = Entry(m_secA, L"<script>alert(1)</script>");
    Child(x, m_terms[0], m_text[0], L"xylophone", L"Approved");
    // Tests name entries by index here: 0 is "a", 1 is "b", 2 is "c" and 3 is "d". The script
    // entry is left out.
    m_ids = {a->GetID(), b->GetID(), c->GetID(), d->GetID()};
    m_ann = m_doc.GetUserManager()->AddUser(L"ann", L"pw");
  }
  // Appends one child with its text to the entry. The attribute passed as text has to belong to
  // the element passed as el.
  tcNode* Child(tcEntry* e, tcElement* el, tcAttribute* text, const wchar_t* value, const wchar_t* status) {
    tcNode* n = m_doc.AllocateElement(el);
    n->SetAttributeDeprecatedByString(text, value);
    // Note has no Status attribute, so for notes the lookup gives null and the status argument is
    // ignored.
    if (tcAttribute* s = el->FindAttributeByName(L"Status")) n->SetAttributeDeprecatedByString(s, status);
    e->AddChildLast(n);
    return n;
  }
  std::vector<std::wstring> Ids(const tcPTree& r, const wchar_t* list) {
    std::vector<std::wstring> out;
    for (const auto& kv : r.get_child(list)) out.push_back(kv.second.get<std::wstring>(L"idEntry"));
    return out;
  }
  std::wstring Id(int i) { return std::to_wstring(m_ids[i]); }
  // Reads the order straight from the served document's current styles, not through a request, so
  // it shows whether a request has altered the shared order. The cast holds because BuildDocument
  // adds nothing but elements to this order.
  std::vector<std::wstring> TopOrder() {
    std::vector<std::wstring> out;
    const tcElementOrderItems* items = m_doc.GetCurrentStyles()->GetOrder().GetOrderElement(4);
    for (int i = 0; i < items->GetNumOrderItems(); ++i)
      out.push_back(std::to_wstring(static_cast<const tcOrderElement*>(items->GetOrderItem(i))->GetElementID()));
    return out;
  }

  std::mutex m_renderMutex;
  const tcNodeConditionSet* m_lastMasks = nullptr;
  const tcStyles* m_lastStyles = nullptr;
  int m_highlights = 0;
  std::vector<tcElement*> m_terms;
  std::vector<tcAttribute*> m_text, m_termStatus;
  tcAttribute *m_noteText = nullptr, *m_single = nullptr;
  uint32_t m_domain = 0;
  std::vector<uint32_t> m_ids;
};

TEST_F(SearchTest, ExactAndScoredInexactHits) {
  // The blanks around the word must not matter. The count covers both lists: "c" as the exact hit
  // plus "b" and "a" as inexact ones make 3.
  tcPTree r = Result("Search", "{\"SearchQuery\":\" apple \"}");
  EXPECT_EQ(L"3", r.get<std::wstring>(L"num_matches"));
  EXPECT_EQ(std::vector<std::wstring>{Id(2)}, Ids(r, L"matches_exact"));
  // 90 before 50 although 50 comes first in the document.
  EXPECT_EQ((std::vector<std::wstring>{Id(1), Id(0)}), Ids(r, L"matches_inexact"));
  EXPECT_NE(std::wstring::npos,
            r.get_child(L"matches_exact").begin()->second.get<std::wstring>(L"HTML").find(L"<b>c</b>|EN|DE"));
  // "approved" in lower case counts as unapproved; shown when asked for.
  r = Result("Search", "{\"SearchQuery\":\"apple\",\"ShowUnapproved\":\"true\"}");
  // "d" now joins "c" as an exact hit, in document order. The extra parentheses keep the
  // preprocessor from splitting the braced list at its comma.
  EXPECT_EQ((std::vector<std::wstring>{Id(2), Id(3)}), Ids(r, L"matches_exact"));
}

TEST_F(SearchTest, LanguageSwitches) {
  // Language 1 left out of the search: "Apfel" finds nothing.
  EXPECT_EQ(L"0", Result("Search", "{\"SearchQuery\":\"Apfel\",\"Include1\":\"false\"}").get<std::wstring>(L"num_matches"));
  EXPECT_EQ(L"1", Result("Search", "{\"SearchQuery\":\"Apfel\"}").get<std::wstring>(L"num_matches"));
  // Language 1 first in the rendering; the document's order is untouched.
  std::vector<std::wstring> before = TopOrder();
  // Leaving EN out of the search does not hide it: entry "c" still shows both terms, but with DE
  // moved to the front.
  tcPTree r = Result("Search", "{\"SearchQuery\":\"Apfel\",\"Include0\":\"false\"}");
  EXPECT_NE(std::wstring::npos,
            r.get_child(L"matches_exact").begin()->second.get<std::wstring>(L"HTML").find(L"|DE|EN"));
  // The reply came in another order than the document's, so the request must have arranged an
  // order of its own. Had it moved items in the shared style, TopOrder would differ now.
  EXPECT_EQ(before, TopOrder());
  // Language 1 searched but not shown.
  r = Result("Search", "{\"SearchQuery\":\"Apfel\",\"Show1\":\"false\"}");
  std::wstring html = r.get_child(L"matches_exact").begin()->second.get<std::wstring>(L"HTML");
  EXPECT_NE(std::wstring::npos, html.find(L"|EN")) << html;
  EXPECT_EQ(std::wstring::npos, html.find(L"DE")) << html;
}

TEST_F(SearchTest, SingleValueListFilterIsIgnored) {
  // No entry here has a Domain value, so a filter that took effect would leave fewer than the
  // three hits.
  tcPTree r = Result("Search", "{\"SearchQuery\":\"apple\",\"Filter\":\"AttributeValue|Note/Domain|" +
                                   std::to_string(m_domain) + "\"}");
  EXPECT_EQ(L"3", r.get<std::wstring>(L"num_matches"));
}

// A filter by a field the caller may not see finds nothing, as if the
// field were empty, where it finds the entry holding the item for a user
// who may see the field: the answer tells nothing of a hidden field.
TEST_F(SearchTest, AFilterByAFieldTheCallerMayNotSeeFindsNothing) {
  tcElement* note = m_doc.GetDTD()->FindElementByName(L"Note");
  tcAttribute* domains = note->AddAttribute(L"Domains", ATTR_LISTN);
  domains->SetList(m_single->GetList());
  tcNode* aNote = m_doc.FindNodeInTree(m_ids[0])->GetChild(0);
  ASSERT_EQ(note, aNote->GetElement());
  ASSERT_TRUE(aNote->AddAttributeListID(domains, m_domain));
  m_doc.GetUserManager()->SetEnabled(true);
  tcUser* bob = m_doc.GetUserManager()->AddUser(L"bob", L"pw");
  bob->SetAttrPrivileges(note->GetID(), domains->GetID(), 0);
  const std::string filter = "AttributeValue|Note/Domains|" + std::to_string(m_domain);
  for (const auto& c : {std::make_pair("ann", L"1"), std::make_pair("bob", L"0")}) {
    const std::string sid = Logon(c.first);
    ASSERT_FALSE(sid.empty()) << c.first;
    const tcPTree r = Result("Search", "{\"SearchQuery\":\"apple\",\"Filter\":\"" + filter +
                                           "\",\"authsessionid\":\"" + sid + "\"}");
    EXPECT_EQ(c.second, r.get<std::wstring>(L"num_matches", L"")) << c.first;
  }
}

TEST_F(SearchTest, OutputOrderUnchangedUnderConcurrentSearches) {
  std::vector<std::wstring> before = TopOrder();
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  // Four threads send five searches each, 20 requests that all need DE before EN while the shared
  // order says EN before DE. A request that rearranged the shared style for a moment could spoil
  // another's reply or leave the order changed.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        tsHttpReply r = Get("/jsonrpc/Search/" + tEscapeForPath("{\"SearchQuery\":\"Apfel\",\"Include0\":\"false\"}"));
        if (r.body.find("|DE|EN") == std::string::npos) ++failures;
      }
    });
  // The threads hold references to locals of this test, so they must be joined before the counter
  // is read and before the function returns.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(before, TopOrder());
}

TEST_F(SearchTest, SearchByIdFollowsTheGuestSetting) {
  m_doc.GetUserManager()->SetEnabled(true);
  std::string params = "{\"id\":\"" + std::to_string(m_ids[2]) + "\"}";
  const tcPTree refused = Result("searchbyid", params);
  EXPECT_FALSE(refused.get_child_optional(L"entryhtml"));
  EXPECT_EQ(0u, refused.get<std::wstring>(L"refused", L"").find(L"Not logged on: "));
  std::string sid = Logon("ann");
  EXPECT_EQ(L"<b>c</b>", Result("searchbyid", "{\"id\":\"" + std::to_string(m_ids[2]) + "\",\"authsessionid\":\"" +
                                                  sid + "\"}")
                             .get<std::wstring>(L"entryhtml", L""));
  tStopPlovServer();
  m_store.SetProperty(0, L"/Server/Permissions", L"GuestAllowSearchByID", L"ON");
  ASSERT_TRUE(tStartPlovServer(false, &m_doc));
  m_port = tDocServerPort();
  EXPECT_EQ(L"<b>c</b>", Result("searchbyid", params).get<std::wstring>(L"entryhtml", L""));
}

// Entries kept as stubs until loaded. The first load deletes another entry
// (the victim): it stands for any writer that runs while a request holds no
// lock of the document. Asking about or loading a deleted entry is noted.
class tcGoneDuringLoadIO : public tcIO {
 public:
  explicit tcGoneDuringLoadIO(tcDocument* doc) : m_pDocument(doc) {}
  bool IsNodeLoaded(const tcNode* node) override {
    // The address is looked up before anything is read from the node, since a deleted entry must
    // not be dereferenced. Null and entries that are no stubs count as loaded.
    if (freed.count(node)) {
      touchedFreed = true;
      return true;
    }
    return !node || !stubs.count(node->GetID());
  }
  // Marks the entry as loaded and, on the first load of an entry other than the victim, deletes
  // the victim. invalidated stays false even then, so the load itself gives the caller no hint of
  // the deletion.
  bool LoadEntry(tcNode* entry, bool& invalidated, bool) override {
    invalidated = false;
    if (freed.count(entry)) {
      touchedFreed = true;
      return false;
    }
    stubs.erase(entry->GetID());
    // If the victim itself is loaded first, the deletion waits for the next load of another entry.
    // Clearing the id afterwards limits it to one deletion per request.
    if (victim && victim != entry->GetID()) {
      if (tcEntry* v = tServerFindEntry(m_pDocument, victim)) {
        freed.insert(v);
        tDeleteEntry(m_pDocument, v);
      }
      victim = 0;
    }
    return true;
  }
  // Ids of entries not yet loaded. The set below holds addresses instead, which are compared but
  // never dereferenced; a victim of 0 means that no deletion is pending.
  std::set<uint32_t> stubs;
  std::set<const tcNode*> freed;
  uint32_t victim = 0;
  bool touchedFreed = false;

 private:
  tcDocument* m_pDocument;
};

TEST_F(SearchTest, AnEntryDeletedWhileARequestHoldsNoLockIsNotTouched) {
  // Declared before the controller, which is given its address: locals are destroyed in reverse
  // order, so the IO outlives its user.
  tcGoneDuringLoadIO io(&m_doc);
  tcCheckoutController keeper(&m_doc);  // the IO keeps the served document
  keeper.SetIO(&io);
  // Entries "a" to "d" hold "apple"; a second "c" makes two hits by headword.
  struct {
    const char* what;
    std::function<tsHttpReply()> request;
    int victim;  // index into m_ids: m_ids[4] is the second "c"
  } const cases[] = {
      {"JSON search", [this] { return Get("/search/?q=" + tEscapeForPath("{\"query\":\"apple\"}")); }, 3},
      {"search page", [this] { return Get("/?q=c"); }, 4},
      {"Search", [this] { return Get("/jsonrpc/Search/" + tEscapeForPath("{\"SearchQuery\":\"apple\"}")); }, 3},
      {"io.LoadEntries",
       [this] {
         // Asks for "a" and then "d", with "d" as the victim: loading "a" deletes "d" before its
         // turn comes, and the reply must do without it.
         return Get("/jsonrpc/io.LoadEntries/" + tEscapeForPath("{\"entries\":[\"" + std::to_string(m_ids[0]) + "\",\"" +
                                                               std::to_string(m_ids[3]) + "\"]}"));
       },
       3},
  };
  for (const auto& c : cases) {
    // The deleted entries are back, and every entry is a stub again.
    if (!tServerFindEntry(&m_doc, m_ids[3])) {
      // Created again under its old id, so that m_ids[3] stays valid for the later cases.
      tcEntry* d = Entry(m_secA, L"d", m_ids[3]);
      Child(d, m_terms[0], m_text[0], L"apple", L"approved");
    }
    if (m_ids.size() < 5) m_ids.push_back(0);
    // The second "c" gets a new id whenever it is missing, and the slot is updated. The table
    // therefore holds indexes, not ids, which are looked up when the case runs.
    if (!m_ids[4] || !tServerFindEntry(&m_doc, m_ids[4])) m_ids[4] = Entry(m_secA, L"c")->GetID();
    // Filled after the entries are restored, so that the new ones are stubs too.
    io.stubs.clear();
    for (int s = 0; s < m_doc.GetNumSections(); ++s)
      for (int i = 0; i < m_doc.GetSection(s)->GetNumEntries(); ++i) io.stubs.insert(m_doc.GetSection(s)->GetEntry(i)->GetID());
    // A restored entry may be given the address of a deleted one, and an old address left in the
    // set would then report a false use.
    io.freed.clear();
    io.touchedFreed = false;
    // Set last, so that nothing done in the preparation can trigger the deletion ahead of the
    // request.
    io.victim = m_ids[c.victim];

    tsHttpReply r = c.request();
    EXPECT_EQ(200, r.status) << c.what;
    EXPECT_FALSE(io.touchedFreed) << c.what << ": the request used an entry after it was deleted";
    // Shows that the case did exercise the deletion; a request that loaded nothing would otherwise
    // pass unnoticed.
    EXPECT_EQ(nullptr, tServerFindEntry(&m_doc, m_ids[c.victim])) << c.what << ": the load deleted nothing";
    // The closing quote ends the number: an id of 1 is not found in "12".
    EXPECT_EQ(std::string::npos, r.body.find(std::to_string(m_ids[c.victim]) + "\"")) << c.what << ": " << r.body;
  }
  EXPECT_EQ(L"1", Result("ServerStatus").get<std::wstring>(L"databases", L"")) << "the server stopped answering";
}

TEST_F(SearchTest, JsonSearchFormsAgree) {
  const std::string json = "{\"query\":\"b\"}";
  // Here the JSON stands unescaped in the path, while the two forms below carry it percent-encoded
  // in a query parameter. All three answer with HTML.
  std::string a = Get("/search/" + json).body;
  std::string b = Get("/search/?q=" + tEscapeForPath(json)).body;
  std::string c = Get("/?j=" + tEscapeForPath(json)).body;
  EXPECT_EQ("<div class=\"result\"><b>b</b></div>", a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  // An object without a query, text that is no JSON and a broken percent escape are each answered
  // with an empty object.
  for (const std::string& bad : {"/search/{}", "/search/notjson", "/?j=%zz"}) EXPECT_EQ("{}", Get(bad).body) << bad;
}

TEST_F(SearchTest, SearchPageEscapesWhatItEchoes) {
  tsHttpReply r = Get("/");
  EXPECT_EQ("text/html", r.contentType);
  EXPECT_NE(std::string::npos, r.body.find("<input maxLength=40 size=20 name=\"q\""));
  EXPECT_EQ(std::string::npos, r.body.find("Results in section"));
  r = Get("/?q=%3Cscript%3E");
  EXPECT_NE(std::string::npos, r.body.find("<p>Search:&lt;script&gt;</p>"));
  r = Get("/?q=c");
  EXPECT_NE(std::string::npos, r.body.find("<p>Results in section: 1</p><b>c</b>"));
}

// The page's search form sends its query URL-encoded, as a browser does: the
// page searches for the text the visitor typed and echoes it decoded (and
// escaped); its address line keeps the address as it came. A query that is
// not well-formed URL encoding is searched as it stands.
TEST_F(SearchTest, TheSearchPageFindsWhatItsFormSends) {
  const struct {
    const char* target;
    const char* echoed;
    const char* results;
  } cases[] = {
      {"/?q=%3Cscript%3Ealert(1)%3C%2Fscript%3E", "<p>Search:&lt;script&gt;alert(1)&lt;/script&gt;</p>",
       "<p>Results in section: 1</p><b>&lt;script&gt;alert(1)&lt;/script&gt;</b>"},
      {"/?q=%63", "<p>Search:c</p>", "<p>Results in section: 1</p><b>c</b>"},
      {"/?q=apple+pie", "<p>Search:apple pie</p>", "<p>Results in section: 0</p>"},
      {"/?q=c%zz", "<p>Search:c%zz</p>", "<p>Results in section: 0</p>"},
  };
  for (const auto& c : cases) {
    const tsHttpReply r = Get(c.target);
    EXPECT_NE(std::string::npos, r.body.find(c.echoed)) << c.target << "\n" << r.body;
    EXPECT_NE(std::string::npos, r.body.find(c.results)) << c.target << "\n" << r.body;
    EXPECT_NE(std::string::npos, r.body.find(std::string(": ") + c.target + "</p>")) << c.target << "\n" << r.body;
  }
}

}  // namespace
