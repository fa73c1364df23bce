#pragma once
// Compact holders for what a node keeps: its child list (tcNodeList: one
// word; the attribute list is Node.h's tcAttrValueList) and its packed
// texts (tcPackedValue: 12 bytes, short values inside). Their storage comes from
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
// While on (a test's), a block freed to the store is overwritten (0xA5 in
// every byte) and not handed out again: a node read after it was freed
// reads that, not the fields it had or another node's, so that a test
// reaching one fails as in the sanitizer's build, where every block is the
// heap's and a freed one is held back. The blocks freed so stay the
// process's. Off in the program, where a free asks nothing more than
// whether it is on. The sanitizer's build ignores it: its heap does both.
void tNodeStoreOverwriteFreedBlocks(bool on);
bool tNodeStoreOverwritesFreedBlocks();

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
  // Held inside the object: then all kInline bytes from data() may be read
  // (those past size() mean nothing), for a reader that copies by words.
  bool IsInside() const noexcept { return IsShort(); }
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

// The face of a std::vector that the node's compact lists (tcNodeList,
// Node.h's tcAttrValueList) share, written once over what each list makes
// its own way: Data(), size(), reserve, emplace_back, erase of a range and
// clear. D is the list, T its element.
template <class D, class T>
class tcCompactList {
 public:
  typedef T value_type;
  typedef T* iterator;
  typedef const T* const_iterator;
  typedef std::reverse_iterator<T*> reverse_iterator;
  typedef std::reverse_iterator<const T*> const_reverse_iterator;
  typedef size_t size_type;
  typedef T& reference;
  typedef const T& const_reference;

  T* begin() noexcept { return Self().Data(); }
  T* end() noexcept { return Self().Data() + Self().size(); }
  const T* begin() const noexcept { return Self().Data(); }
  const T* end() const noexcept { return Self().Data() + Self().size(); }
  const T* cbegin() const noexcept { return begin(); }
  const T* cend() const noexcept { return end(); }
  reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
  reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
  bool empty() const noexcept { return Self().size() == 0; }
  T* data() noexcept { return Self().Data(); }
  const T* data() const noexcept { return Self().Data(); }
  T& operator[](size_t i) noexcept { return Self().Data()[i]; }
  const T& operator[](size_t i) const noexcept { return Self().Data()[i]; }
  T& front() noexcept { return Self().Data()[0]; }
  const T& front() const noexcept { return Self().Data()[0]; }
  T& back() noexcept { return Self().Data()[Self().size() - 1]; }
  const T& back() const noexcept { return Self().Data()[Self().size() - 1]; }

  std::vector<T> ToVector() const { return std::vector<T>(begin(), end()); }
  operator std::vector<T>() const { return ToVector(); }

  void push_back(const T& v) { Self().emplace_back(v); }
  void push_back(T&& v) { Self().emplace_back(std::move(v)); }
  T* erase(const T* pos) { return Self().erase(pos, pos + 1); }
  void pop_back() noexcept { Self().erase(end() - 1, end()); }
  void resize(size_t n) {
    if (n < Self().size()) {
      Self().erase(begin() + n, end());
      return;
    }
    Self().reserve(n);
    while (Self().size() < n) Self().emplace_back();
  }
  template <class It>
  void assign(It first, It last) {
    Self().clear();
    Self().reserve((size_t)std::distance(first, last));
    for (; first != last; ++first) Self().emplace_back(*first);
  }

 protected:
  constexpr tcCompactList() noexcept = default;
  ~tcCompactList() = default;
  // The room a full list of that room grows to for need elements: by one
  // slot up to four, then by half.
  static size_t GrownRoom(size_t room, size_t need) noexcept {
    const size_t grown = room < 4 ? room + 1 : room + room / 2;
    return grown < need ? need : grown;
  }

 private:
  D& Self() noexcept { return static_cast<D&>(*this); }
  const D& Self() const noexcept { return static_cast<const D&>(*this); }
};

// A node's child list: like a std::vector of pointers, in one word. An
// empty list is 0; a list of one element holds that element itself (a
// pointer, so its lowest bit is 0); a longer one the address of its block
// in the node store with the lowest bit set, the block starting with the
// list's size and room (32 bits each) and the elements after them. It
// grows by one slot up to four, then by half (most nodes hold one to four
// children). A null element is never held alone: it goes to a block. Not
// copyable: copy into a std::vector (ToVector, or the conversion) where a
// copy is meant.
template <class T>
class tcNodeList : public tcCompactList<tcNodeList<T>, T> {
  // The elements are addresses of objects of two bytes' alignment or more.
  static_assert(std::is_pointer<T>::value, "a node list holds pointers");
  friend class tcCompactList<tcNodeList<T>, T>;
  typedef tcCompactList<tcNodeList<T>, T> tcBase;

 public:
  using tcBase::erase;

  constexpr tcNodeList() noexcept : m_p(nullptr) {}
  tcNodeList(const tcNodeList&) = delete;
  tcNodeList& operator=(const tcNodeList&) = delete;
  ~tcNodeList() { FreeRoom(); }

  size_t size() const noexcept { return InBlock() ? Room()->n : (m_p != nullptr); }
  size_t capacity() const noexcept { return InBlock() ? Room()->room : (m_p != nullptr); }
  // Bytes of the block held outside the list (0 for none or one element).
  size_t BlockBytes() const noexcept { return InBlock() ? RoomBytes(Room()->room) : 0; }

  // Room for n elements. Room for one in an empty list is the list itself.
  void reserve(size_t n) {
    if (n <= capacity() || (n == 1 && !m_p)) return;
    Relocate(n);
  }
  template <class... A>
  T& emplace_back(A&&... a) {
    // The argument may live in this list: made before the list moves.
    const T v(std::forward<A>(a)...);
    if (!m_p && v) {
      m_p = v;
      return m_p;
    }
    const size_t n = size();
    if (n == capacity()) Grow(n + 1);
    tsRoom* r = Room();
    Items(r)[n] = v;
    r->n = (uint32_t)(n + 1);
    return Items(r)[n];
  }
  T* insert(const T* pos, T v) {
    const size_t at = (size_t)(pos - Data());
    const size_t n = size();
    if (at == n) return &emplace_back(v);
    if (n == capacity()) Grow(n + 1);
    tsRoom* r = Room();
    T* p = Items(r) + at;
    std::memmove(static_cast<void*>(p + 1), static_cast<const void*>(p), (n - at) * sizeof(T));
    *p = v;
    r->n = (uint32_t)(n + 1);
    return p;
  }
  template <class It>
  T* insert(const T* pos, It first, It last) {
    const size_t at = (size_t)(pos - Data());
    const size_t k = (size_t)std::distance(first, last);
    const size_t n = size();
    if (k == 0) return Data() + at;
    if (n + k > capacity() || !InBlock()) Relocate(std::max(n + k, capacity() + capacity() / 2));
    tsRoom* r = Room();
    T* p = Items(r) + at;
    std::memmove(static_cast<void*>(p + k), static_cast<const void*>(p), (n - at) * sizeof(T));
    for (T* d = p; first != last; ++first, ++d) *d = *first;
    r->n = (uint32_t)(n + k);
    return p;
  }
  T* erase(const T* first, const T* last) {
    const size_t at = (size_t)(first - Data());
    const size_t k = (size_t)(last - first);
    if (k == 0) return Data() + at;
    if (!InBlock()) {
      m_p = nullptr;  // the one element
      return Data();
    }
    tsRoom* r = Room();
    T* p = Items(r) + at;
    std::memmove(static_cast<void*>(p), static_cast<const void*>(p + k), (r->n - at - k) * sizeof(T));
    r->n -= (uint32_t)k;
    return p;
  }
  void clear() noexcept {
    if (InBlock())
      Room()->n = 0;
    else
      m_p = nullptr;
  }
  // Gives the unused room back (a single element moves into the list).
  void shrink_to_fit() {
    if (!InBlock()) return;
    tsRoom* r = Room();
    if (r->n <= 1 && (r->n == 0 || Items(r)[0])) {
      const T one = r->n ? Items(r)[0] : nullptr;
      tNodeStoreFree(r, RoomBytes(r->room));
      m_p = one;
    } else if (r->room > r->n) {
      Relocate(r->n);
    }
  }

 private:
  // A block's head; its room of elements follow it.
  struct tsRoom {
    uint32_t n;
    uint32_t room;
  };
  static_assert(sizeof(tsRoom) % alignof(T) == 0, "the elements follow the head aligned");
  static T* Items(tsRoom* r) noexcept { return reinterpret_cast<T*>(r + 1); }
  static constexpr size_t RoomBytes(size_t room) noexcept { return sizeof(tsRoom) + room * sizeof(T); }
  std::uintptr_t Word() const noexcept { return reinterpret_cast<std::uintptr_t>(m_p); }
  bool InBlock() const noexcept { return (Word() & 1) != 0; }
  tsRoom* Room() const noexcept { return reinterpret_cast<tsRoom*>(Word() & ~std::uintptr_t(1)); }
  T* Data() noexcept { return InBlock() ? Items(Room()) : &m_p; }
  const T* Data() const noexcept { return InBlock() ? Items(Room()) : &m_p; }
  void Grow(size_t need) { Relocate(tcBase::GrownRoom(capacity(), need)); }
  // Into a block of that room (at least the size, and at least one).
  void Relocate(size_t room) {
    if (room > 0xFFFFFFFFu) throw std::bad_alloc();
    if (room == 0) room = 1;
    const size_t n = size();
    tsRoom* r = static_cast<tsRoom*>(tNodeStoreAllocate(RoomBytes(room)));
    if (n) std::memcpy(static_cast<void*>(Items(r)), static_cast<const void*>(Data()), n * sizeof(T));
    r->n = (uint32_t)n;
    r->room = (uint32_t)room;
    FreeRoom();
    m_p = reinterpret_cast<T>(reinterpret_cast<std::uintptr_t>(r) | 1);
  }
  void FreeRoom() noexcept {
    if (InBlock()) tNodeStoreFree(Room(), RoomBytes(Room()->room));
  }
  // The one element, or the block's address with the lowest bit set.
  T m_p;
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
