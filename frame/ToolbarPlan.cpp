/*
 * Works out the content of the toolbars as plain data: sizes, command names, texts, icon names and
 * sort-by entries, which a window can then turn into controls. Texts share one chain: the tooltip
 * and label functions pick a text from the command, depending on the rights held, and have it put
 * into display form without menu codes. The termbase sort functions turn stored pairs of ids into
 * live attributes through ResolvePair. The two tool lists are built on first use and then handed
 * out by reference to the same static object.
 */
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
#include "common/CommandRegistry.h"

using namespace frameid;

// Starts from the struct's defaults (icon 16, flag 0) and raises them in steps. At scale 1.0 with
// preference 0, a width of 1200 gives flag 1 and icon 16, and a width of 1600 gives flag 1 and
// icon 32. Preference 32 at width 800 gives icon 32 but leaves the flag at 0.
tsToolbarIconSizing tToolbarIconSizing(int containerWidth, double scaleFactor, long preference) {
  tsToolbarIconSizing s;
  if (scaleFactor > 1.1 || containerWidth >= 1000) s.largeIconFlag = 1;
  if (s.iconSize < 32 && containerWidth >= 1500) {
    s.iconSize = 32;
    s.largeIconFlag = std::max(s.largeIconFlag, 1);
  }
  // Comes after the automatic rules so that the stored choice wins: with preference 16, a width of
  // 1600 still ends at icon 16 and flag 0.
  if (preference == 16 || preference == 32) {
    s.iconSize = (int)preference;
    if (preference == 16) s.largeIconFlag = 0;
  }
  // Only the bitmap is padded, 16 becoming 20 while 32 stays 32. The folder below follows
  // iconSize, so a padded bitmap still takes its image from the 16 folder.
  s.toolBitmapSize = std::max(s.iconSize, 20);
  s.imageFolder = s.iconSize < 32 ? L"Images/Toolbar/16/" : L"Images/Toolbar/32/";
  return s;
}

namespace {
tsToolDesc Tool(const char* command, teToolKind kind = teToolKind::Normal) {
  tsToolDesc t;
  t.command = command;
  t.kind = kind;
  return t;
}
tsToolDesc Separator() {
  tsToolDesc t;
  t.kind = teToolKind::Separator;
  return t;
}
}  // namespace

const std::vector<std::string>& tMainToolbarCommands() {
  // The word-processor integration needs automation this platform does not
  // have: no tool for it.
  static const std::vector<std::string> tools = {
      "file.save", "view.quick_settings", "window.refresh_document_status", "",
      "edit.restore", "edit.tag", "edit.tag.tag_allsections_clearalltags", "edit.paste_examples", "",
      "edit.bold", "edit.italics", "edit.underline", "",
      "edit.replace", "",
      "edit.multi_document_search", "",
      "view.zoom.default", "view.zoom.in", "view.zoom.out", "",
      "entry.first", "entry.previous", "entry.next", "entry.last", "",
      "entry.new", "entry.delete", "",
      "entry.web_search", "",
      "database.full_statistics", "database.user_statistics", "database.error_check", "",
      "format.styles", "format.show_whitespace", "",
      "tools.options", "tools.character_information", "",
      "help.user_guide"};
  return tools;
}

const std::vector<tsToolDesc>& tPreviewToolbarTools() {
  static const std::vector<tsToolDesc> tools = [] {
    std::vector<tsToolDesc> v;
    for (const char* style : {"preview.bold", "preview.italics", "preview.underline", "preview.strikethrough",
                              "preview.superscript", "preview.subscript"})
      v.push_back(Tool(style));
    v.push_back(Separator());
    // The search box leaves its command empty, as a separator does, so code walking the list must
    // tell the two apart by kind and not by the empty command.
    tsToolDesc search;
    search.kind = teToolKind::Control;
    search.tooltipKey = "PREVIEW_TOOLBAR_SEARCH2";
    search.labelKey = "PREVIEW_TOOLBAR_SEARCH";
    v.push_back(search);
    v.push_back(Tool("preview.find_previous"));
    v.push_back(Tool("preview.find_next"));
    v.push_back(Separator());
    v.push_back(Tool("preview.show_edit_tags", teToolKind::Check));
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
  // The match is exact and case-sensitive on the bare file name: "Save.png" is found, while
  // "save.png" or a name with its folder in front gives the empty string.
  for (const auto& i : kIcons)
    if (image == i.first) return i.second;
  return std::wstring();
}

std::wstring tToolText(const std::wstring& keyOrText, teToolText rule) {
  // Returns before the lookup, so a literal text that happens to equal a catalogue key is not
  // replaced by its translation.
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

namespace {
// Every bit the tool names must be held. With toolRights 6 and rights 4 the masked value is 4, not
// 6, so the user counts as lacking them; toolRights 0 asks for nothing and is false for everybody.
bool WithoutToolRights(const tsCommand& command, unsigned rights) {
  return command.toolRights != 0 && (rights & command.toolRights) != command.toolRights;
}
}  // namespace

std::wstring tToolTooltip(const tsCommand& command, unsigned rights) {
  // The other text is used only when the command declares one. Without it, a user lacking the
  // rights sees the same tooltip as everybody else.
  if (WithoutToolRights(command, rights) && !command.toolTipWithout.empty())
    return tToolText(command.toolTipWithout, teToolText::Menu);
  return tStripMenuCodes(ProcessMenuString(tCommandLabel(command)));
}

std::wstring tToolLabel(const tsCommand& command, unsigned rights) {
  if (WithoutToolRights(command, rights) && !command.toolLabelWithout.empty())
    return tToolText(command.toolLabelWithout, teToolText::Menu);
  // A tool label of its own takes precedence; the command's label stands in when that is empty, so
  // a command need not declare both.
  return tToolText(command.toolLabel.empty() ? tCommandLabel(command) : command.toolLabel, teToolText::Menu);
}

namespace {
void GatherAttributeTexts(const tcNode* node, const tcElement* tuv, const tcAttribute* lang,
                          std::set<std::wstring>& out) {
  // Walks the tree depth first. The node passed in is not tested itself, only what lies below it,
  // and a matching child is still descended into, so nested matches count as well. A null start
  // adds nothing.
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
  // The pair holds ids, not pointers, so it is resolved against the DTD at each call. The element
  // is handed back even when its attribute is missing, so callers must test the returned
  // attribute; when that is not null, the element is not null either.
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
  // One attribute is chosen for the whole document. Where "lang" is declared, "xml:lang" is not
  // consulted, even for an element whose "lang" has no value.
  if (!lang) lang = tuv->FindAttributeByName(L"xml:lang");
  if (!lang) return out;
  // The set also drops duplicates: "en", "de", "en" comes out as "de", "en". Capitals sort before
  // small letters, so "EN" would precede "de".
  std::set<std::wstring> texts;  // ordered by character code
  GatherAttributeTexts(doc->GetDictionary(), tuv, lang, texts);
  out.assign(texts.begin(), texts.end());
  return out;
}

std::vector<tsSortByItem> tTermbaseSortItems(tcDocument* doc) {
  // The list starts with one item whose attribute is null, so even the early returns below give
  // the choice its "-" entry.
  std::vector<tsSortByItem> items(1);
  items[0].text = L"-";
  if (!doc) return items;
  const tcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, false);
  if (!terms) return items;
  // Friendly names are optional: without a controller for this document info stays null and the
  // items show the bare element name. With one, an element "Language" whose friendly name is
  // "English" reads "Language (English)".
  const tcDocDTDInfo* info = nullptr;
  if (tcController* controller = tController())
    if (tcDocController* dc = controller->GetDocController(doc)) info = dc->GetDocInfo().GetDocDTDInfo();
  for (const tcAttributeDesc& d : terms->aDesc) {
    tcElement* element = nullptr;
    tcAttribute* attribute = ResolvePair(doc, d, &element);
    // A pair whose element or attribute is gone is skipped, so the list can be shorter than the
    // special type's own.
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
  // Choosing "-" is selection 0 and so arrives as position -1. It fails the range test like a
  // position past the end, and ends in null with the NOT FOUND line.
  if (terms && position >= 0 && position < terms->GetNum())
    attribute = ResolvePair(doc, terms->aDesc[position], &element);
  if (attribute)
    kwLog(L"IndexBy: %ls::%ls", element->GetName().c_str(), attribute->GetName().c_str());
  else
    kwLog(L"IndexBy: NOT FOUND (Index %d)", position);
  return attribute;
}

int tSortItemForIndexBy(const std::vector<tsSortByItem>& items, const tcAttribute* indexBy) {
  // Items are compared by attribute pointer, so they must come from the same document as indexBy.
  // A null indexBy matches "-", the one item tTermbaseSortItems builds with no attribute.
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].attribute == indexBy) return (int)i;
  return -1;
}
