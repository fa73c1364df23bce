#pragma once
// Connects the entry editor's edit queue to the main window: the queue
// timer's tick, the flush before every save and close, and what carrying
// out a queued edit asks of the document windows.
#include <memory>

class tcNode;
class tiNodeEditWindows;

void tInstallEditingHooks();

// The section windows' side of the node commands (editing/NodeEdits.h).
std::shared_ptr<tiNodeEditWindows> tNodeEditWindows();

// A node under parent was replaced by fresh: the section window whose
// selected entry holds parent rebuilds its entry tree and selects fresh.
void tSectionWindowNodeReplaced(tcNode* parent, tcNode* fresh);
