// The section editor photographed on the sample termbase, into the build
// folder (screenshots/), for a look as a user sees it.
#include <gtest/gtest.h>

#include <wx/listctrl.h>

#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "frame/ui/FrameTestFixture.h"
#include "support/WxTestEnvironment.h"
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

}  // namespace
