// Interchange files served by the document server on a loopback port: a
// TMX, an XLIFF and a martif whose elements hold their attributes in no
// order of names (tests/frame/io/OrderFiles.h) are opened by two clients,
// each of which writes every start tag back as the file has it, attribute
// by attribute. One client's save of an entry (in the martif a value
// changed and one added) reaches the server, the other client at its poll
// and a new session with the order it has in the saving client, while a
// TMX's and an XLIFF's texts are read only there as in the server's window
// (the check-out and the save are refused, the file kept); the root's
// and the sections' own values keep theirs on the way to a client. An entry
// stored as an older client sends it (the node record alone) keeps the
// orders its nodes held, and the next client that opens it reads them so;
// such a client, which reads no orders, is
// handed an entry as the record alone, and finds one nobody changed as it
// has it. A client alone writes a file back as the
// server does, in the file's form: files of other tools with a prolog (a
// DOCTYPE with its internal subset, comments, processing instructions), a
// byte order mark, UTF-16 or a code page, Windows line ends, a TBX root
// other than martif, empty elements written with an end tag, values in
// single quotes and a greater-than sign as it is, come back from a client
// byte for byte as from the server, a read-only user's too. Each file is served as it was opened and
// as a database document (a SQLite file the server's window opened), where
// a client's save reaches the database too, read by a new session of it.
#include "network/ClientFixture.h"

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>

#include <wx/mstream.h>

#include "common/DocumentHelpers.h"
#include "fendcore/base/Hex.h"
#include "fendcore/io/AttributeOrders.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/NodeStream.h"
#include "import/StartTags.h"
#include "import/XMLFileForm.h"
#include "network/ClientIO.h"
#include "section/SectionModel.h"
#include "storage/DatabaseSupport.h"
#include "storage/ODBC.h"
#include "support/StorageDoubles.h"
#include "OrderFiles.h"

namespace {

using orderfiles::tsOrderFile;
using starttags::ExpectSameStartTags;
using starttags::Shown;
using starttags::StartTags;
using starttags::tStartTag;
using dbtest::HaveSQLite;

// Whether the node's values stand in the order of its element type's
// attributes.
bool InTypeOrder(const tcNode& n) {
  const tcElement* e = n.GetElement();
  int at = 0;
  for (const tsAttrValue& v : n.GetAttributeValues()) {
    while (at < e->GetNumAttributes() && e->GetAttribute(at)->GetID() != v.id) ++at;
    if (at == e->GetNumAttributes()) return false;
    ++at;
  }
  return true;
}

// The first element node below n (depth first) whose values stand in
// another order than its type's.
const tcNode* FirstOutOfTypeOrder(tcNode* n) {
  std::vector<const tcNode*> nodes;
  orderfiles::ElementNodes(n, nodes);
  for (const tcNode* c : nodes)
    if (!InTypeOrder(*c)) return c;
  return nullptr;
}

// The files of other tools in forms the writers keep beside the tree:
// their entries' values stand in their types' order or not.
const std::vector<tsOrderFile>& FormFiles() {
  static const std::vector<tsOrderFile> files = {
      {orderfiles::tFormat::TBX, "shape-martif-back.tbx", nullptr, {}, nullptr},
      {orderfiles::tFormat::TBX, "shape-dct-namespaces.tbx", nullptr, {}, nullptr},
      {orderfiles::tFormat::TBX, "glossary-1252.tbx", nullptr, {}, nullptr},
      {orderfiles::tFormat::TMX, "shape-header14b-crlf.tmx", nullptr, {}, nullptr},
      {orderfiles::tFormat::TMX, "memory-utf16le-crlf.tmx", nullptr, {}, nullptr},
      {orderfiles::tFormat::XLIFF, "envelope12.xlf", nullptr, {}, nullptr},
      {orderfiles::tFormat::XLIFF, "catalog-utf16be.xlf", nullptr, {}, nullptr},
      // empty elements with an end tag, values in single quotes, ">" as it
      // is (the TMX, the TBX) or as "&gt;" (the XLIFF)
      {orderfiles::tFormat::TBX, "form-spelled.tbx", nullptr, {}, nullptr},
      {orderfiles::tFormat::TMX, "form-spelled.tmx", nullptr, {}, nullptr},
      {orderfiles::tFormat::XLIFF, "form-spelled12.xlf", nullptr, {}, nullptr},
      // a catalogue converter's memory, the HTML of its messages escaped
      // in its segments, notes and props
      {orderfiles::tFormat::TMX, "shape-escaped-markup-po.tmx", nullptr, {}, nullptr},
  };
  return files;
}

// The order files, then the form files: a parameter's index in both.
const tsOrderFile& ServedFile(size_t i) {
  const size_t orders = orderfiles::OrderFiles().size();
  return i < orders ? orderfiles::OrderFiles()[i] : FormFiles()[i - orders];
}

// A client of the served document with its own document.
struct tsServedClient {
  tcDocument doc;
  tcClientIO io;
  tsServedClient() { io.AttachDoc(&doc); }
  ~tsServedClient() { io.DetachDoc(); }
  std::wstring Errors() const {
    std::wstring all;
    for (const std::wstring& e : io.GetLoadErrors()) all += e + L"\n";
    for (const std::wstring& e : io.GetSaveErrors()) all += e + L"\n";
    return all;
  }
};

// A client whose entries are read through its IO, as in its window.
struct tsListingClient : tsServedClient {
  tcCheckoutControllerIO gate{&doc, &io};
  ~tsListingClient() { doc.SetModifyGate(nullptr); }
};

// The file (by its index) and whether it is served as a database
// document (a SQLite file opened by the server's window) or as the file.
class InterchangeServer : public tcServedClientsTest, public ::testing::WithParamInterface<std::tuple<size_t, bool>> {
 protected:
  const tsOrderFile& File() const { return ServedFile(std::get<0>(GetParam())); }
  bool IsOrderFile() const { return std::get<0>(GetParam()) < orderfiles::OrderFiles().size(); }
  bool InDatabase() const { return std::get<1>(GetParam()); }

  void SetUp() override {
    if (InDatabase() && !HaveSQLite(m_dbDir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    tcServedClientsTest::SetUp();
    if (HasFatalFailure()) return;
    if (InDatabase()) {
      serverServices->hasAttrPrivileges = [](uint32_t, uint32_t, int) { return true; };
      tApp()->AppSetIO(&m_io);
      // What a client stored is saved as the program saves it: the
      // entries alone.
      serverServices->saveStoredEntriesOf = [this](const std::set<uint32_t>& ids, uint32_t client,
                                                      std::set<uint32_t>& refused) {
        return tSaveEntriesAlone(&m_io, ids, client, &refused) == 0;
      };
    }
    if (!IsOrderFile()) return;
    m_want = StartTags(testsupport::ReadFile(orderfiles::PathOf(File())));
    ASSERT_GE(m_want.size(), 10u);
  }
  void TearDown() override {
    if (IsSkipped() && !m_built) return;
    tcServedClientsTest::TearDown();
    if (InDatabase()) {
      tApp()->AppSetIO(nullptr);
      m_io.DetachDoc();
    }
  }
  // The served document: the file as opened, with the users ann and bob,
  // and cid, who may read and export it and change nothing; in a database,
  // stored there by ann and opened by her.
  void BuildDocument() override {
    m_built = true;
    SetupSettingsTBX(&m_store);
    tApp()->SetNoUserInteraction(true);
    tcDocument imported;
    tcDocument& doc = InDatabase() ? imported : m_doc;
    const bool read = orderfiles::Import(File(), doc);
    tApp()->SetNoUserInteraction(false);
    ASSERT_TRUE(read) << File().name;
    tcUserManager* users = doc.GetUserManager();
    while (users->GetNumUsers() > 0) users->PurgeUser(users->GetUser(0)->GetID());
    m_ann = users->AddUser(L"ann", L"pw");
    m_bob = users->AddUser(L"bob", L"pw");
    tcUser* cid = users->AddUser(L"cid", L"pw");
    for (int right : {PRIV_STRUCTURE, PRIV_USERMANAGEMENT, PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES})
      cid->RemovePrivilege(right);
    users->SetEnabled(true);
    if (!InDatabase()) return;
    tcODBC out;
    out.AttachDoc(&doc);
    out.SetAuthCredentials(L"ann", L"pw");
    const int exported = out.ExportDictionary(Source(), SExportOptions(), nullptr);
    out.DetachDoc();
    ASSERT_EQ(1, exported) << (out.GetNumSaveErrors() ? wxString(out.GetSaveError(0)) : wxString());
    ASSERT_TRUE(dbtest::OpenSession(m_io, m_doc, Source(), L"ann", L"pw"));
    bool invalidated = false, cancelled = false;
    ASSERT_TRUE(m_io.LoadAll(nullptr, false, nullptr, invalidated, cancelled));
    m_ann = m_doc.GetUserManager()->FindUserByName(L"ann");
    m_bob = m_doc.GetUserManager()->FindUserByName(L"bob");
  }
  std::wstring Source() const { return L"Driver=SQLite3;Database=" + m_dbDir.wpath() + L"/served.sqlite|ao_"; }

  // What a new session of the database reads written back (nothing for a
  // served file).
  std::optional<std::string> StoredWrittenBack() {
    if (!InDatabase()) return std::nullopt;
    tcDocument doc;
    tcODBC io;
    std::string xml;
    bool invalidated = false, cancelled = false;
    if (dbtest::OpenSession(io, doc, Source(), L"bob", L"pw") &&
        io.LoadAll(nullptr, false, nullptr, invalidated, cancelled))
      xml = WrittenBack(doc);
    io.DetachDoc();
    return xml;
  }

  // Opens the served document as user and loads every entry.
  void Open(tsServedClient& c, const wchar_t* user) {
    m_logons.push_back({user, L"pw"});
    ASSERT_EQ(1, c.io.OpenDatasource(L"http://127.0.0.1:" + std::to_wstring(m_port) + L"/jsonrpc/"));
    int percent = 0;
    ASSERT_EQ(0, c.io.LoadDictionary(percent)) << c.Errors();
    bool invalidated = false, cancelled = false;
    ASSERT_TRUE(c.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled)) << c.Errors();
    EXPECT_EQ(L"", c.Errors()) << "read whole";
  }

  // A TMX or an XLIFF lists the units inside its entries (the whole <tmx>,
  // each <file>), a TBX its concepts: a client opening it served (only the
  // entries' headers read, as the window opens it) lists the rows of the
  // file as opened, with the same texts in the same order, each section's
  // list as its window makes it (a concept by its headword, not the
  // server's label of its terms).
  void ExpectTheUnitsListedAsInTheFile(bool termbase) {
    if (termbase != (File().format == orderfiles::tFormat::TBX)) GTEST_SKIP() << (termbase ? "no termbase" : "a termbase");
    const auto listed = [](tcDocument& doc) {
      std::vector<std::wstring> rows;
      for (int s = 0; s < doc.GetNumSections(); ++s) {
        tcSectionModel model(&doc, doc.GetSection(s));
        model.List().RebuildRows();
        for (int i = 0; i < model.List().NumRows(); ++i) rows.push_back(model.List().Rows().GetRowValue(i));
      }
      return rows;
    };
    tcDocument file;
    tApp()->SetNoUserInteraction(true);
    const bool read = orderfiles::Import(File(), file);
    tApp()->SetNoUserInteraction(false);
    ASSERT_TRUE(read);
    const std::vector<std::wstring> ofFile = listed(file);
    ASSERT_FALSE(ofFile.empty());
    for (const wchar_t* user : {L"bob", L"cid"}) {
      SCOPED_TRACE(tToUTF8(user));
      tsListingClient c;
      m_logons.push_back({user, L"pw"});
      ASSERT_EQ(1, c.io.OpenDatasource(L"http://127.0.0.1:" + std::to_wstring(m_port) + L"/jsonrpc/"));
      int percent = 0;
      ASSERT_EQ(0, c.io.LoadDictionary(percent)) << c.Errors();
      ASSERT_GT(c.doc.GetNumSections(), 0);
      const tcLanguage* first = c.doc.GetSection(0);
      ASSERT_GT(first->GetNumEntries(), 0);
      ASSERT_FALSE(c.io.IsNodeLoaded(first->GetEntry(0))) << "the entries are read when the list is made";
      EXPECT_EQ(ofFile, listed(c.doc)) << tToUTF8(c.Errors());
      // Read whole, the entries list as they did.
      bool invalidated = false, cancelled = false;
      ASSERT_TRUE(c.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled)) << tToUTF8(c.Errors());
      EXPECT_EQ(ofFile, listed(c.doc)) << "read whole";
    }
  }

  // The document written back in the file's format, as the writer's text.
  std::string WrittenBack(const tcDocument& doc) const { return orderfiles::WrittenBack(File().format, doc); }
  // The file's bytes as a save in its format writes them.
  std::string FileBytes(const tcDocument& doc) const {
    const wchar_t* group = File().format == orderfiles::tFormat::TBX   ? L"/TBX"
                           : File().format == orderfiles::tFormat::TMX ? L"/TMX"
                                                                       : L"/XLIFF";
    return tEncodeXMLFile(WrittenBack(doc), tInterchangeFileForm(doc, group));
  }

  std::vector<tStartTag> m_want;
  testsupport::TempDir m_dbDir;
  dbtest::ScopedSettings m_settings;
  tsScopedStorageWindows m_storageWindows;
  tcODBC m_io;  // the served database document's, as the server's window has it
  bool m_built = false;
};

TEST_P(InterchangeServer, AttributesKeepTheirOrderBetweenServerAndClients) {
  const tsOrderFile& f = File();
  ExpectSameStartTags(m_want, WrittenBack(m_doc), "as served");
  tsServedClient ann, bob;
  ASSERT_NO_FATAL_FAILURE(Open(ann, L"ann"));
  ASSERT_NO_FATAL_FAILURE(Open(bob, L"bob"));
  ExpectSameStartTags(m_want, WrittenBack(bob.doc), "written back by a client");
  EXPECT_EQ(FileBytes(m_doc), FileBytes(bob.doc)) << "the file as a client saves it";

  // Bob saves an entry: in the termbase an element edited, in the texts an
  // entry with a node of another order as it is.
  tcNode* node = f.editedID ? orderfiles::NodeWithValue(bob.doc.GetDocumentRoot(), L"id", f.editedID)
                            : const_cast<tcNode*>(FirstOutOfTypeOrder(bob.doc.GetDocumentRoot()));
  ASSERT_TRUE(node) << "the element saved";
  tcEntry* entry = orderfiles::EntryOf(node);
  ASSERT_TRUE(entry);
  tcCheckout status;
  teChangedStatus changed = CHANGED_NONE;
  std::vector<tcEntry*> saved;
  // The file as the server stores it, the other client polls it, a new
  // session reads it and the database keeps it.
  auto expectEverywhere = [&](const std::vector<tStartTag>& want) {
    ExpectSameStartTags(want, WrittenBack(m_doc), "as the server stores it");
    ASSERT_TRUE(ann.io.PollForUpdates()) << ann.Errors();
    ExpectSameStartTags(want, WrittenBack(ann.doc), "as the other client polls it");
    tsServedClient later;
    ASSERT_NO_FATAL_FAILURE(Open(later, L"ann"));
    ExpectSameStartTags(want, WrittenBack(later.doc), "as a new session reads it");
    if (const std::optional<std::string> stored = StoredWrittenBack())
      ExpectSameStartTags(want, *stored, "as the database keeps it");
  };
  if (tDocIsGenericXML(&m_doc)) {
    // A translation memory's texts are read only at the server and in
    // every client: bob's check-out and his save of the entry are refused,
    // and the server, the other client, a new session and the database
    // keep the file as it was.
    EXPECT_FALSE(bob.io.RequestCheckout(entry, status, changed));
    entry->SetLemmaSign(entry->GetLemmaSignL() + L" (changed)");
    entry->SetChanged(true, false);
    EXPECT_NE(1, bob.io.Save(saved));
    EXPECT_TRUE(entry->HasChanged()) << "his change taken for saved";
    expectEverywhere(m_want);
    return;
  }
  ASSERT_TRUE(bob.io.RequestCheckout(entry, status, changed)) << bob.Errors();
  for (const auto& v : f.changes) ASSERT_TRUE(orderfiles::SetByFileName(node, v.first, v.second)) << tToUTF8(v.first);
  entry->SetChanged(true, false);
  ASSERT_EQ(1, bob.io.Save(saved)) << bob.Errors();
  const std::vector<tStartTag> edited = StartTags(WrittenBack(bob.doc));
  ASSERT_EQ(m_want.size(), edited.size());
  if (f.edited) {
    int found = 0;
    for (const tStartTag& t : edited) found += Shown(t) == f.edited;
    EXPECT_EQ(1, found) << f.edited << " as edited:\n" << WrittenBack(bob.doc);
  } else {
    ExpectSameStartTags(m_want, WrittenBack(bob.doc), "saved as it was");
  }
  expectEverywhere(edited);
}

// The ids of the node's values in its order.
std::vector<uint32_t> ValueOrder(const tcNode* n) {
  std::vector<uint32_t> ids;
  for (const tsAttrValue& v : n->GetAttributeValues()) ids.push_back(v.id);
  return ids;
}

// The root and the sections come with the document's construction data:
// their own values too keep an order other than their types'.
TEST_P(InterchangeServer, TheRootAndTheSectionsKeepTheirOrder) {
  int moved = 0;
  for (tcNode* n : {static_cast<tcNode*>(m_doc.GetDocumentRoot()), static_cast<tcNode*>(m_doc.GetSection(0))}) {
    if (n->GetAttributeValues().size() < 2) continue;
    // The first value set again goes last.
    const uint32_t first = n->GetAttributeValues().front().id;
    const std::string packed(n->GetStoredPacked(first)->view());
    n->RemoveAttribute(first);
    n->SetStoredPacked(first, packed);
    ASSERT_FALSE(InTypeOrder(*n));
    ++moved;
  }
  if (moved == 0) GTEST_SKIP() << "the file gives the root and the sections one value at most";
  tsServedClient ann;
  ASSERT_NO_FATAL_FAILURE(Open(ann, L"ann"));
  EXPECT_EQ(ValueOrder(m_doc.GetDocumentRoot()), ValueOrder(ann.doc.GetDocumentRoot()));
  EXPECT_EQ(ValueOrder(m_doc.GetSection(0)), ValueOrder(ann.doc.GetSection(0)));
}

// An older client sends an entry as its node record alone, every node's
// values in its type's order, the only one it knows: the server keeps the
// orders the entry's nodes held, and the next client reads them so,
// without a load error.
TEST_P(InterchangeServer, AnEntryAnOlderClientStoresKeepsItsOrders) {
  const tcNode* node = FirstOutOfTypeOrder(m_doc.GetDocumentRoot());
  ASSERT_TRUE(node);
  tcEntry* entry = orderfiles::EntryOf(const_cast<tcNode*>(node));
  ASSERT_TRUE(entry);
  const tsAttributeOrders held = tAttributeOrdersOf(*entry);
  wxMemoryOutputStream out;
  ASSERT_TRUE(tWriteNodeToStream(out, entry, true));
  std::vector<uint8_t> bytes(out.GetLength());
  out.CopyTo(bytes.data(), bytes.size());
  const std::string id = std::to_string(entry->GetID());
  const std::string sid = Logon("bob");
  const std::string session = "{\"authsessionid\":\"" + sid + "\"";
  // A translation memory's texts are read only, whoever sends them: the
  // check-out and the store are refused with the window's sentence, and
  // the entry stays as the file has it.
  const bool readOnly = tDocIsGenericXML(&m_doc);
  const tcPTree checkout = Result("io.RequestCheckout", session + ",\"ID\":\"" + id + "\"}");
  ASSERT_EQ(readOnly ? L"false" : L"true", checkout.get<std::wstring>(L"Succeeded"));
  if (readOnly) EXPECT_EQ(tEntryEditsRefusedText(&m_doc), checkout.get<std::wstring>(L"refused", L""));
  int status = 0;
  const tcPTree reply =
      PostRpc("io.SaveEntries", session + ",\"New\":[],\"Changed\":[{\"NodeID\":\"" + id + "\",\"NodeData\":\"" +
                                    tToUTF8(tBinToHex(bytes.data(), bytes.size())) + "\"}]}",
              &status);
  ASSERT_EQ(200, status);
  const tcPTree none;
  const tcPTree& result = reply.get_child(L"result", none);
  if (readOnly) {
    EXPECT_EQ(1u, result.get_child(L"Refused", none).size()) << "stored";
    EXPECT_EQ(tEntryEditsRefusedText(&m_doc), result.get<std::wstring>(L"refused", L""));
    EXPECT_EQ(node, FirstOutOfTypeOrder(m_doc.GetDocumentRoot())) << "the entry as the file has it";
    return;
  }
  EXPECT_EQ(0u, result.get_child(L"Refused", none).size()) << "stored";
  entry = tNodeCast<tcEntry>(m_doc.FindNodeInTree((uint32_t)std::stoul(id)));
  ASSERT_TRUE(entry);
  EXPECT_EQ(held, tAttributeOrdersOf(*entry)) << "stored with the orders the entry held";

  tsServedClient ann;
  ASSERT_NO_FATAL_FAILURE(Open(ann, L"ann"));
  tcNode* read = ann.doc.FindNodeInTree(entry->GetID());
  ASSERT_TRUE(read);
  EXPECT_EQ(held, tAttributeOrdersOf(*read)) << "read back with the orders the entry held";
  // Every start tag still has the attributes the file gave it.
  const std::vector<tStartTag> got = StartTags(WrittenBack(ann.doc));
  ASSERT_EQ(m_want.size(), got.size());
  for (size_t i = 0; i < got.size(); ++i) {
    auto a = m_want[i].second, b = got[i].second;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << "tag " << i << ": " << Shown(got[i]);
  }
}

TEST_P(InterchangeServer, AServedTranslationMemoryListsItsUnitsAsItsFileDoes) {
  ExpectTheUnitsListedAsInTheFile(false);
}

TEST_P(InterchangeServer, AServedTermbaseListsItsConceptsAsItsFileDoes) {
  ExpectTheUnitsListedAsInTheFile(true);
}

// The form files, opened by clients alone: the file comes back from each
// as the server writes it, byte for byte (encoding, byte order mark, line
// ends, declaration, prolog, root), and the server writes it in the form
// the file has.
class InterchangeServerForm : public InterchangeServer {};

TEST_P(InterchangeServerForm, AClientAloneWritesTheFileInItsForm) {
  const std::string served = FileBytes(m_doc);
  tsXMLFileForm file, written;
  ASSERT_TRUE(tReadXMLFileFormOfBytes(testsupport::ReadFile(orderfiles::PathOf(File())), file));
  ASSERT_TRUE(tReadXMLFileFormOfBytes(served, written));
  EXPECT_EQ(file.encoding, written.encoding);
  EXPECT_EQ(file.byteOrderMark, written.byteOrderMark);
  EXPECT_EQ(file.lineEnd, written.lineEnd);
  EXPECT_EQ(file.declaration, written.declaration);
  EXPECT_EQ(file.prolog, written.prolog);
  ASSERT_TRUE(file.prologRead && written.prologRead);
  for (const wchar_t* user : {L"bob", L"cid"}) {
    tsServedClient c;
    ASSERT_NO_FATAL_FAILURE(Open(c, user));
    EXPECT_EQ(m_doc.GetDocumentType(), c.doc.GetDocumentType()) << tToUTF8(user);
    EXPECT_EQ(served, FileBytes(c.doc)) << tToUTF8(user) << " writes the file back";
    EXPECT_FALSE(c.doc.m_bPropertiesChanged) << "no change of the client's";
  }
}

TEST_P(InterchangeServerForm, AServedTranslationMemoryListsItsUnitsAsItsFileDoes) {
  ExpectTheUnitsListedAsInTheFile(false);
}

TEST_P(InterchangeServerForm, AServedTermbaseListsItsConceptsAsItsFileDoes) {
  ExpectTheUnitsListedAsInTheFile(true);
}

std::string ParamName(const ::testing::TestParamInfo<std::tuple<size_t, bool>>& info) {
  std::string name = ServedFile(std::get<0>(info.param)).name;
  name = std::get<0>(info.param) < orderfiles::OrderFiles().size() ? name.substr(name.rfind('.') + 1) : name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name + (std::get<1>(info.param) ? "_sqlite" : "_file");
}

// An older client compares the stored form of an entry it asks for
// ("io.LoadEntry", not asking for the orders) with its own copy written as
// the node record alone: after logging on again (a difference where it
// changed the entry is "modified by someone else"), at a check-out after
// a missed update, and after a save whose answer was lost (a difference
// refuses the save). For an entry nobody changed whose nodes stand out of
// their types' order, the server hands such a client that record byte for
// byte, in "io.LoadEntry" and "io.LoadEntries" alike; a client that asks
// for the orders is handed them after it.
TEST_P(InterchangeServer, AnOlderClientFindsAnEntryNobodyChangedUnchanged) {
  const tcNode* node = FirstOutOfTypeOrder(m_doc.GetDocumentRoot());
  ASSERT_TRUE(node);
  const tcEntry* entry = orderfiles::EntryOf(const_cast<tcNode*>(node));
  ASSERT_TRUE(entry);
  // The older client's copy: the record, its nodes in their types' order.
  wxMemoryOutputStream out;
  ASSERT_TRUE(tWriteNodeToStream(out, entry, true));
  std::vector<uint8_t> bytes(out.GetLength());
  out.CopyTo(bytes.data(), bytes.size());
  const std::wstring record = tBinToHex(bytes.data(), bytes.size());
  std::wstring withOrders;
  ASSERT_TRUE(tWriteNodeToHex(entry, true, withOrders));
  ASSERT_NE(record, withOrders) << "the entry's orders add to its record";
  const std::string id = std::to_string(entry->GetID());
  const std::string session = "{\"authsessionid\":\"" + Logon("bob") + "\"";
  const struct {
    const char* peer;
    std::string asks;  // what the request adds
    const std::wstring& handed;
  } peers[] = {
      {"an older client", "", record},
      {"a client that reads the orders", ",\"AttributeOrders\":\"true\"", withOrders},
  };
  for (const auto& p : peers) {
    SCOPED_TRACE(p.peer);
    EXPECT_EQ(p.handed, Result("io.LoadEntry", session + ",\"entryid\":\"" + id + "\"" + p.asks + "}")
                            .get<std::wstring>(L"entry", L"(none)"));
    const tcPTree entries =
        Result("io.LoadEntries", session + ",\"entries\":[\"" + id + "\"]" + p.asks + "}").get_child(L"entries", {});
    EXPECT_EQ(p.handed, entries.get<std::wstring>(tcPTree::path_type(tFromUTF8(id), L'|'), L"(none)"));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, InterchangeServer,
                         ::testing::Combine(::testing::Range<size_t>(0, orderfiles::OrderFiles().size()),
                                            ::testing::Bool()),
                         ParamName);
INSTANTIATE_TEST_SUITE_P(Files, InterchangeServerForm,
                         ::testing::Combine(::testing::Range<size_t>(orderfiles::OrderFiles().size(),
                                                                     orderfiles::OrderFiles().size() +
                                                                         FormFiles().size()),
                                            ::testing::Bool()),
                         ParamName);

}  // namespace
