#pragma once
// The windows of the database storage: the data-source form and the
// database logon, installed into the storage's hooks.
void tInstallStorageUI();
