#pragma once
// Command items that several windows put into a node's context menu, and
// the choice of the document windows a link command applies to.
#include <vector>

#include "app/CommandItem.h"

class CFrameWindowBase;
struct tsCoreSwitches;
class CZVWindowBase;
class tcNode;

// "Node Info" and the four XML copies: rows of the node commands
// (app/NodeCommands.h) with the node's live handle as the argument. Nothing
// for a null node; the rows are made even when the commands are not
// registered (they are then greyed).
void tGenerateCommandsNode(tcNode* node, std::vector<tcCommandItem>& items);
// Rows of the statistics command (kNodeStatsCommand) for the node's
// subtree, entry, section, the whole document and each other section (of
// the root's first 30 children), each with that node's handle. Nothing for
// a null node, a node without element, or when the command is not
// registered.
void tGenerateCommandsNodeStats(tcNode* node, std::vector<tcCommandItem>& items);
// In all-section-windows mode (switches.bAllSections) every section window
// of mainWindow (the main window the given window is in), in its order, not
// those of another main window; without a main window (windows no main
// window holds) every open section window, list order. Otherwise the given
// window alone (nothing for none).
void tGetTargetSectionWindows(std::vector<CZVWindowBase*>& out, CZVWindowBase* window, CFrameWindowBase* mainWindow,
                              const tsCoreSwitches& switches);
