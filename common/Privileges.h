#pragma once
// The privileges of the user at work in a document, as menus, toolbars,
// commands and the document server ask for them.
//
// The document asked about is the one passed in; without one the answer is
// false. When the
// document's user management is off or it has no active users, everything
// is allowed. Otherwise the user at work decides: the user manager's acting
// user (set while the document server applies a request), else the logged-on
// user; with neither the answer is false.
#include <cstdint>
#include <string>
#include <vector>

#include "common/Reporters.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/model/FieldRights.h"

class tcAttribute;
class tcIORegistry;
struct SExportOptions;
struct tGUID;
class tcDocument;
class tcElement;
class tcNode;
class tcUser;

bool tUserHasPrivilege(int privilege, const tcDocument* doc);
// ask() answered with the rights the document's store holds for the user
// at work now (tcRightsAsStored: a database document's users row), not
// those this session read at the log-on: asked where a change is made
// (a script's call, an export) rather than where a menu is drawn, so that
// a right another session took away since holds at once. The scope ends
// before the answer is acted on.
template <typename Ask>
bool tAsStored(const tcDocument* doc, Ask&& ask) {
  const tcRightsAsStored stored(doc);
  return ask();
}
// tUserHasPrivilege judged so.
bool tStoredUserHasPrivilege(int privilege, const tcDocument* doc);
// Why the user at work may not export doc, judged so, empty when he may:
// noRight when he lacks the right; where the store keeps his rights but
// could not read them now (the connection lost), that they could not be
// read: an export or copy is judged by no save after, so it fails closed.
std::wstring tStoredExportRefusal(const tcDocument* doc, const std::wstring& noRight);
// Privileges 300, 301 and 302; false as well for an XLIFF, TMX or generic
// XML document passed in, which is not edited entry by entry.
bool tCanAddEntries(const tcDocument* doc);
bool tCanEditEntries(const tcDocument* doc);
// Why nothing may be merged into doc (the user at work may not add entries
// to it, or it is a document whose entries are not edited here), empty when
// a merge may go in: File > Import's rule, held also by a file opened or
// dropped into the open document, the watch folders and a script's
// LoadMerge. addsStructure: the file grows the structure whatever the
// document holds (a translation file, tMergeAddsStructure), which takes
// the right to edit the structure too.
std::wstring tMergeRefusal(const tcDocument* doc, bool addsStructure = false);
// tMergeRefusal judged by the rights as stored (tAsStored), where a merge
// is about to go in: a right another session took since the log-on holds.
std::wstring tStoredMergeRefusal(const tcDocument* doc, bool addsStructure = false);
// Why the document's store takes no added, edited or deleted entries from
// this session whatever the user's rights (tiSharedStorage::
// EntryEditsRefusal: a served document of a kind its client cannot tell);
// empty for none.
std::wstring tStoreEntryEditsRefusal(const tcDocument* doc);
// Why the entries of the document are not edited, in a sentence the
// read-only fields show once; empty when they may be (or without one).
std::wstring tEntryEditsRefusedText(const tcDocument* doc);
bool tCanDeleteEntries(const tcDocument* doc);
// Privilege 400.
bool tCanExport(const tcDocument* doc);
// Whether the user at work may serve doc to others through the document
// server: a shared document (a database), whose entries the server hands
// through this session to every client and guest it lets in, takes the
// right to export it, as a copy of it does; a document of this
// computer's, or none, anyone may serve.
bool tMayServe(const tcDocument* doc);
// What a user who may not export is told: of an export, and of any other
// copy of the whole of a shared document (Save as, a backup, a script's IO
// that writes it).
std::wstring tExportNoPrivilegeMessage();
// True when the current user may export doc, judged by his rights as the
// document's store holds them (tStoredExportRefusal). Otherwise the message is
// written to the log, and also told to the user (to: the reporter of the
// window or script that asked) when there is user interaction; why, when
// given, takes it.
bool tCheckExportPrivilege(const tcDocument* doc, bool interactive, tiReportMessages& to,
                           std::wstring* why = nullptr);
// Privilege 100: the one rule for what a document holds beside its entries
// and users: its structure, its style sets (styles, output orders, masks),
// its sort methods, the record of its root and sections, its properties
// and the scripts stored in them. The dialogs ask it before they offer a
// change, script methods before they make one, and a shared document's
// save before it writes one.
bool tCanEditDTD(const tcDocument* doc);
// Whether the user at work may change the document's property group/key:
// with the right to edit the structure and styles (tCanEditDTD), or, in a
// shared document, where the property is one of the user's own settings
// kept on this computer (tIsLocalDocumentSetting: watch folders, XSLT
// transforms), which no save stores in the document.
bool tMayChangeDocumentProperty(const tcDocument* doc, const std::wstring& group, const std::wstring& key);
// The superuser switches (the changes' stamps left as they are, the edit
// events held back, a child added without its relation): only a user who
// may change the structure of the document they are flipped for, as the
// Superuser menu's and a script's; any user without a document.
bool tMayUseSuperuserSwitches(const tcDocument* doc);
// Privileges 100 and 200 together: the document lock keeps every other user
// out, and is taken only by a user who may edit the structure and manage
// the users (the Database menu's lock), whoever asks for it (the menu, a
// script, a tool). tDocLockRefused tells a user who may not.
bool tMayLockDocument(const tcDocument* doc);
std::wstring tDocLockRefused();
// Why the user at work may not repair the document or optimise its indexes
// (the administration window's Repair and Optimise indexes, a script's
// OptimiseIndexes), empty when they may: both rewrite what every user of
// the document shares, so they take the right to edit entries and, in a
// shared store, the right to take the document lock they run under
// (tMayLockDocument; then tDocLockRefused tells why).
std::wstring tRepairRefusal(const tcDocument* doc);
// Why an export that writes the nodes whole (not a formatted one) or a copy
// of the whole document is refused to a user at work who may not see some
// field of it.
std::wstring tHiddenFieldsExportRefused();
// Whether a copy of the whole document (an IO's export of it: Save a copy,
// Export through an IO, a script's ExportDictionary), which holds every
// field, would hold a field the user at work may not see: such a copy is
// refused (tHiddenFieldsExportRefused).
bool tWholeCopyHoldsHiddenFields(const tcDocument* doc);
// What a copy of the whole document is written as, which its refusal
// names: an export (Save a copy, an export through an IO, a script's
// ExportDictionary), or a Save as, which moves the document onto the copy.
enum class teWholeCopy { Export, SaveAs };
// Why the user at work may not write a copy of the whole document, empty
// when he may: the one rule of every road that writes the nodes whole
// (Save as of a shared document, Save a copy and an export through an IO,
// a script's SaveAs, ExportDictionary and Test_Export*, the stress
// tester's exports). Without the right to export, judged as the store
// holds it (tStoredExportRefusal), noRight; where the copy would hold a
// field he may not see, tHiddenFieldsExportRefused. A Save as (what) is
// told of in its own words ("Save as refused: ...", the SAVE_AS_REFUSED_*
// texts) where he lacks the right, his rights could not be read or the
// copy would hold a hidden field.
std::wstring tWholeCopyRefusal(const tcDocument* doc, const std::wstring& noRight,
                               teWholeCopy what = teWholeCopy::Export);
// The sentence a Save as refused for want of the right to export tells.
std::wstring tSaveAsNoPrivilegeMessage();
// Why the user at work may not write entries of doc out in a form that
// leaves out the fields he may not see (a formatted export, an entry
// list's export action), empty when he may: tStoredExportRefusal with the
// export's own warning (tExportNoPrivilegeMessage). The menus grey File >
// Export and Export entry by the same right (tCanExport).
std::wstring tExportRefusal(const tcDocument* doc);
// tCheckExportPrivilege for a copy of the whole document, judged by
// tWholeCopyRefusal (noRight: tExportNoPrivilegeMessage, for a Save as
// tSaveAsNoPrivilegeMessage): told and logged the same way.
bool tCheckWholeCopyAllowed(const tcDocument* doc, bool interactive, tiReportMessages& to,
                            std::wstring* why = nullptr, teWholeCopy what = teWholeCopy::Export);
// Before the registry's export of type runs for the user at work: the
// fields he may not see are added to a formatted exporter's left-out fields
// (tLeaveOutHiddenFields); an exporter that is not formatted writes the
// nodes whole, and false refuses it where there are any (the caller tells
// him tHiddenFieldsExportRefused).
bool tLimitExportToShownFields(const tcIORegistry& registry, const tGUID& type, const tcDocument* doc,
                               SExportOptions& options);
// Logs a user on to a document read beside another (the document compared
// with, one loaded for the multi-document search), whose own users judge
// what he sees of it: the user logged on to beside logs on where the
// document knows him by the same name and password; else he is asked
// (reporter's log-on question, his name pre-filled) until a log-on works
// or he cancels. True where it needs none (no user management, no active
// users, a user logged on already) or a log-on worked; on a cancel, or
// with nobody to ask, only where the document lets in one who has not
// logged on (who then sees no field that takes rights).
bool tLogOnBeside(tcDocument* doc, const tcDocument* beside, tiReporter& reporter);
// Whether the given user holds the privilege (false without a user when
// user management applies).
bool tCheckUserPrivilege(const tcUser* user, int privilege, const tcDocument* doc);

// Whether the node holds a value of a field the user at work may not see;
// with below, a node under it too.
bool tNodeHoldsHiddenField(const tcDocument* doc, const tcNode* node, bool below);
// Whether the node holds a value of a field the user at work may not see
// or edit; with below, a node under it too. field (may be null) receives
// the first one met as "element/attribute".
bool tNodeHoldsLockedField(const tcDocument* doc, const tcNode* node, bool below, std::wstring* field = nullptr);
// Whether a copy of the node (and all below it) would bring a value of a
// field the user at work may not see or edit: a value other than none, an
// empty one or the field's default (what a new node of the element takes
// anyway). field as above; without below the node's own values alone.
bool tNodeBringsLockedField(const tcDocument* doc, const tcNode* node, std::wstring* field = nullptr,
                            bool below = true);
// Who holds the field a change was refused for (tLockedFieldRefusalText).
enum class teFieldHolder {
  It,                   // "it"
  TheNode,              // "the node"
  ItsReplacement,       // "its replacement"
  OneOfThem,            // "one of them"
  NodeItWouldGoInto,    // "the node it would go into"
  NodeTheyWouldGoInto,  // "the node they would go into"
  TheStyling,           // "the styling"
};
// What the user is told of a change refused because of such a field, in
// one sentence, the catalogue's text for the holder with what was refused
// (itself a catalogue text) and the field filled in ("The node was not
// moved", It, "English/Note" make "The node was not moved: it holds the
// field English/Note, which your user account may not edit.").
std::wstring tLockedFieldRefusalText(const std::wstring& what, teFieldHolder holder, const std::wstring& field);
// The sentence the user is told of a refusal for want of the privilege
// (PRIV_ADDENTRIES, ...): "Your user account may not add entries to this
// document." and the like.
std::wstring tPrivilegeRefusalText(int privilege);
// What the user is told of a change refused because he may not edit the
// document's entries ("The node was not moved" makes "The node was not
// moved: your user account may not edit entries.").
std::wstring tEntryEditRefusalText(const std::wstring& what);
// What the user at work is told of a change refused because he may not
// edit the document's entries, after what: in a TMX, XLIFF or generic XML
// document, read only whoever works in it, that it is, as a refused save
// of it says ("Read only: TMX texts are shown as they are. The node was
// not moved."); elsewhere that his rights do not let him
// (tEntryEditRefusalText). Empty where he may, and without a document.
std::wstring tEntryEditRefusal(const tcDocument* doc, const std::wstring& what);
// The XML of the node's children, without IDs (GenerateXMLChildren), as
// the user at work may see it: where the node holds a value of a field he
// may not see, its children are written plain, without the values of the
// fields he may not see (GenerateXMLLeavingOut).
std::wstring tChildrenXMLForUser(const tcDocument* doc, const tcNode* node, bool pretty);
// The XML of the node's children without IDs and without the values of
// the fields hidden names (tFieldsHiddenFromUser, asked once by a caller
// that writes many nodes): plain where it names any, as
// GenerateXMLChildren writes them (pretty or not) where it names none.
std::wstring tChildrenXMLLeavingOut(const tcNode* node, const std::vector<const tcAttribute*>& hidden, bool pretty);
// Whether the XML of the node, with all below it, may leave the windows
// (for the clipboard): it holds no value of a field the user at work may
// not see. When not, refusal (may be null) receives what he is told.
bool tFieldRightsLetXMLOut(const tcDocument* doc, const tcNode* node, std::wstring* refusal = nullptr);
// Whether the field rights of the user at work let node go under parent
// (a paste, a drop, a tagged move): moved (its old place left), it holds no
// field he may not see or edit, nor below it; copied, it brings no value of
// one (tNodeBringsLockedField); and parent holds none itself. When not,
// refusal (may be null) receives what the user is told, after what ("The
// node was not moved"; with several, of nodes that go together: "The
// tagged nodes were not moved").
bool tFieldRightsLetNodeGo(const tcDocument* doc, const tcNode* node, const tcNode* parent, bool move,
                           const std::wstring& what, std::wstring* refusal = nullptr, bool several = false);

// The nodes markup parsed as node's content from firstChild on replaces:
// those children with all below them; none for a text or CDATA node.
std::vector<const tcNode*> tReplacedNodes(const tcNode* node, int firstChild);
// Whether the user at work may not see or edit some field of the
// document's structure.
bool tAnyFieldLocked(const tcDocument* doc);
// The field of node's content from firstChild on (the nodes markup replaces:
// none for a text node) that markup, parsed in their place (the XML
// editor's text, a script's parse), would change, add or remove although
// the user at work may not see or edit it (tFieldLockedForUser), as
// "element/attribute"; empty when none. A node keeps its identity through
// its ID attribute; a new node's field counts only with a value other than
// none, an empty one or its default. withNewTypes: as the parse makes the
// nodes once the structure has the element types and fields the markup
// names and it lacks (tCheckNodeXML with a lack).
std::wstring tMarkupChangesLockedField(const tcNode* node, tcDocument* doc, int firstChild,
                                       const std::wstring& markup, bool withNewTypes = false);
