#include "compare/CompareUnits.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "common/KeptLayout.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/Bookkeeping.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/MarkupBeforeLeaving.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeTools.h"

namespace {

bool IsTMX(const tcDocument* doc) { return doc && doc->DocumentTypeIs(L"TMX"); }
bool IsXLIFF(const tcDocument* doc) { return doc && doc->DocumentTypeIs(L"XLIFF"); }

const std::wstring& ElementName(const tcNode* n) {
  static const std::wstring none;
  return n && n->GetElement() ? n->GetElement()->GetName() : none;
}

// The value of the node's field of that name ("" without one).
std::wstring Field(const tcNode* n, const wchar_t* name) {
  const tcElement* e = n ? n->GetElement() : nullptr;
  const tcAttribute* a = e ? e->FindAttributeByName(name) : nullptr;
  return a ? n->GetAttributeDisplayAsString(a) : std::wstring();
}

// The inline codes whose content is the native code they stand for, not
// text of the segment.
bool IsCode(const std::wstring& name) {
  return name == L"bpt" || name == L"ept" || name == L"ph" || name == L"it" || name == L"ut" || name == L"x" ||
         name == L"bx" || name == L"ex" || name == L"sc" || name == L"ec" || name == L"cp";
}

void AppendText(const tcNode* n, std::wstring& out) {
  for (const tcNode* c : n->GetChildren()) {
    const int cls = c->GetClassType();
    if (cls == NODE_TEXTNODE || cls == NODE_CDATA)
      out += static_cast<const tcText*>(c)->GetTextW();
    else if (c->GetElement() && !IsCode(ElementName(c)))
      AppendText(c, out);
  }
}

const tcNode* FirstChildNamed(const tcNode* n, const wchar_t* name) {
  for (const tcNode* c : n->GetChildren())
    if (ElementName(c) == name) return c;
  return nullptr;
}

// The language of a child (a TMX variant's xml:lang), "" for none.
std::wstring Language(const tcNode* n) {
  std::wstring lang = Field(n, L"xml:lang");
  if (lang.empty()) lang = Field(n, L"lang");
  return tStrToLower(lang);
}

// The TMX header's source language of the unit's document.
std::wstring SourceLanguage(const tcNode* unit) {
  const tcNode* root = unit;
  while (root->GetParent() && root->GetParent()->GetElement() && root->GetParent()->GetClassType() != NODE_SECTION)
    root = root->GetParent();
  const tcNode* header = FirstChildNamed(root, L"header");
  return header ? tStrToLower(Field(header, L"srclang")) : std::wstring();
}

const tcEntry* EntryOf(const tcNode* n) {
  while (n && n->GetClassType() != NODE_ENTRY) n = n->GetParent();
  return static_cast<const tcEntry*>(n);
}

// The units under n of a TMX document (tmx) or an XLIFF one: the
// document's type is asked once for the walk, not at every node.
void Collect(const tcNode* n, bool tmx, std::vector<tcNode*>& out) {
  for (tcNode* c : n->GetChildren()) {
    if (!c->GetElement()) continue;
    const std::wstring& name = c->GetElement()->GetName();
    if (tmx ? name == L"tu" : name == L"trans-unit" || name == L"unit")
      out.push_back(c);
    else
      Collect(c, tmx, out);
  }
}

}  // namespace

bool tComparesUnits(const tcDocument* left, const tcDocument* right) {
  return (IsTMX(left) && IsTMX(right)) || (IsXLIFF(left) && IsXLIFF(right));
}

bool tIsTranslationUnit(const tcNode* node) {
  const tcDocument* doc = node ? node->GetDoc() : nullptr;
  const std::wstring& name = ElementName(node);
  if (IsTMX(doc)) return name == L"tu";
  if (IsXLIFF(doc)) return name == L"trans-unit" || name == L"unit";
  return false;
}

void tCollectUnits(const tcEntry* entry, std::vector<tcNode*>& out) {
  const tcDocument* doc = entry ? entry->GetDoc() : nullptr;
  if (IsTMX(doc))
    Collect(entry, true, out);
  else if (IsXLIFF(doc))
    Collect(entry, false, out);
}

std::wstring tUnitPairingID(const tcNode* unit) {
  if (!unit) return std::wstring();
  if (IsTMX(unit->GetDoc())) return Field(unit, L"tuid");
  const std::wstring id = Field(unit, L"id");
  if (id.empty()) return id;
  return Field(EntryOf(unit), L"original") + L'\x1f' + id;
}

std::wstring tUnitSourceText(const tcNode* unit) {
  std::wstring out;
  if (!unit) return out;
  const tcNode* source = nullptr;
  if (IsTMX(unit->GetDoc())) {
    const std::wstring lang = SourceLanguage(unit);
    for (const tcNode* c : unit->GetChildren())
      if (ElementName(c) == L"tuv" && (!source || (!lang.empty() && Language(c) == lang))) {
        if (source && Language(source) == lang) break;
        source = c;
      }
    if (source) source = FirstChildNamed(source, L"seg");
  } else {
    source = FirstChildNamed(unit, L"source");
    // XLIFF 2: <segment><source> ...
    if (!source)
      for (const tcNode* c : unit->GetChildren())
        if (ElementName(c) == L"segment" && (source = FirstChildNamed(c, L"source"))) break;
  }
  if (source) AppendText(source, out);
  return out;
}

std::wstring tUnitLabel(const tcNode* unit) {
  if (!unit) return std::wstring();
  std::wstring id = IsTMX(unit->GetDoc()) ? Field(unit, L"tuid") : Field(unit, L"id");
  std::wstring text = tUnitSourceText(unit);
  for (wchar_t& c : text)
    if (c == L'\n' || c == L'\r' || c == L'\t') c = L' ';
  if (text.size() > 120) text = text.substr(0, 117) + L"...";
  return (id.empty() ? std::wstring() : L"[" + id + L"] ") + (text.empty() ? std::wstring(L"-") : text);
}

void tMakeUnitContext(tsCompareContext& ctx, const tcDocument* left, const tcDocument* right) {
  ctx.bAttrsByName = ctx.bElementTypesByName = true;
  ctx.bElementTypeIDs = false;
  for (const tcDocument* doc : {left, right}) {
    const tcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    for (int i = 0; dtd && i < dtd->GetNumElements(); ++i) {
      const tcElement* e = dtd->GetElement(i);
      for (int k = 0; e && k < e->GetNumAttributes(); ++k)
        if (tIsKeptFileAttribute(e->GetAttribute(k))) ctx.aIgnoredAttributes.push_back(e->GetAttribute(k));
    }
  }
}

std::vector<tsUnitPair> tPairUnits(const std::vector<tcEntry*>& left, const std::vector<tcEntry*>& right) {
  struct tsUnit {
    tcEntry* entry;
    tcNode* unit;
    std::wstring id;
  };
  std::vector<tsUnit> l, r;
  for (tcEntry* e : left) {
    std::vector<tcNode*> units;
    tCollectUnits(e, units);
    for (tcNode* u : units) l.push_back({e, u, tUnitPairingID(u)});
  }
  for (tcEntry* e : right) {
    std::vector<tcNode*> units;
    tCollectUnits(e, units);
    for (tcNode* u : units) r.push_back({e, u, tUnitPairingID(u)});
  }
  std::vector<int> partnerOfLeft(l.size(), -1), partnerOfRight(r.size(), -1);
  // By ID: the first unit of the ID on each side.
  std::unordered_map<std::wstring, size_t> rightByID;
  for (size_t j = 0; j < r.size(); ++j)
    if (!r[j].id.empty()) rightByID.emplace(r[j].id, j);
  for (size_t i = 0; i < l.size(); ++i) {
    auto it = l[i].id.empty() ? rightByID.end() : rightByID.find(l[i].id);
    if (it == rightByID.end() || partnerOfRight[it->second] >= 0) continue;
    partnerOfLeft[i] = (int)it->second;
    partnerOfRight[it->second] = (int)i;
  }
  // The rest by source text, in order.
  std::multimap<std::wstring, size_t> rightByText;
  for (size_t j = 0; j < r.size(); ++j)
    if (partnerOfRight[j] < 0) rightByText.emplace(tUnitSourceText(r[j].unit), j);
  for (size_t i = 0; i < l.size(); ++i) {
    if (partnerOfLeft[i] >= 0) continue;
    auto it = rightByText.find(tUnitSourceText(l[i].unit));
    if (it == rightByText.end()) continue;
    partnerOfLeft[i] = (int)it->second;
    partnerOfRight[it->second] = (int)i;
    rightByText.erase(it);
  }
  // Rows: the left units in order; a unit only on the right comes after the
  // row of the unit before it there (or first).
  std::vector<std::vector<size_t>> after(l.size() + 1);
  int lastPaired = -1;
  for (size_t j = 0; j < r.size(); ++j) {
    if (partnerOfRight[j] >= 0)
      lastPaired = partnerOfRight[j];
    else
      after[(size_t)(lastPaired + 1)].push_back(j);
  }
  std::vector<tsUnitPair> out;
  out.reserve(l.size() + r.size());
  for (size_t j : after[0]) out.push_back({nullptr, nullptr, r[j].entry, r[j].unit});
  for (size_t i = 0; i < l.size(); ++i) {
    const int p = partnerOfLeft[i];
    out.push_back({l[i].entry, l[i].unit, p >= 0 ? r[p].entry : nullptr, p >= 0 ? r[p].unit : nullptr});
    for (size_t j : after[i + 1]) out.push_back({nullptr, nullptr, r[j].entry, r[j].unit});
  }
  return out;
}

void tFitStructureTo(tcDocument* target, const tcNode* source, tcElement* parent, const tcCloneContext& ctx) {
  if (!target || !source) return;
  const int cls = source->GetClassType();
  if (cls == NODE_TEXTNODE || cls == NODE_CDATA) {
    if (parent) tEnsureElementAllowsPCDATA(parent);
    return;
  }
  const tcElement* se = source->GetElement();
  if (!se) return;
  const std::wstring name = tCloneTargetName(se->GetName(), ctx);
  if (name.empty()) return;  // a namespace the target declares no prefix for
  tcElement* te = tEnsureElementExists(target, name, se->GetClass());
  if (!te) return;
  if (parent && parent->FindChildByID(te->GetID()) < 0) AddElementChild(target, parent, te, CHILD_ZEROORMORE, 0);
  for (int i = 0; i < se->GetNumAttributes(); ++i) {
    const tcAttribute* sa = se->GetAttribute(i);
    if (!source->HasAttribute(sa->GetID()) || sa->IsList()) continue;
    const std::wstring field = tCloneTargetName(sa->GetName(), ctx);
    if (!field.empty() && !te->FindAttributeByName(field)) tCreateAttribute(target, te, field, sa->GetType());
  }
  for (const tcNode* c : source->GetChildren()) tFitStructureTo(target, c, te, ctx);
}

tcNode* tUnitContainer(tcEntry* entry) {
  if (!entry) return nullptr;
  std::vector<tcNode*> units;
  tCollectUnits(entry, units);
  if (!units.empty()) return units.back()->GetParent();
  for (tcNode* c : entry->GetChildren())
    if (ElementName(c) == L"body") return c;
  return entry;
}

namespace {

// The values of the fields of the name on the subtree's nodes (those of
// the element named only, where element is not empty).
void CollectValues(const tcNode* n, const std::wstring& field, const std::wstring& element, const tcNode* skip,
                   std::set<std::wstring>& out) {
  if (n == skip) return;
  if (const tcElement* e = n->GetElement())
    if (element.empty() || e->GetName() == element)
      if (const tcAttribute* a = e->FindAttributeByName(field))
        if (n->HasAttribute(a)) out.insert(n->GetAttributeS(a));
  for (const tcNode* c : n->GetChildren()) CollectValues(c, field, element, skip, out);
}

void CollectDocumentValues(const tcDocument* doc, const std::wstring& field, const std::wstring& element,
                           const tcNode* skip, std::set<std::wstring>& out) {
  for (int s = 0; s < doc->GetNumSections(); ++s)
    for (const tcNode* e : doc->GetSection(s)->GetChildren()) CollectValues(e, field, element, skip, out);
}

// id as it is where taken is free, else with "-2", "-3" ... after it, the
// first no node has (as the writers give a duplicated concept or file one);
// the value given is taken.
std::wstring FreeID(const std::wstring& id, std::set<std::wstring>& taken) {
  if (taken.insert(id).second) return id;
  for (int n = 2;; ++n) {
    std::wstring other = id + L"-" + std::to_wstring(n);
    if (taken.insert(other).second) return other;
  }
}

void CollectXMLIDs(tcNode* n, std::vector<std::pair<tcNode*, const tcAttribute*>>& out) {
  if (const tcElement* e = n->GetElement())
    if (const tcAttribute* a = e->FindAttributeByName(L"xml:id"))
      if (n->HasAttribute(a)) out.push_back({n, a});
  for (tcNode* c : n->GetChildren()) CollectXMLIDs(c, out);
}

// The references within the subtree to an xml:id renamed ("#q1"), as the
// id is now.
void RenameReferences(tcNode* n, const std::map<std::wstring, std::wstring>& renamed) {
  if (const tcElement* e = n->GetElement())
    for (int i = 0; i < e->GetNumAttributes(); ++i) {
      const tcAttribute* a = e->GetAttribute(i);
      if (!n->HasAttribute(a) || a->IsList()) continue;
      const std::wstring v = n->GetAttributeS(a);
      if (v.size() < 2 || v[0] != L'#') continue;
      const auto it = renamed.find(v.substr(1));
      if (it != renamed.end()) n->SetAttributeS(a, L"#" + it->second);
    }
  for (tcNode* c : n->GetChildren()) RenameReferences(c, renamed);
}

// The copy's ids that must be one element's in the file: the unit's own
// (a translation unit's id or tuid, a concept's id) among the units of its
// name where its id must be unique, and every xml:id. Each the file has
// there already is given one of its own; one that is free stays as it is.
void GiveOwnIDs(tcDocument* doc, tcNode& copy, tsTakenUnitIDs* run) {
  // The ids taken at a place: the run's, collected there once, or this
  // copy's alone.
  std::set<std::wstring> mine;
  const auto takenAt = [&](const tcNode* scope, const std::wstring& field, const std::wstring& element,
                           const auto& collect) -> std::set<std::wstring>& {
    if (!run) {
      mine.clear();
      collect(mine);
      return mine;
    }
    const auto key = std::make_tuple(scope, field, element);
    auto it = run->places.find(key);
    if (it == run->places.end()) {
      it = run->places.emplace(key, std::set<std::wstring>()).first;
      collect(it->second);
    }
    return it->second;
  };
  const tcElement* e = copy.GetElement();
  // An XLIFF unit's id is one unit's within its <file> (in XLIFF 2 one
  // unit's or group's); a TMX unit's and a concept's within the document.
  const std::wstring& name = e->GetName();
  const size_t colon = name.rfind(L':');
  const std::wstring prefix = colon == std::wstring::npos ? std::wstring() : name.substr(0, colon + 1);
  const std::wstring local = name.substr(prefix.size());
  const tcNode* file = nullptr;
  if (IsXLIFF(doc) && (local == L"trans-unit" || local == L"unit"))
    for (const tcNode* p = copy.GetParent(); p && !file; p = p->GetParent())
      if (ElementName(p) == prefix + L"file") file = p;
  for (const wchar_t* field : {L"id", L"tuid"}) {
    const tcAttribute* a = e->FindAttributeByName(field);
    if (!a || !copy.HasAttribute(a)) continue;
    std::set<std::wstring>& taken = takenAt(file, field, name, [&](std::set<std::wstring>& out) {
      if (file) {
        CollectValues(file, field, name, &copy, out);
        if (local == L"unit") CollectValues(file, field, prefix + L"group", &copy, out);
      } else {
        CollectDocumentValues(doc, field, name, &copy, out);
      }
    });
    const std::wstring id = copy.GetAttributeS(a);
    const std::wstring own = FreeID(id, taken);
    if (own != id) copy.SetAttributeS(a, own);
  }
  std::vector<std::pair<tcNode*, const tcAttribute*>> ids;
  CollectXMLIDs(&copy, ids);
  if (ids.empty()) return;
  std::set<std::wstring>& taken = takenAt(nullptr, L"xml:id", std::wstring(), [&](std::set<std::wstring>& out) {
    CollectDocumentValues(doc, L"xml:id", std::wstring(), &copy, out);
  });
  std::map<std::wstring, std::wstring> renamed;
  for (const auto& [n, a] : ids) {
    const std::wstring id = n->GetAttributeS(a);
    const std::wstring own = FreeID(id, taken);
    if (own == id) continue;
    n->SetAttributeS(a, own);
    renamed.emplace(id, own);
  }
  if (!renamed.empty()) RenameReferences(&copy, renamed);
}

}  // namespace

void tNoteUnitIDs(const tcNode& unit, tsTakenUnitIDs& taken) {
  for (auto& [key, ids] : taken.places) {
    const tcNode* scope = std::get<0>(key);
    bool within = !scope;
    for (const tcNode* p = unit.GetParent(); p && !within; p = p->GetParent()) within = p == scope;
    if (within) CollectValues(&unit, std::get<1>(key), std::get<2>(key), nullptr, ids);
  }
}

tcNode* tAddUnitCopy(tcDocument* target, tcNode* container, int index, const tcNode* source, tcCloneContext& ctx,
                     tsTakenUnitIDs* taken) {
  if (!target || !container || !source || !source->GetElement()) return nullptr;
  tFitStructureTo(target, source, container->GetElement(), ctx);
  tcElement* e = target->GetDTD()->FindElementByName(tCloneTargetName(source->GetElement()->GetName(), ctx));
  if (!e) return nullptr;
  tcNode* fresh = target->AllocateElement(e, true, /*without defaults*/ true);
  if (!fresh) return nullptr;
  container->InsertChild(fresh, index < 0 ? container->GetNumChildren() : index);
  fresh->CloneTreeFrom(source, ctx);
  // The copy keeps the runs of the other file's layout: it is laid out as
  // the unit before it here (else after it) is, and stands where its place
  // puts it.
  const int at = index < 0 ? container->GetNumChildren() - 1 : index;
  const tcNode* like = nullptr;
  for (int i = at - 1; i >= 0 && !like; --i)
    if (container->GetChild(i)->GetElement() == fresh->GetElement()) like = container->GetChild(i);
  for (int i = at + 1; i < container->GetNumChildren() && !like; ++i)
    if (container->GetChild(i)->GetElement() == fresh->GetElement()) like = container->GetChild(i);
  // What stood before the unit in its file (its run, and the comments of
  // the unit before it there) is not the copy's.
  if (const tcAttribute* a = fresh->GetElement()->FindAttributeByName(kXMLMarkupBeforeAttribute))
    fresh->RemoveAttribute(a->GetID());
  tLayOutAs(target, *fresh, like ? tKeptLayoutOf(*like) : tsKeptLayout());
  GiveOwnIDs(target, *fresh, taken);
  return fresh;
}

void tReplaceUnit(tcDocument* target, tcNode* unit, const tcNode* source, tcCloneContext& ctx) {
  if (!target || !unit || !source) return;
  tFitStructureTo(target, source, unit->GetParent() ? unit->GetParent()->GetElement() : nullptr, ctx);
  // The unit keeps its place in this file's layout and the comments this
  // file has around it and in it, and lays out what it holds now as it laid
  // out what it held; the other file's comments, which the copy brings
  // with the other unit's kept markup, are not this file's.
  const tsKeptLayout kept = tKeptMarkupOf(*unit);
  while (unit->GetNumChildren() > 0) target->DeleteTree(unit->GetChild(0));
  if (const tcElement* e = unit->GetElement())
    for (int i = 0; i < e->GetNumAttributes(); ++i)
      if (!tIsKeptFileAttribute(e->GetAttribute(i))) unit->RemoveAttribute(e->GetAttribute(i)->GetID());
  unit->CloneTreeFrom(source, ctx);
  tPutKeptMarkup(target, *unit, kept);
}

void tMergeUnit(tcDocument* target, tcNode* unit, const tcNode* source, tcCloneContext& ctx) {
  if (!target || !unit || !source) return;
  tFitStructureTo(target, source, unit->GetParent() ? unit->GetParent()->GetElement() : nullptr, ctx);
  // The unit's own values; its layout and the comments before it and at
  // its end stay this file's.
  const tsKeptLayout layout = tKeptLayoutOf(*unit);
  const tsKeptLayout own = tKeptMarkupOf(*unit);
  unit->CloneFrom(source, ctx);
  tPutOwnKeptMarkup(target, *unit, own);
  const std::vector<tcNode*> before(unit->GetChildren().begin(), unit->GetChildren().end());
  // Each child here pairs with one of the other unit's at most: a unit's
  // second segment is not merged into its first.
  std::set<const tcNode*> paired;
  tcNode* last = nullptr;
  for (const tcNode* c : source->GetChildren()) {
    if (!c->GetElement()) continue;  // the layout between the unit's elements stays this file's
    const std::wstring name = tCloneTargetName(ElementName(c), ctx);
    tcNode* same = nullptr;  // the child of the same element and language
    bool equal = false;
    for (tcNode* d : before) {
      if (paired.count(d) || ElementName(d) != name || Language(d) != Language(c)) continue;
      tsCompareContext cmp;
      cmp.bAttrsByName = true;
      cmp.bElementTypesByName = true;
      cmp.bElementTypeIDs = false;
      if (d->CompareTree(c, cmp)) {
        equal = true;
        same = d;
        break;
      }
      if (!same) same = d;
    }
    // Notes and properties of a unit may be many: only a variant or a
    // target (one per language) is replaced.
    const bool onePerLanguage = name == L"tuv" || name == L"target" || name == L"source" || name == L"segment";
    if (equal) {
      paired.insert(same);
      last = same;
      continue;
    }
    if (same && onePerLanguage) {
      tReplaceUnit(target, same, c, ctx);
      paired.insert(same);
      last = same;
      continue;
    }
    tcElement* e = target->GetDTD()->FindElementByName(name);
    tcNode* fresh = e ? target->AllocateElement(e, true, true) : nullptr;
    if (!fresh) continue;
    int at = unit->GetNumChildren();
    if (last)
      for (int i = 0; i < unit->GetNumChildren(); ++i)
        if (unit->GetChild(i) == last) at = i + 1;
    unit->InsertChild(fresh, at);
    fresh->CloneTreeFrom(c, ctx);
    last = fresh;
  }
  // What came in is laid out as the unit's children of its element were.
  tLayOutAs(target, *unit, layout);
}

void tDeleteUnit(tcDocument* doc, tcNode* unit) {
  if (!doc || !unit) return;
  // The comments the file had before the unit stay in it.
  tKeepMarkupBeforeDelete(doc, unit);
  doc->DeleteTree(unit);
}
