#include "terminology/TextCommands.h"

#include <algorithm>
#include <tuple>

#include "office/Office.h"

#include "common/DocumentHelpers.h"
#include "common/PreferenceStore.h"
#include "common/Privileges.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/UserText.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/Bookkeeping.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "fendcore/props/Properties.h"

namespace {

using loc::Tr;

// A row that runs the registered text command with the text.
tcCommandItem TextCommand(const char* name, const std::wstring& label, const std::wstring& text) {
  return tcCommandItem::Command(name, label, text);
}

// Called on r.back() right after a push_back, so it dresses the newest row; icon is a bare file
// name that folder completes to a path.
void SetLook(tcCommandItem& c, const std::wstring& folder, const wchar_t* icon, const std::wstring& description) {
  c.SetProperty(L"icon", tPathCombineW(folder, icon));
  c.SetProperty(L"description", description);
}

std::wstring DataFolder(const wchar_t* sub) {
  std::wstring folder = g_AppFolders.sDataPath;
  return tStrPathAppendW(folder, sub);
}

}  // namespace

// The reference points into parent.m_aChildren: adding another child to parent can move the items
// and leave it dangling, so fill the submenu before appending the next one.
tcCommandItem& tCommandDescAddSubmenu(tcCommandItem& parent, const std::wstring& label) {
  tcCommandItem heading;
  heading.m_sLabel = label;
  parent.m_aChildren.push_back(heading);
  return parent.m_aChildren.back();
}

std::vector<std::wstring> tSettingLines(const std::wstring& value) {
  std::wstring v = value;
  // A carriage return and line feed pair becomes two line feeds; the empty piece between them
  // gives no line.
  for (wchar_t& c : v)
    if (c == L'\r') c = L'\n';
  return tcStrTok::StrTokFast(v, L'\n');
}

void tGenerateTextCommands(std::vector<tcCommandItem>& list, const std::wstring& text, const std::wstring& language) {
  tcDebugInfo scope("tGenerateTextCommands");
  if (text.empty()) return;
  const std::wstring images = DataFolder(L"Images");
  const std::wstring menuImages = DataFolder(L"Images/Menu");
  tcCommandItem root;
  std::vector<tcCommandItem>& r = root.m_aChildren;

  r.push_back(TextCommand("text.multi_document_search", Tr("TEXTCMD_MULTI_DOCUMENT_SEARCH"), text));
  SetLook(r.back(), menuImages, L"MultiDocument.png", Tr("TEXTCMD_MULTI_DOCUMENT_SEARCH_DESCRIPTION"));
  r.push_back(TextCommand("text.search_f6", Tr("TEXTCMD_CORPUS_SEARCH"), text));
  SetLook(r.back(), images, L"F6.png", Tr("TEXTCMD_CORPUS_SEARCH_DESCRIPTION"));
  r.push_back(TextCommand("text.search_f3", Tr("TEXTCMD_SEARCH"), text));
  SetLook(r.back(), images, L"F3.png", Tr("TEXTCMD_SEARCH_DESCRIPTION"));
  r.push_back(TextCommand("text.linked_corpus_search", Tr("TEXTCMD_LINKED_CORPUS_SEARCH"), text));
  SetLook(r.back(), images, L"F6.png", Tr("TEXTCMD_LINKED_CORPUS_SEARCH_DESCRIPTION"));
  r.emplace_back();
  r.push_back(TextCommand("text.character_info",
                               tStripMenuCodes(g_LocEngine.FindTranslation("MENU_TOOLS_CHARACTER")), text));
  SetLook(r.back(), menuImages, L"Character.png", Tr("TEXTCMD_CHARACTER_INFO_DESCRIPTION"));
  r.emplace_back();
  // The search engines' names are the same in every language.
  const std::tuple<const char*, const wchar_t*, const char*> searches[] = {
      {"TEXTCMD_WEB_SEARCH", L"DuckDuckGo", "text.web_search.duckduckgo"},
      {"TEXTCMD_WEB_SEARCH", L"Bing", "text.web_search.bing"},
      {"TEXTCMD_WEB_SEARCH", L"Google", "text.web_search.google"},
      {"TEXTCMD_WEB_IMAGE_SEARCH", L"Bing", "text.web_search.bing_images"},
      {"TEXTCMD_WEB_IMAGE_SEARCH", L"Google", "text.web_search.google_images"}};
  for (const auto& [label, engine, command] : searches)
    r.push_back(TextCommand(command, loc::TrFill(label, {engine}), text));
  r.push_back(tcCommandItem::Command("ai.settings", Tr("TEXTCMD_AI_SETTINGS")));

  std::vector<std::string> servers;
  std::vector<std::wstring> prompts;
  if (tcProperties* store = tPreferenceStore()) {
    for (const std::wstring& line : tSettingLines(store->GetValue(L"/AI", L"Servers", L"")))
      servers.push_back(tToUTF8(line));
    prompts = tSettingLines(store->GetValue(L"/OpenAI", L"CustomPrompts", L""));
  }
  tAddAITextCommands(root, text, servers, prompts);
  tAddOnlineDictionaryCommands(root, text, language);
  r.emplace_back();

  // The programs this build drives, by name.
  const std::wstring writer = kWordProcessorName, calc = kSpreadsheetName;
  r.push_back(TextCommand("text.word_insert", loc::TrFill("TEXTCMD_INSERT_INTO", {writer}), text));
  SetLook(r.back(), menuImages, L"MicrosoftWord.png", loc::TrFill("TEXTCMD_WORD_INSERT_DESCRIPTION", {writer, writer}));
  r.push_back(TextCommand("text.excel_insert", loc::TrFill("TEXTCMD_INSERT_INTO", {calc}), text));
  SetLook(r.back(), menuImages, L"Excel.png", loc::TrFill("TEXTCMD_SPREADSHEET_INSERT_DESCRIPTION", {calc, calc}));
  r.push_back(TextCommand("text.new_entry", Tr("TEXTCMD_NEW_ENTRY"), text));
  SetLook(r.back(), menuImages, L"Add.png", Tr("TEXTCMD_NEW_ENTRY_DESCRIPTION"));
  r.emplace_back();

  r.push_back(TextCommand("text.copy", Tr("TEXTCMD_COPY"), text));
  SetLook(r.back(), menuImages, L"Clipboard.png", Tr("TEXTCMD_COPY_DESCRIPTION"));

  list.insert(list.end(), r.begin(), r.end());
}

std::wstring tTextCommandsTitle(const std::wstring& text, const std::wstring& language) {
  // A text of several lines on the title's one line, its breaks marked.
  std::wstring line = text;
  std::replace(line.begin(), line.end(), L'\n', kUserLineBreakMark);
  std::wstring title = loc::TrFill("TEXTCMD_TITLE", {line});
  if (title.size() > 64) title = title.substr(0, 61) + L"...";
  if (!language.empty()) title += L" [" + language + L"]";
  // A menu row's label: an "&" of the text is shown, not taken for the
  // row's mnemonic (a note "quoted & 50%" read "quoted _50%").
  return EscapeMenuString(title);
}

void tGetTextCommandAttributeValues(const tcNode* node, std::vector<std::wstring>& texts,
                                    std::vector<std::wstring>& languages) {
  if (!node) return;
  const tcDocument* doc = tGetNodeDoc(node);
  int added = 0;
  std::wstring lang;
  bool haveLang = false;
  for (int i = 0; i < node->GetNumAttributes() && added < 8; ++i) {
    const tcAttribute* a = node->GetAttrDesc(i);
    if (!a || a->GetType() == ATTR_LUASCRIPT) continue;
    // A field the user at work may not see offers nothing to look up,
    // copy or make an entry of.
    if (tFieldHiddenFromUser(doc, node->GetElement(), a)) continue;
    const int def = a->GetDefaultType();
    // Numbers, media, users and the stored time stamps of dates are nothing
    // to look up.
    if (def >= ATTRDEF_AUTONUMBER && def <= ATTRDEF_DATECHANGED) continue;
    // Nor are the ids the file names its elements by (a concept's, a
    // unit's), nor what the import keeps to write the file back (its
    // comments and layout, XML's own attributes).
    if (tIsIdentifierField(doc, a) || tIsKeptFileAttribute(a) || tIsXMLMachineryAttribute(a)) continue;
    const std::wstring value = node->GetAttributeDisplayAsStringByIndex(i);
    if (value.empty()) continue;
    bool seen = false;
    for (const std::wstring& t : texts) seen = seen || t == value;
    if (seen) continue;
    if (!haveLang) {
      lang = tGetInheritedXMLLang(node);
      haveLang = true;
    }
    texts.push_back(value);
    languages.push_back(lang);
    ++added;
  }
}
