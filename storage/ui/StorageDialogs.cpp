/*
 * Builds the lock-wait window, already shown; deleting it destroys its dialog.
 */
#include "storage/ui/StorageDialogs.h"

#include "storage/ui/DlgDocLock.h"

tcDocLockWindow* tNewDocLockWindow(tsForceLogoff forceLogoff) {
  return new tcDocLockDialogWindow(std::move(forceLogoff));
}
