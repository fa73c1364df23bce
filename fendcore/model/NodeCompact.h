#pragma once
// Compact holders for what a node keeps: its child and attribute lists
// (tcNodeList: a pointer and two 32-bit counts) and its packed texts
// (tcPackedValue: 12 bytes, short values inside). Their storage comes from
// the node store's size classes (NodeStore.cpp), so a list or a text costs
// its own bytes without a heap header or rounding, and it lies beside the
// nodes made just before it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// Blocks of the node store. Blocks up to 256 bytes come from its slabs,
// larger ones from the heap; the size given to free must be the size
// asked for. Any thread may call them.
void* tNodeStoreAllocate(size_t bytes);
void tNodeStoreFree(void* p, size_t bytes) noexcept;

// A block's place as 32 bits, for tables that hold many block addresses
// (the document's ID table): the store's slabs lie in one range of
// addresses reserved at its first use (up to 32 GiB), and a block there is
// named by its distance from the range's start in 8-byte steps. 0 for a
// block elsewhere: a heap block (over 256 bytes, or every block in a build
// with AddressSanitizer), an object not made by the store, or a slab mapped
// apart once the range is used up or could not be reserved. Never 0 for a
// block of the range (the first bytes of every slab are its header).
struct tsNodeStoreRange {
  std::uintptr_t base = 0;
  std::uintptr_t end = 0;
};
extern tsNodeStoreRange g_NodeStoreRange;
inline uint32_t tNodeStoreHandle(const void* p) noexcept {
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t base = __atomic_load_n(&g_NodeStoreRange.base, __ATOMIC_ACQUIRE);
  if (a <= base || a >= __atomic_load_n(&g_NodeStoreRange.end, __ATOMIC_RELAXED)) return 0;
  return static_cast<uint32_t>((a - base) >> 3);
}
// The block a handle names (handle not 0).
inline void* tNodeStoreBlockAt(uint32_t handle) noexcept {
  return reinterpret_cast<void*>(__atomic_load_n(&g_NodeStoreRange.base, __ATOMIC_RELAXED) +
                                 (static_cast<std::uintptr_t>(handle) << 3));
}

// A packed text (fendcore/base/PackedText.h) in 12 bytes: up to 11 bytes
// inside the object, longer ones in a block of the node store sized to the
// text (rounded up a little, so text added in many runs still costs linear
// time). Moving it moves the bytes of the object only (no pointer to
// itself), so a tcNodeList may move it with memcpy.
class tcPackedValue {
 public:
  static constexpr size_t kInline = 11;

  tcPackedValue() noexcept { SetShortEmpty(); }
  explicit tcPackedValue(std::string_view s) {
    SetShortEmpty();
    Assign(s);
  }
  tcPackedValue(const tcPackedValue& o) {
    SetShortEmpty();
    Assign(o.view());
  }
  tcPackedValue(tcPackedValue&& o) noexcept {
    std::memcpy(m_b, o.m_b, sizeof m_b);
    o.SetShortEmpty();
  }
  tcPackedValue& operator=(const tcPackedValue& o) {
    if (this != &o) Assign(o.view());
    return *this;
  }
  tcPackedValue& operator=(tcPackedValue&& o) noexcept {
    if (this != &o) {
      Release();
      std::memcpy(m_b, o.m_b, sizeof m_b);
      o.SetShortEmpty();
    }
    return *this;
  }
  tcPackedValue& operator=(std::string_view s) {
    Assign(s);
    return *this;
  }
  ~tcPackedValue() { Release(); }

  size_t size() const noexcept { return IsShort() ? (size_t)(m_b[0] >> 1) : (size_t)(Head() >> 1); }
  bool empty() const noexcept { return size() == 0; }
  const char* data() const noexcept { return IsShort() ? reinterpret_cast<const char*>(m_b + 1) : Ptr(); }
  std::string_view view() const noexcept { return std::string_view(data(), size()); }
  operator std::string_view() const noexcept { return view(); }
  std::string str() const { return std::string(data(), size()); }
  bool operator==(const tcPackedValue& o) const noexcept { return view() == o.view(); }
  bool operator!=(const tcPackedValue& o) const noexcept { return !(*this == o); }

  void clear() noexcept {
    Release();
    SetShortEmpty();
  }
  // s may point into this value.
  void Assign(std::string_view s);
  void Append(std::string_view s);
  // Bytes of the block held outside the object (0 when inside).
  size_t BlockBytes() const noexcept { return IsShort() ? 0 : Room(size()); }
  // The block size a long value of n bytes takes.
  static size_t Room(size_t n) noexcept;

 private:
  // Short: byte 0 is length * 2 + 1, the bytes follow. Long: bytes 0-3 are
  // the length * 2 as a 32-bit number (its low bit, in byte 0 on this
  // little-endian machine, is 0), bytes 4-11 the block's address.
  bool IsShort() const noexcept { return (m_b[0] & 1) != 0; }
  uint32_t Head() const noexcept {
    uint32_t h;
    std::memcpy(&h, m_b, 4);
    return h;
  }
  char* Ptr() const noexcept {
    char* p;
    std::memcpy(&p, m_b + 4, sizeof p);
    return p;
  }
  void SetLong(char* p, size_t n) noexcept {
    const uint32_t h = (uint32_t)n << 1;
    std::memcpy(m_b, &h, 4);
    std::memcpy(m_b + 4, &p, sizeof p);
  }
  void SetShortEmpty() noexcept { m_b[0] = 1; }
  void Release() noexcept {
    if (!IsShort()) tNodeStoreFree(Ptr(), Room(size()));
  }
  alignas(4) unsigned char m_b[12];
};
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the short/long mark of tcPackedValue is in byte 0");
static_assert(sizeof(tcPackedValue) == 12, "a packed value takes 12 bytes");

// A list of a node: like a std::vector, but a pointer and two 32-bit
// counts, its room from the node store. It grows by one slot up to four,
// then by half (most nodes hold one to four children or values). Room for
// one element no larger than a pointer is the pointer's own bytes (a node
// with one child needs no block for it): the elements' address then moves
// with the list object, like a short string's. T is
// moved with memcpy when the list grows (pointers, tsAttrValue). Not
// copyable: copy into a std::vector (ToVector, or the conversion) where a
// copy is meant.
template <class T>
class tcNodeList {
 public:
  typedef T value_type;
  typedef T* iterator;
  typedef const T* const_iterator;
  typedef std::reverse_iterator<T*> reverse_iterator;
  typedef std::reverse_iterator<const T*> const_reverse_iterator;
  typedef size_t size_type;
  typedef T& reference;
  typedef const T& const_reference;

  tcNodeList() noexcept : m_p(nullptr) {}
  tcNodeList(const tcNodeList&) = delete;
  tcNodeList& operator=(const tcNodeList&) = delete;
  ~tcNodeList() {
    clear();
    FreeRoom();
  }

  T* begin() noexcept { return Data(); }
  T* end() noexcept { return Data() + m_n; }
  const T* begin() const noexcept { return Data(); }
  const T* end() const noexcept { return Data() + m_n; }
  const T* cbegin() const noexcept { return Data(); }
  const T* cend() const noexcept { return Data() + m_n; }
  reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
  reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
  size_t size() const noexcept { return m_n; }
  size_t capacity() const noexcept { return m_cap; }
  bool empty() const noexcept { return m_n == 0; }
  T* data() noexcept { return Data(); }
  const T* data() const noexcept { return Data(); }
  T& operator[](size_t i) noexcept { return Data()[i]; }
  const T& operator[](size_t i) const noexcept { return Data()[i]; }
  T& front() noexcept { return Data()[0]; }
  const T& front() const noexcept { return Data()[0]; }
  T& back() noexcept { return Data()[m_n - 1]; }
  const T& back() const noexcept { return Data()[m_n - 1]; }

  std::vector<T> ToVector() const { return std::vector<T>(begin(), end()); }
  operator std::vector<T>() const { return ToVector(); }

  void reserve(size_t n) {
    if (n > m_cap) Relocate(n);
  }
  void push_back(const T& v) { emplace_back(v); }
  void push_back(T&& v) { emplace_back(std::move(v)); }
  template <class... A>
  T& emplace_back(A&&... a) {
    if (m_n == m_cap) {
      // The argument may live in this list: make it before moving the list.
      T tmp(std::forward<A>(a)...);
      Grow(m_n + 1);
      new (Data() + m_n) T(std::move(tmp));
    } else {
      new (Data() + m_n) T(std::forward<A>(a)...);
    }
    return Data()[m_n++];
  }
  T* insert(const T* pos, T v) {
    const size_t at = (size_t)(pos - Data());
    if (m_n == m_cap) Grow(m_n + 1);
    T* p = Data() + at;
    std::memmove(static_cast<void*>(p + 1), static_cast<const void*>(p), (m_n - at) * sizeof(T));
    new (p) T(std::move(v));
    ++m_n;
    return p;
  }
  template <class It>
  T* insert(const T* pos, It first, It last) {
    const size_t at = (size_t)(pos - Data());
    const size_t k = (size_t)std::distance(first, last);
    if (m_n + k > m_cap) Relocate(std::max(m_n + k, (size_t)m_cap + m_cap / 2));
    T* p = Data() + at;
    std::memmove(static_cast<void*>(p + k), static_cast<const void*>(p), (m_n - at) * sizeof(T));
    for (T* d = p; first != last; ++first, ++d) new (d) T(*first);
    m_n += (uint32_t)k;
    return p;
  }
  T* erase(const T* pos) { return erase(pos, pos + 1); }
  T* erase(const T* first, const T* last) {
    T* f = Data() + (first - Data());
    const size_t k = (size_t)(last - first);
    for (T* p = f; p != f + k; ++p) p->~T();
    std::memmove(static_cast<void*>(f), static_cast<const void*>(f + k), (size_t)(end() - (f + k)) * sizeof(T));
    m_n -= (uint32_t)k;
    return f;
  }
  void pop_back() noexcept {
    --m_n;
    Data()[m_n].~T();
  }
  void clear() noexcept {
    for (T* p = Data(); p != Data() + m_n; ++p) p->~T();
    m_n = 0;
  }
  void resize(size_t n) {
    if (n < m_n) {
      erase(Data() + n, end());
      return;
    }
    reserve(n);
    for (T* p = Data() + m_n; p != Data() + n; ++p) new (p) T();
    m_n = (uint32_t)n;
  }
  template <class It>
  void assign(It first, It last) {
    clear();
    reserve((size_t)std::distance(first, last));
    for (; first != last; ++first) new (Data() + m_n++) T(*first);
  }
  // Gives the unused room back.
  void shrink_to_fit() {
    if (m_cap > m_n) Relocate(m_n);
  }

 private:
  // One element no larger than a pointer lies in the pointer's bytes.
  static constexpr bool kOneInside = sizeof(T) <= sizeof(T*) && alignof(T) <= alignof(T*);
  bool Inside() const noexcept { return kOneInside && m_cap == 1; }
  T* Data() noexcept { return Inside() ? reinterpret_cast<T*>(m_inside) : m_p; }
  const T* Data() const noexcept { return Inside() ? reinterpret_cast<const T*>(m_inside) : m_p; }
  void Grow(size_t need) {
    size_t cap = m_cap < 4 ? m_cap + 1 : m_cap + m_cap / 2;
    Relocate(cap < need ? need : cap);
  }
  void Relocate(size_t cap) {
    if (cap > 0xFFFFFFFFu) throw std::bad_alloc();
    if (kOneInside && cap == 1) {
      // Into the pointer's bytes: the element (if any) is copied out of the
      // block before the block goes.
      if (Inside()) return;
      alignas(T*) unsigned char one[sizeof(T*)] = {};
      if (m_n) std::memcpy(one, static_cast<const void*>(m_p), sizeof(T));
      FreeRoom();
      std::memcpy(m_inside, one, sizeof one);
      m_cap = 1;
      return;
    }
    T* p = cap ? static_cast<T*>(tNodeStoreAllocate(cap * sizeof(T))) : nullptr;
    if (m_n) std::memcpy(static_cast<void*>(p), static_cast<const void*>(Data()), m_n * sizeof(T));
    FreeRoom();
    m_p = p;
    m_cap = (uint32_t)cap;
  }
  void FreeRoom() noexcept {
    if (!Inside() && m_p) tNodeStoreFree(m_p, (size_t)m_cap * sizeof(T));
  }
  union {
    T* m_p;
    alignas(T*) unsigned char m_inside[sizeof(T*)];
  };
  uint32_t m_n = 0;
  uint32_t m_cap = 0;
};

template <class T>
bool operator==(const tcNodeList<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
template <class T>
bool operator==(const std::vector<T>& a, const tcNodeList<T>& b) {
  return b == a;
}
template <class T>
bool operator!=(const tcNodeList<T>& a, const std::vector<T>& b) {
  return !(a == b);
}
template <class T>
bool operator!=(const std::vector<T>& a, const tcNodeList<T>& b) {
  return !(b == a);
}
