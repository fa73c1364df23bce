// What the toolbars hold: icon sizes, tool tables and texts, enabled states
// and the sort-by items of TMX documents and termbases.
#include <gtest/gtest.h>

#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "common/CommandIds.h"
#include "common/CommandRegistry.h"
#include "frame/ToolbarPlan.h"

using namespace frameid;

TEST(ToolbarPlan, IconSizeFromWidthScaleAndPreference) {
  struct Case {
    int width;
    double scale;
    long preference;
    int icon, flag, slot;
    const wchar_t* folder;
  } cases[] = {
      {999, 1.0, 0, 16, 0, 20, L"Images/Toolbar/16/"},
      {1000, 1.0, 0, 16, 1, 20, L"Images/Toolbar/16/"},
      {800, 1.25, 0, 16, 1, 20, L"Images/Toolbar/16/"},
      {1500, 1.0, 0, 32, 1, 32, L"Images/Toolbar/32/"},
      {2000, 1.0, 16, 16, 0, 20, L"Images/Toolbar/16/"},   // the preference wins
      {640, 1.0, 32, 32, 0, 32, L"Images/Toolbar/32/"},    // large icons on a small screen
      {1500, 1.0, 24, 32, 1, 32, L"Images/Toolbar/32/"},   // other values: automatic
  };
  for (const Case& c : cases) {
    const tsToolbarIconSizing s = tToolbarIconSizing(c.width, c.scale, c.preference);
    EXPECT_EQ(c.icon, s.iconSize) << c.width << " " << c.preference;
    EXPECT_EQ(c.flag, s.largeIconFlag) << c.width << " " << c.preference;
    EXPECT_EQ(c.slot, s.toolBitmapSize) << c.width << " " << c.preference;
    EXPECT_EQ(c.folder, s.imageFolder) << c.width << " " << c.preference;
  }
}

// The main toolbar names the commands its tools run, in order; a separator
// is an empty name.
TEST(ToolbarPlan, MainToolbarNamesItsCommandsInOrder) {
  std::vector<std::string> names;
  int separators = 0;
  for (const std::string& t : tMainToolbarCommands()) {
    if (t.empty())
      ++separators;
    else
      names.push_back(t);
  }
  const std::vector<std::string> expected = {
      "file.save", "view.quick_settings", "window.refresh_document_status", "edit.restore", "edit.tag",
      "edit.tag.tag_allsections_clearalltags", "edit.paste_examples", "edit.bold", "edit.italics", "edit.underline",
      "edit.replace", "edit.multi_document_search", "view.zoom.default", "view.zoom.in", "view.zoom.out",
      "entry.first", "entry.previous", "entry.next", "entry.last", "entry.new", "entry.delete", "entry.web_search",
      "database.full_statistics", "database.user_statistics", "database.error_check", "format.styles",
      "format.show_whitespace", "tools.options", "tools.character_information", "help.user_guide"};
  EXPECT_EQ(expected, names);
  EXPECT_EQ(12, separators);
  EXPECT_FALSE(tMainToolbarCommands().front().empty());
  EXPECT_FALSE(tMainToolbarCommands().back().empty());
}

// Every tool of the preview toolbar has an icon of the desktop theme to
// stand in for a missing image file, and a tooltip.
TEST(ToolbarPlan, EveryPreviewToolHasAThemeIconAndATooltip) {
  for (const tsToolDesc& t : tPreviewToolbarTools()) {
    if (t.kind == teToolKind::Separator || t.kind == teToolKind::Control) continue;
    EXPECT_FALSE(tToolThemeIconName(t.image).empty()) << tToUTF8(t.image);
    EXPECT_FALSE(tToolTooltip(t).empty()) << t.id;
  }
  EXPECT_EQ(tToolThemeIconName(L"NoSuchImage.png"), L"");
}

// A main tool's tooltip is its command's label without mnemonics, its label
// the command's tool label; a user without the rights the tool names sees
// the other texts.
TEST(ToolbarPlan, AMainToolsTextsComeFromItsCommand) {
  tsCommand replace;
  replace.labelKey = "MENU_EDIT_SEARCHANDREPLACE";
  replace.toolLabel = L"SHORT_REPLACE";
  replace.toolRights = kRightEditEntries;
  replace.toolTipWithout = L"MENU_EDIT_FIND";
  replace.toolLabelWithout = L"SHORT_FIND";
  EXPECT_EQ(tToolText(L"MENU_EDIT_FIND", teToolText::Menu), tToolTooltip(replace, 0));
  EXPECT_EQ(tToolText(L"SHORT_FIND", teToolText::Menu), tToolLabel(replace, kRightAddEntries));
  EXPECT_EQ(tToolText(L"MENU_EDIT_SEARCHANDREPLACE", teToolText::Menu), tToolTooltip(replace, kRightEditEntries));
  EXPECT_EQ(tToolText(L"SHORT_REPLACE", teToolText::Menu), tToolLabel(replace, kRightEditEntries | kRightExport));
  // Menu texts lose their mnemonics and accelerators.
  tsCommand save;
  save.labelKey = "MENU_FILE_SAVE";
  save.shortcut = L"Ctrl+S";
  const std::wstring tip = tToolTooltip(save, 0);
  EXPECT_FALSE(tip.empty());
  EXPECT_EQ(std::wstring::npos, tip.find(L'&'));
  EXPECT_EQ(std::wstring::npos, tip.find(L'\t'));
  // A text of its own stands; without a tool label the tool shows the label.
  tsCommand examples;
  examples.label = L"Paste Examples From Sarvio";
  EXPECT_EQ(L"Paste Examples From Sarvio", tToolTooltip(examples, kRightEditEntries));
  EXPECT_EQ(L"Paste Examples From Sarvio", tToolLabel(examples, 0));
  examples.toolLabel = L"Sarvio examples";
  EXPECT_EQ(L"Sarvio examples", tToolLabel(examples, 0));
  EXPECT_EQ(L"A&b", tToolText(L"A&b", teToolText::Literal));
}

TEST(ToolbarPlan, PreviewToolbarToolsAndEditMode) {
  using T = tePreviewTool;
  // The tools in order: 0 a separator, -1 the search box.
  std::vector<int> ids;
  for (const tsToolDesc& t : tPreviewToolbarTools()) ids.push_back(t.kind == teToolKind::Separator ? 0 : t.id);
  const auto id = [](T tool) { return tPreviewToolPlanId(tool); };
  EXPECT_EQ((std::vector<int>{id(T::Bold), id(T::Italics), id(T::Underline), id(T::Strikethrough), id(T::Superscript),
                              id(T::Subscript), 0, -1, id(T::FindPrevious), id(T::FindNext), 0, id(T::ShowTags)}),
            ids);
  // A descriptor's id names its tool; a separator's and the search box's none.
  for (int i = 0; i < kPreviewToolCount; ++i) {
    T tool = T::FindNext;
    ASSERT_TRUE(tPreviewToolOfPlanId(tPreviewToolPlanId(static_cast<T>(i)), tool)) << i;
    EXPECT_EQ(static_cast<T>(i), tool);
  }
  T none = T::Bold;
  for (int planId : {0, -1, kPreviewToolCount + 1}) EXPECT_FALSE(tPreviewToolOfPlanId(planId, none)) << planId;
  EXPECT_FALSE(tPreviewEditMode(true, false));
  EXPECT_TRUE(tPreviewEditMode(true, true));
  for (T tool : {T::Bold, T::Italics, T::Underline, T::Strikethrough, T::Superscript, T::Subscript, T::ShowTags}) {
    EXPECT_FALSE(tPreviewToolEnabled(tool, false)) << (int)tool;
    EXPECT_TRUE(tPreviewToolEnabled(tool, true)) << (int)tool;
  }
  EXPECT_TRUE(tPreviewToolEnabled(T::FindNext, false));
  EXPECT_TRUE(tPreviewToolEnabled(T::FindPrevious, false));
}

namespace {
// A TMX-like document: tu elements holding tuv elements with a language.
struct tsTMXFixture {
  tcDocument doc;
  tcElement *tu = nullptr, *tuv = nullptr;
  tcAttribute* lang = nullptr;
  explicit tsTMXFixture(const wchar_t* langName) {
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"tmx");
    tu = doc.GetDTD()->AddElement(L"tu");
    tuv = doc.GetDTD()->AddElement(L"tuv");
    if (langName) lang = tuv->AddAttribute(langName);
  }
  void AddUnit(std::initializer_list<const wchar_t*> languages) {
    tcNode* unit = doc.AllocateElement(tu);
    doc.GetDocumentRoot()->InsertChild(unit, doc.GetDocumentRoot()->GetNumChildren());
    for (const wchar_t* l : languages) {
      tcNode* variant = doc.AllocateElement(tuv);
      if (lang) variant->SetAttributeS(lang, l);
      unit->InsertChild(variant, unit->GetNumChildren());
    }
  }
};
}  // namespace

TEST(ToolbarPlan, TMXLanguagesDistinctInCharacterOrder) {
  tsTMXFixture f(L"xml:lang");
  f.AddUnit({L"en-GB", L"de-DE"});
  f.AddUnit({L"de-DE", L"Fr-FR", L"en-GB"});
  EXPECT_EQ((std::vector<std::wstring>{L"Fr-FR", L"de-DE", L"en-GB"}), tTMXSortLanguages(&f.doc));

  tsTMXFixture noLang(nullptr);
  noLang.AddUnit({L"x"});
  EXPECT_TRUE(tTMXSortLanguages(&noLang.doc).empty());
  tcDocument empty;
  empty.CreateDefaultPlovDTD();
  empty.CreateDoc(L"none");
  EXPECT_TRUE(tTMXSortLanguages(&empty).empty());
  EXPECT_TRUE(tTMXSortLanguages(nullptr).empty());
}

TEST(ToolbarPlan, TermbaseSortItemsFromTheTermSpecialType) {
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"tb");
  tcElement* english = doc.GetDTD()->AddElement(L"English");
  tcAttribute* enTerm = english->AddAttribute(L"Term");
  tcElement* german = doc.GetDTD()->AddElement(L"German");
  tcAttribute* deTerm = german->AddAttribute(L"Term");

  // Only "-" while the special type is empty.
  std::vector<tsSortByItem> items = tTermbaseSortItems(&doc);
  ASSERT_EQ(1u, items.size());
  EXPECT_EQ(L"-", items[0].text);
  EXPECT_EQ(nullptr, items[0].attribute);

  tcSpecialType* terms = doc.FindSpecial(SPECIAL_TERM_TERM, true);
  terms->Select(tcAttributeDesc(english->GetID(), enTerm->GetID()));
  terms->Select(tcAttributeDesc(9999, 1));  // an element that no longer exists
  terms->Select(tcAttributeDesc(german->GetID(), deTerm->GetID()));
  items = tTermbaseSortItems(&doc);
  ASSERT_EQ(3u, items.size());
  EXPECT_EQ(L"English", items[1].text);
  EXPECT_EQ(enTerm, items[1].attribute);
  EXPECT_EQ(L"German", items[2].text);

  // Positions count the pairs of the special type, resolvable or not.
  EXPECT_EQ(enTerm, tTermbaseSortAttribute(&doc, 0));
  EXPECT_EQ(nullptr, tTermbaseSortAttribute(&doc, 1));
  EXPECT_EQ(deTerm, tTermbaseSortAttribute(&doc, 2));
  EXPECT_EQ(nullptr, tTermbaseSortAttribute(&doc, 3));

  EXPECT_EQ(2, tSortItemForIndexBy(items, deTerm));
  EXPECT_EQ(0, tSortItemForIndexBy(items, nullptr));
  EXPECT_EQ(-1, tSortItemForIndexBy(items, german->AddAttribute(L"Note")));
}
