#include "fendcore/app/ScriptContext.h"

#include <utility>
#include <vector>

tcNode* gCurrentNode = nullptr;
tcEntry* gCurrentEntry = nullptr;
tcLanguage* gCurrentSortSection = nullptr;
tcEntry* gCurrentSortCmp1 = nullptr;
tcEntry* gCurrentSortCmp2 = nullptr;
tcStyle* gCurrentStyle = nullptr;
tcAttribute* gCurrentStyleAttribute = nullptr;
uint32_t gCurrentGroupItemIndex = 0;
uint32_t gCurrentGroupItemCount = 0;

namespace {
// The program's document for its scripts, and the ones runs were handed,
// innermost last: a document, or a source asked each time.
struct tsRunDocument {
  tcDocument* doc;
  std::function<tcDocument*()> source;
};
tcDocument* s_pScriptsDocument = nullptr;
std::vector<tsRunDocument>& RunDocuments() {
  static std::vector<tsRunDocument> runs;
  return runs;
}
}  // namespace

tcDocument* tScriptDocument() {
  if (RunDocuments().empty()) return s_pScriptsDocument;
  const tsRunDocument& run = RunDocuments().back();
  return run.source ? run.source() : run.doc;
}

void tSetScriptsDocument(tcDocument* doc) { s_pScriptsDocument = doc; }

void tForgetScriptDocument(const tcDocument* doc) {
  if (!doc) return;
  if (s_pScriptsDocument == doc) s_pScriptsDocument = nullptr;
  for (tsRunDocument& run : RunDocuments())
    if (run.doc == doc) run.doc = nullptr;
}

tcScriptDocumentScope::tcScriptDocumentScope(tcDocument* doc) { RunDocuments().push_back({doc, nullptr}); }

tcScriptDocumentScope::tcScriptDocumentScope(std::function<tcDocument*()> source) {
  RunDocuments().push_back({nullptr, std::move(source)});
}

tcScriptDocumentScope::~tcScriptDocumentScope() { RunDocuments().pop_back(); }

tcScriptContextScope::tcScriptContextScope()
    : m_pNode(gCurrentNode),
      m_pEntry(gCurrentEntry),
      m_pSortSection(gCurrentSortSection),
      m_pSortCmp1(gCurrentSortCmp1),
      m_pSortCmp2(gCurrentSortCmp2),
      m_pStyle(gCurrentStyle),
      m_pStyleAttribute(gCurrentStyleAttribute),
      m_nGroupItemIndex(gCurrentGroupItemIndex),
      m_nGroupItemCount(gCurrentGroupItemCount) {}

// The delegated constructor has saved all the globals before the two assignments here.
tcScriptContextScope::tcScriptContextScope(tcNode* node, tcEntry* entry)
    : tcScriptContextScope() {
  gCurrentNode = node;
  gCurrentEntry = entry;
}

// Also restores the sort, style and group values, which neither constructor sets, so code inside
// the scope may change them freely.
tcScriptContextScope::~tcScriptContextScope() {
  gCurrentNode = m_pNode;
  gCurrentEntry = m_pEntry;
  gCurrentSortSection = m_pSortSection;
  gCurrentSortCmp1 = m_pSortCmp1;
  gCurrentSortCmp2 = m_pSortCmp2;
  gCurrentStyle = m_pStyle;
  gCurrentStyleAttribute = m_pStyleAttribute;
  gCurrentGroupItemIndex = m_nGroupItemIndex;
  gCurrentGroupItemCount = m_nGroupItemCount;
}
