#pragma once
// Edits of a document's structure definition as the structure editor makes
// them: element types, their allowed children, text permission and
// direction, and attribute definitions. Each edit changes the structure at
// once, keeps the style sets, output orders and (where it must) the
// document data in step, and announces itself: the element events with the
// editor page as sender, then tDTDStructureHasChanged(document, true, null).
//
// Questions, prompts and messages go through the services (common/
// Services.h): without a user a Yes/No question answers No, so an
// unattended run changes nothing that asks first. The dangerous-command
// confirmations are skipped without a user (the command then runs).
//
// Edits that touch data hold the document's write lock while they work and
// mark each touched entry changed (tcEntry::SetChanged(true, false)) with no
// check-out: the editor's opener holds the document lock.
//
// Logic only (wxBase); the windows are in docconfig/ui.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/AttributeTypeNames.h"

class tcDocument;
class tcDTD;
class tcElement;
class tcAttribute;
class tcAttrList;
class tcOrder;
class tcSort;
class tcDocDTDInfo;
class wxWindow;

// Left-to-right flag of an attribute (0x100, ATTRFLAG_RTL, is right-to-left;
// neither: inherited).
enum { ATTRFLAG_LTR = 0x400 };

// Where an edit comes from: the document, the page sending the events and
// the window questions belong to.
struct tsStructureEdit {
  tcDocument* doc = nullptr;
  void* sender = nullptr;
  wxWindow* parent = nullptr;
};

// Asks which value list to use: true with the chosen list ID (0: make a new
// list), false when cancelled. The structure editor shows its list chooser.
typedef std::function<bool(uint32_t& listID)> tListChooser;

// ----------------------------------------------------------------- texts

// "User", "DocumentRoot", "Section", "Entry", "SmartReferences",
// "Subentry" for the classes 0, 1, 2, 4, 6, 7; "(UNKNOWN)" for others.
std::wstring tGetElementClassText(int classType);
// The ID in decimal, followed by " [kind]" for the predefined node kinds
// (0-2, 4-10, 12).
std::wstring tGetElementIDText(uint32_t id);
// The type's name, with " (friendly name)" when names has one.
std::wstring tGetElementListName(const tcElement* e, const tcDocDTDInfo* names);
// "[PCDATA]" for ID 0, else the ID in decimal.
std::wstring GetAttributeIDText(const tcAttribute* a);
// The set flags' names, each followed by a blank, then " %08x" of the
// word; empty for no attribute or flags 0.
std::wstring GetAttributeFlagsAsString(const tcAttribute* a);
std::wstring GetAttributeFlagsAsString(int flags);
// The order in which the default-type choice offers the default types.
const std::vector<int>& tDefaultTypeOrder();
// Position of a default type in that order, -1 when absent.
int tFindDefaultTypeIndex(int defaultType);
// The choice positions of the direction choices: 0 inherit, 1 left-to-
// right, 2 right-to-left.
int tElementDirectionChoice(const tcElement* e);
int tAttributeDirectionChoice(const tcAttribute* a);

// ----------------------------------------------------------------- enabling

struct tsElementButtons {
  bool rename = false, remove = false, moveUp = false, moveDown = false;
};
// The element-type buttons for the selected row (-1: none).
tsElementButtons tGetElementButtons(const tcDTD* dtd, int row);

struct tsChildControls {
  bool moveUp = false, moveDown = false, constraint = false, remove = false, add = false;
};
// child: selected relation row; typeRow: selected row of the element-types
// list (-1: none).
tsChildControls tGetChildControls(const tcDTD* dtd, const tcElement* e, int child, int typeRow);

struct tsAttributeControls {
  bool defaultType = false, defaultValue = false, dataType = false, add = false, remove = false, rename = false,
       moveUp = false, moveDown = false, attachList = false, detachList = false, direction = false;
};
tsAttributeControls tGetAttributeControls(const tcElement* e, int attr);

// ----------------------------------------------------------------- names

// The checks of a typed name shared by the add and rename commands.
enum teNameCheck { NAMECHECK_OK, NAMECHECK_RESERVED, NAMECHECK_IN_USE, NAMECHECK_SAME };
// 0 for a valid XML name, else the 1-based position of the first character
// that makes it invalid.
int tInvalidXMLNamePosition(const std::wstring& name);
// Logs the invalid-name warning when needed and makes the name valid; the
// user is told of a name so changed, and of the name used.
void tWarnAndMakeValidXMLName(std::wstring& name);

// ----------------------------------------------------------------- element types

// Each edit of the element types takes the user's right to change the
// structure (tCanEditDTD) before it asks anything: without it he is told why
// and nothing changes.

// Asks for a name and appends a new element type (class 0, next type ID, a
// style in every style set). Null when nothing was added.
tcElement* tStructAddElementType(const tsStructureEdit& edit);
// Asks for a new name; true when the type was renamed.
bool tStructRenameElementType(const tsStructureEdit& edit, tcElement* e);
// Asks, then removes the type, every occurrence in the data (joining the
// text nodes around an occurrence), its order items and styles. True when
// removed (the type is then deleted).
bool tStructRemoveElementType(const tsStructureEdit& edit, tcElement* e);
// Text of the removal question for count occurrences.
std::wstring tRemoveElementTypeQuestion(int count, const std::wstring& name);
// Moves the type at row one up or down; the new row, -1 when refused
// (rows 0 and 1 never move, row 2 never moves up).
int tStructMoveElementType(const tsStructureEdit& edit, int row, bool up);
// The sort object of the document's sort method at row (the sort method
// chooser's answer); null for no row or a method without a sort plug-in.
tcSort* tStructSortForMethod(tcDocument* doc, int row);
// Sorts the types from row 3 on with the comparison (stable); true when the
// order changed.
bool tStructSortElementTypes(const tsStructureEdit& edit, tcSort* sort);
// The ID commands: a fresh ID from the counter, or the typed one. Both ask
// first (with a user). True when the ID changed.
bool tStructGenerateElementTypeID(const tsStructureEdit& edit, tcElement* e);
bool tStructSetElementTypeID(const tsStructureEdit& edit, tcElement* e);
// The set-ID step itself: refuses (with a message) 0, a non-number and an ID
// another type holds; an ID at or above the counter moves it past the ID.
bool tStructApplyElementTypeID(const tsStructureEdit& edit, tcElement* e, const std::wstring& text);

// ----------------------------------------------------------------- allowed children

// Adds child type t to e's allowed children; the new relation's index, or
// -1 when refused (no-child type, or a repeated child of a type with a text
// attribute).
int tStructAddChild(const tsStructureEdit& edit, tcElement* e, tcElement* t);
bool tStructRemoveChild(const tsStructureEdit& edit, tcElement* e, int index);
// Sets the constraint; a change that makes the child required asks whether
// to add it where it is missing.
bool tStructSetChildConstraint(const tsStructureEdit& edit, tcElement* e, int index, int constraint);
bool tStructSetAllowText(const tsStructureEdit& edit, tcElement* e, bool allow);
// choice: 0 inherit, 1 left-to-right, 2 right-to-left. True when changed.
bool tStructSetElementDirection(const tsStructureEdit& edit, tcElement* e, int choice);
// Moves relation index one up or down; with inData every node of the type
// has its children reordered. The relation's new index, -1 when refused.
int tStructMoveChild(const tsStructureEdit& edit, tcElement* e, int index, bool up, bool inData);
// The data side of a child move.
void tStructElementOrderChanged(const tsStructureEdit& edit, tcElement* e, bool inData);
// Keeps the first relation and the last order item of each child type.
bool tRemoveDuplicateChildElements(tcDocument* doc, tcElement* e);
// Puts the child items of e in order into the order of its relations,
// leaving attribute and text items where they are. True when changed.
bool tSyncStyleOrderWithElementChildOrder(tcDocument* doc, tcElement* e, tcOrder* order);
// The menu commands: synchronise the current output order for e (or, with
// null, for every type but the special ones) and remove duplicates. Both ask
// first with a user. True when something changed.
bool tStructSyncOutputOrder(const tsStructureEdit& edit, tcElement* e);
bool tStructRemoveDuplicateChildren(const tsStructureEdit& edit, tcElement* e);

// ----------------------------------------------------------------- attributes

// Asks for a name and appends an attribute to e. Null when none was added.
tcAttribute* tStructAddAttribute(const tsStructureEdit& edit, tcElement* e);
// Asks, then deletes the attribute with its values, order items and styles.
bool tStructDeleteAttribute(const tsStructureEdit& edit, tcElement* e, tcAttribute* a);
bool tStructRenameAttribute(const tsStructureEdit& edit, tcElement* e, tcAttribute* a);
// The attribute's new index, -1 when refused.
int tStructMoveAttribute(const tsStructureEdit& edit, tcElement* e, int index, bool up);
// Asks, then changes the data type (through the list chooser for a change
// into a list type). True when the attribute has that type afterwards.
bool tStructChangeAttributeType(const tsStructureEdit& edit, tcElement* e, tcAttribute* a, int type,
                                const tListChooser& chooser);
// The change itself, without the question.
bool tDTDChangeAttributeType(tcDocument* doc, tcElement* e, tcAttribute* a, int type, const tListChooser& chooser);
// Changes the default type with the questions and data changes its kind
// needs. True when it went through.
bool tStructSetDefaultType(const tsStructureEdit& edit, tcElement* e, tcAttribute* a, int defaultType,
                           const tListChooser& chooser);
// Stores the default value and triggers the attributes event; the
// structure notice is the caller's (typing coalesces it).
void tStructSetDefaultValue(const tsStructureEdit& edit, tcElement* e, tcAttribute* a, const std::wstring& value);
bool tStructAttachList(const tsStructureEdit& edit, tcElement* e, tcAttribute* a, const tListChooser& chooser);
bool tStructDetachList(const tsStructureEdit& edit, tcElement* e, tcAttribute* a);
// choice: 0 inherit, 1 left-to-right, 2 right-to-left. True when changed.
bool tStructSetAttributeDirection(const tsStructureEdit& edit, tcAttribute* a, int choice);
// The attribute menu's commands; each asks first with a user.
bool tStructToggleAttributeReadOnly(const tsStructureEdit& edit, tcAttribute* a);
// The two advanced flag commands, which ask nothing: every flag of the
// attribute cleared (false when it has none), and the flag that keeps it
// off the attribute forms by default (F1, F2) switched. The structure's
// notice follows a change.
bool tStructClearAttributeFlags(const tsStructureEdit& edit, tcAttribute* a);
bool tStructToggleAttributeHiddenInForms(const tsStructureEdit& edit, tcAttribute* a);
// Gives a the ID; another attribute of e holding it is renumbered first.
bool tStructSetAttributeID(const tsStructureEdit& edit, tcElement* e, tcAttribute* a, uint32_t id);
bool tStructGenerateAttributeID(const tsStructureEdit& edit, tcElement* e, tcAttribute* a);
// The "Are you sure" of the dangerous commands; true without a user.
bool tConfirmDangerous(wxWindow* parent, const std::wstring& before = std::wstring(),
                       const std::wstring& after = std::wstring());
