#include "frame/DocumentHooks.h"

std::function<void()>& tFlushEditQueueHook() {
  static std::function<void()> hook;
  return hook;
}

void tFlushEditQueue() {
  if (tFlushEditQueueHook()) tFlushEditQueueHook()();
}

std::function<void(tcDocument*)>& tOnlineExportPropertiesHook() {
  static std::function<void(tcDocument*)> hook;
  return hook;
}
