#pragma once
// The main window's set-up of a document that has just been loaded or
// created, step by step, each usable on its own.
#include <string>
#include <vector>

#include "common/Reporters.h"

class tcDocument;

// Sets "Document" "Type" when it is empty: "Terminology" when the document
// has the term-language special type or its first element is named
// "Termbase" or "TermBase", else "Plov". True when it set the type.
bool tRepairDocumentType(tcDocument* doc);

// For a "Terminology" document: creates the term-language and term special
// types when missing and, for each one created, fills it from every
// ordinary element that has a "Term" attribute (one warning line per
// element and type). Returns the warning lines written.
std::vector<std::wstring> tRepairTermbaseSpecials(tcDocument* doc);

// Declares the document properties every document gets (the dictionary
// ones only for "Plov" documents); online publishing's own come between the
// first and the second group.
void tDeclareDocumentProperties(tcDocument* doc);

// Elements of documents from before explicit directions: an element with
// inherited direction and at least one attribute, all of them right-to-left,
// becomes right-to-left; the user is told which, in one message. Returns the
// elements changed.
int tRepairLegacyDirections(tcDocument* doc, tiReportMessages& to);

// The core consistency checks of the tree; problems are told as a warning,
// as found and not repaired. Returns the number found.
int tRunDocumentChecks(tcDocument* doc, tiReportMessages& to);
// Repairs of the style sets and label sets, logged (routine: nothing for the
// user); they leave the document as unchanged as it was, and mark the style
// sets for the next save only for a user who may store styles. Returns the
// number of repairs.
int tRepairStylesAndLabelSets(tcDocument* doc);

// The section element's "SearchScript" (ID 9000) and "ClickScript" (ID 9001)
// attributes, added when missing (without marking the document changed).
void tAddSectionScriptAttributes(tcDocument* doc);
