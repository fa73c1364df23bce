#pragma once
// Modification requests: before any code changes a node it asks here. The
// request checks the current user's right to edit entries and then asks
// the document's check-out controller (which, in a multi-user document,
// checks the entry out through the IO that keeps the document). Only a
// true answer lets the caller change the node. A document no IO keeps (one
// all in memory) is not asked about: every request succeeds.
//
// The editing protocol: request -> change the node -> tcEntry::SetChanged
// and mark the document dirty -> Evt_EntryChanged -> tNodeModified; after a
// headword change also tLemmaSignHasChanged.
#include <cstdint>
#include <string>
#include <vector>

#include "fendcore/model/Checkout.h"

class tcDocument;
class tcIO;
class tcNode;
class tcEntry;


// Whether the current user may edit entries of the document: refused for
// XLIFF, TMX and generic XML documents; allowed for everyone when user
// management is off or no users are active; otherwise the logged-on user's
// privilege (no user logged on: refused).
bool tMayEditEntries(const tcDocument* doc);
// Whether the current user may change a TMX or XLIFF file's entries by
// bringing units across whole (a comparison's unit actions), whose texts
// the windows do not edit: as tMayEditEntries, the file's format aside.
bool tMayChangeUnits(const tcDocument* doc);

// For a node of the document.
bool tRequestModifyHelper(tcDocument* doc, tcNode* node, teChangedStatus& changed, int flag, void* parentWindow,
                          void* extra);
bool tRequestModifyNoOut(tcDocument* doc, tcNode* node, int flag, void* parentWindow, void* extra);
// For a node of its own document.
bool tRequestModify(tcNode* node, teChangedStatus& changed, int flag, void* parentWindow);
bool tRequestModify(tcNode* node, int flag, void* parentWindow);

// The entry as the user reads its name in a message: a termbase's concept
// by its first term, any other entry by its headword, of the fields the
// user at work may see (where he may see neither, by its id in brackets,
// "(100)"); plain text.
std::wstring tEntryNameForUser(const tcEntry* entry);
// Names of entries as a message lists them: the first twenty joined by
// ", ", then "(and 5 more)" for the rest and the unnamed ones.
std::wstring tEntryNamesListed(const std::vector<std::wstring>& names, size_t unnamed = 0);
// Who holds the entry so that it can't be changed here: a client of this
// program's document server ("anna (through the document server)") or the
// holder of its check-out ("anna", "anna (in another session)"); empty
// when nobody else does.
std::wstring tEntryHeldBy(const tcDocument* doc, tcIO* io, const tcEntry* entry);
// The holder of a check-out that is this user's own in another session, as
// the user reads it ("anna (in another session)", in the catalogue's words).
std::wstring tHolderInAnotherSession(const std::wstring& name);
// What the user is told of an entry someone else holds: "“bank” is checked
// out by anna since 2026-12-28 10:00, who may be changing it: ..." (since:
// seconds since 1970; 0 unknown, left out).
std::wstring tHeldByText(const tcEntry* entry, const std::wstring& holder, int64_t since);
// The time of a check-out as those texts name it, in this computer's time
// ("2026-12-28 10:00"; since: seconds since 1970, > 0).
std::wstring tCheckoutTimeText(int64_t since);
// tHeldByText of the entry when someone else holds it (tEntryHeldBy
// through the document's IO, the time of the check-out where known); empty
// when nobody else does.
std::wstring tEntryHeldByText(const tcDocument* doc, const tcEntry* entry);
// tRequestModify for an edit the user makes in a window. An entry found
// changed by someone else is read again; an edit of the entry itself is
// then granted without a second question (the user goes on in the entry as
// now stored; changed says so), an edit of a node inside it is refused (the
// node went with the stale copy). A refusal because
// someone else holds the entry tells the user who (and since when), once
// for that hold, through the IO's reporter; heldBy (when given) receives
// the holder, empty for any other refusal. flag 1: the entry is checked
// out without asking first (an action the user chose on the entry as a
// whole, as a deletion is).
bool tRequestModifyByUser(tcNode* node, teChangedStatus& changed, void* parentWindow, std::wstring* heldBy = nullptr,
                          int flag = 0);
// tRequestModifyByUser (flag 1) of a TMX or XLIFF file's entry that units
// are brought into, or deleted from, whole: judged by tMayChangeUnits.
bool tRequestUnitsChangeByUser(tcEntry* entry);
// Asks once for each entry that holds one of the nodes before a change that
// touches them all: false at the first refusal (the caller then changes
// nothing). refused (when given) receives the entry refused.
bool tRequestModifyEntriesOf(tcDocument* doc, const std::vector<tcNode*>& nodes, tcEntry** refused = nullptr);

// After an entry's headword changed: the section re-sorts it and renumbers
// the homonyms of its old and new headword (those renumbered are checked
// out and marked changed, so a save keeps their numbers); the open section
// window moves it in its list.
void tLemmaSignHasChanged(tcEntry* entry, bool quiet);

// Gives an entry a stored headword and homonym number and moves it to its
// place in its section among its homonyms, whose numbers stay as they are
// (the numbers come from where the entry was stored); tells no window.
// False when the entry had both already.
bool tPlaceByStoredHeader(tcEntry* entry, const std::wstring& text, int number);
// Moves an entry whose headword or homonym number changed to its sorted
// place in its section (the others keep their numbers); tells no window.
void tMoveToSortedPlace(tcEntry* entry);
// A termbase concept whose headword was kept as its first term (headword,
// read before an edit) follows that term after the edit, as the importers
// store a concept: it takes the new first term with the term's next
// homonym number (0 where the term heads no other entry, whose numbers
// stay, as another user may hold them) and moves to its place. Nothing
// where the headword is no longer the one read (its user changed it), or
// the first term is none or the same. Tells no window; true when it
// followed.
bool tHeadwordFollowsFirstTerm(tcEntry* entry, const std::wstring& headword);
// A termbase concept's headword as an edit finds it. The headword follows
// the concept's first term (in the order of its term lines) while it is
// kept as that term, as an import stores it; one the user set apart from
// the term stays his, whatever the edit changes.
struct tsConceptHeadword {
  std::wstring headword;
  bool keptAsFirstTerm = false;
};
// Read before the edit.
tsConceptHeadword tConceptHeadwordOf(const tcEntry* entry);
// After an edit of the concept (the attributes pane, the XML editor, a
// Replace, a script, the re-parse of entries): a headword kept as the first
// term (before) takes the first term the edit left. True when the headword
// changed; the caller then calls tLemmaSignHasChanged. Nothing in other
// documents, where the edit changed the headword itself, where the first
// term is none or the same, or where the user at work may not edit the
// headword (it stays as stored).
bool tSyncConceptHeadword(const tcDocument* doc, tcEntry* entry, const tsConceptHeadword& before);
// The same, with the windows told (tLemmaSignHasChanged) when it changed.
bool tConceptHeadwordFollows(const tcDocument* doc, tcEntry* entry, const tsConceptHeadword& before);
// Whether the entry's headword is kept as its first term (as the importers
// store a termbase's concept): the headword then follows that term.
bool tHeadwordIsFirstTerm(const tcEntry* entry);

// Where an entry stood before a stored form of it (a record another
// session or program sent) was read into it.
struct tsStoredPlace {
  std::wstring headword;
  int number = 0;
  bool headwordIsFirstTerm = false;
};
tsStoredPlace tStoredPlaceOf(const tcEntry* entry);
// After the read: a termbase concept whose headword was kept as its first
// term follows that term (tHeadwordFollowsFirstTerm; a termbase's entry
// record carries no headword), and an entry whose headword or number
// changed moves to its sorted place in its section. Tells no window; true
// when the entry moved.
bool tTakeStoredPlace(tcEntry* entry, const tsStoredPlace& before);
