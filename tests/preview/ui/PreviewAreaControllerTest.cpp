// The preview area controller without a view: its bridge, quick links and
// toolbar slots.
#include <gtest/gtest.h>

#include <string>

#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "preview/ui/PreviewAreaController.h"

namespace {

TEST(PreviewAreaController, BridgeAndQuickLinksLiveBetweenInitAndDestroy) {
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"Area");
  tcLanguage* section = doc.GetDictionary()->AddLanguage(L"en");
  section->SetStoredValue(4, L"a=A|b=B||c=C");

  CPreviewAreaController area;
  EXPECT_FALSE(area.BlockUpdates());
  EXPECT_EQ(area.GetEditController(), nullptr);
  tsPreviewToolbarSlots early = area.ToolbarSlots();
  early.bold();  // no bridge yet: nothing happens

  area.Init(&doc, section, nullptr);
  ASSERT_NE(area.GetEditController(), nullptr);
  EXPECT_FALSE(area.GetEditController()->IsStarted()) << "it starts with a page written for editing";
  area.SetEditing(true);
  area.DocumentLoaded();
  EXPECT_TRUE(area.GetEditController()->IsStarted());
  EXPECT_FALSE(area.BlockUpdates());
  EXPECT_EQ(area.GetNumQuicklinks(), 2u);
  std::string bar;
  area.AppendAlphabetQuicklinksHTML(bar, 900, false);
  EXPECT_NE(bar.find("plov://A:B/"), std::string::npos) << bar;
  EXPECT_EQ(bar.find("plov://A:C/"), std::string::npos) << bar;
  section->SetStoredValue(4, L"x=X");
  area.ReloadAlphabetQuicklinks();
  EXPECT_EQ(area.GetNumQuicklinks(), 1u);

  // Twice in a row: the bridge stays stopped, nothing fails.
  area.ClearAllObjects();
  area.ClearAllObjects();
  EXPECT_FALSE(area.GetEditController()->IsStarted());
  EXPECT_TRUE(area.GetEntryWidgets(1).empty());

  area.Destroy();
  EXPECT_FALSE(area.BlockUpdates());
  EXPECT_EQ(area.GetEditController(), nullptr);
}

TEST(PreviewAreaController, SlotsDoNothingOnceTheControllerIsGone) {
  tsPreviewToolbarSlots slots;
  {
    CPreviewAreaController area;
    slots = area.ToolbarSlots();
  }
  slots.bold();
  slots.search(L"x", 1);
  SUCCEED();
}

}  // namespace
