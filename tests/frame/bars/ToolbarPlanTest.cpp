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

// An image the desktop theme has no icon for has no stand-in (the preview
// toolbar's commands' images each have one: ToolbarTest).
TEST(ToolbarPlan, AnUnknownImageHasNoThemeIcon) { EXPECT_EQ(tToolThemeIconName(L"NoSuchImage.png"), L""); }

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

// The preview toolbar's tools in order, each the command it runs ("" a
// separator, "search" the search box, which alone has texts of its own).
TEST(ToolbarPlan, PreviewToolbarTools) {
  std::vector<std::string> tools;
  for (const tsToolDesc& t : tPreviewToolbarTools()) {
    tools.push_back(t.kind == teToolKind::Control ? "search" : t.command);
    EXPECT_EQ(t.kind == teToolKind::Control, !t.tooltipKey.empty()) << t.command;
    EXPECT_EQ(t.kind == teToolKind::Check, t.command == "preview.show_edit_tags") << t.command;
  }
  EXPECT_EQ((std::vector<std::string>{"preview.bold", "preview.italics", "preview.underline", "preview.strikethrough",
                                      "preview.superscript", "preview.subscript", "", "search",
                                      "preview.find_previous", "preview.find_next", "", "preview.show_edit_tags"}),
            tools);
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
