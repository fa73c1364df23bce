// A database document as its users meet it: a reader without rights sees
// the entry, the commands that would change it greyed and, where an edit
// would go, why not; an administrator's users dialog holds many users with
// their rights and field rights, each within the dialog. Pictures go to
// the build folder's "screenshots" ("rights-...").
#include <wx/checklst.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include <functional>

#include "../DialogLayout.h"
#include "DailyFixture.h"
#include "common/Privileges.h"
#include "fendcore/model/Users.h"
#include "frame/ui/TermbaseDialogs.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"

namespace daily {
extern std::string g_noWindowManager;
namespace {

class SharedRightsLookTest : public DailyFixture {
 protected:
  void SetUp() override {
    DailyFixture::SetUp();
    if (!dbtest::HaveSQLite(m_dir.wpath())) return;
    m_database = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/shared.sqlite|zv_";
    dbtest::ScopedSettings settings;
    ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(m_database));
  }
  void TearDown() override {
    if (tcDocument* doc = tApp()->GetCurrentDoc()) {
      doc->ClearDirty();
      frame->Documents().TryCloseCurrentDocument();
    }
    DailyFixture::TearDown();
  }
  std::wstring m_database;
};

// bob, without a right, opens the database document and selects an entry:
// the entry shows in the tree, the fields and the preview; New entry,
// Delete entry, Import and Export are greyed; the fields say why they take
// no typing; the status bar names him, and the title names the database
// without the password its data source was given ("rights-reader-window.png").
TEST_F(SharedRightsLookTest, AReaderSeesTheEntryAndWhyItCannotBeChanged) {
  if (m_database.empty()) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver");
  ASSERT_NO_FATAL_FAILURE(dbtest::SetLackingPrivileges(m_database, 2, L"100,200,300,301,302,400"));
  const std::wstring secret = L"Kx7-unshown";
  std::wstring withSecret = m_database;
  withSecret.insert(withSecret.find(L'|'), L";PWD=" + secret);
  OpenFile(L"bob:pw?odbc|" + withSecret);
  ASSERT_NE(Window(), nullptr);
  ClickRow(0);
  frame->Menus().UpdateMenuStates();
  uitest::Screenshot(frame, "rights-reader-window.png", 1500);
  EXPECT_EQ(frame->GetTitle().Find(secret), wxNOT_FOUND) << frame->GetTitle();
  EXPECT_NE(frame->GetTitle().Find("shared.sqlite"), wxNOT_FOUND) << frame->GetTitle();
  EXPECT_NE(Status(1).Find("bob"), wxNOT_FOUND) << Status(1);
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  for (int id : {frameid::kEntryNew, frameid::kEntryDelete}) {
    SCOPED_TRACE(id);
    ASSERT_NE(bar->FindItem(id), nullptr);
    EXPECT_FALSE(bar->IsEnabled(id));
  }
  EXPECT_FALSE(TreeLabels().empty()) << "the entry shows in the tree";
  const std::wstring why = tEntryEditsRefusedText(tApp()->GetCurrentDoc());
  ASSERT_FALSE(why.empty());
  std::vector<wxWindow*> all;
  std::function<void(wxWindow*)> collect = [&](wxWindow* w) {
    for (wxWindow* c : w->GetChildren()) {
      all.push_back(c);
      collect(c);
    }
  };
  collect(Window());
  bool told = false;
  for (wxWindow* w : all)
    if (auto* t = dynamic_cast<wxStaticText*>(w))
      if (t->IsShownOnScreen() && t->GetLabel().ToStdWstring().find(why) != std::wstring::npos) told = true;
  EXPECT_TRUE(told) << "nothing shown says why the fields take no typing: " << tToUTF8(why);
}

// Termbase > Users... of the database document, opened by its
// administrator, with forty users whose names and descriptions are as long
// as an organisation's: the list, the buttons and the rights of the
// selected user, field rights among them, each within the dialog and clear
// of each other, and every name shown whole ("rights-users-dialog.png").
TEST_F(SharedRightsLookTest, TheUsersDialogOfManyUsersShowsTheirRights) {
  if (m_database.empty()) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver");
  OpenFile(L"anna:secret?odbc|" + m_database);
  ASSERT_NE(Window(), nullptr);
  tcUserManager* users = tApp()->GetCurrentDoc()->GetUserManager();
  ASSERT_NE(users, nullptr);
  for (int i = 1; i <= 40; ++i) {
    tcUser* u = users->AddUser(L"translator.external-agency-" + std::to_wstring(i), L"pw");
    ASSERT_NE(u, nullptr);
    u->SetFullName(L"Maria-Magdalena Schmidt-Oberhauser " + std::to_wstring(i));
  }
  tcScopedServices real(WindowMessages());
  tApp()->SetNoUserInteraction(false);
  {
    uitest::ModalAnswers answers({[&](wxDialog* d) {
      CDlgUsers* dialog = dynamic_cast<CDlgUsers*>(d);
      ASSERT_NE(dialog, nullptr);
      CUsers* page = dialog->GetPage();
      // A translator far down the list, with a field he may not edit.
      page->SelectUser(30);
      wxCheckListBox* rights = page->GetPrivilegeList();
      int fieldLine = -1;
      for (size_t i = 0; i < page->GetLines().size() && fieldLine < 0; ++i)
        if (page->GetLines()[i].nElement) fieldLine = (int)i;
      ASSERT_GE(fieldLine, 0) << "no field rights listed";
      EXPECT_TRUE(rights->IsEnabled());
      EXPECT_TRUE(rights->IsChecked(fieldLine));
      Settle();
      uitest::Screenshot(d, "rights-users-dialog.png", 800);
      // The rights beside the list, wide enough to read.
      wxListCtrl* list = page->GetUserList();
      EXPECT_GE(rights->GetSize().x, 200) << "the rights have no room beside the list";
      EXPECT_FALSE(list->GetScreenRect().Intersects(rights->GetParent()->GetScreenRect()))
          << "the list and the rights overlap";
      // The names whole: cut at their common start they look alike.
      for (int c : {0, 1})
        for (long i = 0; i < list->GetItemCount(); ++i) {
          const wxString shown = list->GetItemText(i, c);
          EXPECT_LE(list->GetTextExtent(shown).x + 8, list->GetColumnWidth(c)) << "cut: " << shown;
        }
      ExpectOnTheDisplay(d, "the users dialog");
      EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(d)), "");
      d->EndModal(wxID_OK);
    }});
    Menu(frameid::kDatabaseUserManagement);
    EXPECT_EQ(answers.titles.size(), 1u) << Told();
  }
  tApp()->SetNoUserInteraction(true);
}

}  // namespace
}  // namespace daily
