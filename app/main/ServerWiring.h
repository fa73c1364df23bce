#pragma once
// Installs the services of the document server and the linked-mode
// interface (see network/), applies "--serversetting" values and shuts the
// servers down.
#include <chrono>
#include <string>
#include <vector>

void tInstallServerServices();
void tApplyServerCommandLine(const std::vector<std::wstring>& settings);
void tShutDownServers();
// How long a request of the document server waits for its job on the
// window's thread (a save) before it gives it up: ten minutes unless a test
// sets a shorter time.
void tSetServedSaveWaitLimit(std::chrono::milliseconds limit);
