// A conversion of entries by the scripts of a folder, as a terminologist
// runs it on a termbase: converted in place, the entry shows its new text in
// the list, the tree and the attribute pane at once, the document counts as
// changed and closing it asks to save; converted beside the originals, the
// new entries are in the list at once.
#include "DailyFixture.h"
#include "common/PreferenceStore.h"
#include "common/ui/TextCtrl.h"
#include "editing/ui/AttrPanes.h"
#include "fendcore/base/Files.h"
#include "fendcore/props/Properties.h"
#include "section/ui/SectionMenus.h"

namespace daily {
namespace {

class ConversionTest : public DailyFixture {
 protected:
  void SetUp() override {
    DailyFixture::SetUp();
    // One pass: a bearing becomes a bushing.
    ASSERT_TRUE(tEnsureFolderTreeExists(tFromUTF8(m_dir.file("scripts"))));
    testsupport::WriteFile(m_dir.file("scripts/bearing.regex"), "bearing\tbushing\n");
    tcProperties* prefs = tPreferenceStore();
    prefs->SetString(L"/Custom/XSLT", L"ScriptFolder", tFromUTF8(m_dir.file("scripts")));
  }
  void TearDown() override {
    tcProperties* prefs = tPreferenceStore();
    prefs->SetString(L"/Custom/XSLT", L"ScriptFolder", L"");
    prefs->SetBool(L"/Custom/XSLT", L"KeepOriginal", true);
    prefs->SetBool(L"/Custom/XSLT", L"KeepAllPasses", true);
    DailyFixture::TearDown();
  }
  void Convert(const wchar_t* scope, bool keepOriginal) {
    tPreferenceStore()->SetBool(L"/Custom/XSLT", L"KeepOriginal", keepOriginal);
    tPreferenceStore()->SetBool(L"/Custom/XSLT", L"KeepAllPasses", false);
    ASSERT_TRUE(Window()->ApplyActionToEntries({L"XMLtoXMLMultipass", scope}));
    Settle();
  }
  // The F1 values shown, one a line.
  std::string PaneValues() {
    std::string out;
    for (const tsAttrControl& r : tShownAttributePane(Window())->GetRows())
      if (r.pText) out += r.pText->GetValue().utf8_string() + "\n";
    return out;
  }
};

TEST_F(ConversionTest, AnEntryConvertedInPlaceShowsItsNewTextAndTheDocumentIsChanged) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ClickRow(RowOf(L"acoustic bearing"));
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_FALSE(doc->IsDirty());
  const size_t treeRows = TreeLabels().size();
  ASSERT_GT(treeRows, 2u);
  ASSERT_NE(PaneValues().find("acoustic bearing\n"), std::string::npos) << PaneValues();

  Convert(L"selected", false);
  EXPECT_TRUE(doc->IsDirty());
  EXPECT_EQ(RowOf(L"acoustic bearing"), -1) << Joined(Column());
  const long row = RowOf(L"acoustic bushing");
  EXPECT_GE(row, 0) << Joined(Column());
  EXPECT_EQ(SelectedRow(), row);
  const std::string tree = Joined(TreeLabels());
  EXPECT_EQ(TreeLabels().size(), treeRows) << tree;
  EXPECT_NE(tree.find("acoustic bushing"), std::string::npos) << tree;
  EXPECT_EQ(tree.find("acoustic bearing"), std::string::npos) << tree;
  EXPECT_NE(PaneValues().find("acoustic bushing\n"), std::string::npos) << PaneValues();
  EXPECT_EQ(PaneValues().find("acoustic bearing"), std::string::npos) << PaneValues();
  uitest::Screenshot(frame, "daily-conversion-in-place.png", 300);

  // Closing asks to save: cancelled, the document stays open and changed.
  tApp()->SetNoUserInteraction(false);
  services->messages->answers = {wxCANCEL};
  Menu(frameid::kFileClose);
  tApp()->SetNoUserInteraction(true);
  EXPECT_NE(Told().find("There are unsaved changes"), std::string::npos) << Told();
  EXPECT_EQ(tApp()->GetCurrentDoc(), doc);
  EXPECT_TRUE(doc->IsDirty());
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

TEST_F(ConversionTest, EntriesAConversionAddsAreListedAtOnce) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ClickRow(RowOf(L"acoustic bearing"));
  const size_t before = Column().size();
  // Every concept gets its converted copy beside it.
  Convert(L"all", true);
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
  EXPECT_EQ(Column().size(), 2 * before);
  EXPECT_GE(RowOf(L"acoustic bushing"), 0) << Joined(Column());
  EXPECT_GE(RowOf(L"acoustic bearing"), 0) << Joined(Column());
  EXPECT_NE(Window()->Model().Selection().SelectedEntry(), nullptr);
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

}  // namespace
}  // namespace daily
