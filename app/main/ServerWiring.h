#pragma once
// Installs the services of the document server and the linked-mode
// interface (see network/), applies "--serversetting" values and shuts the
// servers down.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

class CFrameWindow;
class tcDocument;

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
