/*
 * Holds the globals that describe the running script's work and the document it acts on. Scope
 * objects save the old values on construction and restore them on destruction, so nested scopes
 * must end in reverse order of their creation.
 */
#include "fendcore/app/ScriptContext.h"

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
// The program's document for its scripts, and the one a run was handed.
tcDocument* s_pScriptsDocument = nullptr;
tcDocument* s_pRunDocument = nullptr;
// Tells a run that was handed a null document from no run at all: in the first case scripts see
// null, not the program's document.
bool s_bRunDocumentSet = false;
}  // namespace

tcDocument* tScriptDocument() { return s_bRunDocumentSet ? s_pRunDocument : s_pScriptsDocument; }

void tSetScriptsDocument(tcDocument* doc) { s_pScriptsDocument = doc; }

// The initialisers save the outer pair before the body overwrites it.
tcScriptDocumentScope::tcScriptDocumentScope(tcDocument* doc)
    : m_pOuter(s_pRunDocument), m_bOuterSet(s_bRunDocumentSet) {
  s_pRunDocument = doc;
  s_bRunDocumentSet = true;
}

tcScriptDocumentScope::~tcScriptDocumentScope() {
  s_pRunDocument = m_pOuter;
  s_bRunDocumentSet = m_bOuterSet;
}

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
