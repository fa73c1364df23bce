#pragma once
// Calls of the generated wrappers that do more than one core call: tree
// changes that hand nodes between the script and the document, the root's
// document reference, blocks with checked data addresses, IO buffers of the
// sizes the IO expects, and the document locks a script takes.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <wx/datetime.h>

#include "common/Reporters.h"
#include "fendcore/base/Guid.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Node.h"
#include "lua/LuaRuntime.h"

class tcNode;
class tcEntry;
class tcDictionary;
class tcLanguage;
class tcSortMethod;
class tcDocument;
class tcIO;
class tcIORegistry;
struct SExportOptions;
class tcSpecialType;

std::vector<int> tlIntList(const std::vector<uint32_t>& ids);

// Frees an object a script owned: a node through tDeleteNode (its class's
// own destructor and size), anything else with delete.
template <class T>
void tlDeleteOwned(T* p) {
  if constexpr (std::is_base_of_v<tcNode, T>)
    tDeleteNode(p);
  else
    delete p;
}
// An IO through tDeleteIO: detached from a document still there first.
inline void tlDeleteOwned(tcIO* p) { tDeleteIO(p); }

// Unlinks child from parent (when it is a child) and hands the removed tree
// to the script, which frees it unless it puts it into a tree again. lo is
// the child's stack position, 0 when it has no script value yet.
void tlRemoveChild(lua_State* L, tcNode* parent, tcNode* child, int lo);
void tlRemoveLemma(lua_State* L, tcLanguage* section, tcEntry* entry, int lo);
void tlReplaceChild(lua_State* L, tcNode* parent, tcNode* oldChild, tcNode* newChild);
// tDoReplaceNode from a script, by the rule of the tree's Replace with
// (its menu and "tree.node.replace_with"): a node inside an entry, by a
// node of a type of the document's structure that is no entry's,
// section's or root's and that the node's parent takes (tReplaceableBy),
// the field rights letting it go
// (tFieldRightsLetReplace), its entry asked for as a change
// (tlRequestModifyOf). Raises "'tDoReplaceNode' refused: ..." before
// anything changes otherwise. Null for a null argument.
tcNode* tlReplaceNode(lua_State* L, tcDocument* doc, tcNode* node, tcElement* element);
bool tlReorderListItems(tcNode* node, uint32_t attrID);
// A node's SetID from a script. The nodes of a shared document keep the
// IDs its store hands out (the rows of every session are found by them,
// and a save stores no other), and no node takes an ID another node of
// its document holds: either raises "'SetID' refused: ..." and the node
// keeps its ID.
void tlSetNodeID(lua_State* L, tcNode* node, uint32_t id);

// The field rights hold for the frequency field (tlRequireFieldRight).
void tlSetFrequency(lua_State* L, tcEntry* entry, int value);
// Inserts the entry as a new one, as the new-entry command does (a termbase
// entry without a headword takes its first term first): marked new
// and changed, homonyms numbered, Evt_LemmaInserted (the windows list it).
// Raises unless the user at work may add entries.
int tlInsertEntry(lua_State* L, tcLanguage* section, tcEntry* entry);
// A script's SetNew of an entry. The mark tells the save of a database or
// served document to add the entry rather than change its stored row, so
// there it is the store's to know: an entry of such a document's tree
// whose mark would change (cleared before the entry is stored, which would
// lose it, or set on a stored one, which would store it a second time and
// let its change pass on the right to add entries) raises "'SetNew'
// refused: ..." and keeps its mark. Elsewhere, and where the mark stays
// as it is, it is set. function names the call in the refusal.
void tlSetNew(lua_State* L, tcEntry* entry, bool isNew, const char* function = "SetNew");
// A script's SetChanged: true marks the entry changed (stamped with stamp)
// and takes the right to change it (tlRequestModifyOf); false withdraws
// only a mark this run gave (tlClearEntryChanged) and stamps nothing, a
// withdrawn mark being no change.
void tlSetChanged(lua_State* L, tcEntry* entry, bool changed, bool stamp);
// A script's ClearEditedFlags: the changed mark as SetChanged(false) and
// the new mark as SetNew(false) withdraw them, each refusal before either
// mark changes.
void tlClearEditedFlags(lua_State* L, tcEntry* entry);

// The headword scripts read (GetLemmaSign), the one the entry list shows:
// in a termbase the entry's term in the language the lists are indexed by
// (the document's first term field when none is chosen), else its stored
// headword, else its first term; elsewhere the stored headword.
std::wstring tlHeadword(const tcEntry* entry);
// mode 0: lemma signs; 1: then homonym numbers; 2: then IDs (insertion order).
// Headwords and numbers the user at work may not see compare as none.
int tlCmpEntries(const tcLanguage* section, const tcEntry* a, const tcEntry* b, int mode);
// The section's finders by headword, as scripts call them: an entry whose
// headword the user at work may not see is found by none (it is nobody's
// homonym but its own, as an entry without a headword).
bool tlEntryExists(const tcLanguage* section, const std::wstring& text);
std::vector<tcEntry*> tlFindEntries(const tcLanguage* section, const std::wstring& text);
void tlFindEntries(const tcLanguage* section, const std::wstring& text, std::vector<tcEntry*>& out);
void tlFindEntriesInexact(const tcLanguage* section, const std::wstring& text, std::vector<tcEntry*>& out);
void tlFindAllExactHomonyms(const tcLanguage* section, const tcEntry* entry, std::vector<tcEntry*>& out);
unsigned tlNumExactHomonyms(const tcLanguage* section, const tcEntry* entry);

void tlCreateMonolingual(tcDictionary* root, const std::wstring& name, const std::wstring& section, int options,
                         const std::wstring& description, const std::wstring& creator);
// A new section with the options at position pos (clamped).
tcLanguage* tlInsertLanguage(tcDictionary* root, const std::wstring& name, int options, int pos);
void tlDestroyRoot(lua_State* L, tcDictionary* root);
// The root's document reference: its document unless a script set another.
tcDocument* tlRootDoc(const tcDictionary* root);
void tlSetRootDoc(tcDictionary* root, tcDocument* doc);

void tlAddSpecialType(tcDocument* doc, const tcSpecialType& special);
tcNode* tlAllocateByName(tcDocument* doc, const std::wstring& name, bool assignID, bool loading);
void tlCut(lua_State* L, tcDocument* doc, tcNode* node);
// Before a section takes a sort method: nil, or one of the sort methods of
// the section's document (a method the script made goes to the document
// with AddSortMethod first); raises "'SetSortMethod' refused: ..." else. The
// section holds the method without owning it: one of the script's own or
// another document's would go while the section still sorts by it.
void tlRequireDocumentsSortMethod(lua_State* L, const tcLanguage* section, const tcSortMethod* method);
void tlDeleteTreeFromDoc(lua_State* L, tcDocument* doc, tcNode* node);
// Before a script sets a text field of a node of an XLIFF document: a state
// the format does not define (a target's "done", tXLIFFStateRefusal) is
// refused, raising why and which values it takes; its own value again is
// not.
void tlRequireDefinedState(lua_State* L, const tcNode* node, const tcAttribute* attribute, const std::wstring& value);
void tlDeleteTreeFromMem(lua_State* L, tcDocument* doc, tcNode* node);
// Cut, DeleteTreeFromDoc and DeleteTreeFromMem take nodes of doc (or of
// none) only (tlRequireSameDocument); the document's root stays.
// Installs node as the document's root (the old tree is freed, as a
// deletion of its entries: tlRequireDeleteRight); lo is the node's stack
// position. The node must be a dictionary root of the document or of none,
// in no tree and not a clipboard (it would have two owners): else raises
// "'F' refused: ..." and nothing changes.
void tlSetDictionary(lua_State* L, const char* function, tcDocument* doc, tcNode* node, int lo);
void tlIOSetDictionary(lua_State* L, tcIO* io, tcDictionary* root, int lo);
// The document's Destroy (or DeleteDoc): its tree goes as a deletion of
// its entries (tlRequireDeleteRight).
void tlDestroyDocument(lua_State* L, tcDocument* doc, bool deleteDoc);
// A document's CreateDoc: a new empty root in place of the tree, which goes
// with its entries as Destroy takes them (the right to delete the stored
// ones; never the tree of a document open in the program).
void tlCreateDocument(lua_State* L, tcDocument* doc, const std::wstring& name);
// A document's CreateEmptyPlovDTD, CreateDefaultPlovDTD or
// CreateEmptyTermDTD: a new structure in place of the one there is, whose
// element types it frees. Refused ("'F' refused: ...") while the document
// holds a tree or a clipboard, whose nodes are of those types.
void tlReplaceStructure(lua_State* L, tcDocument* doc, const char* function, void (tcDocument::*make)());
// A script's ClearDeleted: forgets the entries deleted since the last
// save. A shared document's save deletes them from the store, where the
// other sessions see them go; forgotten, they would stay there while this
// window no longer shows them, and the user's deletions would be lost
// untold: with any pending there it raises "'ClearDeleted' refused: ..."
// and nothing changes. Elsewhere (a file's save writes the whole tree) and
// with none pending it clears the list. It stores nothing: it takes no
// right.
void tlClearDeleted(lua_State* L, tcDocument* doc);
wxDateTime tlTimestampOf(const tcDocument* doc);

// Blocks reach scripts as copies the script owns (a document's blocks move
// when others are added), so their data stays valid while the script holds
// them. The data argument of the block calls must be nil or the data of
// such a copy, at most its size.
class tcBlock;
tcBlock* tlBlockCopy(const tcBlock* block);
int tlCollectBlock(lua_State* L);
// Hand-written wrappers.
int tlDocSetBlock(lua_State* L);
int tlDocSetBlockLoad(lua_State* L);
int tlBlockCreate(lua_State* L);
int tlBlockSet(lua_State* L);

bool tlSelectDatasource(tcIORegistry* reg, const tGUID& guid, const std::wstring& text);
// which: 0 LoadDictionary, 1 LoadDictionaryPartial, 2 LoadMerge. The text
// argument scripts pass is not read: status texts go to the IO's reporter.
// A load (0, 1) reads the data source as the document's whole content: into
// a document that holds a tree already (the open document, a shared one, a
// tree the script made) it raises "'LoadDictionary' refused: the document
// holds a tree already, ..." and nothing is read, but for the next step of
// a load the script has under way on that IO (the tree its earlier steps
// made, which the IO keeps: tcIO::GetSteppedLoadRoot).
int tlLoadStep(lua_State* L, tcIO* io, int which, int& counter, const std::wstring& text);
// Before a script's LoadMerge into the IO's document: raises "'LoadMerge'
// refused: " and the window's reason where File > Import would refuse the
// merge (tMergeRefusal: the user at work may not add entries).
void tlRequireMergeRight(lua_State* L, const tcIO* io);
// Before a script's OpenDatasource on io: the IO that keeps a document the
// program holds open (its tree read) is that document's connection and its
// user's log-on; another data source in its place would log the user off
// his own document and leave the windows on a store it no longer reads.
// Raises "'OpenDatasource' refused: " and why. An IO of the script's own
// (an importer attached to the document for a merge) passes.
void tlRequireNotTheKeeper(lua_State* L, const tcIO* io);
// Before a script's SetDoc or AttachDoc of doc to io (function): an IO of a
// shared store (a database, a served document) whose data source is open
// saves what its document's user may change, so it takes no document from
// a script but the one it holds or keeps: another one's user (a file's,
// who may do everything) would judge what it stores. Raises "'F' refused:
// " and why; null, or an IO not yet opened, passes.
void tlRequireOwnDocument(lua_State* L, const char* function, const tcIO* io, const tcDocument* doc);
// A script's Save As of the IO's document (tlUnattendedIOCall): a file of
// a document open in this program or in another one is refused with a save
// problem and -1 (common/FileTargets.h; the IO's own file is a Save); else
// the IO's SaveAs. replace (the script's argument) answers the question
// whether to replace a document the target holds (a database file's).
// A copy of a shared document the user at work may not export is refused
// first, with the export warning told and -1.
int tlSaveAs(tcIO* io, const std::wstring& path, tcProgress* progress, bool replace);
// A script's Save of the IO's document (tlUnattendedIOCall): the document's
// own IO saves it; an IO that does not keep the document (one the script
// made and handed it) writes a copy, refused as tlSaveAs refuses one.
int tlSave(tcIO* io, std::vector<tcEntry*>& saved);
// A script's copy of the IO's document (ExportDictionary) the same way, as
// an export: the IO's own file is refused too. A user at work who may not
// export it, or not see all its fields, is refused with -1: told, as every
// export refusal below, through the reporter of the document's IO (the
// windows' one where it has none), and the IO's save problem says so.
int tlExportDictionary(tcIO* io, const std::wstring& path, const SExportOptions& options, tcProgress* progress,
                       bool replace);
// Whether the user at work may export doc (a null document: yes, nothing
// to refuse); a refusal is told and logged.
bool tlMayExport(const tcDocument* doc);
// Before a script's export that writes the document's fields whole (the
// test exports): tlMayExport, and false (told) where the document holds a
// field the user at work may not see (tWholeCopyHoldsHiddenFields), as a
// whole copy is refused.
bool tlMayExportWhole(const tcDocument* doc);
// The registry's export of doc: -1, nothing written and the user told, for
// a user at work who may not export it (as the window's Export) or not see
// a field an export of the nodes whole would write; an IO's copy of its
// document (tlExportDictionary) is refused the same way. What the export
// tells and asks goes where its refusals go: the reporter of the
// document's IO (the windows' one where it has none).
int tlRegistryExport(const tcIORegistry* registry, const tGUID& type, tcDocument* doc, const SExportOptions& options,
                     void* context);
// The reporter of a script's IO calls: a script has nobody to ask, so
// messages and questions go as the unattended reporter's (the log, the
// unattended answers); the call's progress is the windows' progress window,
// shown where a user watches the script run.
class tcScriptIOReporter : public tcUnattendedReporter {
 public:
  std::unique_ptr<tcProgress> StartProgress(const std::wstring& title, const std::wstring& message, int maximum,
                                            int style) override {
    return tMessagesReporter().StartProgress(title, message, maximum, style);
  }
};
// A script's call on an IO (open, load, save, export): it reports to a
// tcScriptIOReporter unless the IO was handed a reporter already. What the
// open of the IO's document left to read (all of its file for its
// spelling) is read first, whatever started the script: a save writes the
// file as it was spelt.
void tlFinishPendingRead(tcIO* io);
template <class F>
auto tlUnattendedIOCall(tcIO* io, F call) -> decltype(call()) {
  tlFinishPendingRead(io);
  tcScriptIOReporter reporter;
  const tcScopedReporter scope(io, &reporter, true);
  return call();
}
// The document lock taken (false for a user who may not change the
// structure and manage the users) or given back.
bool tlDocLock(tcIO* io, bool lock);
// The calls scripts make on any IO of what a shared document's storage
// offers (fendcore/io/SharedStorage.h); an IO whose document no one else
// shares answers as it always has: no check-outs held, a release and the
// document lock granted (and held), the structure free to change. Only a
// database refreshes its indexes' statistics.
int tlNumCheckouts(tcIO* io);
// A release gives back the check-outs that keep other users off the
// entries this session changed: while the document holds changes not saved
// (tHoldsUnsavedChanges: an entry changed or new, the structure, the
// styles...; or an entry deleted) it raises
// "'ReleaseAllCheckouts' refused: the document holds changes not saved
// yet; ..." and gives back nothing, as another user could then change
// those entries and one of the two changes would be lost.
bool tlReleaseAllCheckouts(lua_State* L, tcIO* io);
bool tlCanModifyDTDWithoutLocking(tcIO* io);
bool tlCanOptimiseIndexes(tcIO* io);
// Raises the script's error "'method' refused: ..." unless the user at work
// may repair the document (tRepairRefusal).
void tlRequireRepairRight(lua_State* L, const tcIO* io, const char* method);
bool tlOptimiseIndexes(tcIO* io);
