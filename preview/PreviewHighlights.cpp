/*
 * Builds the list of highlights for one entry, and the styles they are drawn in.
 * tAddPreviewHighlights runs its sources in a fixed order and appends to one list that the caller
 * owns. The spelling source walks the node tree with a stack of checkers, while the undefined-word
 * and duplicate sources work on a flat list of the entry's descendants. The order matters at the
 * end: the duplicate source reads what the list already holds and leaves those values alone.
 */
#include "preview/PreviewHighlights.h"

#include <memory>
#include <set>
#include <tuple>
#include <utility>

#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "fendcore/spell/Spellchecker.h"
#include "fendcore/styles/Colours.h"
#include "preview/PreviewPage.h"

namespace {

constexpr uint32_t kExampleElement = 9;

// The top border is filled in completely first, because the last line copies it to the other three
// sides.
void AllFour(tcStyle& s, float width, int32_t style, const std::wstring& colour) {
  s.BorderT.SetWidth(width);
  s.BorderT.SetBorderStyle(style);
  s.BorderT.SetColour(colour);
  s.BorderR = s.BorderL = s.BorderB = s.BorderT;
}

// A null attr stands for the node itself rather than one of its attributes. Callers pass -1 for
// both start and length when the highlight covers no particular word.
tsHighlight Make(tcNode* node, tcAttribute* attr, int start, int length, const tcStyle& style) {
  tsHighlight h;
  h.pNode = node;
  h.pAttr = attr;
  h.nStart = start;
  h.nLength = length;
  h.style = style;
  return h;
}

// The document's other section: section 1 beside section 0, else section 0.
tcLanguage* OtherSection(tcDocument* doc, const tcNode* section) {
  // The node must really be a section, since the cast is unchecked. Section 0 gives section 1;
  // sections 1, 2 and so on give section 0.
  if (!doc || !section) return nullptr;
  const tcLanguage* s = static_cast<const tcLanguage*>(section);
  return doc->GetSection(s->GetIndex() == 0 ? 1 : 0);
}

// A range test on the enumerators, so it depends on their order: a default type inserted between
// these two is skipped by the spelling check as well.
bool SkippedByDefaultType(int defType) { return defType >= ATTRDEF_AUTONUMBER && defType <= ATTRDEF_HYPERLINK; }

void ParseWords(tcNode* node, tcAttribute* attr, const std::wstring& text, std::vector<tsHighlight>* out,
                tcSpellchecker* checker) {
  // Each text gets a parser of its own, so a word never runs on from one node or attribute into
  // the next.
  tcSpellcheckWordParser p(node, attr, out, checker);
  p.Start(nullptr, false);
  p.ParseWordsNext(text.c_str(), static_cast<int>(text.size()));
  p.ParseWordsEnd();
}

// A translation-equivalent pair that names nothing in the structure is
// reported once per run; its words can't be checked.
bool g_bReportedMissingTEField = false;

}  // namespace

tcStyle tMisspeltWordStyle() {
  tcStyle s;
  s.BorderB.SetWidth(2.0f);
  s.BorderB.SetBorderStyle(BORDER_DOTTED);
  s.BorderB.SetColour(L"900000");
  return s;
}

tcStyle tSelectedNodeStyle(int htmlEngine, const std::wstring& textColour) {
  tcStyle s;
  s.sColourB = L"f0dddd";
  // Engine 0 gets square brackets around the node in place of the dotted border the other engines
  // draw.
  if (htmlEngine == 0) {
    s.sBeforeI = L"[";
    s.sAfterI = L"]";
  } else {
    AllFour(s, 1.0f, BORDER_DOTTED, textColour);
  }
  return s;
}

tcStyle tUndefinedWordStyle(const std::wstring& colourF, const std::wstring& colourB) {
  tcStyle s;
  s.sColourF = colourF;
  s.sColourB = colourB;
  AllFour(s, 2.0f, BORDER_DASHED, L"FF2222");
  return s;
}

tcStyle tDuplicateValueStyle() {
  tcStyle s;
  s.sColourF = L"FFFF22";
  s.sColourB = L"555555";
  AllFour(s, 1.0f, BORDER_DASHED, L"888888");
  return s;
}

void tcSpellcheckWordParser::GotWord(const wchar_t* word, int start, int length) {
  tcDebugContext scope("tcSpellcheckWordParser::GotWord");
  if (!m_pChecker || !word) return;
  const std::string utf8 = tToUTF8(std::wstring(word));
  // A result of 0 from DoCheck is what counts as misspelt; any other result leaves the word
  // unmarked.
  if (m_pChecker->DoCheck(utf8.c_str()) == 0 && m_pOut)
    m_pOut->push_back(Make(m_pNode, m_pAttr, start, length, tMisspeltWordStyle()));
}

bool tcSpellcheck::Pass(tcNode* x, std::vector<tsHighlight>* list) {
  tcDebugContext scope("tcSpellcheck::Pass");
  if (!x) return false;
  const int type = x->GetClassType();
  if (type == NODE_TEXTNODE || type == NODE_CDATA) {
    if (!m_apCheckers.empty() && m_apCheckers.back())
      ParseWords(x, nullptr, static_cast<tcText*>(x)->GetTextW(), list, m_apCheckers.back());
    return false;
  }
  bool pushed = false;
  if (x->GetElement()) {
    const std::wstring code = tGetXMLLang(x);
    if (!code.empty()) {
      m_aLangCodes.push_back(code);
      // A null checker is pushed too. It hides the outer language, so text in a language without a
      // checker is left unchecked instead of being tested against the wrong one.
      m_apCheckers.push_back(g_CheckerManager.GetCheckerForCode(code));
      pushed = true;
    }
    const bool example = x->GetElementTypeID() == kExampleElement;
    for (int i = 0; i < x->GetNumAttributes(); ++i) {
      tcAttribute* a = x->GetAttrDesc(i);
      if (!a) continue;
      tcSpellchecker* checker = m_apCheckers.empty() ? nullptr : m_apCheckers.back();
      // An attribute with a checker of its own is looked up first, so neither of the skips below
      // applies to it.
      auto mapped = m_mapAttrCheckers.find(a);
      if (mapped != m_mapAttrCheckers.end()) {
        checker = mapped->second;
      } else if (example) {
        // On this element only attributes 2 and 3 are left out, and the default type is not looked
        // at.
        if (a->GetID() == 2 || a->GetID() == 3) continue;
      } else if (SkippedByDefaultType(a->GetDefaultType())) {
        continue;
      }
      if (!checker || a->GetType() != ATTR_CDATA) continue;
      ParseWords(x, a, x->GetAttributeS(a), list, checker);
    }
  }
  for (tcNode* c : x->GetChildren()) Pass(c, list);
  // Popped only after the children are done, so they inherit this node's language. Both stacks
  // must shrink together, and only if this node pushed.
  if (pushed) {
    m_aLangCodes.pop_back();
    m_apCheckers.pop_back();
  }
  return false;
}

void tAddHighlightsSpellcheck(tcDocument* doc, tcLanguage* section, tcNode* node, std::vector<tsHighlight>& list) {
  tcDebugContext scope("AddHighlights_Spellcheck");
  if (!node || g_CheckerManager.GetNumCheckers() == 0) return;
  tcSpellcheck spell;
  if (section) {
    const std::wstring code = tGetXMLLang(section);
    if (!code.empty())
      if (tcSpellchecker* c = g_CheckerManager.GetCheckerForCode(code)) {
        // Without a checker for the section nothing is pushed, and the walk starts with an empty
        // stack.
        spell.m_apCheckers.push_back(c);
        spell.m_aLangCodes.push_back(code);
      }
    if (doc && doc->GetNumSections() == 2) {
      const std::wstring otherCode = tGetXMLLang(OtherSection(doc, section));
      tcSpellchecker* other = otherCode.empty() ? nullptr : g_CheckerManager.GetCheckerForCode(otherCode);
      if (other)
        for (const tcAttributeDesc& d : section->m_aTEFields) {
          tcElement* e = doc->GetDTD()->GetElementByID(d.element_id);
          tcAttribute* a = e ? e->FindAttributeByID(d.attr_id) : nullptr;
          // The map is keyed by attribute, so the other section's checker applies wherever that
          // attribute occurs below the node.
          if (a) spell.m_mapAttrCheckers[a] = other;
        }
    }
  }
  spell.Pass(node, &list);
}

void tCheckUndefined(const std::vector<tcNode*>& nodes, const tcElement* e, tcAttribute* a, const tcLanguage* section,
                     std::vector<tsHighlight>& list, const std::wstring& colourF, const std::wstring& colourB) {
  tcDebugContext scope("CheckUndefined");
  if (!e || !a || !section) return;
  const tcStyle style = tUndefinedWordStyle(colourF, colourB);
  for (tcNode* n : nodes) {
    if (n->GetElementTypeID() != e->GetID()) continue;
    const std::wstring v = n->GetAttributeDeprecatedAsString(a, L"");
    size_t i = 0;
    while (i < v.size()) {
      // Walks the value by runs of letters, with offsets counted in the value itself. For "big
      // cat", i=0 and j=3 give start 0, length 3; the space is stepped over, then i=4 and j=7 give
      // start 4, length 3.
      if (tIsNonLetter(v[i])) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < v.size() && !tIsNonLetter(v[j])) ++j;
      const std::wstring word = v.substr(i, j - i);
      if (g_DebugSwitches.bShowDebugInfo) kwLog(L"WORD[%ls]", word.c_str());
      // The lower-case try lets a capitalised word such as "Cat" match the headword "cat".
      if (!section->EntryExists(word) && !section->EntryExists(tMakeLower(word)))
        list.push_back(Make(n, a, static_cast<int>(i), static_cast<int>(j - i), style));
      i = j;
    }
  }
}

void tAddPreviewHighlights(const tsPreviewContext& ctx, tcNode* n, std::vector<tsHighlight>& list) {
  tcDebugContext scope("CSection::AddHighlights");
  if (!n) return;
  tcDocument* doc = ctx.doc;
  // The window node may be cast only when sectionNode says it is a section. Otherwise section
  // stays null and the checks that need one are skipped.
  tcLanguage* section = ctx.sectionNode ? static_cast<tcLanguage*>(ctx.windowNode) : nullptr;
  const bool isSelectedEntry = ctx.selectedEntry && n == static_cast<tcNode*>(ctx.selectedEntry);
  // 1. Misspelt words.
  if (ctx.sw.spellCheck) tAddHighlightsSpellcheck(doc, section, n, list);
  // 2. The selected node.
  if (!ctx.sw.editInPreview && ctx.sw.highlightSelected && ctx.selectedNode && !ctx.sw.noPreviewHighlights &&
      isSelectedEntry && ctx.selectedNode != n) {
    // Reached only when the selected node lies below the entry; selecting the entry itself marks
    // nothing.
    const std::wstring colour = doc ? tGetColourF(doc->GetCurrentStyles()) : std::wstring();
    list.push_back(Make(ctx.selectedNode, nullptr, -1, -1, tSelectedNodeStyle(ctx.htmlEngine, colour)));
  }
  // 3. The section's current filter.
  if (doc) {
    // With no section, or a negative index, the filter of section 0 is used.
    const int index = section ? section->GetIndex() : 0;
    if (tcFilter* f = doc->GetCurrentFilter(index < 0 ? 0 : index)) f->Pass(n, &list);
  }
  // 4. Adjacent text nodes of the selected entry.
  if (isSelectedEntry) {
    std::unique_ptr<tcFilter> adjacent(tNewAdjacentTextNodesFilter());
    if (adjacent) {
      // Collected apart from the main list so that the restyling below touches only this filter's
      // highlights.
      std::vector<tsHighlight> own;
      adjacent->Pass(n, &own);
      for (tsHighlight& h : own) {
        if (h.pNode) {
          h.style.BorderB.SetBorderStyle(BORDER_DASHED);
          h.style.BorderB.SetColour(L"B03030");
          if (h.style.BorderB.GetWidth() <= 0.0f) h.style.BorderB.SetWidth(1.0f);
          // Copied once the bottom border is final, giving dashed lines above and below with no
          // sides.
          h.style.BorderT = h.style.BorderB;
          h.style.BorderL.SetWidth(0.0f);
          h.style.BorderR.SetWidth(0.0f);
        }
        list.push_back(h);
      }
    }
  }
  // 5. Undefined words and duplicates.
  if (!doc || !(ctx.sw.highlightUndefinedTEs || ctx.sw.highlightUndefinedEx || ctx.sw.highlightDuplicates)) return;
  std::vector<tcNode*> all;
  n->GetAllDescendants(all);
  tcLanguage* other = section ? OtherSection(doc, section) : nullptr;
  if (other == section) other = nullptr;
  if (ctx.sw.highlightUndefinedEx) {
    if (const tcElement* ex = doc->GetDTD()->GetElementByID(kExampleElement)) {
      // Attribute 1 is looked up in the entry's own section, attribute 2 in the other one.
      if (tcAttribute* a1 = ex->FindAttributeByID(1))
        if (section) tCheckUndefined(all, ex, a1, section, list, L"FFFF22", L"555555");
      if (tcAttribute* a2 = ex->FindAttributeByID(2))
        if (other) tCheckUndefined(all, ex, a2, other, list, L"C0FF22", L"306030");
    }
  }
  if (ctx.sw.highlightUndefinedTEs && section && doc->GetNumSections() >= 2 && other) {
    for (const tcAttributeDesc& d : section->m_aTEFields) {
      const tcElement* e = doc->GetDTD()->GetElementByID(d.element_id);
      tcAttribute* a = e ? e->FindAttributeByID(d.attr_id) : nullptr;
      if (!e || !a) {
        if (!g_bReportedMissingTEField) {
          g_bReportedMissingTEField = true;
          tSoftAssert(false, __FILE__, __LINE__, e ? "pAttr" : "pElem");
        }
        continue;
      }
      tCheckUndefined(all, e, a, other, list, L"C0FF22", L"306030");
    }
  }
  if (ctx.sw.highlightDuplicates) {
    // Equal text values of one attribute of one element, grouped.
    typedef std::tuple<const tcElement*, const tcAttribute*, std::wstring> tKey;
    std::map<tKey, int> counts;
    std::vector<std::pair<tcNode*, tcAttribute*>> candidates;
    std::vector<tKey> keys;
    for (tcNode* node : all) {
      const tcElement* e = node->GetElement();
      if (!e) continue;
      for (int i = 0; i < e->GetNumAttributes(); ++i) {
        tcAttribute* a = e->GetAttribute(i);
        if (!a || a->GetType() != ATTR_CDATA) continue;
        std::wstring v = node->GetAttributeDeprecatedAsString(a, L",");
        // Empty values are passed over, or all blank attributes would count as duplicates of each
        // other.
        if (v.empty()) continue;
        tKey key(e, a, std::move(v));
        ++counts[key];
        // candidates and keys grow in step, so one index serves both. Values "x", "x", "y" of one
        // attribute give counts of 2 and 1, and the first two nodes are highlighted.
        candidates.emplace_back(node, a);
        keys.push_back(std::move(key));
      }
    }
    std::set<std::pair<tcNode*, tcAttribute*>> present;
    // Any highlight already on the same node and attribute, even on a single word, keeps the
    // duplicate style off that value.
    for (const tsHighlight& h : list) present.emplace(h.pNode, h.pAttr);
    const tcStyle style = tDuplicateValueStyle();
    for (size_t i = 0; i < candidates.size(); ++i) {
      if (counts[keys[i]] < 2) continue;
      if (!present.insert(candidates[i]).second) continue;
      list.push_back(Make(candidates[i].first, candidates[i].second, -1, -1, style));
    }
  }
}
