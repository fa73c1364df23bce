#pragma once
// Installs the services of the document server and the linked-mode
// interface (see network/), applies "--serversetting" values and shuts the
// servers down.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CFrameWindow;
class tcDocument;
class tcPlovServer;

// The main window that holds a document (null: none does).
using tDocumentOwner = std::function<CFrameWindow*(const tcDocument*)>;

// The server's jobs on the window's thread (a client's save, telling the
// windows of what clients changed) reach the main window of the document
// they work on through owner alone, which the composition root hands in
// (tFrameWindowHolding); none handed in is reported as a fault of the
// start-up, and the jobs then reach no window.
void tInstallServerServices(tDocumentOwner owner);
void tApplyServerCommandLine(const std::vector<std::wstring>& settings);
void tShutDownServers();
// How long a request of the document server waits for its job on the
// window's thread (a save) before it gives it up: ten minutes unless a test
// sets a shorter time.
void tSetServedSaveWaitLimit(std::chrono::milliseconds limit);
// Runs begins on the window's thread as each client's save (of entries, or
// of the whole document) begins, before it writes anything (tests hold a
// save up so); none by default.
void tSetServedEntriesSaveBegins(std::function<void()> begins);
// Whether a client's save of the entry is handed to the window's thread
// and has not begun yet.
bool tServedEntryQueuedForSave(const tcDocument* doc, uint32_t id);
// Runs job on the window's thread for a request of the server, as a
// client's save runs there: handed to that thread (run at once on it), the
// request out of the gate while it waits; given up, not begun (nullopt),
// once the server stops, no longer serves doc, or the wait's limit
// (tSetServedSaveWaitLimit) is past; nullopt also for a job that began and
// did not end within the wait.
std::optional<bool> tRunOnWindowThread(const tcPlovServer& server, const tcDocument* doc,
                                       const std::function<bool()>& job);
// A client's entries saved alone on the served database document, as the
// window's thread saves them for the server (its session sessionID, his
// user client): 0 when saved, -2 where the document is no database's;
// what was not stored goes into left. A reconnect given up meanwhile takes
// his new entries that were not stored out of the document before the
// automatic backup is written.
int tSaveServedClientsEntries(tcPlovServer& server, tcDocument* doc, const std::set<uint32_t>& ids, uint32_t client,
                              const std::wstring& sessionID, std::set<uint32_t>& left);
// The whole served document saved for a client by save (the window's own
// save of it), as the window's thread saves it for the server: a reconnect
// given up meanwhile writes the automatic backup and ends the program once
// the save is over; refused gets what of a database document's entries it
// left unstored, which stay in the document.
bool tSaveServedDocument(tcDocument* doc, const std::function<bool()>& save, std::set<uint32_t>& refused);
