// The AI section of the text commands: per server and model three headings
// of queries (built-in prompts for a plain answer, the same for an XML
// answer, the user's own prompts), each a row of the AI query command. The
// text never goes into a template here: the template travels with its
// "$term$" to the AI controller.
#include <utility>

#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "terminology/AIController.h"
#include "terminology/TextCommands.h"

namespace {

// The fields of a prompt line (empty fields are dropped).
std::vector<std::wstring> SplitTabs(const std::wstring& line) { return tcStrTok::StrTokFast(line, L'\t'); }

// Looks at the first character alone: a "#" further in is part of the prompt. A line of blanks
// passes here and is dropped later for having fewer than two fields.
bool IsPromptLine(const std::wstring& line) { return !line.empty() && line[0] != L'#'; }

// The order of params is the contract with tsAIQuery: text, template, prompt name, return format,
// server, url, base URL, model. FromParams refuses fewer than eight, so an empty value must still
// be passed in its place.
tcCommandItem Query(const std::wstring& label, const std::vector<std::wstring>& params) {
  return tcCommandItem::Command(kAIQueryCommand, label, params);
}

}  // namespace

tsAIServerTable tParseAIServers(const std::vector<std::string>& lines) {
  tsAIServerTable t;
  t.m_aNames.push_back(L"OpenAI");
  std::string address;
  std::map<std::wstring, tsAIServer> byName;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == '#') continue;
    if (line.compare(0, 4, "API=") == 0) {
      // Before the first address the record has no listed server.
      tsAIServer& s = t.m_Records[tFromUTF8(address)];
      // These three values replace whatever the port of the address gave.
      s.m_sAPI = line.substr(4);
      s.m_sBaseURL = "http://" + address + "/";
      s.m_sURL = "http://" + address + "/chat/completions";
      continue;
    }
    // Kept beyond this turn of the loop, for an "API=" line that may follow.
    address = line;
    const std::wstring name = tFromUTF8(address);
    t.m_aNames.push_back(name);
    // Makes the record even when the port is neither of the two below; its URLs then stay unset
    // until an "API=" line comes.
    tsAIServer& s = t.m_Records[name];
    if (line.find(":1234") != std::string::npos) {
      s.m_sAPI = "LMStudio";
      s.m_sBaseURL = "http://" + address + "/";
      s.m_sURL = "http://" + address + "/v1/chat/completions";
    } else if (line.find(":11434") != std::string::npos) {
      s.m_sAPI = "ollama";
      s.m_sBaseURL = "http://" + address + "/";
      s.m_sURL = "http://" + address + "/api/generate";
    }
  }
  // Drops the record filled by "API=" lines that stood before the first address; no name was
  // listed for it.
  t.m_Records.erase(L"");
  // Set after the loop, so that a listed line of the same name can't redirect the hosted service
  // to another address.
  tsAIServer& hosted = t.m_Records[L"OpenAI"];
  hosted.m_sURL = "https://api.openai.com/v1/engines/";
  hosted.m_sBaseURL = "https://api.openai.com/";
  return t;
}

// The port in the server's name is asked before the record, so an "API=" line changes the model
// only for other ports. The result has at least one item, possibly an empty name, so a server
// keeps its headings even when nothing is known of its model.
std::vector<std::wstring> tAIServerModels(const tsAIServerTable& table, const std::wstring& server) {
  if (server == L"OpenAI") return {L"GPT", L"ChatGPT", L"GPT4", L"GPT4-32k", L"GPT4-128k"};
  if (server.find(L":11434") != std::wstring::npos) return {L"ollama"};
  if (server.find(L":1234") != std::wstring::npos) return {L"LMStudio"};
  auto it = table.m_Records.find(server);
  return {it == table.m_Records.end() ? std::wstring() : tFromUTF8(it->second.m_sAPI)};
}

std::vector<std::wstring> tBuiltInAIPrompts() {
  // The names are the catalogue's; the templates go to the server as they
  // stand.
  static const std::pair<const char*, const wchar_t*> kPrompts[] = {
      {"AI_PROMPT_EXPLAIN", L"Explain: $term$"},
      {"AI_PROMPT_CHECK_GRAMMAR_OF", L"Check grammar of: $term$"},
      {"AI_PROMPT_PROOFREAD", L"Proofread: $term$"},
      {"AI_PROMPT_CHECK_AND_CORRECT_GRAMMAR_OF", L"Check and correct grammar of: $term$"},
      {"AI_PROMPT_GUESS_THE_LANGUAGE_OF", L"Guess the language of: $term$"},
      {"AI_PROMPT_LIST_ALL_SENSES_OF", L"List all senses (meanings) of the word: '$term$'"},
      {"AI_PROMPT_LIST_ALL_HOMONYMS_OF", L"List all homonyms (along with part of speech) for: '$term$'"},
      {"AI_PROMPT_LIST_SYNONYMS_OF", L"List synonyms of: '$term$'"},
      {"AI_PROMPT_LIST_ANTONYMS_OF", L"List antonyms of: '$term$'"},
      {"AI_PROMPT_LIST_COLLOCATIONS_OF", L"List all collocations of '$term$'"},
      {"AI_PROMPT_LIST_FIGURATIVE_COLLOCATIONS_OF", L"List all figurative collocations of '$term$'"},
      {"AI_PROMPT_LIST_NON_LITERAL_COLLOCATIONS_OF", L"List all non-literal collocations of '$term$'"},
      {"AI_PROMPT_LIST_IDIOMS_FOR", L"List all idioms for '$term$'"},
      {"AI_PROMPT_LIST_PROVERBS_FOR", L"List all proverbs for '$term$'"},
      {"AI_PROMPT_CREATE_SAMPLE_DICTIONARY_ENTRY",
       L"Create a long, detailed sample dictionary entry for the word '$term$'"},
      {"AI_PROMPT_CREATE_SAMPLE_HUMOROUS_DICTIONARY_ENTRY",
       L"Create a long, detailed sample humorous dictionary entry for the word '$term$'"},
      {"AI_PROMPT_WRITE_LONG_SAMPLE_DICTIONARY_ENTRY",
       L"Write a long, detailed sample dictionary entry for the word '$term$'"},
      {"AI_PROMPT_WRITE_LONG_SAMPLE_HUMOROUS_DICTIONARY_ENTRY",
       L"Write a long, detailed sample humorous dictionary entry for the word '$term$'"},
      {"AI_PROMPT_WRITE_SHORT_SAMPLE_DICTIONARY_ENTRY", L"Write a short sample dictionary entry for the word '$term$'"},
      {"AI_PROMPT_WRITE_SHORT_SAMPLE_HUMOROUS_DICTIONARY_ENTRY",
       L"Write a short sample humorous dictionary entry for the word '$term$'"},
      {"AI_PROMPT_SAMPLE_USAGE_EXAMPLES", L"Give a few sample dictionary usage examples for: '$term$'"},
      {"AI_PROMPT_SAMPLE_DEFINITIONS", L"Give a few sample dictionary definitions for: '$term$'"},
  };
  std::vector<std::wstring> prompts;
  // Gives the line the same form as a user's prompt line, name, tab, template, so that one
  // splitter serves both. A translated name must therefore hold no tab, or its second part would
  // be taken for the template.
  for (const auto& [name, prompt] : kPrompts) prompts.push_back(loc::Tr(name) + L"\t" + prompt);
  return prompts;
}

// Walks servers, then their models, and adds three headings for each model. The 22 built-in
// prompts are gone through once per format, so the hosted service with its five models gets 15
// headings.
void tAddAITextCommands(tcCommandItem& root, const std::wstring& text, const std::vector<std::string>& serverLines,
                        const std::vector<std::wstring>& customPromptLines) {
  const tsAIServerTable table = tParseAIServers(serverLines);
  const std::wstring formats[] = {L"", L"XML"};
  const std::vector<std::wstring> prompts = tBuiltInAIPrompts();
  for (const std::wstring& server : table.m_aNames) {
    const auto rec = table.m_Records.find(server);
    // A name without a record gives a default one, so its rows carry that record's URLs instead of
    // the lookup failing.
    const tsAIServer s = rec == table.m_Records.end() ? tsAIServer() : rec->second;
    const std::wstring url = tFromUTF8(s.m_sURL), base = tFromUTF8(s.m_sBaseURL);
    for (const std::wstring& model : tAIServerModels(table, server)) {
      for (const std::wstring& f : formats) {
        // The reference is used only until the next heading is added to root, as a growing list of
        // children may move the earlier ones.
        tcCommandItem& h = tCommandDescAddSubmenu(
            root, f.empty() ? loc::TrFill("AI_MENU_QUERIES", {server, model})
                            : loc::TrFill("AI_MENU_QUERIES_RETURNING", {server, model, f}));
        for (const std::wstring& line : prompts) {
          const std::vector<std::wstring> p = SplitTabs(line);
          if (p.size() < 2) continue;
          // The name is the first field of the line but the third parameter; the template goes
          // before it. The label shows the name, never the template.
          h.m_aChildren.push_back(Query(loc::TrFill("AI_MENU_QUERY", {server, model, p[0]}),
                                        {text, p[1], p[0], f, server, url, base, model}));
        }
      }
      // Added even when the user has no prompts of his own; the heading then has no rows.
      tcCommandItem& custom = tCommandDescAddSubmenu(root, loc::TrFill("AI_MENU_CUSTOM_PROMPTS", {server, model}));
      for (const std::wstring& line : customPromptLines) {
        if (!IsPromptLine(line)) continue;
        const std::vector<std::wstring> p = SplitTabs(line);
        if (p.size() < 2) continue;
        // An optional third field is the return format, and later fields are ignored. "Sum up",
        // "Summarise: $term$" and "JSON" parted by tabs ask for JSON. As empty fields are dropped,
        // a format can only follow a template that isn't empty.
        const std::wstring w = p.size() > 2 ? p[2] : std::wstring();
        const std::wstring label = w.empty() ? loc::TrFill("AI_MENU_CUSTOM_QUERY", {p[0]})
                                             : loc::TrFill("AI_MENU_CUSTOM_QUERY_RETURNING", {w, p[0]});
        custom.m_aChildren.push_back(Query(label, {text, p[1], p[0], w, server, url, base, model}));
      }
    }
  }
}
