#pragma once
// The privileges of the user at work in a document, as menus, toolbars,
// commands and the document server ask for them.
//
// The document asked about is the one passed in, or the current document
// when none is passed; without any document the answer is false. When the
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

bool tUserHasPrivilege(int privilege, const tcDocument* doc = nullptr);
// Privileges 300, 301 and 302; false as well for an XLIFF, TMX or generic
// XML document passed in, which is not edited entry by entry.
bool tCanAddEntries(const tcDocument* doc = nullptr);
bool tCanEditEntries(const tcDocument* doc = nullptr);
// Why the entries of the document (null: the open one) are not edited, in
// a sentence the read-only fields show once; empty when they may be.
std::wstring tEntryEditsRefusedText(const tcDocument* doc = nullptr);
bool tCanDeleteEntries(const tcDocument* doc = nullptr);
// Privilege 400.
bool tCanExport(const tcDocument* doc = nullptr);
// Privilege 100.
bool tCanEditDTD(const tcDocument* doc = nullptr);
// Whether the given user holds the privilege (false without a user when
// user management applies).
bool tCheckUserPrivilege(const tcUser* user, int privilege, const tcDocument* doc = nullptr);
// The user at work's right (ATTRRIGHT_EDIT, ATTRRIGHT_SHOW) on a field of
// the current document.
bool tHasAttrPrivileges(uint32_t elementID, uint32_t attributeID, int right);
// Whether users' field rights name the field: one a user types (not a
// number or a stamp of who or when the document fills in itself), of an
// element other than the root and the sections.
bool tFieldTakesRights(const tcElement* element, const tcAttribute* attribute);
// The given user's right on a field of the document (false without a user
// when user management applies).
bool tCheckUserAttrPrivilege(const tcUser* user, uint32_t elementID, uint32_t attributeID, int right,
                             const tcDocument* doc = nullptr);
