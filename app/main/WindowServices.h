#pragma once
// The window implementations of the services (common/Services.h), and the
// sets the composition root installs.
#include "common/Services.h"

// The window implementation of every service. The window requests start
// with the openers of the windows built so far; any other name is answered
// by the "not available yet" stand-in.
tsServices tWindowServices();

// What start-up installs: the unattended set without user interaction, the
// window set otherwise.
void tInstallStartupServices(bool noUserInteraction);
