#pragma once
// The document windows' side of the entry editor's service
// (editing/EditingWindows.h): the window that shows a node, carrying out a
// queued edit, the preview's soft highlight, the friendly names the
// document controller keeps, and the entry tree's node commands.
#include <memory>

class tcNode;
class tiEditingWindows;

std::shared_ptr<tiEditingWindows> tEditingWindows();

// A node under parent was replaced by fresh: the section window whose
// selected entry holds parent rebuilds its entry tree and selects fresh.
void tSectionWindowNodeReplaced(tcNode* parent, tcNode* fresh);
