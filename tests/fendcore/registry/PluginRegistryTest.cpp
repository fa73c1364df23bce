/*
 * Checks a registry of plugin records keyed by GUID, the events it raises as records come and go,
 * and the running of their handlers. The fixture subscribes a logger to both events, so
 * registering and unregistering leave "+name" and "-name" in a log that the tests compare whole.
 * The log and the run counter are shared by all tests here and are cleared before each one.
 */
#include "fendcore/misc/PluginRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fendcore/events/Events.h"

namespace {

std::vector<std::wstring> g_log;
int g_runs = 0;

void ToolHandler() { ++g_runs; }

// The event pointer tells the two cases apart and p1 carries the record. Its name is read during
// the event, so the record must still exist when the unregister event is raised.
void OnPluginEvent(tcEvent* evt, void*, void* p1, void*) {
  const tcPlugin* p = static_cast<const tcPlugin*>(p1);
  g_log.push_back((evt == &Evt_PluginRegistered ? L"+" : L"-") + p->GetName());
}

class PluginRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_runs = 0;
    Evt_PluginRegistered.AddHandler(this, OnPluginEvent);
    Evt_PluginUnregistered.AddHandler(this, OnPluginEvent);
  }
  void TearDown() override {
    // The events outlive the fixture, so a handler left behind would stay keyed to a destroyed
    // object.
    Evt_PluginRegistered.RemoveHandler(this);
    Evt_PluginUnregistered.RemoveHandler(this);
  }
  // Destroyed after TearDown, so nothing its destructor does can reach the log.
  tcPluginRegistry reg;
};

}  // namespace

TEST_F(PluginRegistryTest, RegistrationOrderAndReverseUnregistration) {
  std::vector<tGUID> guids;
  const std::vector<std::pair<std::wstring, int>> rows = {
      {L"Alpha", 0}, {L"Beta", 3}, {L"Gamma", 0}, {L"Delta", 0}};
  for (const auto& row : rows) {
    guids.push_back(tCreateGUID());
    ASSERT_TRUE(reg.Register(guids.back(), row.first, L"d", &ToolHandler, row.second));
  }
  // A refused registration leaves the count at 4 and adds nothing to the log.
  EXPECT_FALSE(reg.Register(guids[1], L"Again", L"", &ToolHandler));  // GUID taken
  EXPECT_FALSE(reg.Register(tGUID(), L"Null", L"", &ToolHandler));
  ASSERT_EQ(reg.GetNumPlugins(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(reg.GetPlugin(i)->GetName(), rows[i].first);
    EXPECT_EQ(reg.GetPlugin(i)->GetKind(), rows[i].second);
    EXPECT_TRUE(reg.GetPlugin(i)->GetGUID() == guids[i]);
  }
  EXPECT_EQ(reg.GetPlugin(4), nullptr);
  EXPECT_EQ(reg.GetPlugin(-1), nullptr);

  // Unregister last first, the way the tools are taken down.
  while (!guids.empty()) {
    // Taking the last one leaves the other positions as they were, so index i still matches
    // rows[i].
    EXPECT_TRUE(reg.UnregisterPlugin(guids.back()));
    guids.pop_back();
    ASSERT_EQ(reg.GetNumPlugins(), int(guids.size()));
    for (size_t i = 0; i < guids.size(); ++i)
      EXPECT_EQ(reg.GetPlugin(int(i))->GetName(), rows[i].first);
  }
  EXPECT_FALSE(reg.Unregister(tCreateGUID()));
  EXPECT_EQ(g_log, (std::vector<std::wstring>{L"+Alpha", L"+Beta", L"+Gamma", L"+Delta",
                                              L"-Delta", L"-Gamma", L"-Beta", L"-Alpha"}));
}

TEST_F(PluginRegistryTest, EventsCanBeSuppressedForBulkRegistration) {
  const tGUID g1 = tCreateGUID(), g2 = tCreateGUID();
  {
    // Covers only the registration event and only this block. The held-back events are not
    // delivered later, and the unregistration below is logged as usual.
    tcEventSuppressor quiet(Evt_PluginRegistered);
    reg.RegisterToolPlugin(g1, L"One", L"", &ToolHandler);
    reg.RegisterToolPlugin(g2, L"Two", L"", &ToolHandler);
  }
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(reg.GetNumPlugins(), 2);
  reg.Unregister(g1);
  EXPECT_EQ(g_log, std::vector<std::wstring>{L"-One"});
}

TEST_F(PluginRegistryTest, InvokeRunsOnlyRegisteredHandlers) {
  const tGUID g = tCreateGUID(), none = tCreateGUID();
  reg.RegisterToolPlugin(g, L"Tool", L"", &ToolHandler);
  // A record without a handler can be registered, but invoking it reports false.
  reg.RegisterToolPlugin(none, L"No handler", L"", nullptr);
  const tcPlugin* tool = reg.FindPlugin(g);
  ASSERT_NE(tool, nullptr);
  EXPECT_TRUE(reg.InvokePlugin(tool, nullptr));
  EXPECT_FALSE(reg.InvokePlugin(reg.FindPlugin(none)));
  EXPECT_FALSE(reg.InvokePlugin(nullptr));
  tcPlugin stranger(tCreateGUID(), L"x", L"", 0, &ToolHandler);
  EXPECT_FALSE(reg.InvokePlugin(&stranger));  // not one of this registry's records
  // Of the four invocations only the first ran the handler.
  EXPECT_EQ(g_runs, 1);
  ASSERT_NE(g_pPluginRegistry, nullptr);
}
