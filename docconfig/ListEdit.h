#pragma once
// Edits of the value lists of a document's structure as the Lists page makes
// them: lists, their items, label sets and labels; the item and label files
// and the clipboard texts.
//
// Each edit changes the structure at once and ends with one structure notice
// (tDTDStructureHasChanged(document, true, null)); the core's list events
// keep the windows' rows in step. Edits that reach the data (removing a list
// or an item, a new item order) hold the document's write lock while they
// walk it and mark each touched entry changed without a check-out: the
// editor's opener holds the document lock.
//
// Prompts and questions go through the services (common/Services.h); without
// a user a removal's question answers No.
//
// Each edit, the loads among them, takes the user's right to change the
// structure (tCanEditDTD) before it asks anything: without it he is told why
// and nothing changes (the Lists page's buttons, its double-clicks on an
// item or a label, a handler run around them).
//
// Logic only (wxBase); the page is docconfig/ui/Lists.h.
#include <cstdint>
#include <string>

#include "docconfig/StructureEdit.h"

class tcLabelSet;

// ----------------------------------------------------------------- lists

// Asks for a name and appends a list with the next ID of the shared counter.
tcAttrList* tListAdd(const tsStructureEdit& edit);
bool tListRename(const tsStructureEdit& edit, tcAttrList* list);
// Asks, then resets every value of the attributes bound to the list (each
// node's entry marked changed), unbinds them and deletes the list.
bool tListRemove(const tsStructureEdit& edit, tcAttrList* list);
// Moves the list at index one up or down; its new index, -1 when refused.
// Triggers Evt_ListOrderChanged (sender, structure).
int tListMove(const tsStructureEdit& edit, int index, bool up);

// ----------------------------------------------------------------- items

// Asks for the text and inserts its "%n"-separated pieces after the item
// at selected (at the end with -1). The index of the first new item, -1
// when nothing was added.
int tListAddItems(const tsStructureEdit& edit, tcAttrList* list, int selected);
// The insertion itself: the pieces of text at index, each with the next ID
// and a label equal to its text in every label set of the list.
int tListInsertItems(const tsStructureEdit& edit, tcAttrList* list, int index, const std::wstring& text);
bool tListRenameItem(const tsStructureEdit& edit, tcAttrList* list, int index);
// Asks, then removes the item from every value that holds it (a single-item
// value becomes 0) and from the list.
bool tListRemoveItem(const tsStructureEdit& edit, tcAttrList* list, int index);
// The item's new index, -1 when refused.
int tListMoveItem(const tsStructureEdit& edit, tcAttrList* list, int index, bool up);
// Sorts the items with the comparison (stable). True when the order changed
// (then Evt_ListChanged, the values reordered and the notice).
bool tListSortItems(const tsStructureEdit& edit, tcAttrList* list, tcSort* sort);
// Puts the values of every attribute bound to the list into list order;
// each entry newly changed is marked and announced (Evt_EntryChanged).
void tListReorderValuesInDocument(const tsStructureEdit& edit, tcAttrList* list);

// ----------------------------------------------------------------- label sets

// Asks for a name and adds a label set whose labels are the item texts.
tcLabelSet* tLabelSetAdd(const tsStructureEdit& edit, tcAttrList* list);
bool tLabelSetRename(const tsStructureEdit& edit, tcLabelSet* set);
bool tLabelSetRemove(const tsStructureEdit& edit, tcLabelSet* set);
// Renames the label at index (the item order).
bool tLabelRename(const tsStructureEdit& edit, tcLabelSet* set, int index);

// ----------------------------------------------------------------- files and clipboard

// The item file: one line per item, the item text and its label in each
// label set as CSV fields.
std::wstring tListItemsFileText(const tcAttrList* list);
// notice (here and below): as tWriteFileAtomically's (other names of the
// file replaced, hard links, which keep its old contents); error, when
// given, gets why the file could not be written.
bool tSaveListItemsFile(const tcAttrList* list, const std::wstring& path, std::wstring* notice = nullptr,
                        std::wstring* error = nullptr);
// Reads an item file into the list: a line whose first field names an item
// updates its labels, other lines append items; label columns beyond the
// list's label sets add label sets named "-". One structure notice at the
// end. The number of lines applied, -1 when the file can't be read.
// lastRow (when given) receives the index of the item of the last line.
int tLoadListItemsFile(const tsStructureEdit& edit, tcAttrList* list, const std::wstring& path,
                       int* lastRow = nullptr);
// A label file is CSV (one field a line) when the extension is exactly
// "csv", else plain lines.
bool tSaveLabelsFile(const tcLabelSet* set, const std::wstring& path, std::wstring* notice = nullptr,
                     std::wstring* error = nullptr);
// Renames the labels from the file's lines in order; the number of labels
// changed (the notice only when above 0), -1 when the file can't be read.
int tLoadLabelsFile(const tsStructureEdit& edit, tcLabelSet* set, const std::wstring& path);
// Clipboard texts: each item (with a tab and its ID) or label, then CR LF.
std::wstring tListItemsClipboardText(const tcAttrList* list, bool withIDs);
std::wstring tLabelsClipboardText(const tcLabelSet* set);

// The file-type filters of the list and label files.
std::wstring tListFileFilter(bool csvFirst);
