#pragma once
// The node commands (scripts call them as the methods of "NodeCommand",
// "NodeAction", "NodeStats", "ElementCommand" and "controller") and the
// program's own node actions: merge with the next or previous sibling,
// replace with a new element.
#include <string>
#include <vector>

#include "fendcore/actions/NodeAction.h"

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

// Replaces the node by a new node of the element type keeping what it can
// (its attributes, its children), where it may be (tReplaceableBy,
// common/DocumentHelpers.h), after the field rights' word
// (tFieldRightsLetReplace) and the check-out of its
// entry; the section
// windows show the new node. The answer is the new node (a pointer
// variant), an empty variant when nothing was replaced. Where the node
// may not be replaced there, or a field the user may not edit keeps it,
// refusal (when given) is the sentence for the user (the check-out's
// refusal is told by the check-out).
tcVariant tReplaceNodeWith(tcNode* node, tcElement* element, std::wstring* refusal = nullptr);
// The same with the node's live handle and the element type's ID in the
// node's document as texts (a menu row's or a script's arguments); an
// empty variant when the handle names no live node.
tcVariant tReplaceNodeWith(const std::wstring& nodeHandle, const std::wstring& elementId,
                           std::wstring* refusal = nullptr);

// A node action on the node a live handle names (the first text): the
// second text names it ("tcNodeActionMergeNext", "tcNodeActionMergePrev"
// (after the question), "tcNodeActionCombineAdjacentTextNodes",
// "InsertParent" with the parent's element name third), after the check-out
// of the node's entry. Nothing for fewer texts, a handle of nothing live,
// an unknown action, or one whose node it deletes or changes itself (the
// merged node deleted, the text's parent) holds a field the user at work
// may not see or edit.
void tDoNodeAction(const std::vector<std::wstring>& params);
// A new child of the element type of that name under the node, the node's
// children moved into it (rug-style insert); nothing for a handle of
// nothing live or an element name the document does not know.
void tAddChildRugInsert(const std::wstring& nodeHandle, const std::wstring& elementName);

// The node commands of the registry, declared by the composition root:
// "node.info", "node.copy_xml", "node.copy_xml_with_ids",
// "node.copy_xml_children" and "node.copy_xml_children_with_ids" act on the
// node their argument names (a live handle, tcLiveObjects: one of a node
// that is gone is refused; XML that would hold a field the user at work may
// not see is not copied, and he is told); the statistics command (kNodeStatsCommand)
// counts the subtrees of every node its arguments name (passing over those
// gone); the entry tree's menus' commands on a node, a document or an
// element type ("tree.node.*", "tree.parser.*", "tree.element.*"). The
// interfaces' old method names run them for scripts.
class tcCommandRegistry;
extern const char* const kNodeStatsCommand;  // "node.stats.parent_child"
// The catalogue key of a node command's label ("node.info": NODECMD_INFO),
// its help the key with "2": the commands' and the node menu's rows' texts.
std::string tNodeCommandLabelKey(const std::string& command);
void tRegisterNodeCommands(tcCommandRegistry& commands);
void tUnregisterNodeCommands(tcCommandRegistry& commands);
