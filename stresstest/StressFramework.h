#pragma once
// The frame of every tester: a tester base, a tester that performs weighted
// random actions from its list, the action list and the action objects.
// Control actions that drive a window's controls are in ui/ControlActions.h.
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A tester. Tick performs one step; -1 means the tester is done and is to
// be removed (whoever removes it deletes it), any other value keeps it.
class tcStressTest {
 public:
  virtual ~tcStressTest() = default;
  virtual int Tick() = 0;
};

// An action a tester can perform.
class tcActionFunc {
 public:
  virtual ~tcActionFunc() = default;
  virtual void DoAction() = 0;
};

// An action that runs a callable given after construction (testers pass
// one that captures themselves). Does nothing while none is set.
class tcActionFuncC0 : public tcActionFunc {
 public:
  tcActionFuncC0() = default;
  explicit tcActionFuncC0(std::function<void()> f) : m_Func(std::move(f)) {}
  void SetFunc(std::function<void()> f) { m_Func = std::move(f); }
  void DoAction() override {
    if (m_Func) m_Func();
  }

 private:
  std::function<void()> m_Func;
};

// One registered action: lookups go by id; name and description only
// identify it in logs.
struct tsActionRecord {
  unsigned id = 0;
  unsigned weight = 0;
  std::wstring name;
  std::wstring description;
  std::unique_ptr<tcActionFunc> action;
};

class tcActionList {
 public:
  // Registers an action and takes ownership of the object (may be null).
  void AddAction(unsigned id, unsigned weight, const std::wstring& name, const std::wstring& description,
                 tcActionFunc* action);
  size_t GetNumActions() const { return m_aActions.size(); }
  // The first record registered under id, or null.
  tsActionRecord* GetActionByID(unsigned id);
  tsActionRecord* GetAction(size_t index) { return index < m_aActions.size() ? m_aActions[index].get() : nullptr; }
  // The record at a weighted random position: draw = a random value (from
  // tStressRand); null when the weights add up to 0.
  tsActionRecord* PickWeighted(unsigned draw);
  void Clear() { m_aActions.clear(); }

 private:
  std::vector<std::unique_ptr<tsActionRecord>> m_aActions;
};

// A tester that performs one weighted random action of its list per tick.
class tcStressTestGenericActionList : public tcStressTest {
 public:
  int Tick() override { return DoRandomAction(); }
  tcActionList& GetActionList() { return m_Actions; }

 protected:
  // Performs one registered action picked by weight; logs its name. Returns
  // 0 (also when there is nothing to pick).
  int DoRandomAction();
  tcActionList m_Actions;
};

// A random text of least to greatest characters drawn from chars (empty
// when chars is empty or greatest is below least).
std::wstring tGenRandomJumble(int least, int greatest, const std::wstring& chars);
