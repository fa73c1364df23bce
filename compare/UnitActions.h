#pragma once
// The unit actions of a comparison of two TMX or two XLIFF documents
// (CompareUnits.h): the items of the translation units, paired, and Add,
// Replace, Merge and Delete of units in the open document. Which left
// units the items still hold is kept here (a node set: a unit deleted
// elsewhere is gone from its item); the items, their rows and the counters
// stay the session's, which this part keeps up as the units change.
#include <vector>

#include "compare/CompareUnits.h"
#include "fendcore/model/NodeSet.h"

class tcCompareSession;
class tcEntry;
class tcNode;
struct tsCompareItem;

class tcUnitActions {
 public:
  explicit tcUnitActions(tcCompareSession& session) : m_S(session) {}
  tcUnitActions(const tcUnitActions&) = delete;
  tcUnitActions& operator=(const tcUnitActions&) = delete;

  // Forgets every unit (a new comparison).
  void Clear() {
    m_LiveUnits.Clear();
    m_Taken.Forget();
  }
  // An action or batch begins or ends (the session's outermost scope): the
  // ids its Adds find taken are collected anew.
  void ForgetTakenIDs() { m_Taken.Forget(); }
  // The items of the units of the two entry lists (tPairUnits), judged and
  // counted.
  void Pair(const std::vector<tcEntry*>& left, const std::vector<tcEntry*>& right);
  // The item's left unit, null when it is gone from the document.
  tcNode* LiveLeft(const tsCompareItem* item) const;
  // A copy of the item's other unit put where it goes in the open
  // document: after the unit here that pairs with the one before it there,
  // else before the one that pairs with the one after it, else at the end
  // of its file's units. Each action changes an entry of the open
  // document as an edit does (the rights as stored, the entry checked out:
  // tcCompareSession::TakeForChange); a refusal changes nothing and is
  // told when the session's action ends. False where nothing was done.
  bool Add(tsCompareItem* item);
  bool ReplaceOrMerge(tsCompareItem* item, bool merge);
  // Deletes the left units of the items; the number deleted (those of an
  // entry refused stay).
  int Delete(const std::vector<tsCompareItem*>& items);

 private:
  tcCompareSession& m_S;
  tcNodeSet m_LiveUnits;  // the left units of the items, and those added
  tsTakenUnitIDs m_Taken;  // the ids the Adds of this action found taken
};
