#pragma once
// Named events: a handler list per event, called synchronously in order of
// registration on the triggering thread (the GUI thread by convention; other
// threads marshal through the app's queue).
//
// - One native handler and one script handler per owner; adding again
//   replaces the function and keeps the handler's place (a pass in progress
//   calls the new function).
// - Removing a handler while the event is being triggered is safe: a removed
//   handler is not called again, not even later in the same pass. Handlers
//   added during a pass are first called by the next trigger.
// - Suppress/Allow are counted; a trigger while suppressed is dropped.
// - Freeze/Thaw are counted; triggers while frozen are queued and the last
//   Thaw delivers each distinct (p1, p2) once, in order of first occurrence
//   (an object freed and another made at its address is another trigger).
//   A handler that freezes the event again during the thaw's delivery
//   holds back the rest: it waits for the next thaw, ahead of what was
//   triggered meanwhile. Discard drops the queue. Delivery on Thaw obeys
//   suppression at that time. What dropped triggers kept is released
//   outside the event's locks, so a release may trigger events.
//   A queued parameter that was a live object (tcLiveObjects) when queued
//   and has gone since is handed on as null, and a trigger whose every
//   object went is dropped: handlers never get an object that went while
//   the event was frozen. A tcEventKeepAlive keeps what it holds alive
//   until its queued triggers are delivered or dropped.
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class tcEvent;

// A trigger held back (by a freeze or for a re-emit): its parameters, the
// live-object handles they had then (0: not a live object) and what keeps
// them alive meanwhile (tcEventKeepAlive).
struct tsQueuedTrigger {
  void* p1 = nullptr;
  void* p2 = nullptr;
  uint64_t h1 = 0;
  uint64_t h2 = 0;
  std::shared_ptr<void> keep;
  // The trigger as the calling thread holds it back now.
  static tsQueuedTrigger Held(void* p1, void* p2);
  // At delivery: the parameters that went since are null; false when every
  // object of the trigger went (nothing is left to tell about).
  bool StillAlive();
  // The same objects: the same addresses with the same live-object handles
  // (an object freed and another made at its address is another trigger).
  bool Same(const tsQueuedTrigger& other) const {
    return p1 == other.p1 && p2 == other.p2 && h1 == other.h1 && h2 == other.h2;
  }
};

// While it lives, the triggers the calling thread holds back (a frozen
// event's, a re-emit's) take keep with them until they are delivered or
// dropped: the script binding keeps the objects a script passed alive so.
class tcEventKeepAlive {
 public:
  explicit tcEventKeepAlive(std::shared_ptr<void> keep);
  ~tcEventKeepAlive();
  tcEventKeepAlive(const tcEventKeepAlive&) = delete;
  tcEventKeepAlive& operator=(const tcEventKeepAlive&) = delete;
  static const std::shared_ptr<void>& Current();

 private:
  std::shared_ptr<void> m_previous;
};

typedef void (*kwPROC_EVENTHANDLER)(tcEvent* evt, void* owner, void* p1, void* p2);

// Calls the script function `function` for a script handler. Set by the script
// engine; while unset, script handlers are kept but not called.
typedef void (*kwPROC_LUAEVENTHOOK)(tcEvent* evt, const std::wstring& function, void* owner,
                                    void* p1, void* p2);
void tSetLuaEventHook(kwPROC_LUAEVENTHOOK hook);
kwPROC_LUAEVENTHOOK tGetLuaEventHook();

// What an event's handlers take for p1 and p2, by the script API's type
// names: each is the type of object the handlers read there, or "" where
// they are handed nothing a script holds (a window, an index, an ID), so a
// script gives nil. A script's trigger is held to them before any handler
// runs.
struct tsEventParams {
  const char* p1 = "";
  const char* p2 = "";
};

class tcEvent {
 public:
  explicit tcEvent(const char* name, int flag = 0);
  // A program event whose handlers take the parameters given.
  tcEvent(const char* name, tsEventParams params);
  // Virtual members in this order: destructor, AddHandler, RemoveHandler,
  // AddLuaHandler, RemoveLuaHandler, Trigger.
  virtual ~tcEvent();
  virtual void AddHandler(void* owner, kwPROC_EVENTHANDLER fn);
  virtual void RemoveHandler(void* owner);
  // Returns the function name given.
  virtual std::wstring AddLuaHandler(void* owner, const std::wstring& function);
  virtual void RemoveLuaHandler(void* owner);
  virtual void Trigger(void* p1 = nullptr, void* p2 = nullptr);

  void Suppress();
  void Allow();
  bool IsSuppressed() const;
  void Freeze();
  void Thaw();
  void Discard();
  bool IsFrozen() const;

  const char* GetName() const { return m_name.c_str(); }
  int GetFlag() const { return m_flag; }
  // What the handlers take; null for an event made without (a script's
  // own event, whose handlers are scripts that take any object).
  const tsEventParams* GetParams() const { return m_hasParams ? &m_params : nullptr; }
  // The second parameter of the trigger being delivered; null outside a trigger.
  void* GetData() const;
  // Number of live handlers (native and script).
  size_t GetNumHandlers() const;
  bool HasHandler(void* owner) const;

  // Takes over the other event's handlers and its suppression count; keeps
  // this event's name and discards this event's queued triggers.
  tcEvent& operator=(const tcEvent& other);
  tcEvent(const tcEvent&) = delete;

 protected:
  // Calls every live handler with (p1, p2), ignoring freeze and suppression.
  void Deliver(void* p1, void* p2);
  // Suppressed, or no handler and not frozen: a trigger has nothing to do.
  // Read without the lock, so that the many node events of a load or an
  // import (suppressed, or with nobody listening) cost a load each.
  bool IsQuiet() const { return m_quiet.load(std::memory_order_acquire); }
  // Set when the event goes: a delivery that holds it (a copy taken before
  // the handlers run) stops touching the event once a handler deleted it.
  std::shared_ptr<const std::atomic<bool>> GoneFlag() const { return m_gone; }

 private:
  struct Handler {
    void* owner = nullptr;
    kwPROC_EVENTHANDLER fn = nullptr;
    std::wstring luaFunction;  // non-empty for a script handler
    bool removed = false;  // guarded by m_mutex
  };
  typedef std::shared_ptr<Handler> HandlerPtr;

  void AddEntry(void* owner, kwPROC_EVENTHANDLER fn, const std::wstring* lua);
  void RemoveEntry(void* owner, bool lua);
  // Under m_mutex, after the handlers, the suppression or the freeze count changed.
  void UpdateQuiet() {
    m_quiet.store(m_suppressed > 0 || (m_handlers.empty() && m_frozen == 0), std::memory_order_release);
  }

  std::string m_name;
  int m_flag = 0;
  tsEventParams m_params;
  bool m_hasParams = false;
  mutable std::mutex m_mutex;
  std::vector<HandlerPtr> m_handlers;
  int m_suppressed = 0;
  int m_frozen = 0;
  std::vector<tsQueuedTrigger> m_queue;
  std::vector<void*> m_dataStack;  // p2 of the triggers in progress
  std::atomic<bool> m_quiet{true};
  std::shared_ptr<std::atomic<bool>> m_gone = std::make_shared<std::atomic<bool>>(false);
};

// An event for nested triggers: a Trigger issued while this event is already
// being delivered (from one of its own handlers) is not run recursively but
// re-emitted after the current pass, as a second level; repeats of the same
// (p1, p2) among those are delivered once. Reset drops re-emits still pending.
class tcEventReemit : public tcEvent {
 public:
  explicit tcEventReemit(const char* name = nullptr);
  tcEventReemit(const char* name, tsEventParams params);
  void Trigger(void* p1 = nullptr, void* p2 = nullptr) override;
  void Reset();

 private:
  std::mutex m_reemitMutex;
  bool m_delivering = false;
  std::vector<tsQueuedTrigger> m_pending;
};

// Suppresses an event for the lifetime of the scope.
class tcEventSuppressor {
 public:
  explicit tcEventSuppressor(tcEvent& evt);
  virtual ~tcEventSuppressor();
  tcEventSuppressor(const tcEventSuppressor&) = delete;
  tcEventSuppressor& operator=(const tcEventSuppressor&) = delete;

 private:
  tcEvent& m_event;
};

// Every event triggered on the calling thread is dropped for the lifetime
// of the scope (nested scopes count): a thread that changes the document
// for a window it must not touch (the document server's request threads)
// tells the window afterwards on the window's own thread.
class tcEventsHeldOnThisThread {
 public:
  tcEventsHeldOnThisThread();
  ~tcEventsHeldOnThisThread();
  tcEventsHeldOnThisThread(const tcEventsHeldOnThisThread&) = delete;
  tcEventsHeldOnThisThread& operator=(const tcEventsHeldOnThisThread&) = delete;
  // Whether the calling thread holds its events now.
  static bool Held();
};

// Freezes an event for the lifetime of the scope; the held triggers are
// delivered when the scope ends.
class tcEventFreezer {
 public:
  explicit tcEventFreezer(tcEvent& evt);
  virtual ~tcEventFreezer();
  tcEventFreezer(const tcEventFreezer&) = delete;
  tcEventFreezer& operator=(const tcEventFreezer&) = delete;

 private:
  tcEvent& m_event;
};

// A fixed set of events that are handled or held back together.
class tcEventGroup {
 public:
  tcEventGroup(std::initializer_list<tcEvent*> events);
  void AddHandlerAll(void* owner, kwPROC_EVENTHANDLER fn);
  void RemoveHandlerAll(void* owner);
  bool IsInGroup(const tcEvent* evt) const;
  void SuppressAll();
  void AllowAll();
  const std::vector<tcEvent*>& GetEvents() const { return m_events; }

 private:
  std::vector<tcEvent*> m_events;
};
