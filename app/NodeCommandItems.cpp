#include "app/NodeCommandItems.h"

#include <string>

#include "app/ZVWindowList.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Files.h"
#include "fendcore/log/Assert.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/registry/LiveObjects.h"

namespace {

tcCommandItem Item(tcInterface* target, const char* method, const wchar_t* label) {
  tcCommandItem item(target, method);
  item.m_sLabel = label;
  return item;
}

// The document root above the node (the node itself when it is the root).
tcNode* RootOf(tcNode* node) {
  tcNode* top = node;
  while (top && top->GetParent()) top = top->GetParent();
  return top && top->IsKindOfClass(NODE_DICTIONARY) ? top : nullptr;
}

}  // namespace

void tGenerateCommandsNode(tcNode* node, std::vector<tcCommandItem>& items) {
  if (tSOFTASSERT(node != nullptr, L"pNode!=NULL")) return;
  tcInterface* target = tcInterfaceRegistry::FindNamedInterface("NodeCommand");
  const std::wstring handle = std::to_wstring(tcLiveObjects::Register(node, tLiveNode));
  struct Row {
    const wchar_t* label;
    const char* method;
    const wchar_t* description;
  } rows[] = {
      {L"Node Info", "ShowNodeInfo", L"Show technical information about node"},
      {L"Copy to Clipboard: Generate XML", "Copy:GenerateXML", L"Generate XML and copy to clipboard"},
      {L"Copy to Clipboard: Generate XML (with IDs)", "Copy:GenerateXMLWithIDs", L"Generate XML and copy to clipboard"},
      {L"Copy to Clipboard: Generate XMLChildren", "Copy:GenerateXMLChildren", L"Generate XML and copy to clipboard"},
      {L"Copy to Clipboard: Generate XMLChildren (with IDs)", "Copy:GenerateXMLChildrenWithIDs",
       L"Generate XML and copy to clipboard"},
  };
  for (const Row& r : rows) {
    tcCommandItem item = Item(target, r.method, r.label);
    item.m_aParameters.push_back(handle);
    item.SetProperty(L"description", r.description);
    if (&r == &rows[0]) item.SetProperty(L"icon", tPathCombine(tPathCombine(g_AppFolders.sDataPath, L"Images/Menu"), L"Info.png"));
    items.push_back(item);
  }
}

void tGenerateCommandsNodeStats(tcNode* node, std::vector<tcCommandItem>& items) {
  if (!node || !node->GetElement()) return;
  tcInterface* target = tcInterfaceRegistry::FindNamedInterface("NodeStats");
  if (!target) return;
  auto add = [&](const wchar_t* label, tcNode* arg) {
    tcCommandItem item = Item(target, "OccurringParentChild", label);
    item.m_aArguments.push_back(tcVariant(arg));
    items.push_back(item);
  };
  add(L"[STATS] OCCURRING PARENT-CHILD (this node sub-tree)", node);
  tcNode* entry = tGetNodeEntry(node);
  if (entry && entry != node) add(L"[STATS] OCCURRING PARENT-CHILD (THIS ENTRY)", entry);
  tcNode* section = tGetNodeSection(node);
  if (section && section != node) add(L"[STATS] OCCURRING PARENT-CHILD (THIS SECTION)", section);
  tcNode* root = RootOf(node);
  if (!root || root == node) return;
  add(L"[STATS] OCCURRING PARENT-CHILD (FULL DOCUMENT)", root);
  for (int i = 0; i < 30 && i < root->GetNumChildren(); ++i) {
    tcNode* other = root->GetChild(i);
    if (other && other != section) add(L"[STATS] OCCURRING PARENT-CHILD (OTHER SECTION)", other);
  }
}

void tGetTargetSectionWindows(std::vector<CZVWindowBase*>& out, CZVWindowBase* window) {
  if (tcSettings::bAllSections) {
    for (int i = 0; i < tGetNumZVWindowsOfType(0); ++i)
      if (CZVWindowBase* w = tGetZVWindowOfType(i, 0)) out.push_back(w);
  } else if (window) {
    out.push_back(window);
  }
}
