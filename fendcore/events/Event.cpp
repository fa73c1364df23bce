#include "fendcore/events/Event.h"

#include "fendcore/registry/LiveObjects.h"

#include <algorithm>
#include <iterator>

namespace {
// The script binding's event hook, set when it registers its API.
std::atomic<kwPROC_LUAEVENTHOOK> g_luaHook{nullptr};
// The depth of tcEventsHeldOnThisThread scopes on this thread.
thread_local int t_heldOnThisThread = 0;
// What the triggers this thread holds back keep alive (tcEventKeepAlive).
thread_local std::shared_ptr<void> t_keep;
}  // namespace

tsQueuedTrigger tsQueuedTrigger::Held(void* p1, void* p2) {
  tsQueuedTrigger q;
  q.p1 = p1;
  q.p2 = p2;
  q.h1 = p1 ? tcLiveObjects::GetHandle(p1) : 0;
  q.h2 = p2 ? tcLiveObjects::GetHandle(p2) : 0;
  q.keep = t_keep;
  return q;
}

bool tsQueuedTrigger::StillAlive() {
  const bool gone1 = h1 && tcLiveObjects::GetHandle(p1) != h1;
  const bool gone2 = h2 && tcLiveObjects::GetHandle(p2) != h2;
  if (gone1) p1 = nullptr;
  if (gone2) p2 = nullptr;
  return !((gone1 || gone2) && !p1 && !p2);
}

namespace {
// Holds the trigger back in queue unless the same trigger waits there
// already, which then keeps what this one keeps; what of q is not taken
// stays with the caller's q.
void Enqueue(std::vector<tsQueuedTrigger>& queue, tsQueuedTrigger& q) {
  auto same = std::find_if(queue.begin(), queue.end(), [&](const tsQueuedTrigger& o) { return o.Same(q); });
  if (same == queue.end())
    queue.push_back(std::move(q));
  else if (q.keep && !same->keep)
    same->keep = std::move(q.keep);
}
void HoldBack(std::vector<tsQueuedTrigger>& queue, void* p1, void* p2) {
  tsQueuedTrigger q = tsQueuedTrigger::Held(p1, p2);
  Enqueue(queue, q);
}
}  // namespace

tcEventKeepAlive::tcEventKeepAlive(std::shared_ptr<void> keep) : m_previous(std::move(t_keep)) {
  t_keep = std::move(keep);
}
tcEventKeepAlive::~tcEventKeepAlive() { t_keep = std::move(m_previous); }
const std::shared_ptr<void>& tcEventKeepAlive::Current() { return t_keep; }

tcEventsHeldOnThisThread::tcEventsHeldOnThisThread() { ++t_heldOnThisThread; }
tcEventsHeldOnThisThread::~tcEventsHeldOnThisThread() { --t_heldOnThisThread; }
bool tcEventsHeldOnThisThread::Held() { return t_heldOnThisThread > 0; }

// Null switches script calls off again. Deliver loads the hook anew for each script handler, so a
// change takes effect even within a pass.
void tSetLuaEventHook(kwPROC_LUAEVENTHOOK hook) { g_luaHook = hook; }
kwPROC_LUAEVENTHOOK tGetLuaEventHook() { return g_luaHook; }

// A null name, the default for tcEventReemit, becomes an empty string, because std::string must
// not be built from a null pointer.
tcEvent::tcEvent(const char* name, int flag) : m_name(name ? name : ""), m_flag(flag) {}

tcEvent::tcEvent(const char* name, tsEventParams params)
    : m_name(name ? name : ""), m_params(params), m_hasParams(true) {}

tcEvent::~tcEvent() {
  m_gone->store(true);
  tcLiveObjects::ObjectGone(this);
}

void tcEvent::AddEntry(void* owner, kwPROC_EVENTHANDLER fn, const std::wstring* lua) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const bool isLua = lua != nullptr;
  for (auto& h : m_handlers) {
    // The luaFunction test tells the two kinds apart, so an owner's native and script entries
    // never replace each other.
    if (h->owner == owner && !h->luaFunction.empty() == isLua) {
      // Replaced in place: keeps its position, and a pass in progress calls
      // the new function.
      h->fn = fn;
      if (lua) h->luaFunction = *lua;
      return;
    }
  }
  auto h = std::make_shared<Handler>();
  h->owner = owner;
  h->fn = fn;
  if (lua) h->luaFunction = *lua;
  m_handlers.push_back(std::move(h));
  UpdateQuiet();
}

void tcEvent::RemoveEntry(void* owner, bool lua) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it) {
    if ((*it)->owner == owner && !(*it)->luaFunction.empty() == lua) {
      (*it)->removed = true;
      // A running Deliver may still hold this Handler in its snapshot, so erasing it here does not
      // end that pass's use of it; the flag set above makes the pass skip it.
      m_handlers.erase(it);
      UpdateQuiet();
      return;
    }
  }
}

void tcEvent::AddHandler(void* owner, kwPROC_EVENTHANDLER fn) {
  if (!fn) return;
  AddEntry(owner, fn, nullptr);
}

void tcEvent::RemoveHandler(void* owner) { RemoveEntry(owner, false); }

std::wstring tcEvent::AddLuaHandler(void* owner, const std::wstring& function) {
  // An empty name is not stored, since an empty luaFunction marks a native entry. A script handler
  // the owner already has stays.
  if (!function.empty()) AddEntry(owner, nullptr, &function);
  return function;
}

void tcEvent::RemoveLuaHandler(void* owner) { RemoveEntry(owner, true); }

void tcEvent::Trigger(void* p1, void* p2) {
  if (IsQuiet() || t_heldOnThisThread > 0) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_suppressed > 0) return;
    if (m_frozen > 0) {
      HoldBack(m_queue, p1, p2);
      return;
    }
  }
  Deliver(p1, p2);
}

void tcEvent::Deliver(void* p1, void* p2) {
  std::vector<HandlerPtr> snapshot;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_handlers.empty()) return;  // no one to tell (most node events while importing)
    snapshot = m_handlers;
    m_dataStack.push_back(p2);
  }
  // A handler may delete the event (a window's own event that goes with
  // the window): nothing of it is touched after that.
  const std::shared_ptr<const std::atomic<bool>> gone = m_gone;
  for (const auto& h : snapshot) {
    kwPROC_EVENTHANDLER fn = nullptr;
    std::wstring lua;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (h->removed) continue;
      fn = h->fn;
      if (!fn) lua = h->luaFunction;
    }
    if (fn) {
      fn(this, h->owner, p1, p2);
    } else if (kwPROC_LUAEVENTHOOK hook = g_luaHook.load()) {
      hook(this, lua, h->owner, p1, p2);
    }
    if (gone->load()) return;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_dataStack.pop_back();
}

void tcEvent::Suppress() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_suppressed;
  UpdateQuiet();
}

void tcEvent::Allow() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Stops at zero, so a surplus Allow cannot cancel a later Suppress.
  if (m_suppressed > 0) --m_suppressed;
  UpdateQuiet();
}

bool tcEvent::IsSuppressed() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_suppressed > 0;
}

void tcEvent::Freeze() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_frozen;
  UpdateQuiet();
}

void tcEvent::Thaw() {
  std::vector<tsQueuedTrigger> queued;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_frozen == 0) return;
    if (--m_frozen > 0) return;
    UpdateQuiet();
    queued.swap(m_queue);
  }
  // Held back since by a handler that froze the event again (released
  // outside the lock).
  std::vector<tsQueuedTrigger> later;
  const std::shared_ptr<const std::atomic<bool>> gone = m_gone;
  for (size_t i = 0; i < queued.size(); ++i) {
    if (gone->load()) return;  // a handler deleted the event
    {
      // Frozen again: what is still to come goes back ahead of what was
      // triggered since, and waits for the next thaw.
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_frozen > 0) {
        later.swap(m_queue);
        m_queue.assign(std::make_move_iterator(queued.begin() + i), std::make_move_iterator(queued.end()));
        for (tsQueuedTrigger& q : later) Enqueue(m_queue, q);
        break;
      }
    }
    tsQueuedTrigger& q = queued[i];
    if (!q.StillAlive()) continue;
    tcEventKeepAlive keep(q.keep);
    Trigger(q.p1, q.p2);
  }
}

void tcEvent::Discard() {
  // What the dropped triggers kept goes outside the lock (it may be a
  // script's values).
  std::vector<tsQueuedTrigger> dropped;
  std::lock_guard<std::mutex> lock(m_mutex);
  dropped.swap(m_queue);
}

bool tcEvent::IsFrozen() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_frozen > 0;
}

void* tcEvent::GetData() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_dataStack.empty() ? nullptr : m_dataStack.back();
}

size_t tcEvent::GetNumHandlers() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_handlers.size();
}

bool tcEvent::HasHandler(void* owner) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const auto& h : m_handlers)
    if (h->owner == owner) return true;
  return false;
}

tcEvent& tcEvent::operator=(const tcEvent& other) {
  if (this == &other) return *this;
  std::vector<tsQueuedTrigger> dropped;
  std::scoped_lock lock(m_mutex, other.m_mutex);
  for (auto& h : m_handlers) h->removed = true;
  m_handlers.clear();
  for (const auto& h : other.m_handlers) {
    auto copy = std::make_shared<Handler>();
    copy->owner = h->owner;
    copy->fn = h->fn;
    copy->luaFunction = h->luaFunction;
    m_handlers.push_back(std::move(copy));
  }
  m_suppressed = other.m_suppressed;
  // What the dropped triggers kept goes after the lock is given back (it
  // may be a script's values, whose release may trigger events).
  dropped.swap(m_queue);
  UpdateQuiet();
  return *this;
}

// ---------------------------------------------------------------------------

tcEventReemit::tcEventReemit(const char* name) : tcEvent(name) {}

tcEventReemit::tcEventReemit(const char* name, tsEventParams params) : tcEvent(name, params) {}

void tcEventReemit::Trigger(void* p1, void* p2) {
  if (t_heldOnThisThread > 0) return;
  // No shortcut here: a trigger nested in a pass waits for the pass's end,
  // when handlers and suppression may have changed.
  {
    std::lock_guard<std::mutex> lock(m_reemitMutex);
    if (m_delivering) {
      HoldBack(m_pending, p1, p2);
      return;
    }
    m_delivering = true;
  }
  const std::shared_ptr<const std::atomic<bool>> gone = GoneFlag();
  tcEvent::Trigger(p1, p2);
  for (;;) {
    if (gone->load()) return;  // a handler deleted the event
    tsQueuedTrigger next;
    {
      std::lock_guard<std::mutex> lock(m_reemitMutex);
      if (m_pending.empty()) {
        m_delivering = false;
        return;
      }
      next = std::move(m_pending.front());
      m_pending.erase(m_pending.begin());
    }
    if (!next.StillAlive()) continue;
    tcEventKeepAlive keep(next.keep);
    tcEvent::Trigger(next.p1, next.p2);
  }
}

void tcEventReemit::Reset() {
  // Released outside the lock, as Discard does.
  std::vector<tsQueuedTrigger> dropped;
  std::lock_guard<std::mutex> lock(m_reemitMutex);
  dropped.swap(m_pending);
}

// ---------------------------------------------------------------------------

tcEventSuppressor::tcEventSuppressor(tcEvent& evt) : m_event(evt) { m_event.Suppress(); }
tcEventSuppressor::~tcEventSuppressor() { m_event.Allow(); }

tcEventFreezer::tcEventFreezer(tcEvent& evt) : m_event(evt) { m_event.Freeze(); }
tcEventFreezer::~tcEventFreezer() { m_event.Thaw(); }

// ---------------------------------------------------------------------------

tcEventGroup::tcEventGroup(std::initializer_list<tcEvent*> events) : m_events(events) {}

void tcEventGroup::AddHandlerAll(void* owner, kwPROC_EVENTHANDLER fn) {
  for (tcEvent* e : m_events) e->AddHandler(owner, fn);
}

void tcEventGroup::RemoveHandlerAll(void* owner) {
  for (tcEvent* e : m_events) e->RemoveHandler(owner);
}

bool tcEventGroup::IsInGroup(const tcEvent* evt) const {
  // Compares addresses, so two events with equal names remain distinct.
  return std::find(m_events.begin(), m_events.end(), evt) != m_events.end();
}

void tcEventGroup::SuppressAll() {
  for (tcEvent* e : m_events) e->Suppress();
}

void tcEventGroup::AllowAll() {
  for (tcEvent* e : m_events) e->Allow();
}
