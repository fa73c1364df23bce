#pragma once
// Filters written as scripts. The script's main() runs with gCurrentNode
// and gCurrentEntry set; a result of "true" or a non-zero number passes.
// Kind 0 tests entries, kind 1 tests every node of an entry (an element
// query) and highlights the nodes that pass.
//
// A script file the user chose runs as it is. A script that came with a
// document (a filter read back from a document's saved label) runs only
// through the document-script runner: when the document is trusted, and
// then sandboxed.
#include <string>

#include "fendcore/filter/Filter.h"
#include "fendcore/script/Trust.h"

class tcFilterLua : public tcFilterNode {
 public:
  enum { LUA_FILTER = 0, LUA_ELEMENT_QUERY = 1 };
  tcFilterLua(const std::wstring& file, int kind) : m_sFile(file), m_nKind(kind) {}
  // Marks the script as carried by the document of the subject (its trust
  // subject when the filter was made).
  void SetDocumentSubject(const tsTrustSubject& subject) {
    m_bFromDocument = true;
    m_Subject = subject;
  }
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  bool NodeMatch(tcNode* node) override;
  // "[Script:<file>]" (kind 0), "[Script query:<file>]" (kind 1)
  std::wstring GetFilterString() override;

  std::wstring m_sFile;
  int m_nKind;
  bool m_bFromDocument = false;
  tsTrustSubject m_Subject;
  // The last script error (empty after a clean run).
  std::wstring m_sError;

 private:
  bool Run(tcNode* node);
  bool m_bLoaded = false;
  std::wstring m_sScript;
};

// The script filter a label names ("[Script:...]", "[Script query:...]"),
// treated as carried by the subject's document; null for other labels.
tcFilter* tCreateLuaFilterFromLabel(const tsTrustSubject& subject, const std::wstring& label);
