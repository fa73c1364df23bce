// The preview area controller without a real view: its bridge, quick links
// and the toolbar's find.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ui/HtmlProvider.h"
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
  area.OnBold();  // no bridge yet: nothing happens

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

// A view that counts the searches it is asked for.
class tcCountingView : public CHtmlProvider {
 public:
  tcCountingView() : CHtmlProvider(nullptr, nullptr, nullptr) {}
  void SetPage8(const std::string&) override {}
  void LoadPage(const std::wstring&) override {}
  void SetSize(int, int, int, int) override {}
  wxWindow* GetWindow() override { return nullptr; }
  bool FindInPage(const std::wstring& text, bool forward) override {
    searches.push_back(text + (forward ? L">" : L"<"));
    return true;
  }
  std::vector<std::wstring> searches;
};

// The toolbar's find commands reach the view with the text and the way.
TEST(PreviewAreaController, FindAsksTheViewWhileTheControllerHasOne) {
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"Area");
  tcLanguage* section = doc.GetDictionary()->AddLanguage(L"en");
  tcCountingView view;
  CPreviewAreaController area;
  area.OnSearch(L"w", 1);  // no view yet
  area.Init(&doc, section, &view);
  area.OnSearch(L"x", 1);
  area.OnSearch(L"y", 0);
  area.Destroy();
  area.OnSearch(L"z", 1);
  EXPECT_EQ((std::vector<std::wstring>{L"x>", L"y<"}), view.searches);
}

}  // namespace
