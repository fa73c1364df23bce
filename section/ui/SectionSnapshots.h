#pragma once
// The snapshot and restore part of a section window: the entries' "original
// version" snapshots (taken, paused, loaded, compared, navigated) and the
// restore of the selected entry from its stored state, Edit > Restore's
// state (SectionSnapshots.cpp). The store is the model's (the list and the
// preview show which entries have one); the part takes an entry's snapshot
// before its first change.
#include <memory>
#include <string>

#include <wx/timer.h>
#include <wx/weakref.h>

#include "section/ui/SectionPart.h"

class wxFrame;
class tcEntry;
class tcSnapshots;
class tiReporter;
class CEntryEditPart;
class CQuickFilterPart;
class CPreviewPart;

class CSnapshotPart : public CSectionPart {
 public:
  // preview: renders the entries compared and shows their snapshots;
  // filters: shows the entries that differ; entryEdit: what a restore
  // changes of the entries.
  CSnapshotPart(CSection& host, CPreviewPart& preview, CQuickFilterPart& filters, CEntryEditPart& entryEdit);
  ~CSnapshotPart() override;

  // The window follows the check-out notices of its document (the model
  // does, and the part for the snapshot before an entry's first change).
  void StartCheckoutNotices();
  void StopCheckoutNotices();
  // Takes the entry's snapshot (unless paused); the preview and list show it.
  void CreateSnapshotOfEntry(tcEntry* entry);
  // Selects the first (next) row whose entry has a snapshot; false for none.
  bool SelectFirstWithSnapshot();
  bool SelectNextWithSnapshot();
  // Pauses (resumes) taking snapshots; a small notice says which for two
  // seconds and closes itself, the window answering meanwhile.
  void TogglePauseSnapshots();
  void SnapshotSettings();
  // Shows the differences of the selected entry to its snapshot.
  void DiffOriginal();
  // Reads snapshots from a file the user chooses; refused, the user told
  // why through the reporter, where the document hides a field from him
  // (tSnapshotFileRefusal).
  void LoadSnapshots(tiReporter& reporter);
  // Shows the entries whose text differs from their snapshot.
  void QuickFilterTextDiffs();
  // The page the last DiffOriginal showed, and its title (empty: it found
  // no snapshot).
  const std::string& GetLastDiffPage() const { return m_sLastDiffPage; }
  const std::wstring& GetLastDiffTitle() const { return m_sLastDiffTitle; }

  // The current document's IO can restore entries (as Edit > Restore asks).
  bool CanRestoreEntries() const;
  // Replaces the selected (changed, not new) entry by its stored state.
  // Whether the entry was restored (false: the user declined the question,
  // or the restore failed and told why).
  bool LemmaRestore();

 private:
  static void CheckoutPreChange(tcEntry* entry, void* owner);
  void ClosePauseNotice();
  CPreviewPart& m_Preview;
  CQuickFilterPart& m_Filters;
  CEntryEditPart& m_EntryEdit;
  std::string m_sLastDiffPage;
  std::wstring m_sLastDiffTitle;
  // The pause notice while it shows (gone with its window should that
  // close first), and the timer that closes it.
  wxWeakRef<wxFrame> m_pPauseNotice;
  wxTimer m_PauseNoticeTimer;
};
