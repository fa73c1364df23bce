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

class tcAttribute;
class tcDocument;
class tcElement;
class tcUser;

bool tUserHasPrivilege(int privilege, const tcDocument* doc);
// Privileges 300, 301 and 302; false as well for an XLIFF, TMX or generic
// XML document passed in, which is not edited entry by entry.
bool tCanAddEntries(const tcDocument* doc);
bool tCanEditEntries(const tcDocument* doc);
// Why the entries of the document are not edited, in a sentence the
// read-only fields show once; empty when they may be (or without one).
std::wstring tEntryEditsRefusedText(const tcDocument* doc);
bool tCanDeleteEntries(const tcDocument* doc);
// Privilege 400.
bool tCanExport(const tcDocument* doc);
// Privilege 100.
bool tCanEditDTD(const tcDocument* doc);
// Whether the given user holds the privilege (false without a user when
// user management applies).
bool tCheckUserPrivilege(const tcUser* user, int privilege, const tcDocument* doc);
// The user at work's right (ATTRRIGHT_EDIT, ATTRRIGHT_SHOW) on a field of
// the document.
bool tHasAttrPrivileges(const tcDocument* doc, uint32_t elementID, uint32_t attributeID, int right);
// Whether users' field rights name the field: one a user types (not a
// number or a stamp of who or when the document fills in itself), of an
// element other than the root and the sections.
bool tFieldTakesRights(const tcElement* element, const tcAttribute* attribute);
// The given user's right on a field of the document (false without a user
// when user management applies).
bool tCheckUserAttrPrivilege(const tcUser* user, uint32_t elementID, uint32_t attributeID, int right,
                             const tcDocument* doc);
