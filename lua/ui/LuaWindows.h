#pragma once
// The window part of the script API: the main window and section window
// classes and the functions that need windows (decl/*.decl, generated into
// tlRegisterWindowsDeclared). The program adds tlRegisterWindowAPI to the
// script API (tAddLuaAPIExtension) before tInitLuaAPI.
//
// Window values are live objects (the windows register themselves as
// tLiveDocWindow): a value kept across OnSectionsChanged, a close of the
// document or of the main window fails as "deleted CSection".
#include <cstdint>
#include <string>
#include <vector>

struct lua_State;
class CFrameWindow;
class CSection;
class CZVWindow;
class CZVWindowBase;
struct tGUID;
class tcEntry;
class tcLanguage;
class tcNode;

// Registers the window classes and functions into L (the global module open).
void tlRegisterWindowAPI(lua_State* L);
// Generated from lua/ui/decl.
void tlRegisterWindowsDeclared(lua_State* L);

// A document window as the section window it is, or null.
CSection* tlAsSection(CZVWindowBase* window);
CSection* tlAsSection(CZVWindow* window);
// Runs the command of the windows the script's method of the window is
// (a menu's, a key's): through the registry, on the window and its
// document, with the command's needs, rights and rule, as the window's
// menu runs it. False when it did not run: greyed (nothing done), or
// refused (the registry told the user why). A handler that ran and refused
// (told a warning: no right, the entry held by another session, a field
// he may not edit, a read-only document) raises "'<method>' refused:
// <its sentence>" as the script's error instead of showing it.
bool tlRunWindowCommand(lua_State* L, CSection* window, const char* method, const char* command);
// The same run with the arguments of a command that takes them, for a
// method that answers no run (its result is its argument, or what the
// command did): a run its needs, rights or rule refuse raises "'<method>'
// refused: <why>" (the registry's sentence) instead of telling the user.
// The window's new entry (EntryNew: Entry > New entry with the headword)
// and its deletion of an entry (EntryDelete: Entry > Delete with the
// entry's ID and whether to ask nothing) run so; true when the command
// ran and did its work.
bool tlRunWindowCommandOrRaise(lua_State* L, CSection* window, const char* method, const char* command,
                               const std::vector<std::wstring>& arguments);
// The arguments of Entry > Delete for the entry (none for nil) and whether
// to ask nothing.
std::vector<std::wstring> tlDeleteArguments(const tcEntry* entry, bool silent);
// Runs the main window's command the script's method of the main window is
// (the Database menu's statistics and error check): through the registry,
// on the script's document, for the main window that holds it, with the
// command's needs, rights and rule, as the menu runs it. False when it did
// not run: greyed (the user told why where a right or a privilege is
// missing), or refused.
bool tlRunFrameCommand(CFrameWindow* frame, const char* command);
// The main window's export by a format's name (a script's
// DoExportByIOName): File > Export's item of that format, run through the
// registry with its needs, rights and rule, on the script's document, for
// the main window that holds it (its windows' formats, its status bar),
// else for frame. A name no format has exports nothing.
void tlExportByIOName(CFrameWindow* frame, const std::wstring& name);
// The error check of this window alone (a script's DoErrorCheck): as the
// Database menu's check does before it checks each window, every entry of
// the document is loaded first, so that entries of a shared termbase not
// yet read are checked too; a window that shows no section checks nothing.
// A load the user cancelled or that failed raises "'DoErrorCheck' not run:
// the document's entries could not all be loaded" (the load has told the
// user why).
void tlWindowErrorCheck(lua_State* L, CSection* window);
// The corpus page's usage example from a script (AddExample): a user at
// work who may not edit entries is refused with the reason the window
// gives him ("'AddExample' refused: ..."), before the window's own check
// would tell him in a box and answer nil.
class tcNode;
tcNode* tlAddExample(lua_State* L, CSection* window, const std::wstring& example, const std::wstring& source);
// The main window's Save from a script: File > Save ("file.save") run for
// that main window on its document (tlRunOwnFrameCommand), by its rule (a
// document open, and a user at work who may change something of it, as
// the store holds his rights); refused, the user is told why as tDoCommand
// tells him and the answer is false, else whether the save went.
bool tlSaveByTheCommandsRule(CFrameWindow* frame);
// A main window's method that is a File menu command (a script's
// TryCloseCurrentDocument: "file.close", CloseApplication: "file.exit"):
// the command run through the registry for that main window, on its
// document, with the command's needs, rule and usage line; false when it
// did not run or did not go (a question declined, a load under way).
// File > Close is greyed without a document, where TryCloseCurrentDocument
// answers true without it, as it always did: there is nothing to close.
// With arguments, the id at place of a block command (0: its first) runs
// with them: the block's rule for that id judges the run.
bool tlRunOwnFrameCommand(CFrameWindow* frame, const char* command, const std::vector<std::wstring>& arguments = {},
                          int place = 0);
// The main window's opens and saves by an address (a script's
// OpenDocument, LoadMRUItem, SaveAs, DoSaveAs), run as the File menu's
// commands for that main window (tlRunOwnFrameCommand): OpenDocument is
// File > Open of the data source named, unasked (noInteraction) or asked,
// added to the recent files or not; LoadMRUItem the row of File > Recent
// that names it, else File > Open of it; SaveAs the row of File > Save as of
// the format, into the data source named (empty: the user chooses), false
// when it did not save, was greyed (the user told why: no document, a format
// that cannot hold it) or the format is none the program knows.
void tlOpenDocument(CFrameWindow* frame, const std::wstring& datasource, bool noInteraction, bool addToRecent);
void tlLoadRecent(CFrameWindow* frame, const std::wstring& datasource);
bool tlSaveAs(CFrameWindow* frame, const tGUID& type, const std::wstring& datasource);
// Before a section window's method works on an entry and a node of it
// (the edits of the attributes pane, a delete, a selection): the entry
// must be one of the window's document, in its tree, and the node (null:
// none given) the entry or below it; raises "'F' refused: the entry is not
// one of the window's document" or "'F' refused: the node is not in the
// entry" when not. A nil entry passes (the method does nothing).
class tcAttribute;
void tlRequireWindowEntry(lua_State* L, const char* function, CSection* window, const tcEntry* entry,
                          const tcNode* node = nullptr);
// The same before the pane's edit of the node's field: the field must be
// one of the node's type, the user at work must see it and have the right
// to edit it (tlRequireFieldRight, the pane's rule), and the entry is asked
// for as any script's change of it (tlRequestModifyOf: the right to edit
// entries, entries not read only, its check-out where nobody else holds
// it), so that a refusal is the script's error, not the pane's box.
void tlRequireWindowFieldEdit(lua_State* L, const char* function, CSection* window, const tcEntry* entry,
                              const tcNode* node, const tcAttribute* attribute);
// Before the window's new entry (EntryNew) and its deletion of an entry
// (EntryDelete): the user at work must hold the right to add, or to
// delete, entries of the window's document, the rights of the Entry
// menu's New and Delete ("entry.new", "entry.delete"); raises "'EntryNew'
// refused: your user account may not add entries to this document" or
// "'EntryDelete' refused: your user account may not delete entries of
// this document" when not, before anything is asked or changed. Where the
// document's entries are read only whoever works in it (a TMX, XLIFF or
// XML document, a served one of a kind its server did not say), the
// refusal gives the window's sentence ("'EntryNew' refused: Read only: TMX
// texts are shown as they are."), where the Entry menu greys New and
// Delete. A window on a document root, or a nil entry, passes (the method
// does nothing).
void tlRequireWindowAddRight(lua_State* L, CSection* window);
// Before the window's deletion of an entry: nobody else may hold it (its
// check-out another user's or another session's, or a document server
// client's); raises "'F' refused: “bank” is checked out by anna since ...,
// who may be changing it: ..." (tEntryHeldByText) when someone does. A nil
// entry passes.
void tlRequireWindowEntryFree(lua_State* L, const char* function, CSection* window, const tcEntry* entry);
void tlRequireWindowDeleteRight(lua_State* L, CSection* window, const tcEntry* entry);
// Before the window is told that a script edited the node (the entry or a
// node in it) or the node's field (OnAttributeEdited and its check of the
// headword): the call marks the entry changed, to be stored, and renumbers
// its homonyms, so it is the script's change of that entry. The entry must
// be the window's (tlRequireWindowEntry), the field one of the node's that
// the user at work may edit, and the entry is asked for as any change of
// it is (tlRequireWindowFieldEdit). A nil entry or node passes (the method
// does nothing).
void tlRequireWindowEntryEdited(lua_State* L, const char* function, CSection* window, tcEntry* entry,
                                const tcNode* node, const tcAttribute* attribute);
// The section the selected window shows (else the document's first one),
// as a section; null without one.
tcLanguage* tlSelectedSection(CFrameWindow* frame);
// The section window that holds the keyboard focus, or null.
CZVWindow* tlSelectedWindow(CFrameWindow* frame);
// The window's section node; null for a window on a document root.
tcLanguage* tlSectionNode(CSection* window);
// The entry's HTML as the window renders it ("" for nil).
std::string tlEntryHTML(CSection* window, tcEntry* entry, bool bare);
// Tags are kept for entries: another node is never tagged.
bool tlIsTagged(CSection* window, tcNode* node);
void tlTag(CSection* window, tcNode* node, bool tag);
// Filters of a section window. The window takes over a filter the script
// made (a filter the program holds is refused) and applies it.
class tcFilter;
void tlAddAndApplyUserFilter(lua_State* L, CSection* window, tcFilter* filter, int lo);
// Applies one of the window's conditions (refused for any other filter).
void tlApplyWindowFilter(lua_State* L, CSection* window, tcFilter* filter);
// Ticks (or unticks) one of the window's conditions for inclusion or
// exclusion, as the filter pane does; ApplyFilter applies the ticked ones.
void tlSelectFilterCondition(lua_State* L, CSection* window, tcFilter* filter, bool include, bool select);
// How the ticked conditions combine (each 0..3: none, any, all, all on one
// node), as the filter pane's mode choices set it.
void tlSetFilterModes(CSection* window, int include, int exclude);
// Idle rounds for that many milliseconds; 2^31 ms and more (a negative
// count the script passed) run none, logged.
void tlFakeIdleProcessMessageLoop(uint32_t milliseconds);
// The zoom step as a factor (1 at 100 %).
float tlGetZoomFactor();
// The bitmap of that number; numbers outside the list give the null bitmap
// (logged).
class wxBitmap;
wxBitmap tlGetBitmap(int number);
