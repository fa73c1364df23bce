#pragma once
// Requests that load entries of documents kept partly in memory (database
// and server documents). They are the one road to the current IO's loading:
// they refuse re-entry, hold the background-processing lock while the IO
// works and fold the IO's answers into one result. Without a current IO
// every request succeeds at once.
class tcNode;
class tcLanguage;

// From just before a request calls into the IO until just after it returns
// the application context says so (tApp()->IsInRequestLoad()): document
// operations refuse meanwhile, and a request refuses re-entry.

// Loads one entry. False for null, on re-entry, when the IO fails or when
// the load replaced the in-memory entry.
bool tRequestLoad(tcNode* entry);
// As tRequestLoad without the up-to-date check; protected entries count as
// loaded, and an entry replaced by the load is reported with a warning.
bool tRequestLoadSafe(tcNode* entry);
// Loads every entry of a section (every section when null). force is passed
// to the IO unchanged; node is an entry the caller holds, and nodeInvalidated
// (may be null) tells whether the load replaced it. 1 = loaded (or nothing
// to load), 0 = cancelled, -1 = failed or refused for re-entry.
int tRequestLoadAll(tcLanguage* section, bool force, tcNode* node = nullptr, bool* nodeInvalidated = nullptr);
