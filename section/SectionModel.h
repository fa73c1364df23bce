#pragma once
// The model of one section window: what the window shows, in one place, and
// the notices its parts follow. It owns the window's concerns, each a class
// of its own with its own notices:
//
// - the rows and their order (List(): the entry list's rows, built, listed
//   again, removed in bulk, indexed by the sort-by attribute;
//   section/SectionList.h),
// - the selection (Selection(): the row the list shows as selected, the
//   selected entry with its load state and the selected node;
//   section/SectionSelection.h),
// - the marks (Marks(): tags, check-outs since the last save, snapshots;
//   section/SectionMarks.h),
// - the filter applied to the rows (Filtering(); section/SectionFiltering.h),
// - the window's settings kept per data source (Settings(): the format, the
//   search flags, the preview's limits; section/SectionWindowSettings.h).
//
// Every change is an intent of the concern it changes, which tells its own
// notice (a tcSignal); no concern hands out its state to change. A part
// reads and subscribes to the concerns it uses; the model itself keeps what
// the window is of (document, section, window) and the changes that reach
// across concerns (an entry changed or leaving, the views stale).
//
// The model follows the document's events that change its rows and its
// selection itself (section/SectionFollower.h) from FollowDocument() to
// StopFollowing(). Headless: it runs and is tested without a display.
#include <functional>
#include <utility>
#include <vector>

#include "fendcore/misc/Signal.h"
#include "section/SectionFiltering.h"
#include "section/SectionFollower.h"
#include "section/SectionList.h"
#include "section/SectionMarks.h"
#include "section/SectionSelection.h"
#include "section/SectionWindowSettings.h"

class tcAttribute;
class tcDocument;
class tcEntry;
class tcLanguage;
class tcNode;
class tcSection;

// The views of a window that a change can leave stale (Stale below).
enum teSectionView {
  kViewTree = 1,        // the entry tree
  kViewReferences = 2,  // the bilingual references and linked views
  kViewPanes = 4,       // the attribute panes
  kViewPreview = 8,     // the preview
  kViewList = 16,       // the entry list's rows (drawn again at idle time)
  kViewAll = 31
};

// Tells whether a sender of the document's events is one of the window's own
// editors.
using tOwnEditorTest = std::function<bool(const void*)>;

class tcSectionModel {
 public:
  // windowNode: the section, or the document root of a TMX, XLIFF or XML
  // document (a window of no section). slots: where the selection is
  // published (tcSectionSelection), none unless the window hands them.
  tcSectionModel(tcDocument* doc, tcNode* windowNode, std::vector<tcSection>* slots = nullptr);
  ~tcSectionModel();
  tcSectionModel(const tcSectionModel&) = delete;
  tcSectionModel& operator=(const tcSectionModel&) = delete;

  // ------------------------------------------------------------ what is shown
  tcDocument* Document() const { return m_pDoc; }
  tcNode* WindowNode() const { return m_pNode; }
  bool IsSection() const { return m_bSection; }
  // The section, null for a window of no section.
  tcLanguage* Section() const;
  // The section's index in the document (0 for the document root).
  int SectionIndex() const;
  // Rows are nodes in document order (TMX, XLIFF, XML).
  bool NodeRows() const;
  bool IsTermbase() const { return m_bTermbase; }
  // The node belongs to the window's section.
  bool InThisSection(const tcNode* node) const;
  // The document is locked for writing (a save or a server's update runs).
  bool Locked() const;
  // The window that owns the model: what it sends in the document's events
  // is its own (set once by the window).
  void SetWindow(const void* window) { m_pWindow = window; }
  const void* Window() const { return m_pWindow; }
  // Senders that are the window's own editors (its panes' fields): their
  // entry changes list the entry again and nothing more.
  void SetOwnEditorTest(tOwnEditorTest test) { m_OwnEditor = std::move(test); }
  bool IsOwnEditor(const void* sender) const { return m_OwnEditor && m_OwnEditor(sender); }

  // ------------------------------------------------------------ concerns
  // The rows of the entry list and their order.
  tcSectionList& List() { return m_List; }
  const tcSectionList& List() const { return m_List; }
  // The shown row, the selected entry and node.
  tcSectionSelection& Selection() { return m_Selection; }
  const tcSectionSelection& Selection() const { return m_Selection; }
  // The marks: tags, check-outs since the last save, snapshots.
  tcSectionMarks& Marks() { return m_Marks; }
  const tcSectionMarks& Marks() const { return m_Marks; }
  // The window's settings kept per data source: the format, the search
  // flags, the preview's limits.
  tcSectionWindowSettings& Settings() { return m_Settings; }
  const tcSectionWindowSettings& Settings() const { return m_Settings; }
  // The filter applied to the section's rows.
  tcSectionFiltering& Filtering() { return m_Filtering; }
  const tcSectionFiltering& Filtering() const { return m_Filtering; }

  // ------------------------------------------------------------ changes across concerns
  // The views named (teSectionView bits) show what they show again.
  void Refresh(int views) { Stale.Emit(views); }
  // The selected entry changed through the window: marked changed, its
  // rows, the preview, the document.
  void SelectedEntryHasChanged(bool content);
  // The selected node was deleted through the window: no node is
  // selected, the entry is marked changed.
  void SelectedNodeDeleted();
  // An entry changed through the window (find and replace, compare): marked
  // changed, its rows, the views that show it, the document.
  void EntryChangedHere(tcEntry* entry, bool content);
  // A value of node (inside entry) was edited in the window and the
  // document told: the views that show it follow (ValueChanged).
  void ValueEdited(tcEntry* entry, tcNode* node, tcAttribute* attribute) { ValueChanged.Emit(entry, node, attribute); }
  // A refused edit (status 2: the entry changed elsewhere and was read
  // again): the selected entry is shown again, and its rows.
  void AfterRefusedEdit(tcEntry* entry, int status);
  // An entry of the section changed elsewhere (another window, a script,
  // the server): its rows, then the views that show it (EntryChanged).
  void EntryChangedElsewhere(tcEntry* entry);
  // The entry is about to leave the window (deleted, moved): its marks go
  // and the views let go of it (EntryLeaving).
  void EntryLeaves(tcEntry* entry);
  // A moved entry goes as a deleted one would: rows, marks, selection.
  void ForgetMovedEntry(tcEntry* entry);

  // ------------------------------------------------------------ following
  // The document's events and the check-out notices that change the rows
  // and the selection (see the top).
  void FollowDocument() { m_Follower.Start(); }
  void StopFollowing() { m_Follower.Stop(); }
  // The idle pass: the entries waiting for their content, the reselections
  // left to it and the reference cache.
  void DoIdleWork();

  // ------------------------------------------------------------ notices
  // The entry is about to leave the window (deleted, moved).
  tcSignal<tcEntry*> EntryLeaving;
  // The entry changed elsewhere (another window, a script, the server):
  // the views that show it follow.
  tcSignal<tcEntry*> EntryChanged;
  // A value of the node (in the entry) was edited in this window.
  tcSignal<tcEntry*, tcNode*, tcAttribute*> ValueChanged;
  // The views named (teSectionView bits) must show what they show again.
  tcSignal<int> Stale;

 private:
  tcDocument* m_pDoc = nullptr;
  tcNode* m_pNode = nullptr;
  bool m_bSection = false;
  bool m_bTermbase = false;
  const void* m_pWindow = nullptr;
  tOwnEditorTest m_OwnEditor;

  tcSectionWindowSettings m_Settings;
  tcSectionFiltering m_Filtering;
  tcSectionList m_List;
  tcSectionSelection m_Selection;
  tcSectionMarks m_Marks;
  tcSectionFollower m_Follower;
};
