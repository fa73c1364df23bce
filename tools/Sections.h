#pragma once
// Adding, editing, deleting and reordering the sections of a document, and
// the rows of the section editor's list. The operations act on the document
// and section they are handed (the window's that chose the tool, the
// editor's row), tell the main window's windows of doc to follow (tToolHost)
// and report refusals in messages.
#include <string>
#include <vector>

class tcDocument;

// One row of the section editor's list.
struct tsSectionRow {
  std::wstring number;  // 1-based
  std::wstring name;    // "(error)" when the document gives no section
  std::wstring lang;    // xml:lang
  std::wstring id;      // the section node's ID
};
std::vector<tsSectionRow> tSectionRows(const tcDocument* doc);

class tcLanguage;

// Adds a section to doc; renames, or deletes, the section of doc (null, or
// a section of another document: the user is told "No selected section").
// True when the document changed; false when it did not: a check refused
// it (the user is told why, before any warning of what the operation does),
// a question or the form was declined, the edit's form was confirmed as it
// stood.
bool tAddSection(tcDocument* doc);
bool tEditSection(tcDocument* doc, tcLanguage* section);
bool tDeleteSection(tcDocument* doc, tcLanguage* section);
// Whether those operations take doc as a document, whoever asks: one with
// sections of its own, not a TMX, XLIFF or other XML document, and not
// stored in an ODBC database (the checks they refuse it by, the user's
// privilege aside). Deleting needs a second section besides.
bool tSectionsEditableIn(const tcDocument* doc);
bool tSectionDeletableIn(const tcDocument* doc);

// The section editor's commands ("Edit", "MoveUp", "MoveDown", "Delete",
// "Add") for the document with the list's selected row (-1 for none): Edit
// and Delete act on that row's section. The
// privilege check comes first, then the database check. Returns the row to
// select afterwards (-1: keep the selection).
int tSectionEditorCommand(tcDocument* doc, const std::wstring& command, int selectedRow);
// Why none of the section editor's commands may run on doc, in a sentence
// for the user (empty: they may): the user lacks the structure-edit
// privilege, or, that aside, the document is stored in an ODBC database.
std::wstring tSectionEditorRefusal(const tcDocument* doc);
// Whether the command has something to act on with the list's selected
// row, the refusal aside: moving up a row below the first, moving down one
// above the last, deleting a section of a document that has more than one;
// none for a TMX, XLIFF or other XML document.
bool tSectionEditorCommandApplies(const tcDocument* doc, const std::wstring& command, int selectedRow);
