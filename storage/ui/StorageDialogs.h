#pragma once
// The window of the database storage's document-lock wait, installed into
// the storage's hooks.
void tInstallStorageUI();
