// The administration window on the sample termbase: opened from Tools, its
// controls, an analysis and a repair of a damaged entry, the switches, and
// the saved report; photographed with the main window hidden.
#include "frame/ui/FrameTestFixture.h"

#include <wx/button.h>
#include <wx/checkbox.h>

#include "common/CommandIds.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "frame/ui/DlgAdmin.h"
#include "support/WxTestEnvironment.h"
#include "fendcore/app/AppContext.h"

namespace {

using namespace frameid;

class DlgAdminTest : public FrameTestFixture {
 protected:
  void Command(int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    frame->GetEventHandler()->ProcessEvent(e);
  }
  void Click(int id, int value = 0) {
    wxWindow* w = admin->FindWindow(id);
    ASSERT_NE(nullptr, w) << id;
    wxCommandEvent e(dynamic_cast<wxCheckBox*>(w) ? wxEVT_CHECKBOX : wxEVT_BUTTON, id);
    e.SetEventObject(w);
    e.SetInt(value);
    w->GetEventHandler()->ProcessEvent(e);
  }
  CDlgAdmin* admin = nullptr;
};

TEST_F(DlgAdminTest, AnalysesRepairsAndSavesItsReport) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
  Command(kToolsAdministration);
  admin = dynamic_cast<CDlgAdmin*>(frame->ToolWindows().GetAdminDialog());
  ASSERT_NE(nullptr, admin);
  for (int id : {AdminId(ID_ADMIN_ANALYSE), AdminId(ID_ADMIN_REPAIR), AdminId(ID_ADMIN_SAVE_REPORT), AdminId(ID_ADMIN_INFO),
                 AdminId(ID_ADMIN_OPTIMISE),
                 AdminId(ID_ADMIN_HELP), AdminId(ID_ADMIN_SHOW_IDS), AdminId(ID_ADMIN_ADVANCED)})
    EXPECT_NE(nullptr, admin->FindWindow(id)) << id;
  EXPECT_FALSE(admin->FindWindow(AdminId(ID_ADMIN_OPTIMISE))->IsEnabled());  // a file: nothing to optimise

  // Saving before any analysis, and repairing, say there is nothing.
  Click(AdminId(ID_ADMIN_SAVE_REPORT));
  Click(AdminId(ID_ADMIN_REPAIR));
  ASSERT_EQ(2u, services->messages->shown.size());
  EXPECT_EQ(g_LocEngine.FindTranslation("ADMIN_NO_RESULTS"), services->messages->shown[0].text);
  EXPECT_EQ(g_LocEngine.FindTranslation("ADMIN_MUST_ANALYSE"), services->messages->shown[1].text);

  // Two entries sharing an ID.
  tcLanguage* s = tApp()->GetCurrentDoc()->GetSection(0);
  ASSERT_GE(s->GetNumEntries(), 2);
  tcEntry* a = s->GetEntry(0);
  tcEntry* b = s->GetEntry(1);
  testsupport::ForceNodeID(b, a->GetID());
  Click(AdminId(ID_ADMIN_ANALYSE));
  EXPECT_EQ(1, admin->GetPages().TotalErrors());
  frame->Hide();
  admin->SetSize(900, 500);
  uitest::Screenshot(admin, "admin_analysis.png", 2500);

  Click(AdminId(ID_ADMIN_REPAIR));
  EXPECT_TRUE(admin->GetPages().IsRepaired());
  EXPECT_NE(a->GetID(), b->GetID());
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
  uitest::Screenshot(admin, "admin_repair.png", 3000);

  const std::wstring path = m_dir.wpath() + L"/report.html";
  services->files->answers.push_back(path);
  Click(AdminId(ID_ADMIN_SAVE_REPORT));
  EXPECT_EQ(admin->GetPages().Report(), testsupport::ReadFile(tToUTF8(path)));

  // The switches, and both off once the window goes.
  const bool ids = g_DebugSwitches.bShowIDs;
  Click(AdminId(ID_ADMIN_SHOW_IDS), 1);
  Click(AdminId(ID_ADMIN_ADVANCED), 1);
  EXPECT_NE(ids, g_DebugSwitches.bShowIDs);
  EXPECT_TRUE(tApp()->Switches().bAdminFeaturesEnabled);
  frame->Show();
  Command(kEditFind);  // closes the administration window
  EXPECT_EQ(nullptr, frame->ToolWindows().GetAdminDialog());
  EXPECT_TRUE(uitest::PumpUntil([] { return !tApp()->Switches().bAdminFeaturesEnabled; }, 30000)) << "the window was not destroyed";
  EXPECT_FALSE(g_DebugSwitches.bShowIDs);
}

}  // namespace
