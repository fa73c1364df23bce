#pragma once
// The language database: languages, grandfathered tags, scripts and regions
// with English display names from ICU's locale data, composed into language
// tags in the manner of BCP 47. Entries with a marker are never offered.
// Built on first use; read-only afterwards.
#include <string>
#include <vector>

struct tsLanguageEntry {
  std::wstring name;        // display name
  std::wstring subtag;      // "de", "Latn", "CH", "1901", or a whole grandfathered tag
  std::wstring marker;      // not empty: kept out of the lists ("deprecated", "unnamed", ...)
  std::wstring scriptHint;  // languages: the script they are usually written in
  std::vector<tsLanguageEntry> variants;  // languages: their registered variants
};

class tcLanguageDatabase {
 public:
  // Ordered by display name: languages without regard to case, the others
  // with case.
  const std::vector<tsLanguageEntry>& GetLanguages();
  const std::vector<tsLanguageEntry>& GetGrandfathered();
  const std::vector<tsLanguageEntry>& GetScripts();
  const std::vector<tsLanguageEntry>& GetRegions();

  // Composes a tag from display names (script, region and variant may be
  // empty). A script that is the language's usual one is left out. "" when
  // the language name is unknown.
  std::wstring GetLanguageCode(const std::wstring& language, const std::wstring& script,
                               const std::wstring& region, const std::wstring& variant);
  // The display name of a tag ("English (United States)"); "" when ICU has
  // no name for its language.
  std::wstring GetLanguageName(const std::wstring& code);
  // Names of offered languages matching text, best first: whole name, then
  // name start, then word start, then anywhere (all without regard to case).
  std::vector<std::wstring> SearchLanguageList(const std::wstring& text);

 private:
  void Build();
  bool m_built = false;
  std::vector<tsLanguageEntry> m_languages, m_grandfathered, m_scripts, m_regions;
};

tcLanguageDatabase* tGetLanguageDatabase();
bool tInitLanguageDatabase();
void tDoneLanguageDatabase();

// tIsRightToLeftLanguage lives with the structure definition (dtd/DTD.h).
