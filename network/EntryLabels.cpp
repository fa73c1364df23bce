/*
 * Finds a label's first term by its separators alone.
 */
#include "network/EntryLabels.h"

#include <algorithm>

std::wstring tHeadwordOfTermLabel(const std::wstring& label) {
  if (label == L"-") return std::wstring();
  size_t start = 0;
  while (start < label.size() && label[start] == L'|') ++start;  // fields without a term
  // The nearer separator ends the term: "|cat, pet|dog" has start 1, end 4, giving "cat".
  const size_t end = std::min(label.find(L'|', start), label.find(L", ", start));
  return label.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}
