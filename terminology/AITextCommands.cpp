// The AI section of the text commands: per server and model three headings
// of queries (built-in prompts for a plain answer, the same for an XML
// answer, the user's own prompts), each a row of the AI query command. The
// text never goes into a template here: the template travels with its
// "$term$" to the AI controller.
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "terminology/AIController.h"
#include "terminology/TextCommands.h"

namespace {

// The fields of a prompt line (empty fields are dropped).
std::vector<std::wstring> SplitTabs(const std::wstring& line) { return tcStrTok::StrTokFast(line, L'\t'); }

// Looks at the first character alone, so a "#" after a blank does not make a comment line. The
// empty test must come first, since the second one reads line[0].
bool IsPromptLine(const std::wstring& line) { return !line.empty() && line[0] != L'#'; }

tcCommandItem Query(const std::wstring& label, const std::vector<std::wstring>& params) {
  return tcCommandItem::Command(kAIQueryCommand, label, params);
}

}  // namespace

tsAIServerTable tParseAIServers(const std::vector<std::string>& lines) {
  tsAIServerTable t;
  // The hosted service comes first among the names and is there even when no lines are given.
  t.m_aNames.push_back(L"OpenAI");
  std::string address;
  std::map<std::wstring, tsAIServer> byName;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == '#') continue;
    // Tested before the address case, because any other line is taken as a server address.
    if (line.compare(0, 4, "API=") == 0) {
      // Before the first address the record has no listed server.
      tsAIServer& s = t.m_Records[tFromUTF8(address)];
      s.m_sAPI = line.substr(4);
      s.m_sBaseURL = "http://" + address + "/";
      s.m_sURL = "http://" + address + "/chat/completions";
      continue;
    }
    address = line;
    const std::wstring name = tFromUTF8(address);
    t.m_aNames.push_back(name);
    // Indexing makes the record even when neither port matches; such a server gets its addresses
    // from an "API=" line below it.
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
  // Removes the record that "API=" lines above the first address were written to.
  t.m_Records.erase(L"");
  // Set after the loop, so that a line reading "OpenAI" in the list cannot change where the hosted
  // service's queries go.
  tsAIServer& hosted = t.m_Records[L"OpenAI"];
  hosted.m_sURL = "https://api.openai.com/v1/engines/";
  hosted.m_sBaseURL = "https://api.openai.com/";
  return t;
}

// The port decides before the record does: "box:1234" gives "LMStudio" whatever its "API=" line
// says.
std::vector<std::wstring> tAIServerModels(const tsAIServerTable& table, const std::wstring& server) {
  if (server == L"OpenAI") return {L"GPT", L"ChatGPT", L"GPT4", L"GPT4-32k", L"GPT4-128k"};
  if (server.find(L":11434") != std::wstring::npos) return {L"ollama"};
  if (server.find(L":1234") != std::wstring::npos) return {L"LMStudio"};
  auto it = table.m_Records.find(server);
  // An unlisted server gives one empty name and not an empty list, so a caller's loop over the
  // models still runs once.
  return {it == table.m_Records.end() ? std::wstring() : tFromUTF8(it->second.m_sAPI)};
}

// Each line is a label, a tab and a template, the form the custom prompt lines have too, so both
// go through SplitTabs. The list is built on the first call and shared by reference afterwards.
const std::vector<std::wstring>& tBuiltInAIPrompts() {
  static const std::vector<std::wstring> prompts = {
      L"Explain\tExplain: $term$",
      L"Check grammar of\tCheck grammar of: $term$",
      L"Proofread\tProofread: $term$",
      L"Check and correct grammar of\tCheck and correct grammar of: $term$",
      L"Guess the language of\tGuess the language of: $term$",
      L"List all senses of\tList all senses (meanings) of the word: '$term$'",
      L"List all homonyms of\tList all homonyms (along with part of speech) for: '$term$'",
      L"List synonyms of\tList synonyms of: '$term$'",
      L"List antonyms of\tList antonyms of: '$term$'",
      L"List collocations of\tList all collocations of '$term$'",
      L"List figurative collocations of\tList all figurative collocations of '$term$'",
      L"List non-literal collocations of\tList all non-literal collocations of '$term$'",
      L"List idioms for\tList all idioms for '$term$'",
      L"List `proverbs for\tList all proverbs for '$term$'",
      L"Create sample dictionary entry\tCreate a long, detailed sample dictionary entry for the word '$term$'",
      L"Create sample humorous dictionary entry\tCreate a long, detailed sample humorous dictionary entry for the word "
      L"'$term$'",
      L"Write long sample dictionary entry\tWrite a long, detailed sample dictionary entry for the word '$term$'",
      L"Write long sample humorous dictionary entry\tWrite a long, detailed sample humorous dictionary entry for the "
      L"word '$term$'",
      L"Write short sample dictionary entry\tWrite a short sample dictionary entry for the word '$term$'",
      L"Write short sample humorous dictionary entry\tWrite a short sample humorous dictionary entry for the word "
      L"'$term$'",
      L"Sample usage examples\tGive a few sample dictionary usage examples for: '$term$'",
      L"Sample definitions\tGive a few sample dictionary definitions for: '$term$'"};
  return prompts;
}

// Each model gets three headings. The hosted service's five models make 15 headings, with 22
// built-in prompts in each plain and each XML one, so 220 rows before the custom prompts.
void tAddAITextCommands(tcCommandItem& root, const std::wstring& text, const std::vector<std::string>& serverLines,
                        const std::vector<std::wstring>& customPromptLines) {
  const tsAIServerTable table = tParseAIServers(serverLines);
  const std::wstring formats[] = {L"", L"XML"};
  for (const std::wstring& server : table.m_aNames) {
    const auto rec = table.m_Records.find(server);
    const tsAIServer s = rec == table.m_Records.end() ? tsAIServer() : rec->second;
    const std::wstring url = tFromUTF8(s.m_sURL), base = tFromUTF8(s.m_sBaseURL);
    for (const std::wstring& model : tAIServerModels(table, server)) {
      const std::wstring heading = server + L" " + model + L" Query";
      for (const std::wstring& f : formats) {
        // h is filled before the next submenu goes into root, because adding to root may move the
        // children it already has.
        tcCommandItem& h =
            tCommandDescAddSubmenu(root, f.empty() ? heading : heading + L" (Return " + f + L")");
        for (const std::wstring& line : tBuiltInAIPrompts()) {
          const std::vector<std::wstring> p = SplitTabs(line);
          if (p.size() < 2) continue;
          // The eight parameters stand in the order of tsAIQuery's fields: text, template, prompt
          // name, return format, server, address, base address, model. Changing the order here
          // changes what the query command reads.
          h.m_aChildren.push_back(Query(server + L" " + model + L" query: " + p[0],
                                        {text, p[1], p[0], f, server, url, base, model}));
        }
      }
      tcCommandItem& custom = tCommandDescAddSubmenu(root, server + L" " + model + L" Custom User Prompts");
      for (const std::wstring& line : customPromptLines) {
        if (!IsPromptLine(line)) continue;
        const std::vector<std::wstring> p = SplitTabs(line);
        if (p.size() < 2) continue;
        const std::wstring w = p.size() > 2 ? p[2] : std::wstring();
        // The third field is optional and is also sent as the return format. "Rhymes", a template
        // and "XML" give the label "Custom query: [return XML] Rhymes"; without "XML" it is
        // "Custom query: Rhymes".
        const std::wstring label =
            w.empty() ? L"Custom query: " + p[0] : L"Custom query: [return " + w + L"] " + p[0];
        custom.m_aChildren.push_back(Query(label, {text, p[1], p[0], w, server, url, base, model}));
      }
    }
  }
}
