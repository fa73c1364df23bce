#pragma once
// The entry tree part of a section window: the tree view of the selected
// entry (shown or hidden), its header with the settings button and the
// header's settings menu (SectionTree.cpp).
#include <vector>

#include "section/ui/SectionPart.h"

class wxPanel;
class wxSizer;
class wxStaticText;
class CLemmaTree;
class tcCommandItem;
class tcNode;

class CTreePart : public CSectionPart {
 public:
  // The part holds the node commands in the registry while it lives.
  explicit CTreePart(CSection& host);
  ~CTreePart() override;

  // Creates (destroys) the tree view and its header.
  void Create();
  void Destroy();
  // Shows the tree view when hidden and hides it when shown.
  void ToggleTreeView();
  // Builds the tree of the selected entry (of the selected node in a
  // section-less document) again.
  void RecreateLemmaTree();
  CLemmaTree* GetTree() const { return m_pTree; }
  wxPanel* GetHeader() const { return m_pTreeHeader; }
  wxStaticText* GetTitle() const { return m_pTreeTitle; }
  // The settings menu of the tree view, entry list and quick search, and
  // its items for the hamburger menu and the notebook's menu.
  void MiniConfig_TreeView();
  void PopulateMenuMiniConfigTreeView(std::vector<tcCommandItem>& items);

 private:
  void AddTreeSettingsButton(wxSizer* sizer);
  CLemmaTree* m_pTree = nullptr;
  wxPanel* m_pTreeHeader = nullptr;
  wxStaticText* m_pTreeTitle = nullptr;
};
