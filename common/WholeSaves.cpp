#include "common/WholeSaves.h"

#include <map>
#include <mutex>

#include "fendcore/model/Document.h"

namespace {
// By serial: a serial is never given again, so a count never passes to
// another document. One number for each document saved in the run.
std::map<uint64_t, uint64_t> g_StoredWhole;
std::mutex g_StoredWholeLock;
}  // namespace

void tNoteStoredWhole(const tcDocument* doc) {
  if (!doc) return;
  std::lock_guard<std::mutex> lock(g_StoredWholeLock);
  ++g_StoredWhole[doc->GetSerial()];
}

uint64_t tStoredWholeCount(const tcDocument* doc) {
  if (!doc) return 0;
  std::lock_guard<std::mutex> lock(g_StoredWholeLock);
  auto it = g_StoredWhole.find(doc->GetSerial());
  return it == g_StoredWhole.end() ? 0 : it->second;
}
