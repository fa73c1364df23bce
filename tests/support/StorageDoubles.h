#pragma once
// The storage windows service for tests: each answer comes from a function;
// one left unset answers as the service's own body does.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/Services.h"
#include "storage/StorageUI.h"

class tcStorageWindowsDouble : public tiStorageWindows {
 public:
  typedef tsForceLogoff tForceLogoff;
  const char* ImplementationName() const override { return "test"; }
  tcDocLockWindow* DocLockWindow(tForceLogoff forceLogoff) override {
    return docLockWindow ? docLockWindow(std::move(forceLogoff)) : nullptr;
  }
  bool CreateAutoBackup() override {
    if (createAutoBackup) createAutoBackup();
    return backupWritten;
  }
  void ExitApplication() override {
    if (exitApplication) exitApplication();
  }
  std::function<tcDocLockWindow*(tForceLogoff)> docLockWindow;
  std::function<void()> createAutoBackup, exitApplication;
  bool backupWritten = true;  // what CreateAutoBackup answers
};

// The double, installed for the life of the object.
struct tsScopedStorageWindows {
  std::shared_ptr<tcStorageWindowsDouble> windows = std::make_shared<tcStorageWindowsDouble>();
  tcScopedService<tiStorageWindows> scope{windows};
  tcStorageWindowsDouble* operator->() { return windows.get(); }
};
