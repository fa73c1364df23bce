#include "frame/ToolbarPlan.h"

#include <algorithm>
#include <set>

#include "app/Controller.h"
#include "app/DocController.h"
#include "common/MenuStrings.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "common/CommandIds.h"

using namespace frameid;

tsToolbarIconSizing tToolbarIconSizing(int containerWidth, double scaleFactor, long preference) {
  tsToolbarIconSizing s;
  if (scaleFactor > 1.1 || containerWidth >= 1000) s.largeIconFlag = 1;
  if (s.iconSize < 32 && containerWidth >= 1500) {
    s.iconSize = 32;
    s.largeIconFlag = std::max(s.largeIconFlag, 1);
  }
  if (preference == 16 || preference == 32) {
    s.iconSize = (int)preference;
    if (preference == 16) s.largeIconFlag = 0;
  }
  s.toolBitmapSize = std::max(s.iconSize, 20);
  s.imageFolder = s.iconSize < 32 ? L"Images/Toolbar/16/" : L"Images/Toolbar/32/";
  return s;
}

namespace {
tsToolDesc Tool(int id, const wchar_t* image, const wchar_t* tooltip, const wchar_t* label) {
  tsToolDesc t;
  t.id = id;
  t.image = image;
  t.tooltip = tooltip;
  t.label = label;
  return t;
}
tsToolDesc Separator() {
  tsToolDesc t;
  t.kind = teToolKind::Separator;
  return t;
}
}  // namespace

const std::vector<tsToolDesc>& tMainToolbarTools() {
  static const std::vector<tsToolDesc> tools = [] {
    std::vector<tsToolDesc> v;
    v.push_back(Tool(kFileSave, L"Save.png", L"MENU_FILE_SAVE", L"SHORT_SAVE"));
    tsToolDesc menu = Tool(-1, L"Hamburger.png", L"Quick-settings menu", L"Menu");
    menu.action = teToolAction::QuickSettings;
    v.push_back(menu);
    v.push_back(Tool(kNetworkUpdateCommand, L"NetworkUpdate.png", L"Network Update", L"Update"));
    v.push_back(Separator());
    v.push_back(Tool(kEditRestore, L"Restore.png", L"MENU_EDIT_RESTORE", L"SHORT_RESTORE"));
    v.push_back(Tool(kEditTag, L"Tag.png", L"MENU_EDIT_TAG", L"Tag entry"));
    v.push_back(Tool(kEditTagAllSections + 2, L"ClearTags.png", L"MENU_EDIT_TAGS_CLEAR", L"Clear tags"));
    tsToolDesc examples = Tool(kEditPasteExamples, L"Sarvio.png", L"Paste Examples From Sarvio", L"Sarvio examples");
    examples.tooltipText = teToolText::Literal;
    v.push_back(examples);
    v.push_back(Separator());
    v.push_back(Tool(kEditBold, L"Bold.png", L"STYLE_BOLD", L"SHORT_BOLD"));
    v.push_back(Tool(kEditItalics, L"Italics.png", L"STYLE_ITALICS", L"SHORT_ITALICS"));
    v.push_back(Tool(kEditUnderline, L"Underline.png", L"STYLE_UNDERLINE", L"SHORT_UNDERLINE"));
    v.push_back(Separator());
    tsToolDesc find = Tool(kEditReplace, L"Search.png", L"MENU_EDIT_FIND", L"SHORT_FIND");
    find.editTooltip = L"MENU_EDIT_SEARCHANDREPLACE";
    find.editLabel = L"SHORT_REPLACE";
    v.push_back(find);
    v.push_back(Separator());
    tsToolDesc multi = Tool(-1, L"MultiDocument.png", L"Multi-Doc Search", L"Multi-Doc Search");
    multi.action = teToolAction::MultiDocSearch;
    v.push_back(multi);
    v.push_back(Separator());
    v.push_back(Tool(kViewZoomDefault, L"Zoom.png", L"MENU_VIEW_ZOOMDEFAULT", L"Zoom 100%"));
    v.push_back(Tool(kViewZoomIn, L"ZoomIn.png", L"MENU_VIEW_ZOOMIN", L"Zoom in"));
    v.push_back(Tool(kViewZoomOut, L"ZoomOut.png", L"MENU_VIEW_ZOOMOUT", L"Zoom out"));
    v.push_back(Separator());
    v.push_back(Tool(kEntryFirst, L"First.png", L"MENU_ENTRY_FIRST", L"SHORT_FIRST"));
    v.push_back(Tool(kEntryPrevious, L"Previous.png", L"MENU_ENTRY_PREVIOUS", L"SHORT_PREVIOUS"));
    v.push_back(Tool(kEntryNext, L"Next.png", L"MENU_ENTRY_NEXT", L"SHORT_NEXT"));
    v.push_back(Tool(kEntryLast, L"Last.png", L"MENU_ENTRY_LAST", L"SHORT_LAST"));
    v.push_back(Separator());
    v.push_back(Tool(kEntryNew, L"NewEntry.png", L"MENU_ENTRY_NEWENTRY", L"SHORT_ENTRY_NEW"));
    v.push_back(Tool(kEntryDelete, L"Dustbin.png", L"MENU_ENTRY_DELETE", L"SHORT_ENTRY_DELETE"));
    v.push_back(Separator());
    v.push_back(Tool(kEntryWebSearch, L"Google.png", L"MENU_ENTRY_WEBSEARCH", L"Web search"));
    v.push_back(Separator());
    v.push_back(Tool(kDatabaseFullStatistics, L"Statistics.png", L"MENU_DATABASE_FULLSTATISTICS", L"Statistics"));
    v.push_back(Tool(kDatabaseUserStatistics, L"UserStatistics.png", L"MENU_DATABASE_USERSTATISTICS",
                     L"User statistics"));
    v.push_back(Tool(kDatabaseErrorCheck, L"ErrorCheck.png", L"MENU_DATABASE_ERRORCHECK", L"Error check"));
    v.push_back(Separator());
    v.push_back(Tool(kFormatStyles, L"Styles.png", L"MENU_FORMAT_STYLES", L"Styles"));
    tsToolDesc whitespace = Tool(kFormatShowWhitespace, L"Whitespace.png", L"Show whitespace", L"Show whitespace");
    whitespace.kind = teToolKind::Check;
    whitespace.tooltipText = teToolText::Literal;
    v.push_back(whitespace);
    v.push_back(Separator());
    v.push_back(Tool(kPreferences, L"Options.png", L"MENU_TOOLS_OPTIONS", L"MENU_TOOLS_OPTIONS"));
    v.push_back(Tool(kToolsCharacter, L"Character.png", L"MENU_TOOLS_CHARACTER", L"Character info"));
    // The word-processor integration needs automation this platform does
    // not have: no tool for it.
    v.push_back(Separator());
    v.push_back(Tool(kHelpUserGuide, L"Help.png", L"MENU_HELP_USERGUIDE", L"User guide"));
    return v;
  }();
  return tools;
}

const std::vector<tsToolDesc>& tPreviewToolbarTools() {
  static const std::vector<tsToolDesc> tools = [] {
    using T = tePreviewTool;
    const auto Id = [](T tool) { return tPreviewToolPlanId(tool); };
    std::vector<tsToolDesc> v;
    v.push_back(Tool(Id(T::Bold), L"Bold.png", L"STYLE_BOLD", L"SHORT_BOLD"));
    v.push_back(Tool(Id(T::Italics), L"Italics.png", L"STYLE_ITALICS", L"SHORT_ITALICS"));
    v.push_back(Tool(Id(T::Underline), L"Underline.png", L"STYLE_UNDERLINE", L"SHORT_UNDERLINE"));
    v.push_back(Tool(Id(T::Strikethrough), L"Strikethrough.png", L"STYLE_STRIKETHROUGH", L"SHORT_STRIKETHROUGH"));
    v.push_back(Tool(Id(T::Superscript), L"Superscript.png", L"STYLE_SUPERSCRIPT", L"SHORT_SUPERSCRIPT"));
    v.push_back(Tool(Id(T::Subscript), L"Subscript.png", L"STYLE_SUBSCRIPT", L"SHORT_SUBSCRIPT"));
    v.push_back(Separator());
    tsToolDesc search = Tool(-1, L"", L"Search within the Preview Area", L"Preview-Search");
    search.kind = teToolKind::Control;
    search.action = teToolAction::SearchBox;
    search.tooltipText = search.labelText = teToolText::Literal;
    v.push_back(search);
    v.push_back(Tool(Id(T::FindPrevious), L"Previous.png", L"Find previous", L"SHORT_SEARCHPREVIOUS"));
    v.push_back(Tool(Id(T::FindNext), L"Next.png", L"Find next", L"SHORT_SEARCHNEXT"));
    v.push_back(Separator());
    tsToolDesc tags = Tool(Id(T::ShowTags), L"PreviewEditTags.png", L"Show element edit tags", L"SHORT_SHOWTAGS");
    tags.kind = teToolKind::Check;
    tags.tooltipText = teToolText::Translate;
    tags.labelText = teToolText::AsFound;
    v.push_back(tags);
    return v;
  }();
  return tools;
}

std::wstring tToolThemeIconName(const std::wstring& image) {
  // Symbolic names: the icon theme the desktop ships (Adwaita) has them at
  // every size.
  static const std::pair<const wchar_t*, const wchar_t*> kIcons[] = {
      {L"Save.png", L"document-save-symbolic"},
      {L"Hamburger.png", L"open-menu-symbolic"},
      {L"NetworkUpdate.png", L"view-refresh-symbolic"},
      {L"Restore.png", L"document-revert-symbolic"},
      {L"Tag.png", L"bookmark-new-symbolic"},
      {L"ClearTags.png", L"edit-clear-all-symbolic"},
      {L"Sarvio.png", L"edit-paste-symbolic"},
      {L"Bold.png", L"format-text-bold-symbolic"},
      {L"Italics.png", L"format-text-italic-symbolic"},
      {L"Underline.png", L"format-text-underline-symbolic"},
      {L"Strikethrough.png", L"format-text-strikethrough-symbolic"},
      {L"Superscript.png", L"go-up-symbolic"},
      {L"Subscript.png", L"go-down-symbolic"},
      {L"Search.png", L"edit-find-symbolic"},
      {L"MultiDocument.png", L"edit-find-replace-symbolic"},
      {L"Zoom.png", L"zoom-original-symbolic"},
      {L"ZoomIn.png", L"zoom-in-symbolic"},
      {L"ZoomOut.png", L"zoom-out-symbolic"},
      {L"First.png", L"go-first-symbolic"},
      {L"Previous.png", L"go-previous-symbolic"},
      {L"Next.png", L"go-next-symbolic"},
      {L"Last.png", L"go-last-symbolic"},
      {L"NewEntry.png", L"list-add-symbolic"},
      {L"Dustbin.png", L"user-trash-symbolic"},
      {L"Google.png", L"web-browser-symbolic"},
      {L"Statistics.png", L"x-office-spreadsheet-symbolic"},
      {L"UserStatistics.png", L"system-users-symbolic"},
      {L"ErrorCheck.png", L"dialog-warning-symbolic"},
      {L"Styles.png", L"font-select-symbolic"},
      {L"Whitespace.png", L"format-text-plaintext-symbolic"},
      {L"Options.png", L"preferences-system-symbolic"},
      {L"Character.png", L"accessories-character-map-symbolic"},
      {L"Help.png", L"help-browser-symbolic"},
      {L"PreviewEditTags.png", L"insert-text-symbolic"},
  };
  for (const auto& i : kIcons)
    if (image == i.first) return i.second;
  return std::wstring();
}

std::wstring tToolText(const std::wstring& keyOrText, teToolText rule) {
  if (rule == teToolText::Literal) return keyOrText;
  const std::wstring found = g_LocEngine.FindTranslation(keyOrText);
  switch (rule) {
    case teToolText::Menu:
      return tStripMenuCodes(ProcessMenuString(found));
    case teToolText::Translate:
      return tStripMenuCodes(found);
    default:
      return found;
  }
}

std::wstring tToolTooltip(const tsToolDesc& tool, bool canEditEntries) {
  const bool edit = canEditEntries && !tool.editTooltip.empty();
  return tToolText(edit ? tool.editTooltip : tool.tooltip, tool.tooltipText);
}

std::wstring tToolLabel(const tsToolDesc& tool, bool canEditEntries) {
  const bool edit = canEditEntries && !tool.editLabel.empty();
  return tToolText(edit ? tool.editLabel : tool.label, tool.labelText);
}

bool tPreviewToolOfPlanId(int planId, tePreviewTool& tool) {
  if (planId < 1 || planId > kPreviewToolCount) return false;
  tool = static_cast<tePreviewTool>(planId - 1);
  return true;
}

bool tPreviewToolEnabled(tePreviewTool tool, bool editMode) {
  return tool == tePreviewTool::FindNext || tool == tePreviewTool::FindPrevious || editMode;
}

namespace {
void GatherAttributeTexts(const tcNode* node, const tcElement* tuv, const tcAttribute* lang,
                          std::set<std::wstring>& out) {
  if (!node) return;
  for (int i = 0; i < node->GetNumChildren(); ++i) {
    const tcNode* child = node->GetChild(i);
    if (!child) continue;
    if (child->GetElement() == tuv) out.insert(child->GetAttributeDisplayAsString(lang, L","));
    GatherAttributeTexts(child, tuv, lang, out);
  }
}

// The pair's attribute when its element and attribute exist.
tcAttribute* ResolvePair(const tcDocument* doc, const tcAttributeDesc& d, tcElement** element) {
  tcElement* e = doc->GetDTD()->GetElementByID(d.element_id);
  if (element) *element = e;
  return e ? e->FindAttributeByID(d.attr_id) : nullptr;
}
}  // namespace

std::vector<std::wstring> tTMXSortLanguages(const tcDocument* doc) {
  std::vector<std::wstring> out;
  if (!doc) return out;
  const tcElement* tuv = doc->GetDTD()->FindElementByName(L"tuv");
  if (!tuv) return out;
  const tcAttribute* lang = tuv->FindAttributeByName(L"lang");
  if (!lang) lang = tuv->FindAttributeByName(L"xml:lang");
  if (!lang) return out;
  std::set<std::wstring> texts;  // ordered by character code
  GatherAttributeTexts(doc->GetDictionary(), tuv, lang, texts);
  out.assign(texts.begin(), texts.end());
  return out;
}

std::vector<tsSortByItem> tTermbaseSortItems(tcDocument* doc) {
  std::vector<tsSortByItem> items(1);
  items[0].text = L"-";
  if (!doc) return items;
  const tcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, false);
  if (!terms) return items;
  const tcDocDTDInfo* info = nullptr;
  if (tcController* controller = tController())
    if (tcDocController* dc = controller->GetDocController(doc)) info = dc->GetDocInfo().GetDocDTDInfo();
  for (const tcAttributeDesc& d : terms->aDesc) {
    tcElement* element = nullptr;
    tcAttribute* attribute = ResolvePair(doc, d, &element);
    if (!attribute) continue;
    tsSortByItem item;
    item.text = element->GetName();
    const std::wstring friendly = info ? info->GetFriendlyName(element->GetID()) : std::wstring();
    if (!friendly.empty()) item.text += L" (" + friendly + L")";
    item.attribute = attribute;
    items.push_back(item);
  }
  return items;
}

tcAttribute* tTermbaseSortAttribute(tcDocument* doc, int position) {
  const tcSpecialType* terms = doc ? doc->FindSpecial(SPECIAL_TERM_TERM, false) : nullptr;
  tcElement* element = nullptr;
  tcAttribute* attribute = nullptr;
  if (terms && position >= 0 && position < terms->GetNum())
    attribute = ResolvePair(doc, terms->aDesc[position], &element);
  if (attribute)
    kwLog(L"IndexBy: %ls::%ls", element->GetName().c_str(), attribute->GetName().c_str());
  else
    kwLog(L"IndexBy: NOT FOUND (Index %d)", position);
  return attribute;
}

int tSortItemForIndexBy(const std::vector<tsSortByItem>& items, const tcAttribute* indexBy) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].attribute == indexBy) return (int)i;
  return -1;
}
