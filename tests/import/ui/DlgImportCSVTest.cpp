// The CSV import dialog on a real display: source names from the document,
// adding and removing columns, the per-column flag, CSV mode greying its
// controls, and the column defaults written on OK and read by the next
// dialog.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/init.h>
#include <wx/listctrl.h>

#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "import/CSVColumns.h"
#include "import/ui/DlgImportCSV.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

class DlgImportCSVTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string p = std::string(NOMYRA_SOURCE_DIR) + "/Data/Nomyra/Languages/English.lang";
    g_LocEngine.LoadLocStrings(std::wstring(p.begin(), p.end()), true, true);
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"t");
  }
  testsupport::TempDir home;
  testsupport::ScopedEnv envHome{"HOME", home.path()};
  testsupport::ScopedEnv envConfig{"XDG_CONFIG_HOME", home.path() + "/config"};
  tcDocument doc;
};

void Click(wxButton* b) {
  wxCommandEvent e(wxEVT_BUTTON, b->GetId());
  e.SetEventObject(b);
  b->GetEventHandler()->ProcessEvent(e);
}

TEST_F(DlgImportCSVTest, ColumnsAreAddedRemovedAndRenumbered) {
  CDlgImportCSV dlg(nullptr, &doc);
  const std::vector<std::wstring>& src = dlg.GetSourceNames();
  ASSERT_GE(src.size(), 3u);
  EXPECT_EQ(L"(nothing)", src[0]);
  EXPECT_EQ(L"{Entry ID}", src[1]);
  EXPECT_EQ(L"Lemma::LemmaSign", src[2]);
  EXPECT_EQ((int)src.size(), dlg.GetSourceList()->GetItemCount());
  EXPECT_EQ(0, dlg.GetFieldsList()->GetItemCount());

  Click(dlg.GetAddButton());
  EXPECT_EQ(0, dlg.GetFieldsList()->GetItemCount()) << "nothing selected, nothing added";
  dlg.GetSourceList()->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  Click(dlg.GetAddButton());
  Click(dlg.GetAddButton());
  dlg.AppendColumn(src[1]);
  ASSERT_EQ(3u, dlg.m_Settings.aColumns.size());
  EXPECT_EQ(L"Lemma::LemmaSign", dlg.m_Settings.aColumns[1].sField);
  dlg.DoFieldRemove(0);
  ASSERT_EQ(2, dlg.GetFieldsList()->GetItemCount());
  EXPECT_EQ("1", dlg.GetFieldsList()->GetItemText(0, 1));
  EXPECT_EQ("2", dlg.GetFieldsList()->GetItemText(1, 1));

  dlg.SetColumnFlag(0, 1);
  EXPECT_EQ("Lemma::LemmaSign [Always create children: On]", dlg.GetFieldsList()->GetItemText(0, 0));
  EXPECT_EQ(L"?", dlg.GetFieldListStringHelper(5));
}

TEST_F(DlgImportCSVTest, WordListModeGreysTheCSVControls) {
  CDlgImportCSV dlg(nullptr, &doc);
  EXPECT_TRUE(dlg.m_Settings.bSplitIntoFields);
  for (wxWindow* w : dlg.GetCSVControls()) EXPECT_TRUE(w->IsEnabled());
  dlg.GetCSVEnableBox()->SetValue(false);
  wxCommandEvent e(wxEVT_CHECKBOX, dlg.GetCSVEnableBox()->GetId());
  e.SetInt(0);
  e.SetEventObject(dlg.GetCSVEnableBox());
  dlg.GetCSVEnableBox()->GetEventHandler()->ProcessEvent(e);
  EXPECT_FALSE(dlg.m_Settings.bSplitIntoFields);
  for (wxWindow* w : dlg.GetCSVControls()) EXPECT_FALSE(w->IsEnabled());
  EXPECT_TRUE(dlg.GetCSVEnableBox()->IsEnabled());
}

TEST_F(DlgImportCSVTest, DefaultsSurviveToTheNextDialogWithoutFlags) {
  {
    CDlgImportCSV dlg(nullptr, &doc);
    dlg.AppendColumn(L"Lemma::LemmaSign");
    dlg.AppendColumn(L"Lemma::POS");
    dlg.SetColumnFlag(1, 1);
    dlg.OnOK();
  }
  std::wstring path = tCSVDefaultsWritePath();
  std::string file = testsupport::ReadFile(std::string(path.begin(), path.end()));
  EXPECT_EQ("Lemma::LemmaSign\nLemma::POS\n", file);
  CDlgImportCSV next(nullptr, &doc);
  ASSERT_EQ(2u, next.m_Settings.aColumns.size());
  EXPECT_EQ(0, next.m_Settings.aColumns[1].nFlag);
  EXPECT_EQ("Lemma::POS", next.GetFieldsList()->GetItemText(1, 0));
}

}  // namespace
