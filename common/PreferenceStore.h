#pragma once
// The program's preference store as the subsystems below the application
// core see it (importers and exporters read and write their options there).
// Start-up hands in the application's preferences; tests hand in a store of
// their own. Until one is handed in, a private store answers with the
// defaults the callers give, and the first use says so in the log.
class tcProperties;

tcProperties* tPreferenceStore();
// Null takes the store back (the private one answers again).
void tSetPreferenceStore(tcProperties* store);
