// Save As of a served document into a file, from the main window of a
// client on a loopback server: the copy takes no ID from the server, so
// bob, who may export but neither add nor edit entries (and whom the
// server refuses IDs), makes it as ann, who may do all, does, told
// nothing; the file holds every entry, and the document, now the file's,
// gives its new nodes IDs of its own.
#include "network/ui/ServedWindowFixture.h"

#include <set>

#include "fendcore/io/HalvorFile.h"
#include "common/CommandIds.h"
#include "fendcore/model/Node.h"
#include "frame/ui/DlgAdmin.h"
#include "network/DocServerMethods.h"
#include "network/ServerFrame.h"
#include "support/WxTestEnvironment.h"

namespace {

const auto* const g_envServedSaveAsTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

class ServedSaveAsTest : public tcServedWindowTest {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    m_served.CreateEmptyPlovDTD();
    m_served.CreateDoc(L"served");
    tcLanguage* a = m_served.GetDictionary()->AddLanguage(L"A");
    tcLanguage* b = m_served.GetDictionary()->AddLanguage(L"B");
    for (auto [section, headword] : {std::pair{a, L"apple"}, {a, L"pear"}, {a, L"plum"}, {b, L"berry"}}) {
      auto* e = static_cast<tcEntry*>(m_served.AllocateElementByID(4));
      e->SetLemmaSign(headword);
      // A text node, which a client reads under an ID of its own.
      e->AddChildLast(m_served.AllocateTextNodeWithValue(std::wstring(L"a note of ") + headword));
      section->InsertEntry(e);
    }
    tcUserManager* users = m_served.GetUserManager();
    users->AddUser(L"ann", L"pw");
    tcUser* bob = users->AddUser(L"bob", L"pw");
    for (int right : {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES, PRIV_STRUCTURE, PRIV_USERMANAGEMENT})
      bob->RemovePrivilege(right);
    bob->SetPrivilege(PRIV_EXPORT);
    users->SetEnabled(true);
    m_served.ClearDirty();
    Serve(&m_served);
  }

  tcDocument m_served;
};

// The headwords of every entry of the document, section by section.
std::multiset<std::wstring> Headwords(tcDocument& doc) {
  std::multiset<std::wstring> words;
  for (int s = 0; s < doc.GetNumSections(); ++s)
    for (int i = 0; i < doc.GetSection(s)->GetNumEntries(); ++i)
      words.insert(doc.GetSection(s)->GetEntry(i)->GetLemmaSignL());
  return words;
}

TEST_F(ServedSaveAsTest, AUserWhoMayExportCopiesTheServedDocumentIntoAFileWithoutTheServersIDs) {
  const std::multiset<std::wstring> served = Headwords(m_served);
  ASSERT_EQ(4u, served.size());
  for (const wchar_t* user : {L"bob", L"ann"}) {
    SCOPED_TRACE(tToUTF8(user));
    frame->Documents().OpenDocument(std::wstring(user) + L":pw?" + Source(), true, true);
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_NE(nullptr, doc) << "the served document did not open";
    ASSERT_TRUE(uitest::PumpUntil([&] { return !frame->Documents().IsSetupPending(); }, 20000))
        << "the window's setup did not end";
    const uint32_t servedNext = m_served.GetIDAssigner()->GetNextID();
    services->messages->shown.clear();
    const size_t warned = Warnings().size();
    const std::wstring copy = m_dir.wpath() + L"/" + user + L"-copy.nomyra";
    EXPECT_TRUE(frame->Documents().DoSaveAs(copy));
    EXPECT_EQ(services->messages->Texts(), std::vector<std::wstring>{});
    EXPECT_EQ(std::vector<std::wstring>(Warnings().begin() + warned, Warnings().end()), std::vector<std::wstring>{});
    EXPECT_EQ(servedNext, m_served.GetIDAssigner()->GetNextID()) << "the server handed out IDs for the copy";
    // The window's document is now the file's.
    ASSERT_EQ(doc, tApp()->GetCurrentDoc());
    EXPECT_EQ(copy, tApp()->GetCurrentIO()->GetDatasource());
    tcDocument read;
    std::wstring error;
    const std::string bytes = testsupport::ReadFile(tToUTF8(copy));
    ASSERT_TRUE(tHalvorFileRead(std::vector<uint8_t>(bytes.begin(), bytes.end()), read, error)) << tToUTF8(error);
    EXPECT_EQ(served, Headwords(read));
    // The text nodes read here under local IDs keep them in the file, and
    // the file's counter goes on below them, past every other node.
    for (int s = 0; s < read.GetNumSections(); ++s)
      for (int i = 0; i < read.GetSection(s)->GetNumEntries(); ++i) {
        const tcEntry* entry = read.GetSection(s)->GetEntry(i);
        ASSERT_EQ(1, entry->GetNumChildren());
        const uint32_t textID = entry->GetChild(0)->GetID();
        EXPECT_GT(textID, tcIDAssigner::kLastOutsideID) << "the text of " << tToUTF8(entry->GetLemmaSignL());
        ASSERT_NE(nullptr, doc->FindNodeByID(textID));
        EXPECT_EQ(static_cast<const tcText*>(entry->GetChild(0))->GetTextW(),
                  static_cast<const tcText*>(doc->FindNodeByID(textID))->GetTextW());
      }
    const uint32_t reopened = read.AssignID();
    EXPECT_NE(0u, reopened);
    EXPECT_LE(reopened, tcIDAssigner::kLastOutsideID) << "the reopened file's IDs are all but used up";
    EXPECT_EQ(nullptr, read.FindNodeByID(reopened));
    // Its new nodes take IDs of its own, past every node it holds; the
    // server is no longer asked.
    std::set<uint32_t> ids;
    for (int i = 0; i < 3; ++i) {
      tcText* t = doc->AllocateTextNode();
      ids.insert(t->GetID());
      EXPECT_EQ(t, doc->FindNodeByID(t->GetID()));
      doc->DeleteTreeFromMem(t);
    }
    EXPECT_EQ(3u, ids.size());
    EXPECT_EQ(0u, ids.count(0));
    EXPECT_LT(*ids.rbegin(), tcIDAssigner::kLastOutsideID) << "the file's IDs are all but used up";
    EXPECT_EQ(servedNext, m_served.GetIDAssigner()->GetNextID());
    doc->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

// The administration window's information page of a served document,
// opened from Tools by ann and by bob, who may neither add nor edit
// entries: each is shown the server's next node ID, which showing the page
// does not hand out, and is told nothing.
TEST_F(ServedSaveAsTest, TheInformationPageShowsTheServersNextIDWithoutTakingIt) {
  for (const wchar_t* user : {L"bob", L"ann"}) {
    SCOPED_TRACE(tToUTF8(user));
    frame->Documents().OpenDocument(std::wstring(user) + L":pw?" + Source(), true, true);
    ASSERT_NE(nullptr, tApp()->GetCurrentDoc()) << "the served document did not open";
    ASSERT_TRUE(uitest::PumpUntil([&] { return !frame->Documents().IsSetupPending(); }, 20000))
        << "the window's setup did not end";
    const uint32_t next = m_served.GetIDAssigner()->GetNextID();
    services->messages->shown.clear();
    wxCommandEvent open(wxEVT_MENU, frameid::kToolsAdministration);
    frame->GetEventHandler()->ProcessEvent(open);
    auto* admin = dynamic_cast<CDlgAdmin*>(frame->ToolWindows().GetAdminDialog());
    ASSERT_NE(nullptr, admin);
    wxWindow* info = admin->FindWindow(AdminId(ID_ADMIN_INFO));
    ASSERT_NE(nullptr, info);
    wxCommandEvent click(wxEVT_BUTTON, AdminId(ID_ADMIN_INFO));
    click.SetEventObject(info);
    info->GetEventHandler()->ProcessEvent(click);
    EXPECT_NE(std::string::npos, admin->GetPages().Report().find("<p>Next ID: " + std::to_string(next) + "</p>"))
        << admin->GetPages().Report();
    EXPECT_EQ(next, m_served.GetIDAssigner()->GetNextID()) << "showing the page took the server's next ID";
    for (const auto& m : services->messages->shown) ADD_FAILURE() << tToUTF8(m.text);
    frame->Hide();
    admin->SetSize(700, 360);
    uitest::Screenshot(admin, (tToUTF8(user) + "_served_information.png").c_str(), 2000);
    frame->Show();
    admin->Close(true);
    ASSERT_TRUE(uitest::PumpUntil([&] { return frame->ToolWindows().GetAdminDialog() == nullptr; }, 20000));
    tApp()->GetCurrentDoc()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

}  // namespace
