/*
 * Works in two stages: a walk finds positions in the raw texts, then the marking step cuts a text
 * there and escapes the pieces. The first text receives just the runs and the second just the
 * points, so either list may be empty.
 */
#include "compare/TextDiff.h"

#include <algorithm>
#include <map>

#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"

void tTextDifferenceWalk(const std::wstring& a, const std::wstring& b, std::vector<tsTextRun>& runs,
                         std::vector<int32_t>& points) {
  runs.clear();
  points.clear();
  size_t i = 0, j = 0;
  const size_t na = a.size(), nb = b.size();
  while (i < na) {
    while (i < na && j < nb && a[i] == b[j]) ++i, ++j;
    if (i >= na) break;
    // The texts differ here or b is used up, so the skip below moves at least one character and
    // the loop ends. "abXc" against "abc" gives run {2, 1} and point 2.
    const size_t start = i;
    while (i < na && (j >= nb || a[i] != b[j])) ++i;
    runs.push_back({(int32_t)start, (int32_t)(i - start)});
    // j stays put: "abc" against "xabc" never finds the x and gives run {0, 3}, point 0.
    points.push_back((int32_t)j);
  }
}

std::string tMarkTextDifferences(const std::wstring& text, const std::vector<tsTextRun>& runs,
                                 const std::vector<int32_t>& points, const std::string& open,
                                 const std::string& close, const std::string& bar) {
  const int32_t len = (int32_t)text.size();
  // Takes 64 bits so that start plus length cannot overflow before clamping.
  auto clamp = [len](int64_t p) { return (int32_t)std::max<int64_t>(0, std::min<int64_t>(p, len)); };
  // The marks at each position, in the order they are written there: ends
  // first, then bars, then starts.
  std::map<int32_t, std::string> ends, bars, starts;
  for (const tsTextRun& r : runs) {
    if (r.nLength <= 0) continue;
    ends[clamp((int64_t)r.nStart + r.nLength)] += close;
    starts[clamp(r.nStart)] += open;
  }
  for (int32_t p : points) bars[clamp(p)] += bar;
  std::string out;
  int32_t at = 0;
  auto marks = [&](int32_t p) {
    if (auto it = ends.find(p); it != ends.end()) out += it->second;
    if (auto it = bars.find(p); it != bars.end()) out += it->second;
    if (auto it = starts.find(p); it != starts.end()) out += it->second;
  };
  std::vector<int32_t> cuts;
  for (auto* m : {&ends, &bars, &starts})
    for (const auto& kv : *m) cuts.push_back(kv.first);
  std::sort(cuts.begin(), cuts.end());
  // A position held in several maps must be visited once, or its marks would repeat.
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  for (int32_t p : cuts) {
    // Escaping piece by piece keeps the marks as markup and the positions counted in unescaped
    // characters.
    out += tToUTF8(tEscapeHTMLChars(text.substr(at, p - at)));
    marks(p);
    at = p;
  }
  out += tToUTF8(tEscapeHTMLChars(text.substr(at)));
  return out;
}

void tDoTextCompareHelper(const std::wstring& first, const std::wstring& second, std::string& firstHTML,
                          std::string& secondHTML) {
  std::vector<tsTextRun> runs;
  std::vector<int32_t> points;
  tTextDifferenceWalk(first, second, runs, points);
  firstHTML = tMarkTextDifferences(first, runs, {}, "<u><span style=\"border:1px solid navy\">", "</span></u>", "");
  secondHTML = tMarkTextDifferences(second, {}, points, "", "",
                                    "<u><span style=\"border:1px solid red\">|</span></u>");
}
