#pragma once
// The recently opened documents, most recent first, and the settings path
// of one data source.
//
// Entries are opaque texts (the main window stores "IO tag|data source").
// Adding never duplicates: an entry that is present moves to the front.
// Stored in the group "/RecentDocuments" as "Document0", "Document1", ...
#include <string>
#include <vector>

class wxConfigBase;

class tcMRU {
 public:
  // Moves or inserts the text at the front (exact, case-sensitive match).
  // An empty text does nothing.
  void AddFile(const std::wstring& text);
  // Removes the first equal entry; nothing when there is none.
  void RemoveFile(const std::wstring& text);
  // The entry, or "" (logged as an error) when index is out of range.
  std::wstring GetFile(int index) const;
  int GetCount() const { return (int)m_aFiles.size(); }
  const std::vector<std::wstring>& GetFiles() const { return m_aFiles; }
  // Appends the stored entries (at most 256). Null: nothing.
  void Load(wxConfigBase* config);
  // Replaces the stored entries by the list. Null: nothing.
  void Save(wxConfigBase* config) const;

 private:
  std::vector<std::wstring> m_aFiles;
};

// Most entries read back from the settings.
constexpr int kMRUMaxStored = 256;

