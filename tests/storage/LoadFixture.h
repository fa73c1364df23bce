#pragma once
// A small database document for the load tests: the document is built in
// memory first, then its rows are written through the table layer, so a
// test can compare what opens with what was written.
//
// Structure: dictionary 1, section 2, entry 4 "Lemma" (1 headword, 6
// homonym number, 7 part of speech from list 100), sense 5 (text, note 3,
// domain 8: two fields of its own, which no entry holds), references 6. Sections 10 "English" (sort method 0) and 20 "German"
// (sort method 1). Entries: 100 "bank" 1, 101 "bank" 2, 102 "apple",
// 200 "Apfel"; 100 refers to 101 (type 3) and to sense 131 of 101; 102 holds
// a CDATA and an error node; anna (user 1) has 200 checked out.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "fendcore/app/Progress.h"
#include "fendcore/base/Guid.h"
#include "fendcore/base/Hex.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "fendcore/styles/Styles.h"
#include "storage/DatabaseSupport.h"
#include "storage/TableWriters.h"

namespace dbtest {

// Counts the progress reports of a save (in the program each one repaints
// the progress window).
class tcReportCounter : public tcProgress {
 public:
  bool Update(int position, const std::wstring& message) override {
    ++reports;
    return tcProgress::Update(position, message);
  }
  int reports = 0;
};

inline const wchar_t* kBlockGUID = L"{11111111-2222-3333-4444-555555555555}";
inline const wchar_t* kSortGUID = L"{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
inline const wchar_t* kMasksGUID = L"{E33DA21E-E356-4194-891D-789CC4200CF1}";

// The structure of the fixture.
inline void BuildStructure(tcDTD* dtd) {
  dtd->AddElement(L"Dictionary", NODE_DICTIONARY, 1);
  dtd->AddElement(L"Section", NODE_SECTION, 2);
  tcElement* lemma = dtd->AddElement(L"Lemma", NODE_ENTRY, 4);
  tcElement* sense = dtd->AddElement(L"Sense", NODE_SENSE, 5, ELEMENTFLAG_PCDATA);
  tcElement* refs = dtd->AddElement(L"References", NODE_REFERENCES, 6);
  tcAttrList* pos = dtd->AddAttrList(L"POS", 100);
  pos->AddListItem(L"noun", 101);
  pos->AddListItem(L"verb", 102);
  tcLabelSet* labels = dtd->AddLabelSet(pos, L"Deutsch");
  labels->AddLabel(101, L"Nomen");
  labels->AddLabel(102, L"Verb");
  lemma->AddAttribute(L"LemmaSign", ATTR_CDATA, ATTRDEF_REQUIRED, 1);
  lemma->AddAttribute(L"HomNum", ATTR_CDATA, ATTRDEF_IMPLIED, 6);
  lemma->AddAttribute(L"POS", ATTR_LIST, ATTRDEF_IMPLIED, 7)->SetList(pos);
  sense->AddAttribute(L"Note", ATTR_CDATA, ATTRDEF_IMPLIED, 3);
  sense->AddAttribute(L"Domain", ATTR_CDATA, ATTRDEF_IMPLIED, 8);
  dtd->GetElementByID(1)->AddChildElement(dtd->GetElementByID(2));
  dtd->GetElementByID(2)->AddChildElement(lemma);
  lemma->AddChildElement(sense);
  lemma->AddChildElement(refs);
  dtd->AddEntity(L"copy", L"\u00a9");
  dtd->AddRefType(3, L"compare");
  dtd->AddRefType(1, L"see");
  dtd->AddRefLabelSet(L"English")->SetLabel(3, L"cf.");
  dtd->AddRefLabelSet(L"Deutsch")->SetLabel(3, L"vgl.");
}

// The entries' content in memory, with the ids they are stored under.
inline void BuildEntries(tcDocument& doc, tcLanguage* english, tcLanguage* german) {
  tcDTD* dtd = doc.GetDTD();
  auto entry = [&](tcLanguage* s, uint32_t id, const wchar_t* lemma, int hom) {
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementWithID(dtd->GetElementByID(4), id));
    e->SetStoredValue(1, lemma);
    e->SetHomNum(hom);
    s->AddChildLast(e);
    return e;
  };
  auto element = [&](tcNode* parent, uint32_t type, uint32_t id) {
    tcNode* n = doc.AllocateElementWithID(dtd->GetElementByID(type), id);
    parent->AddChildLast(n);
    return n;
  };
  auto text = [&](tcNode* parent, int cls, const std::wstring& t, int code = 0) {
    parent->AddChildLast(doc.AllocateTextNodeWithID(cls, 0, std::wstring(t), code));
  };
  tcEntry* bank1 = entry(english, 100, L"bank", 1);
  bank1->SetAttributeS(dtd->FindAttribute(4, 7), L"noun");
  tcNode* s1 = element(bank1, 5, 110);
  text(s1, NODE_TEXTNODE, L"the side of a river");
  s1->SetAttributeSByID(3, L"geography");
  tcNode* s2 = element(bank1, 5, 111);
  text(s2, NODE_TEXTNODE, L"a place for money");
  tcReferences* refs = static_cast<tcReferences*>(element(bank1, 6, 120));
  refs->AddRefEntry(101, 3);
  refs->AddRefSense(101, 131, 3);
  tcEntry* bank2 = entry(english, 101, L"bank", 2);
  bank2->SetAttributeS(dtd->FindAttribute(4, 7), L"verb");
  tcNode* s3 = element(bank2, 5, 131);
  text(s3, NODE_TEXTNODE, L"to rely ");
  text(s3, NODE_CDATA, L"<on>");
  tcEntry* apple = entry(english, 102, L"apple", 0);
  tcNode* s4 = element(apple, 5, 140);
  text(s4, NODE_ERROR, L"", PARSEERROR_BAD_TAG);
  text(s4, NODE_TEXTNODE, L"a fruit");
  tcEntry* apfel = entry(german, 200, L"Apfel", 0);
  text(element(apfel, 5, 210), NODE_TEXTNODE, L"Obst");
}

// The whole document: root 1, sections 10 and 20, the entries.
inline void BuildFixtureDocument(tcDocument& doc) {
  BuildStructure(doc.GetDTD());
  tcDTD* dtd = doc.GetDTD();
  auto* dic = static_cast<tcDictionary*>(doc.AllocateElementWithID(dtd->GetElementByID(1), 1));
  doc.SetDictionary(dic);
  auto* english = static_cast<tcLanguage*>(doc.AllocateElementWithID(dtd->GetElementByID(2), 10));
  auto* german = static_cast<tcLanguage*>(doc.AllocateElementWithID(dtd->GetElementByID(2), 20));
  dic->AddChildLast(english);
  dic->AddChildLast(german);
  BuildEntries(doc, english, german);
}

// The tree rows of one entry, as the storage writes them.
inline void WriteEntryRows(tcDbTable* tree, const tcEntry* entry) {
  const std::wstring eid = std::to_wstring(entry->GetID());
  std::function<void(const tcNode*)> rows = [&](const tcNode* n) {
    const int32_t id = static_cast<int32_t>(n->GetID());
    for (const tsAttrValue& v : n->GetAttributeValues()) {
      if (n == entry && (v.id == 1 || v.id == 6)) continue;
      const tcAttribute* a = n->GetElement()->FindAttributeByID(v.id);
      ASSERT_TRUE(tree->InsertRow("?????", id, eid.c_str(), int32_t(v.id), n->GetAttributeRaw(a).c_str(), int32_t(0)));
    }
    if (n->IsClass(NODE_REFERENCES)) {
      int32_t order = 1;
      for (const tcRef& r : static_cast<const tcReferences*>(n)->GetRefs()) {
        ASSERT_TRUE(tree->InsertRow("?????", id, eid.c_str(), int32_t(r.idRefType),
                                    std::to_wstring(r.idEntry).c_str(), order++));
        for (uint32_t s : r.aidSenses)
          ASSERT_TRUE(tree->InsertRow("?????", id, eid.c_str(), int32_t(-1), std::to_wstring(s).c_str(), order++));
      }
    }
    for (int i = 0; i < n->GetNumChildren(); ++i) {
      const tcNode* c = n->GetChild(i);
      const int32_t order = -1000 + i;
      if (c->IsClass(NODE_ERROR))
        ASSERT_TRUE(tree->InsertRow("?????", id, eid.c_str(), int32_t(NODE_ERROR),
                                    std::to_wstring(static_cast<const tcErrorNode*>(c)->GetErrorType()).c_str(), order));
      else if (c->IsClass(NODE_TEXTNODE) || c->IsClass(NODE_CDATA))
        ASSERT_TRUE(tree->InsertRow("?????", id, eid.c_str(), int32_t(c->GetClassType()),
                                    static_cast<const tcText*>(c)->GetTextW().c_str(), order));
      else {
        ASSERT_TRUE(tree->InsertRow("?????", id, eid.c_str(), int32_t(c->GetElementTypeID()),
                                    std::to_wstring(c->GetID()).c_str(), order));
        rows(c);
      }
    }
  };
  rows(entry);
}

// The tables of an existing database, opened for writing rows: each table
// joins the connection's transaction when first asked for; CommitAll
// commits them all.
class TableWriter {
 public:
  explicit TableWriter(const std::wstring& datasource) {
    m_io.AttachDoc(&m_doc);
    EXPECT_TRUE(m_io.Go(datasource));
  }
  ~TableWriter() { m_io.DetachDoc(); }
  tcDbTable* Start(const wchar_t* name) {
    tcDbTable* t = m_io.Tables().Find(name);
    // A missing table fails the test here, not as a crash at its first use.
    if (!t) throw std::runtime_error("the table \"" + tToUTF8(name) + "\" is not in the database");
    if (!t->IsInTransaction()) {
      EXPECT_TRUE(t->StartAtomicTransaction());
      m_open.push_back(t);
    }
    return t;
  }
  void CommitAll() {
    for (tcDbTable* t : m_open) EXPECT_TRUE(t->EndAtomicTransaction(true)) << t->GetName();
    m_open.clear();
  }

 private:
  struct Opener : tcODBC {
    bool Go(const std::wstring& ds) {
      Connection().UseDatasource(ds);
      return Connect(true) && Tables().Setup() && Tables().Open(false);
    }
  };
  tcDocument m_doc;
  Opener m_io;
  std::vector<tcDbTable*> m_open;
};

// The fixture's two accounts for a test that runs the same steps as each:
// bob first (without the rights the test takes from him), then anna, who
// has every right.
struct tsAccount {
  const wchar_t *user, *password;
  bool everyRight;
};
inline const tsAccount kBobThenAnna[] = {{L"bob", L"pw", false}, {L"anna", L"secret", true}};

// Sets the privileges a stored user lacks (the users row's permissions,
// "100,302"), as another session of an administrator would.
inline void SetLackingPrivileges(const std::wstring& datasource, int32_t userID, const wchar_t* lacking) {
  TableWriter w(datasource);
  ASSERT_TRUE(w.Start(L"users")->Update("sWi", L"permissions", lacking, L"user_id", userID));
  w.CommitAll();
}

// A user's field rights as stored ("element:attribute:rights;...", the
// rights ATTRRIGHT_SHOW | ATTRRIGHT_EDIT: 2 shown only, 0 not shown).
inline void SetFieldRights(const std::wstring& datasource, int32_t userID, const wchar_t* rights) {
  TableWriter w(datasource);
  ASSERT_TRUE(w.Start(L"users")->Update("sWi", L"fieldpermissions", rights, L"user_id", userID));
  w.CommitAll();
}

// One program session's open of the database as a user, its check-outs
// through its own controller (ok: the log-on and load succeeded).
struct tsUserSession {
  tcDocument doc;
  tcODBC io;
  tcCheckoutController keeper{&doc};
  bool ok = false;
  tsUserSession(const std::wstring& ds, const wchar_t* user, const wchar_t* password) {
    ok = OpenSession(io, doc, ds, user, password);
    keeper.SetIO(&io);
  }
  ~tsUserSession() {
    keeper.SetIO(nullptr);
    io.DetachDoc();
  }
  tsUserSession(const tsUserSession&) = delete;
  tsUserSession& operator=(const tsUserSession&) = delete;
  tcEntry* Entry(uint32_t id) {
    tcNode* n = doc.FindNodeInTree(id);
    return n && n->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(n) : nullptr;
  }
};

// Opens a data source as anna and runs the load sequence to its end; the
// IO's reports go to the reporter where one is given.
struct OpenedDoc {
  tcDocument doc;
  tcODBC io;
  int opened = 0, loaded = -1;
  explicit OpenedDoc(const std::wstring& ds, tiReporter* reporter = nullptr) {
    io.SetReporter(reporter);
    io.AttachDoc(&doc);
    io.SetAuthCredentials(L"anna", L"secret");
    opened = io.OpenDatasource(ds);
    if (opened != 1) return;
    int step = 0;
    do loaded = io.LoadDictionary(step);
    while (loaded > 0);
  }
  ~OpenedDoc() { io.SetReporter(nullptr); }
  OpenedDoc(const OpenedDoc&) = delete;
  OpenedDoc& operator=(const OpenedDoc&) = delete;
  std::wstring Errors() const {
    std::wstring all;
    for (const std::wstring& e : io.GetLoadErrors()) all += e + L"\n";
    return all;
  }
  tcEntry* Entry(uint32_t id) const {
    tcNode* n = doc.FindNodeInTree(id);
    return n && n->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(n) : nullptr;
  }
};

// The element types, attributes and child relations of a structure.
inline void WriteElements(TableWriter& io, tcDTD* dtd) {
  tcDbTable* elements = io.Start(L"elements");
  tcDbTable* attributes = io.Start(L"attributes");
  tcDbTable* relations = io.Start(L"relations");
  int32_t order = 0, aorder = 0, rorder = 0;
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    tcElement* e = dtd->GetElement(i);
    ASSERT_TRUE(elements->InsertRow("?????", int32_t(e->GetID()), int32_t(e->GetClass()), e->GetName().c_str(),
                                    int32_t(e->GetFlags()), order++));
    for (int j = 0; j < e->GetNumAttributes(); ++j) {
      tcAttribute* a = e->GetAttribute(j);
      ASSERT_TRUE(attributes->InsertRow("?????????", int32_t(a->GetID()), int32_t(e->GetID()), a->GetName().c_str(),
                                        int32_t(a->GetType()), int32_t(a->GetDefType()), a->GetDefault().c_str(),
                                        int32_t(a->GetList() ? a->GetList()->GetID() : 0), int32_t(a->GetFlags()),
                                        aorder++));
    }
    for (const tcChildRelation& r : e->GetChildren())
      ASSERT_TRUE(relations->InsertRow("?????", int32_t(e->GetID()), int32_t(r.pElement->GetID()),
                                       int32_t(r.nConstraint), int32_t(r.nFlags), rorder++));
  }
}

// Hexadecimal chunks of bytes, count pieces.
inline std::vector<std::wstring> HexChunks(const std::string& bytes, int count) {
  std::vector<std::wstring> out;
  const size_t step = (bytes.size() + count - 1) / count;
  for (size_t at = 0; at < bytes.size(); at += step)
    out.push_back(tBinToHex(bytes.data() + at, std::min(step, bytes.size() - at)));
  return out;
}

// Creates the database and writes the fixture's rows.
inline void WriteFixture(const std::wstring& datasource, float version = 3.1f) {
  CreateDatabase(datasource, version, 5000);
  if (::testing::Test::HasFatalFailure()) {
    ADD_FAILURE() << "the fixture's database could not be created: no rows written";
    return;
  }
  tcDocument doc;
  BuildFixtureDocument(doc);
  tcLanguage* english = doc.GetSection(0);
  tcLanguage* german = doc.GetSection(1);

  TableWriter io(datasource);
  auto table = [&](const wchar_t* t) { return io.Start(t); };
  tcDTD* dtd = doc.GetDTD();
  tcDbTable* lists = table(L"lists");
  tcDbTable* items = table(L"listitems");
  tcDbTable* labelsets = table(L"labelsets");
  tcDbTable* labels = table(L"labels");
  const bool currentLabels = labels->GetNumColumns() == 5;
  int32_t order = 0;
  for (int i = 0; i < dtd->GetNumLists(); ++i) {
    tcAttrList* l = dtd->GetList(i);
    ASSERT_TRUE(lists->InsertRow("???", int32_t(l->GetID()), l->GetName().c_str(), order++));
    // Items stored in the reverse order of their ids: the list's order
    // is the sort order column's.
    for (int j = 0; j < l->GetNumItems(); ++j)
      ASSERT_TRUE(items->InsertRow("????", int32_t(l->GetItemID(j)), int32_t(l->GetID()), l->GetItemText(j).c_str(),
                                   int32_t(j)));
    for (int k = 0; k < l->GetNumLabelSets(); ++k) {
      tcLabelSet* s = l->GetLabelSet(k);
      ASSERT_TRUE(labelsets->InsertRow("???", int32_t(k), int32_t(l->GetID()), s->GetName().c_str()));
      for (auto it = s->GetLabels().rbegin(); it != s->GetLabels().rend(); ++it) {
        if (currentLabels)
          ASSERT_TRUE(labels->InsertRow("?????", int32_t(k), int32_t(l->GetID()), int32_t(it->first),
                                        it->second.c_str(), int32_t(0)));
        else
          ASSERT_TRUE(labels->InsertRow("????", int32_t(k), int32_t(l->GetID()), int32_t(it->first),
                                        it->second.c_str()));
      }
    }
  }
  WriteElements(io, dtd);
  tcDbTable* entities = table(L"entities");
  for (int i = 0; i < dtd->GetNumEntities(); ++i)
    ASSERT_TRUE(entities->InsertRow("???", int32_t(i), dtd->GetEntity(i)->GetName().c_str(),
                                    dtd->GetEntity(i)->GetValue().c_str()));
  tcDbTable* reftypes = table(L"reference_types");
  for (int i = 0; i < dtd->GetNumCrossRefTypes(); ++i)
    ASSERT_TRUE(reftypes->InsertRow("???", int32_t(dtd->GetCrossRefTypeByIndex(i)->GetID()),
                                    dtd->GetCrossRefTypeByIndex(i)->GetName().c_str(), int32_t(i)));
  tcDbTable* refsets = table(L"reference_labelsets");
  tcDbTable* reflabels = table(L"reference_labels");
  for (int i = 0; i < dtd->GetNumRefLabelSets(); ++i) {
    ASSERT_TRUE(refsets->InsertRow("??", int32_t(i + 7), dtd->GetRefLabelSet(i)->GetName().c_str()));
    for (auto& [type, text] : dtd->GetRefLabelSet(i)->GetLabels())
      ASSERT_TRUE(reflabels->InsertRow("????", int32_t(i), int32_t(type), text.c_str(), L""));
  }
  // Two style sets, as a termbase's are: each field set apart from the
  // next (the headword bold and red on the screen, the senses apart, the
  // part of speech in italics, a note in brackets, the references after a
  // space). "Print"
  // masks the verbs and numbers the notes.
  tcDbTable* stylesets = table(L"stylesets");
  ASSERT_TRUE(stylesets->InsertRow("??", int32_t(1), L"Screen"));
  ASSERT_TRUE(stylesets->InsertRow("??", int32_t(2), L"Print"));
  tcStyleElement lemmaStyle(4);
  lemmaStyle.nB = 1;
  lemmaStyle.sColourF = L"FF0000";
  tcStyleElement senseStyle(5);
  senseStyle.nB = 0;
  senseStyle.sColourF = L"000000";
  senseStyle.sBetween = L"; ";
  tcStyleElement referencesStyle(6);
  referencesStyle.nB = 0;
  referencesStyle.sBeforeO = L" ";
  tcStyleAttribute posStyle(4, 7);
  posStyle.nB = 0;
  posStyle.nI = 1;
  posStyle.sColourF = L"000000";
  posStyle.sBeforeO = L" ";
  tcStyleAttribute screenNoteStyle(5, 3);
  screenNoteStyle.nI = 1;
  screenNoteStyle.sBeforeO = L"(";
  screenNoteStyle.sAfterO = L") ";
  tcStyleAttribute noteStyle(5, 3);
  noteStyle.sBeforeO = L"[";
  noteStyle.sAfterO = L"] ";
  tcDbTable* styles = table(L"styles");
  const struct {
    int32_t set, element, attribute;
    const tcStyle* style;
  } rows[] = {{0, 4, 0, &lemmaStyle},      {0, 5, 0, &senseStyle}, {0, 6, 0, &referencesStyle},
              {0, 4, 7, &posStyle},        {0, 5, 3, &screenNoteStyle}, {1, 5, 0, &senseStyle},
              {1, 6, 0, &referencesStyle}, {1, 4, 7, &posStyle},   {1, 5, 3, &noteStyle}};
  for (const auto& r : rows) ASSERT_TRUE(tInsertStyleRow(styles, r.element, r.attribute, r.set, *r.style));
  tcDbTable* orders = table(L"styles_order");
  ASSERT_TRUE(orders->InsertRow("??????", int32_t(0), int32_t(4), int32_t(2), int32_t(0), int32_t(1), int32_t(2)));
  ASSERT_TRUE(orders->InsertRow("??????", int32_t(0), int32_t(4), int32_t(0), int32_t(5), int32_t(1), int32_t(1)));
  tcDbTable* masks = table(L"styles_masks");
  ASSERT_TRUE(masks->InsertRow("????", int32_t(1), int32_t(100), int32_t(0), L"102,x,,7"));
  tcDbTable* numbering = table(L"styles_autonumber");
  ASSERT_TRUE(numbering->InsertRow("???????", int32_t(1), int32_t(3), int32_t(5), int32_t(1), int32_t(0), int32_t(1),
                                   int32_t(2)));
  // Sort methods: "Alpha" in three chunks numbered 2, 1, 0; "Beta" whole.
  tcDbTable* sorts = table(L"sortorders");
  const std::vector<std::wstring> alpha = HexChunks("alpha-configuration", 3);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(sorts->InsertRow("??????", int32_t(0), kSortGUID, int32_t(2 - i), L"Alpha",
                                 int32_t(alpha[i].size() / 2), alpha[i].c_str()));
  ASSERT_TRUE(sorts->InsertRow("??????", int32_t(1), kSortGUID, int32_t(0), L"Beta", int32_t(2), L"BE7A"));
  // Blocks: one in chunks -2, -1, 0; a masks block that is not kept; one
  // whole block numbered 5.
  tcDbTable* blocks = table(L"blocks");
  const std::vector<std::wstring> block = HexChunks("block-bytes-of-a-plugin", 3);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(blocks->InsertRow("??????", int32_t(0), kBlockGUID, int32_t(i - 2), L"Plugin",
                                  int32_t(block[i].size() / 2), block[i].c_str()));
  ASSERT_TRUE(blocks->InsertRow("??????", int32_t(1), kMasksGUID, int32_t(0), L"Masks", int32_t(1), L"00"));
  ASSERT_TRUE(blocks->InsertRow("??????", int32_t(2), kBlockGUID, int32_t(5), L"Other", int32_t(2), L"0A0B"));
  // Special types: notes of English twice (kept once), document-wide type
  // 5 twice (kept twice).
  tcDbTable* specials = table(L"specialtypes");
  ASSERT_TRUE(specials->InsertRow("????", int32_t(10), int32_t(4), int32_t(3), int32_t(5)));
  ASSERT_TRUE(specials->InsertRow("????", int32_t(10), int32_t(4), int32_t(3), int32_t(5)));
  ASSERT_TRUE(specials->InsertRow("????", int32_t(10), int32_t(1), int32_t(0), int32_t(5)));
  ASSERT_TRUE(specials->InsertRow("????", int32_t(-1), int32_t(5), int32_t(1), int32_t(4)));
  ASSERT_TRUE(specials->InsertRow("????", int32_t(-1), int32_t(5), int32_t(1), int32_t(4)));
  tcDbTable* sections = table(L"sections");
  ASSERT_TRUE(sections->InsertRow("?????", int32_t(10), L"English", int32_t(0), L"abc", int32_t(0)));
  ASSERT_TRUE(sections->InsertRow("?????", int32_t(20), L"German", int32_t(0), L"", int32_t(1)));
  tcDbTable* entries = table(L"entries");
  tcDbTable* tree = table(L"tree");
  for (tcLanguage* s : {english, german})
    for (int i = 0; i < s->GetNumEntries(); ++i) {
      tcEntry* e = s->GetEntry(i);
      ASSERT_TRUE(entries->InsertRow("?????n", int32_t(e->GetID()), int32_t(s->GetID()), e->GetLemmaSignL().c_str(),
                                     int32_t(e->GetHomNum()), int32_t(0)));
      WriteEntryRows(tree, e);
    }
  // A deleted entry that must not appear.
  ASSERT_TRUE(entries->InsertRow("?????n", int32_t(300), int32_t(10), L"gone", int32_t(0), int32_t(1)));
  ASSERT_TRUE(io.Start(L"checkouts")->InsertRow("??n", int32_t(200), int32_t(1)));
  io.CommitAll();
}

// A new document (schema 3.1) at ds of one section and the entries 1000
// to 1000 + count - 1, each holding a sense (node id + 10000) with the text
// text(id) and, where note is given, a note attribute of note(id).
inline void WriteSenseEntries(const std::wstring& ds, int32_t count, const std::function<std::wstring(int32_t)>& text,
                              const std::function<std::wstring(int32_t)>& note = nullptr) {
  CreateDatabase(ds, 3.1f, 100000);
  TableWriter io(ds);
  tcDocument doc;
  BuildStructure(doc.GetDTD());
  WriteElements(io, doc.GetDTD());
  tcDbTable* sorts = io.Start(L"sortorders");
  tcDbTable* sections = io.Start(L"sections");
  tcDbTable* entries = io.Start(L"entries");
  tcDbTable* tree = io.Start(L"tree");
  ASSERT_TRUE(sorts->InsertRow("??????", int32_t(0), kSortGUID, int32_t(0), L"Alpha", int32_t(1), L"00"));
  ASSERT_TRUE(sections->InsertRow("?????", int32_t(10), L"English", int32_t(0), L"", int32_t(0)));
  ASSERT_TRUE(entries->StartBulkInsert() && tree->StartBulkInsert());
  for (int32_t id = 1000; id < 1000 + count; ++id) {
    ASSERT_TRUE(entries->InsertRow("?????n", id, int32_t(10), (L"w" + std::to_wstring(id)).c_str(), int32_t(0),
                                   int32_t(0)));
    const std::wstring eid = std::to_wstring(id);
    ASSERT_TRUE(tree->InsertRow("?????", id, eid.c_str(), int32_t(5), std::to_wstring(id + 10000).c_str(),
                                int32_t(-1)));
    ASSERT_TRUE(tree->InsertRow("?????", id + 10000, eid.c_str(), int32_t(NODE_TEXTNODE), text(id).c_str(),
                                int32_t(-1)));
    if (note)
      ASSERT_TRUE(tree->InsertRow("?????", id + 10000, eid.c_str(), int32_t(3), note(id).c_str(), int32_t(0)));
  }
  ASSERT_TRUE(entries->EndBulkInsert() && tree->EndBulkInsert());
  io.CommitAll();
}

}  // namespace dbtest
