// The text-command catalogue: order and kinds of the fixed commands, the
// submenu title, the AI headings from the server setting, and the online
// dictionary rows per language with their filled addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/Bookkeeping.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/props/Properties.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/registry/Interface.h"
#include "office/Office.h"
#include "terminology/AIController.h"
#include "terminology/TextCommands.h"
#include "support/ScopedTranslation.h"
#include "support/TestContext.h"

namespace {

// Sets the stage for the tests that need the site table and the English labels. GoogleTest makes a
// new fixture object for each test, so the set-up below runs afresh and a test can't see rows or
// settings of the one before through its members.
class TextCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data folder is chosen before the two loads because both build their paths from
    // g_AppFolders.sDataPath; swapped round, they would read from whatever folder was set before.
    m_context.UseDataFolder(tSourceDataFolder());
    tLoadTextCommandSites(g_AppFolders.sDataPath + L"Nomyra/TextCommandSites.txt");
    g_LocEngine.LoadLocStrings(g_AppFolders.sDataPath + L"Nomyra/Languages/English.lang", true, true);
  }
  void TearDown() override {
    // g_LocEngine is global, so strings loaded in SetUp would otherwise still be there for later
    // tests in the same process.
    g_LocEngine.ResetLocStrings();
  }
  tcTestContext m_context;
};

// Flattens one level of the menu into its labels; submenus are not entered. An empty label becomes
// "-", so a separator holds a visible place in an expected list and a missing or extra one shows
// up as a difference.
std::vector<std::wstring> Labels(const std::vector<tcCommandItem>& items) {
  std::vector<std::wstring> out;
  for (const tcCommandItem& c : items) out.push_back(c.m_sLabel.empty() ? L"-" : c.m_sLabel);
  return out;
}

// Looks for the exact label on one level and gives the first hit, or null. To search a submenu,
// pass its m_aChildren. The pointer leads into the caller's vector, so it is good only while that
// vector lives and doesn't grow.
const tcCommandItem* Find(const std::vector<tcCommandItem>& items, const std::wstring& label) {
  for (const tcCommandItem& c : items)
    if (c.m_sLabel == label) return &c;
  return nullptr;
}

// Finds the submenu by the start of its label, since the rest carries the looked-up text. The
// prefix is English, so a test that translates the labels has to use Find with the whole label.
const tcCommandItem& MoreSearches(const std::vector<tcCommandItem>& items) {
  // rfind with position 0 can match only at the very start, which makes it a "starts with" test.
  for (const tcCommandItem& c : items)
    if (c.m_sLabel.rfind(L"MORE SEARCHES: ", 0) == 0) return c;
  // Static, because the function returns a reference: the empty item must outlive the call. With
  // no such submenu, a caller then searches an empty child list and gets null from Find.
  static tcCommandItem none;
  return none;
}

// The default "/AI" "Servers" setting as start-up declares it.
const std::vector<std::string> kDefaultServers = {
    "",           "# LM Studio localhost (same computer)",
    "127.0.0.1:1234", "API=LMStudio", "# ollama localhost (same computer)", "127.0.0.1:11434", "API=ollama",
    "# LM Studio remote on Local Area Network (change this for your own config)", "#10.0.0.12:1234",
    "#API=LMStudio", "#10.0.0.14:11434", "#API=ollama", "#127.0.0.1:8000", "#API=LiteLLM"};

}  // namespace

TEST_F(TextCommandsTest, CatalogueHasTheFixedCommandsInOrderAroundTheLookupSections) {
  // The list starts with one row of the caller's, so the comparison below also shows that the
  // generator appends behind what is there and neither clears nor reorders it.
  std::vector<tcCommandItem> list(1);
  list[0].m_sLabel = L"caller's own";
  tGenerateTextCommands(list, L"dog", L"en");
  // Drop the AI headings (their number depends on the settings).
  std::vector<std::wstring> labels = Labels(list);
  // remove_if moves the kept labels to the front and returns the new end; erase then drops the
  // tail. Without the erase, leftover labels would stay at the end and the comparison would fail.
  labels.erase(std::remove_if(labels.begin(), labels.end(),
                              [](const std::wstring& l) {
                                // Matching is by substring, so " Query" takes out both "OpenAI GPT
                                // Query" and "OpenAI GPT Query (Return XML)". "OpenAI Integration
                                // Settings" holds neither phrase and must stay in the expected
                                // list.
                                return l.find(L" Query") != std::wstring::npos ||
                                       l.find(L"Custom User Prompts") != std::wstring::npos;
                              }),
               labels.end());
  // The whole top level in its exact order: a new, moved or renamed fixed command has to be
  // entered here too. Each "-" is a row with an empty label, as Labels writes it.
  const std::vector<std::wstring> expected = {L"caller's own",
                                              L"Multi-Document Smart Search",
                                              L"F6 Corpus Search",
                                              L"F3 Search",
                                              L"Search in Sarvio [linked mode][beta]",
                                              L"-",
                                              L"Character information...",
                                              L"-",
                                              L"Web Search [DuckDuckGo]",
                                              L"Web Search [Bing]",
                                              L"Web Search [Google]",
                                              L"Web Image Search [Bing]",
                                              L"Web Image Search [Google]",
                                              L"OpenAI Integration Settings",
                                              L"MORE SEARCHES: \"dog\"",
                                              L"-",
                                              L"Insert into LibreOffice Writer (if open)",
                                              L"Insert into LibreOffice Calc (if open)",
                                              L"Insert as new entry",
                                              L"-",
                                              L"Copy to clipboard"};
  EXPECT_EQ(labels, expected);

  // The copy command is taken by position, not by label, which pins it as the last row. The
  // reference stays valid because the list isn't changed after this.
  const tcCommandItem& copy = list.back();
  EXPECT_EQ(copy.m_sCommand, "text.copy");
  // The looked-up text is the command's sole parameter, as it was passed in and without the quotes
  // that the submenu's label puts round it.
  EXPECT_EQ(copy.m_aParameters, std::vector<std::wstring>{L"dog"});
  const tcCommandItem* f3 = Find(list, L"F3 Search");
  ASSERT_TRUE(f3);
  // The row names its registered command and the text it acts on.
  EXPECT_EQ(f3->m_sCommand, "text.search_f3");
  EXPECT_EQ(f3->m_aParameters, std::vector<std::wstring>{L"dog"});
  EXPECT_EQ(f3->GetProperty(L"description"), L"Search in your open document using the 'Search (F3)' tool");
  // A row without an image has no "icon" property at all. The image check in the next test relies
  // on this: it tells rows with and without an image apart by HasProperty.
  EXPECT_FALSE(Find(list, L"Web Search [Bing]")->HasProperty(L"icon"));

  // With no text to act on, not even the fixed commands are added, so a caller can tell from the
  // empty list that there is no menu to show.
  std::vector<tcCommandItem> empty;
  tGenerateTextCommands(empty, L"", L"en");
  EXPECT_TRUE(empty.empty());
}

// Every row that names an image names one the program ships: a missing
// one leaves a gap in the menu and a line in the log each time it is built.
TEST_F(TextCommandsTest, EveryRowsImageIsShipped) {
  std::vector<tcCommandItem> list;
  tGenerateTextCommands(list, L"valve", L"en");
  // Missing paths are gathered in one string and compared once at the end, so a failing run names
  // them together and doesn't stop at the first.
  std::string missing;
  int images = 0;
  // A std::function and not a plain auto lambda, because the walk calls itself by name to go down
  // into submenus. It captures by reference, so it counts into the two variables above.
  std::function<void(const std::vector<tcCommandItem>&)> walk = [&](const std::vector<tcCommandItem>& items) {
    for (const tcCommandItem& c : items) {
      // Rows without an image, separators among them, are passed over here, but their children are
      // still walked below.
      if (c.HasProperty(L"icon")) {
        ++images;
        if (!tFileExists(c.GetProperty(L"icon"))) missing += tToUTF8(c.GetProperty(L"icon")) + "\n";
      }
      walk(c.m_aChildren);
    }
  };
  walk(list);
  // Guards the check after it: if the rows lost their icons or the walk found none, the string of
  // missing files would be empty too and the test would pass without having looked at anything.
  EXPECT_GE(images, 8);
  EXPECT_EQ(missing, "");
}

// The fixed part up to and with the opening quote has 34 characters. With 29 letters and the
// closing quote that makes 34 + 29 + 1 = 64, which just fits; one letter more makes 65 and is cut.
TEST(TextCommandsTitle, CutsAt64AndAppendsTheLanguageAfterTheCut) {
  const std::wstring t29(29, L'a'), t30(30, L'a');
  EXPECT_EQ(tTextCommandsTitle(t29, L"").size(), 64u);
  EXPECT_EQ(tTextCommandsTitle(t29, L"").back(), L'"');
  // The cut keeps 61 characters and adds three dots to come to 64 again. Of the 30 letters 61 - 34
  // = 27 are left, and the closing quote is lost.
  const std::wstring cut = tTextCommandsTitle(t30, L"");
  EXPECT_EQ(cut.size(), 64u);
  EXPECT_EQ(cut.substr(61), L"...");
  EXPECT_EQ(cut.substr(0, 61), (L"Search / AI / Text Commands for: \"" + t30).substr(0, 61));
  // The language isn't counted in the limit: " [fr]" adds five characters to the 64, so this title
  // is 69 long. A caller can't take 64 as the greatest length of a title with a language.
  EXPECT_EQ(tTextCommandsTitle(t30, L"fr"), cut + L" [fr]");
}

// The title is a menu row's label: an "&" of the text, as a note or a
// term holds it ("R&D"), shows as itself, where the menu took it for the
// row's mnemonic and showed the next character underlined in its stead;
// the cut at 64 counts the characters shown.
TEST(TextCommandsTitle, ShowsTheAmpersandsOfTheText) {
  // The last row sets the limit against ampersands: 34 + 25 letters + 5 ampersands + the quote are
  // 65 shown characters, one too many. The cut at 61 leaves 61 - 59 = 2 ampersands before the
  // dots.
  const struct {
    std::wstring text, language, shown;
  } cases[] = {
      {L"Concept note: \"quoted\" & 50%", L"en", L"Search / AI / Text Commands for: \"Concept note: \"quoted\" & 50%\" [en]"},
      {L"R&D", L"", L"Search / AI / Text Commands for: \"R&D\""},
      {L"&&", L"de", L"Search / AI / Text Commands for: \"&&\" [de]"},
      {std::wstring(25, L'a') + L"&&&&&", L"", L"Search / AI / Text Commands for: \"" + std::wstring(25, L'a') + L"&&..."},
  };
  for (const auto& c : cases) {
    const std::wstring title = tTextCommandsTitle(c.text, c.language);
    // The comparison is made on the title with its menu codes taken out, which is the text the
    // user reads. The raw title may be longer than that.
    EXPECT_EQ(tStripMenuCodes(title), c.shown) << tToUTF8(c.text);
  }
}

TEST(AITextCommands, ServerTableFromTheSetting) {
  const tsAIServerTable t = tParseAIServers(kDefaultServers);
  // OpenAI leads the table although no line of the setting names it. Empty lines and lines
  // starting with "#" add nothing, so the remote addresses that are commented out don't appear.
  EXPECT_EQ(t.m_aNames, (std::vector<std::wstring>{L"OpenAI", L"127.0.0.1:1234", L"127.0.0.1:11434"}));
  // An "API=" line after the address replaces the port's own endpoint.
  EXPECT_EQ(t.m_Records.at(L"127.0.0.1:11434").m_sURL, "http://127.0.0.1:11434/chat/completions");
  // The server's one model is named after its API line. at() throws when an address is missing
  // from the records, so a lost server ends the test here with an exception.
  EXPECT_EQ(tAIServerModels(t, L"127.0.0.1:11434"), std::vector<std::wstring>{L"ollama"});
  EXPECT_EQ(t.m_Records.at(L"OpenAI").m_sBaseURL.rfind("https://", 0), 0u);

  // Three ways a server gets its endpoint. LiteLLM comes from the line after the address. Port
  // 12345 has no such line and still gets LMStudio with "/v1" in the path. An API line before the
  // first address belongs to no server, so port 9 ends with an empty URL and API.
  struct {
    std::vector<std::string> lines;
    std::wstring server, model;
    std::string url, api;
  } cases[] = {
      {{"10.1.1.1:8000", "API=LiteLLM"}, L"10.1.1.1:8000", L"LiteLLM", "http://10.1.1.1:8000/chat/completions",
       "LiteLLM"},
      {{"10.1.1.1:12345"}, L"10.1.1.1:12345", L"LMStudio", "http://10.1.1.1:12345/v1/chat/completions", "LMStudio"},
      {{"API=LiteLLM", "10.1.1.1:9"}, L"10.1.1.1:9", L"", "", ""},
  };
  for (const auto& c : cases) {
    const tsAIServerTable s = tParseAIServers(c.lines);
    // OpenAI plus the one address given. The size is asserted because the next line reads index 1.
    // The server without a known endpoint counts as well: it stays in the names and has one model
    // with an empty name.
    ASSERT_EQ(s.m_aNames.size(), 2u);
    EXPECT_EQ(s.m_aNames[1], c.server);
    EXPECT_EQ(tAIServerModels(s, c.server), std::vector<std::wstring>{c.model});
    EXPECT_EQ(s.m_Records.at(c.server).m_sURL, c.url);
    EXPECT_EQ(s.m_Records.at(c.server).m_sAPI, c.api);
  }
}

TEST(AITextCommands, HeadingsAndTheEightQueryParameters) {
  tcCommandItem root;
  // No servers and no custom prompts are passed, so what follows is the built-in OpenAI part
  // alone.
  tAddAITextCommands(root, L"dog", {}, {});
  // Asserted, since the indexes below depend on it. The headings come in threes for each model:
  // for model m, counted from 0, they stand at 3m (plain), 3m + 1 (XML) and 3m + 2 (custom
  // prompts).
  ASSERT_EQ(root.m_aChildren.size(), 15u);  // 5 models x plain, XML, custom
  EXPECT_EQ(root.m_aChildren[0].m_sLabel, L"OpenAI GPT Query");
  EXPECT_EQ(root.m_aChildren[1].m_sLabel, L"OpenAI GPT Query (Return XML)");
  EXPECT_EQ(root.m_aChildren[2].m_sLabel, L"OpenAI GPT Custom User Prompts");
  EXPECT_TRUE(root.m_aChildren[2].IsSeparator());  // no custom prompt: shown as a separator
  ASSERT_EQ(root.m_aChildren[1].m_aChildren.size(), 22u);
  // Taken by position: the fourteenth built-in prompt under the XML heading. Adding or moving a
  // prompt ahead of it changes which one this is, and the strings below must then follow.
  const tcCommandItem& q = root.m_aChildren[1].m_aChildren[13];
  EXPECT_EQ(q.m_sLabel, L"OpenAI GPT query: List `proverbs for");
  EXPECT_EQ(q.m_sCommand, kAIQueryCommand);
  // The order is a contract with whoever runs the command: text, prompt, prompt name, return
  // format, server, endpoint, base address, model. "$term$" is still unfilled in the prompt, with
  // the text travelling beside it as the first parameter.
  EXPECT_EQ(q.m_aParameters,
            (std::vector<std::wstring>{L"dog", L"List all proverbs for '$term$'", L"List `proverbs for", L"XML",
                                       L"OpenAI", L"https://api.openai.com/v1/engines/", L"https://api.openai.com/",
                                       L"GPT"}));

  // One server is added, by its bare address and without an API line. Its port alone gives it the
  // model LMStudio, as the last heading's label shows, and with it three headings more: 15 + 3 =
  // 18.
  tcCommandItem custom;
  tAddAITextCommands(custom, L"cat", {"127.0.0.1:1234"},
                     {L"", L"#Name\tPrompt\t", L"NoTab", L"Story\tWrite about $term$\t",
                      L"Entry\tMake '$term$'\tStructured XML"});
  ASSERT_EQ(custom.m_aChildren.size(), 18u);
  // The added server's headings come after OpenAI's, so the last child is its custom prompts
  // heading.
  const tcCommandItem& prompts = custom.m_aChildren.back();
  EXPECT_EQ(prompts.m_sLabel, L"127.0.0.1:1234 LMStudio Custom User Prompts");
  // Five lines go in and two prompts come out. The empty line, the line starting with "#" and the
  // line without a tab are passed over and shift nothing.
  ASSERT_EQ(prompts.m_aChildren.size(), 2u);
  EXPECT_EQ(prompts.m_aChildren[0].m_sLabel, L"Custom query: Story");
  // The third tab-separated field is the format to return. Where it has text, the label names it
  // in brackets before the prompt's name; where it is empty, as for "Story", the bracket is left
  // out.
  EXPECT_EQ(prompts.m_aChildren[1].m_sLabel, L"Custom query: [return Structured XML] Entry");
  EXPECT_EQ(prompts.m_aChildren[1].m_aParameters[5], L"http://127.0.0.1:1234/v1/chat/completions");
}

// The commands' labels, descriptions and title, and the AI headings and
// prompt names, are the catalogue's, the programs, servers, models and
// text in their places; what a prompt sends to the server stays as it is.
TEST_F(TextCommandsTest, LabelsAndHeadingsSpeakTheCatalogue) {
  // The angle brackets make each translated part stand out, so a label that was built from fixed
  // English text can't match. They also show where the translation ends and what the code adds
  // round it, such as "[en-he] " in front.
  const std::pair<const char*, const wchar_t*> translations[] = {
      {"TEXTCMD_TITLE", L"<Befehle fuer \"%ls\">"},
      {"TEXTCMD_SEARCH", L"<F3-Suche>"},
      {"TEXTCMD_SEARCH_DESCRIPTION", L"<Im Dokument suchen>"},
      {"TEXTCMD_WEB_IMAGE_SEARCH", L"<Bildersuche [%ls]>"},
      {"TEXTCMD_INSERT_INTO", L"<In %ls einfuegen>"},
      {"TEXTCMD_WORD_INSERT_DESCRIPTION", L"<In das Dokument von %ls|%ls>"},
      {"TEXTCMD_COPY", L"<Kopieren>"},
      {"AI_MENU_QUERIES_RETURNING", L"<%ls/%ls Anfragen als %ls>"},
      {"AI_MENU_QUERY", L"<%ls/%ls: %ls>"},
      {"AI_MENU_CUSTOM_PROMPTS", L"<%ls/%ls eigene>"},
      {"AI_MENU_CUSTOM_QUERY_RETURNING", L"<Eigene [%ls] %ls>"},
      {"AI_PROMPT_EXPLAIN", L"<Erklaeren>"},
      {"TEXTCMD_MORE_SEARCHES", L"<Weitere Suchen: %ls>"},
      {"TEXTCMD_GOOGLE_TRANSLATE", L"<Google-Uebersetzer: %ls>"},
      {"TEXTCMD_BING_TRANSLATE", L"<Bing-Uebersetzer: %ls>"},
      {"TEXTCMD_EUROTERMBANK_SEARCH", L"<EuroTermBank-Suche: %ls>"},
      {"TEXTCMD_SITE_SEARCH", L"<%ls-Suche>"},
      {"TEXTCMD_PRONUNCIATIONS", L"<%ls Aussprachen %ls>"},
      {"TEXTCMD_YOUTUBE_PRONUNCIATION", L"<%ls YouTube-Aussprache %ls>"},
      {"TEXTCMD_HEAR_PRONOUNCED", L"<%ls W\u00F6rter h\u00F6ren %ls>"},
      {"TEXTCMD_YOUTUBE_CAPTIONS", L"<%ls Untertitel %ls>"},
      {"TEXTCMD_VERB_CONJUGATIONS", L"<%ls Verbformen>"},
      {"TEXTCMD_CHINESE_ENGLISH_DICTIONARY", L"<%ls W\u00F6rterbuch>"},
  };
  // Must be in place before the rows are generated: a row stores its finished label, so a
  // translation set afterwards would not reach it.
  const testsupport::tcScopedTranslation localised(translations);
  std::vector<tcCommandItem> list;
  tGenerateTextCommands(list, L"dog", L"en");
  const tcCommandItem* f3 = Find(list, L"<F3-Suche>");
  ASSERT_TRUE(f3);
  EXPECT_EQ(L"<Im Dokument suchen>", f3->GetProperty(L"description"));
  EXPECT_TRUE(Find(list, L"<Bildersuche [Google]>"));
  const tcCommandItem* writer = Find(list, L"<In " + std::wstring(kWordProcessorName) + L" einfuegen>");
  ASSERT_TRUE(writer);
  // This description holds the placeholder twice, and the program's name has to be given for both.
  // The "|" between them shows that neither was left empty.
  EXPECT_EQ(L"<In das Dokument von " + std::wstring(kWordProcessorName) + L"|" + kWordProcessorName + L">",
            writer->GetProperty(L"description"));
  EXPECT_TRUE(Find(list, L"<Kopieren>"));
  // The language is added behind the translated title, so it stands outside the angle brackets and
  // no translation has to provide for it.
  EXPECT_EQ(L"<Befehle fuer \"dog\"> [en]", tTextCommandsTitle(L"dog", L"en"));
  // The searches' submenu and its translators, the text in its place and
  // their addresses as before.
  const tcCommandItem* more = Find(list, L"<Weitere Suchen: \"dog\">");
  ASSERT_TRUE(more);
  const tcCommandItem* google = Find(more->m_aChildren, L"<Google-Uebersetzer: \"dog\">");
  ASSERT_TRUE(google);
  // Translating the label must not touch the address: source language and text are in it as for an
  // English menu, and the target language stays empty.
  EXPECT_EQ(google->m_aParameters[0], L"https://translate.google.com/?sl=en&tl=&text=dog&op=translate");
  EXPECT_TRUE(Find(more->m_aChildren, L"<Bing-Uebersetzer: \"dog\">"));
  EXPECT_TRUE(Find(more->m_aChildren, L"<EuroTermBank-Suche: \"dog\">"));
  // The online dictionaries' labels: the sites' hosts and the text where
  // the translation puts them.
  for (const wchar_t* label :
       {L"<ReversoContext-Suche>", L"<ReversoDictionary-Suche>", L"[en-he] <www.pealim.com Verbformen>",
        L"[en / zh] <www.dictionaryq.com W\u00F6rterbuch>", L"<forvo.com W\u00F6rter h\u00F6ren \"dog\">",
        L"<youglish.com Untertitel \"dog\">"})
    EXPECT_TRUE(Find(more->m_aChildren, label)) << tToUTF8(label);
  // A second list for Chinese, since the pronunciation rows checked below are prefixed with that
  // language. The translations set above are still in force.
  std::vector<tcCommandItem> chinese;
  tGenerateTextCommands(chinese, L"dog", L"zh");
  const tcCommandItem* zhMore = Find(chinese, L"<Weitere Suchen: \"dog\">");
  ASSERT_TRUE(zhMore);
  const tcCommandItem& zh = *zhMore;
  EXPECT_TRUE(Find(zh.m_aChildren, L"[zh] <forvo.com Aussprachen \"dog\">"));
  // Rows mark their language in two ways, by code ("[zh]") or by name ("[chinese]"). The prefix
  // isn't part of the translated text in either.
  EXPECT_TRUE(Find(zh.m_aChildren, L"[chinese] <youglish.com YouTube-Aussprache \"dog\">"));

  tcCommandItem root;
  // One custom prompt and no extra server: still 15 headings, as a custom prompt becomes a child
  // of the custom headings and adds no heading of its own.
  tAddAITextCommands(root, L"dog", {}, {L"Entry\tMake '$term$'\tXML"});
  ASSERT_EQ(root.m_aChildren.size(), 15u);
  const tcCommandItem& xml = root.m_aChildren[1];
  EXPECT_EQ(L"<OpenAI/GPT Anfragen als XML>", xml.m_sLabel);
  ASSERT_FALSE(xml.m_aChildren.empty());
  const tcCommandItem& explain = xml.m_aChildren[0];
  // The prompt's name is translated first and then put into the translated row label, which is why
  // the brackets are nested.
  EXPECT_EQ(L"<OpenAI/GPT: <Erklaeren>>", explain.m_sLabel);
  ASSERT_EQ(8u, explain.m_aParameters.size());
  EXPECT_EQ(L"Explain: $term$", explain.m_aParameters[1]) << "the prompt sent";
  EXPECT_EQ(L"<Erklaeren>", explain.m_aParameters[2]) << "the prompt's name, shown with its answer";
  const tcCommandItem& custom = root.m_aChildren[2];
  EXPECT_EQ(L"<OpenAI/GPT eigene>", custom.m_sLabel);
  ASSERT_EQ(1u, custom.m_aChildren.size());
  // The label's first placeholder takes the return format and the second the prompt's name; a
  // translation has to keep to that order.
  EXPECT_EQ(L"<Eigene [XML] Entry>", custom.m_aChildren[0].m_sLabel);
}

// Each case gives a language tag, rows that must be there, rows that must not, and the start of
// the starred MagicSearch row. The region is dropped: "he-IL" gives rows marked "[he]". An empty
// tag still gives rows such as "[en] Wikipedia", but none that is starred.
TEST_F(TextCommandsTest, OnlineDictionaryRowsFollowTheLanguage) {
  struct {
    std::wstring tag;
    std::vector<std::wstring> present, absent;
    std::wstring starred;
  } cases[] = {
      {L"", {L"Google Translate: \"dog\"", L"[en-he] Milog English-Hebrew", L"[en] Wikipedia"},
       {L"[he] www.morfix.co.il he-en", L"[ar] lisaan masry"}, L""},
      {L"he-IL", {L"[he] www.morfix.co.il he-en", L"[he] glosbe.com", L"[he] Wikipedia"},
       {L"[en-he] Milog English-Hebrew", L"[zh] forvo.com pronunciations \"dog\""}, L"*hebrew"},
      {L"en", {L"[en-he] Milog English-Hebrew", L"[en-zh] MDBG Chinese Dictionary", L"[en] glosbe.com\"dog\""},
       {L"[en-zh] MDBG Chinese Dictionary [none]"}, L"*english"},
      {L"zh", {L"[zh] forvo.com pronunciations \"dog\"", L"[zh] Wikipedia", L"[zh] glosbe.com\"dog\""},
       {L"[en-he] Milog English-Hebrew", L"[en-zh] MDBG Chinese Dictionary"}, L"*chinese"},
      {L"ro", {L"[ro] Wikipedia"}, {L"[ro] glosbe.com\"dog\""}, L"*romanian"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    std::vector<tcCommandItem> list;
    tGenerateTextCommands(list, L"dog", c.tag);
    const tcCommandItem& more = MoreSearches(list);
    for (const std::wstring& p : c.present) EXPECT_TRUE(Find(more.m_aChildren, p)) << p;
    for (const std::wstring& a : c.absent) EXPECT_FALSE(Find(more.m_aChildren, a)) << a;
    // Asserted for the absent rows as well: were the whole submenu missing, those would count as
    // rightly absent, and this line is where it would show.
    const tcCommandItem* magic = Find(more.m_aChildren, L"MagicSearch");
    ASSERT_TRUE(magic);
    // A star at the start marks the pair that fits the language. There must be exactly one with a
    // language and none without. Reading character 0 is defined for an empty label too, where it
    // is the terminating null.
    int stars = 0;
    for (const tcCommandItem& m : magic->m_aChildren) stars += m.m_sLabel[0] == L'*';
    EXPECT_EQ(stars, c.starred.empty() ? 0 : 1);
    // The starred pair leads to English: "he-IL" expects "*hebrew-english", and "en" itself
    // expects "*english-english".
    if (!c.starred.empty()) EXPECT_TRUE(Find(magic->m_aChildren, c.starred + L"-english"));
    const tcCommandItem* google = Find(more.m_aChildren, L"Google Translate: \"dog\"");
    ASSERT_TRUE(google);
    // Without a tag the source is "auto", which leaves it to the service to detect the language.
    // The target is empty in both cases.
    EXPECT_EQ(google->m_aParameters[0],
              L"https://translate.google.com/?sl=" + (c.tag.empty() ? std::wstring(L"auto")
                                                                     : tTextCommandLanguageCode(c.tag)) +
                  L"&tl=&text=dog&op=translate");
  }
}

TEST_F(TextCommandsTest, AddressesCarryTheWholeTextEncodedAndLabelsTheShortOne) {
  // The sample holds what both paths treat differently: "&" and "$", blanks, and enough length to
  // be shortened.
  const std::wstring text = L"R&D $codes of 30 characters xx";  // 30 characters
  ASSERT_EQ(text.size(), 30u);
  // For a label the "&" is dropped and the text cut to 23 characters and three dots, then quoted.
  // This form is for showing only and must not go into an address, where it would search for a cut
  // text.
  EXPECT_EQ(tTextCommandShortText(text), L"\"RD $codes of 30 charact...\"");
  std::vector<tcCommandItem> list;
  tGenerateTextCommands(list, text, L"fr");
  const tcCommandItem& more = MoreSearches(list);
  EXPECT_EQ(more.m_sLabel, L"MORE SEARCHES: \"RD $codes of 30 charact...\"");
  const tcCommandItem* eu = Find(more.m_aChildren, L"EuroTermBank search: \"RD $codes of 30 charact...\"");
  ASSERT_TRUE(eu);
  EXPECT_EQ(eu->m_sCommand, kWebsiteTextCommand);
  // Percent-encoding of the uncut text: "&" becomes %26, "$" %24 and a blank %20, not "+". The
  // address so ends in the "xx" that the label has lost.
  EXPECT_EQ(eu->m_aParameters[0],
            L"https://www.eurotermbank.com/search/R%26D%20%24codes%20of%2030%20characters%20xx");

  // Placeholders are filled once: a value that holds one stays text; a
  // language tag cannot reach the host name.
  EXPECT_EQ(tFillAddressTemplate(L"https://h/$src-$target/$term?c=$codes", L"$src/..", L"german", L"english",
                                 L"de", L""),
            L"https://h/german-english/%24src%2F..?c=de");
  // The tag here is no language but a host and a path. It must appear in no parameter of the rows,
  // and the Wikipedia row, which would carry the tag in its label, isn't made.
  std::vector<tcCommandItem> odd;
  tGenerateTextCommands(odd, L"dog", L"evil.example/x");
  for (const tcCommandItem& c : MoreSearches(odd).m_aChildren)
    for (const std::wstring& p : c.m_aParameters) EXPECT_EQ(p.find(L"evil.example/"), std::wstring::npos) << p;
  EXPECT_FALSE(Find(MoreSearches(odd).m_aChildren, L"[evil.example/x] Wikipedia"));
}

TEST(TextCommandAttributeValues, AtMostEightShownValuesWithoutRepeats) {
  tcDocument doc;
  doc.CreateEmptyPlovDTD();
  tcElement* e = doc.GetDTD()->AddElement(L"Term", NODE_NODE);
  // The node never sets xml:lang; its value comes from this fixed default. It serves twice: as the
  // language of each text found, and as a text itself, since it is a shown value like others.
  e->AddAttribute(L"xml:lang", ATTR_CDATA, ATTRDEF_FIXED)->SetDefault(L"fr-CA");
  // Of the 18 fields the first nine are skipped for their kind: script, number, media, user or
  // date. Of the other nine, B repeats the caller's "house" and C is empty, which leaves seven.
  // With the xml:lang default that makes the eight values expected.
  const struct {
    const wchar_t* name;
    int type, defType;
    const wchar_t* value;
  } fields[] = {
      {L"Script", ATTR_LUASCRIPT, ATTRDEF_IMPLIED, L"return 1"}, {L"Num", ATTR_CDATA, ATTRDEF_AUTONUMBER, L"3"},
      {L"Sound", ATTR_CDATA, ATTRDEF_SOUNDFILE, L"a.wav"},      {L"Image", ATTR_CDATA, ATTRDEF_IMAGEFILE, L"a.png"},
      {L"Video", ATTR_CDATA, ATTRDEF_VIDEOFILE, L"a.mp4"},      {L"By", ATTR_CDATA, ATTRDEF_USERCREATED, L"ann"},
      {L"Changer", ATTR_CDATA, ATTRDEF_USERCHANGED, L"bob"},    {L"Made", ATTR_CDATA, ATTRDEF_DATECREATED, L"1797600253"},
      {L"Changed", ATTR_CDATA, ATTRDEF_DATECHANGED, L"1797600254"},
      {L"Link", ATTR_CDATA, ATTRDEF_HYPERLINK, L"https://x"},    {L"A", ATTR_CDATA, ATTRDEF_IMPLIED, L"maison"},
      {L"B", ATTR_CDATA, ATTRDEF_IMPLIED, L"house"},            {L"C", ATTR_CDATA, ATTRDEF_IMPLIED, L""},
      {L"D", ATTR_CDATA, ATTRDEF_IMPLIED, L"d"},                {L"E", ATTR_CDATA, ATTRDEF_IMPLIED, L"e"},
      {L"F", ATTR_CDATA, ATTRDEF_IMPLIED, L"f"},                {L"G", ATTR_CDATA, ATTRDEF_IMPLIED, L"g"},
      {L"H", ATTR_CDATA, ATTRDEF_IMPLIED, L"h"},
  };
  // The attributes are declared in the order of the table, and the values are expected back in
  // that same order.
  for (const auto& f : fields) e->AddAttribute(f.name, f.type, f.defType);
  tcNode* node = doc.AllocateElement(e);
  for (const auto& f : fields) node->SetAttributeSByName(f.name, f.value);
  // The two vectors run in parallel: languages[i] belongs to texts[i]. The caller's entry stays
  // first and isn't counted among the eight, but it does take part in the search for repeats.
  std::vector<std::wstring> texts = {L"house"}, languages = {L"fr-CA"};  // the caller's headword
  tGetTextCommandAttributeValues(node, texts, languages);
  // Dates are stored as time stamps: none is offered as a text to look up.
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"house", L"fr-CA", L"https://x", L"maison", L"d", L"e", L"f", L"g",
                                              L"h"}));
  EXPECT_EQ(languages, std::vector<std::wstring>(9, L"fr-CA"));
  // A null node is allowed and adds nothing, so a caller without a current node needs no check of
  // its own.
  tGetTextCommandAttributeValues(nullptr, texts, languages);
  EXPECT_EQ(texts.size(), 9u);
  // The node was allocated but never put into the document's tree, so the test deletes it itself,
  // while the document is still alive.
  tDeleteNode(node);
}

// The ids a file names its elements by are no text to look up: a TBX
// concept's id (the entry list offered "Text Commands for: "44351_2490695""),
// a TMX unit's tuid, an XLIFF unit's id, xml:id, what a DTD declares an id
// or a reference; nor is what the import keeps to write the file back. The
// same names are texts of the user's in a termbase of his own, and a
// tuid of an XLIFF or a TBX file's own "tuid" field is no TMX unit's.
TEST(TextCommandAttributeValues, TheFilesIdentifiersAreNoTextsToLookUp) {
  // The name alone doesn't decide. "id" is withheld on a TBX termEntry or an XLIFF unit but
  // offered on a TMX tu, an XML entry and in a user's own termbase; "tuid" is withheld on a TMX tu
  // and offered in TBX and XLIFF. The names starting with "xml" or "nomyra-" are withheld in the
  // user's own termbase too.
  const struct {
    const wchar_t* type;  // the document's type; "TBX": a termbase read from TBX
    const wchar_t* element;
    const wchar_t* attribute;
    bool dtdName;  // declared an ID, IDREF, ... by the file's DTD
    bool offered;
  } cases[] = {
      {L"TBX", L"termEntry", L"id", false, false},
      {L"TBX", L"conceptEntry", L"id", false, false},
      {L"TBX", L"langSec", L"langSetId", false, false},
      {L"TBX", L"termEntry", L"note", false, true},
      {L"TBX", L"termEntry", L"tuid", false, true},
      {L"TMX", L"tu", L"tuid", false, false},
      {L"TMX", L"tu", L"id", false, true},
      {L"TMX", L"prop", L"type", false, true},
      {L"XLIFF", L"trans-unit", L"id", false, false},
      {L"XLIFF", L"unit", L"id", false, false},
      {L"XLIFF", L"file", L"original", false, true},
      {L"XLIFF", L"trans-unit", L"tuid", false, true},
      {L"XML", L"entry", L"xml:id", false, false},
      {L"XML", L"entry", L"key", true, false},
      {L"XML", L"entry", L"id", false, true},
      {L"", L"Entry", L"id", false, true},
      {L"", L"Entry", L"xml:id", false, false},
      {L"", L"Entry", L"nomyra-markupBefore", false, false},
      {L"", L"Entry", L"xml:space", false, false},
      {L"", L"Entry", L"xmlns:x", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(std::wstring(c.type) + L" " + c.element + L"/@" + c.attribute));
    // A new document for each case, since type, properties and DTD of one case would change the
    // answer of the next.
    tcDocument doc;
    doc.CreateEmptyPlovDTD();
    // A termbase read from TBX is known by this property and not by its document type, so the case
    // sets the one and leaves the other. An empty type sets neither, which stands for a termbase
    // of the user's own.
    if (std::wstring(c.type) == L"TBX")
      doc.GetProperties()->SetString(L"/TBX", L"XMLEncoding", L"UTF-8");
    else if (*c.type)
      doc.SetDocumentType(c.type);
    tcElement* e = doc.GetDTD()->AddElement(c.element, NODE_NODE);
    tcAttribute* a = e->AddAttribute(c.attribute, ATTR_CDATA, ATTRDEF_IMPLIED);
    // The attribute stays plain character data; this flag alone marks it as an identifier. It is
    // what separates the "key" case, withheld, from the "id" case of the same XML entry, offered.
    if (c.dtdName) a->EnableFlags(ATTRFLAG_DTD_NAME);
    tcNode* node = doc.AllocateElement(e);
    // The same value in each case, so that a different answer can come only from the type, the
    // names or the flag.
    node->SetAttributeSByName(c.attribute, L"44351_2490695");
    std::vector<std::wstring> texts, languages;
    tGetTextCommandAttributeValues(node, texts, languages);
    EXPECT_EQ(c.offered, texts == std::vector<std::wstring>{L"44351_2490695"});
    // Needed beside the line above, which would also accept some other, wrong text for a withheld
    // attribute. This one demands that nothing at all was added.
    EXPECT_EQ(c.offered ? 1u : 0u, texts.size());
    tDeleteNode(node);
  }
}
