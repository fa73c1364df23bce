// A TBX file two tools wrote (one spells "é" as "&#233;"), read as a
// termbase and served to the program's own clients: ann may see every
// field, bob may not see the terms, cleo may not see the terms of the
// concepts' first language. The file's own spellings of its texts (the
// document's "SpellingsAsWritten"), which hold the terms as the file
// wrote them, go to ann's copy alone; bob's copy has the rest of the
// file's form, and his save of an entry leaves the owner's file spelt as
// it was read. A concept's headword, which the import keeps as its first
// term, reaches a copy only where that term does; the others hold the
// first term their user may see, and a save of theirs keeps the stored
// headword.
#include <string>
#include <vector>

#include "common/Privileges.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "editing/NodeMoves.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/JSON.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "import/TBXImporter.h"
#include "MixedToolsTBX.h"
#include "network/ClientFixture.h"
#include "network/ClientIO.h"
#include "network/FieldRights.h"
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
    ASSERT_NO_FATAL_FAILURE(privtest::ReadMixedToolsTBX(m_doc));
    tcUserManager* users = m_doc.GetUserManager();
    m_ann = users->AddUser(L"ann", L"pw");
    m_bob = users->AddUser(L"bob", L"pw");
    users->SetEnabled(true);
    // bob may not see the terms: every language's "Term".
    const tcDTD* dtd = m_doc.GetDTD();
    for (int i = 0; i < dtd->GetNumElements(); ++i)
      if (const tcAttribute* term = dtd->GetElement(i)->FindAttributeByName(L"Term"))
        m_bob->SetAttrPrivileges(dtd->GetElement(i)->GetID(), term->GetID(), 0);
    // cleo may not see the terms of the language the first concept is
    // headed in (its headword, the first term, stands in a line of it).
    m_cleo = users->AddUser(L"cleo", L"pw");
    const tcEntry* first = m_doc.GetSection(0)->GetEntry(0);
    ASSERT_NE(nullptr, first);
    for (const tcNode* line : first->GetChildren()) {
      const tcElement* e = line->GetElement();
      const tcAttribute* term = e ? e->FindAttributeByName(L"Term") : nullptr;
      if (!term || line->GetAttributeS(term) != first->GetLemmaSignL()) continue;
      m_cleo->SetAttrPrivileges(e->GetID(), term->GetID(), 0);
      m_headLanguage = e;
      break;
    }
    ASSERT_NE(nullptr, m_headLanguage) << "no line holds the headword as its term";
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
  // Every entry of the client's copy loaded.
  void LoadAll(tsClient& c) {
    for (int s = 0; s < c.doc.GetNumSections(); ++s)
      for (int i = 0; i < c.doc.GetSection(s)->GetNumEntries(); ++i) {
        bool invalidated = false;
        ASSERT_TRUE(c.io.LoadEntry(c.doc.GetSection(s)->GetEntry(i), invalidated));
      }
  }
  // The term of the concept's line of the element (none: the first line
  // holding a term of another element).
  static std::wstring TermOf(const tcEntry* concept, const tcElement* of, bool other = false) {
    for (const tcNode* line : concept->GetChildren()) {
      const tcElement* e = line->GetElement();
      const tcAttribute* term = e ? e->FindAttributeByName(L"Term") : nullptr;
      if (term && (e == of) != other && !line->GetAttributeS(term).empty()) return line->GetAttributeS(term);
    }
    return std::wstring();
  }
  tcUser* m_cleo = nullptr;
  const tcElement* m_headLanguage = nullptr;
  testsupport::TempDir m_dir;
  const std::string m_file = privtest::MixedToolsTBXPath();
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
    ASSERT_NO_FATAL_FAILURE(LoadAll(c));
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

// Each concept's headword in each copy, read whole, and in the JSON of it
// the server hands out: ann's as the server holds it; bob's empty (he may
// see no term) and left out of the JSON; cleo's the concept's term of the
// other language. Nobody but ann is handed a term of the headword's
// language anywhere in the entry.
TEST_F(TBXKeptRightsTest, AConceptsHeadwordReachesACopyOnlyWhereItsTermDoes) {
  const tcLanguage* served = m_doc.GetSection(0);
  ASSERT_EQ(3, served->GetNumEntries());
  for (const wchar_t* user : {L"ann", L"bob", L"cleo"}) {
    SCOPED_TRACE(tToUTF8(user));
    const std::wstring name = user;
    tsClient c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, user));
    ASSERT_NO_FATAL_FAILURE(LoadAll(c));
    const tcUser* u = m_doc.GetUserManager()->FindUserByName(name);
    ASSERT_NE(nullptr, u);
    std::string session;
    for (int i = 0; i < served->GetNumEntries(); ++i) {
      const tcEntry* concept = served->GetEntry(i);
      const std::wstring headword = concept->GetLemmaSignL();
      SCOPED_TRACE(tToUTF8(headword));
      ASSERT_EQ(TermOf(concept, m_headLanguage), headword) << "the import keeps the first term as the headword";
      const std::wstring expected = name == L"ann" ? headword : name == L"bob" ? L"" : TermOf(concept, m_headLanguage, true);
      ASSERT_FALSE(name == L"cleo" && expected.empty());
      const tcEntry* copy = tNodeCast<tcEntry>(c.doc.FindNodeInTree(concept->GetID()));
      ASSERT_NE(nullptr, copy);
      EXPECT_EQ(expected, copy->GetLemmaSignL());
      const std::wstring json = tGenerateJSON(concept, tcFieldLimits(&m_doc, u).LeaveOut());
      EXPECT_EQ(expected.empty() ? std::wstring::npos : json.find(L"\"LemmaSign\":\"" + expected + L"\""),
                json.find(L"\"LemmaSign\"")) << tToUTF8(json);
      if (name != L"ann") EXPECT_EQ(std::wstring::npos, json.find(headword)) << tToUTF8(json);
    }
  }
}

// bob changes a definition he may see, cleo the term she may see of the
// concept: each save keeps the concept's stored headword (not the empty
// one bob's copy holds, nor cleo's term that followed her edit), and the
// concept keeps its place under it; the hidden term stays as it was.
TEST_F(TBXKeptRightsTest, ASaveOfAClientWhoMayNotSeeTheHeadwordKeepsItStored) {
  tcEntry* concept = nullptr;
  tcLanguage* served = m_doc.GetSection(0);
  for (int i = 0; i < served->GetNumEntries() && !concept; ++i)
    if (served->GetEntry(i)->GetLemmaSignL() == L"breakfast caf\u00e9") concept = served->GetEntry(i);
  ASSERT_NE(nullptr, concept);
  const uint32_t id = concept->GetID();
  for (const wchar_t* user : {L"bob", L"cleo"}) {
    SCOPED_TRACE(tToUTF8(user));
    const bool bob = user == std::wstring(L"bob");
    tsClient c;
    ASSERT_NO_FATAL_FAILURE(Connect(c, user));
    tcEntry* copy = tNodeCast<tcEntry>(c.doc.FindNodeInTree(id));
    ASSERT_NE(nullptr, copy);
    bool invalidated = false;
    ASSERT_TRUE(c.io.LoadEntry(copy, invalidated));
    copy = tNodeCast<tcEntry>(c.doc.FindNodeInTree(id));
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    ASSERT_TRUE(c.io.RequestCheckout(copy, status, changed));
    std::wstring edited;
    if (bob) {
      std::vector<tcNode*> nodes;
      copy->GetAllDescendants(nodes);
      for (tcNode* n : nodes)
        if (n->IsClass(NODE_TEXTNODE) && static_cast<tcText*>(n)->GetTextW() == L"A caf\u00e9 that serves breakfast") {
          static_cast<tcText*>(n)->SetText(edited = L"A caf\u00e9 that serves breakfast all day");
        }
    } else {
      // Her term of the concept, and the headword her copy holds with it,
      // as an edit of the first term she sees makes it.
      for (tcNode* line : copy->GetChildren()) {
        const tcElement* e = line->GetElement();
        const tcAttribute* term = e ? e->FindAttributeByName(L"Term") : nullptr;
        if (!term || e == m_headLanguage || line->GetAttributeS(term).empty()) continue;
        line->SetAttributeS(term, edited = L"caf\u00e9 du petit matin");
        break;
      }
      ASSERT_EQ(L"caf\u00e9 du matin", copy->GetLemmaSignL());
      copy->SetLemmaSign(edited);
    }
    ASSERT_FALSE(edited.empty());
    copy->SetChanged(true, true);
    std::vector<tcEntry*> saved;
    ASSERT_EQ(1, c.io.Save(saved)) << ::testing::PrintToString(c.io.GetSaveErrors());
    concept = tNodeCast<tcEntry>(m_doc.FindNodeInTree(id));
    ASSERT_NE(nullptr, concept);
    EXPECT_EQ(L"breakfast caf\u00e9", concept->GetLemmaSignL());
    EXPECT_EQ(L"breakfast caf\u00e9", TermOf(concept, m_headLanguage));
    EXPECT_EQ(bob ? L"caf\u00e9 du matin" : edited, TermOf(concept, m_headLanguage, true));
    EXPECT_NE(std::wstring::npos, concept->GenerateXML(false, true).find(bob ? edited : L"breakfast")) << "saved";
    const std::vector<tcEntry*> listed = served->FindEntries(L"breakfast caf\u00e9");
    EXPECT_EQ(1u, listed.size());
    EXPECT_TRUE(!listed.empty() && listed[0] == concept) << "listed under its headword";
  }
}

// A concept's headword stays its term's spelling when that line no longer
// comes first (the tree's Move up, or a drag, leaves the headword as it
// was): for cleo, who may not see that term, it is withheld still: her
// JSON carries the first term she may see, her copy too, and the window
// labels the concept without it. ann, who sees every term, gets it.
TEST_F(TBXKeptRightsTest, AHeadwordIsWithheldWithItsTermWhereverItsLineMoves) {
  tcLanguage* served = m_doc.GetSection(0);
  tcEntry* concept = nullptr;
  for (int i = 0; i < served->GetNumEntries() && !concept; ++i)
    if (served->GetEntry(i)->GetLemmaSignL() == L"breakfast caf\u00e9") concept = served->GetEntry(i);
  ASSERT_NE(nullptr, concept);
  tcNode* head = nullptr;
  tcNode* other = nullptr;
  for (tcNode* line : concept->GetChildren()) {
    const tcElement* e = line->GetElement();
    const tcAttribute* term = e ? e->FindAttributeByName(L"Term") : nullptr;
    if (!term || line->GetAttributeS(term).empty()) continue;
    if (e == m_headLanguage && !head) head = line;
    if (e != m_headLanguage && !other) other = line;
  }
  ASSERT_TRUE(head && other);
  tcUserManager* users = m_doc.GetUserManager();
  ASSERT_TRUE(users->Logon(L"ann", L"pw"));
  while (other->FindOurIndex() > head->FindOurIndex())
    ASSERT_TRUE(tNodeCmdMove(nullptr, &m_doc, other, true)) << "the tree's Move up refused";
  users->Logoff();
  ASSERT_EQ(L"breakfast caf\u00e9", concept->GetLemmaSignL());
  ASSERT_NE(concept->GetLemmaSignL(), tFirstTermOf(concept)) << "the moved line comes first";
  const std::wstring hers = TermOf(concept, m_headLanguage, true);
  const std::wstring spelled = L"\"LemmaSign\":\"breakfast caf\u00e9\"";
  const std::wstring json = tGenerateJSON(concept, tcFieldLimits(&m_doc, m_cleo).LeaveOut());
  EXPECT_EQ(std::wstring::npos, json.find(spelled)) << tToUTF8(json).substr(0, 300);
  EXPECT_NE(std::wstring::npos, json.find(L"\"LemmaSign\":\"" + hers + L"\""));
  EXPECT_NE(std::wstring::npos, tGenerateJSON(concept, tcFieldLimits(&m_doc, m_ann).LeaveOut()).find(spelled));
  tsClient c;
  ASSERT_NO_FATAL_FAILURE(Connect(c, L"cleo"));
  ASSERT_NO_FATAL_FAILURE(LoadAll(c));
  const tcEntry* copy = tNodeCast<tcEntry>(c.doc.FindNodeInTree(concept->GetID()));
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(hers, copy->GetLemmaSignL());
  ASSERT_TRUE(users->Logon(L"cleo", L"pw"));
  const std::wstring label = tHeadwordLabelForUser(concept);
  const std::wstring shown = tHeadwordShownToUser(concept);
  users->Logoff();
  EXPECT_EQ(std::wstring::npos, label.find(L"breakfast")) << tToUTF8(label);
  EXPECT_EQ(L"", shown);
}

}  // namespace tbxkeptrights
