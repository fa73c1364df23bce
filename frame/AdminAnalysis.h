#pragma once
// The document check of the administration window: nodes that share an
// ID, element nodes without an ID, entries with wrong homonym numbers and
// cross-references that point nowhere; the HTML pages it shows (help, ID
// counters, analysis, repair, index optimisation) and the repair.
//
// The result lists point into the document tree. They are only read right
// after an analysis (the report); a repair always analyses again first, so
// no list outlives a change of the tree that it is used on.
#include <cstdint>
#include <string>
#include <vector>

class tcCommandRegistry;
class tcDocument;
class tcEntry;
class tcIO;
class tcNode;
class tcReferences;

// Element nodes whose ID is 0, depth-first from the root (appended).
void tFindZeroIDs(const tcDocument* doc, std::vector<tcNode*>& out);
// Nodes sharing a non-zero ID as pairs (out[2k], out[2k+1]), from the nodes
// sorted by ID: three nodes with one ID give two pairs (A,B) and (B,C).
void tFindDuplicateIDPairs(const tcDocument* doc, std::vector<tcNode*>& out);
// Entries whose homonym number is wrong: a lone entry must have none, a run
// of equal headwords must be numbered 1, 2, ... (nothing for a termbase).
void tFindIncorrectHomonymNumbers(const tcDocument* doc, std::vector<tcEntry*>& out);
// Reference nodes with a target entry (refs) or sense (senseRefs) that does
// not resolve; one element per bad reference.
void tFindInvalidRefs(const tcDocument* doc, std::vector<tcReferences*>& refs,
                      std::vector<tcReferences*>& senseRefs);

// The pages' links show the label and help of the administration window's
// commands they run (the page's words "ANALYZE_DUP_IDS", "FILTER_NODE_ID"),
// from the registry handed in; a word the registry does not declare is no
// link.
class tcAdminPages {
 public:
  tcAdminPages(tcDocument* doc, const tcCommandRegistry& commands) : m_pDoc(doc), m_Commands(commands) {}

  // Each page replaces the report text.
  void Help();
  // The ID counters.
  void Info();
  // Loads every entry (a warning when that did not complete), fills the
  // result lists (only the ID checks when dupIDsOnly) and reports.
  void Analyze(bool dupIDsOnly = false);
  // Asks the IO to optimise its indexes.
  void OptimiseIndexes(tcIO* io);
  // In a multi-user document takes the document lock (false, nothing done,
  // when refused) and releases it at the end; analyses again, then repairs.
  bool Repair();

  // Forgets the result lists (the document changed, or another page).
  void Discard();
  int TotalErrors() const;
  bool IsAnalysed() const { return m_bAnalysed; }
  bool IsRepaired() const { return m_bRepaired; }
  // The page last built (UTF-8 HTML).
  const std::string& Report() const { return m_sReport; }

  std::vector<tcNode*> m_apZeroIDs;
  std::vector<tcNode*> m_apDups;
  std::vector<tcEntry*> m_apHomonymProblems;
  std::vector<tcReferences*> m_apInvalidRefs;
  std::vector<tcReferences*> m_apInvalidSenseRefs;

 private:
  void Begin(const char* title, size_t reserve);
  void GenerateReport();
  void RunAnalysis(bool dupIDsOnly);
  // Multi-user documents: the entry may be changed (checked out); always
  // true otherwise.
  bool MayChange(tcEntry* entry);

  // "[ Analyze ... ]" above each page, "" without its command.
  std::string DupLink() const;

  tcDocument* m_pDoc;
  const tcCommandRegistry& m_Commands;
  std::string m_sReport;
  bool m_bAnalysed = false;
  bool m_bRepaired = false;
  bool m_bMultiUser = false;
};

// Shortens a node text for the report: 31 characters and more become the
// first 28 and "...".
std::wstring tAdminShortText(const std::wstring& text);
