#pragma once
// Comparing and merging the structures of two documents: the structure
// comparison page, carrying the other document's style sets, lists,
// entities, elements, attributes, child relations and output order into the
// open one, and copying its users.
#include <string>

#include "common/Reporters.h"

class tcDocument;

// One row of the comparison page: the label and the two values side by
// side, coloured by which side has a value (green first only, navy second
// only, red different, black equal); with onlyIfDifferent an equal pair
// writes nothing. Level 0 is bold, higher levels are indented.
void tCompareHelper(std::string& page, const std::wstring& label, const std::wstring& first,
                    const std::wstring& second, bool onlyIfDifferent, unsigned level);

class tcMergeDTD {
 public:
  // What the merges tell the user (what could not be merged, a missing
  // privilege): the reporter of the window the merge was started from.
  explicit tcMergeDTD(tiReportMessages& messages) : m_Messages(messages) {}

  // The comparison page of the two structures and their styles (empty when
  // a document is missing).
  std::string BuildCompareDTD(const tcDocument* first, const tcDocument* second);
  // Builds the page and shows it in the HTML popup "DTD compare results".
  void DoCompareDTD(const tcDocument* first, const tcDocument* second);
  // Merges the source structure into the target; false when a document or
  // the structure privilege is missing, or the document lock was refused.
  // The target is marked dirty and its structure and styles announced.
  bool DoMergeDTD(tcDocument* target, tcDocument* source);
  // Copies the source's users into the target by name (full name,
  // description and stored password); IDs are never changed. Needs the
  // user-management privilege on the target; the number of users merged,
  // -1 when refused.
  int DoMergeUsers(tcDocument* target, const tcDocument* source);

 private:
  tiReportMessages& m_Messages;
};
