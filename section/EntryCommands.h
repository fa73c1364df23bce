#pragma once
// The section window's entry commands without the window: creating entries
// from the new-entry text (one per line; a termbase line's columns go into
// the term fields), duplicating the selected entry, the insertion step
// that numbers homonyms and checks out the entries it renumbers, restoring
// an entry from its stored state with the references to it, the rows the
// navigation commands move to, and the text a web search looks up. The
// window keeps its list up to date through the view interfaces below;
// questions go through tMessages(). GUI thread only.
#include <functional>
#include <string>
#include <vector>

#include "common/ElementCreation.h"
#include "fendcore/dtd/DTD.h"

class tcAttribute;
class tcDocument;
class tcEntry;
class tcIO;
class tcLanguage;

// ---------------------------------------------------------------- new entries

// The lines of the new-entry text: "\r\n", "\n\r", "\n" and "\r" end a
// line; empty lines are dropped.
std::vector<std::wstring> tSplitNewEntryLines(const std::wstring& text);
// The usage event for creating n entries ("" for none).
std::string tNewEntryUsageEvent(int n);
// The question asked before creating n entries (six or more).
std::wstring tNewEntryConfirmText(int n);

struct tsNewEntriesRequest {
  tcDocument* doc = nullptr;
  tcLanguage* section = nullptr;
  // The text: one entry per line.
  std::wstring text;
  // The term field chosen in a termbase (columns go to term fields); null
  // for a dictionary.
  const tcAttribute* termField = nullptr;
  bool preserveEmptyColumns = true;
  bool noUserInteraction = false;
};

// Creates one entry per line of the text, in order, each marked changed
// and new and inserted into the section; inserted() then runs for it (the
// window's insertion step). Six lines or more are confirmed first (not
// without user interaction). Returns the number of entries created.
int tCreateNewEntries(const tsNewEntriesRequest& request, const std::function<void(tcEntry*)>& inserted);

// ---------------------------------------------------------------- insertion

// What inserting a new entry asks of the window it runs for. Each does
// nothing unless the window overrides it.
class tiInsertLemmaView {
 public:
  virtual ~tiInsertLemmaView() = default;
  // The entry's rows go into the list at their sorted places.
  virtual void InsertRows(tcEntry*) {}
  // An entry's rows show its new state.
  virtual void RefreshRow(tcEntry*) {}
  // The new entry becomes the selected one.
  virtual void Select(tcEntry*) {}
};

// After a new entry went into its section: the document is dirty, the
// entry's homonyms are numbered (the other renumbered entries are checked
// out and marked changed, so that the save stores their numbers; one found
// changed elsewhere numbers them again, any other refusal is reported),
// its rows are inserted and it is selected, unless another user deleted it
// meanwhile.
void tInsertNewLemma(tcDocument* doc, tcEntry* entry, bool noUserInteraction, tiInsertLemmaView& view);

// A copy of the entry's whole tree, inserted into the section, marked
// changed and new, and (unless told not to) incomplete. Null without an
// entry or section.
tcEntry* tDuplicateEntry(tcDocument* doc, tcLanguage* section, tcEntry* entry, bool incomplete = true);

// ---------------------------------------------------------------- restore

// What restoring an entry asks of the window it runs for. Each does
// nothing unless the window overrides it.
class tiRestoreView {
 public:
  virtual ~tiRestoreView() = default;
  // The window lets go of the selection before the IO replaces the entry.
  virtual void ClearSelection() {}
  // Restored in place: the headword may have changed.
  virtual void LemmaSignChanged(tcEntry*) {}
  virtual void Select(tcEntry* entry, bool force) {}
  // Restored as a new node: the old entry is deleted silently; then the
  // new one goes through the insertion step.
  virtual void DeleteSilently(tcEntry*) {}
  virtual void InsertNewLemma(tcEntry*) {}
};

// Replaces a changed (not new) entry by its stored state from the IO, puts
// back the references to it (to the entry, and to each of its senses that
// the stored state still has) and drops its references to entries or
// senses that no longer exist. Returns the restored entry, or null when
// nothing was restored.
tcEntry* tRestoreEntry(tcIO* io, tcLanguage* section, tcEntry* entry, bool noUserInteraction,
                       tiRestoreView& view);


// ---------------------------------------------------------------- navigation

enum teEntryNavigation { tNavFirst, tNavPrevious, tNavNext, tNavLast };
// The row a navigation command moves to, or -1 when it does nothing.
// selectedRow is the list's selected row (-1 for none), currentRow the
// window's current row.
int tEntryNavigationTarget(teEntryNavigation where, int rowCount, int selectedRow, int currentRow);

// The text a web search looks up for a row's value: entities expanded with
// the document's structure, markup stripped.
std::wstring tWebSearchTextOfValue(const tcDTD* dtd, const std::wstring& value);
