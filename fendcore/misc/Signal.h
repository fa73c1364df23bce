#pragma once
// tcSignal: a small multicast callback. An owner keeps one signal per kind of
// notice; others connect callables and keep the handle they get back, and
// disconnect by handle before they go away. Slots run in connection order.
//
// Emitting is safe against slots that connect or disconnect during the
// emission: a slot connected during an emission is not called for it, and a
// slot disconnected during an emission is not called after its removal.
#include <functional>
#include <list>
#include <memory>
#include <vector>

typedef const void* tSignalHandle;

template <typename... Args>
class tcSignal {
 public:
  typedef std::function<void(Args...)> tSlot;

  tcSignal() = default;
  tcSignal(const tcSignal&) = delete;
  tcSignal& operator=(const tcSignal&) = delete;

  // Appends a copy of fn and returns its handle (the address of the stored
  // callable, unique while the slot exists). An empty callable is refused
  // and gives a null handle.
  tSignalHandle Connect(tSlot fn) {
    if (!fn) return nullptr;
    auto slot = std::make_shared<tSlot>(std::move(fn));
    m_slots.push_back(slot);
    return slot.get();
  }

  // Removes every slot with this handle, keeping the order of the others.
  // True when one was removed.
  bool Disconnect(tSignalHandle handle) {
    bool removed = false;
    for (auto it = m_slots.begin(); it != m_slots.end();) {
      if (it->get() == handle) {
        it = m_slots.erase(it);
        removed = true;
      } else {
        ++it;
      }
    }
    return removed;
  }

  // Calls every slot from first to last; each sees the same arguments.
  void Emit(Args... args) {
    if (m_slots.empty()) return;
    // The list owns the only strong references, so a slot disconnected
    // while we run can no longer be locked and is skipped.
    std::vector<std::weak_ptr<tSlot>> run(m_slots.begin(), m_slots.end());
    for (auto& w : run) {
      std::shared_ptr<tSlot> slot = w.lock();
      if (slot) (*slot)(args...);
    }
  }

  size_t GetNumSlots() const { return m_slots.size(); }
  bool IsEmpty() const { return m_slots.empty(); }

 private:
  std::list<std::shared_ptr<tSlot>> m_slots;
};
