#pragma once
// The window implementations of the services that one subsystem's logic
// needs of its own windows (common/Services.h, "The services of one
// subsystem"). They are installed in every run, with or without user
// interaction: the windows exist in both.

// Installs every one of them; the names it installs are
// tSubsystemServiceNames().
void tInstallSubsystemServices();
// The names of the services tInstallSubsystemServices installs.
const char* const* tSubsystemServiceNames();
