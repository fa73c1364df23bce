#include "storage/SchemaVersion.h"

#include <cmath>

bool tVersionEqual(float a, float b) { return std::fabs(a - b) < 0.04f; }
bool tVersionGreater(float a, float b) { return a - b > 0.04f; }
bool tVersionLess(float a, float b) { return b - a > 0.04f; }

bool tSchemaUsesCurrentLayouts(float v) { return (v > 2.04f && v < 2.96f) || v > 3.04f; }
bool tSchemaHasTextRows(float v) { return v > 2.96f; }
bool tSchemaHasCDATARows(float v) { return v > 3.06f; }
bool tSchemaHasOldTextHandling(float v) { return v < 2.96f; }

teSchemaAcceptance tSchemaAcceptance(float v) {
  if (tVersionEqual(v, kSchemaVersionCurrent)) return SCHEMA_ACCEPT;
  if (tVersionLess(v, kSchemaVersionCurrent)) {
    if (tVersionEqual(v, 1.0f) || tVersionEqual(v, 0.0f)) return SCHEMA_REFUSE_DEPRECATED;
    if (tVersionEqual(v, 2.0f)) return SCHEMA_ACCEPT;
    return SCHEMA_ACCEPT_OLDER;
  }
  return SCHEMA_REFUSE_NEWER;
}
