/*
 * Writes filters as expression text and parses such text back into filters. The parser is a
 * recursive descent over one index into the text, and leaf labels go to a resolver that makes the
 * filter or returns null. Until the whole text has parsed, the filters made belong to the parser,
 * so an error at any point deletes them all. On success their ownership moves to the caller's
 * list.
 */
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/filter/FilterExpr.h"

#include <cwctype>
#include <memory>

#include "fendcore/filter/CoreFilters.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/filter/FilterLua.h"
#include "fendcore/filter/MoreFilters.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/script/Trust.h"

std::wstring tQuoteFilterLabel(const std::wstring& label) {
  std::wstring s = L"\"";
  for (wchar_t c : label) {
    // The backslash is escaped as well; otherwise a label that ends in one would swallow the
    // closing quote.
    if (c == L'"' || c == L'\\') s += L'\\';
    s += c;
  }
  return s + L"\"";
}

bool tFilterLabelArgument(const std::wstring& label, const std::wstring& prefix, std::wstring& arg) {
  // The 1 is the opening bracket. For "[Nested depth:3]" and the prefix "Nested depth:" head is 14
  // and the label has 16 characters, which leaves the one character "3". An empty argument is
  // accepted.
  const size_t head = prefix.size() + 1;
  if (label.size() < head + 1 || label[0] != L'[' || label.compare(1, prefix.size(), prefix) != 0 ||
      label.back() != L']')
    return false;
  arg = label.substr(head, label.size() - head - 1);
  return true;
}

std::wstring tFilterOperandString(tcFilter* f) {
  if (!f) return tQuoteFilterLabel(std::wstring());
  if (dynamic_cast<tcFilterCombination*>(f) || dynamic_cast<tcFilterNot*>(f)) return f->GetFilterString();
  return tQuoteFilterLabel(f->GetFilterString());
}

namespace {

// Bounds the recursion, so that very deep nesting ends in an error message and not in an exhausted
// call stack.
const size_t kMaxDepth = 200;

class tcExprParser {
 public:
  tcExprParser(const std::wstring& text, const tFilterLabelResolver& resolve) : m_s(text), m_resolve(resolve) {}

  // The whole text as one expression.
  tcFilter* ParseAll() {
    SkipSpace();
    const size_t start = m_i;
    tcFilter* f = nullptr;
    if (AtCombinator()) {
      f = ParseCombinator(0);
      SkipSpace();
      if (f && m_i != m_s.size()) return Fail(loc::Tr("FILTER_EXPRESSION_TEXT_AFTER"));
    } else {
      // A lone leaf label is the whole text, as its filter wrote it.
      std::wstring label = m_s.substr(start);
      while (!label.empty() && std::iswspace(label.back())) label.pop_back();
      f = Leaf(label);
    }
    return f;
  }

  // Operands stand before the combinators that use them. As combinators do not own operands, each
  // filter is deleted once when this list goes.
  std::vector<std::unique_ptr<tcFilter>> m_made;
  std::wstring m_sError;

 private:
  tcFilter* Fail(const std::wstring& why) {
    // The first error is kept, with the index reached at that moment, counted from 0.
    if (m_sError.empty()) m_sError = loc::TrFill("FILTER_EXPRESSION_ERROR_AT", {why, std::to_wstring(m_i)});
    return nullptr;
  }
  void SkipSpace() {
    while (m_i < m_s.size() && std::iswspace(m_s[m_i])) ++m_i;
  }
  std::wstring Word() const {
    size_t j = m_i;
    while (j < m_s.size() && m_s[j] >= L'A' && m_s[j] <= L'Z') ++j;
    return m_s.substr(m_i, j - m_i);
  }
  // Looks ahead without moving m_i. The whole run of capitals must be a combinator name and a
  // bracket must follow, so "AND (" counts and "ANDROID(" does not.
  bool AtCombinator() const {
    const std::wstring w = Word();
    if (w != L"AND" && w != L"OR" && w != L"NOT" && w != L"SAMENODE") return false;
    size_t j = m_i + w.size();
    while (j < m_s.size() && std::iswspace(m_s[j])) ++j;
    return j < m_s.size() && m_s[j] == L'(';
  }
  tcFilter* Keep(tcFilter* f) {
    m_made.emplace_back(f);
    return f;
  }
  tcFilter* Leaf(const std::wstring& label) {
    tcFilter* f = m_resolve ? m_resolve(label) : nullptr;
    if (!f) return Fail(loc::TrFill("FILTER_EXPRESSION_UNKNOWN_CONDITION", {label}));
    return Keep(f);
  }
  tcFilter* ParseOperand(size_t depth) {
    SkipSpace();
    if (m_i < m_s.size() && m_s[m_i] == L'"') {
      std::wstring label;
      ++m_i;
      for (;;) {
        if (m_i >= m_s.size()) return Fail(loc::Tr("FILTER_EXPRESSION_UNTERMINATED_QUOTE"));
        wchar_t c = m_s[m_i++];
        if (c == L'"') break;
        // A backslash takes the next character literally, whatever it is; as the last character of
        // the text it has nothing to take.
        if (c == L'\\') {
          if (m_i >= m_s.size()) return Fail(loc::Tr("FILTER_EXPRESSION_UNTERMINATED_QUOTE"));
          c = m_s[m_i++];
        }
        label += c;
      }
      return Leaf(label);
    }
    if (AtCombinator()) return ParseCombinator(depth);
    return Fail(loc::Tr("FILTER_EXPRESSION_CONDITION_EXPECTED"));
  }
  // May be called only where AtCombinator() is true: that guarantees the bracket after the word,
  // which is why it is skipped without a check. On success m_i stands behind the closing bracket.
  tcFilter* ParseCombinator(size_t depth) {
    if (depth > kMaxDepth) return Fail(loc::Tr("FILTER_EXPRESSION_TOO_DEEP"));
    const std::wstring w = Word();
    m_i += w.size();
    SkipSpace();
    ++m_i;  // "("
    std::vector<tcFilter*> operands;
    SkipSpace();
    if (m_i < m_s.size() && m_s[m_i] == L')') {
      ++m_i;
    } else {
      for (;;) {
        tcFilter* f = ParseOperand(depth + 1);
        if (!f) return nullptr;
        operands.push_back(f);
        SkipSpace();
        if (m_i < m_s.size() && m_s[m_i] == L',') {
          // After a comma another operand must come, so a list that ends in a comma is an error.
          ++m_i;
          continue;
        }
        if (m_i < m_s.size() && m_s[m_i] == L')') {
          ++m_i;
          break;
        }
        return Fail(loc::Tr("FILTER_EXPRESSION_COMMA_OR_CLOSE_EXPECTED"));
      }
    }
    if (w == L"NOT") {
      // The surplus operands need no cleanup here, since m_made already holds them.
      if (operands.size() > 1) return Fail(loc::Tr("FILTER_EXPRESSION_NOT_TAKES_ONE"));
      return Keep(new tcFilterNot(operands.empty() ? nullptr : operands[0]));
    }
    tcFilterCombination* c = w == L"AND"   ? static_cast<tcFilterCombination*>(new tcFilterAnd())
                             : w == L"OR" ? static_cast<tcFilterCombination*>(new tcFilterOr())
                                          : static_cast<tcFilterCombination*>(new tcFilterNodeIntersection());
    c->SetFilters(operands);
    return Keep(c);
  }

  // Both members are references, so the text and the resolver must outlive the parser.
  const std::wstring& m_s;
  const tFilterLabelResolver& m_resolve;
  size_t m_i = 0;
};

}  // namespace

tcFilter* tParseFilterExpression(const std::wstring& text, const tFilterLabelResolver& resolve,
                                 std::vector<tcFilter*>& created, std::wstring* error) {
  tcExprParser p(text, resolve);
  tcFilter* f = p.ParseAll();
  if (!f) {
    if (error) *error = p.m_sError;
    return nullptr;  // the parser's objects go with it
  }
  // Each filter is released from the parser as it enters the caller's list; those left in m_made
  // would be deleted with p.
  for (auto& m : p.m_made) created.push_back(m.release());
  if (error) error->clear();
  return f;
}

tcFilter* tParseFilterExpression(const std::wstring& text, tcDocument* doc, std::vector<tcFilter*>& created,
                                 std::wstring* error) {
  return tParseFilterExpression(
      text,
      [doc](const std::wstring& label) {
        // A later maker is tried only when the one before it returns null.
        tcFilter* f = tCreateCoreFilterFromLabel(doc, label);
        if (!f) f = tCreateMoreFilterFromLabel(doc, label);
        // A script named in a saved expression came with the document.
        if (!f) f = tCreateLuaFilterFromLabel(tDocumentTrustSubject(doc), label);
        return f;
      },
      created, error);
}
