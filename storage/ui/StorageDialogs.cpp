/*
 * Creates the document-lock wait window on the heap for the caller.
 */
#include "storage/ui/StorageDialogs.h"

#include "storage/ui/DlgDocLock.h"

tcDocLockWindow* tNewDocLockWindow(std::function<void(const std::vector<std::wstring>&)> forceLogoff) {
  return new tcDocLockDialogWindow(std::move(forceLogoff));
}
