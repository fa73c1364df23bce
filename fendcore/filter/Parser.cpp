/*
 * Compiles textual rules into a graph of alternatives and matches them against runs of sibling
 * nodes by backtracking. The loader feeds rule lines and actions into a filter's tcParser,
 * PrepParseGraph turns the bodies into item sequences, and Parse walks these with a tcMatchRun
 * that lives for one call. Loading only stores text, so the graph must be compiled afterwards;
 * until that succeeds Parse and the filters' Pass return false. The filters differ only in the
 * nodes they start from and in how they read the parse result.
 */
#include "fendcore/filter/Parser.h"

#include <functional>
#include <set>

#include "fendcore/base/Regex.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"

// One compiled item of a sequence. For the attribute kinds arg is the attribute name and arg2 the
// value or expression; for the others arg is the rule name, element name or text. Only OPTIONAL
// sets sub and only ATTR_REGEX sets re.
struct tcParser::tcItem {
  enum Kind {
    RULE, ELEMENT, TEXTNODE, TEXT_CONTAINS, TEXT_STARTS, TEXT_ENDS, TEXT_BEFORE, TEXT_BEFOREENDS, TEXT_FINAL,
    TEXT_NOTCONTAINS, ATTR_STR, ATTR_REGEX, ANYNODE, ANYELEM, ANYEXCEPT, NIL, HASPARENT, HASANCESTOR, OPTIONAL
  };
  Kind kind = ELEMENT;
  std::wstring text;  // as written: the rule name its matches carry
  std::wstring arg;
  std::wstring arg2;
  std::shared_ptr<tcAlt> sub;
  std::shared_ptr<tcRegEx> re;
};

// Alternatives in written order, which is also the order they are tried. An empty sequence is
// legal and matches without taking a node, as the second one in "a|".
struct tcParser::tcAlt {
  std::vector<std::vector<tcItem>> seqs;
};

// The reference points into m_Stack, so a later successful Parse into the same info, or Clear, can
// invalidate it.
const std::vector<tsMatch>& tsParseMatchInfo::TopOfStack() const {
  static const std::vector<tsMatch> kEmpty;
  return m_Stack.empty() ? kEmpty : m_Stack.back();
}

namespace {

// Bounds rules that call themselves without taking a node, such as "x=x,a", which would otherwise
// recurse until the call stack overflows.
const size_t kMaxGraphDepth = 200;
// Bounds the backtracking of a single Parse; once it is passed every further step fails and the
// parse counts as no match.
const size_t kMaxSteps = 200000;

bool IsText(const tcNode* n) { return n && (n->IsClass(NODE_TEXTNODE) || n->IsClass(NODE_CDATA)); }

// Casts without a check, so callers must have tested the node with IsText first.
std::wstring TextOf(const tcNode* n) { return static_cast<const tcText*>(n)->GetTextW(); }

// Sets arg only on a match. What follows the prefix may be empty: "elem:" gives an empty arg and
// still returns true.
bool StartsWithWord(const std::wstring& s, const wchar_t* prefix, std::wstring& arg) {
  const std::wstring p(prefix);
  if (s.compare(0, p.size(), p) != 0) return false;
  arg = s.substr(p.size());
  return true;
}

// Splits "a=b" into a and b (false without "=").
bool SplitAttr(const std::wstring& s, std::wstring& a, std::wstring& b) {
  const size_t eq = s.find(L'=');
  // A leading "=" is refused too, as it leaves no attribute name. Only the first "=" splits:
  // "a=b=c" gives "a" and "b=c", and "a=" gives an empty value.
  if (eq == std::wstring::npos || eq == 0) return false;
  a = s.substr(0, eq);
  b = s.substr(eq + 1);
  return true;
}

}  // namespace

tcParser::tcParser() = default;
tcParser::~tcParser() = default;

// The document set by SetDocument is kept, so rules added next are checked against the same DTD.
void tcParser::Reset() {
  m_Rules.clear();
  m_Actions.clear();
  m_Graph.clear();
  m_bPrepared = false;
}

void tcParser::AddRule(const std::wstring& name, const std::wstring& body) {
  auto it = m_Rules.find(name);
  // An empty body is replaced, not extended, which covers the empty "root" that PrepParseGraph
  // inserts. Otherwise bodies "a" and "b" for one name become "a|b".
  if (it == m_Rules.end() || it->second.empty())
    m_Rules[name] = body;
  else
    it->second += L"|" + body;
  m_bPrepared = false;
}

void tcParser::AddAction(const std::wstring& pattern, const tsParserAction& action) {
  // Actions are not part of the graph, so adding one leaves the prepared state alone.
  m_Actions[pattern].push_back(action);
}

namespace {

// Reads an alternative list up to the end, or to "]" inside brackets.
bool ParseBody(const std::wstring& s, size_t& i, bool inBracket, tcParser::tcAlt& out, std::wstring& error,
               const std::function<bool(const std::wstring&, tcParser::tcItem&, std::wstring&)>& classify) {
  std::vector<tcParser::tcItem> seq;
  std::wstring token;
  bool quoted = false;
  // Turns the collected token into an item. Between separators with nothing in between it adds
  // none, so "a,,b" is the same as "a,b"; the quoted flag lets "" still count as an item.
  auto finish = [&]() -> bool {
    if (token.empty() && !quoted) return true;
    tcParser::tcItem item;
    if (!classify(token, item, error)) return false;
    seq.push_back(item);
    token.clear();
    quoted = false;
    return true;
  };
  while (i < s.size()) {
    const wchar_t c = s[i++];
    if (c == L'"') {
      const size_t end = s.find(L'"', i);
      if (end == std::wstring::npos) {
        error = loc::Tr("PARSE_RULES_UNCLOSED_QUOTE");
        return false;
      }
      // Quoted text is appended to the current token, so quotes may cover just a part of an item:
      // textnode:"a,b" is one token with the comma kept.
      token += s.substr(i, end - i);
      quoted = true;
      i = end + 1;
    } else if (c == L'[') {
      if (!finish()) return false;
      tcParser::tcItem opt;
      opt.kind = tcParser::tcItem::OPTIONAL;
      opt.sub = std::make_shared<tcParser::tcAlt>();
      // The nested call shares i and returns just behind the matching "]", where this loop goes
      // on. For "a,[b|c],d" it fills sub with the sequences {b} and {c}, and this level gets a,
      // the optional part and d.
      if (!ParseBody(s, i, true, *opt.sub, error, classify)) return false;
      seq.push_back(opt);
    } else if (c == L']') {
      if (!inBracket) {
        error = loc::Tr("PARSE_RULES_CLOSE_WITHOUT_OPEN");
        return false;
      }
      if (!finish()) return false;
      out.seqs.push_back(seq);
      return true;
    } else if (c == L',') {
      if (!finish()) return false;
    } else if (c == L'|') {
      if (!finish()) return false;
      out.seqs.push_back(seq);
      seq.clear();
    } else {
      token += c;
    }
  }
  if (inBracket) {
    error = loc::Tr("PARSE_RULES_OPEN_WITHOUT_CLOSE");
    return false;
  }
  if (!finish()) return false;
  out.seqs.push_back(seq);
  return true;
}

}  // namespace

bool tcParser::PrepParseGraph(std::vector<std::wstring>& errors) {
  m_Graph.clear();
  m_bPrepared = false;
  // The empty entry makes the loop below report the missing root as an empty rule.
  if (!m_Rules.count(L"root")) m_Rules[L"root"];
  // The caller's list may already hold messages, so success is judged by whether this call added
  // some.
  const size_t before = errors.size();
  const tcDTD* dtd = m_pDoc ? m_pDoc->GetDTD() : nullptr;
  auto classify = [&](const std::wstring& t, tcItem& item, std::wstring& error) -> bool {
    item.text = t;
    std::wstring a;
    typedef tcItem K;
    // The fixed words and prefixes are tested before the rule names, so a rule named like one of
    // them, say "textnode", cannot be referred to. The colon in each prefix keeps "text-before:"
    // apart from "text-beforeendswith:".
    if (t == L"textnode") item.kind = K::TEXTNODE;
    else if (t == L"text-final") item.kind = K::TEXT_FINAL;
    else if (t == L"nil") item.kind = K::NIL;
    else if (t == L"anynode") item.kind = K::ANYNODE;
    else if (t == L"anyelem") item.kind = K::ANYELEM;
    else if (StartsWithWord(t, L"textnode:", a)) item.kind = K::TEXT_CONTAINS;
    else if (StartsWithWord(t, L"text-startswith:", a)) item.kind = K::TEXT_STARTS;
    else if (StartsWithWord(t, L"text-endswith:", a)) item.kind = K::TEXT_ENDS;
    else if (StartsWithWord(t, L"text-beforeendswith:", a)) item.kind = K::TEXT_BEFOREENDS;
    else if (StartsWithWord(t, L"text-before:", a)) item.kind = K::TEXT_BEFORE;
    else if (StartsWithWord(t, L"text-notcontains:", a)) item.kind = K::TEXT_NOTCONTAINS;
    else if (StartsWithWord(t, L"anynodeexcept:", a)) item.kind = K::ANYEXCEPT;
    else if (StartsWithWord(t, L"_hasparent:", a)) item.kind = K::HASANCESTOR;
    else if (StartsWithWord(t, L"hasparent:", a)) item.kind = K::HASPARENT;
    else if (StartsWithWord(t, L"elem:", a)) item.kind = K::ELEMENT;
    else if (StartsWithWord(t, L"attr-matchstr:", a) || StartsWithWord(t, L"attr-matchregex:", a)) {
      item.kind = t.compare(0, 14, L"attr-matchstr:") == 0 ? K::ATTR_STR : K::ATTR_REGEX;
      if (!SplitAttr(a, item.arg, item.arg2)) {
        error = loc::TrFill("PARSE_RULES_NEEDS_ATTRIBUTE_VALUE", {t});
        return false;
      }
      if (item.kind == K::ATTR_REGEX) {
        item.re.reset(tAllocRegEx(item.arg2, true));
        if (!item.re->IsCompiled()) {
          error = loc::TrFill("PARSE_RULES_BAD_EXPRESSION", {t, item.re->GetErrorText()});
          return false;
        }
      }
      // Returns early because arg already holds the attribute name and must not be overwritten by
      // the common assignment below.
      return true;
    } else if (m_Rules.count(t)) {
      // A rule wins over an element type of the same name; "elem:" reaches the element. The
      // reference is kept by name, so rules may refer to later ones or to themselves without the
      // shared pointers forming a cycle.
      item.kind = K::RULE;
      item.arg = t;
      return true;
    } else {
      item.kind = K::ELEMENT;
      a = t;
    }
    item.arg = a;
    const bool namesElement = item.kind == K::ELEMENT || item.kind == K::ANYEXCEPT || item.kind == K::HASPARENT ||
                              item.kind == K::HASANCESTOR;
    // Without a document or DTD unknown names are accepted and simply never equal a node's element
    // name.
    if (namesElement && dtd && !dtd->FindElementByName(a)) {
      error = loc::TrFill("PARSE_RULES_NEITHER_RULE_NOR_ELEMENT", {t});
      return false;
    }
    return true;
  };
  // One bad rule does not stop the loop, so a single call reports at most one reason for each
  // rule, over all rules.
  for (const auto& kv : m_Rules) {
    auto alt = std::make_shared<tcAlt>();
    size_t i = 0;
    std::wstring error;
    if (kv.second.empty()) {
      errors.push_back(loc::TrFill("PARSE_RULES_RULE_EMPTY", {kv.first}));
      continue;
    }
    if (!ParseBody(kv.second, i, false, *alt, error, classify)) {
      errors.push_back(loc::TrFill("PARSE_RULES_RULE_ERROR", {kv.first, error}));
      continue;
    }
    m_Graph[kv.first] = alt;
  }
  // After an error the graph may be partly filled; the flag is what keeps Parse from using it.
  m_bPrepared = errors.size() == before;
  return m_bPrepared;
}

namespace {

// The siblings a rule runs over (a node's children, or the node alone).
struct tsSiblings {
  tcNode* const* p;
  size_t n;
  size_t size() const { return n; }
  tcNode* operator[](size_t i) const { return p[i]; }
};

// State of one parse. Matching passes the rest of the work along as a continuation, so a choice
// made inside a rule or an optional part can be undone when something after it fails. With
// "r=a|a,b" and "root=r,c" over the siblings a, b, c, the first alternative of r fails at c and
// the second then succeeds.
struct tcMatchRun {
  const std::map<std::wstring, std::shared_ptr<tcParser::tcAlt>>& graph;
  tsSiblings sib;
  tcNode* parent;
  size_t first;
  int offset;
  std::vector<tsMatch> matches;
  size_t depth = 0;
  size_t steps = 0;

  typedef std::function<bool(size_t)> Cont;

  // Tests one node item at pos; fills the text range.
  bool TestNode(const tcParser::tcItem& it, size_t pos, int& start, int& length) {
    typedef tcParser::tcItem K;
    tcNode* n = sib[pos];
    start = length = -1;
    // The offset counts only in the node the parse began at; later siblings are searched from
    // their start.
    const int from = pos == first ? offset : 0;
    switch (it.kind) {
      case K::ELEMENT: return n->GetElement() && n->GetElementName() == it.arg;
      case K::ANYNODE: return true;
      case K::ANYELEM: return n->GetElement() != nullptr;
      case K::ANYEXCEPT: return !(n->GetElement() && n->GetElementName() == it.arg);
      case K::TEXTNODE: return IsText(n);
      case K::TEXT_FINAL: return IsText(n) && pos + 1 == sib.size();
      case K::ATTR_STR:
      case K::ATTR_REGEX: {
        const tcElement* e = n->GetElement();
        const tcAttribute* a = e ? e->FindAttributeByName(it.arg) : nullptr;
        if (!a) return false;
        const std::wstring v = n->GetAttributeDisplayAsString(a);
        return it.kind == K::ATTR_STR ? v == it.arg2 : tRegContains(v, *it.re);
      }
      default: break;
    }
    if (!IsText(n)) return false;
    const std::wstring& t = TextOf(n);
    // An offset past the end is cut to the text's length, since compare would throw
    // std::out_of_range for a larger position.
    const size_t at = static_cast<size_t>(from) <= t.size() ? static_cast<size_t>(from) : t.size();
    switch (it.kind) {
      case K::TEXT_CONTAINS: {
        const size_t p = t.find(it.arg, at);
        if (p == std::wstring::npos) return false;
        start = static_cast<int>(p);
        length = static_cast<int>(it.arg.size());
        return true;
      }
      case K::TEXT_STARTS:
        if (t.compare(at, it.arg.size(), it.arg) != 0) return false;
        start = static_cast<int>(at);
        length = static_cast<int>(it.arg.size());
        return true;
      case K::TEXT_ENDS:
      case K::TEXT_BEFOREENDS:
        // The length test has to come first: with a text shorter than arg the unsigned subtraction
        // would wrap. It also demands that the ending lies wholly behind the offset.
        if (t.size() < at + it.arg.size() || t.compare(t.size() - it.arg.size(), it.arg.size(), it.arg) != 0)
          return false;
        // For "foo bar" with arg "bar" and offset 0, TEXT_ENDS gives start 4, length 3 and
        // TEXT_BEFOREENDS gives start 0, length 4.
        start = it.kind == K::TEXT_ENDS ? static_cast<int>(t.size() - it.arg.size()) : static_cast<int>(at);
        length = it.kind == K::TEXT_ENDS ? static_cast<int>(it.arg.size())
                                         : static_cast<int>(t.size() - it.arg.size() - at);
        return true;
      case K::TEXT_BEFORE: {
        const size_t p = t.find(it.arg, at);
        if (p == std::wstring::npos) return false;
        start = static_cast<int>(at);
        length = static_cast<int>(p - at);
        return true;
      }
      case K::TEXT_NOTCONTAINS: return t.find(it.arg, at) == std::wstring::npos;
      default: return false;
    }
  }

  // Matches the items from k on at sibling pos, then calls cont with the position reached. A call
  // that fails leaves matches as it found them; the callers' backtracking relies on this.
  bool Seq(const std::vector<tcParser::tcItem>& seq, size_t k, size_t pos, const Cont& cont) {
    if (++steps > kMaxSteps) return false;
    if (k == seq.size()) return cont(pos);
    const tcParser::tcItem& it = seq[k];
    typedef tcParser::tcItem K;
    // Captures by reference, which holds because it is only called while this frame is alive.
    auto rest = [&](size_t p) { return Seq(seq, k + 1, p, cont); };
    switch (it.kind) {
      case K::OPTIONAL: {
        const size_t mark = matches.size();
        // Tries the optional part first and goes without it only if the part, or anything after
        // it, fails.
        if (Alt(*it.sub, pos, rest)) return true;
        matches.resize(mark);
        return rest(pos);
      }
      case K::RULE: {
        auto g = graph.find(it.arg);
        if (g == graph.end() || depth >= kMaxGraphDepth) return false;
        const size_t mark = matches.size();
        tsMatch chain;
        // A rule may be entered behind the last sibling, for instance when its body is optional;
        // its chain match then has no node.
        chain.pNode = pos < sib.size() ? sib[pos] : nullptr;
        chain.sRule = it.arg;
        chain.bChain = true;
        // Pushed before the body is tried, so a chain match stands in front of the matches of its
        // stretch.
        matches.push_back(chain);
        ++depth;
        // The continuation runs inside this call, so depth also counts rules finished earlier on
        // the current path, not just the enclosing ones.
        const bool ok = Alt(*g->second, pos, rest);
        --depth;
        if (!ok) matches.resize(mark);
        return ok;
      }
      case K::NIL: return pos == sib.size() && rest(pos);
      case K::HASPARENT:
        return parent && parent->GetElement() && parent->GetElementName() == it.arg && rest(pos);
      case K::HASANCESTOR:
        for (tcNode* a = parent; a; a = a->GetParent())
          if (a->GetElement() && a->GetElementName() == it.arg) return rest(pos);
        return false;
      default: {
        if (pos >= sib.size()) return false;
        int start, length;
        if (!TestNode(it, pos, start, length)) return false;
        tsMatch m;
        m.pNode = sib[pos];
        m.sRule = it.text;
        m.nStart = start;
        m.nLength = length;
        // Must be in place before the rest runs, to keep the matches in order; a failing rest has
        // removed its own, so the pop below takes off exactly this one.
        matches.push_back(m);
        if (rest(pos + 1)) return true;
        matches.pop_back();
        return false;
      }
    }
  }

  // The first alternative that lets the whole remaining parse succeed wins, even if a later one
  // would take more nodes.
  bool Alt(const tcParser::tcAlt& alt, size_t pos, const Cont& cont) {
    for (const auto& seq : alt.seqs) {
      const size_t mark = matches.size();
      if (Seq(seq, 0, pos, cont)) return true;
      matches.resize(mark);
    }
    return false;
  }
};

}  // namespace

bool tcParser::Parse(tcNode* node, int offset, const std::wstring& rule, tsParseMatchInfo& info) {
  if (!node || !m_bPrepared) return false;
  auto g = m_Graph.find(rule);
  if (g == m_Graph.end()) return false;
  tcNode* parent = node->GetParent();
  // Stands in for the sibling list of a node without a parent; sib points into it, so it has to
  // outlive the run.
  tcNode* const alone[1] = {node};
  const tsSiblings sib = parent ? tsSiblings{parent->GetChildren().data(), parent->GetChildren().size()}
                                : tsSiblings{alone, 1};
  const int index = parent ? node->FindOurIndex() : 0;
  if (index < 0) return false;
  // Initialised by position: a field added to or moved in tcMatchRun must be followed here.
  tcMatchRun run{m_Graph, sib, parent, static_cast<size_t>(index), offset < 0 ? 0 : offset, {}, 0, 0};
  // The last continuation accepts any position, which makes matching open-ended. On failure info
  // is left untouched.
  if (!run.Alt(*g->second, static_cast<size_t>(index), [](size_t) { return true; })) return false;
  info.m_Stack.push_back(run.matches);
  return true;
}

// ---------------------------------------------------------------------------

tcFilterParser::tcFilterParser() = default;
tcFilterParser::~tcFilterParser() = default;

void tcFilterParser::IMPORTANTOnRulesLoaded() {
  std::vector<std::wstring> errors;
  // With no rules compiling is skipped, as it would insert an empty "root" into the table. The
  // reasons of a failure stay in the local list; outside it shows only in IsPrepared.
  if (!m_Parser.GetRules().empty()) m_Parser.PrepParseGraph(errors);
}

bool tcFilterParser::Pass(tcNode* node, std::vector<tsHighlight>* highlights) {
  if (!m_Parser.IsPrepared()) return false;
  return tPassNodes(node, highlights, [this](tcNode* n, int) {
    tsParseMatchInfo info;
    // Nodes that StartsAt refuses are not parsed but still reach Accepts, with matched false.
    return Accepts(n, StartsAt(n) && m_Parser.Parse(n, 0, L"root", info));
  });
}

std::wstring tcFilterParser::GetFilterString() { return L"[Parser rules]"; }

// The first test keeps a null m_pElement from equalling the null element of a node that has none.
bool tcFilterParserNode::StartsAt(tcNode* node) { return node->GetElement() && node->GetElement() == m_pElement; }

// StartsAt is asked again because Pass hands over false for nodes of other types as well; in
// failing mode these would otherwise all pass.
bool tcFilterParserNode::Accepts(tcNode* node, bool matched) {
  if (!StartsAt(node)) return false;
  return m_bFailing ? !matched : matched;
}

std::wstring tcFilterParserNode::GetFilterString() {
  return std::wstring(m_bFailing ? L"[Parser rules failing:" : L"[Parser rules:") +
         (m_pElement ? m_pElement->GetName() : std::wstring()) + L"]";
}

// ---------------------------------------------------------------------------

namespace {

// Splits "word,param,\"a, b\"" at commas outside quotes.
std::vector<std::wstring> SplitParams(const std::wstring& s) {
  // Starts with one empty part, so the result is never empty and the caller may read the first.
  // The quotes themselves are dropped: insert,"a, b",c gives "insert", "a, b" and "c".
  std::vector<std::wstring> out(1);
  bool inQuote = false;
  for (wchar_t c : s) {
    if (c == L'"') inQuote = !inQuote;
    else if (c == L',' && !inQuote) out.emplace_back();
    else out.back() += c;
  }
  return out;
}

}  // namespace

bool tcParserRulesLoader::LoadRulesFromMultiLineString(const std::wstring& text, tcFilterParser* filter,
                                                       tcDocument* doc, std::vector<std::wstring>& errors,
                                                       std::vector<std::wstring>& log) {
  // Rules are added to those already in the parser, and nothing is compiled here: call
  // IMPORTANTOnRulesLoaded or PrepParseGraph afterwards.
  if (!filter) return false;
  tcParser* parser = filter->GetParser();
  parser->SetDocument(doc);
  const size_t before = errors.size();
  size_t start = 0;
  int lineNo = 0;
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    start = end + 1;
    // Counts from 1 and includes blank and "#" lines, so the numbers in messages agree with the
    // text.
    ++lineNo;
    // White space in a body is significant, so the carriage return of a CRLF line end would become
    // part of the last item.
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    const size_t first = line.find_first_not_of(L" \t");
    if (first == std::wstring::npos || line[first] == L'#') {
      if (end == text.size()) break;
      continue;
    }
    // Only the first "=" separates, so "r=attr-matchstr:id=5" gives the name "r" and the body
    // "attr-matchstr:id=5".
    const size_t eq = line.find(L'=');
    if (eq == std::wstring::npos) {
      errors.push_back(loc::TrFill("PARSE_RULES_LINE_NO_EQUALS", {std::to_wstring(lineNo)}));
    } else {
      std::wstring name;
      // Spaces and tabs go from inside the name as well: "my rule" is stored as "myrule", and
      // bodies must refer to it that way.
      for (size_t i = 0; i < eq; ++i)
        if (line[i] != L' ' && line[i] != L'\t') name += line[i];
      const std::wstring body = line.substr(eq + 1);
      if (name.compare(0, 7, L"action:") == 0) {
        std::vector<std::wstring> parts = SplitParams(body);
        tsParserAction action;
        action.sWord = parts[0];
        action.aParams.assign(parts.begin() + 1, parts.end());
        // Seven is the length of "action:", so a name of that size has no pattern behind it.
        if (name.size() == 7 || action.sWord.empty()) {
          errors.push_back(loc::TrFill("PARSE_RULES_LINE_ACTION_INCOMPLETE", {std::to_wstring(lineNo)}));
        } else {
          parser->AddAction(name.substr(7), action);
          log.push_back(L"ACTION[" + name.substr(7) + L"]=" + body);
        }
      } else if (name.empty()) {
        errors.push_back(loc::TrFill("PARSE_RULES_LINE_RULE_UNNAMED", {std::to_wstring(lineNo)}));
      } else {
        // An empty body is accepted at this point; PrepParseGraph reports it unless another line
        // gives the rule a body.
        parser->AddRule(name, body);
        log.push_back(L"RULE[" + name + L"]=" + body);
      }
    }
    if (end == text.size()) break;
  }
  // A malformed line is reported and skipped while the others are still loaded, so the parser may
  // have gained rules even when this is false.
  return errors.size() == before;
}

bool tcParserRulesLoader::LoadRules(const std::wstring& path, tcFilterParser* filter, tcDocument* doc,
                                    std::vector<std::wstring>& errors, std::vector<std::wstring>& log) {
  std::string utf8;
  // Read before the filter is touched, so an unreadable file leaves its rules and document as they
  // were.
  if (!tLoadFileIntoString(path, utf8)) {
    errors.push_back(loc::TrFill("PARSE_RULES_FILE_NOT_READ", {path}));
    return false;
  }
  return LoadRulesFromMultiLineString(tFromUTF8(utf8), filter, doc, errors, log);
}
