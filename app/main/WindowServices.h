#pragma once
// The window implementations of the services (common/Services.h), and the
// sets the composition root installs.
#include "common/Services.h"

// The window implementation of every service. The window requests start
// with the openers of the windows built so far; any other name is answered
// by the "not available yet" stand-in.
tsServices tWindowServices();

// Lets tcProgressDialog (in the core) put up the progress service's window.
void tBridgeProgressWindows();
// Lets the core ask, through the message service, whether the scripts of a
// document from an unknown source may run.
void tBridgeScriptTrustQuestion();
// Tells the Lua sort the document whose trust its scripts need.
void tBridgeSortScripts();
// The question it asks about source.
std::wstring tScriptTrustQuestion(const std::wstring& source);

// What start-up installs: the unattended set without user interaction, the
// window set otherwise.
void tInstallStartupServices(bool noUserInteraction);
