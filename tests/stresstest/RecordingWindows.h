#pragma once
// Windows for the stress-test step without a main window: they show the
// document a test names and record what the step asks of them.
#include <functional>
#include <string>
#include <vector>

#include "stresstest/StressTests.h"

class RecordingWindows : public tiStressTestWindows {
 public:
  const char* ImplementationName() const override { return "recording"; }
  tcDocument* ShownDocument() override { return shown; }
  void NoDocument() override { ++noDocumentSteps; }
  void Perform(tcDocument* doc, int id) override {
    performed.push_back(id);
    handed.push_back(doc);
    if (onPerform) onPerform(id);
  }
  void ShowActionName(const std::wstring& name) override { shown_names.push_back(name); }

  tcDocument* shown = nullptr;          // the document the windows show
  std::function<void(int)> onPerform;   // what an action does to the windows
  std::vector<int> performed;           // the actions' ids, in order
  std::vector<tcDocument*> handed;      // the document each action was handed
  std::vector<std::wstring> shown_names;
  int noDocumentSteps = 0;
};
