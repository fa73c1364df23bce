#pragma once
// The progress dialogs' windows as a test makes them (fendcore/app/Progress.h),
// installed for the life of the object.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fendcore/app/Progress.h"

class tcProgressWindowsDouble : public tiProgressWindows {
 public:
  explicit tcProgressWindowsDouble(std::function<tcProgressWindow*()> make) : m_make(std::move(make)) {}
  const char* ImplementationName() const override { return "test"; }
  tcProgressWindow* Make() override { return m_make ? m_make() : nullptr; }

 private:
  std::function<tcProgressWindow*()> m_make;
};

// make() gives each progress dialog its window (null: none).
class tcScopedProgressWindows {
 public:
  explicit tcScopedProgressWindows(std::function<tcProgressWindow*()> make)
      : m_scope(std::make_shared<tcProgressWindowsDouble>(std::move(make))) {}

 private:
  tcScopedService<tiProgressWindows> m_scope;
};

// Progress windows that record what they were shown and told, installed for
// the life of the object: a test sees a progress window a user would have
// seen, and can press its Cancel.
class tcRecordingProgressWindows {
 public:
  struct tsCalls {
    std::vector<std::wstring> shown;    // "title|message|maximum|style"
    std::vector<std::wstring> updates;  // "position|message", or "pulse|message"
    int open = 0;                       // made and not closed yet
    int cancelAt = 0;                   // the update or pulse (1: the first) the user cancels at; 0: never
  };
  tcRecordingProgressWindows()
      : m_calls(std::make_shared<tsCalls>()), m_scope([calls = m_calls]() -> tcProgressWindow* {
          return new tcWindow(calls);
        }) {}
  tsCalls& Calls() { return *m_calls; }

 private:
  class tcWindow : public tcProgressWindow {
   public:
    explicit tcWindow(std::shared_ptr<tsCalls> calls) : m_calls(std::move(calls)) { ++m_calls->open; }
    ~tcWindow() override { --m_calls->open; }
    void Show(const std::wstring& title, const std::wstring& message, int maximum, int style) override {
      m_calls->shown.push_back(title + L"|" + message + L"|" + std::to_wstring(maximum) + L"|" +
                               std::to_wstring(style));
    }
    bool Update(int position, const std::wstring& message) override {
      return Told(std::to_wstring(position) + L"|" + message);
    }
    bool Pulse(const std::wstring& message) override { return Told(L"pulse|" + message); }

   private:
    bool Told(const std::wstring& call) {
      m_calls->updates.push_back(call);
      return m_calls->cancelAt == 0 || (int)m_calls->updates.size() < m_calls->cancelAt;
    }
    std::shared_ptr<tsCalls> m_calls;
  };
  std::shared_ptr<tsCalls> m_calls;
  tcScopedProgressWindows m_scope;
};
