#include "terminology/TextCommands.h"

#include <algorithm>

#include "office/Office.h"

#include "common/PreferenceStore.h"
#include "common/Privileges.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/UserText.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "fendcore/props/Properties.h"

namespace {

// A row that runs the registered text command with the text.
tcCommandItem TextCommand(const char* name, const std::wstring& label, const std::wstring& text) {
  return tcCommandItem::Command(name, label, text);
}

void SetLook(tcCommandItem& c, const std::wstring& folder, const wchar_t* icon, const std::wstring& description) {
  c.SetProperty(L"icon", tPathCombineW(folder, icon));
  c.SetProperty(L"description", description);
}

std::wstring DataFolder(const wchar_t* sub) {
  std::wstring folder = g_AppFolders.sDataPath;
  return tStrPathAppendW(folder, sub);
}

}  // namespace

tcCommandItem& tCommandDescAddSubmenu(tcCommandItem& parent, const std::wstring& label) {
  tcCommandItem heading;
  heading.m_sLabel = label;
  parent.m_aChildren.push_back(heading);
  return parent.m_aChildren.back();
}

std::vector<std::wstring> tSettingLines(const std::wstring& value) {
  std::wstring v = value;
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

  r.push_back(TextCommand("text.multi_document_search", L"Multi-Document Smart Search", text));
  SetLook(r.back(), menuImages, L"MultiDocument.png", L"Search in the Multi-Document Smart-Search tool");
  r.push_back(TextCommand("text.search_f6", L"F6 Corpus Search", text));
  SetLook(r.back(), images, L"F6.png", L"Search in the integrated Corpus (F6) tool");
  r.push_back(TextCommand("text.search_f3", L"F3 Search", text));
  SetLook(r.back(), images, L"F3.png", L"Search in your open document using the 'Search (F3)' tool");
  r.push_back(TextCommand("text.linked_corpus_search", L"Search in Sarvio [linked mode][beta]", text));
  SetLook(r.back(), images, L"F6.png", L"Search for this in a linked-mode Sarvio, if present");
  r.emplace_back();
  r.push_back(TextCommand("text.character_info",
                               tStripMenuCodes(g_LocEngine.FindTranslation("MENU_TOOLS_CHARACTER")), text));
  SetLook(r.back(), menuImages, L"Character.png", L"View in the Character Information Tool");
  r.emplace_back();
  const std::pair<const wchar_t*, const char*> searches[] = {
      {L"Web Search [DuckDuckGo]", "text.web_search.duckduckgo"},
      {L"Web Search [Bing]", "text.web_search.bing"},
      {L"Web Search [Google]", "text.web_search.google"},
      {L"Web Image Search [Bing]", "text.web_search.bing_images"},
      {L"Web Image Search [Google]", "text.web_search.google_images"}};
  for (const auto& s : searches) r.push_back(TextCommand(s.second, s.first, text));
  r.push_back(tcCommandItem::Command("ai.settings", L"OpenAI Integration Settings"));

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
  r.push_back(TextCommand("text.word_insert", L"Insert into " + writer + L" (if open)", text));
  SetLook(r.back(), menuImages, L"MicrosoftWord.png",
          L"Insert text into current " + writer + L" document, if you have a " + writer + L" document open");
  r.push_back(TextCommand("text.excel_insert", L"Insert into " + calc + L" (if open)", text));
  SetLook(r.back(), menuImages, L"Excel.png",
          L"Insert text into current " + calc + L" cell, if you have a " + calc + L" spreadsheet open");
  r.push_back(TextCommand("text.new_entry", L"Insert as new entry", text));
  SetLook(r.back(), menuImages, L"Add.png", L"Insert as new entry in your own document, if you have a document open");
  r.emplace_back();

  r.push_back(TextCommand("text.copy", L"Copy to clipboard", text));
  SetLook(r.back(), menuImages, L"Clipboard.png", L"Copy text to the system clipboard");

  list.insert(list.end(), r.begin(), r.end());
}

std::wstring tTextCommandsTitle(const std::wstring& text, const std::wstring& language) {
  // A text of several lines on the title's one line, its breaks marked.
  std::wstring line = text;
  std::replace(line.begin(), line.end(), L'\n', kUserLineBreakMark);
  std::wstring title = L"Search / AI / Text Commands for: \"" + line + L"\"";
  if (title.size() > 64) title = title.substr(0, 61) + L"...";
  if (!language.empty()) title += L" [" + language + L"]";
  return title;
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
