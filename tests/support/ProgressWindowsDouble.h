#pragma once
// The progress dialogs' windows as a test makes them (fendcore/app/Progress.h),
// installed for the life of the object.
#include <functional>
#include <memory>
#include <utility>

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
