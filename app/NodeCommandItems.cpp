/*
 * Builds context-menu rows for a node and picks the section windows a link command reaches. The
 * two row builders append to the caller's list and run nothing: each row carries a command name
 * and a node's live handle as text, resolved to a node only when the command runs. The statistics
 * rows widen from the subtree to entry, section and document, leaving out a level that is the node
 * itself.
 */
#include "app/NodeCommandItems.h"

#include <string>

#include "app/DocController.h"
#include "app/NodeCommands.h"
#include "app/ZVWindowList.h"
#include "common/CommandRegistry.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Files.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/registry/LiveObjects.h"

namespace {

// The node's live handle: the argument of a node command.
std::wstring Handle(tcNode* node) { return std::to_wstring(tcLiveObjects::Register(node, tLiveNode)); }

// The document root above the node (the node itself when it is the root).
tcNode* RootOf(tcNode* node) {
  tcNode* top = node;
  while (top && top->GetParent()) top = top->GetParent();
  // A topmost node of another class, as in a detached subtree, gives null, and the statistics rows
  // then end at the section.
  return top && top->IsKindOfClass(NODE_DICTIONARY) ? top : nullptr;
}

}  // namespace

void tGenerateCommandsNode(tcNode* node, std::vector<tcCommandItem>& items) {
  if (tSOFTASSERT(node != nullptr, L"pNode!=NULL")) return;
  const std::wstring handle = Handle(node);
  // Each row shows its command's catalogue label and help.
  const char* const rows[] = {"node.info", "node.copy_xml", "node.copy_xml_with_ids", "node.copy_xml_children",
                              "node.copy_xml_children_with_ids"};
  for (const char* const& command : rows) {
    const std::string key = tNodeCommandLabelKey(command);
    tcCommandItem item = tcCommandItem::Command(command, loc::Tr(key.c_str()), handle);
    // The help key is the label key plus "2": "node.copy_xml" gives NODECMD_COPY_XML and
    // NODECMD_COPY_XML2.
    item.SetProperty(L"description", loc::Tr((key + "2").c_str()));
    // Compares addresses, not text, so command must stay a reference into rows; a by-value copy
    // would never match and the icon would be lost.
    if (&command == &rows[0]) item.SetProperty(L"icon", tPathCombine(tPathCombine(g_AppFolders.sDataPath, L"Images/Menu"), L"Info.png"));
    items.push_back(item);
  }
}

void tGenerateCommandsNodeStats(tcNode* node, std::vector<tcCommandItem>& items) {
  if (!node || !node->GetElement()) return;
  // Without the statistics command (a program without the registry's node
  // commands) the rows would do nothing: none are offered.
  const tcCommandRegistry* commands =
      tNamedService(tcCommandRegistry::kServiceName) ? &tCommands() : nullptr;
  if (!commands || !commands->Find(std::string(kNodeStatsCommand))) return;
  auto add = [&](const char* label, tcNode* arg) {
    items.push_back(tcCommandItem::Command(kNodeStatsCommand, loc::Tr(label), Handle(arg)));
  };
  add("NODECMD_STATS_SUBTREE", node);
  tcNode* entry = tGetNodeEntry(node);
  if (entry && entry != node) add("NODECMD_STATS_ENTRY", entry);
  tcNode* section = tGetNodeSection(node);
  if (section && section != node) add("NODECMD_STATS_SECTION", section);
  tcNode* root = RootOf(node);
  // For the root the subtree row already counts the whole document, so no further rows follow.
  if (!root || root == node) return;
  add("NODECMD_STATS_DOCUMENT", root);
  // The limit counts children looked at, not rows added: with 40 children and the node's section
  // at index 4, 29 rows at most result.
  for (int i = 0; i < 30 && i < root->GetNumChildren(); ++i) {
    tcNode* other = root->GetChild(i);
    if (other && other != section) add("NODECMD_STATS_OTHER_SECTION", other);
  }
}

// Appends to out without clearing it. Both all-section branches keep to window type 0; a single
// given window is taken whatever its type.
void tGetTargetSectionWindows(std::vector<CZVWindowBase*>& out, CZVWindowBase* window, CFrameWindowBase* mainWindow,
                              const tsCoreSwitches& switches) {
  if (switches.bAllSections && mainWindow) {
    for (int i = 0; i < mainWindow->NumSectionWindows(); ++i)
      if (CZVWindowBase* w = mainWindow->SectionWindowAt(i))
        if (w->GetWindowType() == 0) out.push_back(w);
  } else if (switches.bAllSections) {
    for (int i = 0; i < tGetNumZVWindowsOfType(0); ++i)
      if (CZVWindowBase* w = tGetZVWindowOfType(i, 0)) out.push_back(w);
  } else if (window) {
    out.push_back(window);
  }
}
