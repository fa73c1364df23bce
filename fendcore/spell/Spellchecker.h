#pragma once
// Spell checkers over Hunspell dictionaries (".aff" and ".dic" pairs), keyed
// by language code. The system's dictionaries (/usr/share/hunspell) are
// installed checkers from the start; more folders can be scanned. A checker
// is loaded on request and stays loaded until DestroyCheckers.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Hunspell;

// A misspelt word of a text: offsets and lengths in code points.
struct tsMisspelt {
  size_t start = 0;
  size_t length = 0;
  std::wstring word;
};

class tcSpellchecker {
 public:
  // name is the dictionary's file stem ("en_US"); lang the language code
  // derived from it ("en-US").
  tcSpellchecker(const std::wstring& name, const std::wstring& affPath, const std::wstring& dicPath);
  ~tcSpellchecker();
  tcSpellchecker(const tcSpellchecker&) = delete;
  tcSpellchecker& operator=(const tcSpellchecker&) = delete;

  bool IsOk() const { return m_hunspell != nullptr; }
  const std::wstring& GetName() const { return m_name; }
  const std::wstring& GetLang() const { return m_lang; }

  // One word in UTF-8: non-zero when it is spelt correctly.
  int DoCheck(const char* utf8Word);
  int DoCheck(const std::wstring& word);
  // Suggestions for a word, best first (empty when there are none).
  std::vector<std::wstring> Suggest(const std::wstring& word);
  // The misspelt words of a UTF-8 text. Words are runs of letters, marks and
  // inner apostrophes or hyphens; words holding digits are not checked.
  std::vector<tsMisspelt> CheckText(const std::string& utf8Text);

 private:
  std::string ToDict(const std::wstring& s) const;
  std::wstring FromDict(const std::string& s) const;

  std::wstring m_name, m_lang;
  std::string m_encoding;
  std::unique_ptr<Hunspell> m_hunspell;
  std::mutex m_mutex;
};

class tcCheckerManager {
 public:
  tcCheckerManager();
  ~tcCheckerManager();

  // Adds the dictionaries of a folder to the installed checkers; returns
  // how many were found there.
  int ScanForInstalledCheckers(const std::wstring& folder);
  int GetNumInstalledCheckers();
  // Name -> ".aff" path, in ascending name order.
  std::map<std::wstring, std::wstring> GetInstalledCheckers();

  // Loads (once) the installed checker that fits a language code; null when
  // none fits or the dictionary can't be read.
  tcSpellchecker* LoadSpellchecker(const std::wstring& code);
  int GetNumCheckers();
  // Loaded checkers by name, in ascending name order.
  std::map<std::wstring, tcSpellchecker*> GetCheckers();
  // The loaded checker for an "xml:lang" code: the exact language and region
  // first, else the first loaded checker of the same language; null when
  // none is loaded for it. Codes compare without case, "-" and "_" alike.
  tcSpellchecker* GetCheckerForCode(const std::wstring& code);
  void DestroyCheckers();

 private:
  void ScanSystemLocked();
  std::wstring FindNameLocked(const std::wstring& code,
                              const std::map<std::wstring, std::wstring>& names) const;

  std::mutex m_mutex;
  bool m_scannedSystem = false;
  std::map<std::wstring, std::wstring> m_installed;  // name -> aff path
  std::map<std::wstring, std::unique_ptr<tcSpellchecker>> m_loaded;
};

extern tcCheckerManager g_CheckerManager;
