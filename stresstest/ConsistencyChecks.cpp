/*
 * Compares the reference cache of each section with the reference nodes found by walking its tree,
 * then checks that what those nodes point to lies where it should. Differences are logged, can
 * stop in the debugger, and end in a rebuild of that section's cache. A separate check hands the
 * loaded state of a networked ODBC document to the storage's own consistency check.
 */
#include "stresstest/ConsistencyChecks.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "app/Preferences.h"
#include "common/StyleLookups.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "fendcore/registry/LiveObjects.h"
#include "storage/ODBC.h"

namespace {

// Breaks unless the option is turned off, as it defaults to true.
void DebugBreakIfWanted() {
  if (tOptions()->GetBool(L"/StressTest/Checks", L"RefCacheChecksDebugBreak", true)) tcDev::DebugBreak();
}

bool Collect(tcNode* node, void* data) {
  static_cast<std::vector<tcNode*>*>(data)->push_back(node);
  return true;
}

// Whether node lies below ancestor (walking up the parents).
bool IsBelow(const tcNode* node, const tcNode* ancestor) {
  // The walk starts at the parent, so a node is not below itself; a null node gives false.
  for (const tcNode* p = node ? node->GetParent() : nullptr; p; p = p->GetParent())
    if (p == ancestor) return true;
  return false;
}

void CheckSection(tcLanguage* section, bool rebuildFirst) {
  // After this rebuild, a mismatch found below comes from the rebuild itself, not from earlier
  // edits.
  if (rebuildFirst) section->RebuildRefCache(false);
  // The reference nodes of the tree in tree order, and sorted by address
  // for the look-ups.
  std::vector<tcNode*> refs;
  section->ForAllNodesOfClassKind(NODE_REFERENCES, Collect, &refs);
  std::vector<tcNode*> inTree(refs);
  std::sort(inTree.begin(), inTree.end());
  // Duplicates must go: set_difference counts copies, so a node twice here but once in the cache
  // would be reported missing.
  inTree.erase(std::unique(inTree.begin(), inTree.end()), inTree.end());

  std::vector<tcNode*> shouldNotBe, missing;
  std::vector<tcNode*> inCache(section->m_apRefCache.begin(), section->m_apRefCache.end());
  // Runs before inCache is sorted, so strays are logged in cache order.
  for (tcNode* r : inCache)
    if (!std::binary_search(inTree.begin(), inTree.end(), r)) shouldNotBe.push_back(r);
  std::sort(inCache.begin(), inCache.end());
  // Needs both ranges sorted. With tree {A,B,C} and cache {A,C,C,D}, B is missing and D was a
  // stray above; the second C is not reported.
  std::set_difference(inTree.begin(), inTree.end(), inCache.begin(), inCache.end(), std::back_inserter(missing));

  if (!shouldNotBe.empty() || !missing.empty()) {
    tcLog::LogStr("REFCACHECHECKFAIL:");
    kwLog(L"NUM(apRefsInCacheThatShouldNotBe)=%d", static_cast<int>(shouldNotBe.size()));
    kwLog(L"NUM(apRefsNotInCacheThatShouldBe)=%d", static_cast<int>(missing.size()));
    // Logs just the address: a pointer absent from the tree may no longer refer to a live node.
    for (tcNode* n : shouldNotBe) kwLog(L"REFInCacheThatShouldntBe:[%ls]", tPointerToStringHex(n).c_str());
    for (tcNode* n : missing) {
      auto* r = static_cast<tcReferences*>(n);
      kwLogN(L"REFNotInCacheThatShouldBe:[%ls,", tPointerToStringHex(n).c_str());
      const int entries = r->GetNumRefEntries();
      for (int i = 0; i < entries; ++i) {
        const uint32_t id = r->GetRefEntryID(i);
        kwLogN(L"idEntry[%d/%d]=%u|", i + 1, entries, id);
        const int senses = r->GetNumRefSenses(id);
        for (int j = 0; j < senses; ++j)
          kwLogN(L"idSense[%d/%d]=%u/", j + 1, senses, r->GetRefSenseID(id, j));
      }
      kwLog(L"");
    }
  }

  int failures = 0;
  for (tcNode* n : refs) {
    auto* r = static_cast<tcReferences*>(n);
    for (int k = 0; k < r->GetNumRefEntries(); ++k) {
      tcNode* entry = r->GetRefEntry(k);
      // A reference without a resolved entry is skipped and not counted as a failure.
      if (!entry) continue;
      const uint32_t id = r->GetRefEntryID(k);
      // An entry belongs to the section when the section is its parent.
      if (entry->GetParent() != section) {
        kwLog(L"REFCACHECHECKFAIL:MISSING_REFENTRY:ID=%u(ptr=%ls)", id,
              tPointerToStringHex(entry).c_str());
        DebugBreakIfWanted();
        ++failures;
        // Leaves the remaining entries of this reference node; the next node is still checked.
        break;
      }
      for (int l = 0; l < r->GetNumRefSenses(id); ++l) {
        tcNode* sense = r->GetRefSense(id, l);
        if (sense && !IsBelow(sense, entry)) {
          kwLog(L"REFCACHECHECKFAIL:MISSING_REFENTRY_SENSE:ID=%u(ptr=%ls)", r->GetRefSenseID(id, l),
                tPointerToStringHex(sense).c_str());
          DebugBreakIfWanted();
          ++failures;
          // Ends just the sense loop, so the node's next entry is still checked.
          break;
        }
      }
    }
  }
  // Rebuilding waits until the loops are done, so the log describes the cache as it was found.
  if (failures > 0) section->RebuildRefCache(true);
  if (!shouldNotBe.empty() || !missing.empty()) {
    DebugBreakIfWanted();
    section->RebuildRefCache(true);
  }
}

}  // namespace

void DoRefCacheConsistencyChecks(tcDocument* doc, bool rebuildFirst) {
  if (!doc) return;
  tcLogIndentHelper indent("DoRefCacheConsistencyChecks");
  for (int i = 0; i < doc->GetNumSections(); ++i)
    if (tcLanguage* s = doc->GetSection(i)) CheckSection(s, rebuildFirst);
}

void DoCheckoutChecks(tcDocument* doc, tcIO* io) {
  // The null tests come first because the later ones use both pointers.
  if (!doc || !io || !(GetIOFlags(io) & IOFLAG_NETWORK) || !tIsODBCDocument(doc)) return;
  tcODBC* odbc = tDatabaseIO(io);
  if (!odbc) return;
  tcLog::LogStr(("DoCheckoutChecks" + std::string(48, '-')).c_str());
  tcLog::LogStr("{");
  kwLogIndentInc();
  odbc->Loaded().DebugConsistencyCheck();
  kwLogIndentDec();
  tcLog::LogStr("}");
  tcLog::LogStr(std::string(64, '-').c_str());
}
