// A translation memory served by the document server, opened in the main
// window of a client by ann, who holds every right: its texts are read only
// there as in the server's window (no command that adds, duplicates or
// deletes an entry is offered), and what the window lets her do reaches
// the server as no change. The same document served as a dictionary offers
// them.
#include "network/ui/ServedWindowFixture.h"

#include "common/CommandIds.h"
#include "common/DocumentHelpers.h"
#include "common/Privileges.h"
#include "frame/io/OrderFiles.h"
#include "support/WxTestEnvironment.h"

#include <wx/menu.h>

namespace {

using namespace frameid;

const auto* const g_envServedMemoryTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

class ServedMemoryTest : public tcServedWindowTest {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    tApp()->SetNoUserInteraction(true);
    const bool read = orderfiles::Import({orderfiles::tFormat::TMX, "shape-header14b-crlf.tmx", nullptr, {}, nullptr},
                                         m_served);
    tApp()->SetNoUserInteraction(false);
    ASSERT_TRUE(read);
    ASSERT_TRUE(tDocIsTMX(&m_served));
    tcUserManager* users = m_served.GetUserManager();
    while (users->GetNumUsers() > 0) users->PurgeUser(users->GetUser(0)->GetID());
    users->AddUser(L"ann", L"pw");
    users->SetEnabled(true);
    m_served.ClearDirty();
    Serve(&m_served);
  }
  bool Enabled(int id) { return frame->GetMenuBar()->IsEnabled(id); }
  // Opens the served document in the window as ann.
  tcDocument* Open() {
    frame->Documents().OpenDocument(L"ann:pw?" + Source(), true, true);
    tcDocument* doc = tApp()->GetCurrentDoc();
    EXPECT_NE(nullptr, doc) << "the served document did not open";
    EXPECT_TRUE(uitest::PumpUntil([&] { return !frame->Documents().IsSetupPending(); }, 20000))
        << "the window's setup did not end";
    return doc;
  }

  tcDocument m_served;
};

TEST_F(ServedMemoryTest, AClientsWindowKeepsAServedMemoryReadOnly) {
  tcDocument* doc = Open();
  ASSERT_NE(nullptr, doc);
  EXPECT_TRUE(tDocIsTMX(doc));
  EXPECT_EQ(L"Read only: TMX texts are shown as they are.", tEntryEditsRefusedText(doc));
  uitest::Screenshot(frame, "served-memory-client.png");
  for (int id : {kEntryNew, kEntryDuplicate, kEntryDelete, kEntryDeleteTagged})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_FALSE(doc->IsDirty());
  doc->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());

  // Served as the dictionary it would be, the window offers them.
  m_served.SetDocumentType(L"");
  doc = Open();
  ASSERT_NE(nullptr, doc);
  EXPECT_TRUE(tCanAddEntries(doc));
  EXPECT_TRUE(Enabled(kEntryNew));
}

}  // namespace
