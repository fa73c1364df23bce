// A TBX file two tools wrote (one spells "é" as "&#233;"), read as a
// termbase and served to the program's own clients: ann may see every
// field, bob may not see the terms. The file's own spellings of its texts
// (the document's "SpellingsAsWritten"), which hold the terms as the file
// wrote them, go to ann's copy alone; bob's copy has the rest of the
// file's form, and his save of an entry leaves the owner's file spelt as
// it was read.
#include <string>
#include <vector>

#include "common/Privileges.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "import/TBXImporter.h"
#include "network/ClientFixture.h"
#include "network/ClientIO.h"
#include "support/TestSupport.h"
#include "support/TranslateToolkit.h"

namespace tbxkeptrights {

const wchar_t kTBX[] = L"/TBX";

// A client of the served document with its own copy, logged on.
struct tsClient {
  tcDocument doc;
  tcClientIO io;
  tsClient() { io.AttachDoc(&doc); }
  ~tsClient() { io.DetachDoc(); }
  std::wstring Form(const wchar_t* name) const { return doc.GetProperties()->GetValue(kTBX, name, L""); }
};

class TBXKeptRightsTest : public tcServedClientsTest {
 protected:
  void BuildDocument() override {
    tcTBXImporter io;
    io.AttachDoc(&m_doc);
    ASSERT_GT(io.OpenDatasource(tFromUTF8(m_file)), 0);
    int step = 0, r = 0;
    do r = io.LoadDictionary(step);
    while (r > 0);
    io.DetachDoc();
    ASSERT_EQ(0, r);
    tcUserManager* users = m_doc.GetUserManager();
    m_ann = users->AddUser(L"ann", L"pw");
    m_bob = users->AddUser(L"bob", L"pw");
    users->SetEnabled(true);
    // bob may not see the terms: every language's "Term".
    const tcDTD* dtd = m_doc.GetDTD();
    for (int i = 0; i < dtd->GetNumElements(); ++i)
      if (const tcAttribute* term = dtd->GetElement(i)->FindAttributeByName(L"Term"))
        m_bob->SetAttrPrivileges(dtd->GetElement(i)->GetID(), term->GetID(), 0);
  }
  std::wstring Source() const { return L"http://127.0.0.1:" + std::to_wstring(m_port) + L"/jsonrpc/"; }
  void Connect(tsClient& c, const wchar_t* user) {
    m_logons.push_back({user, L"pw"});
    ASSERT_EQ(1, c.io.OpenDatasource(Source()));
    int percent = 0;
    ASSERT_EQ(0, c.io.LoadDictionary(percent));
  }
  // The served document written to its file as the owner's save writes it:
  // the file's bytes.
  std::string OwnersFile(const char* name) {
    const std::string path = m_dir.path() + "/" + name + ".tbx";
    EXPECT_GT(OutputTBX(&m_doc, tFromUTF8(path)), 0);
    return testsupport::ReadFile(path);
  }
  testsupport::TempDir m_dir;
  const std::string m_file = std::string(NOMYRA_SOURCE_DIR) + "/tests/data/interchange/mixed-tools-basic.tbx";
};

TEST_F(TBXKeptRightsTest, TheFilesSpellingsGoOnlyToAClientWhoMaySeeEveryField) {
  const std::wstring spellings = m_doc.GetProperties()->GetValue(kTBX, L"SpellingsAsWritten", L"");
  ASSERT_NE(std::wstring::npos, spellings.find(L"breakfast caf&#233;")) << "the term as the file wrote it";
  const std::wstring encoding = m_doc.GetProperties()->GetValue(kTBX, L"XMLEncoding", L"");
  ASSERT_FALSE(encoding.empty());
  for (const wchar_t* user : {L"ann", L"bob"}) {
    SCOPED_TRACE(tToUTF8(user));
    const bool ann = user == std::wstring(L"ann");
    tsClient c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, user));
    EXPECT_EQ(ann ? spellings : L"", c.Form(L"SpellingsAsWritten"));
    EXPECT_EQ(encoding, c.Form(L"XMLEncoding"));
    // A copy without them writes no file of the whole: bob's may not,
    // for the fields hidden from him.
    EXPECT_EQ(ann ? L"" : loc::Tr("SAVE_AS_REFUSED_HIDDEN_FIELDS"),
              tWholeCopyRefusal(&c.doc, tSaveAsNoPrivilegeMessage(), teWholeCopy::SaveAs));
    if (!ann) continue;
    // ann's copy, read whole, writes the served file as the owner does.
    for (int s = 0; s < c.doc.GetNumSections(); ++s)
      for (int i = 0; i < c.doc.GetSection(s)->GetNumEntries(); ++i) {
        bool invalidated = false;
        ASSERT_TRUE(c.io.LoadEntry(c.doc.GetSection(s)->GetEntry(i), invalidated));
      }
    EXPECT_EQ(tGenerateTBX(m_doc), tGenerateTBX(c.doc));
  }
}

// bob changes a definition he may see and saves it: the owner's file then
// differs from the file read in that line alone, the hidden terms as the
// file spelt them; translate-toolkit reads it.
TEST_F(TBXKeptRightsTest, AClientWhoMayNotSeeTheTermsSavesAnEntryAndTheOwnersFileKeepsItsSpellings) {
  const std::string read = testsupport::ReadFile(m_file);
  ASSERT_TRUE(OwnersFile("unchanged") == read) << "written otherwise than read";
  tsClient bob;
  ASSERT_NO_FATAL_FAILURE(Connect(bob, L"bob"));
  tcText* definition = nullptr;
  tcEntry* entry = nullptr;
  for (int s = 0; s < bob.doc.GetNumSections() && !definition; ++s)
    for (int i = 0; i < bob.doc.GetSection(s)->GetNumEntries() && !definition; ++i) {
      tcEntry* e = bob.doc.GetSection(s)->GetEntry(i);
      bool invalidated = false;
      ASSERT_TRUE(bob.io.LoadEntry(e, invalidated));
      std::vector<tcNode*> nodes;
      e->GetAllDescendants(nodes);
      for (tcNode* n : nodes)
        if (n->IsClass(NODE_TEXTNODE) && static_cast<tcText*>(n)->GetTextW() == L"A caf\u00e9 that serves breakfast") {
          definition = static_cast<tcText*>(n);
          entry = e;
        }
    }
  ASSERT_NE(nullptr, definition) << "bob's copy has the definition";
  tcCheckout status;
  teChangedStatus changed = CHANGED_NONE;
  ASSERT_TRUE(bob.io.RequestCheckout(entry, status, changed));
  definition->SetText(L"A caf\u00e9 that serves breakfast all day");
  entry->SetChanged(true, true);
  std::vector<tcEntry*> saved;
  ASSERT_EQ(1, bob.io.Save(saved)) << ::testing::PrintToString(bob.io.GetSaveErrors());

  const std::string written = OwnersFile("saved");
  const auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= text.size()) {
      const size_t end = text.find('\n', at);
      out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return out;
  };
  const std::vector<std::string> before = lines(read), after = lines(written);
  ASSERT_EQ(before.size(), after.size());
  size_t differ = 0;
  for (size_t l = 0; l < before.size(); ++l)
    if (before[l] != after[l]) {
      ++differ;
      EXPECT_NE(std::string::npos, after[l].find("breakfast all day")) << before[l] << "\n became\n" << after[l];
    }
  EXPECT_EQ(1u, differ);
  EXPECT_NE(std::string::npos, written.find("breakfast caf&#233;")) << "the hidden term as the file spelt it";
  if (!testsupport::HaveTranslateToolkit()) NOMYRA_SKIP_WITHOUT("translate-toolkit");
  const std::string units = testsupport::TranslateToolkitUnits("tbx", m_dir.path() + "/saved.tbx");
  EXPECT_NE(std::string::npos, units.find("breakfast caf\u00e9")) << units;
  EXPECT_EQ(std::string::npos, units.find("Traceback")) << units;
}

}  // namespace tbxkeptrights
