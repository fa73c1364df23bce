// The section editor photographed on the sample termbase, into the build
// folder (screenshots/), for a look as a user sees it.
#include <gtest/gtest.h>

#include <wx/listctrl.h>

#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "frame/ui/FrameTestFixture.h"
#include "support/WxTestEnvironment.h"
#include "fendcore/styles/Styles.h"
#include "tools/StylesFile.h"
#include "tools/ui/SectionEditor.h"

namespace {

class ToolsScreenshotTest : public FrameTestFixture {};

TEST_F(ToolsScreenshotTest, SectionEditor) {
  frame->OpenDocument(sample, true, true);
  ASSERT_NE(g_pDoc, nullptr);
  g_pDoc->GetDictionary()->AddLanguage(L"French");
  g_pDoc->GetDictionary()->AddLanguage(L"German");
  frame->OnSectionsChanged();
  tApp()->SetNoUserInteraction(false);
  uitest::ModalAnswers modal({[](wxDialog* d) {
    if (auto* panel = dynamic_cast<CEditSections*>(d->GetChildren().GetFirst()->GetData()))
      panel->GetList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    uitest::Screenshot(d, "SectionEditor.png");
    d->EndModal(wxID_OK);
  }});
  tSectionEditor();
  EXPECT_EQ(modal.titles.size(), 1u);
  tApp()->SetNoUserInteraction(true);
  g_pDoc->ClearDirty();
}

// Styles saved to a file come back after a change: the colour returns and
// the window shows the document as before.
TEST_F(ToolsScreenshotTest, StylesSavedAndLoadedBack) {
  frame->OpenDocument(sample, true, true);
  ASSERT_NE(g_pDoc, nullptr);
  tcStyles* set = g_pDoc->GetStyleSet(0);  // the first set is updated in place
  ASSERT_NE(set, nullptr);
  tcStyle* style = nullptr;
  for (int i = 0; i < set->GetNumStyles() && !style; ++i)
    if (!set->GetStyle(i)->sColourF.empty()) style = set->GetStyle(i);
  if (!style) {
    style = set->GetStyle(0);
    style->sColourF = L"1F4E79";
  }
  ASSERT_NE(style, nullptr);
  const std::wstring colour = style->sColourF;
  const std::wstring file = m_dir.wpath() + L"/Styles.txt";
  services->files->answers.push_back(file);
  Tool_SaveStyles();
  style->sColourF = L"FF00FF";
  services->files->answers.push_back(file);
  Tool_LoadStyles();
  EXPECT_EQ(style->sColourF, colour);
  EXPECT_TRUE(g_pDoc->IsDirty());
  uitest::Screenshot(frame, "StylesLoadedBack.png");
  g_pDoc->ClearDirty();
}

}  // namespace
