#pragma once
// The window of the database storage's document-lock wait, for the storage
// windows service (storage/StorageUI.h).
#include <functional>
#include <string>
#include <vector>

#include "storage/StorageUI.h"

tcDocLockWindow* tNewDocLockWindow(tsForceLogoff forceLogoff);
