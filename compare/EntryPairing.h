#pragma once
// How a comparison pairs the entries of the two compared sections into its
// items (tcCompareSession::CompareDatabases): each pair judged, each entry
// of one side only an item of its own, the session's counters kept up. By
// key (term lists put in key order first, stably by the walk key, then the
// full key) or through the node IDs (what a termbase's versions leave
// unpaired by ID goes by key afterwards); then, where the pairing object
// asks it, the concepts the keys left alone on either side that share a
// term. step(i, j) tells the progress.
#include <cstddef>
#include <functional>
#include <vector>

class tcCompareSession;
class tcEntry;
class tcLanguage;

class tcEntryPairing {
 public:
  explicit tcEntryPairing(tcCompareSession& session) : m_S(session) {}
  tcEntryPairing(const tcEntryPairing&) = delete;
  tcEntryPairing& operator=(const tcEntryPairing&) = delete;

  void ByKey(std::vector<tcEntry*> left, std::vector<tcEntry*> right,
             const std::function<void(size_t, size_t)>& step);
  void ByNodeID(const std::vector<tcEntry*>& left, const std::vector<tcEntry*>& right,
                const std::function<void(size_t, size_t)>& step);
  // Pairs the concepts alone on either side that share a term
  // (tcCompareMerge::PairsBySharedTerms).
  void BySharedTerms();

 private:
  void Pair(tcEntry* left, tcEntry* right);
  void OnlyLeft(tcEntry* left);
  void OnlyRight(tcEntry* right);
  void SortByKey(std::vector<tcEntry*>& list, bool isLeft, tcLanguage* section);

  tcCompareSession& m_S;
};
