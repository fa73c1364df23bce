/*
 * Fills the session's item list and its four counters (same, different, only left, only right)
 * from two entry lists. ByKey walks two lists in step and ByNodeID looks entries up by ID, handing
 * what it leaves over to ByKey when m_bTermbaseIDs is set. Both create items through Pair,
 * OnlyLeft and OnlyRight, which keep the counters in line with the items. BySharedTerms works on
 * the finished item list, so it has to run after one of the other two: it joins one-sided items,
 * corrects the counters and closes the gaps.
 */
#include "compare/EntryPairing.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "common/RequestLoad.h"
#include "compare/CompareSession.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"

// The counter is chosen only after tJudgePair has run, by the result it leaves in the item.
void tcEntryPairing::Pair(tcEntry* left, tcEntry* right) {
  tsCompareItem* item = m_S.NewItem(0, left, right);
  tJudgePair(*item, m_S.m_CompareMerge, m_S.m_Settings, m_S.m_bOutputText);
  ++(item->nResult == 0 ? m_S.m_nSame : m_S.m_nDifferent);
}

void tcEntryPairing::OnlyLeft(tcEntry* left) {
  m_S.NewItem(-1, left, nullptr);
  ++m_S.m_nOnlyLeft;
}

void tcEntryPairing::OnlyRight(tcEntry* right) {
  m_S.NewItem(1, nullptr, right);
  ++m_S.m_nOnlyRight;
}

// Without a section there is nothing to collate by, and the list keeps the order it came in.
void tcEntryPairing::SortByKey(std::vector<tcEntry*>& list, bool isLeft, tcLanguage* section) {
  if (!section) return;
  struct tsKeyed {
    std::wstring walk, full;
    tcEntry* entry;
  };
  // Both keys are built once per entry, not once per comparison. The left entries are asked to
  // load before their keys are read.
  std::vector<tsKeyed> keyed;
  keyed.reserve(list.size());
  for (tcEntry* e : list) {
    if (isLeft) tRequestLoadSafe(e);
    keyed.push_back({m_S.m_CompareMerge.WalkKey(e, isLeft), m_S.m_CompareMerge.SortKey(e, isLeft), e});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [section](const tsKeyed& a, const tsKeyed& b) {
    const int c = section->CmpLemmaSignsSS(a.walk, b.walk);
    if (c != 0) return c < 0;
    return section->CmpLemmaSignsSS(a.full, b.full) < 0;
  });
  for (size_t k = 0; k < keyed.size(); ++k) list[k] = keyed[k].entry;
}

// Takes the lists by value, so sorting them here leaves the caller's order alone.
void tcEntryPairing::ByKey(std::vector<tcEntry*> l, std::vector<tcEntry*> r,
                           const std::function<void(size_t, size_t)>& step) {
  tcLanguage* ls = m_S.LeftSection();
  if (tIsTermDocument(m_S.m_pDocLeft)) SortByKey(l, true, ls);
  if (m_S.m_pDocRight && tIsTermDocument(m_S.m_pDocRight.get())) SortByKey(r, false, m_S.RightSection());
  const size_t nl = l.size(), nr = r.size();
  size_t i = 0, j = 0;
  // A merge walk that relies on both lists being in the order CompareKeys judges by. Left a, c
  // against right b, c gives a only left, b only right, then c as a pair. With a twice on the left
  // and once on the right, the first a pairs and the second is left alone.
  while (i < nl || j < nr) {
    step(i, j);
    if (i < nl && j < nr) {
      const int c = m_S.m_CompareMerge.CompareKeys(ls, l[i], r[j]);
      if (c < 0)
        OnlyLeft(l[i++]);
      else if (c > 0)
        OnlyRight(r[j++]);
      else
        Pair(l[i++], r[j++]);
    } else if (i < nl) {
      OnlyLeft(l[i++]);
    } else {
      OnlyRight(r[j++]);
    }
  }
}

void tcEntryPairing::ByNodeID(const std::vector<tcEntry*>& left, const std::vector<tcEntry*>& right,
                              const std::function<void(size_t, size_t)>& step) {
  const size_t nL = left.size(), nR = right.size();
  // emplace keeps the first right entry of an ID; a later one with the same ID is never found here
  // and counts as unpaired.
  std::unordered_map<uint32_t, size_t> rightByID;
  for (size_t j = 0; j < nR; ++j) rightByID.emplace(right[j]->GetID(), j);
  std::vector<bool> used(nR, false);
  std::vector<tcEntry*> restLeft, restRight;
  for (size_t i = 0; i < nL; ++i) {
    step(i, 0);
    auto it = rightByID.find(left[i]->GetID());
    if (it != rightByID.end() && !used[it->second]) {
      used[it->second] = true;
      Pair(left[i], right[it->second]);
    } else if (m_S.m_CompareMerge.m_bTermbaseIDs) {
      restLeft.push_back(left[i]);
    } else {
      OnlyLeft(left[i]);
    }
  }
  for (size_t j = 0; j < nR; ++j) {
    if (used[j]) continue;
    if (m_S.m_CompareMerge.m_bTermbaseIDs) {
      restRight.push_back(right[j]);
      continue;
    }
    step(nL, j);
    OnlyRight(right[j]);
  }
  if (m_S.m_CompareMerge.m_bTermbaseIDs) ByKey(restLeft, restRight, step);
}

void tcEntryPairing::BySharedTerms() {
  // The concepts left alone on the right, by the terms they pair by.
  std::unordered_map<std::wstring, std::vector<size_t>> rightByTerm;
  // Positions go in ascending, so each term's list starts with its earliest concept.
  for (size_t k = 0; k < m_S.m_apItems.size(); ++k) {
    const tsCompareItem* item = m_S.m_apItems[k].get();
    if (item->pLeft || !item->pRight) continue;
    for (const std::wstring& t : m_S.m_CompareMerge.PairingTerms(item->pRight, false)) rightByTerm[t].push_back(k);
  }
  if (rightByTerm.empty()) return;
  // Each concept alone on the left takes the first one alone on the right
  // that shares a term with it, once.
  std::vector<bool> taken(m_S.m_apItems.size(), false);
  for (size_t k = 0; k < m_S.m_apItems.size(); ++k) {
    tsCompareItem* item = m_S.m_apItems[k].get();
    if (!item->pLeft || item->pRight) continue;
    // The item count stands for "none found", since no position can reach it.
    size_t best = m_S.m_apItems.size();
    for (const std::wstring& t : m_S.m_CompareMerge.PairingTerms(item->pLeft, true)) {
      auto it = rightByTerm.find(t);
      if (it == rightByTerm.end()) continue;
      for (size_t r : it->second)
        if (!taken[r] && r < best) {
          best = r;
          break;
        }
    }
    // The left item takes over the right entry and is judged anew. Two one-sided items become one
    // pair, so both one-sided counters drop by one and one pair counter rises.
    if (best == m_S.m_apItems.size()) continue;
    taken[best] = true;
    item->pRight = m_S.m_apItems[best]->pRight;
    tJudgePair(*item, m_S.m_CompareMerge, m_S.m_Settings, m_S.m_bOutputText);
    --m_S.m_nOnlyLeft;
    --m_S.m_nOnlyRight;
    ++(item->nResult == 0 ? m_S.m_nSame : m_S.m_nDifferent);
  }
  size_t at = 0;
  // Items are dropped only now, because rightByTerm and taken refer to them by position.
  for (size_t k = 0; k < m_S.m_apItems.size(); ++k)
    if (!taken[k]) m_S.m_apItems[at++] = std::move(m_S.m_apItems[k]);
  m_S.m_apItems.resize(at);
}
