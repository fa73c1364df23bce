#include "import/XMLLayout.h"

#include <utility>

#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"

const wchar_t* const kXMLElementLayoutProperty = L"ElementLayout";

namespace {

const std::wstring& NoRun() {
  static const std::wstring none;
  return none;
}

// A name the property can hold: no blank, "=" or "|" (which separate its
// parts), never empty.
bool Storable(const std::wstring& name) {
  return !name.empty() && name.find_first_of(L" \t\r\n=|") == std::wstring::npos;
}

}  // namespace

bool tcXMLLayout::Meet(const tsPlace& place, const std::wstring& run, bool* unlikeType) {
  static_assert(sizeof(tsEntry) == 32, "a table entry's index in its place's padding");
  if (unlikeType) *unlikeType = false;
  tsMet* last = m_nLastMet != kNone ? &m_Met[m_nLastMet] : nullptr;
  // The place after the one met last, as the last time: where it is that
  // one, no table is looked in.
  uint32_t at = last ? last->next : kNone;
  if (at == kNone || !(m_Met[at] == place)) {
    tsEntry& recent = m_Recent.Of(place);
    if (recent.at != kNone && recent == place) {
      at = recent.at;
    } else {
      const auto found = m_Runs.find(place);
      at = found != m_Runs.end() ? found->at : kNone;
      if (at != kNone) recent = *found;
    }
    if (at != kNone && last) last->next = at;
  }
  if (at != kNone) {
    m_nLastMet = at;
    return m_RunTexts[m_Met[at].run] == run;
  }
  const uint32_t index = RunIndex(run);
  at = static_cast<uint32_t>(m_Met.size());
  m_Met.push_back({place, index, kNone});
  if (m_nLastMet != kNone) m_Met[m_nLastMet].next = at;
  m_nLastMet = at;
  m_Runs.insert({place, at});
  const auto type = m_FirstOfType.insert({{place.parent, nullptr, place.name, place.depth}, index});
  if (unlikeType) *unlikeType = !type.second && type.first->at != index;
  return true;
}

uint32_t tcXMLLayout::RunIndex(const std::wstring& run) {
  const auto found = m_RunIndex.try_emplace(run, static_cast<uint32_t>(m_RunTexts.size()));
  if (found.second) m_RunTexts.push_back(run);
  return found.first->second;
}

void tcXMLLayout::Keep(tcProperties& props, const wchar_t* group) {
  // "places", then "depth parent prev name=run" each, "|" between; "-"
  // for no element before, "/" for the parent's end (a file without
  // layout keeps "places" alone: a value is never empty).
  // Each place's run looked up and checked once, in the order met: the
  // text is then measured and made from those alone (a many-language
  // termbase keeps thousands of places, half a megabyte of text, as its
  // import reaches its peak).
  std::vector<std::pair<const tsMet*, const std::wstring*>> kept;
  kept.reserve(m_Met.size());
  size_t size = 6;
  for (const tsMet& p : m_Met) {
    const std::wstring& run = m_RunTexts[p.run];
    if (!p.parent || !Storable(p.parent->GetName()) || (p.prev && !Storable(p.prev->GetName())) ||
        (p.name && !Storable(p.name->GetName())) || run.find(L'|') != std::wstring::npos)
      continue;
    kept.emplace_back(&p, &run);
    size += 5 + std::to_wstring(p.depth).size() + p.parent->GetName().size() +
            (p.prev ? p.prev->GetName().size() : 1) + (p.name ? p.name->GetName().size() : 1) + run.size();
  }
  std::wstring text;
  text.reserve(size);
  text = L"places";
  for (const auto& [p, run] : kept) {
    text += L'|';
    text += std::to_wstring(p->depth);
    text += L' ';
    text += p->parent->GetName();
    text += L' ';
    text += p->prev ? p->prev->GetName() : std::wstring(L"-");
    text += L' ';
    text += p->name ? p->name->GetName() : std::wstring(L"/");
    text += L'=';
    text += *run;
  }
  // The tables are done with once the text is made: let go of before the
  // property takes the text over (its one copy: no default of it is kept).
  kept.clear();
  *this = tcXMLLayout();
  props.SetKeptText(group, kXMLElementLayoutProperty, std::move(text));
}

bool tcXMLLayout::Read(const tcDocument& doc, const wchar_t* group) {
  m_Runs.clear();
  m_RunTexts.clear();
  m_RunIndex.clear();
  m_Recent.Forget();
  m_Met.clear();
  m_nLastMet = kNone;
  m_FirstOfType.clear();
  tcProperties* props = doc.GetProperties();
  const tcDTD* dtd = doc.GetDTD();
  if (!props || !dtd || !props->PropertyExists(group, kXMLElementLayoutProperty)) return false;
  const std::wstring kept = props->GetValue(group, kXMLElementLayoutProperty, L"");
  for (size_t from = 0; from < kept.size();) {
    size_t bar = kept.find(L'|', from);
    if (bar == std::wstring::npos) bar = kept.size();
    const std::wstring item = kept.substr(from, bar - from);
    from = bar + 1;
    const size_t eq = item.find(L'=');
    if (eq == std::wstring::npos) continue;
    std::vector<std::wstring> parts;
    for (size_t at = 0; at < eq;) {
      size_t blank = item.find(L' ', at);
      if (blank == std::wstring::npos || blank > eq) blank = eq;
      parts.push_back(item.substr(at, blank - at));
      at = blank + 1;
    }
    if (parts.size() != 4) continue;
    tsPlace place;
    place.depth = static_cast<uint32_t>(std::wcstoul(parts[0].c_str(), nullptr, 10));
    place.parent = dtd->FindElementByName(parts[1]);
    place.prev = parts[2] == L"-" ? nullptr : dtd->FindElementByName(parts[2]);
    place.name = parts[3] == L"/" ? nullptr : dtd->FindElementByName(parts[3]);
    if (!place.parent || (parts[2] != L"-" && !place.prev) || (parts[3] != L"/" && !place.name)) continue;
    Meet(place, item.substr(eq + 1));
  }
  return true;
}

const std::wstring& tcXMLLayout::RunAt(const tsPlace& place) const {
  if (const tsMet* found = Find(place)) return m_RunTexts[found->run];
  // A place the file did not have (an element added, or one removed
  // before it): as a sibling of the same type stands, else as any other
  // element of the parent (an end as another end).
  const tsMet* before = nullptr;
  const tsMet* any = nullptr;
  for (const tsMet& p : m_Met) {
    if (p.parent != place.parent || p.depth != place.depth || (p.name == nullptr) != (place.name == nullptr)) continue;
    if (p.name == place.name && !before) before = &p;
    if (!any) any = &p;
  }
  const tsMet* p = before ? before : any;
  return p ? m_RunTexts[p->run] : NoRun();
}


uint32_t tcXMLLayout::DepthOf(const tcNode* n) {
  uint32_t depth = 0;
  for (const tcNode* p = n ? n->GetParent() : nullptr; p && !p->IsClass(NODE_SECTION) && !p->IsClass(NODE_DICTIONARY);
       p = p->GetParent())
    ++depth;
  return depth;
}

const tcNode* tcXMLLayout::ElementBefore(const tcNode* parent, const tcNode* child) {
  const int n = parent ? parent->GetNumChildren() : 0;
  int i = n - 1;
  while (i >= 0 && parent->GetChild(i) != child) --i;
  for (--i; i >= 0; --i)
    if (parent->GetChild(i)->IsElementNode()) return parent->GetChild(i);
  return nullptr;
}

const tcNode* tcXMLLayout::LastElement(const tcNode* parent) {
  for (int i = parent ? parent->GetNumChildren() - 1 : -1; i >= 0; --i)
    if (parent->GetChild(i)->IsElementNode()) return parent->GetChild(i);
  return nullptr;
}

int tcXMLLayout::SiblingBefore(const tcNode* parent, int index) {
  const tcElement* type = parent->GetChild(index)->GetElement();
  int any = -1;
  for (int i = index - 1; i >= 0; --i) {
    const tcNode* c = parent->GetChild(i);
    if (!c->IsElementNode()) continue;
    if (c->GetElement() == type) return i;
    if (any < 0) any = i;
  }
  return any;
}

const tcNode* tcXMLLayout::Counterpart(const tcNode* like, const tcNode* parent, const tcNode* child) {
  int rank = 0;
  for (const tcNode* c : parent->GetChildren()) {
    if (c == child) break;
    if (c->GetElement() == child->GetElement()) ++rank;
  }
  const tcNode* last = nullptr;
  for (const tcNode* c : like->GetChildren()) {
    if (!c->IsElementNode() || c->GetElement() != child->GetElement()) continue;
    if (rank-- == 0) return c;
    last = c;
  }
  return last;
}

tcXMLLayout::tsPlace tcXMLLayout::PlaceOf(const tcNode* parent, int index) {
  tsPlace place;
  place.parent = parent->GetElement();
  place.name = parent->GetChild(index)->GetElement();
  for (int i = index - 1; i >= 0 && !place.prev; --i)
    if (parent->GetChild(i)->IsElementNode()) place.prev = parent->GetChild(i)->GetElement();
  place.depth = DepthOf(parent);
  return place;
}
