#pragma once
// Schema versions of a database document and every rule that depends on
// them. Versions are 4-byte reals compared with a tolerance of 0.04.

// The version this program writes and reads best.
constexpr float kSchemaVersionCurrent = 3.1f;

bool tVersionEqual(float a, float b);    // |a - b| < 0.04
bool tVersionGreater(float a, float b);  // a - b > 0.04
bool tVersionLess(float a, float b);     // b - a > 0.04

// The current layouts of the styles, users and labels tables: above 2.04
// and below 2.96, or above 3.04. One rule for opening, reading and writing.
bool tSchemaUsesCurrentLayouts(float v);
// Text and error children stored as tree rows of their own: above 2.96.
bool tSchemaHasTextRows(float v);
// CDATA children stored as tree rows of their own: above 3.06.
bool tSchemaHasCDATARows(float v);
// The older handling of text nodes that logging on warns about: below 2.96.
bool tSchemaHasOldTextHandling(float v);

// What opening does with a stored version.
enum teSchemaAcceptance {
  SCHEMA_ACCEPT,             // the current version, 2.0 and 3.07-3.13
  SCHEMA_ACCEPT_OLDER,       // older: accepted after a warning
  SCHEMA_REFUSE_DEPRECATED,  // 0 and 1.0
  SCHEMA_REFUSE_NEWER,       // newer than this program reads (3.2 and up)
};
teSchemaAcceptance tSchemaAcceptance(float v);
