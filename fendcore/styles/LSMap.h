#pragma once
// Which label set each attribute list is shown with: list ID → label-set
// index, −1 for the plain item texts.
#include <cstdint>
#include <map>
#include <string>

class tcLSMap {
 public:
  // The label-set index for the list, −1 when none is set.
  int Get(int32_t listID) const;
  // Index −1 is kept as an explicit choice of the plain texts (a list
  // without an entry reads −1 too); an index below −1 removes the entry.
  void Set(int32_t listID, int index);
  bool IsSet(int32_t listID) const { return m_Map.count(listID) != 0; }
  void Clear() { m_Map.clear(); }
  bool Empty() const { return m_Map.empty(); }
  // "listID:index" pairs in ascending list order joined by ",".
  std::wstring GetConfigString() const;
  // Reads the text form; an empty text clears the map. A malformed text
  // leaves the map unchanged and returns false.
  bool SetFromString(const std::wstring& s);
  bool operator==(const tcLSMap& o) const { return m_Map == o.m_Map; }

 private:
  std::map<int32_t, int> m_Map;
};
