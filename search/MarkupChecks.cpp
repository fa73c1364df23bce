/*
 * Finds two kinds of fault in text nodes and character-data attributes: formatting codes and
 * brackets that do not nest, and superfluous spaces. Both filters run their check over the node
 * they are given and its subtree, pass it when a fault is found, and add highlights if the caller
 * supplied a list. Nesting faults are collected one by one through a node callback, while the
 * whitespace check yields a single yes or no and can also repair what it finds. Fields hidden from
 * the user are skipped in both.
 */
#include "search/MarkupChecks.h"

#include "fendcore/dtd/DTD.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Node.h"

namespace {

// A letter's position here is its index into the open flags of tCheckMarkupNesting, so a longer
// string needs a larger array there. Case matters: B and b are separate toggles.
const std::wstring kToggles = L"BIbiklrsu";

bool IsTextAttribute(const tcAttribute* a) { return a && a->GetType() == ATTR_CDATA; }

// Only the plain space counts; tabs and line breaks are not looked at. The empty test must come
// first, as front and back need a character.
bool HasRedundantSpaces(const std::wstring& t) {
  return !t.empty() && (t.front() == L' ' || t.back() == L' ' || t.find(L"  ") != std::wstring::npos);
}

tsHighlight BoxedHighlight(tcNode* node, tcAttribute* attr, int style) {
  tsHighlight h;
  h.pNode = node;
  h.pAttr = attr;
  for (tcBorder* b : {&h.style.BorderT, &h.style.BorderB, &h.style.BorderL, &h.style.BorderR}) {
    b->fWidth = 2.0f;
    b->sColour = L"404090";
    b->nStyle = style;
  }
  return h;
}

// The node itself and every node below it, in document order.
std::vector<tcNode*> NodeAndDescendants(tcNode* node) {
  std::vector<tcNode*> nodes{node};
  node->GetAllDescendants(nodes);
  return nodes;
}

}  // namespace

bool tCheckMarkupNesting(const std::wstring* text) { return !text || tCheckMarkupNesting(*text); }

// Codes and brackets share one stack, so they must nest in each other too: "%b(x)%b" passes, but
// "%b(x%b)" fails because the second %b meets "(" on top.
bool tCheckMarkupNesting(const std::wstring& text) {
  std::wstring stack;
  bool open[9] = {false, false, false, false, false, false, false, false, false};
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'%') {
      if (i + 1 >= text.size()) return false;
      // Stepping past the character after the percent sign keeps the second half of "%%" from
      // being read as the start of another code.
      const wchar_t next = text[++i];
      if (next == L'%' || next == L'n') continue;
      const size_t t = kToggles.find(next);
      if (t == std::wstring::npos) return false;
      // Opening and closing codes look the same, so the flag decides which one this is.
      if (!open[t]) {
        stack.push_back(next);
        open[t] = true;
      } else {
        if (stack.empty() || stack.back() != next) return false;
        stack.pop_back();
        open[t] = false;
      }
    } else if (c == L'(' || c == L'[' || c == L'{') {
      stack.push_back(c);
    } else if (c == L')' || c == L']' || c == L'}') {
      const wchar_t opening = c == L')' ? L'(' : (c == L']' ? L'[' : L'{');
      if (stack.empty() || stack.back() != opening) return false;
      stack.pop_back();
    }
  }
  return stack.empty();
}

bool ErrCheck_MarkupNesting(tcNode* node, void* data) {
  auto* errors = static_cast<std::vector<SMarkupError>*>(data);
  if (!node || !errors) return true;
  if (node->IsClass(NODE_TEXTNODE) && !tCheckMarkupNesting(static_cast<tcText*>(node)->GetTextW()))
    errors->push_back({node, nullptr});
  const tcElement* e = node->GetElement();
  const tcDocument* doc = tGetNodeDoc(node);
  for (int i = 0; e && i < e->GetNumAttributes(); ++i) {
    tcAttribute* a = e->GetAttribute(i);
    if (tFieldHiddenFromUser(doc, e, a)) continue;  // as the whitespace check below
    // An attribute without a value is checked as empty text, which passes.
    if (IsTextAttribute(a) && !tCheckMarkupNesting(node->GetAttributePStrValue(a).value_or(std::wstring()))) errors->push_back({node, a});
  }
  return true;
}

std::wstring tRemoveRedundantWhitespace(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring::npos) return std::wstring();
  const size_t last = text.find_last_not_of(L' ');
  std::wstring out;
  out.reserve(last - first + 1);
  // The first character copied is never a space, so out.back() is not reached while out is empty.
  // "  a  b " becomes "a b".
  for (size_t i = first; i <= last; ++i)
    if (text[i] != L' ' || out.back() != L' ') out.push_back(text[i]);
  return out;
}

// The result tells whether faults were met, so it is true even when fix has just removed them all.
bool tCheckRedundantWhitespace(tcDocument* doc, tcNode* node, bool fix) {
  if (!node) return false;
  bool found = false;
  for (tcNode* n : NodeAndDescendants(node)) {
    if (n->IsClass(NODE_TEXTNODE)) {
      tcText* t = static_cast<tcText*>(n);
      if (HasRedundantSpaces(t->GetTextW())) {
        found = true;
        if (fix) t->SetText(tRemoveRedundantWhitespace(t->GetTextW()));
      }
    }
    const tcElement* e = n->GetElement();
    for (int i = 0; e && i < e->GetNumAttributes(); ++i) {
      tcAttribute* a = e->GetAttribute(i);
      // A field the user at work may not see is none of the check's: what
      // it finds there would tell him of its value.
      if (tFieldHiddenFromUser(doc, e, a)) continue;
      const std::optional<std::wstring> value = IsTextAttribute(a) ? n->GetAttributePStrValue(a) : std::nullopt;
      if (!value || !HasRedundantSpaces(*value)) continue;
      found = true;
      // A fixed value belongs to the structure, and a field the user may
      // not edit is not his to change: either stays, and stays faulty.
      if (!fix || a->GetDefaultType() == ATTRDEF_FIXED || tFieldLockedForUser(doc, e, a)) continue;
      n->SetAttributeS(a, tRemoveRedundantWhitespace(*value));
      tNodeModified(doc, n, true, true);
    }
  }
  return found;
}

bool tcFilterMarkupOrBracketError::Pass(tcNode* node, std::vector<tsHighlight>* highlights) {
  tcDebugContext scope("tcFilterMarkupOrBracketError::Pass");
  if (!node) return false;
  std::vector<SMarkupError> errors;
  node->ForAllNodes(&ErrCheck_MarkupNesting, &errors);
  if (highlights)
    for (const SMarkupError& e : errors)
      highlights->push_back(BoxedHighlight(e.pNode, e.pAttr, e.pAttr ? BORDER_DASHED : BORDER_DOUBLE));
  return !errors.empty();
}

std::wstring tcFilterMarkupOrBracketError::GetFilterString() { return g_LocEngine.FindTranslation("ERRORCHECK_NESTING"); }

bool tcFilterRedundantWhitespace::Pass(tcNode* node, std::vector<tsHighlight>* highlights) {
  tcDebugContext scope("tcFilterRedundantWhitespace::Pass");
  if (!node) return false;
  // Passing false for fix keeps filtering from changing the document.
  const bool found = tCheckRedundantWhitespace(tGetNodeDoc(node), node, false);
  // One box goes on the tested node itself, however many faults lie below it.
  if (found && highlights) highlights->push_back(BoxedHighlight(node, nullptr, BORDER_DOUBLE));
  return found;
}

std::wstring tcFilterRedundantWhitespace::GetFilterString() {
  return g_LocEngine.FindTranslation("ERRORCHECK_WHITESPACE");
}
