#pragma once
// Text commands: for any piece of text the user points at (a headword, a
// field value, a word in the integration window, a search result line) the
// program offers a list of commands that look it up inside the program, on
// the web, in AI completion servers and online dictionaries, insert it or
// copy it. The list is built afresh for each text as command items; nothing
// runs while it is built. The menus that show it live with the application
// core's menu builder (app/ui/TextCommandMenus.h).
#include <map>
#include <string>
#include <vector>

#include "common/CommandItem.h"

class tcNode;

// Appends a submenu heading with the label to parent's children and returns
// it (entries are then added to it).
tcCommandItem& tCommandDescAddSubmenu(tcCommandItem& parent, const std::wstring& label);

// Appends the text commands for text to list (entries already there stay in
// front). language is the text's language tag (an xml:lang value, or
// empty). Nothing for an empty text.
void tGenerateTextCommands(std::vector<tcCommandItem>& list, const std::wstring& text, const std::wstring& language);

// The title of a text's command submenu: "Search / AI / Text Commands for: "
// and the quoted text (in the catalogue's words), cut to 61 characters and
// "..." when longer than 64, then " [language]" when there is one; a menu
// label, its every "&" doubled.
std::wstring tTextCommandsTitle(const std::wstring& text, const std::wstring& language);

// Up to 8 attribute values of node as further texts, with the node's
// inherited xml:lang once per value. Lua-script, autonumber, sound, image,
// video, user-created and user-changed attributes are left out, as are the
// file's identifiers (tIsIdentifierField: a TBX concept's id, a TMX unit's
// tuid, an XLIFF unit's id), what an import keeps to write its file back
// and XML's own attributes (xml:space, namespaces), empty values, values
// already in texts and fields the user at work may not see
// (tFieldHiddenFromUser).
void tGetTextCommandAttributeValues(const tcNode* node, std::vector<std::wstring>& texts,
                                    std::vector<std::wstring>& languages);

// ---------------------------------------------------------------- AI servers

// One AI completion server: its kind ("LMStudio", "ollama", "LiteLLM" or
// empty for the hosted service) and addresses.
struct tsAIServer {
  std::string m_sAPI;
  std::string m_sBaseURL;
  std::string m_sURL;
};

// The server list of the "/AI" "Servers" lines: "OpenAI" first, then one
// name per address line; records by name.
struct tsAIServerTable {
  std::vector<std::wstring> m_aNames;
  std::map<std::wstring, tsAIServer> m_Records;
};
tsAIServerTable tParseAIServers(const std::vector<std::string>& lines);
// The models a server offers.
std::vector<std::wstring> tAIServerModels(const tsAIServerTable& table, const std::wstring& server);
// The 22 built-in prompts, "name<TAB>template" each: the name in the
// catalogue's words (what the menu and the query's window show), the
// template as it is sent.
std::vector<std::wstring> tBuiltInAIPrompts();
// Appends the AI query headings for text to root: per server and model a
// plain, an XML and a custom-prompts heading.
void tAddAITextCommands(tcCommandItem& root, const std::wstring& text, const std::vector<std::string>& serverLines,
                        const std::vector<std::wstring>& customPromptLines);
// The non-empty lines of a multi-line setting (carriage returns count as
// line feeds).
std::vector<std::wstring> tSettingLines(const std::wstring& value);

// ---------------------------------------------------------------- online dictionaries

// The host of a site, from the data folder's site list ("" when unknown).
std::wstring tTextCommandSiteHost(const std::wstring& site);
// Reads the site list again from the file (tests, or a changed data folder).
void tLoadTextCommandSites(const std::wstring& path);

// The quoted short form of a text for labels: its first 24 characters and
// "..." when longer, without "&".
std::wstring tTextCommandShortText(const std::wstring& text);
// The language code of a tag: lower case, before the first "-".
std::wstring tTextCommandLanguageCode(const std::wstring& tag);

// Fills the placeholders "$src", "$target", "$term", "$codes" and "$codet"
// of an address template in one pass, each value percent-encoded, so that a
// value holding a placeholder stays text.
std::wstring tFillAddressTemplate(const std::wstring& addressTemplate, const std::wstring& term,
                                  const std::wstring& src, const std::wstring& targetLanguage,
                                  const std::wstring& codeSource, const std::wstring& codeTarget);
// The registered command that opens a site's page for a text: its argument
// is the page's address (the template filled with the text).
extern const char* const kWebsiteTextCommand;  // "text.website"
// Appends a row of the website command for the term and the address the
// template gives.
void tAddWebsiteTextCommand(tcCommandItem& heading, const std::wstring& label, const std::wstring& term,
                            const std::wstring& addressTemplate, const std::wstring& src,
                            const std::wstring& targetLanguage, const std::wstring& codeSource,
                            const std::wstring& codeTarget);
// Appends the "MORE SEARCHES" heading for text to root.
void tAddOnlineDictionaryCommands(tcCommandItem& root, const std::wstring& text, const std::wstring& language);
