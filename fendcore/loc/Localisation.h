#pragma once
// Interface texts by key. English is the base; a catalog loaded over it
// supplies translations. Catalog files (".lang") are UTF-8 text, one
// "KEY<TAB>text" line per key; inside the text "\t", "\n" and "\\" stand for
// a tab, a line end and a backslash. Lines starting with "#" and blank lines
// are ignored, a later line for the same key wins, and keys are [A-Z0-9_]+.
#include "fendcore/base/CatalogueText.h"
#include <cstddef>
#include <initializer_list>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

// Why a catalog was not loaded.
enum class teLocLoadFault {
  None,
  Unreadable,   // the file is missing or can't be read
  NotACatalog,  // it has lines, none of them "KEY<TAB>text"
  NoTexts,      // empty, or comments and blank lines only
};

struct tsLocEntry {
  std::string key;           // ASCII
  std::wstring wkey;         // the key as wide text
  std::wstring english;      // from the English catalog
  std::wstring translation;  // from the catalog over it, or SetLocString
  bool hasTranslation = false;
  // The translation takes other arguments than the English text, were it
  // used as a format (a "%s" for a "%d", one left out before others, one
  // extra, a "%n"):
  // it is kept (and saved) as written, but the English text shows in its
  // place.
  bool formatDiffers = false;
};

class tcLocalisationEngine : public tiCatalogueTexts {
 public:
  // FindTranslation(key) filled in by tFormatCatalogText.
  std::wstring FillCatalogueText(const char* key, const std::initializer_list<std::wstring>& args) const override;
  // The translation, else the English text, else the key itself. A
  // translation whose %-conversions differ from the English text's
  // (tFormatTakesTheArgumentsOf) is not used: the English text is, and
  // the catalogue's load or SetLocString logged why, once.
  std::wstring FindTranslation(const char* key) const;
  std::wstring FindTranslation(const std::string& key) const;
  std::wstring FindTranslation(const std::wstring& key) const;
  // The English text of key, whatever the translation (the key itself when
  // the English catalogue has none): for names that stay the same in every
  // language, such as a tool named on the command line.
  std::wstring FindEnglish(const char* key) const;

  // Loads a catalog. english: the texts are the English base (else they are
  // translations over it); clear: everything is emptied first. False, with
  // nothing changed, when the file can't be read or is not a catalog (it
  // has lines and not one of them is a catalog line: another kind of file,
  // a catalog in UTF-16); fault, when given, says which.
  bool LoadLocStrings(const std::wstring& path, bool english, bool clear, teLocLoadFault* fault = nullptr);
  // Writes the translations (english: the English texts) to path, in the
  // order of the entries, through the atomic write. Saving over the English
  // catalog is refused. notice, when given: as tWriteFileAtomically's (a
  // catalog replaced that had other names), for the caller to tell; error,
  // when given, gets why the file was not written.
  bool SaveLocStrings(const std::wstring& path, bool english, std::wstring* notice = nullptr,
                      std::wstring* error = nullptr) const;
  // Drops every translation: the English texts are in force again.
  void ResetLocStrings();
  // Sets the translation of key (adding the key when new); an empty text
  // drops the translation so that the English text shows (and adds no key).
  void SetLocString(const std::string& key, const std::wstring& text);
  // Forgets everything, English included.
  void Clear();

  // Everything the engine holds (the English base, the translations over
  // it, the English catalogue's path), for a caller that changes the texts
  // for a while and puts them back as they were (Restore).
  struct tsState {
    std::vector<tsLocEntry> entries;
    std::unordered_map<std::string, size_t> index;
    std::wstring englishPath;
  };
  tsState Save() const;
  void Restore(const tsState& state);

  size_t GetNumEntries() const;
  // Copies entry i; false when out of range.
  bool GetEntry(size_t i, tsLocEntry& out) const;
  std::vector<tsLocEntry> GetEntries() const;

  // True for a key of the form [A-Z0-9_]+.
  static bool IsValidKey(const std::string& key);

 private:
  // An entry as the engine holds it, read by every window for as long as
  // the program runs: its texts in UTF-8 (most are ASCII, a byte a
  // character where the wide text takes four), or, for a text with a code
  // unit that is no Unicode scalar, its wide code units as they stand
  // (the *Wide flag), so that every text comes back exactly as it was set.
  // The wide key is made when an entry is handed out.
  struct tsHeldEntry {
    std::string key;
    std::string english;
    std::string translation;
    bool englishWide = false;
    bool translationWide = false;
    bool hasTranslation = false;
    bool formatDiffers = false;
  };
  static std::string Pack(const std::wstring& text, bool& wide);
  static std::wstring Unpack(const std::string& held, bool wide);
  static tsLocEntry Shown(const tsHeldEntry& e);
  static tsHeldEntry Held(const tsLocEntry& e);
  tsHeldEntry& Entry(const std::string& key);
  // Checks the entry's translation against its English text (formatDiffers),
  // logging a translation found to differ.
  static void CheckFormat(tsHeldEntry& e);
  bool Lookup(const std::string& key, std::wstring& out) const;
  mutable std::shared_mutex m_mutex;
  std::vector<tsHeldEntry> m_entries;
  std::unordered_map<std::string, size_t> m_index;
  std::wstring m_englishPath;
};

extern tcLocalisationEngine g_LocEngine;

// Platform-variant texts hold "<this platform>/mac/<other platform>": returns
// this platform's part. A menu label whose variants each carry their own
// accelerator after a tab keeps everything before the "/mac/" that starts the
// other platform's label; any other text keeps everything before the last
// "/mac/". Texts without "/mac/" are returned as they are.
std::wstring tProcessPlatformVariant(const std::wstring& text);

// A catalogue text with its "%d", "%ld", "%u", "%s", "%ls" and "%S" markers
// replaced, in order, by the given texts ("%%" stays one "%"). Markers
// without an argument, and any other marker, are left as they are, so a
// translation can never read past the arguments nor take a number for a
// text.
std::wstring tFormatCatalogText(const std::wstring& text, const std::initializer_list<std::wstring>& args);

// Shorthands for files that translate many keys: `using loc::Tr;` in the
// file's anonymous namespace instead of a helper of its own.
namespace loc {
// The translation of a key.
inline std::wstring Tr(const char* key) { return g_LocEngine.FindTranslation(key); }
// The translation of a key with its numbers and names filled in
// (tFormatCatalogText).
inline std::wstring TrFill(const char* key, const std::initializer_list<std::wstring>& args) {
  return tFormatCatalogText(g_LocEngine.FindTranslation(key), args);
}
// The same with the platform's variant chosen (menu texts with accelerators).
inline std::wstring TrPlatform(const char* key) { return tProcessPlatformVariant(g_LocEngine.FindTranslation(key)); }
}  // namespace loc
