#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/registry/LiveObjects.h"

namespace {

// Records every call as "<owner>:<p1>/<p2>" with the owners and parameters
// given as small integers cast to pointers.
std::vector<std::string> g_calls;

// The results serve as keys and payloads and must not be dereferenced. P(0) is null, which is why
// a Trigger() without arguments shows up in the log as "0/0".
void* P(intptr_t n) { return reinterpret_cast<void*>(n); }

// Rec("h", P(1), P(7), P(8)) gives "h1:7/8". The tag tells which function ran, so a replaced
// handler can be told from the one it replaced.
std::string Rec(const char* tag, void* owner, void* p1, void* p2) {
  return std::string(tag) + std::to_string(reinterpret_cast<intptr_t>(owner)) + ":" +
         std::to_string(reinterpret_cast<intptr_t>(p1)) + "/" +
         std::to_string(reinterpret_cast<intptr_t>(p2));
}

void Handler(tcEvent*, void* owner, void* p1, void* p2) { g_calls.push_back(Rec("h", owner, p1, p2)); }
void Handler2(tcEvent*, void* owner, void* p1, void* p2) { g_calls.push_back(Rec("x", owner, p1, p2)); }

class EventTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
  // The hook is not tied to one event, so it would stay set for the next test. The script handler
  // test counts on starting without one.
  void TearDown() override { tSetLuaEventHook(nullptr); }
};

TEST_F(EventTest, HandlersRunInRegistrationOrderAndReAddingReplacesInPlace) {
  tcEvent evt("Test");
  evt.AddHandler(P(1), Handler);
  evt.AddHandler(P(2), Handler);
  evt.AddHandler(P(3), Handler);
  evt.AddHandler(P(2), Handler2);  // replaces owner 2's handler, keeps its place
  evt.AddHandler(P(4), nullptr);   // a null function is refused
  evt.Trigger(P(7), P(8));
  // Owner 2 still comes between 1 and 3 but now logs "x", and owner 4 is absent. The count of 3
  // confirms that the refused handler was not stored either.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"h1:7/8", "x2:7/8", "h3:7/8"}));
  EXPECT_EQ(evt.GetNumHandlers(), 3u);

  g_calls.clear();
  evt.RemoveHandler(P(1));
  evt.RemoveHandler(P(99));  // unknown owner: nothing happens
  evt.Trigger();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"x2:0/0", "h3:0/0"}));
}

// Owner 1's handler removes the owners listed in p1's table; owner 2 adds owner 5.
struct Mutating {
  static tcEvent* evt;
  // Static because the handlers are plain functions whose owner argument is just a number, so
  // there is no object to carry the list. Each case fills it before it triggers.
  static std::vector<intptr_t> toRemove;
  static void Remover(tcEvent* e, void* owner, void* p1, void* p2) {
    g_calls.push_back(Rec("r", owner, p1, p2));
    for (intptr_t o : toRemove) e->RemoveHandler(P(o));
  }
  static void Adder(tcEvent* e, void* owner, void* p1, void* p2) {
    g_calls.push_back(Rec("a", owner, p1, p2));
    // This runs in every pass that reaches owner 2. From the second time on it replaces owner 5's
    // handler in place, so "h5" appears once per pass, not twice.
    e->AddHandler(P(5), Handler);
  }
};
tcEvent* Mutating::evt = nullptr;
std::vector<intptr_t> Mutating::toRemove;

TEST_F(EventTest, ChangingHandlersDuringATriggerIsSafe) {
  struct Case {
    std::vector<intptr_t> remove;
    std::vector<std::string> first, second;
  };
  // In the second case owner 1 removes owner 2 before its turn, so the adder does not run, owner 5
  // is not added, and the second pass is empty. In the third case owner 1 is gone after one pass,
  // while owners 2 and 3 still get their turn in it.
  const Case cases[] = {
      // removing a later handler: it is not called in this pass either
      {{3}, {"r1:0/0", "a2:0/0"}, {"r1:0/0", "a2:0/0", "h5:0/0"}},
      // removing itself and everyone else
      {{1, 2, 3}, {"r1:0/0"}, {}},
      // removing only itself
      {{1}, {"r1:0/0", "a2:0/0", "h3:0/0"}, {"a2:0/0", "h3:0/0", "h5:0/0"}},
  };
  for (const Case& c : cases) {
    tcEvent evt("Mutating");
    Mutating::toRemove = c.remove;
    evt.AddHandler(P(1), Mutating::Remover);
    evt.AddHandler(P(2), Mutating::Adder);
    evt.AddHandler(P(3), Handler);
    g_calls.clear();
    evt.Trigger();  // owner 5 is added during the pass, first called next time
    EXPECT_EQ(g_calls, c.first);
    g_calls.clear();
    evt.Trigger();
    EXPECT_EQ(g_calls, c.second);
  }
}

TEST_F(EventTest, SuppressionIsCountedAndDropsTriggers) {
  tcEvent evt("Suppressed");
  evt.AddHandler(P(1), Handler);
  // The count goes 0 here, 1 after Suppress, 2 inside the scope, 1 after the inner Allow and 0
  // when the scope ends. Had this call taken it to -1, the Suppress below would only reach 0 and
  // the first expectation would fail.
  evt.Allow();  // allowing an event that is not suppressed must not bank a credit
  evt.Suppress();
  EXPECT_TRUE(evt.IsSuppressed());
  {
    tcEventSuppressor scope(evt);
    evt.Allow();
    EXPECT_TRUE(evt.IsSuppressed());
    // Dropped, not kept for later: only "h1:2/2" is in the log once the event is allowed again.
    evt.Trigger(P(1), P(1));
  }
  EXPECT_FALSE(evt.IsSuppressed());
  evt.Trigger(P(2), P(2));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"h1:2/2"}));
}

TEST_F(EventTest, FreezeQueuesDistinctTriggersAndThawDeliversThemOnceInOrder) {
  typedef std::pair<intptr_t, intptr_t> T;
  struct Case {
    std::vector<T> triggers;
    bool discard;
    bool suppressAtThaw;
    std::vector<std::string> delivered;
  };
  // In the first row (1,2) and (3,4) come twice and keep their first position, while (1,3) counts
  // as new although it shares p1 with (1,2). That leaves three deliveries out of five triggers.
  const Case cases[] = {
      {{{1, 2}, {3, 4}, {1, 2}, {1, 3}, {3, 4}}, false, false, {"h9:1/2", "h9:3/4", "h9:1/3"}},
      {{{1, 2}, {2, 1}}, false, false, {"h9:1/2", "h9:2/1"}},  // (p1, p2) order matters
      {{{1, 2}, {3, 4}}, true, false, {}},
      {{{1, 2}}, false, true, {}},
      {{}, false, false, {}},
  };
  for (const Case& c : cases) {
    tcEvent evt("Frozen");
    evt.AddHandler(P(9), Handler);
    g_calls.clear();
    {
      tcEventFreezer outer(evt);
      {
        // When this freezer goes, one hold remains, so nothing may be delivered yet. The queue is
        // only released when the outer one is destroyed.
        tcEventFreezer inner(evt);
        for (const T& t : c.triggers) evt.Trigger(P(t.first), P(t.second));
      }
      EXPECT_TRUE(evt.IsFrozen());  // the outer freezer still holds
      EXPECT_TRUE(g_calls.empty());
      if (c.discard) evt.Discard();
      // The outer freezer thaws with the event still suppressed, and the queued trigger is then
      // dropped rather than delivered.
      if (c.suppressAtThaw) evt.Suppress();
    }
    EXPECT_FALSE(evt.IsFrozen());
    EXPECT_EQ(g_calls, c.delivered);
    evt.Thaw();  // one thaw too many changes nothing
    EXPECT_FALSE(evt.IsFrozen());
  }
}

// An object of the program's that scripts may hold: a live object that
// says when it goes.
struct tsTracked {
  explicit tsTracked(const char* n) : name(n) { tcLiveObjects::Register(this, tLiveFirstUser + 900); }
  ~tsTracked() { tcLiveObjects::ObjectGone(this); }
  std::string name;
};
// Records "p1/p2" by the objects' names (read through the pointers, so the
// sanitizer build sees any that went), "-" for null, "#n" for a plain value.
std::vector<std::string> g_seen;
std::set<void*> g_plain;
std::string NameOf(void* p) {
  if (!p) return "-";
  if (g_plain.count(p)) return "#" + std::to_string(reinterpret_cast<intptr_t>(p));
  return static_cast<tsTracked*>(p)->name;
}
void Seen(tcEvent*, void*, void* p1, void* p2) { g_seen.push_back(NameOf(p1) + "/" + NameOf(p2)); }

// A trigger held back while an object it names goes (freed between the
// freeze and the thaw, or before a re-emit's turn) never hands that
// object on: the handlers get null in its place, and nothing when every
// object of the trigger went. What a keep-alive scope gave the held-back
// triggers is kept until they are delivered or dropped.
TEST_F(EventTest, AHeldBackTriggerHandsOnOnlyWhatIsStillAlive) {
  g_plain = {P(5)};
  struct Case {
    const char* what;
    bool freeP1, freeP2, plainP1;
    std::vector<std::string> delivered;
  };
  const Case cases[] = {
      {"both alive", false, false, false, {"a/b"}},
      {"the second went", false, true, false, {"a/-"}},
      {"the first went", true, false, false, {"-/b"}},
      {"both went", true, true, false, {}},
      {"a plain value stays", false, true, true, {"#5/-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int reemit = 0; reemit < 2; ++reemit) {
      SCOPED_TRACE(reemit ? "re-emitted" : "frozen");
      g_seen.clear();
      auto a = std::make_unique<tsTracked>("a");
      auto b = std::make_unique<tsTracked>("b");
      void* p1 = c.plainP1 ? P(5) : a.get();
      auto drop = [&] {
        if (c.freeP1) a.reset();
        if (c.freeP2) b.reset();
      };
      if (!reemit) {
        tcEvent evt("Frozen");
        evt.AddHandler(P(1), Seen);
        evt.Freeze();
        evt.Trigger(p1, b.get());
        drop();
        evt.Thaw();
      } else {
        // The first pass's handler triggers again (held for after the
        // pass) and the objects go before the pass ends.
        static tcEventReemit* s_evt;
        static void* s_p1;
        static void* s_p2;
        static std::function<void()> s_drop;
        tcEventReemit evt("Reemit");
        s_evt = &evt;
        s_p1 = p1;
        s_p2 = b.get();
        s_drop = drop;
        evt.AddHandler(P(1), [](tcEvent*, void*, void* p1, void* p2) {
          if (p1 || p2) return Seen(nullptr, nullptr, p1, p2);
          s_evt->Trigger(s_p1, s_p2);
          s_drop();
        });
        evt.Trigger(nullptr, nullptr);
        s_drop = nullptr;
      }
      EXPECT_EQ(g_seen, c.delivered);
    }
  }
  g_plain.clear();

  // What a keep-alive scope holds goes with the triggers held under it:
  // at the thaw, when the queue is discarded, and at once when nothing is
  // held back.
  for (const char* end : {"thaw", "discard", "not frozen"}) {
    SCOPED_TRACE(end);
    tcEvent evt("Kept");
    evt.AddHandler(P(1), Handler);
    auto kept = std::make_shared<int>(1);
    std::weak_ptr<int> watch = kept;
    const bool frozen = std::strcmp(end, "not frozen") != 0;
    if (frozen) evt.Freeze();
    {
      tcEventKeepAlive keep(std::move(kept));
      evt.Trigger(P(1), P(2));
      evt.Trigger(P(1), P(2));  // a repeat keeps nothing more
    }
    EXPECT_EQ(frozen, !watch.expired());
    if (std::strcmp(end, "discard") == 0) evt.Discard();
    if (frozen) evt.Thaw();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(tcEventKeepAlive::Current(), nullptr);
  }
}

// Two triggers of the same address are one only while it is the same
// object: freed and another made in its place between them, the first
// goes with the freed object and the second reaches the handlers.
TEST_F(EventTest, AnObjectMadeWhereAFreedOneWasIsTriggeredAnew) {
  alignas(tsTracked) unsigned char place[sizeof(tsTracked)];
  g_seen.clear();
  tcEvent evt("Reborn");
  evt.AddHandler(P(1), Seen);
  evt.Freeze();
  tsTracked* first = new (place) tsTracked("first");
  evt.Trigger(first, nullptr);
  first->~tsTracked();
  tsTracked* second = new (place) tsTracked("second");
  ASSERT_EQ(static_cast<void*>(first), static_cast<void*>(second));
  evt.Trigger(second, nullptr);
  evt.Thaw();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"second/-"}));
  second->~tsTracked();
}

// A handler that freezes the event again while a thaw delivers holds back
// what the thaw had still to deliver: the next thaw delivers it first, in
// the order it was triggered, and then what was triggered meanwhile (each
// once).
TEST_F(EventTest, AFreezeDuringTheThawKeepsTheRestInOrder) {
  static tcEvent* s_evt;
  tcEvent evt("Refrozen");
  s_evt = &evt;
  evt.AddHandler(P(1), [](tcEvent*, void*, void* p1, void* p2) {
    g_calls.push_back(Rec("h", P(1), p1, p2));
    if (p1 == P(1)) {
      s_evt->Freeze();
      s_evt->Trigger(P(9), nullptr);
      s_evt->Trigger(P(3), nullptr);
    }
  });
  evt.Freeze();
  for (intptr_t i : {1, 2, 3}) evt.Trigger(P(i), nullptr);
  evt.Thaw();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"h1:1/0"}));
  EXPECT_TRUE(evt.IsFrozen());
  g_calls.clear();
  evt.Thaw();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"h1:2/0", "h1:3/0", "h1:9/0"}));
  EXPECT_FALSE(evt.IsFrozen());
}

// What a dropped trigger kept is released after the event's locks are
// given back: the release may trigger the event (a script's value whose
// collection tells of it). Each way of dropping runs on a thread of its
// own, waited for within a bound, so a release under the lock fails the
// test instead of hanging it.
TEST_F(EventTest, WhatADroppedTriggerKeptIsReleasedOutsideTheEventsLock) {
  struct Case {
    const char* how;
    std::function<void(tcEventReemit&)> hold, drop;
  };
  const Case cases[] = {
      {"discard", [](tcEventReemit& e) { e.Freeze(); }, [](tcEventReemit& e) { e.Discard(); }},
      {"assignment", [](tcEventReemit& e) { e.Freeze(); },
       [](tcEventReemit& e) {
         tcEvent other("Other");
         static_cast<tcEvent&>(e) = other;
       }},
      {"reset", nullptr, [](tcEventReemit& e) { e.Reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([&c, done] {
      tcEventReemit evt("Dropping");
      evt.AddHandler(P(1), Handler);
      // The release triggers the event, as the collection of a script's
      // value may.
      std::shared_ptr<void> kept(P(7), [&evt](void*) {
        evt.Trigger(P(8), nullptr);
        evt.IsFrozen();
      });
      if (c.hold) {
        c.hold(evt);
        tcEventKeepAlive keep(std::move(kept));
        evt.Trigger(P(1), P(2));
      } else {
        // A re-emit waiting for the pass under way.
        static std::shared_ptr<void>* s_kept;
        s_kept = &kept;
        evt.AddHandler(P(2), [](tcEvent* e, void*, void* p1, void*) {
          if (p1 != P(1) || !*s_kept) return;
          {
            tcEventKeepAlive keep(std::move(*s_kept));
            e->Trigger(P(5), nullptr);
          }
          static_cast<tcEventReemit*>(e)->Reset();
        });
        evt.Trigger(P(1), nullptr);
      }
      c.drop(evt);
      done->set_value();
    }).detach();
    ASSERT_EQ(std::future_status::ready, finished.wait_for(std::chrono::seconds(20)))
        << "dropping the triggers released what they kept under the event's lock (deadlock)";
  }
}

// An event nobody listens to skips its trigger without the lock; each way a
// listener comes or goes (adding, removing, freezing, assignment) must end
// that, or triggers would be lost.
TEST_F(EventTest, AnEventWithoutHandlersStillQueuesAndDeliversOnceOneComes) {
  tcEvent evt("Idle");
  evt.Trigger(P(1), P(1));  // nobody to tell
  {
    tcEventFreezer hold(evt);
    evt.Trigger(P(2), P(2));  // held for whoever listens at the thaw
    // Added while the event is frozen, so the queued 2/2 reaches it at the closing brace. The
    // earlier 1/1 was neither frozen nor heard and is lost.
    evt.AddHandler(P(1), Handler);
  }
  evt.Trigger(P(3), P(3));
  evt.RemoveHandler(P(1));
  evt.Trigger(P(4), P(4));
  evt.AddLuaHandler(P(2), L"F");
  tSetLuaEventHook([](tcEvent*, const std::wstring&, void* owner, void* p1, void* p2) {
    g_calls.push_back(Rec("l", owner, p1, p2));
  });
  evt.Trigger(P(5), P(5));
  evt.RemoveLuaHandler(P(2));
  evt.Trigger(P(6), P(6));

  tcEvent source("Source");
  source.AddHandler(P(3), Handler2);
  // The event has no handlers at this point. Assignment brings in owner 3's, and the next trigger
  // must notice that.
  evt = source;
  evt.Trigger(P(7), P(7));
  tcEventReemit reemit("IdleReemit");
  reemit.Trigger(P(8), P(8));
  reemit.AddHandler(P(4), Handler);
  reemit.Trigger(P(9), P(9));
  // The triggers 1, 4, 6 and 8 came while nobody was listening, so they leave no trace here.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"h1:2/2", "h1:3/3", "l2:5/5", "x3:7/7", "h4:9/9"}));
}

struct Nested {
  static int depth;
  // Logs the nesting depth at entry. If a nested trigger were delivered inside the running
  // handler, its line would end in "@1"; "@0" shows that it waited for the pass to finish. Only p1
  // == 1 triggers again, which keeps the chain finite.
  static void Handler(tcEvent* e, void* owner, void* p1, void* p2) {
    g_calls.push_back(Rec("n", owner, p1, p2) + "@" + std::to_string(depth));
    ++depth;
    if (p1 == P(1)) {
      e->Trigger(P(2), nullptr);
      e->Trigger(P(3), nullptr);
      e->Trigger(P(2), nullptr);
      // The cast is valid only because this handler is registered on a tcEventReemit. The second
      // parameter selects the variant that resets.
      if (p2 == P(1)) static_cast<tcEventReemit*>(e)->Reset();
    }
    --depth;
  }
};
int Nested::depth = 0;

TEST_F(EventTest, ReemitDeliversNestedTriggersAfterThePassOnce) {
  tcEventReemit evt("Reemit");
  evt.AddHandler(P(1), Nested::Handler);
  evt.AddHandler(P(2), Handler);
  evt.Trigger(P(1), nullptr);
  // Parameter 2 was triggered twice from within the handler but is delivered once, and owner 2
  // sees each pass completed before the next one starts.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"n1:1/0@0", "h2:1/0", "n1:2/0@0", "h2:2/0", "n1:3/0@0",
                                               "h2:3/0"}));
  g_calls.clear();
  evt.Trigger(P(1), P(1));  // Reset drops what the handler re-emitted
  EXPECT_EQ(g_calls, (std::vector<std::string>{"n1:1/1@0", "h2:1/1"}));

  tcEventReemit unnamed;
  EXPECT_STREQ(unnamed.GetName(), "");
}

struct LuaCall {
  tcEvent* evt;
  std::wstring fn;
  void *owner, *p1, *p2;
};
std::vector<LuaCall> g_lua;
void LuaHook(tcEvent* e, const std::wstring& fn, void* owner, void* p1, void* p2) {
  g_lua.push_back({e, fn, owner, p1, p2});
}

TEST_F(EventTest, ScriptHandlersGoThroughTheHookAndLiveBesideNativeOnes) {
  // The fixture clears g_calls but not this list.
  g_lua.clear();
  tcEvent evt("Scripted");
  EXPECT_EQ(evt.AddLuaHandler(P(1), L"OnThing"), L"OnThing");
  evt.AddHandler(P(1), Handler);  // the same owner may have both kinds
  evt.Trigger(P(4), P(5));        // no hook yet: the script handler is skipped
  EXPECT_EQ(g_calls, (std::vector<std::string>{"h1:4/5"}));
  EXPECT_TRUE(g_lua.empty());

  tSetLuaEventHook(LuaHook);
  evt.AddLuaHandler(P(1), L"OnOther");  // replaces
  evt.Trigger(P(6), P(7));
  // Fatal on failure, because the lines below read the first element. One entry rather than two
  // also shows that the second AddLuaHandler replaced the first.
  ASSERT_EQ(g_lua.size(), 1u);
  EXPECT_EQ(g_lua[0].evt, &evt);
  EXPECT_EQ(g_lua[0].fn, L"OnOther");
  EXPECT_EQ(g_lua[0].owner, P(1));
  EXPECT_EQ(g_lua[0].p2, P(7));

  evt.RemoveLuaHandler(P(1));
  g_lua.clear();
  g_calls.clear();
  evt.Trigger();
  EXPECT_TRUE(g_lua.empty());
  EXPECT_EQ(g_calls.size(), 1u);  // the native handler stays
}

// Compares what the event reports during the pass with the parameter handed to the handler, so the
// test needs no access to the event's state.
void DataProbe(tcEvent* e, void*, void*, void* p2) {
  g_calls.push_back(e->GetData() == p2 ? "data ok" : "data wrong");
}

TEST_F(EventTest, GetDataIsTheSecondParameterOnlyDuringATrigger) {
  tcEvent evt("Data");
  evt.AddHandler(P(1), DataProbe);
  evt.Trigger(P(1), P(42));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"data ok"}));
  EXPECT_EQ(evt.GetData(), nullptr);
}

TEST_F(EventTest, AssignmentTakesOverHandlersAndKeepsTheName) {
  tcEvent target("Target");
  target.AddHandler(P(1), Handler);
  tcEventReemit source("Source");
  source.AddHandler(P(2), Handler2);
  source.AddLuaHandler(P(3), L"F");
  source.Suppress();
  // A tcEventReemit is assigned to a plain tcEvent. Handlers and suppression come across, and the
  // target's former handler is dropped.
  target = source;
  EXPECT_STREQ(target.GetName(), "Target");
  EXPECT_FALSE(target.HasHandler(P(1)));
  EXPECT_TRUE(target.IsSuppressed());
  // One Allow is enough, so the source's single suppression was taken over as a count of one.
  // Owner 3's script handler stays silent because no hook is set.
  target.Allow();
  target.Trigger(P(1), P(1));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"x2:1/1"}));
}

TEST_F(EventTest, GroupsHandleAndHoldBackTheirEvents) {
  int before = 0;
  for (tcEvent* e : g_EvtGroupDTD.GetEvents()) before += e->IsSuppressed();
  // Fatal, since a suppression left over from elsewhere would make the checks after the Allow
  // calls meaningless.
  ASSERT_EQ(before, 0);

  tDTDEventsSuppress();
  tDocLoadEventsSuppress();
  for (tcEvent* e : g_EvtGroupDTD.GetEvents()) EXPECT_TRUE(e->IsSuppressed()) << e->GetName();
  for (tcEvent* e : g_EvtGroupDocLoad.GetEvents()) EXPECT_TRUE(e->IsSuppressed()) << e->GetName();
  EXPECT_FALSE(Evt_NodeRemoved.IsSuppressed());
  EXPECT_FALSE(Evt_EntryChanged.IsSuppressed());
  tDTDEventsAllow();
  tDocLoadEventsAllow();
  EXPECT_FALSE(Evt_ListAdded.IsSuppressed());
  EXPECT_FALSE(Evt_NodeInserted.IsSuppressed());

  int owner = 0;
  // The address of a local is a unique owner, but the events outlive it, so RemoveHandlerAll has
  // to run before the test ends. The logged owner is a real address here, which is why only the
  // number of calls is compared.
  g_EvtGroupDTD.AddHandlerAll(&owner, Handler);
  Evt_ElementRenamed.Trigger();
  Evt_NodeInserted.Trigger();
  EXPECT_EQ(g_calls.size(), 1u);
  EXPECT_TRUE(g_EvtGroupDTD.IsInGroup(&Evt_DTDStructureHasChanged));
  EXPECT_FALSE(g_EvtGroupDTD.IsInGroup(&Evt_NodeInserted));
  g_EvtGroupDTD.RemoveHandlerAll(&owner);
  for (tcEvent* e : g_EvtGroupDTD.GetEvents()) EXPECT_FALSE(e->HasHandler(&owner));
}

TEST_F(EventTest, GlobalEventsCarryTheirOwnUniqueNames) {
  const auto& all = tGetNamedEvents();
  std::set<std::string> names;
  std::set<tcEvent*> objects;
  int scriptGlobals = 0;
  for (const auto& e : all) {
    EXPECT_TRUE(names.insert(e.name).second) << e.name;
    objects.insert(e.event);
    scriptGlobals += e.scriptGlobal;
    EXPECT_EQ(tFindEvent(e.name), e.event);
    // The alias is left out because its object carries the other name. Two table entries share
    // that object, hence one object fewer than there are entries.
    if (std::strcmp(e.name, "Evt_SpecialsChanged") != 0) EXPECT_STREQ(e.event->GetName(), e.name);
  }
  EXPECT_EQ(scriptGlobals, 38);
  EXPECT_EQ(objects.size(), all.size() - 1);  // one alias

  std::set<std::string> registered;
  for (tcEvent* e : objects) EXPECT_TRUE(registered.insert(e->GetName()).second) << e->GetName();

  EXPECT_EQ(&Evt_SpecialsChanged, &Evt_SpecialTypesChanged);
  EXPECT_STREQ(Evt_SpecialsChanged.GetName(), "Evt_SpecialTypesChanged");
  EXPECT_NE(tFindEvent("Evt_DeleteDoc"), &Evt_SpecialTypesChanged);
  EXPECT_EQ(tFindEvent("Evt_Nothing"), nullptr);
  EXPECT_EQ(tFindEvent(nullptr), nullptr);
}

}  // namespace

// A native handler may delete the event it is called by (a window's own
// event that goes with the window): the delivery touches nothing of the
// event after that and calls no later handler, whether the trigger came
// straight, through a re-emitting event, or from a thaw with more to come.
namespace {
int g_afterDelete = 0;
void DeleteTheEvent(tcEvent* evt, void*, void*, void*) { delete evt; }
void CountAfterDelete(tcEvent*, void*, void*, void*) { ++g_afterDelete; }
}  // namespace

TEST(EventDeletedByItsHandler, TheDeliveryStopsWithTheEvent) {
  const struct {
    const char* how;
    std::function<tcEvent*()> make;
    std::function<void(tcEvent*)> trigger;
  } cases[] = {
      {"a trigger", [] { return new tcEvent("deleted"); }, [](tcEvent* e) { e->Trigger(P(1), P(2)); }},
      {"a re-emitting event's trigger", [] { return new tcEventReemit("deleted"); },
       [](tcEvent* e) { e->Trigger(P(1), P(2)); }},
      {"a thaw with two held back", [] { return new tcEvent("deleted"); },
       [](tcEvent* e) {
         e->Freeze();
         e->Trigger(P(1), P(2));
         e->Trigger(P(3), P(4));
         e->Thaw();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    g_afterDelete = 0;
    tcEvent* evt = c.make();
    evt->AddHandler(P(1), DeleteTheEvent);
    evt->AddHandler(P(2), CountAfterDelete);
    c.trigger(evt);
    EXPECT_EQ(0, g_afterDelete) << "a handler ran after the event was deleted";
  }
}
