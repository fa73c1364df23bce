#pragma once
// Translations a test sets in the program's catalogue (g_LocEngine) for as
// long as the object lives: each key it set gets back what it held before
// when the object goes, also when a failed assertion ends the test early.
// A key the catalogue held no entry for is taken out again (the catalogue
// then shows the key itself, as before), not left as an entry without
// text, which would show as an empty text; a key with an English text and
// no translation gets its English text back, not a translation that copies
// it.
//
//   testsupport::tcScopedTranslation german({{"MENU_FILE_SAVE", L"Speichern"}});
//   german.Set("MENU_FILE_OPEN", L"\u00D6ffnen");  // more keys on the way
#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "fendcore/loc/Localisation.h"

namespace testsupport {

class tcScopedTranslation {
 public:
  tcScopedTranslation() = default;
  tcScopedTranslation(const std::string& key, const std::wstring& text) { Set(key, text); }
  tcScopedTranslation(std::initializer_list<std::pair<std::string, std::wstring>> texts) {
    for (const auto& [key, text] : texts) Set(key, text);
  }
  template <class tTexts>
  explicit tcScopedTranslation(const tTexts& texts) {
    for (const auto& [key, text] : texts) Set(key, text);
  }
  ~tcScopedTranslation() { Restore(); }
  tcScopedTranslation(const tcScopedTranslation&) = delete;
  tcScopedTranslation& operator=(const tcScopedTranslation&) = delete;

  // Sets the translation of key as SetLocString does (an empty text drops
  // the translation); what the key held before its first Set through this
  // object is kept.
  void Set(const std::string& key, const std::wstring& text) {
    if (std::none_of(m_kept.begin(), m_kept.end(), [&](const tsKept& k) { return k.key == key; }))
      m_kept.push_back(Held(key));
    g_LocEngine.SetLocString(key, text);
  }

  // Puts every key set back as it was, now; the object is then empty.
  void Restore() {
    std::vector<std::string> absent;
    for (auto k = m_kept.rbegin(); k != m_kept.rend(); ++k) {
      if (k->present)
        g_LocEngine.SetLocString(k->key, k->translation);
      else
        absent.push_back(k->key);
    }
    m_kept.clear();
    if (absent.empty()) return;
    // The engine drops no single key: its state goes back without them.
    tcLocalisationEngine::tsState state = g_LocEngine.Save();
    const auto dropped = [&](const tsLocEntry& e) {
      return std::find(absent.begin(), absent.end(), e.key) != absent.end();
    };
    state.entries.erase(std::remove_if(state.entries.begin(), state.entries.end(), dropped), state.entries.end());
    state.index.clear();
    for (size_t i = 0; i < state.entries.size(); ++i) state.index.emplace(state.entries[i].key, i);
    g_LocEngine.Restore(state);
  }

 private:
  struct tsKept {
    std::string key;
    bool present = false;      // the catalogue held an entry for the key
    std::wstring translation;  // its translation ("" where it had none)
  };
  static tsKept Held(const std::string& key) {
    tsKept kept{key};
    const tcLocalisationEngine::tsState state = g_LocEngine.Save();
    const auto at = state.index.find(key);
    if (at == state.index.end()) return kept;
    const tsLocEntry& e = state.entries[at->second];
    kept.present = true;
    if (e.hasTranslation) kept.translation = e.translation;
    return kept;
  }

  std::vector<tsKept> m_kept;
};

}  // namespace testsupport
