#pragma once
// Free helpers on the document model shared by command lists and scripts:
// replacing a node by one of another element type, pruning empty branches,
// collecting cross-references, reading an attribute by name, the names of
// attribute default types, and the headword and writing-direction tests;
// the document-kind tests for documents read from XML-family files, the
// entry-list index attribute, the named command for scripts, running a
// script in the preview, an entry as formatted text and menu-label
// escaping. Messages go through the services (common/Services.h); the main
// window and the section windows through the service tiDocumentWindows.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/Services.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/render/ResultsHTML.h"

class tcDocument;
class tcIO;
class tcNode;
class tcNodeSet;
class tcEntry;
class tcLanguage;
class tcElement;
class tcAttribute;
struct tsSearchContext;
struct tsScriptWindow;

// Replaces node by a new node of the element type in the same place:
// attributes are copied by name, the remaining values go in order to the
// new element's attributes that got none, and the children move over. The
// old node is removed and freed. Null when an argument is null or the node
// has no parent. Raises no modification request or change events.
tcNode* tDoReplaceNode(tcDocument* doc, tcNode* node, tcElement* element);
// The values tDoReplaceNode gives the new node, each with its attribute
// of the element type, in the order given (empty values left out).
std::vector<std::pair<const tcAttribute*, std::wstring>> tReplacementValues(const tcNode* node,
                                                                           const tcElement* element);
// Whether the node is one Replace with takes to a node of the element
// type: a node inside an entry (not the entry itself, a section or the
// root), and a type that is none of the root's, a section's or an entry's,
// which the node's parent takes by the structure (tStructureAllowsChild:
// its child relations and how often each may occur).
// The tree's menu, the command "tree.node.replace_with" and a script's
// tDoReplaceNode ask it alike.
bool tReplaceableBy(const tcNode* node, const tcElement* element);
// Whether the field rights of the user at work let the node be replaced
// by one of the element type: the node holds no field he may not see or
// edit itself, and none such of the element type would take one of its
// values (tReplacementValues).
bool tFieldRightsLetReplace(const tcNode* node, const tcElement* element);

bool tDocumentHasRoot(const tcDocument* doc);
// Whether the document holds changes that a save of it left unstored: an
// entry new or changed, or a change of the structure, its cross-reference
// types, the sort methods, the styles, the plug-in blocks or the users
// still marked (entry deletions are not asked about).
bool tHoldsUnsavedChanges(const tcDocument* doc);
// The entries of the document new or changed, unsaved (what a save of a
// shared document left in it), in the sections' order.
std::vector<const tcEntry*> tEntriesUnsaved(const tcDocument* doc);
// A save that a run over many entries (a batch action, Replace all) makes
// through io as it goes, where the storage keeps a bounded number of
// entries in memory: batch, the entries the run changed since its last
// save, of which alive holds those still in the document. True when the
// save stored them all. Else the user is told through the IO's reporter
// that the run (name) stopped after done of total entries (atEnd: that the
// save after its last entry) failed, with the save's reasons, which then
// leave the IO's list, or, for a shared document's storage, which of them
// it left marked changed (why, the storage has told); what it left stays in
// the document, unsaved.
bool tSaveAsTheRunGoes(tcIO* io, const std::vector<tcEntry*>& batch, const tcNodeSet& alive, const std::wstring& name,
                       int done, int total, bool atEnd = false);

// What a shared document keeps of its root beside the entries, in order:
// its name, description, creator, copyright, address and sound path, then
// each section's id, name, options, quick links and click and search
// scripts (empty without a root).
std::vector<std::wstring> tDocumentRecordOf(const tcDocument* doc);

// Gives the entry element the attributes that record who created it
// ("CreatedBy") and who changed it last ("ModifiedBy"), with their styles.
// True when anything was added; false when both exist or the document has
// no entry element.
bool tCreateUserTrackingAttributesIfNotExist(tcDocument* doc);

// Prunes the children (last first), then deletes the node itself when it is
// empty and childless. An entry is deleted as entries are: its modification
// is requested first (refused: it stays) and Evt_EntryPreDelete announces it;
// what the deletions of entries tell goes to reporter.
void tPruneEmptyNodeBranches(tcDocument* doc, tcNode* node, tiReportMessages& reporter);
// Whether the user at work may give the entry another homonym number: its
// homonym-number field (HomNum) is one he may see and edit
// (tEntryFieldLockedForUser).
bool tMayRenumberHomonym(const tcEntry* entry);
// What the user at work is told where he may not (tMayRenumberHomonym),
// after what: "The entry was not moved: your user account may not edit the
// field Lemma/HomNum."; empty where he may.
std::wstring tHomonymNumberRefusal(const tcEntry* entry, const std::wstring& what);
// What the user is told of a homonym that keeps its old number, as one item
// of the list "HOMONYMS_NOT_RENUMBERED" names: the entry as he reads it with
// the number he may see, and why: his account may not edit the number's
// field, or who holds the entry (holder; empty: it can't be changed here).
std::wstring tHomonymKeptText(const tcEntry* entry, const std::wstring& holder);
// Numbers the entries of one headword 1..n in their order (a lone entry 0):
// each entry whose number changes is checked out first, then all are
// renumbered and marked changed. One whose number the user at work may not
// edit (tMayRenumberHomonym) is not asked for; where it, or one that
// cannot be checked out, would change, no number changes (a part
// renumbered would give two homonyms one number), nothing is written, and
// the user is told through reporter which keep theirs and why. Returns how
// many were refused (0: all renumbered).
int tRenumberHomonyms(const std::vector<tcEntry*>& group, tiReportMessages& reporter);
// Which of a section's groups of homonyms (each in the section's order) a
// renumbering takes.
using tHomonymGroupFilter = std::function<bool(const std::vector<tcEntry*>&)>;
// Numbers the homonyms of the section as FixHomonymNumbers(false) does,
// after an import or a merge added entries to it; with takes, only the
// groups it takes (those a merge touched). A headword whose entries are all
// new takes its numbers at once; one with an entry the document held
// before whose number changes is renumbered as the window renumbers
// (tRenumberHomonyms: the number's right asked, checked out, marked
// changed, refusals told through reporter), in a database and in a file of
// its own alike. Returns how many entries keep their numbers.
int tRenumberSectionHomonyms(tcLanguage* section, tiReportMessages& reporter,
                             const tHomonymGroupFilter& takes = nullptr);
// The groups a merge touched: those holding one of entries (the merge's
// own). With wholly false, not those all of whose entries are among them
// (their numbers are the file's).
tHomonymGroupFilter tGroupsHoldingAnyOf(std::vector<tcEntry*> entries, bool wholly);
// The same for the headword of one entry put into its section (a
// comparison's added entry), the changed numbers announced
// (Evt_LemmaHomNumChanged).
int tRenumberEntryHomonyms(tcEntry* entry, tiReportMessages& reporter);
// Deletes an entry of the section as the user would: a stored entry needs
// the user's right to delete entries, and its modification is requested
// first (refused: false, it stays), with announce Evt_EntryPreDelete
// goes out, then it is removed under the document's lock and freed, and its
// homonyms take the numbers they have without it (tRenumberHomonyms, which
// tells reporter of those that keep theirs). False for an entry that is not
// one of the section's.
bool tDeleteSectionEntry(tcLanguage* section, tcEntry* entry, bool announce, tiReportMessages& reporter);

// Entries the entry refers to and entries that refer to it (each once, in
// the order first met); optionally the referred senses (not the entry
// itself) and the referring cross-reference nodes.
void tGetRelatedReferences(tcEntry* entry, std::vector<tcEntry*>& referred, std::vector<tcEntry*>& referring,
                           std::vector<tcNode*>* referredSenses = nullptr,
                           std::vector<tcNode*>* referringNodes = nullptr);
// Entries referred to by cross-references under the node (each once).
void tGetRelatedReferencesOutgoing(const tcNode* node, std::vector<tcEntry*>& referred);

// The display text of the node's first attribute of that exact name ("" when
// none). An entry is first loaded on demand.
std::wstring tGetAttributeAsStringByName(tcNode* node, const std::wstring& name);

// The localised name of an attribute default type; "?" when unknown.
std::wstring tGetAttrDefaultTypeString(int defaultType);

// The node is an entry and the attribute is the headword (ID 1).
bool tIsHeadword(const tcNode* node, const tcAttribute* attribute);

// Right to left when the entry element's headword attribute is, else when
// bit 4 of the node's attribute with ID 2 is set.
bool tShouldDisplayRTL(const tcDocument* doc, const tcNode* node);

// Visibility of items in the document's current output order. Each does
// nothing without a document or current order; afterwards the style sets are
// marked changed and, with a window, Evt_OutputOrderChanged goes to it.
// In the parent element's block, the items of the attribute:
void tSetAttributeStyleVisibility(const tcElement* parent, const tcAttribute* attribute, tcDocument* doc, bool visible,
                                  void* window = nullptr);
// In the parent element's block, the items of the child element:
void tSetElementStyleVisibility(const tcElement* parent, const tcElement* child, tcDocument* doc, bool visible,
                                void* window = nullptr);
// In every block, the items of the element:
void tSetElementStyleVisibility(const tcElement* child, tcDocument* doc, bool visible, void* window = nullptr);
// In every block, the items of the element are flipped.
void tToggleElementStyleVisibility(const tcElement* child, tcDocument* doc, void* window = nullptr);

// Counts every distinct match of a search over all entries (loaded first
// when the document is loaded on demand): with regex, in each entry's XML
// text; else with the plain search. False when the entries could not all
// be loaded.
bool genSearchMatches(tcDocument* doc, const std::wstring& text, const tsSearchContext& ctx, bool regex,
                      std::map<std::wstring, int>& counts);
// Writes the counts as "count,match" lines to a new UTF-8 file in the
// private temporary folder, whole, and opens it with the desktop's handler.
// The file's path, or "" when nothing was written: a file that could not be
// made or written whole is told to the user through to, and none is left
// or opened.
std::wstring genAndShowSearchMatches(tcDocument* doc, const std::wstring& text, const tsSearchContext& ctx, bool regex,
                                     tiReportMessages& to);

// What these helpers need of the main window and the section windows (a
// service, common/Services.h). Its own bodies are what happens without
// windows: no script runs and no entry list moves.
class tiDocumentWindows : public tiService {
 public:
  static constexpr const char* kServiceName = "document_windows";
  const char* ImplementationName() const override { return "unattended"; }
  // Runs a page script in the preview of the section window the calling
  // script runs for (tScriptWindow); for a script no window started, of
  // the main window's selected one. False when there is no such window (or
  // it has gone), or it has no preview view.
  virtual bool ExecJavascript(const tsScriptWindow&, const std::wstring&, std::wstring&) { return false; }
  // The open section windows that show the entry's section move the entry
  // to its sorted place (and select it quietly with the quiet flag).
  virtual void LemmaSignHasChanged(tcEntry*, const std::vector<tcEntry*>&, bool) {}
  // The status bar of the main window that holds the document shows the
  // text in its first field (none holds it: nothing).
  virtual void MainStatusText(const tcDocument*, const std::wstring&) {}
};

bool tDocIsTMX(const tcDocument* doc);
bool tDocIsXLIFF(const tcDocument* doc);
// XLIFF, TMX or generic XML: shown, but their entries are not edited.
bool tDocIsGenericXML(const tcDocument* doc);
// Whether the attribute is an identifier the file the document was read
// from names or links its elements by, not a text of theirs to look up:
// xml:id everywhere, and what an XML file's DTD declares as an id, a
// reference to one or the name of an entity or notation (the import's
// ATTRFLAG_DTD_NAME); a TMX unit's "tuid"; the "id" of every XLIFF element
// (file, group, unit, trans-unit, segment, note, ...); in a termbase read
// from TBX the "id" of its elements (termEntry, conceptEntry, langSec,
// termSec, tig) and a language set's kept id (langSetId).
bool tIsIdentifierField(const tcDocument* doc, const tcAttribute* a);
// The translation units of a TMX or XLIFF document in document order, the
// rows its entry list shows: TMX's "tu", XLIFF 1.2's "trans-unit", each
// "segment" of an XLIFF 2 unit; none in an XLIFF file's header or among
// alternative translations. Nothing for other documents.
std::vector<const tcNode*> tTranslationUnits(const tcDocument* doc);
// Those of them under one node (an entry), in document order.
std::vector<const tcNode*> tTranslationUnits(const tcDocument* doc, const tcNode* under);
// The lines a translation unit shows its reader (the preview's box of it,
// the unit on an exported page): of a TMX unit each language's segment,
// labelled by its language, then its notes; of an XLIFF unit its source and
// target, labelled by their languages, and its notes (an XLIFF 2 segment's
// those of its unit). Each segment as tSegmentReadingRuns reads it, its
// codes by their markers; the unit's own attributes and the file's header
// are no line. Empty segments of a memory are left out.
std::vector<tsLineInfo> tUnitLines(const tcDocument* doc, const tcNode* unit);
// A segment's line: the node's text and its inline elements as the reader
// reads them (tSegmentReadingRuns), under the label (a language, "note").
tsLineInfo tSegmentLine(const tcNode* n, const std::wstring& label);

// The attribute the windows of the document index their entry lists by:
// the choice (its main window's toolbar's) for that document; null when
// none is chosen for it. Logic asks it for the document it was handed,
// never "the" index of the program.
tcAttribute* tIndexByOf(const tcDocument* doc);
// Stores the choice for the document (attribute null: none for it; doc
// null: none for any document) and triggers Evt_ChangeIndexBy (document,
// attribute) when it differs from the document's one before (null, null
// when every document's went).
void tChangeIndexBy(const tcDocument* doc, tcAttribute* attribute);

// Runs a command of the command registry by its name ("edit.find",
// "export_entry.treexml"); true when its handler ran. False (and logged)
// for an unknown name, a
// command whose needs are not met now, one that needs arguments (fewer
// given than it takes: nothing runs), and without a main window.
bool tDoCommand(const std::wstring& command);
// The same run, answering how it went (true above is Ran): a handler that
// ran and did nothing answers NotDone (tsCommandContext::NotDone).
enum class teCommandRun;
teCommandRun tRunScriptCommand(const std::wstring& command);
// The same run with the arguments of a command that takes them.
teCommandRun tRunScriptCommand(const std::wstring& command, const std::vector<std::wstring>& arguments);
// The same run of the id at place of a block command (0: its first), with
// the arguments its block handler takes: the block's rule for that id
// judges it, and a refusal names it.
teCommandRun tRunScriptCommandAt(const std::wstring& command, int place, const std::vector<std::wstring>& arguments);
// Runs a command that takes arguments (a text command) with one, or with
// several in order.
bool tDoCommand(const std::wstring& command, const std::wstring& argument);
bool tDoCommand(const std::wstring& command, const std::vector<std::wstring>& arguments);
// The command of the main window that makes a document the current one
// (a script's tApp():AppSetDoc): its one argument is the document's live
// handle; it brings forward the window that holds the document and hands
// the document to it again, and refuses a document no window holds.
extern const char* const kShowDocumentCommand;
// The tilde shorthand: every "~" in text stands for the headword of the
// entry that node lies in (for none where the user at work may not see
// it). Without such an entry the text comes back as it is. doc and flag change nothing (the export options' own switch decides
// whether a caller expands at all).
std::wstring tExpandTilde(tcDocument* doc, const std::wstring& text, const tcNode* node, bool flag);
// The page script's result in the preview of the window the calling script
// runs for (tiDocumentWindows::ExecJavascript); empty without one.
std::wstring tExecJavascript(const tsScriptWindow& of, const std::wstring& script);

// The node (an entry) as plain text in the section's current style set,
// without IDs, with or without notes; exclude lists attributes left out.
// The markup kept of what could not be read is left out where it may hold
// a field the user may not see (tErrorTextHiddenBy): those of the entry's
// document, and the fields hiddenByRights adds (a comparison's namesakes,
// tFieldsHiddenInComparison).
// Empty for a node that is no entry or has no document.
std::wstring tEntryToFormattedText(tcLanguage* section, const tcNode* node,
                                   const std::vector<const tcAttribute*>* exclude, bool notes,
                                   const std::vector<const tcAttribute*>* hiddenByRights = nullptr);

// Doubles every "&" (menus show "&&" as one ampersand).
std::wstring EscapeMenuString(const std::wstring& text);
// Shows the text in the status bar of the main window that holds the
// document the caller acts for; nothing where no main window holds it.
void tSetMainStatusText(const tcDocument* of, const std::wstring& text);
