#pragma once
// A message service for the benchmarks that run what asks first: every
// question answered Yes, every message told nowhere.
#include <wx/defs.h>

#include <string>
#include <vector>

#include "common/Services.h"

namespace bench {

class tcYesMessages : public tiMessages {
 public:
  const char* ImplementationName() const override { return "bench"; }
  void Message(const std::wstring&, const std::wstring&, int, wxWindow*) override {}
  int Ask(const std::wstring&, const std::wstring&, long, wxWindow*) override { return wxYES; }
  int AskDontShowAgain(tcProperties*, const std::wstring&, const std::wstring&, const std::wstring&,
                       const std::wstring&, int, wxWindow*, bool) override {
    return wxYES;
  }
  bool AskText(const std::wstring&, const std::wstring&, std::wstring&, wxWindow*) override { return false; }
  int AskChoice(const std::wstring&, const std::wstring&, const std::vector<std::wstring>&, wxWindow*) override {
    return -1;
  }
};

}  // namespace bench
