#pragma once
// The users' field rights in a document, as the attribute pane applies them
// to the user at work: a field is shown with the right to see it, and
// edited only when shown and with the right to edit it. Every route that
// reads or changes a field for a user (the windows, the filters, the
// searches, the scripts, the saves) asks these.
//
// When the document's user management is off or it has no active users,
// every field may be seen and edited. Otherwise the user at work decides:
// the user manager's acting user (set while the document server applies a
// request), else the logged-on user; with neither the answer is no.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fendcore/model/Query.h"

class tcAttribute;
class tcDocument;
class tcElement;
class tcEntry;
class tcNode;
class tcUser;
struct tsCompareContext;

// Whether the document's user management applies (on, with active users).
bool tUserManagementApplies(const tcDocument* doc);
// The user at work's right (ATTRRIGHT_EDIT, ATTRRIGHT_SHOW) on a field of
// the document.
bool tHasAttrPrivileges(const tcDocument* doc, uint32_t elementID, uint32_t attributeID, int right);
// Whether users' field rights name the field: one a user types (not a
// number or a stamp of who or when the document fills in itself), of an
// element other than the root and the sections.
bool tFieldTakesRights(const tcElement* element, const tcAttribute* attribute);
// What an import keeps of a field to write its file back as it was read (a
// kept-file attribute, tIsKeptFileAttribute) takes the rights of the
// fields it spells (tKeptFileSpelling): hidden where one of them is
// hidden, locked where one is locked, wherever rights are judged. A term's
// markup as written spells its element's term field (its "Term", or the
// term field the structure names for it; where it has none, every field of
// the element), a content as written every field of its element and of
// each element type that may stand inside it, at any depth; the layout an
// import keeps spells none (its own right judges it, as any field's).
// The user's right on a field as every judge of rights asks it: his right
// on the field itself and, for a kept-file attribute, on each field it
// spells.
bool tUserHasFieldRight(const tcUser& user, const tcElement* element, const tcAttribute* attribute, int right);
// The given user's right on a field of the document (false without a user
// when user management applies), as tUserHasFieldRight asks it.
bool tCheckUserAttrPrivilege(const tcUser* user, uint32_t elementID, uint32_t attributeID, int right,
                             const tcDocument* doc);
// Whether the user at work may not see or may not edit the field (one
// that takes rights, tFieldTakesRights): the attributes pane shows it
// read-only or not at all, and no other route changes it.
bool tFieldLockedForUser(const tcDocument* doc, const tcElement* element, const tcAttribute* attribute);
// Whether the user at work may not see the field (one that takes rights):
// the attributes pane leaves it out. On a thread with a field reading
// installed (tSetFieldReading) the reading's user for the document judges
// instead, where it gives one.
bool tFieldHiddenFromUser(const tcDocument* doc, const tcElement* element, const tcAttribute* attribute);
// The judge of hidden fields a query (tQuery) takes for the user at work in
// doc: a field he may not see (tFieldHiddenFromUser) counts as not held, so
// that it reads as no value, as a script's query reads it. Every query run
// for a user (a tool, a search, a sort, a page, a prompt) takes it.
tQueryFieldHidden tQueryHiddenFromUser(const tcDocument* doc);
// Whose field rights judge what a document shows to the work on one thread:
// a script run's reading of its user's rights as the document's store held
// them (lua/), so that every read of the run, whatever road it takes,
// leaves out a field another session hid from him after his log-on, as the
// run's writes are judged.
class tiFieldReading {
 public:
  virtual ~tiFieldReading() = default;
  // The user (as the store held him) whose rights judge doc's fields, and
  // in managed whether the users' rights are asked at all; null where the
  // reading has none for doc (the user at work then, as the copy in memory
  // holds him).
  virtual const tcUser* Reader(const tcDocument* doc, bool& managed) = 0;
};
// The calling thread's field reading (null: none, the user at work judges).
void tSetFieldReading(tiFieldReading* reading);
// The fields of the document's structure the user at work may not see
// (tFieldHiddenFromUser): what a page or a text written for him leaves
// out. None when user management does not apply.
std::vector<const tcAttribute*> tFieldsHiddenFromUser(const tcDocument* doc);
// Whether the text of an error node (the markup kept of what could not be
// read) is hidden where the fields `hidden` names are: its markup may hold
// what such a field hides where the node sits under an element with such a
// field (its parent or any element above it), or where the markup itself
// holds a start tag of an element type with such a field, at any depth (an
// element the structure does not know kept whole with what it holds, the
// rest of a text too deep to read). Where it is, it goes nowhere the fields
// do not go, and a save that comes back without it keeps it. field (when
// given) gets the first such field found (null where none hides it).
bool tErrorTextHiddenBy(const tcNode* error,
                        const std::function<bool(uint32_t elementID, uint32_t attributeID)>& hidden,
                        const tcAttribute** field = nullptr);
// tErrorTextHiddenBy for the fields listed (none: hidden by none).
bool tErrorTextHiddenAmong(const tcNode* error, const std::vector<const tcAttribute*>& fields);
// The fields that count as empty where the user at work compares a node
// of document a with one of document b: those he may not see in either
// (tFieldsHiddenFromUser), each with its namesake in the other document
// (the field of the same element and attribute name, or of the same IDs),
// so that neither side shows him its value. b may be null or a.
std::vector<const tcAttribute*> tFieldsHiddenInComparison(const tcDocument* a, const tcDocument* b);
// Adds tFieldsHiddenInComparison(a, b) to the context's ignored fields: a
// comparison then tells nothing of a field the user may not see.
void tIgnoreHiddenFields(tsCompareContext& ctx, const tcDocument* a, const tcDocument* b);
// An entry's headword and homonym number stand in its header (the entry
// list, a database's entries table), not among its other values, but they
// are fields of the entry's element like any other: every route that reads
// or writes them for a user asks these.
inline constexpr uint32_t kHeadwordAttributeID = 1;
inline constexpr uint32_t kHomNumAttributeID = 6;
// Whether the user at work may not see the field of that ID of the entry's
// own element (tFieldHiddenFromUser); false without an entry or such a
// field.
bool tEntryFieldHiddenFromUser(const tcEntry* entry, uint32_t attributeID);
// Whether the user at work may not see or may not edit it
// (tFieldLockedForUser).
bool tEntryFieldLockedForUser(const tcEntry* entry, uint32_t attributeID);
// The entry's headword and homonym number as the user at work may see
// them: no value (empty, 0) where he may not see the field, nor a
// termbase concept's headword spelled by a term he may not see and by none
// he may (nor one not loaded yet, tHeadwordHiddenBy).
std::wstring tHeadwordShownToUser(const tcEntry* entry);
// Whether a user may not see a field, for a user other than the one at
// work (a session of the document server).
using tFieldHiddenTest = std::function<bool(const tcElement*, const tcAttribute*)>;
// tFirstTermShownToUser for the user whose hidden fields hidden names.
std::wstring tFirstTermNotHidden(const tcEntry* entry, const tFieldHiddenTest& hidden);
// Whether a term of the concept that user may not see spells text, and
// none he may see does. False outside termbases.
bool tATermHiddenSpells(const tcEntry* entry, const std::wstring& text, const tFieldHiddenTest& hidden);
// Whether that user may not see the entry's headword, by the rule of
// tHeadwordShownToUser: its field hidden, or a termbase concept's headword
// spelled by a term he may not see and by none he may (the importers keep
// it as the first term; it stays that term's spelling wherever its line
// moves); a concept that holds no line yet (its header alone, not loaded)
// where he may not see some term field, as it cannot tell.
bool tHeadwordHiddenBy(const tcEntry* entry, const tFieldHiddenTest& hidden);
// Whether that user may not see a term field of the termbase (none
// outside termbases).
bool tTermFieldHiddenBy(const tcDocument* doc, const tFieldHiddenTest& hidden);
// The headword a writer that leaves out that user's hidden fields hands
// him the entry with, where he may see its field: the stored one, or
// where he may not see it (tHeadwordHiddenBy: a termbase concept's kept as
// a term he may not see) the concept's first term he may see, else none.
// Where stands is given, it tells whether that is the stored headword.
std::wstring tHeadwordForReader(const tcEntry* entry, const tFieldHiddenTest& hidden, bool* stands = nullptr);
int tHomNumShownToUser(const tcEntry* entry);
// Whether the user at work may not see the node's value of the field: the
// field is hidden from him (tFieldHiddenFromUser), or it is an entry's
// headword he may not see (tHeadwordShownToUser: a termbase concept's
// kept as a term he may not see). Every road that shows or hands out a
// value by its field asks this.
bool tNodeValueHiddenFromUser(const tcNode* node, const tcAttribute* attribute);
// Whether a lookup by headword that found the entry found it by a headword
// the user at work may see (tHeadwordShownToUser; an entry without a
// headword hides none): a match by one he may not see is no match for him,
// or its finding would tell him the headword.
bool tFoundByHeadwordShownToUser(const tcEntry* entry);
// The entry's headword as a label for the user at work: the one he may
// see (tHeadwordShownToUser), else, where he may not see it, its id in
// brackets, "(102)"; an entry without a headword has an empty label.
std::wstring tHeadwordLabelForUser(const tcEntry* entry);
