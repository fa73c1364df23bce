#pragma once
// Requests that load entries of documents kept partly in memory (database
// and server documents). They are the one road to an IO's loading: an
// entry is loaded through the IO that keeps its own document
// (tDocumentIO); they refuse re-entry, hold the background-processing lock
// while the IO works and fold the IO's answers into one result. For a
// document no IO keeps (one all in memory) every request succeeds at once.
#include <cstdint>
#include <string>
#include <vector>

#include "fendcore/io/IO.h"

class tcDocument;
class tcElement;
class tcNode;
class tcLanguage;

// From just before a request calls into the IO until just after it returns
// the application context says so on the request's thread
// (tApp()->IsInRequestLoad()): document operations on that thread refuse
// meanwhile, and a request on it refuses re-entry. A request on another
// thread (the document server's) is no re-entry: it waits for the
// background-processing lock the first one holds, and then loads.

// Loads one entry. False for null, on re-entry, when the IO fails or when
// the load replaced the in-memory entry.
bool tRequestLoad(tcNode* entry);
// As tRequestLoad without the up-to-date check; protected entries count as
// loaded, and an entry replaced by the load is reported with a warning.
bool tRequestLoadSafe(tcNode* entry);
// Loads every entry of a section (through the IO of the section's own
// document), or every section of the document when section is null. force
// is passed to the IO unchanged; node is an entry the caller holds, and
// nodeInvalidated (may be null) tells whether the load replaced it. 1 =
// loaded (or nothing to load), 0 = cancelled, -1 = failed or refused for
// re-entry.
int tRequestLoadAll(tcDocument* doc, tcLanguage* section, bool force, tcNode* node = nullptr,
                    bool* nodeInvalidated = nullptr);
// Loads every entry of the document that holds a node of the element type,
// before a change of all those nodes (the type deleted): the entries the
// document's store finds holding one (tcIO::FindEntriesHoldingElementType)
// that are not in memory yet, or every entry where the store cannot tell.
// The same results as tRequestLoadAll.
int tRequestLoadHoldersOf(tcDocument* doc, const tcElement* type);
// The document's store asked which stored entries hold a node of the
// element type (tcIO::FindEntriesHoldingElementType, into entryIDs), as a
// request does: refused on re-entry (kFailed), under the
// background-processing lock. kUnknown for a document no IO keeps.
tcIO::teStoreAnswer tRequestStoreHolders(tcDocument* doc, uint32_t elementTypeID, std::vector<uint32_t>& entryIDs,
                                         bool checkUpToDate);
// What the user is told when a command that needs every entry of the
// document (an export, Save As) stops because the load of them failed
// (a cancelled load is not told); notDone says what was not done
// ("Nothing was exported.").
std::wstring tEntriesNotLoadedText(const std::wstring& notDone);
// What the user is told when an element type is not deleted because the
// entries holding its nodes could not all be loaded (name: the type's).
std::wstring tHoldersNotLoadedText(const std::wstring& name);
