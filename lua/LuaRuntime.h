#pragma once
// What the generated wrappers of the script binding use beyond the binding
// frame (fendcore/script/Binding.h): number conversions, pushers for the
// core's result types, and the rules the frame leaves to the binding:
// which objects a script may delete, which calls a document script may not
// make, when a change of a shared document needs the entry checked out, and
// what the runner gives back when a script run ends.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "fendcore/base/Files.h"
#include "fendcore/model/Node.h"
#include "fendcore/script/Binding.h"

class tcAttribute;
class tcAttrList;
class tcDocument;
class tcDTD;
class tcEntity;
class tcLabelSet;
class tcSpecialType;
class tcRefType;
class tcSortMethod;
class tcSort;
class tcBorder;
struct tcAutoNumber;
class tcElementOrderItems;
class tcOrder;
class tcOrderItem;
class tcProperties;
class tcStyle;
class tcStyles;
class tcCloneContext;
class tcElement;
class tcNode;
class tcLanguage;
class tcEntry;

// Live-object kinds of the objects scripts hold besides nodes and documents:
// a value whose object the program deleted fails its checks.
enum teLuaLiveKind {
  tlLiveElementType = 101,  // tLiveFirstUser + 1 ...
  tlLiveAttribute,
  tlLiveAttrList,
  tlLiveLabelSet,
  tlLiveStyle,
  tlLiveOrderItem,
  tlLiveElementOrder,
  tlLiveRefType,
  tlLiveStrCmp,
  tlLiveIO,
  tlLiveStyleSet,
  tlLiveSortMethod,
  tlLiveDTD,
  tlLiveEntity,
};

// Registers the declared classes, functions and constants (generated);
// it calls the two hand-written parts at their places.
void tlRegisterDeclared(lua_State* L);
void tlRegisterValueTypes(lua_State* L);  // collectors of tGUID, tINT64, wxDateTime
void tlRegisterVariables(lua_State* L);   // the global variables

// Numbers: truncated toward zero; integers keep the low 32 bits of the
// truncated value (-1 as unsigned is 4294967295). NaN gives 0.
int64_t tlToInt64(lua_State* L, int lo, int64_t def = 0);
int tlToInt(lua_State* L, int lo, int def = 0);
uint32_t tlToUnsigned(lua_State* L, int lo, uint32_t def = 0);
float tlToReal32(lua_State* L, int lo, float def = 0);
// 8-bit text up to its first zero byte, unconverted; nil gives "".
std::string tlToBytes(lua_State* L, int lo, const std::string& def = std::string());

void tlPushText(lua_State* L, const std::wstring& s);
void tlPushText(lua_State* L, const wchar_t* s);
void tlPushText(lua_State* L, const std::wstring* s);  // null gives ""
void tlPushText(lua_State* L, const wxString& s);
void tlPushBytes(lua_State* L, const std::string& s);
void tlPushAddress(lua_State* L, const void* p);  // light userdata, nil for null
void tlPushObject(lua_State* L, const void* p, const char* type);

// Raises text as the script's error: a refusal its user reads (in the
// script console, a message box, or as the error text a script catches),
// so taken from the message catalogue.
void tlRaiseText(lua_State* L, const std::wstring& text);
// Raises "invalid 'self' in function 'F'" (of a field: "invalid 'self' in
// accessing variable 'V'"), in the catalogue's words: a method or field
// asked of nil or of an object that is gone.
int tlRaiseInvalidSelf(lua_State* L, const char* function);
int tlRaiseInvalidSelfOfVariable(lua_State* L, const char* variable);
// Raises the catalogue's "'X' refused: <why>" (SCRIPT_REFUSED).
void tlRefuse(lua_State* L, const char* function, const std::wstring& why);
// Raises the refusal of a change of a field ("element/attribute") the user
// at work may not see or edit: "modification of the field ... refused: ...".
void tlRefuseField(lua_State* L, const std::wstring& field);
// Raises "'X' is not available to document scripts" inside a sandboxed run.
void tlRefuseInDocumentScript(lua_State* L, const char* function);
// In a document script's run (each allows everything elsewhere): the work
// a call is about to do, charged to the run's limits (tLuaChargeNativeWork),
// and the memory it will make the program keep for the run
// (tLuaHoldMemory); each raises "'X' refused: <reason>" where the run
// can't afford it, before anything is done. The wrappers of the calls that
// store texts (by their names: Set..., Add..., Insert..., Append...,
// Create..., Ensure..., New..., Parse..., and text fields) hold what their
// texts will take.
void tlChargeWork(lua_State* L, const char* function, uint64_t units, size_t bytes);
void tlHoldTexts(lua_State* L, const char* function, size_t bytes);
// For a long native call's loop: true once the run must stop; the call then
// ends and tlRaiseStop raises why.
bool tlMustStop(lua_State* L);
void tlRaiseStop(lua_State* L, const char* function);
// Before a wrapper changes a node: the user at work must have the right to
// change the node's entry (to add entries for a new one) when it is in a
// section, and in a document whose IO checks entries out the entry must be
// checked out (asked once per entry and run, the right judged as
// tlStoredUserHasPrivilege judges it); raises "modification of entry
// %d refused" when either is not so.
void tlRequestModifyOf(lua_State* L, const tcNode* node);
// A script's withdrawal of an entry's changed mark (tcEntry:SetChanged
// with false, ClearEditedFlags): an entry of a document is cleared only
// where this run marked it, one it asked to change (tlRequestModifyOf) or
// inserted (tlNoteEntryInserted) while it was unmarked. An entry marked
// before the run (an edit in a window, by another command or an earlier
// run, which the save would then store nothing of and say nothing about)
// raises "'F' refused: entry N holds changes made outside this script ..."
// and keeps its mark. An entry in no document, or one not marked, passes.
void tlClearEntryChanged(lua_State* L, const char* function, tcEntry* entry);
void tlNoteEntryInserted(const tcEntry* entry);
// Before a call renumbers the homonyms of a section (or re-sorts it
// renumbering them): every entry of the section whose number may change,
// the entries sharing the headword of one of those given (all of them when
// none are given), is asked for as a change (tlRequestModifyOf): the user
// at work must have the right to edit entries, and in a shared document
// each is checked out; the first refused raises before anything changes.
void tlRequireRenumberRight(lua_State* L, const tcLanguage* section, std::initializer_list<const tcEntry*> groupsOf);
// Before a call changes the structure of a document or its record (the
// "structure=" rows): an element type, a field, a list, a child relation,
// an entity or a cross-reference type added, changed or removed, and the
// restructuring that goes with it; the sort methods and style sets; the
// name, description and other values of the root and its sections, their
// scripts among them. The user at work must have the right to edit the
// structure and styles (tCanEditDTD), as the structure editor, the sort
// methods, the styles and the document properties ask; else raises "'F'
// refused: Your user account may not edit the structure and styles of this
// document." before anything changes (a structure change kept back by the
// save would hold back every entry changed with it, and a check-out of
// all the entries it touches would keep every other user out meanwhile).
// The document is doc; a structure's, element type's, field's or list's
// (an entity's, a list's labels', a special type's) the document whose
// structure it is part of, whichever it is (the script's, or another one
// whose handle the script holds: another window's, a document an IO
// opened), with the rights of that document's user at work (a part the
// script made and did not hand over passes); a node's that of
// the tree it is placed in (a root or section the script made, or of a
// structure it made, changes nothing stored and passes, as does null).
void tlRequireStructureRight(lua_State* L, const char* function, const tcDocument* doc);
// The change marks of a document a script sets and clears: each tells the
// save to write what it marks (the entries: the document's dirty state).
enum teLuaChangeMark : uint32_t {
  tlMarkUsers = 1,
  tlMarkStyles = 2,
  tlMarkStructure = 4,
  tlMarkSorting = 8,
  tlMarkReferences = 16,
  tlMarkBlocks = 32,
  tlMarkProperties = 64,
  tlMarkSortOrders = 128,
  tlMarkEntries = 256,
};
// A script's change of one of doc's marks (m_bStylesChanged = v, ...):
// setting it takes the right the change takes (the users' to manage them,
// the others' to edit the structure and styles), as the change itself is
// refused at the call, so a save never keeps back, and tells of, a change
// there was none of. Clearing it withdraws only a mark of this run's own
// changes: where doc held it already when the outermost run began (a
// change made in a dialog, by another command or an earlier run, which the
// save would then store nothing of and say nothing about), it raises "'F'
// refused: the document holds changes of its styles made outside this
// script ..." and nothing changes. Clearing a mark not set passes, and
// takes no right.
void tlSetChangeMark(lua_State* L, const char* function, tcDocument* doc, teLuaChangeMark mark, bool on);
// A script's ClearDirty of doc: every mark at once, refused as above where
// doc holds any mark (its entries' dirty state among them) it held when
// the run began.
void tlClearDirty(lua_State* L, tcDocument* doc);
// The same for a right of doc's user at work (PRIV_...), with its refusal
// ("'F' refused: " and tPrivilegeRefusalText); null passes.
void tlRequireRight(lua_State* L, const char* function, const tcDocument* doc, int privilege);
void tlRequireStructureRight(lua_State* L, const char* function, const tcDTD* dtd);
void tlRequireStructureRight(lua_State* L, const char* function, const tcElement* element);
void tlRequireStructureRight(lua_State* L, const char* function, const tcAttribute* attribute);
void tlRequireStructureRight(lua_State* L, const char* function, const tcAttrList* list);
void tlRequireStructureRight(lua_State* L, const char* function, const tcNode* node);
void tlRequireStructureRight(lua_State* L, const char* function, const tcEntity* entity);
void tlRequireStructureRight(lua_State* L, const char* function, const tcLabelSet* labels);
void tlRequireStructureRight(lua_State* L, const char* function, const tcSpecialType* special);
// The same for a cross-reference type and a sort method of a document's
// (the one whose structure holds the type, whose sort methods the method
// is among; one the script made and did not hand over passes).
void tlRequireStructureRight(lua_State* L, const char* function, const tcRefType* type);
void tlRequireStructureRight(lua_State* L, const char* function, const tcSortMethod* method);
// The same for the sort of a document's sort method (of its own, or of a
// section's), whose configuration a call changes as the sorting settings
// do (a sort of a method the script made passes).
void tlRequireStructureRight(lua_State* L, const char* function, const tcSort* sort);
// The same for a document's style sets, as the Styles dialog asks: a
// style set of any document (the one whose set it is), a style of one
// (its fields too: the rows flagged "structure"), its table border or the
// border of a side, a level of its numbering, its output order, an
// element type's order in it or an item of that
// (a style set, style or order the script made and did not hand over
// passes).
void tlRequireStructureRight(lua_State* L, const char* function, const tcStyles* set);
void tlRequireStructureRight(lua_State* L, const char* function, const tcStyle* style);
void tlRequireStructureRight(lua_State* L, const char* function, const tcBorder* border);
void tlRequireStructureRight(lua_State* L, const char* function, const tcAutoNumber* level);
void tlRequireStructureRight(lua_State* L, const char* function, const tcOrder* order);
void tlRequireStructureRight(lua_State* L, const char* function, const tcElementOrderItems* items);
void tlRequireStructureRight(lua_State* L, const char* function, const tcOrderItem* item);
// The same for the properties of a document (any one's, its own user's
// rights), the scripts among
// them ("Lua" "OnDocumentOpen", ...), as the document-properties dialog
// asks: a call that may change any of them (a preference store or a copy
// the script holds passes).
void tlRequireStructureRight(lua_State* L, const char* function, const tcProperties* properties);
// The same for the one property group/key (index: the store's index of
// it) that a call sets or declares: refused where the user at work may not
// change it (tMayChangeDocumentProperty; a shared document's watch folders
// are his own).
void tlRequirePropertyRight(lua_State* L, const char* function, const tcProperties* properties,
                            const std::wstring& group, const std::wstring& key);
void tlRequirePropertyRight(lua_State* L, const char* function, const tcProperties* properties, uint32_t index);
// Before a script puts an entry into a section: raises unless the user at
// work may add entries to the section's document.
void tlRequireAddRight(lua_State* L, const tcLanguage* section);
// Before a script deletes a node from its document (one of its tree, or
// the root with all of it): a node inside an entry
// is a change of that entry (tlRequestModifyOf) and must hold no field the
// user at work may not see or edit, nor below it; an entry stored before, or
// a node holding entries, takes the right to delete entries, and an entry
// is asked for as a change besides (checked out). Raises when refused.
void tlRequireDeleteRight(lua_State* L, const tcNode* node);
// Before a wrapper changes a field of a node in a section (the "field="
// rows): the user at work must see the field and have the right to edit
// it, as in the attributes pane (fields the document fills in itself, and
// those of the root and the sections, take no rights); raises
// "modification of the field X refused" when not.
void tlRequireFieldRight(lua_State* L, const tcNode* node, const tcAttribute* attribute);
void tlRequireFieldRight(lua_State* L, const tcNode* node, uint32_t attributeID);
// ask() answered with the rights doc's store holds for the user at work
// (tAsStored: a database's row, the server's answer), read the first time
// a run asks of doc and kept for the rest of the run: one read per
// document and run, however many entries the run touches, and a row
// changed meanwhile judges him as at that first read (the save judges
// again). Outside a run each call reads them. A document whose store keeps
// no rights of its own is asked by the rights in memory as they are now.
// Where the store keeps them but could not read them, the run judges by
// no right at all (told once per run and document through the reporter of
// the document's IO) and the next check asks the store again.
bool tlAsStored(const tcDocument* doc, const std::function<bool()>& ask);
// How many readings of the rights as stored the current run keeps (for
// the tests: one per document and user, and one more for each time a
// reading that failed was followed by one that read).
size_t tlRunRightsReadings();
// tUserHasPrivilege judged so: every right a script's call takes.
bool tlStoredUserHasPrivilege(int privilege, const tcDocument* doc);
// The same for the field of element in doc (none: no check), whichever
// node holds it. Judged by the field rights as tlAsStored reads them: once
// per document and run (outside a run each time).
void tlRequireFieldRightOf(lua_State* L, const tcDocument* doc, const tcElement* element,
                           const tcAttribute* attribute);
// judge() (a check of a node's fields, or of a subtree's, through the
// field rights of common/Privileges.h) with the user at work on this thread
// judged by the field rights the store holds for him, read as
// tlRequireFieldRightOf reads them: once per document and run. It raises
// nothing itself: the caller refuses after, with the rights in memory
// acting again.
void tlWithFieldRightsAsStored(const tcDocument* doc, const std::function<void()>& judge);
// The field rights of the user at work on the other routes by which a call
// changes a field of a node in a section, as the windows apply them, judged
// by the field rights as stored (tlWithFieldRightsAsStored); each
// raises "modification of the field X refused: your user account may not
// edit it" before anything changes:
// - a node going under parent (the "child=" rows): moved from its place in
//   the document, it must hold no field he may not see or edit, nor below
//   it; made by the script or copied, it must bring no value of one
//   (tNodeBringsLockedField). The parent's own values stay as they are, so
//   a field of the parent's is no reason to refuse;
// - a node leaving its place in the document (removed, or replaced by
//   another) goes as a deletion (tlRequireDeleteRight): an entry by the
//   right to delete entries, a node inside one holding none, nor below it;
// - a node taking another element keeps its values under their IDs: it
//   must hold none, and none of its values may be one of the new element;
// - markup parsed as a node's content from firstChild on must change, add
//   and remove no value of one (tMarkupChangesLockedField);
// - a node's own values copied onto target (a clone into it: the fields
//   each goes to, tlClonedValues, lua/NodeOps.h) must leave target's
//   values of such fields as they are, and the copied children
//   (with tree) must bring none.
// Under a section or the root the place has its rights too: a node under
// the root, or a section or the root taking another element, is a change of
// the document's record, which takes the right to edit the structure
// ("modification of the document's record refused: ..."); an entry going into a
// section takes the right to add entries (and, moved from another place in
// the document, the right to delete it there), and markup parsed into a
// section the right to add entries, the entries it replaces going as
// deletions (tlRequireDeleteRight).
void tlRequireNodeMayGo(lua_State* L, const char* function, const tcNode* parent, const tcNode* node);
// The node a node going under another leaves (its parent) where that is
// inside an entry: the entry it leaves changes as the one it joins does,
// asked for and marked by the wrapper (tlBeginModify). Null for a node in
// no entry, and for an entry itself, whose place the rights above judge.
const tcNode* tlPlaceLeft(const tcNode* node);
// A copy or a move of nodes carries no value of a field the user at work
// may not see out of the document that hides it: where a node of source
// (and, with below, a node under it) belongs to a document other than to
// (or to is null: a node in no document, whose fields nothing hides) and
// holds a value of such a field of its own document (tlHoldsHidden),
// the call raises "'function' refused: the node holds a field your user
// account may not see". Within one document the readers of fields go on
// hiding it.
// Whether node (with below, a node under it too) holds what the user at
// work may not see in doc: a value of a field hidden from him
// (tNodeHoldsHiddenField), or an error node's markup that may hold one
// (tErrorTextHiddenAmong, fendcore/model/FieldRights.h), which the
// document server and the exports leave out for him too.
bool tlHoldsHidden(const tcDocument* doc, const tcNode* node, bool below);
// A text node's text as a script reads it: an error node's markup that may
// hold a field hidden from the user at work reads as the empty text.
std::wstring tlShownText(const tcText* text);
void tlRequireHiddenFieldsStay(lua_State* L, const char* function, const tcNode* source, const tcDocument* to,
                               bool below);
// A node of element about to be made under parent: under a section only an
// entry, with the right to add entries, under the root only a section, with
// the right to edit the structure ("'function' refused: a section has no
// place for X" otherwise). Nothing to check under any other node.
void tlRequireRecordPlace(lua_State* L, const char* function, const tcNode* parent, const tcElement* element);
// The same for each child AutoAddRequiredChildren would make right under a
// section or the root (tMissingRequiredChildren), before it makes any.
void tlRequireRequiredChildrenPlace(lua_State* L, const char* function, const tcNode* parent);
// A node moving among its siblings (a move, a swap of two): a section's or
// the root's is a change of the document's record, a node's in a section a
// change of its entry (tlRequestModifyOf).
void tlRequireMoveRight(lua_State* L, const tcNode* node);
void tlRequireNodeMayLeave(lua_State* L, const tcNode* node);
// The document whose tree a node is placed in (under its root); null for a
// node apart (a script's own, a clipboard's) or of no document.
tcDocument* tlDocumentOfPlaced(const tcNode* node);
void tlRequireElementChange(lua_State* L, const tcNode* node, const tcElement* element);
void tlRequireMarkupRight(lua_State* L, const tcNode* node, int firstChild, const std::wstring& markup);
// A script's ParseXML (tcNode::ParseXML), after the checks above: an entry
// it puts beside a headword its section held is numbered as the window
// numbers a new homonym (tRenumberEntryHomonyms), refusals told through
// the document's reporter. The number of error nodes made.
int tlParseMarkup(tcNode* node, const std::wstring& markup, tcDocument* doc, int firstChild,
                  std::vector<tcNode*>* newNodes);
void tlRequireCloneRight(lua_State* L, const tcNode* source, const tcNode* target, const tcCloneContext& ctx,
                         bool tree);
// What a wrapper reads of a node's field (the "shown=" rows): false for a
// field the user at work may not see in the node's document
// (tFieldHiddenFromUser, judged in a run by the run's reading of his
// rights as stored, as its writes are), also in a node a script holds
// apart (a copy of one keeps it hidden); the call then gives the neutral
// value, as the document server sends it. A null attribute is no field:
// true.
bool tlFieldShown(const tcNode* node, const tcAttribute* attribute);
bool tlFieldShown(const tcNode* node, uint32_t attributeID);
// Whether a node holds a value, as a script reads it: a value of a field
// tlFieldShown hides counts as none (tAttributeHasValue, NodeIsEmpty,
// tElementIsEmpty, tHasListItem), so that a script cannot tell that such a
// field holds one, as the document server's client, who is never sent it,
// cannot.
bool tlAttributeHasValue(const tcNode* node, const tcAttribute* attribute);
bool tlHasListItem(const tcNode* node, const tcAttrList* list, uint32_t itemID, bool deep);
bool tlNodeIsEmpty(const tcNode* node);
bool tlElementIsEmpty(const tcNode* node);
// Before a wrapper hands out a node's XML (with below, the nodes below it
// too): raises "'F' refused: the node holds a field your user account may
// not see" when it holds a value of such a field, as the windows' copy of
// the XML refuses (tFieldRightsLetXMLOut).
void tlRequireXMLOut(lua_State* L, const char* function, const tcNode* node, bool below);
// Before a script's write to path (a file it names, written unasked):
// raises "'F' refused: the file P exists; ..." when a file is there and
// the script did not ask to replace it by the call's replace argument
// (tUnaskedReplaceRefusal, common/FileTargets.h). own: the data source a
// Save As writes as its Save.
void tlRequireReplaceAsked(lua_State* L, const char* function, const std::wstring& path, bool replace,
                           const std::wstring& own = std::wstring());
// A script's write to path: write() once tlRequireReplaceAsked let it go
// ahead, its result returned. A name found free with replace not asked for
// is written as a new file only (tcNewFileOnly, fendcore/base/Files.h), so
// a file made there between the look and the write is kept and the call
// raises the same refusal as had it been there at the look.
bool tlBeginWriteAsked(lua_State* L, const char* function, const std::wstring& path, bool replace,
                       const std::wstring& own);
template <class F>
auto tlWriteAsked(lua_State* L, const char* function, const std::wstring& path, bool replace, const std::wstring& own,
                  F&& write) -> decltype(write()) {
  const bool fresh = tlBeginWriteAsked(L, function, path, replace, own);
  tcNewFileOnly newOnly(fresh ? path : std::wstring());
  auto result = write();
  if (newOnly.Refused()) tlRequireReplaceAsked(L, function, path, replace, own);
  return result;
}
template <class F>
auto tlWriteAsked(lua_State* L, const char* function, const std::wstring& path, bool replace, F&& write)
    -> decltype(write()) {
  return tlWriteAsked(L, function, path, replace, std::wstring(), std::forward<F>(write));
}
// Before a script's write of a file of no document (colours, a sort
// method, a test export, a made-up file): raises "'F' refused: The file P
// is a document open in this program. ..." when path is a document file
// open in this program or in another (tChosenFileRefusal,
// common/FileTargets.h), replace asked for or not.
void tlRequireChosenFile(lua_State* L, const char* function, const std::wstring& path);
// tlWriteAsked of such a file, once tlRequireChosenFile let it go ahead.
template <class F>
auto tlWriteChosen(lua_State* L, const char* function, const std::wstring& path, bool replace, F&& write)
    -> decltype(write()) {
  tlRequireChosenFile(L, function, path);
  return tlWriteAsked(L, function, path, replace, std::wstring(), std::forward<F>(write));
}
// Around a wrapper's change of a node (the "modify" rows): tlBeginModify
// asks for the entry as tlRequestModifyOf does and notes the entry's
// headword; tlEndModify then keeps up what the same change through the
// windows keeps up: in a termbase a stored headword that was the entry's
// first term follows that term, a changed headword re-sorts the section and
// moves the entry's rows (tLemmaSignHasChanged), and the entry is marked
// changed with Evt_EntryChanged (tEntryHasChanged), on which the windows
// place its list rows anew. Entries outside a document section are left
// alone. The mark tlBeginModify gives goes to tlEndModify.
int tlBeginModify(lua_State* L, const tcNode* node);
void tlEndModify(lua_State* L, int mark);
// Before a node goes under another: a document's root stays the root
// (raises "a document's root can't be put under another node"), and its
// clipboard stays the document's ("a document's clipboard can't be put
// under another node"): each node has one owner.
void tlCheckChild(lua_State* L, const tcNode* node);
// Before node goes under parent (the "child=" rows, after tlCheckChild):
// the tree must have a place for a node of its kind and type there
// (tChildPlacementRefusal, common/ElementCreation.h, the rule of the
// windows' insertions); raises "'F' refused: a section has no place for a
// dictionary root" and the like when not.
void tlRequireChildPlace(lua_State* L, const char* function, const tcNode* parent, const tcNode* node);
// Before a clone of source's content onto target (Clone; CloneTree with
// tree, its children too): the copy must have a place there
// (tCopyPlacementRefusal, common/ElementCreation.h): a section's content
// goes onto no entry, a section's entries under no entry, an entry's
// content under no root or section. Raises "'F' refused: an entry takes no
// copy of a section" and the like.
// Each value the copy gives must have a field of its kind there as well,
// with tree each value of the nodes below source too (tlCloneRefusal,
// lua/NodeOps.h): "'Clone' refused: a node of the type Definition has no
// field Source for the value of Example/Source".
void tlRequireClonePlace(lua_State* L, const char* function, const tcNode* source, const tcNode* target,
                         const tcCloneContext& ctx, bool tree);
// tAddAttribute (common/ElementCreation.h) for a script: a field whose
// default would change an entry another session holds raises "'tAddAttribute'
// refused: “bank” is checked out by bob, ..." instead of giving nil.
tcAttribute* tlAddAttribute(lua_State* L, tcDocument* doc, tcElement* element, const std::wstring& name, int type,
                            int defType, const std::wstring& defValue);
// Before a parse of markup as node's content (ParseXML): each node it
// makes must have a place there by its kind (tMarkupPlacementRefusal,
// common/ElementCreation.h); raises "'ParseXML' refused: an entry has no
// place for an entry" and the like, before anything changes.
void tlRequireMarkupPlace(lua_State* L, const char* function, const tcNode* node, tcDocument* doc,
                          const std::wstring& markup);
// Whether node is what a document holds outside any tree: its root or its
// clipboard.
bool tlHeldApartByDocument(const tcNode* node);
// Before a call hands a node to a document, takes it from one or works on
// it with one: the node must be of that document, or of none (a node the
// script made); raises "'F' refused: the node belongs to another document"
// when not. Null arguments pass (the call does nothing with them).
void tlRequireSameDocument(lua_State* L, const char* function, const tcDocument* doc, const tcNode* node);
// The same for every node of a list (null: none).
void tlRequireSameDocument(lua_State* L, const char* function, const tcDocument* doc,
                           const std::vector<tcNode*>* nodes);
// The member kept the object at lo: the script no longer owns it.
void tlAdopt(lua_State* L, int lo);
// Objects a script made go to the program once: true when the value at lo
// is such an object not handed over yet; false for nil; raises for an
// object that belongs to the program already. tlAdopted records the hand
// over (the script neither deletes it nor does Lua collect it).
bool tlMayAdopt(lua_State* L, int lo);
void tlAdopted(lua_State* L, int lo);
// Before delete: refuses (raises) objects the script must not delete (the
// application context, the IO registry, nodes in a tree, document roots,
// and structure, sort and event objects that the script did not make or
// has handed over);
// takes the value out of collection and forgets it, so that later uses fail.
void tlPrepareDelete(lua_State* L, int lo, const char* cls, void* p);

// A document lock a script took through the IO; given back at run end.
void tlNoteDocLock(void* io, bool locked);
// Installs the run-end bookkeeping into the script runner.
void tlInstallRunHooks();
