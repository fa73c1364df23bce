#pragma once
// Installs what the terminology tools need of the main window and the
// document windows (the duplicate finder's factory and hooks).
void tInstallTerminologyTools();
