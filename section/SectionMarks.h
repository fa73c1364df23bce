#pragma once
// The marks of one section window: what its rows and its preview show beside
// the entries' texts. The tags, the entries checked out by this user since
// the last save, and the entries' snapshots (their pages as they were, the
// "Original" that Edit > Restore and the preview compare with). Each change
// is an intent that tells MarksChanged; nothing hands out a mark to change.
// Part of the section window's model (section/SectionModel.h), which owns
// it; headless.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/EntrySets.h"
#include "fendcore/misc/Signal.h"

class tcDocument;
class tcEntry;
class tcSnapshots;

// What a marks notice is about.
enum class teSectionMark { Tags, CheckOut, Snapshot, Saved };

class tcSectionMarks {
 public:
  tcSectionMarks();
  ~tcSectionMarks();
  tcSectionMarks(const tcSectionMarks&) = delete;
  tcSectionMarks& operator=(const tcSectionMarks&) = delete;

  // ------------------------------------------------------------ tags
  const tcTagSet& TagSet() const { return m_Tags; }
  bool IsTagged(const tcEntry* entry) const { return m_Tags.IsTagged(entry); }
  size_t NumTagged() const { return m_Tags.GetNumTagged(); }
  void Tag(const tcEntry* entry);
  void Untag(const tcEntry* entry);
  void TagAll(const std::vector<tcEntry*>& entries);
  void UntagAll(const std::vector<tcEntry*>& entries);
  void ClearTags();
  // Any change to the tags (change gets the set); the views show them.
  void ChangeTags(const std::function<void(tcTagSet&)>& change);

  // ------------------------------------------------------------ check-outs
  // Entries checked out by this user since the last save.
  const std::set<tcEntry*>& CheckedOut() const { return m_CheckedOut; }
  // The check-out controller told that the entry's status changed.
  void CheckedOutHere(tcEntry* entry);
  // After a save (GUI thread): the check-out marks go, the rows and the
  // preview show the entries saved.
  void DocumentSaved();

  // ------------------------------------------------------------ snapshots
  // Each change below tells the views (Snapshot: of the entry, or null of
  // many).
  const tcSnapshots& Snapshots() const { return *m_pSnapshots; }
  bool SnapshotsPaused() const;
  // Stores the entry's snapshot (its page, UTF-8) as its original, unless
  // taking snapshots is paused (false then).
  bool TakeSnapshot(const tcEntry* entry, const std::string& html);
  // Stores the snapshots of entries by ID (a file read), paused or not.
  void TakeSnapshots(const std::vector<std::pair<uint32_t, std::string>>& snapshots);
  // The entry's snapshot goes (nothing when it has none).
  void ClearSnapshot(const tcEntry* entry);
  // Pauses taking snapshots, or unpauses; true when now paused.
  bool TogglePauseSnapshots();
  // A snapshot is the page of an entry as the user at work saw it: where a
  // field of the document has turned hidden from him since the snapshots
  // were taken (his rights changed, another user logged on), they all go,
  // as any of them may show its value. Called before a snapshot is taken
  // or read, and when the rights change; true when they went.
  bool FollowHiddenFields(const tcDocument* doc);

  // ------------------------------------------------------------ leaving
  // The entry leaves the window (deleted, moved): its tag and check-out
  // mark go with it. Told by the model's EntryLeaving, which follows at
  // once, not as a change of marks: the entry's row is on its way out.
  void ForgetEntry(const tcEntry* entry);

  // ------------------------------------------------------------ notice
  // Marks changed: of one entry, or (null) of many.
  tcSignal<const tcEntry*, teSectionMark> MarksChanged;

 private:
  tcTagSet m_Tags;
  std::set<tcEntry*> m_CheckedOut;
  std::unique_ptr<tcSnapshots> m_pSnapshots;
  // The fields hidden from the user when last followed (element and
  // attribute IDs).
  std::set<std::pair<uint32_t, uint32_t>> m_HiddenFields;
};
