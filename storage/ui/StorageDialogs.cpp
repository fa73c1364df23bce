#include "storage/ui/StorageDialogs.h"

#include "storage/StorageUI.h"
#include "storage/ui/DlgDocLock.h"

void tInstallStorageUI() {
  tsStorageUIHooks& hooks = tStorageUIHooks();
  hooks.docLockWindow = [](std::function<void(const std::vector<std::wstring>&)> forceLogoff) -> tcDocLockWindow* {
    return new tcDocLockDialogWindow(std::move(forceLogoff));
  };
}
