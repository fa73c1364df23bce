// The importers' options dialog on a real display: the rows of one group,
// their values, and the edits written back on Apply.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "fendcore/props/Properties.h"
#include "import/ImportUIHooks.h"
#include "import/ui/DlgImportProperties.h"

namespace {

TEST(DlgImportProperties, ListsTheGroupAndWritesEditsBack) {
  tcProperties store;
  store.AddProperty(tTYPE_BOOL, L"/Importers/XML", L"AutoSort", L"ON", L"Sort new sections");
  store.AddProperty(tTYPE_STRING, L"/Importers/XML", L"StyleBetween", L",", L"Default 'between' value for styles");
  store.AddProperty(tTYPE_BOOL, L"/Importers/TBX", L"Other", L"OFF", L"Not in this group");
  {
    CDlgImportProperties dlg(nullptr, &store, L"XML Import Options", L"/Importers/XML", L"a note");
    EXPECT_EQ(dlg.GetTitle(), "XML Import Options");
    ASSERT_EQ(dlg.GetRows().size(), 2u);
    ASSERT_NE(dlg.GetRows()[0].check, nullptr);
    EXPECT_TRUE(dlg.GetRows()[0].check->GetValue());
    ASSERT_NE(dlg.GetRows()[1].text, nullptr);
    EXPECT_EQ(dlg.GetRows()[1].text->GetValue(), ",");
    dlg.GetRows()[0].check->SetValue(false);
    dlg.GetRows()[1].text->SetValue("; ");
    dlg.Apply();
  }
  EXPECT_FALSE(store.GetBool(L"/Importers/XML", L"AutoSort", true));
  EXPECT_EQ(store.GetString(L"/Importers/XML", L"StyleBetween", L""), L"; ");
  EXPECT_FALSE(store.GetBool(L"/Importers/TBX", L"Other", true));

  g_ImportUIHooks.pfnPropertiesDialog = nullptr;
  tInstallImportPropertiesDialog();
  EXPECT_EQ(g_ImportUIHooks.pfnPropertiesDialog, &tShowImportPropertiesDialog);
  g_ImportUIHooks.pfnPropertiesDialog = nullptr;
}

}  // namespace
