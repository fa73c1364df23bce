#pragma once
// Installs the services of the document server and the linked-mode
// interface (see network/), applies "--serversetting" values and shuts the
// servers down.
#include <string>
#include <vector>

void tInstallServerServices();
void tApplyServerCommandLine(const std::vector<std::wstring>& settings);
void tShutDownServers();
