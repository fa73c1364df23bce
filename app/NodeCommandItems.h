#pragma once
// Command items that several windows put into a node's context menu, and
// the choice of the document windows a link command applies to.
#include <vector>

#include "app/CommandItem.h"

class CZVWindowBase;
class tcNode;

// "Node Info" and the four XML copies, targeting "NodeCommand" with the
// node's handle as the one parameter. Nothing for a null node; the items
// are made even when "NodeCommand" is not registered (they then do nothing).
void tGenerateCommandsNode(tcNode* node, std::vector<tcCommandItem>& items);
// The "OccurringParentChild" statistics of "NodeStats" for the node's
// subtree, entry, section, the whole document and each other section (of
// the root's first 30 children). Nothing for a null node, a node without
// element, or when "NodeStats" is not registered.
void tGenerateCommandsNodeStats(tcNode* node, std::vector<tcCommandItem>& items);
// In all-section-windows mode every open section window, list order;
// otherwise the given window alone (nothing for none).
void tGetTargetSectionWindows(std::vector<CZVWindowBase*>& out, CZVWindowBase* window);
