#include "common/KeptLayout.h"

#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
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

}  // namespace

tsKeptLayout tKeptLayoutOf(const tcNode& node) {
  tsKeptLayout out;
  out.name = NameOf(node);
  out.before = RunOf(node, kXMLMarkupBeforeAttribute);
  out.end = RunOf(node, kXMLMarkupEndAttribute);
  for (const tcNode* c : node.GetChildren())
    if (c->IsElementNode()) out.children.push_back(tKeptLayoutOf(*c));
  return out;
}

void tLayOutAs(tcDocument* doc, tcNode& node, const tsKeptLayout& layout) {
  static const tsKeptLayout kNone;
  SetRun(doc, node, kXMLMarkupEndAttribute, layout.end);
  std::vector<std::pair<std::wstring, int>> ranks;
  for (int i = 0; i < node.GetNumChildren(); ++i) {
    tcNode* c = node.GetChild(i);
    if (!c->IsElementNode()) continue;
    const std::wstring name = NameOf(*c);
    int rank = 0;
    for (auto& r : ranks)
      if (r.first == name) rank = ++r.second;
    if (rank == 0) ranks.emplace_back(name, 0);
    const tsKeptLayout* like = Counterpart(layout, name, rank);
    SetRun(doc, *c, kXMLMarkupBeforeAttribute, like ? like->before : std::wstring());
    tLayOutAs(doc, *c, like ? *like : kNone);
  }
}

std::wstring tKeptRunBefore(const tcNode& node) { return RunOf(node, kXMLMarkupBeforeAttribute); }

void tSetKeptRunBefore(tcDocument* doc, tcNode& node, const std::wstring& run) {
  SetRun(doc, node, kXMLMarkupBeforeAttribute, run);
}
