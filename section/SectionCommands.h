#pragma once
// The section window's commands on its tags and entries, without the
// window: tagging a range of rows, inverting the tags of a section, the
// filter that passes tagged entries, and deleting one entry with its
// check-out request, incoming references, homonym numbers and the core's
// pre-delete event. Questions and messages go through tMessages(); the
// window keeps its own list up to date through tiEntryDeleteView. GUI
// thread only.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fendcore/filter/Filter.h"

class tcDocument;
class tcEntry;
class tcEntryRows;
class tcLanguage;
class tcNode;
class tcTagSet;
struct tcError;

// Tags rows from the nearest tagged row above the selected row (row 0 when
// none is tagged) down to the selected row. Nothing when the selected row is
// outside the list or its entry is tagged already. Returns the number of
// rows tagged.
int tTagRangeToRow(const tcEntryRows& rows, int selectedRow, tcTagSet& tags);

// Every entry of the section that is tagged is untagged and every other one
// tagged. Nothing when the node is not a section.
void tInvertSectionTags(const tcNode* sectionNode, tcTagSet& tags);

// Passes the entries whose IDs are in a window's tag set (the set outlives
// the filter).
class tcFilterTagged : public tcFilter {
 public:
  explicit tcFilterTagged(const tcTagSet* tags = nullptr) : m_pTags(tags) {}
  void SetTags(const tcTagSet* tags) { m_pTags = tags; }
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override { return L"[Tagged entries]"; }
  bool RequiresLoadedEntries() override { return false; }

 private:
  const tcTagSet* m_pTags;
};

// What an entry deletion asks of the window it runs for, as the document
// changes. Each does nothing unless the window overrides it.
class tiEntryDeleteView {
 public:
  virtual ~tiEntryDeleteView() = default;
  // The entry's list rows and recent-entries text show its new state.
  virtual void RefreshRow(tcEntry*) {}
  // The check-out request found the entry changed elsewhere: the window
  // brings its panes up to date when it is the selected entry.
  virtual void ChangedElsewhere(tcEntry*) {}
  // Right before the entry leaves the document: the window drops its rows,
  // recent-entries row and other references to it.
  virtual void RemoveRows(tcEntry*) {}
  // After the entry left the document and was freed.
  virtual void AfterDelete() {}
  // The entry's display text in the confirmation (its headword unless the
  // window shows another).
  virtual std::wstring DisplayText(tcEntry* entry);
};

struct tsEntryDeleteRequest {
  tcDocument* doc = nullptr;
  // The window's section; null when the window shows a document root.
  tcLanguage* section = nullptr;
  tcEntry* entry = nullptr;
  // No confirmation questions.
  bool silent = false;
  // No user interaction at all (also silent; no messages).
  bool noUserInteraction = false;
  // The sender of Evt_EntryPreDelete (the window).
  void* sender = nullptr;
};

// Deletes the entry after its check-out request, the confirmations and the
// removal of incoming references; renumbers its homonyms; triggers
// Evt_EntryPreDelete, lets the window drop its rows, unlinks the entry from
// the document (under the document's write lock) and frees it. False when
// nothing was deleted: XLIFF, TMX and XML documents, a refused request, a
// No (questions are Yes/No, No the default), or an entry that another user
// deleted meanwhile.
bool tEntryDeleteInternal(const tsEntryDeleteRequest& request, tiEntryDeleteView& view);

// The question listing the entries that refer to an entry about to be
// deleted: at most 20 headwords, then "..." and the count.
std::wstring tEntryDeleteReferencedText(const std::vector<tcEntry*>& referrers);

// The row to select after the selected entry's rows were removed: the row
// that was selected, lowered by one for every removed row above it, clamped
// to the list; 0 when nothing was selected; -1 for an empty list.
int tRowAfterDelete(int selectedRow, const std::vector<int>& removedRows, int rowCount);

// The entry IDs a tag-set file lists: per line, leading white space
// skipped, the text before the first tab, when it is a non-zero ID. Empty
// when the file cannot be opened.
std::set<uint32_t> tReadTagsetFile(const std::wstring& path);
// Tags every entry of the section (in section order) whose ID is in ids;
// nothing is untagged. Returns the entries tagged; selectedTagged tells
// whether the selected entry was among them.
int tTagEntriesByID(const tcNode* sectionNode, const std::set<uint32_t>& ids, tcTagSet& tags,
                    const tcEntry* selected = nullptr, bool* selectedTagged = nullptr);

// The real-time filter check of the preview: the filter the tool's ticked
// conditions make is run on the entry, and when the entry passes, one error
// "Filter auto-check condition match" is appended per highlight (its node
// and attribute), or one for the entry when there are none. Nothing when
// the tool has no conditions or there is no entry.
void tRealTimeFilterCheck(tcFilterTool& tool, tcEntry* entry, std::vector<tcError>& errors);

// A filter of the section's entries that keep() accepts, by ID (the quick
// filters of new, modified, checked-out entries and entries with a
// snapshot). The caller owns it. Null when the node is not a section.
tcFilter* tNewEntrySetFilter(const tcNode* sectionNode, const std::function<bool(const tcEntry*)>& keep);
