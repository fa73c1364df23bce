#include "common/KeptLayout.h"

#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/MarkupBeforeLeaving.h"
#include "fendcore/model/Node.h"

const wchar_t* const kXMLMarkupBeforeAttribute = L"nomyra-markup-before";
const wchar_t* const kXMLMarkupEndAttribute = L"nomyra-markup-end";
const wchar_t* const kXMLNoLayoutMark = L"-";

namespace {

// What node keeps in the attribute of that name, as stored ("" for none).
std::wstring Stored(const tcNode& node, const wchar_t* name) {
  const tcAttribute* a = node.GetElement() ? node.GetElement()->FindAttributeByName(name) : nullptr;
  return a && node.HasAttribute(a) ? node.GetAttributeS(a) : std::wstring();
}

// Whether a stored value is a run of white space alone or the mark of none.
bool IsRun(const std::wstring& stored) {
  if (stored == kXMLNoLayoutMark) return true;
  for (const wchar_t c : tPercentMarkupToText(stored))
    if (c != L' ' && c != L'\t' && c != L'\r' && c != L'\n') return false;
  return true;
}

std::wstring RunOf(const tcNode& node, const wchar_t* name) {
  const std::wstring stored = Stored(node, name);
  return IsRun(stored) ? stored : std::wstring();
}

// node keeps run in the attribute of that name (none where run is ""),
// unless it keeps comments or instructions there.
void SetRun(tcDocument* doc, tcNode& node, const wchar_t* name, const std::wstring& run) {
  tcElement* e = node.GetElement();
  if (!e) return;
  tcAttribute* a = e->FindAttributeByName(name);
  if (a && node.HasAttribute(a) && !IsRun(node.GetAttributeS(a))) return;
  if (run.empty()) {
    if (a) node.RemoveAttribute(a->GetID());
    return;
  }
  if (!a) a = tCreateAttribute(doc, e, name);
  if (a) node.SetAttributeS(a, run);
}

std::wstring NameOf(const tcNode& n) { return n.GetElement() ? n.GetElement()->GetName() : std::wstring(); }

// In layout, the child of the name at rank among those of its name, else
// the last of its name (null: none).
const tsKeptLayout* Counterpart(const tsKeptLayout& layout, const std::wstring& name, int rank) {
  const tsKeptLayout* last = nullptr;
  for (const tsKeptLayout& c : layout.children) {
    if (c.name != name) continue;
    if (rank-- == 0) return &c;
    last = &c;
  }
  return last;
}

// visit(child, name, rank) for each element child of node, rank counting
// those of its name before it.
template <class Visit>
void EachElementChild(tcNode& node, Visit visit) {
  std::vector<std::pair<std::wstring, int>> ranks;
  for (int i = 0; i < node.GetNumChildren(); ++i) {
    tcNode* c = node.GetChild(i);
    if (!c->IsElementNode()) continue;
    const std::wstring name = NameOf(*c);
    int rank = 0;
    for (auto& r : ranks)
      if (r.first == name) rank = ++r.second;
    if (rank == 0) ranks.emplace_back(name, 0);
    visit(*c, name, rank);
  }
}

// node keeps stored in the attribute of that name (none where it is "").
void SetStored(tcDocument* doc, tcNode& node, const wchar_t* name, const std::wstring& stored) {
  tcElement* e = node.GetElement();
  if (!e) return;
  tcAttribute* a = e->FindAttributeByName(name);
  if (stored.empty()) {
    if (a) node.RemoveAttribute(a->GetID());
    return;
  }
  if (!a) a = tCreateAttribute(doc, e, name);
  if (a) node.SetAttributeS(a, stored);
}

// The comments and instructions markup keeps (before its elements and at
// their ends), in the order written, each without the run after it, and
// the run after the last.
void CollectComments(const tsKeptLayout& markup, bool withBefore, std::wstring& out, std::wstring& runAfter) {
  auto add = [&](std::wstring stored) {
    if (stored.empty() || IsRun(stored)) return;
    // What is kept ends with its last comment's or instruction's ">" and
    // the run after it.
    size_t at = stored.size();
    while (at > 0) {
      const wchar_t c = stored[at - 1];
      if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n')
        --at;
      else if (at >= 2 && c == L'n' && stored[at - 2] == L'%')
        at -= 2;
      else
        break;
    }
    runAfter = stored.substr(at);
    out += stored.substr(0, at);
  };
  if (withBefore) add(markup.before);
  for (const tsKeptLayout& c : markup.children) CollectComments(c, true, out, runAfter);
  add(markup.end);
}

// What the subtree keeps: all as stored, or the runs alone.
tsKeptLayout LayoutOf(const tcNode& node, bool all) {
  tsKeptLayout out;
  out.name = NameOf(node);
  out.before = all ? Stored(node, kXMLMarkupBeforeAttribute) : RunOf(node, kXMLMarkupBeforeAttribute);
  out.end = all ? Stored(node, kXMLMarkupEndAttribute) : RunOf(node, kXMLMarkupEndAttribute);
  for (const tcNode* c : node.GetChildren())
    if (c->IsElementNode()) out.children.push_back(LayoutOf(*c, all));
  return out;
}

// node's end and its descendants' markup as markup has them (runs only
// where exact is false: markup is another element's of the name).
void PutMarkup(tcDocument* doc, tcNode& node, const tsKeptLayout* markup, bool exact) {
  auto kept = [exact](const std::wstring& stored) { return exact || IsRun(stored) ? stored : std::wstring(); };
  std::wstring end = markup ? kept(markup->end) : std::wstring();
  std::vector<bool> used(markup ? markup->children.size() : 0, false);
  EachElementChild(node, [&](tcNode& c, const std::wstring& name, int rank) {
    const tsKeptLayout* like = markup ? Counterpart(*markup, name, rank) : nullptr;
    // Whether like is the child of the name at that rank, not the last one.
    bool same = false;
    if (like && exact) {
      int n = 0;
      for (size_t k = 0; k < markup->children.size(); ++k)
        if (markup->children[k].name == name && n++ == rank && &markup->children[k] == like) {
          same = true;
          used[k] = true;
        }
    }
    SetStored(doc, c, kXMLMarkupBeforeAttribute,
              like ? (same ? like->before : (IsRun(like->before) ? like->before : std::wstring())) : std::wstring());
    PutMarkup(doc, c, like, same);
  });
  if (markup && exact) {
    std::wstring lost, runAfter;
    for (size_t k = 0; k < used.size(); ++k)
      if (!used[k]) CollectComments(markup->children[k], true, lost, runAfter);
    // Before the end tag, the run the end kept, else its place's (the
    // writer's, as the file's format knows it), else the one after the
    // last comment.
    if (!lost.empty()) {
      std::wstring place;
      if (end.empty() && tKeptFileEndRun(doc, node, place)) end = place.empty() ? kXMLNoLayoutMark : tTextToPercentMarkup(place);
      end = lost + (end.empty() ? runAfter : end == kXMLNoLayoutMark ? std::wstring() : end);
    }
  }
  SetStored(doc, node, kXMLMarkupEndAttribute, end);
}

}  // namespace

tsKeptLayout tKeptMarkupOf(const tcNode& node) { return LayoutOf(node, true); }

void tPutKeptMarkup(tcDocument* doc, tcNode& node, const tsKeptLayout& markup) {
  SetStored(doc, node, kXMLMarkupBeforeAttribute, markup.before);
  PutMarkup(doc, node, &markup, true);
}

void tPutOwnKeptMarkup(tcDocument* doc, tcNode& node, const tsKeptLayout& markup) {
  SetStored(doc, node, kXMLMarkupBeforeAttribute, markup.before);
  SetStored(doc, node, kXMLMarkupEndAttribute, markup.end);
}

tsKeptLayout tKeptLayoutOf(const tcNode& node) { return LayoutOf(node, false); }

void tLayOutAs(tcDocument* doc, tcNode& node, const tsKeptLayout& layout) {
  static const tsKeptLayout kNone;
  SetRun(doc, node, kXMLMarkupEndAttribute, layout.end);
  EachElementChild(node, [&](tcNode& c, const std::wstring& name, int rank) {
    const tsKeptLayout* like = Counterpart(layout, name, rank);
    SetRun(doc, c, kXMLMarkupBeforeAttribute, like ? like->before : std::wstring());
    tLayOutAs(doc, c, like ? *like : kNone);
  });
}

std::wstring tKeptRunBefore(const tcNode& node) { return RunOf(node, kXMLMarkupBeforeAttribute); }

void tSetKeptRunBefore(tcDocument* doc, tcNode& node, const std::wstring& run) {
  SetRun(doc, node, kXMLMarkupBeforeAttribute, run);
}
