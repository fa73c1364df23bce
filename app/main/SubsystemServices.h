#pragma once
// The window implementations of the services that one subsystem's logic
// needs of its own windows (common/Services.h, "The services of one
// subsystem"). They are installed in every run, with or without user
// interaction: the windows exist in both.

// Installs every one of them (start-up then checks that every service the
// program asks for is installed: tReportServicesNotInstalled).
void tInstallSubsystemServices();
