#pragma once
// The window implementations of the services behind the program's commands
// and tools: the controller's commands, the launch and linked-mode
// interfaces, the database storage, the duplicate finder and the
// word-processor integration window. Part of the subsystems' services
// (SubsystemServices.h), installed with them in every run.

// Installs every one of them.
void tInstallCommandServices();
