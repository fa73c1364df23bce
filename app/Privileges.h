#pragma once
// The current user's privileges in a document, as the menus, toolbars and
// commands ask for them. Every question is answered true when the
// document's user management is off or it has no active users; otherwise
// the logged-on user must hold the privilege (no one logged on: false).
// A null document stands for the current document; without any document
// the answer is false.
class tcDocument;

bool tUserHasPrivilege(int privilege, const tcDocument* doc = nullptr);
// Privileges 300, 301 and 302; false as well for XLIFF, TMX and generic
// XML documents, which are not edited entry by entry.
bool tCanAddEntries(const tcDocument* doc);
bool tCanEditEntries(const tcDocument* doc);
bool tCanDeleteEntries(const tcDocument* doc);
// Privilege 400.
bool tCanExport(const tcDocument* doc);
// Privilege 100.
bool tCanEditDTD(const tcDocument* doc);
