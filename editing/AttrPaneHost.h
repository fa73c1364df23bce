#pragma once
// What the attribute panes need of the document window that hosts them:
// the node shown, the user's rights, the window's guarded edits and its
// after-edit step. The document window implements it.
#include <cstdint>
#include <string>

class tcAttribute;
class tcDocument;
class tcEntry;
class tcNode;

class tiAttrPaneHost {
 public:
  virtual ~tiAttrPaneHost() = default;
  virtual tcDocument* AttrPane_Document() const = 0;
  virtual tcEntry* AttrPane_SelectedEntry() const = 0;
  // The node the panes show: the selected entry (in a generic XML
  // document the current node).
  virtual tcNode* AttrPane_NodeToShow() const = 0;
  virtual bool AttrPane_CanEditEntries() const = 0;
  // The current user's field right (1 edit, 2 view).
  virtual bool AttrPane_FieldRight(uint32_t elementID, uint32_t attributeID, int mode) const = 0;
  // The face "Fonts.txt" gives this section's field, or "".
  virtual std::wstring AttrPane_FontFace(const std::wstring& element, const std::wstring& attribute) const = 0;
  // Labels and XML fields take the style set's colours.
  virtual bool AttrPane_UseColours() const = 0;
  // The F2 pane divides its width by 7 instead of 3.
  virtual bool AttrPane_WideColumns() const = 0;

  // After the pane wrote a value into node (attribute null for text).
  virtual void AttrPane_AttributeEdited(tcEntry* entry, tcNode* node, tcAttribute* attribute) = 0;
  // Guarded edits: true when made, or refused because the entry changed
  // elsewhere (the panes were rebuilt).
  virtual bool AttrPane_SetAttributeI(tcEntry* entry, tcNode* node, tcAttribute* attribute, int value) = 0;
  virtual bool AttrPane_SetSingleListItem(tcEntry* entry, tcNode* node, tcAttribute* attribute, uint32_t id) = 0;
  virtual bool AttrPane_SetMultiListItem(tcEntry* entry, tcNode* node, tcAttribute* attribute, uint32_t id,
                                         bool add) = 0;
  // The "incomplete" box's tick: the window's command that flips the
  // selected entry's incomplete flag ("entry.toggle_incomplete", the Entry
  // menu's and scripts' route, under its rights), run on the window.
  virtual void AttrPane_ToggleIncomplete() = 0;
  // A modification request was refused with status: refresh when the
  // entry changed elsewhere.
  virtual void AttrPane_RequestRefused(tcEntry* entry, int status) = 0;
  // Who else holds the entry (its fields show read-only and name them);
  // empty when nobody does.
  virtual std::wstring AttrPane_HeldBy(const tcEntry* entry) const {
    (void)entry;
    return std::wstring();
  }
  // A granted request read the entry again (it had changed elsewhere): the
  // panes show its new nodes now, before the edit goes on.
  virtual void AttrPane_EntryReadAgain(tcEntry* entry) { (void)entry; }
};
