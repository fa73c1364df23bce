// The "MORE SEARCHES" submenu of the text commands: online translators,
// term banks, dictionaries, pronunciation sites and encyclopaedias, some
// for every text and some for the text's language. Site hosts come from
// "TextCommandSites.txt" in the product data folder ("site<TAB>host" lines).
#include <algorithm>
#include <cwchar>
#include <map>
#include <mutex>
#include <set>

#include <wx/ffile.h>
#include <wx/log.h>

#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "terminology/TextCommands.h"

namespace {

// The online dictionaries' sites, loaded once per run and read by every window.
std::mutex g_SitesMutex;
// Site name to host, guarded together with g_bSitesLoaded by g_SitesMutex. Site names are matched
// exactly, so case matters, and the literals passed to Host and Secure below must equal the names
// in the site list.
std::map<std::wstring, std::wstring> g_Sites;
// Says that a load was attempted, not that it succeeded: it is also true after the file could not
// be read.
bool g_bSitesLoaded = false;

// Replaces the whole table. The caller must hold g_SitesMutex, which is not recursive, so nothing
// here may call tTextCommandSiteHost.
void LoadSites(const std::wstring& path) {
  g_Sites.clear();
  // Set before the file is opened, so a missing or unreadable list is logged once and leaves an
  // empty table, instead of being tried again for each menu row that asks for a host.
  g_bSitesLoaded = true;
  wxString content;
  wxFFile file;
  // The chain stops at the first failure. Testing for the file first also keeps wxFFile from
  // reporting an error of its own when the file is simply absent.
  if (!tFileExists(path) || !file.Open(wxString(path), "rb") || !file.ReadAll(&content, wxConvUTF8)) {
    kwLogError(L"Text commands: site list not found: %ls", path.c_str());
    return;
  }
  for (const std::wstring& raw : tSettingLines(content.ToStdWstring())) {
    std::wstring line = raw;
    tStrTrim(line);
    // The empty test has to come first, since line[0] is read right after it. Lines starting with
    // "#" are remarks.
    if (line.empty() || line[0] == L'#') continue;
    const size_t tab = line.find(L'\t');
    if (tab == std::wstring::npos) continue;
    // Only the first tab separates. A further tab inside the host stays in it and makes the line
    // fail the character test below.
    std::wstring site = line.substr(0, tab), host = line.substr(tab + 1);
    tStrTrim(site);
    tStrTrim(host);
    // A host is a plain DNS name: nothing that could change the address's
    // scheme, path or credentials.
    const bool plain = !host.empty() && std::all_of(host.begin(), host.end(), [](wchar_t c) {
      // Plain ASCII ranges, independent of the locale. A host with a port such as "host:8080"
      // fails on the colon, and an internationalised name must be given in its "xn--" form.
      return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
             c == L'-';
    });
    // A rejected line is skipped without a log entry. When a site is named twice, the later
    // accepted line wins.
    if (plain) g_Sites[site] = host;
  }
}

// The language-name table: English language names and their codes.
const wchar_t* const kSearchSiteLanguages =
    L"afrikaans,albanian,ancient_greek,arabic,armenian,azerbaijani,basque,belarusian,bengali,bosnian,bulgarian,"
    L"burmese,cambodian,cantonese,catalan,cebuano,cherokee,chinese,croatian,czech,danish,dutch,english,esperanto,"
    L"estonian,faroese,farsi,filipino,finnish,french,galician,georgian,german,greek,gujarati,hebrew,hindi,hungarian,"
    L"icelandic,indonesian,irish,italian,japanese,javanese,korean,kurdish,kyrgyz,lao,latin,latvian,lithuanian,"
    L"luxembourgish,macedonian,malagasy,malay,malayalam,maltese,maori,marathi,mongolian,nahuatl,nepali,norwegian,"
    L"pakistani,pashto,persian,polish,portuguese,punjabi,romanian,russian,sanskrit,serbian,serbo-croatian,slovak,"
    L"slovene,slovenian,spanish,swahili,swedish,tagalog,tamil,telugu,thai,tibetan,tigrinya,turkish,ukrainian,urdu,"
    L"vietnamese,welsh,western panjabi,yiddish";

// Gives the two-letter code for the names in this table and an empty string for any other name,
// even one offered in the menus: "czech" yields "". Callers must not read two empty codes as a
// match.
std::wstring CodeOfName(const std::wstring& name) {
  static const std::map<std::wstring, std::wstring> codes = {
      {L"afrikaans", L"af"}, {L"arabic", L"ar"},   {L"chinese", L"zh"},    {L"dutch", L"nl"},    {L"english", L"en"},
      {L"french", L"fr"},    {L"german", L"de"},   {L"hebrew", L"he"},     {L"italian", L"it"},  {L"japanese", L"ja"},
      {L"korean", L"ko"},    {L"polish", L"pl"},   {L"portuguese", L"pt"}, {L"romanian", L"ro"}, {L"russian", L"ru"},
      {L"spanish", L"es"},   {L"turkish", L"tr"},  {L"yiddish", L"yi"}};
  auto it = codes.find(name);
  return it == codes.end() ? std::wstring() : it->second;
}

// The language codes for which IrishAndGeneral adds its Glosbe row. A code not listed, such as
// "de", gets no such row.
const wchar_t* const kGlosbeCodes[] = {
    L"ab",  L"aas", L"aau", L"aba", L"abf", L"abg", L"abi", L"abm", L"abo", L"abp", L"abq", L"af",  L"aiw",
    L"alu", L"an",  L"aob", L"aou", L"apq", L"ar",  L"ash", L"ast", L"axb", L"az",  L"bar", L"be",  L"bg",
    L"bn",  L"br",  L"bs",  L"bsa", L"ca",  L"crh", L"cs",  L"da",  L"en",  L"eo",  L"et",  L"eu",  L"fi",
    L"fil", L"fo",  L"fr",  L"gl",  L"gnk", L"gwj", L"hnh", L"hr",  L"huc", L"hy",  L"kbt", L"kud", L"mij",
    L"my",  L"nl",  L"nmn", L"nso", L"oun", L"sq",  L"xam", L"xeg", L"xno", L"zh"};

// Compares in place without making a substring. Near the end of t the compared range is clipped,
// so a partial name such as "$te" is merely unequal. i must not exceed t.size().
bool IsPlaceholderStart(const std::wstring& t, size_t i, const wchar_t* name) {
  return t.compare(i, wcslen(name), name) == 0;
}

}  // namespace

// The command name shared by the website rows. Their argument is the finished address, not the
// text that was looked up.
const char* const kWebsiteTextCommand = "text.website";

// Loads a given list in place of the default one. Because LoadSites marks the table as loaded even
// on failure, a later lookup does not fall back to the default file.
void tLoadTextCommandSites(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(g_SitesMutex);
  LoadSites(path);
}

// Loads the default list on first use, under the lock, so two threads cannot both load it. The
// host is returned by value and stays valid if the table is reloaded afterwards. An unknown site
// gives an empty string.
std::wstring tTextCommandSiteHost(const std::wstring& site) {
  std::lock_guard<std::mutex> lock(g_SitesMutex);
  if (!g_bSitesLoaded) {
    std::wstring path = g_AppFolders.sDataPath;
    tStrPathAppendW(path, L"Nomyra");
    LoadSites(tPathCombineW(path, L"TextCommandSites.txt"));
  }
  auto it = g_Sites.find(site);
  return it == g_Sites.end() ? std::wstring() : it->second;
}

// Makes the quoted form of the text used in labels. Up to 24 characters stay whole; a text of 30
// becomes its first 24 plus "...". Each "&" is dropped after the cut, since a menu label would
// take it as a mnemonic mark, so the result can be shorter than the limit.
std::wstring tTextCommandShortText(const std::wstring& text) {
  std::wstring q = text.size() > 24 ? text.substr(0, 24) + L"..." : text;
  q.erase(std::remove(q.begin(), q.end(), L'&'), q.end());
  return L"\"" + q + L"\"";
}

// Reduces a language tag to its lower-case primary part: "zh-Hant-TW" becomes "zh". The menu's
// language tests compare against such codes, and an empty result means the language is unknown.
std::wstring tTextCommandLanguageCode(const std::wstring& tag) {
  return tag.empty() ? std::wstring() : tStrBeforeFirst(tStrToLower(tag), L'-');
}

// Walks the template once, replacing each placeholder with its escaped value. For example
// "/$src-$target/$term" with "hebrew", "english" and "a b" becomes "/hebrew-english/" followed by
// the escaped term. Inserted values are not scanned again, so a term that itself contains "$src"
// is searched for literally.
std::wstring tFillAddressTemplate(const std::wstring& addressTemplate, const std::wstring& term,
                                  const std::wstring& src, const std::wstring& targetLanguage,
                                  const std::wstring& codeSource, const std::wstring& codeTarget) {
  // Longer names first where one begins another ("$codes"/"$codet" share
  // "$code"; "$target" and "$term" share "$t").
  const std::pair<const wchar_t*, const std::wstring*> names[] = {
      {L"$src", &src}, {L"$target", &targetLanguage}, {L"$term", &term}, {L"$codes", &codeSource},
      {L"$codet", &codeTarget}};
  std::wstring out;
  // Only an estimate that allows for escapes such as "%20" being three characters long; a longer
  // result just makes the string grow.
  out.reserve(addressTemplate.size() + term.size() * 3);
  // The loop header has no increment: each round advances i either by the length of a placeholder
  // or by the one character it copies.
  for (size_t i = 0; i < addressTemplate.size();) {
    bool filled = false;
    if (addressTemplate[i] == L'$')
      for (const auto& n : names)
        if (IsPlaceholderStart(addressTemplate, i, n.first)) {
          out += tURLEscape(*n.second);
          i += wcslen(n.first);
          filled = true;
          break;
        }
    // A "$" that starts no known name is ordinary text and is copied like any other character.
    if (!filled) out += addressTemplate[i++];
  }
  return out;
}

// Builds the address immediately, so the row is complete when added. Values whose placeholders do
// not occur in the template have no effect.
void tAddWebsiteTextCommand(tcCommandItem& heading, const std::wstring& label, const std::wstring& term,
                            const std::wstring& addressTemplate, const std::wstring& src,
                            const std::wstring& targetLanguage, const std::wstring& codeSource,
                            const std::wstring& codeTarget) {
  heading.m_aChildren.push_back(tcCommandItem::Command(
      kWebsiteTextCommand, label,
      tFillAddressTemplate(addressTemplate, term, src, targetLanguage, codeSource, codeTarget)));
}

namespace {

// The "MORE SEARCHES" menu of a text: the search sites for its language,
// in the order the menu shows them.
class tcOnlineSearchMenu {
 public:
  // Adds the submenu to root and keeps a reference to it inside root's child vector. Nothing may
  // be added to root's children while this object lives, as a reallocation would leave m_more
  // dangling.
  tcOnlineSearchMenu(tcCommandItem& root, const std::wstring& text, const std::wstring& language)
      : m_text(text), m_q(tTextCommandShortText(text)), m_code(tTextCommandLanguageCode(language)),
        m_more(tCommandDescAddSubmenu(root, loc::TrFill("TEXTCMD_MORE_SEARCHES", {m_q}))) {}

  // The order of the calls is the order of the rows. Hebrew and Arabic run only for their own
  // language; the other groups run for every text and, where needed, test the code themselves.
  void Build() {
    Translators();
    if (m_code == L"he") Hebrew();
    Site(L"pealim", L"/search/?q=$term", L"[en-he] " + loc::TrFill("TEXTCMD_VERB_CONJUGATIONS", {Host(L"pealim")}));
    EnglishAndChinese();
    Site(L"termonline", L"/search?k=$term", L"[zh] " + Host(L"termonline"));
    if (m_code == L"ar") Arabic();
    IrishAndGeneral();
    Kasahorow();
    Reverso(loc::TrFill("TEXTCMD_SITE_SEARCH", {L"ReversoContext"}), L"reverso_context", ContextSources(),
            ContextTargets());
    // Korean is put in front of the 15 context sources, giving 16 submenus with five target
    // languages each.
    std::vector<std::wstring> dictSources = {L"korean"};
    const std::vector<std::wstring> context = ContextSources();
    dictSources.insert(dictSources.end(), context.begin(), context.end());
    Reverso(loc::TrFill("TEXTCMD_SITE_SEARCH", {L"ReversoDictionary"}), L"reverso_dictionary", dictSources,
            {L"english", L"spanish", L"french", L"italian", L"russian"});
    MagicSearch();
  }

 private:
  static std::wstring Host(const wchar_t* site) { return tTextCommandSiteHost(site); }
  // A catalogue text naming the site's host and the text.
  std::wstring Said(const char* key, const wchar_t* site) const { return loc::TrFill(key, {Host(site), m_q}); }
  static std::wstring Secure(const wchar_t* site, const std::wstring& path) { return L"https://" + Host(site) + path; }
  // Passes the source name, target name and target code empty. Templates that rely on $src or
  // $target must therefore call tAddWebsiteTextCommand directly, as Reverso and MagicSearch do.
  void Add(const std::wstring& label, const std::wstring& address, const std::wstring& codeSource) {
    tAddWebsiteTextCommand(m_more, label, m_text, address, L"", L"", codeSource, L"");
  }
  void Site(const wchar_t* s, const std::wstring& path, const std::wstring& label) { Add(label, Secure(s, path), m_code); }
  // The language's name marked when it is the text's.
  std::wstring Star(const std::wstring& name) const {
    // The empty test matters: CodeOfName gives "" for names outside its table, so without it a
    // text of unknown language would have all those names starred.
    return !m_code.empty() && CodeOfName(name) == m_code ? L"*" + name : name;
  }

  void Translators() {
    // With no known language the source code sent is "auto", which asks the service to detect it.
    Add(loc::TrFill("TEXTCMD_GOOGLE_TRANSLATE", {m_q}),
        Secure(L"google_translate", L"/?sl=$codes&tl=$codet&text=$term&op=translate"), m_code.empty() ? L"auto" : m_code);
    Site(L"bing", L"/translator/?from=$codes&to=$codet&text=$term", loc::TrFill("TEXTCMD_BING_TRANSLATE", {m_q}));
    Site(L"eurotermbank", L"/search/$term", loc::TrFill("TEXTCMD_EUROTERMBANK_SEARCH", {m_q}));
  }

  void Hebrew() {
    Site(L"reverso_context", L"/translation/hebrew-english/$term",
         L"[he] " + Host(L"reverso_context") + L"/translation/hebrew-english/ " + m_q);
    Site(L"reverso_dictionary", L"/translation/hebrew-english/$term",
         L"[he] " + Host(L"reverso_dictionary") + L"/translation/hebrew-english/ " + m_q);
    Site(L"bilingual", L"/hebrew-english/$term", L"[he] " + Host(L"bilingual") + L"/hebrew-english/ " + m_q);
    Site(L"morfix", L"/en/$term", L"[he] " + Host(L"morfix") + L" he-en");
    Site(L"glosbe", L"/he/en/$term", L"[he] " + Host(L"glosbe"));
    Site(L"forvo", L"/search/$term/he", L"[he] " + Said("TEXTCMD_PRONUNCIATIONS", L"forvo"));
    Site(L"youglish", L"/pronounce/$term/hebrew", L"[he] " + Said("TEXTCMD_YOUTUBE_PRONUNCIATION", L"youglish"));
  }

  void EnglishAndChinese() {
    const bool isZh = m_code == L"zh";
    // A text of unknown language is treated like an English one here. So "en" or no code gets
    // Milog, MDBG, CC-Canto and the Chinese-English dictionary; "zh" gets the last two plus two
    // pronunciation rows; "fr" gets CC-Canto alone.
    const bool enOrNone = m_code == L"en" || m_code.empty();
    if (enOrNone) {
      Site(L"milog", L"/$term/", L"[en-he] Milog English-Hebrew");
      Site(L"mdbg", L"/chinese/dictionary?page=worddict&wdrst=0&wdqb=$term", L"[en-zh] MDBG Chinese Dictionary");
    }
    Site(L"cccanto", L"/search.php?q=$term", L"[en / zh] CC-Canto Cantonese - English Dictionary");
    if (enOrNone || isZh)
      Site(L"dictionaryq", L"/chinese/?q=$term",
           L"[en / zh] " + loc::TrFill("TEXTCMD_CHINESE_ENGLISH_DICTIONARY", {Host(L"dictionaryq")}));
    if (isZh) {
      Site(L"forvo", L"/search/$term/zh", L"[zh] " + Said("TEXTCMD_PRONUNCIATIONS", L"forvo"));
      Site(L"youglish", L"/pronounce/$term/chinese",
           L"[chinese] " + Said("TEXTCMD_YOUTUBE_PRONUNCIATION", L"youglish"));
    }
  }

  void Arabic() {
    Site(L"reverso_context", L"/translation/arabic-english/$term",
         L"[ar] " + Host(L"reverso_context") + L"/translation/arabic-english/ " + m_q);
    Site(L"reverso_dictionary", L"/translation/arabic-english/$term",
         L"[ar] " + Host(L"reverso_dictionary") + L"/translation/arabic-english/ " + m_q);
    Site(L"bilingual", L"/arabic-english/$term", L"[ar] " + Host(L"bilingual") + L"/arabic-english/ " + m_q);
    Site(L"almaany", L"/en/dict/ar-en/$term", L"[ar] Almaany ar-en " + m_q);
    Site(L"glosbe", L"/ar/en/$term", L"[ar] " + Host(L"glosbe"));
    // Uses Add because this address is plain "http", which Secure cannot produce.
    Add(L"[ar] " + Host(L"sensagent"), L"http://" + Host(L"sensagent") + L"/$term/en-ar/", m_code);
    Site(L"multilingual", L"/dictionary.php?l1=English&l2=Arabic&word=$term", L"[ar] " + Host(L"multilingual"));
    Site(L"lisaanmasry", L"/online/search.php?language=EN&key=$term&action=s", L"[ar] lisaan masry");
    Site(L"onlinedictionary", L"/dictionary/arabic-english/$term", L"[ar] " + Host(L"onlinedictionary"));
    Site(L"forvo", L"/search/$term/ar", L"[ar] " + Said("TEXTCMD_PRONUNCIATIONS", L"forvo"));
    Site(L"youglish", L"/pronounce/$term/arabic", L"[ar] " + Said("TEXTCMD_YOUTUBE_PRONUNCIATION", L"youglish"));
  }

  void IrishAndGeneral() {
    Site(L"tearma", L"/q/$term", L"[Irish] National Terminology Database for Irish");
    Site(L"focloir", L"/en/dictionary/ei/$term", L"[Irish] New English-Irish Dictionary");
    Site(L"teanglann", L"/ga/fgb/$term", L"[Irish] Focl\u00f3ir Gaeilge-B\u00e9arla (1977)");
    Site(L"teanglann", L"/ga/fb/$term", L"[Irish] An Focl\u00f3ir Beag (1991)");
    Site(L"teanglann", L"/ga/eid/$term", L"[Irish] English-Irish Dictionary (1959)");
    // The site list holds the host without a language part, which is put in front here and in the
    // row for the text's own language.
    Add(L"[en] Wikipedia", L"https://en." + Host(L"wikipedia") + L"/wiki/$term", m_code);
    // The code becomes part of a host name: only a plain language code may.
    const bool plainCode = m_code.size() >= 2 && m_code.size() <= 3 &&
                           std::all_of(m_code.begin(), m_code.end(), [](wchar_t c) { return c >= L'a' && c <= L'z'; });
    // English is left out because its row has just been added. A text tagged "pt-BR" has the code
    // "pt" and gets a second row on the "pt." subdomain.
    if (plainCode && m_code != L"en")
      Add(L"[" + m_code + L"] Wikipedia", L"https://" + m_code + L"." + Host(L"wikipedia") + L"/wiki/$term", m_code);
    Site(L"thesaurus", L"/browse/$term?s=t", L"[en] " + Host(L"thesaurus"));
    Site(L"forvo", L"/search/$term/", Said("TEXTCMD_HEAR_PRONOUNCED", L"forvo"));
    Site(L"youglish", L"/pronounce/$term/", Said("TEXTCMD_YOUTUBE_CAPTIONS", L"youglish"));
    if (!m_code.empty() &&
        std::find(std::begin(kGlosbeCodes), std::end(kGlosbeCodes), m_code) != std::end(kGlosbeCodes))
      Site(L"glosbe", L"/$codes/en/$term", L"[" + m_code + L"] " + Host(L"glosbe") + m_q);
  }

  void Kasahorow() {
    const std::wstring kasa = Host(L"kasahorow");
    // k refers into m_more's child vector, so no other row may be added to m_more until this
    // submenu is filled.
    tcCommandItem& k = tCommandDescAddSubmenu(m_more, kasa);
    const struct {
      const wchar_t* label;
      const wchar_t* sub;
      const wchar_t* to;
    } kasaRows[] = {{L"[ak] Akan - English", L"ak", L"en"},
                    {L"[ak] English - Akan", L"en", L"ak"},
                    {L"[zu] isiZulu - English", L"zu", L"en"},
                    {L"[zu] English - isiZulu", L"en", L"zu"}};
    for (const auto& r : kasaRows)
      tAddWebsiteTextCommand(k, r.label, m_text,
                             L"https://" + std::wstring(r.sub) + L"." + kasa + L"/app/d/$term/" + r.to, L"", L"",
                             m_code, L"");
  }

  static std::vector<std::wstring> ContextSources() {
    return {L"arabic", L"german",     L"english",  L"spanish", L"french",  L"hebrew",  L"italian", L"japanese",
            L"dutch",  L"polish",     L"portuguese", L"romanian", L"russian", L"turkish", L"chinese"};
  }
  static std::vector<std::wstring> ContextTargets() {
    return {L"arabic", L"german", L"english", L"spanish", L"french", L"hebrew", L"italian", L"portuguese", L"russian"};
  }
  // A heading of language pairs: a submenu per source language, a search
  // per target language.
  void Reverso(const std::wstring& label, const wchar_t* s, const std::vector<std::wstring>& sources,
               const std::vector<std::wstring>& targets) {
    // h lives in m_more's child vector and sub in h's. Each sub is filled completely before the
    // next is added to h, because that addition may move the earlier ones in memory.
    tcCommandItem& h = tCommandDescAddSubmenu(m_more, label);
    for (const std::wstring& from : sources) {
      // The star goes on the submenu's label only. The addresses use the bare name, since
      // "*hebrew" would change the path.
      tcCommandItem& sub = tCommandDescAddSubmenu(h, Star(from));
      for (const std::wstring& to : targets)
        tAddWebsiteTextCommand(sub, from + L"-" + to, m_text, Secure(s, L"/translation/$src-$target/$term"), from, to,
                               m_code, L"");
    }
  }

  void MagicSearch() {
    tcCommandItem& magic = tCommandDescAddSubmenu(m_more, L"MagicSearch");
    // The names serve both as labels and, through $src, as part of the address, so respelling one
    // in the list changes where its row leads. The space in "western panjabi" is handled by the
    // escaping.
    for (const std::wstring& from : tcStrTok::StrTokFast(kSearchSiteLanguages, L','))
      tAddWebsiteTextCommand(magic, Star(from) + L"-english", m_text,
                             Secure(L"magicsearch", L"/$src-$target/$term/single"), from, L"english", m_code, L"");
  }

  // A reference to the caller's string, which must outlive this object.
  const std::wstring& m_text;
  const std::wstring m_q;
  const std::wstring m_code;
  // Must stay declared after m_q: members are initialised in declaration order, and the submenu's
  // label is built from m_q.
  tcCommandItem& m_more;
};

}  // namespace

// The menu object lives only for this one statement, so its references to root and text cannot
// outlast them. The text is not tested for being empty here; tGenerateTextCommands returns before
// this call when it is.
void tAddOnlineDictionaryCommands(tcCommandItem& root, const std::wstring& text, const std::wstring& language) {
  tcOnlineSearchMenu(root, text, language).Build();
}
