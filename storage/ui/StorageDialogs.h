#pragma once
// The windows of the database storage: the data-source form, the database
// logon and the reconnect dialog, installed into the storage's hooks.
class wxProgressDialog;

void tInstallStorageUI();

// The reconnect dialog: abortable, application-modal, with elapsed time.
wxProgressDialog* tCreateReconnectDialog(const wxString& title, const wxString& message);
