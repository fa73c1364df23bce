#pragma once
// Numbers for objects that very many others point to, so that each of
// those holds 32 bits instead of an address: every node of a document
// names its document and its element type this way (fendcore/model/Node.h),
// which makes a node 8 bytes smaller.
//
// A number is given when the object is made and taken back when it goes,
// then given again; 0 names no object. Looking a number up is one read of
// a table that is never moved (its untouched part costs no memory), safe
// on any thread that got the number from the object or from something
// handed over to it after the number was given.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

class tcObjectNumbers {
 public:
  // Objects of one kind alive at once.
  static constexpr uint32_t kLimit = uint32_t(1) << 20;

  constexpr tcObjectNumbers() = default;
  tcObjectNumbers(const tcObjectNumbers&) = delete;
  tcObjectNumbers& operator=(const tcObjectNumbers&) = delete;

  // A free number for obj (not null). Throws std::bad_alloc when kLimit
  // objects hold one.
  uint32_t Add(void* obj);
  // The number of an object that goes; it may be given again.
  void Remove(uint32_t n) noexcept;
  void* Get(uint32_t n) const noexcept { return m_aObjects[n].load(std::memory_order_relaxed); }
  // The highest number given so far: every object that holds a number now
  // holds one from 1 to it (Get gives null for a number not held).
  uint32_t GetHighest() noexcept;

 private:
  // All zero at the start, so that a table at namespace scope lies in the
  // program's zeroed data, made by no code and taking memory only where
  // numbers were given.
  std::atomic<void*> m_aObjects[kLimit] = {};
  // Under the lock: the numbers given back, each naming the one given back
  // before it; how many numbers were ever given.
  std::mutex m_Lock;
  uint32_t m_aFreed[kLimit] = {};
  uint32_t m_nFreed = 0;
  uint32_t m_nGiven = 0;
};

// An object's number, given when the holder is made and taken back when it
// goes: a member of the object, placed so that it goes after everything
// that may still look the object up by its number.
class tcObjectNumber {
 public:
  tcObjectNumber(tcObjectNumbers& table, void* obj) : m_Table(table), m_n(table.Add(obj)) {}
  ~tcObjectNumber() { m_Table.Remove(m_n); }
  tcObjectNumber(const tcObjectNumber&) = delete;
  tcObjectNumber& operator=(const tcObjectNumber&) = delete;
  uint32_t Get() const { return m_n; }

 private:
  tcObjectNumbers& m_Table;
  uint32_t m_n;
};
