#pragma once
// The service that hands the HTML views the web engine (see
// common/ui/WebEngineView.h). The composition root installs the one that
// loads the engine's module on first use; without one, web views show a
// warning instead of pages.
#include <string>

#include "common/ui/WebEngineView.h"
#include "fendcore/app/Service.h"

class tiWebEngine : public tiService {
 public:
  static constexpr const char* kServiceName = "web_engine";
  const char* ImplementationName() const override { return "unattended"; }
  // The engine's factory, its module loaded on the first call; null when
  // the module can't be loaded, with why in error.
  virtual tiWebEngineFactory* Factory(std::wstring& error) {
    error = L"no web engine is installed";
    return nullptr;
  }
  // True once the module is loaded (its libraries are in the process).
  virtual bool IsLoaded() const { return false; }
  // A view of the engine was made (before its first page is handed to it).
  virtual void ViewMade() {}
};
