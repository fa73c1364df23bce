#pragma once
// The localisation editor's working state: a private localisation engine with
// the English texts and the translations of the catalog being edited, the
// catalog's file name, the modified flag, and the row order shown (filter and
// sort). The running interface changes only through Apply.
#include <string>
#include <vector>

#include "fendcore/loc/Localisation.h"

class tiReportMessages;

// A text as the list shows it: a tab as "\t", a line break as "\n".
std::wstring tLocShownText(const std::wstring& text);

// The file of a catalog as the interface language names it: a name with a
// folder is that file (one saved with Save As); a bare name (a language as
// the options list it) is catalogFolder (ends with "/") + name + ".lang",
// never a file of that name in the working folder, which is nobody's
// catalog and which a Save would otherwise replace.
std::wstring tLocaliseCatalogFile(const std::wstring& catalogFolder, const std::wstring& name);

class tcLocaliseCatalog {
 public:
  // Loads "English.lang" from catalogFolder (ends with "/"), then, when
  // fileName is not empty, the catalog over it, its file as
  // tLocaliseCatalogFile finds it.
  void Open(const std::wstring& catalogFolder, const std::wstring& fileName);

  size_t GetNumEntries() const { return m_entries.size(); }
  // Entry i; its formatDiffers says that the catalogue holds its
  // translation back (its markers differ from the English text's), kept
  // up to date as the translation is edited.
  const tsLocEntry& GetEntry(size_t i) const { return m_entries[i]; }
  // Gives entry i the translation; true when that changed the flag from
  // unmodified to modified.
  bool SetTranslation(size_t i, const std::wstring& text);

  // The entries (indexes, in engine order) whose key, English text or
  // translation contains filter; an empty filter gives all.
  std::vector<size_t> Filter(const std::wstring& filter) const;
  // Sorts rows ascending by column 0 (key), 1 (English) or any other
  // (translation), code unit by code unit; equal texts keep their order.
  void Sort(std::vector<size_t>& rows, int column) const;

  const std::wstring& GetFileName() const { return m_sFileName; }
  void SetFileName(const std::wstring& name) { m_sFileName = name; }
  bool IsModified() const { return m_bModified; }
  void SetModified(bool on) { m_bModified = on; }
  // "Localisation Editor - <file name>" (the title in the running
  // catalogue's words), " *" while modified.
  std::wstring GetTitle() const;

  enum teSave { SAVE_OK, SAVE_REFUSED_ENGLISH, SAVE_FAILED };
  // Saves the translations to the file name (a catalog name without a
  // folder is saved in the catalog folder as <name>.lang). The name
  // "English" (any case) is refused; on success the catalog is no longer
  // modified, and a file replaced that had other names (hard links) is told
  // of through messages. error, when given, gets why a save failed.
  teSave Save(tiReportMessages& messages, std::wstring* error = nullptr);
  // The file Save writes to.
  std::wstring GetSavePath() const;

  // Puts every translation into the running engine, replacing its
  // translations.
  void Apply(tcLocalisationEngine& running) const;

 private:
  tcLocalisationEngine m_engine;
  std::vector<tsLocEntry> m_entries;
  std::wstring m_sCatalogFolder;
  std::wstring m_sFileName;
  bool m_bModified = false;
};
