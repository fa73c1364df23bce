#pragma once
// The "NodeCommand" and "NodeAction" command interfaces and the program's
// own node actions: merge with the next or previous sibling, replace with
// a new element.
#include <string>
#include <vector>

#include "fendcore/actions/NodeAction.h"
#include "fendcore/registry/Interface.h"

class tcDocument;
class tcNode;
class tcElement;


class tcNodeActionMergeNext : public tcNodeAction {
 public:
  using tcNodeAction::CanApply;
  bool CanApply(tcDocument* doc, tcNode* node) override;
  tcVariant Apply(tcDocument* doc, tcNode* node) override;
};

class tcNodeActionMergePrev : public tcNodeAction {
 public:
  using tcNodeAction::CanApply;
  bool CanApply(tcDocument* doc, tcNode* node) override;
  tcVariant Apply(tcDocument* doc, tcNode* node) override;
};

class tcNodeActionReplaceWith : public tcNodeAction {
 public:
  explicit tcNodeActionReplaceWith(tcElement* element) : m_pElement(element) {}
  using tcNodeAction::CanApply;
  bool CanApply(tcDocument* doc, tcNode* node) override;
  tcVariant Apply(tcDocument* doc, tcNode* node) override;

 private:
  tcElement* m_pElement;
};

// The node information lines ("name: value\r\n"), sorted by name.
std::wstring tNodeInfoText(const tcNode* node);

class tcInterfaceNodeCommand : public tcInterface {
 public:
  bool ICallMethod(const char* method, const std::vector<std::wstring>& params) override;
};

class tcInterfaceNodeAction : public tcInterface {
 public:
  tcVariant ICallMethodNew(const char* method, const std::vector<tcVariant>& args) override;
};

// Registers (and unregisters) "NodeCommand", "NodeAction" and "NodeStats",
// and lets the subtree statistics and the parser analyzer drop their
// results when a document goes (Evt_DeleteDoc).
void tRegisterNodeCommandInterfaces();
void tUnregisterNodeCommandInterfaces();
