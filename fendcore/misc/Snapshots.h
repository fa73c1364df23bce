#pragma once
// tcSnapshots: a store of entry snapshots (one per document window), keyed by
// entry ID. A snapshot is the text the caller hands in (the entry's rendered
// HTML, UTF-8) with a kind and a name. Creation is paused while the pause
// counter is above 0.
#include <cstdint>
#include <map>
#include <string>

class tcSnapshots {
 public:
  struct tsSnapshot {
    std::string text;  // UTF-8
    std::wstring kind;
    std::wstring name;
  };

  // Stores or replaces the snapshot of id; false (nothing stored) while paused.
  bool CreateSnapshot(uint32_t id, const std::string& utf8, const std::wstring& kind,
                      const std::wstring& name);
  bool HaveSnapshot(uint32_t id) const;
  // False (and out emptied) when there is none.
  bool GetSnapshot(uint32_t id, std::string& out) const;
  const tsSnapshot* FindSnapshot(uint32_t id) const;
  void ClearSnapshot(uint32_t id);
  void ClearAll();
  size_t GetNumSnapshots() const { return m_snapshots.size(); }

  // Pause adds one to the counter; Unpause takes one off (never below 0).
  void Pause() { ++m_nPauseCounter; }
  void Unpause() {
    if (m_nPauseCounter > 0) --m_nPauseCounter;
  }
  bool Paused() const { return m_nPauseCounter > 0; }

  // Stepped by the section window's model (its pause toggle).
  int m_nPauseCounter = 0;

 private:
  std::map<uint32_t, tsSnapshot> m_snapshots;
};
