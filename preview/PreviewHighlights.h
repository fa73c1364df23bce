#pragma once
// The highlights painted into an entry of the preview: misspelt words, the
// selected node, the section's current filter, adjacent text nodes, words
// not defined as headwords and duplicate values, gathered in that order
// before the exporter writes the entry.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "fendcore/filter/Filter.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/words/WordParser.h"

class tcAttribute;
class tcDocument;
class tcElement;
class tcLanguage;
class tcNode;
class tcSpellchecker;
struct tsPreviewContext;

// Appends the highlights of node (an entry) to list; nothing for none.
void tAddPreviewHighlights(const tsPreviewContext& ctx, tcNode* node, std::vector<tsHighlight>& list);

// The misspelt words of node and its subtree, checked by the language of
// section (none: only elements that name their own language are checked)
// and, in a document of two sections, the translation-equivalent fields by
// the other section's language. Nothing when no checker is loaded.
void tAddHighlightsSpellcheck(tcDocument* doc, tcLanguage* section, tcNode* node, std::vector<tsHighlight>& list);

// Highlights every word of attribute a on the nodes of element e among
// nodes that is not a headword of section (as written or in lower case).
void tCheckUndefined(const std::vector<tcNode*>& nodes, const tcElement* e, tcAttribute* a, const tcLanguage* section,
                     std::vector<tsHighlight>& list, const std::wstring& colourF, const std::wstring& colourB);

// The styles of the highlight sources.
tcStyle tMisspeltWordStyle();
tcStyle tSelectedNodeStyle(int htmlEngine, const std::wstring& textColour);
tcStyle tUndefinedWordStyle(const std::wstring& colourF, const std::wstring& colourB);
tcStyle tDuplicateValueStyle();

class tcSpellchecker;

// The spelling filter: never passes; Pass records a highlight for every
// misspelt word of the node and its descendants. Elements that name a
// language of their own switch the checker for their subtree.
class tcSpellcheck : public tcFilter {
 public:
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override { return L"Spelling"; }

  std::deque<std::wstring> m_aLangCodes;
  std::deque<tcSpellchecker*> m_apCheckers;
  // Attributes checked by their own checker whatever the language above.
  std::map<tcAttribute*, tcSpellchecker*> m_mapAttrCheckers;
};

// Checks each word it is handed and records the misspelt ones.
class tcSpellcheckWordParser : public tcWordParser {
 public:
  tcSpellcheckWordParser(tcNode* node, tcAttribute* attr, std::vector<tsHighlight>* out, tcSpellchecker* checker)
      : m_pNode(node), m_pAttr(attr), m_pOut(out), m_pChecker(checker) {}
  void GotWord(const wchar_t* word, int start, int length) override;

  tcNode* m_pNode;
  tcAttribute* m_pAttr;
  std::vector<tsHighlight>* m_pOut;
  tcSpellchecker* m_pChecker;
};
