#pragma once
// The parts of a section window's snapshot commands and window steps that
// need no window: the side-by-side difference page, reading a snapshot
// file, the pause counter, finding the next row with a snapshot and the
// neighbour of a window in the list.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class tcDocument;

// The two texts compared: plain text of the HTML, line ends as "\n"; with
// strip, ".", ",", ":", ";" and "≈" removed and one pass of two blanks to one.
std::wstring tSnapshotDiffText(const std::string& html8, bool strip);

struct tsSnapshotDiffPage {
  std::string page;    // UTF-8
  std::wstring title;  // "IDENTICAL" or "Differences"
};
// The difference page over the diff view's files in folder: left the
// snapshot, right the current rendering (both UTF-8 HTML).
tsSnapshotDiffPage tBuildSnapshotDiffPage(const std::wstring& folder, const std::string& snapshotHTML,
                                          const std::string& currentHTML, bool strip);
// The folder of the diff view's files: the library data folder's "Mergely",
// else the one beside the application.
std::wstring tSnapshotDiffFolder();

// The snapshots of a file, one per line: entry ID, TAB, HTML (as UTF-8).
// Lines without an ID are skipped. False when the file cannot be opened.
bool tReadSnapshotFile(const std::wstring& path, std::vector<std::pair<uint32_t, std::string>>& out);

// Why a snapshot file may not be read into a window of doc, for the user
// at work: a snapshot is the page of an entry as he saw it, leaving out
// the fields he may not see, but a file's page (another user's export, an
// older one) does not say which of its texts are a field's, so none is
// read where the document hides a field from him
// (tFieldsHiddenFromUser). Empty where none is hidden.
std::wstring tSnapshotFileRefusal(const tcDocument* doc);

// Steps the pause counter: above 0 it goes down by one, else up by one.
// True when creation is paused afterwards.
bool tTogglePauseCounter(int& counter);

// The first row from start (inclusive) to the last whose entry has a
// snapshot; -1 when none. has(row) answers for one row.
int tFindRowWithSnapshot(int rows, int start, const std::function<bool(int row)>& has);

// The window after (step 1) or before (step -1) index among count, wrapping.
int tNeighbourWindowIndex(int index, int count, int step);
