#pragma once
// Installs the document-server client's prompts (server chooser form,
// logon dialog).
void tInstallClientUI();
