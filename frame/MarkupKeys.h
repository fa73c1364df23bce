#pragma once
// The markup shortcut keys the main window installs: the default table
// (no document) when the window is built, a document's own table while the
// document is open; and the built-in preset of one outside dictionary,
// recognised by its title, which brings its own automatic sorting and
// markup keys.
#include <string>
#include <vector>

class tcDocument;

// Replaces the default table (no document) by Ctrl+B, Ctrl+I and Ctrl+U
// (and the control codes 2, 9 and 21) giving "%b", "%i" and "%u" pairs.
void tInstallDefaultMarkupKeys();
// Drops the document's own table, if any.
void tRemoveDocumentMarkupKeys(const tcDocument* doc);

// The titles of the outside dictionaries that get the built-in preset, and
// whose documents get their duplicate node IDs repaired before each save.
const std::vector<std::wstring>& tOutsideDictionaryTitles();
// True when the document's title is one of those titles.
bool tIsOutsideDictionary(const tcDocument* doc);
// The preset's markup keys (Ctrl+B, Ctrl+I, Ctrl+K; Ctrl+Shift+O, R, N, H)
// as the document's table, unless the document has one already. True when
// stored.
bool tAddOutsideDictionaryMarkupKeys(const tcDocument* doc);
// For a document of the preset: automatic sorting of the preset's element
// type by its fields (those the structure has) under the first section's
// sort, and the markup keys. False for any other document.
bool tApplyOutsideDictionaryPreset(tcDocument* doc);
