#pragma once
// The filter element actions of the filter pane's advanced menu: what runs
// on every node the ticked conditions match, with the privilege it needs and
// whether the nodes of all entries are collected (and confirmed) first or
// the action runs entry by entry. Also the "More filters" list.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class tcAttribute;
class tcDocument;
class tcEntry;
class tcFilter;
class tiFilterWindow;
class wxWindow;

struct tsFilterElementAction {
  const char* labelKey = "";  // the catalogue key of its menu text
  std::wstring Label() const;
  unsigned nPrivilege = 0;
  std::function<bool(tcDocument*)> fnInit;  // may be null; false stops
  // The action on a list of node IDs (the list may be changed), with the
  // entry selected in the window it runs from (null: none), whose events
  // a batch over entries does not hold back (the window sees its own
  // nodes go).
  std::function<void(tcDocument*, std::vector<uint32_t>&, tcEntry* selected)> fnAction;
  std::function<void()> fnCleanup;  // may be null
  bool bCollectAll = true;
};

// The ten actions, in menu order.
const std::vector<tsFilterElementAction>& tFilterElementActions();

// What the actions and the "More filters" entries need of a document window.
class tiFilterWindow {
 public:
  virtual ~tiFilterWindow() = default;
  // Takes the filter into the window's user filters and applies it.
  virtual void AddAndApplyUserFilter(tcFilter* filter) = 0;
};

struct tsSpecialFilter {
  const char* labelKey;  // the catalogue key of its menu text
  std::function<bool(tcDocument*, tiFilterWindow*)> fnCreate;  // may be null
  std::wstring Label() const;
};
// The two depth filters, in menu order.
const std::vector<tsSpecialFilter>& tSpecialFilters();

// The outcome of running action row on the entries of a section.
enum teFilterActionRun {
  FILTERACTION_DONE,
  FILTERACTION_NO_PRIVILEGE,
  FILTERACTION_STOPPED,      // init refused, or the entries could not be loaded
  FILTERACTION_NO_MATCHES,   // a collect-all action found nothing
  FILTERACTION_NOT_CONFIRMED
};
// Runs the row: checks the current user's privilege, init, loads every
// entry of the section, collects the matches of filter over the section's
// entries (in section order), asks the user to go on (collect-all rows;
// without user interaction it goes on) and acts, cleanup. selected is the
// entry selected in the window that runs the row (null: none); parent is
// the question's window.
teFilterActionRun tRunFilterElementAction(const tsFilterElementAction& row, tcDocument* doc, class tcLanguage* section,
                                          tcFilter* filter, tcEntry* selected, wxWindow* parent = nullptr);

// The "incomplete" marker of entries: attribute 8 of element type 4, or null.
tcAttribute* FindIncompleteAttributeHelper(tcDocument* doc);
