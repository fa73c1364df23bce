#pragma once
// The attribute panes part of a section window: the F1 and F2 panes and
// their controller, the F7 XML editor page, focus moves into them, the
// guarded edits they make and the host interface they read the window
// through (SectionAttributes.cpp). The panes follow the model's selected
// node and the document's changes to it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "editing/AttrPaneHost.h"
#include "section/ui/SectionPart.h"

class wxNotebook;
class wxWindow;
class CAttributes1;
class CAttributes2;
class CF1Controller;
class ZVXMLEditor;
class tcAttribute;
class tcEntry;
class tcNode;

class CEntryEditPart;
class CTreePart;
class wxNotebook;

// What the attribute panes ask of their window: its notebook as it is
// (while the window makes its pages) and with every page made, a page
// brought to the front, whether the preview stands beside the tools.
struct tsAttributesWindow {
  std::function<wxNotebook*()> notebookAsMade;
  std::function<wxNotebook*()> notebook;
  std::function<void(wxWindow*)> showTab;
  std::function<bool()> besideTools;
};

class CAttributesPart : public CSectionPart, public tiAttrPaneHost {
 public:
  // entryEdit: told of an edited value; tree: selects the row of a node
  // the panes show; window: the window's notebook and layout.
  CAttributesPart(CSection& host, CEntryEditPart& entryEdit, CTreePart& tree, tsAttributesWindow window);

  // Creates the F1 and F2 pages of the notebook (once).
  void CreatePanes(wxNotebook* notebook);
  // Lets go of the panes' controls and the controller (the window goes).
  void Release();
  // Rebuilds the panes for the node to show; how often they were rebuilt.
  void RebuildAttributes(bool keepScroll);
  int GetAttributeRebuildCount() const { return m_nAttributeRebuilds; }
  // Clears the panes and reads the F1 settings of the document again.
  void ReloadSettings();
  // The panes' preferences changed: read again and rebuilt.
  void ApplySettings();
  // The sender (of a document event) is one of the panes' own fields.
  bool IsOwnField(const void* sender) const;
  // Selects the node of the entry (the entry first when it is another) and
  // its row in the tree; with focusAttribute the attribute's field (else,
  // or without one, with focusWindow the pane) takes the focus. False when
  // the entry or node went meanwhile.
  bool ShowNode(tcEntry* entry, tcNode* node, uint32_t attrID, bool focusAttribute, bool focusWindow);
  // The F7 page shows its node again after a change of node (of the entry)
  // made elsewhere, with the focus or not; typed text waiting over the
  // change is not applied (the user is told, with what he typed).
  void RefreshXMLEditorFor(const tcEntry* entry, const tcNode* node);
  void RefreshXMLEditorOver(const tcNode* node);
  // Flips the show-hidden flag of the F1 pane and rebuilds it in place.
  void ShowHiddenAttributes();
  // Whether there is an F1 pane, and whether it shows hidden attributes.
  bool HasAttributesPane() const { return m_pF1 != nullptr; }
  bool ShowsHiddenAttributes() const;
  void SetFocusToAttribute(tcNode* node, tcAttribute* attr);
  void SetFocusToAttributesWindow(tcNode* node, bool scrollOnly);
  // Edit > Bold, Italics, Underline: mark up the focused field.
  void DoBold();
  void DoItalics();
  void DoUnderline();
  // The F7 page takes edits: an entry is shown and the user may edit
  // entries of the document (tCanEditEntries). Else it shows its text read
  // only, with the reason where there is one.
  bool ShouldEnableXML_F7() const;
  // Makes the F7 page (once; it stays for the window's life) and sets it
  // to its rule.
  void SetupXMLEditControl();
  // Before the user moves the selection to another entry or node: an XML
  // field (the F7 page or one of F1) holding typed text that does not parse
  // asks to fix or discard it. False when the user fixes it: the selection
  // stays.
  bool MayLeaveNode();
  // The raw-XML editor asks before it changes the selected entry.
  bool OnAttemptEditCallback();
  // Guarded edits: the entry is checked out first. True when the edit was
  // made, or refused because the entry was changed elsewhere (the panes
  // were rebuilt); false tells the calling control to revert.
  bool DoEdit_SetAttributeI(tcEntry* entry, tcNode* node, tcAttribute* attr, int value);
  bool DoEdit_SetSingleListItem(tcEntry* entry, tcNode* node, tcAttribute* attr, uint32_t itemID);
  bool DoEdit_SetMultiListItem(tcEntry* entry, tcNode* node, tcAttribute* attr, uint32_t itemID, bool add);

  // tiAttrPaneHost.
  tcDocument* AttrPane_Document() const override;
  tcEntry* AttrPane_SelectedEntry() const override;
  tcNode* AttrPane_NodeToShow() const override;
  bool AttrPane_CanEditEntries() const override;
  bool AttrPane_FieldRight(uint32_t elementID, uint32_t attributeID, int mode) const override;
  std::wstring AttrPane_FontFace(const std::wstring& element, const std::wstring& attribute) const override;
  bool AttrPane_UseColours() const override;
  bool AttrPane_WideColumns() const override;
  void AttrPane_AttributeEdited(tcEntry* entry, tcNode* node, tcAttribute* attribute) override;
  void AttrPane_ToggleIncomplete() override;
  bool AttrPane_SetAttributeI(tcEntry* entry, tcNode* node, tcAttribute* attribute, int value) override {
    return DoEdit_SetAttributeI(entry, node, attribute, value);
  }
  bool AttrPane_SetSingleListItem(tcEntry* entry, tcNode* node, tcAttribute* attribute, uint32_t id) override {
    return DoEdit_SetSingleListItem(entry, node, attribute, id);
  }
  bool AttrPane_SetMultiListItem(tcEntry* entry, tcNode* node, tcAttribute* attribute, uint32_t id,
                                 bool add) override {
    return DoEdit_SetMultiListItem(entry, node, attribute, id, add);
  }
  void AttrPane_RequestRefused(tcEntry* entry, int status) override;
  std::wstring AttrPane_HeldBy(const tcEntry* entry) const override;
  void AttrPane_EntryReadAgain(tcEntry* entry) override;
  // Who else holds the entry (tEntryHeldBy), empty when nobody does.
  std::wstring HeldBy(const tcEntry* entry) const;

 private:
  CEntryEditPart& m_EntryEdit;
  CTreePart& m_Tree;
  tsAttributesWindow m_Window;
  void OnDocumentEvent(tcEvent* evt, void* p1, void* p2) override;
  ZVXMLEditor* GetXMLEditor() const;
  // The XML editor page when the node it shows holds node (or is node),
  // outside a parse of the page's own text; null otherwise.
  ZVXMLEditor* ShownEditorOver(const tcNode* node) const;
  // A change to what the page shows made by an edit elsewhere (another
  // window's page, a field of the pane) while it runs: the page shows its
  // node anew once, when that edit is done, not for each node its parse
  // takes out or puts in. change: what it did under typed text still
  // waiting (a ZVXMLEditor::teChangedElsewhere), -1 for a change beside
  // the node shown. False when no edit elsewhere runs.
  bool ShowAfterEditElsewhere(ZVXMLEditor& editor, int change);
  void ShowChangesOfEditElsewhere();
  bool m_bShowAfterEdit = false;
  int m_nChangeUnderEdit = -1;  // the first change under waiting text, or -1
  // Whether the part still lives when an edit it waits for is done.
  std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
  // Sets the F7 page read only or not by ShouldEnableXML_F7.
  void ApplyXMLPageRule();
  bool RefusedEdit(tcEntry* entry, int status);
  CAttributes1* m_pF1 = nullptr;
  CAttributes2* m_pF2 = nullptr;
  CF1Controller* m_pF1Controller = nullptr;
  wxWindow* m_pXMLPage = nullptr;
  int m_nAttributeRebuilds = 0;  // how often the panes were rebuilt
  unsigned m_nRebuiltForSelection = 0;  // the model's selection the last rebuild showed
  bool m_bRebuildAtIdle = false;
};
