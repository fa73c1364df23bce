/*
 * Translates between language names and language tags with the help of ICU. Build fills four lists
 * once, namely languages with their variants, old whole tags, scripts and regions, and the
 * getters, GetLanguageCode and SearchLanguageList call it before they touch a list.
 * GetLanguageCode composes a tag from names, while GetLanguageName asks ICU directly and needs no
 * list. One mutex covers both the filling of the lists and the creation and deletion of the single
 * shared database, so Build must not be called with it held.
 */
#include "fendcore/unicode/LanguageDB.h"

#include <unicode/uloc.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <mutex>

#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"

namespace {

std::mutex s_languagesMutex;
tcLanguageDatabase* s_db = nullptr;

// Tags registered before subtags existed, with their registered names.
const struct {
  // The whole tag stands as the subtag of its entry and is returned as it is, never combined with
  // other parts.
  const char* tag;
  const wchar_t* name;
} kGrandfathered[] = {
    {"art-lojban", L"Lojban"},
    {"cel-gaulish", L"Gaulish"},
    {"en-GB-oed", L"English, Oxford English Dictionary spelling"},
    {"i-ami", L"Amis"},
    {"i-bnn", L"Bunun"},
    {"i-default", L"Default Language"},
    {"i-enochian", L"Enochian"},
    {"i-hak", L"Hakka"},
    {"i-klingon", L"Klingon"},
    {"i-lux", L"Luxembourgish"},
    {"i-mingo", L"Mingo"},
    {"i-navajo", L"Navajo"},
    {"i-pwn", L"Paiwan"},
    {"i-tao", L"Tao"},
    {"i-tay", L"Tayal"},
    {"i-tsu", L"Tsou"},
    {"no-bok", L"Norwegian Bokmal"},
    {"no-nyn", L"Norwegian Nynorsk"},
    {"sgn-BE-FR", L"Belgian-French Sign Language"},
    {"sgn-BE-NL", L"Belgian-Flemish Sign Language"},
    {"sgn-CH-DE", L"Swiss German Sign Language"},
    {"zh-guoyu", L"Mandarin or Standard Chinese"},
    {"zh-hakka", L"Hakka"},
    {"zh-min", L"Min, Fuzhou, Hokkien, Amoy, or Taiwanese"},
    {"zh-min-nan", L"Minnan, Hokkien, Amoy, Taiwanese, Southern Min, Southern Fujian, Hoklo"},
    {"zh-xiang", L"Xiang or Hunanese"},
};

// Registered variants of some languages (names come from ICU).
const struct {
  const char* language;
  const char* variant;
} kVariants[] = {
    {"ca", "valencia"}, {"de", "1901"},    {"de", "1996"},    {"en", "scotland"},
    {"hy", "arevela"},  {"hy", "arevmda"}, {"sl", "rozaj"},   {"sl", "nedis"},
    {"sl", "biske"},    {"sl", "njiva"},   {"sl", "osojs"},   {"sl", "solba"},
};

// Marked entries are left out of searches, and FindByName prefers an unmarked entry over them.
const char* const kDeprecated[] = {"in", "iw", "ji", "jw", "mo", "sh"};

// Joins UTF-16 surrogate pairs into one character, which needs a 32-bit wchar_t: D83D DE00 becomes
// 10000 + F400 + 200 = 1F600, all in hex. An unpaired surrogate is passed on unchanged.
std::wstring FromUChars(const UChar* s, int32_t n) {
  std::wstring out;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    out += static_cast<wchar_t>(c);
  }
  return out;
}

typedef int32_t (*DisplayProc)(const char*, const char*, UChar*, int32_t, UErrorCode*);

// Asks for English names whatever the system language is, so that the lists and the lookups by
// name agree. A name too long for the buffer is reported by ICU as a failure and gives an empty
// string.
std::wstring Display(DisplayProc proc, const std::string& locale) {
  UChar buf[256];
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = proc(locale.c_str(), "en", buf, 256, &err);
  if (U_FAILURE(err) || n <= 0) return std::wstring();
  return FromUChars(buf, std::min<int32_t>(n, 256));
}

// ICU separates the parts of a locale with underscores: "pt-BR" becomes "pt_BR".
std::string ToICU(const std::wstring& code) {
  std::string s = tToUTF8(code);
  std::replace(s.begin(), s.end(), '-', '_');
  return s;
}


bool LessNoCase(const tsLanguageEntry& a, const tsLanguageEntry& b) {
  std::wstring la = tMakeLower(a.name), lb = tMakeLower(b.name);
  return la != lb ? la < lb : a.name < b.name;
}

bool Less(const tsLanguageEntry& a, const tsLanguageEntry& b) { return a.name < b.name; }

// Looks first for the exact spelling among unmarked entries, then for any spelling among all
// entries, where the first in list order wins. A deprecated entry that shares its name with a
// current one is thus passed over when the spelling is exact.
const tsLanguageEntry* FindByName(const std::vector<tsLanguageEntry>& list, const std::wstring& name) {
  if (name.empty()) return nullptr;
  for (const auto& e : list)
    if (e.name == name && e.marker.empty()) return &e;
  std::wstring low = tMakeLower(name);
  for (const auto& e : list)
    if (tMakeLower(e.name) == low) return &e;
  return nullptr;
}

}  // namespace

void tcLanguageDatabase::Build() {
  std::lock_guard<std::mutex> lock(s_languagesMutex);
  if (m_built) return;
  for (const char* const* p = uloc_getISOLanguages(); p && *p; ++p) {
    tsLanguageEntry e;
    e.subtag = tFromUTF8(*p);
    e.name = Display(uloc_getDisplayLanguage, *p);
    // ICU returns the code itself when it knows no name for it.
    if (e.name.empty() || e.name == e.subtag) e.marker = L"unnamed";
    for (const char* d : kDeprecated)
      if (strcmp(d, *p) == 0) e.marker = L"deprecated";
    char likely[64];
    UErrorCode err = U_ZERO_ERROR;
    // Fills in the usual script of the language, for example "ru" to "ru_Cyrl_RU", which leaves
    // "Cyrl" as the hint. GetLanguageCode uses it to drop a script that goes without saying. The
    // hint stays empty if ICU has none.
    uloc_addLikelySubtags(*p, likely, sizeof likely, &err);
    if (U_SUCCESS(err)) {
      char script[16];
      err = U_ZERO_ERROR;
      if (uloc_getScript(likely, script, sizeof script, &err) > 0 && U_SUCCESS(err))
        e.scriptHint = tFromUTF8(script);
    }
    for (const auto& v : kVariants) {
      if (strcmp(v.language, *p) != 0) continue;
      tsLanguageEntry var;
      var.subtag = tFromUTF8(v.variant);
      // The double underscore leaves the region empty, so that ICU reads the last part as a
      // variant: "de__1901".
      std::string loc = std::string(v.language) + "__" + v.variant;
      var.name = Display(uloc_getDisplayVariant, loc);
      if (var.name.empty()) var.name = var.subtag;
      e.variants.push_back(var);
    }
    std::sort(e.variants.begin(), e.variants.end(), Less);
    m_languages.push_back(e);
  }
  std::stable_sort(m_languages.begin(), m_languages.end(), LessNoCase);

  for (const auto& g : kGrandfathered) m_grandfathered.push_back({g.name, tFromUTF8(g.tag), L"", L"", {}});
  std::stable_sort(m_grandfathered.begin(), m_grandfathered.end(), Less);

  for (int code = 0; code < USCRIPT_CODE_LIMIT; ++code) {
    const char* shortName = uscript_getShortName(static_cast<UScriptCode>(code));
    // Script subtags have four letters, so codes without such a short name are left out.
    if (!shortName || strlen(shortName) != 4) continue;
    std::wstring subtag = tFromUTF8(shortName);
    if (std::any_of(m_scripts.begin(), m_scripts.end(),
                    [&](const tsLanguageEntry& s) { return s.subtag == subtag; }))
      continue;
    tsLanguageEntry e;
    e.subtag = subtag;
    // "und" stands for an undetermined language and lets ICU name a script, and below a region, on
    // its own.
    e.name = Display(uloc_getDisplayScript, std::string("und_") + shortName);
    if (e.name.empty() || e.name == e.subtag) e.marker = L"unnamed";
    // Common, inherited and unknown are not writing systems. This comes last so that it replaces
    // "unnamed".
    if (subtag == L"Zyyy" || subtag == L"Zinh" || subtag == L"Zzzz") e.marker = L"special";
    m_scripts.push_back(e);
  }
  std::stable_sort(m_scripts.begin(), m_scripts.end(), Less);

  for (const char* const* p = uloc_getISOCountries(); p && *p; ++p) {
    tsLanguageEntry e;
    e.subtag = tFromUTF8(*p);
    e.name = Display(uloc_getDisplayCountry, std::string("und_") + *p);
    if (e.name.empty() || e.name == e.subtag) e.marker = L"unnamed";
    m_regions.push_back(e);
  }
  std::stable_sort(m_regions.begin(), m_regions.end(), Less);
  // Set under the lock once the lists are complete. Later calls return early, so references given
  // out by the getters stay valid until the database is deleted.
  m_built = true;
}

const std::vector<tsLanguageEntry>& tcLanguageDatabase::GetLanguages() {
  Build();
  return m_languages;
}
const std::vector<tsLanguageEntry>& tcLanguageDatabase::GetGrandfathered() {
  Build();
  return m_grandfathered;
}
const std::vector<tsLanguageEntry>& tcLanguageDatabase::GetScripts() {
  Build();
  return m_scripts;
}
const std::vector<tsLanguageEntry>& tcLanguageDatabase::GetRegions() {
  Build();
  return m_regions;
}

std::wstring tcLanguageDatabase::GetLanguageCode(const std::wstring& language, const std::wstring& script,
                                                 const std::wstring& region, const std::wstring& variant) {
  Build();
  const tsLanguageEntry* lang = FindByName(m_languages, language);
  // An old tag is complete in itself, so script, region and variant are ignored for it. A name
  // found in neither list gives an empty code.
  if (!lang) {
    const tsLanguageEntry* g = FindByName(m_grandfathered, language);
    return g ? g->subtag : std::wstring();
  }
  std::wstring code = lang->subtag;
  // Russian with Cyrillic gives "ru", with Latin "ru-Latn". An empty or unknown script, region or
  // variant adds nothing, so "Portuguese" with "Brazil" alone gives "pt-BR".
  if (const tsLanguageEntry* s = FindByName(m_scripts, script))
    if (s->subtag != lang->scriptHint) code += L"-" + s->subtag;
  if (const tsLanguageEntry* r = FindByName(m_regions, region)) code += L"-" + r->subtag;
  // Only variants listed for this language are considered.
  if (const tsLanguageEntry* v = FindByName(lang->variants, variant)) code += L"-" + v->subtag;
  return code;
}

std::wstring tcLanguageDatabase::GetLanguageName(const std::wstring& code) {
  std::string loc = ToICU(code);
  if (loc.empty()) return std::wstring();
  char lang[32];
  UErrorCode err = U_ZERO_ERROR;
  uloc_getLanguage(loc.c_str(), lang, sizeof lang, &err);
  std::wstring langName = Display(uloc_getDisplayLanguage, loc);
  // A language that ICU cannot name comes back as its own code. The result is then empty, even if
  // the region could be named.
  if (U_FAILURE(err) || langName.empty() || langName == tFromUTF8(lang)) return std::wstring();
  return Display(uloc_getDisplayName, loc);
}

std::vector<std::wstring> tcLanguageDatabase::SearchLanguageList(const std::wstring& text) {
  Build();
  std::vector<std::wstring> ranked[4];
  std::wstring want = tMakeLower(text);
  // An empty text would be found at the start of every name.
  if (want.empty()) return {};
  for (const auto& e : m_languages) {
    if (!e.marker.empty()) continue;
    std::wstring name = tMakeLower(e.name);
    size_t at = name.find(want);
    if (at == std::wstring::npos) continue;
    // Rank 0 is the whole name, 1 its beginning, 2 the beginning of a later word and 3 any other
    // place. For "man", "Manx" gets 1 and "German" 3; for "german", "Low German" gets 2. Within a
    // rank the names keep the order of the language list.
    int rank = name == want ? 0 : at == 0 ? 1 : 3;
    if (rank == 3) {
      for (size_t p = name.find(want); p != std::wstring::npos; p = name.find(want, p + 1))
        if (!std::iswalnum(name[p - 1])) rank = 2;
    }
    ranked[rank].push_back(e.name);
  }
  std::vector<std::wstring> out;
  for (auto& r : ranked) out.insert(out.end(), r.begin(), r.end());
  return out;
}

tcLanguageDatabase* tGetLanguageDatabase() {
  tInitLanguageDatabase();
  return s_db;
}

bool tInitLanguageDatabase() {
  std::lock_guard<std::mutex> lock(s_languagesMutex);
  // Creates the object only; the lists are filled on the first question that needs them.
  if (!s_db) s_db = new tcLanguageDatabase;
  return true;
}

// Ends every pointer to the database and every list reference taken from it. A later
// tGetLanguageDatabase starts again with a new, unfilled one.
void tDoneLanguageDatabase() {
  std::lock_guard<std::mutex> lock(s_languagesMutex);
  delete s_db;
  s_db = nullptr;
}
