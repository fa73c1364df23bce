#pragma once
// Character differences of two texts for the compare preview: a single
// greedy walk forward (not a longest common subsequence). On a mismatch the
// rest of the first text is searched for the second text's character; what
// is skipped is one run found only in the first text, and the second text
// gets one point where it was found. Characters only the second text has
// are never marked. Positions are clamped to 0..length.
#include <cstdint>
#include <string>
#include <vector>

struct tsTextRun {
  int32_t nStart = 0;
  int32_t nLength = 0;
};

// The runs of the first text and, one per run, the points of the second.
void tTextDifferenceWalk(const std::wstring& first, const std::wstring& second, std::vector<tsTextRun>& runs,
                         std::vector<int32_t>& points);

// The text escaped for HTML and as UTF-8, each run between open and close,
// bar inserted at each point.
std::string tMarkTextDifferences(const std::wstring& text, const std::vector<tsTextRun>& runs,
                                 const std::vector<int32_t>& points, const std::string& open,
                                 const std::string& close, const std::string& bar);

// Both texts as HTML: runs of the first underlined in a navy frame, points
// of the second as a bar in a red frame. Each result is overwritten.
void tDoTextCompareHelper(const std::wstring& first, const std::wstring& second, std::string& firstHTML,
                          std::string& secondHTML);
