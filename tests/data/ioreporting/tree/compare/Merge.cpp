// A made-up merge step that leaves what it could not merge to the log.
#include "fendcore/log/Log.h"

void MergeEntities(bool differs) {
  if (differs) kwLogVisibleWarning(L"Entity value differs");
  kwLog(L"what the merge did, for the log's reader");
}
