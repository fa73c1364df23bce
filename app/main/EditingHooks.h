#pragma once
// Connects the entry editor's edit queue to the main window: the queue
// timer's tick, the flush before every save and close, and what carrying
// out a queued edit asks of the document windows.
void tInstallEditingHooks();
