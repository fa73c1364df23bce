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
#include "fendcore/log/Log.h"
#include "terminology/TextCommands.h"

namespace {

std::mutex g_SitesMutex;
std::map<std::wstring, std::wstring> g_Sites;
bool g_bSitesLoaded = false;

void LoadSites(const std::wstring& path) {
  g_Sites.clear();
  g_bSitesLoaded = true;
  wxString content;
  wxFFile file;
  if (!tFileExists(path) || !file.Open(wxString(path), "rb") || !file.ReadAll(&content, wxConvUTF8)) {
    kwLogError(L"Text commands: site list not found: %ls", path.c_str());
    return;
  }
  for (const std::wstring& raw : tSettingLines(content.ToStdWstring())) {
    std::wstring line = raw;
    tStrTrim(line);
    if (line.empty() || line[0] == L'#') continue;
    const size_t tab = line.find(L'\t');
    if (tab == std::wstring::npos) continue;
    std::wstring site = line.substr(0, tab), host = line.substr(tab + 1);
    tStrTrim(site);
    tStrTrim(host);
    // A host is a plain DNS name: nothing that could change the address's
    // scheme, path or credentials.
    const bool plain = !host.empty() && std::all_of(host.begin(), host.end(), [](wchar_t c) {
      return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
             c == L'-';
    });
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

std::wstring CodeOfName(const std::wstring& name) {
  static const std::map<std::wstring, std::wstring> codes = {
      {L"afrikaans", L"af"}, {L"arabic", L"ar"},   {L"chinese", L"zh"},    {L"dutch", L"nl"},    {L"english", L"en"},
      {L"french", L"fr"},    {L"german", L"de"},   {L"hebrew", L"he"},     {L"italian", L"it"},  {L"japanese", L"ja"},
      {L"korean", L"ko"},    {L"polish", L"pl"},   {L"portuguese", L"pt"}, {L"romanian", L"ro"}, {L"russian", L"ru"},
      {L"spanish", L"es"},   {L"turkish", L"tr"},  {L"yiddish", L"yi"}};
  auto it = codes.find(name);
  return it == codes.end() ? std::wstring() : it->second;
}

const wchar_t* const kGlosbeCodes[] = {
    L"ab",  L"aas", L"aau", L"aba", L"abf", L"abg", L"abi", L"abm", L"abo", L"abp", L"abq", L"af",  L"aiw",
    L"alu", L"an",  L"aob", L"aou", L"apq", L"ar",  L"ash", L"ast", L"axb", L"az",  L"bar", L"be",  L"bg",
    L"bn",  L"br",  L"bs",  L"bsa", L"ca",  L"crh", L"cs",  L"da",  L"en",  L"eo",  L"et",  L"eu",  L"fi",
    L"fil", L"fo",  L"fr",  L"gl",  L"gnk", L"gwj", L"hnh", L"hr",  L"huc", L"hy",  L"kbt", L"kud", L"mij",
    L"my",  L"nl",  L"nmn", L"nso", L"oun", L"sq",  L"xam", L"xeg", L"xno", L"zh"};

bool IsPlaceholderStart(const std::wstring& t, size_t i, const wchar_t* name) {
  return t.compare(i, wcslen(name), name) == 0;
}

}  // namespace

const char* const kWebsiteTextCommand = "text.website";

void tLoadTextCommandSites(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(g_SitesMutex);
  LoadSites(path);
}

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

std::wstring tTextCommandShortText(const std::wstring& text) {
  std::wstring q = text.size() > 24 ? text.substr(0, 24) + L"..." : text;
  q.erase(std::remove(q.begin(), q.end(), L'&'), q.end());
  return L"\"" + q + L"\"";
}

std::wstring tTextCommandLanguageCode(const std::wstring& tag) {
  return tag.empty() ? std::wstring() : tStrBeforeFirst(tStrToLower(tag), L'-');
}

std::wstring tFillAddressTemplate(const std::wstring& addressTemplate, const std::wstring& term,
                                  const std::wstring& src, const std::wstring& targetLanguage,
                                  const std::wstring& codeSource, const std::wstring& codeTarget) {
  // Longer names first where one begins another ("$codes"/"$codet" share
  // "$code"; "$target" and "$term" share "$t").
  const std::pair<const wchar_t*, const std::wstring*> names[] = {
      {L"$src", &src}, {L"$target", &targetLanguage}, {L"$term", &term}, {L"$codes", &codeSource},
      {L"$codet", &codeTarget}};
  std::wstring out;
  out.reserve(addressTemplate.size() + term.size() * 3);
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
    if (!filled) out += addressTemplate[i++];
  }
  return out;
}

void tAddWebsiteTextCommand(tcCommandItem& heading, const std::wstring& label, const std::wstring& term,
                            const std::wstring& addressTemplate, const std::wstring& src,
                            const std::wstring& targetLanguage, const std::wstring& codeSource,
                            const std::wstring& codeTarget) {
  heading.m_aChildren.push_back(tcCommandItem::Command(
      kWebsiteTextCommand, label,
      tFillAddressTemplate(addressTemplate, term, src, targetLanguage, codeSource, codeTarget)));
}

void tAddOnlineDictionaryCommands(tcCommandItem& root, const std::wstring& text, const std::wstring& language) {
  const std::wstring q = tTextCommandShortText(text);
  tcCommandItem& more = tCommandDescAddSubmenu(root, L"MORE SEARCHES: " + q);
  const std::wstring code = tTextCommandLanguageCode(language);
  auto host = [](const wchar_t* site) { return tTextCommandSiteHost(site); };
  auto secure = [&](const wchar_t* site, const std::wstring& path) { return L"https://" + host(site) + path; };
  auto add = [&](const std::wstring& label, const std::wstring& address, const std::wstring& codeSource) {
    tAddWebsiteTextCommand(more, label, text, address, L"", L"", codeSource, L"");
  };
  auto site = [&](const wchar_t* s, const std::wstring& path, const std::wstring& label) {
    add(label, secure(s, path), code);
  };
  const bool isHe = code == L"he", isAr = code == L"ar", isZh = code == L"zh";
  const bool enOrNone = code == L"en" || code.empty();

  add(L"Google Translate: " + q, secure(L"google_translate", L"/?sl=$codes&tl=$codet&text=$term&op=translate"),
      code.empty() ? L"auto" : code);
  site(L"bing", L"/translator/?from=$codes&to=$codet&text=$term", L"Bing Translate: " + q);
  site(L"eurotermbank", L"/search/$term", L"EuroTermBank search: " + q);
  if (isHe) {
    site(L"reverso_context", L"/translation/hebrew-english/$term",
         L"[he] " + host(L"reverso_context") + L"/translation/hebrew-english/ " + q);
    site(L"reverso_dictionary", L"/translation/hebrew-english/$term",
         L"[he] " + host(L"reverso_dictionary") + L"/translation/hebrew-english/ " + q);
    site(L"bilingual", L"/hebrew-english/$term", L"[he] " + host(L"bilingual") + L"/hebrew-english/ " + q);
    site(L"morfix", L"/en/$term", L"[he] " + host(L"morfix") + L" he-en");
    site(L"glosbe", L"/he/en/$term", L"[he] " + host(L"glosbe"));
    site(L"forvo", L"/search/$term/he", L"[he] " + host(L"forvo") + L" pronunciations " + q);
    site(L"youglish", L"/pronounce/$term/hebrew", L"[he] " + host(L"youglish") + L" YouTube pronunciation search " + q);
  }
  site(L"pealim", L"/search/?q=$term", L"[en-he] " + host(L"pealim") + L" English-Hebrew verb conjugations");
  if (enOrNone) {
    site(L"milog", L"/$term/", L"[en-he] Milog English-Hebrew");
    site(L"mdbg", L"/chinese/dictionary?page=worddict&wdrst=0&wdqb=$term", L"[en-zh] MDBG Chinese Dictionary");
  }
  site(L"cccanto", L"/search.php?q=$term", L"[en / zh] CC-Canto Cantonese - English Dictionary");
  if (enOrNone || isZh)
    site(L"dictionaryq", L"/chinese/?q=$term", L"[en / zh] " + host(L"dictionaryq") + L" Chinese - English Dictionary");
  if (isZh) {
    site(L"forvo", L"/search/$term/zh", L"[zh] " + host(L"forvo") + L" pronunciations " + q);
    site(L"youglish", L"/pronounce/$term/chinese",
         L"[chinese] " + host(L"youglish") + L" YouTube pronunciation search " + q);
  }
  site(L"termonline", L"/search?k=$term", L"[zh] " + host(L"termonline"));
  if (isAr) {
    site(L"reverso_context", L"/translation/arabic-english/$term",
         L"[ar] " + host(L"reverso_context") + L"/translation/arabic-english/ " + q);
    site(L"reverso_dictionary", L"/translation/arabic-english/$term",
         L"[ar] " + host(L"reverso_dictionary") + L"/translation/arabic-english/ " + q);
    site(L"bilingual", L"/arabic-english/$term", L"[ar] " + host(L"bilingual") + L"/arabic-english/ " + q);
    site(L"almaany", L"/en/dict/ar-en/$term", L"[ar] Almaany ar-en " + q);
    site(L"glosbe", L"/ar/en/$term", L"[ar] " + host(L"glosbe"));
    add(L"[ar] " + host(L"sensagent"), L"http://" + host(L"sensagent") + L"/$term/en-ar/", code);
    site(L"multilingual", L"/dictionary.php?l1=English&l2=Arabic&word=$term", L"[ar] " + host(L"multilingual"));
    site(L"lisaanmasry", L"/online/search.php?language=EN&key=$term&action=s", L"[ar] lisaan masry");
    site(L"onlinedictionary", L"/dictionary/arabic-english/$term", L"[ar] " + host(L"onlinedictionary"));
    site(L"forvo", L"/search/$term/ar", L"[ar] " + host(L"forvo") + L" pronunciations " + q);
    site(L"youglish", L"/pronounce/$term/arabic", L"[ar] " + host(L"youglish") + L" YouTube pronunciation search " + q);
  }
  site(L"tearma", L"/q/$term", L"[Irish] National Terminology Database for Irish");
  site(L"focloir", L"/en/dictionary/ei/$term", L"[Irish] New English-Irish Dictionary");
  site(L"teanglann", L"/ga/fgb/$term", L"[Irish] Focl\u00f3ir Gaeilge-B\u00e9arla (1977)");
  site(L"teanglann", L"/ga/fb/$term", L"[Irish] An Focl\u00f3ir Beag (1991)");
  site(L"teanglann", L"/ga/eid/$term", L"[Irish] English-Irish Dictionary (1959)");
  add(L"[en] Wikipedia", L"https://en." + host(L"wikipedia") + L"/wiki/$term", code);
  // The code becomes part of a host name: only a plain language code may.
  const bool plainCode = code.size() >= 2 && code.size() <= 3 &&
                         std::all_of(code.begin(), code.end(), [](wchar_t c) { return c >= L'a' && c <= L'z'; });
  if (plainCode && code != L"en")
    add(L"[" + code + L"] Wikipedia", L"https://" + code + L"." + host(L"wikipedia") + L"/wiki/$term", code);
  site(L"thesaurus", L"/browse/$term?s=t", L"[en] " + host(L"thesaurus"));
  site(L"forvo", L"/search/$term/", host(L"forvo") + L" hear words pronounced " + q);
  site(L"youglish", L"/pronounce/$term/", host(L"youglish") + L" YouTube pronunciation closed captions search " + q);
  if (!code.empty() &&
      std::find(std::begin(kGlosbeCodes), std::end(kGlosbeCodes), code) != std::end(kGlosbeCodes))
    site(L"glosbe", L"/$codes/en/$term", L"[" + code + L"] " + host(L"glosbe") + q);

  // Nested headings.
  const std::wstring kasa = host(L"kasahorow");
  tcCommandItem& k = tCommandDescAddSubmenu(more, kasa);
  const struct {
    const wchar_t* label;
    const wchar_t* sub;
    const wchar_t* to;
  } kasaRows[] = {{L"[ak] Akan - English", L"ak", L"en"},
                  {L"[ak] English - Akan", L"en", L"ak"},
                  {L"[zu] isiZulu - English", L"zu", L"en"},
                  {L"[zu] English - isiZulu", L"en", L"zu"}};
  for (const auto& r : kasaRows)
    tAddWebsiteTextCommand(k, r.label, text,
                           L"https://" + std::wstring(r.sub) + L"." + kasa + L"/app/d/$term/" + r.to, L"", L"", code,
                           L"");

  auto star = [&](const std::wstring& name) {
    return !code.empty() && CodeOfName(name) == code ? L"*" + name : name;
  };
  const std::vector<std::wstring> contextSources = {L"arabic",   L"german",   L"english", L"spanish",    L"french",
                                                    L"hebrew",   L"italian",  L"japanese", L"dutch",     L"polish",
                                                    L"portuguese", L"romanian", L"russian", L"turkish", L"chinese"};
  const std::vector<std::wstring> contextTargets = {L"arabic",  L"german",     L"english", L"spanish", L"french",
                                                    L"hebrew",  L"italian",    L"portuguese", L"russian"};
  std::vector<std::wstring> dictSources = {L"korean"};
  dictSources.insert(dictSources.end(), contextSources.begin(), contextSources.end());
  const std::vector<std::wstring> dictTargets = {L"english", L"spanish", L"french", L"italian", L"russian"};
  auto pairs = [&](const wchar_t* label, const wchar_t* s, const std::vector<std::wstring>& sources,
                   const std::vector<std::wstring>& targets) {
    tcCommandItem& h = tCommandDescAddSubmenu(more, label);
    for (const std::wstring& from : sources) {
      tcCommandItem& sub = tCommandDescAddSubmenu(h, star(from));
      for (const std::wstring& to : targets)
        tAddWebsiteTextCommand(sub, from + L"-" + to, text, secure(s, L"/translation/$src-$target/$term"), from,
                               to, code, L"");
    }
  };
  pairs(L"ReversoContext search", L"reverso_context", contextSources, contextTargets);
  pairs(L"ReversoDictionary search", L"reverso_dictionary", dictSources, dictTargets);
  tcCommandItem& magic = tCommandDescAddSubmenu(more, L"MagicSearch");
  for (const std::wstring& from : tcStrTok::StrTokFast(kSearchSiteLanguages, L','))
    tAddWebsiteTextCommand(magic, star(from) + L"-english", text,
                           secure(L"magicsearch", L"/$src-$target/$term/single"), from, L"english", code, L"");
}
