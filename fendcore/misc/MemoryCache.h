#pragma once
// tcMemoryCache: texts kept in memory by handle, up to a maximum number of
// bytes; the least recently used items go first when room is needed. All
// caches also share one process-wide budget (unlimited unless set).
// Thread-safe.
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class tcMemoryCache {
 public:
  explicit tcMemoryCache(uint64_t maxBytes);
  ~tcMemoryCache();
  tcMemoryCache(const tcMemoryCache&) = delete;
  tcMemoryCache& operator=(const tcMemoryCache&) = delete;

  // Adds data under handle, counted as bytes. An existing item of the handle
  // is replaced when replace is set, else kept (and false returned). False
  // also when the item can't fit even after making room.
  bool AddCachedItem(uint64_t handle, const std::wstring& data, uint64_t bytes, bool replace);
  // The item (null when absent); marks it as recently used.
  std::shared_ptr<const std::wstring> GetCachedItem(uint64_t handle);
  bool HaveCachedItem(uint64_t handle) const;
  void RemoveCachedItem(uint64_t handle);
  void Clear();

  uint64_t GetMemoryUsage() const;
  uint64_t GetMaxMemoryUsage() const { return m_max; }
  size_t GetNumItems() const;

  // The budget all caches share (0: no limit), and what they use together.
  static void SetProcessBudget(uint64_t bytes);
  static uint64_t GetProcessUsage();

 private:
  struct tsItem {
    uint64_t handle;
    uint64_t bytes;
    std::shared_ptr<const std::wstring> data;
  };
  void RemoveLocked(std::list<tsItem>::iterator it);
  bool EvictOneLocked();

  const uint64_t m_max;
  mutable std::mutex m_mutex;
  uint64_t m_usage = 0;
  std::list<tsItem> m_lru;  // most recently used first
  std::unordered_map<uint64_t, std::list<tsItem>::iterator> m_items;
};
