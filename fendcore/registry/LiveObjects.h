#pragma once
// Handles for objects that links, command lists and interface parameters
// name. A handle is never an address: it is a 32-bit slot plus a 32-bit
// generation, so a handle of an object that has gone never names another
// one, and no handle is given out twice in a run. Resolving checks the
// handle and the kind of object the caller expects; a stale, unknown or
// wrong-kind handle resolves to null and the caller does nothing.
//
// Thread-safe. A resolved pointer stays valid only as long as its owner
// keeps the object alive; objects unregister in their destructors, and
// links and command lists are resolved on the thread that owns the objects.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// Kinds of live objects. Code may define its own kinds from tLiveFirstUser.
enum teLiveKind : int {
  tLiveInterface = 1,
  tLiveDocument = 2,
  tLiveDocWindow = 3,
  tLiveIO = 4,
  tLiveNode = 5,
  tLiveFirstUser = 100,
};

class tcLiveObjects {
 public:
  // Registers obj as a live object of kind and returns its handle. An
  // object already registered under that kind keeps its handle. One object
  // may be registered under several kinds; a handle from any of them then
  // resolves under each of them. Null gives 0.
  static uint64_t Register(const void* obj, int kind);
  // The object of the handle when it is live and registered under kind, else
  // null. The pointer is the one that was registered: cast it back to that
  // same type.
  static void* Resolve(uint64_t handle, int kind);
  template <class T>
  static T* ResolveAs(uint64_t handle, int kind) {
    return static_cast<T*>(Resolve(handle, kind));
  }
  // Forgets the object under every kind, or under one kind.
  static void Unregister(const void* obj);
  static void Unregister(const void* obj, int kind);
  // The object's handle (its first registration, or the one of kind), or 0.
  static uint64_t GetHandle(const void* obj);
  static uint64_t GetHandle(const void* obj, int kind);
  static size_t GetNumRegistered();
  // Told by every node that goes: forgets its registrations. Costs nothing
  // while no node is registered.
  static void NodeGone(const void* node);
  // Told by the other objects that scripts may hold (element types, styles,
  // order items...) when they go: forgets their registrations. Costs nothing
  // while no object of a kind from tLiveFirstUser is registered.
  static void ObjectGone(const void* obj);
};

// The object's handle as decimal text ("0" for null or an object that is not
// registered), the number that links and parameters carry.
std::wstring tPointerToStringDec(const void* obj);
// The same handle as upper-case hexadecimal text, for log lines.
std::wstring tPointerToStringHex(const void* obj);
// Parses handle text: decimal digits only (surrounding blanks allowed); 0 for
// anything else, including numbers beyond 64 bits.
uint64_t tStringToHandle(const std::wstring& text);

class tcStringConv {
 public:
  // Handle text back to its object, checked against the kind expected:
  // null for text that is no number, a stale handle or another kind.
  static void* StringDecToPointer(const std::wstring& text, int kind) {
    return tcLiveObjects::Resolve(tStringToHandle(text), kind);
  }
};

// A thread-safe map from 64-bit handles to objects (not owned). Handles from
// Add rise from 1 and are never given out twice by one map; callers that
// make their own handles use Insert.
template <class T>
class tcHandleMap {
 public:
  uint64_t Add(T* obj) {
    std::lock_guard<std::mutex> guard(m_mutex);
    while (m_map.count(m_next))
      ++m_next;
    const uint64_t h = m_next++;
    m_map[h] = obj;
    return h;
  }
  // False for handle 0 or a handle in use.
  bool Insert(uint64_t handle, T* obj) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (handle == 0 || !m_map.emplace(handle, obj).second)
      return false;
    if (handle >= m_next)
      m_next = handle + 1;
    return true;
  }
  T* Find(uint64_t handle) const {
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_map.find(handle);
    return it == m_map.end() ? nullptr : it->second;
  }
  bool Contains(uint64_t handle) const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_map.count(handle) != 0;
  }
  // Takes the handle out; returns its object (not deleted), or null.
  T* Remove(uint64_t handle) {
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_map.find(handle);
    if (it == m_map.end())
      return nullptr;
    T* obj = it->second;
    m_map.erase(it);
    return obj;
  }
  size_t Size() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_map.size();
  }
  // Calls fn(handle, obj) in handle order, under the map's lock: fn must not
  // call back into the map.
  template <class F>
  void ForEach(F fn) const {
    std::lock_guard<std::mutex> guard(m_mutex);
    for (const auto& kv : m_map)
      fn(kv.first, kv.second);
  }

 private:
  mutable std::mutex m_mutex;
  std::map<uint64_t, T*> m_map;
  uint64_t m_next = 1;
};
