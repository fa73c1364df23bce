// Layout (all stream primitives):
//   String "ZVDTD", Int32 version (1)
//   Int32 next type ID, Int32 next list ID
//   Int32 #lists, per list: Int32 ID, String name, Int32 #items, per item Int32 ID, String text
//   Int32 #label sets, per set: Int32 ID, String name, Int32 list ID, Int32 #labels, per label Int32 item ID, String
//   Int32 #elements, per element: Int32 ID, String name, Int32 class, Int32 flags, String description,
//         Int32 #attributes, per attribute: Int32 ID, String name, Int32 type, Int32 default kind,
//             String default, Int32 list ID (0 none), Int32 flags, Int32 direction, Int32 index, Int32 role
//   per element (same order): Int32 #relations, per relation Int32 child ID, Int32 constraint, Int32 flags
//   Int32 #entities, per entity: String name, String value
//   Int32 #reference types, per type: Int32 ID, String name
//   Int32 #reference label sets, per set: String name, Int32 #labels, per label Int32 type ID, String text
//   Int32 #special types, per type: Int32 kind, Int32 #pairs, per pair Int32 element ID, Int32 attribute ID
//   String "END"
#include "fendcore/dtd/DTDStream.h"

#include <set>

#include "fendcore/base/Stream.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"

namespace {
const int32_t kDTDStreamVersion = 1;
const int32_t kMaxCount = 1 << 24;

struct W {
  wxOutputStream& o;
  bool ok = true;
  void I(int64_t v) { ok = ok && Str_WriteInt32(o, (int32_t)v); }
  void S(const std::wstring& s) { ok = ok && Str_WriteString(o, s); }
};

struct R {
  wxInputStream& in;
  bool ok = true;
  int32_t I() {
    int32_t v = 0;
    ok = ok && Str_ReadInt32(in, v);
    return v;
  }
  uint32_t U() { return (uint32_t)I(); }
  std::wstring S() {
    std::wstring s;
    ok = ok && Str_ReadString(in, s);
    return s;
  }
  int32_t Count() {
    int32_t n = I();
    if (n < 0 || n > kMaxCount) ok = false;
    return ok ? n : 0;
  }
};
}  // namespace

bool tWriteDTD(wxOutputStream& out, const tcDTD& dtd) {
  W w{out};
  w.S(L"ZVDTD");
  w.I(kDTDStreamVersion);
  w.I(dtd.GetNextTypeID());
  w.I(dtd.GetNextListID());
  w.I(dtd.GetNumLists());
  for (int i = 0; i < dtd.GetNumLists(); ++i) {
    const tcAttrList* l = dtd.GetList(i);
    w.I(l->GetID());
    w.S(l->GetName());
    w.I(l->GetNumItems());
    for (const tcListItem& it : l->GetItems()) {
      w.I(it.nID);
      w.S(it.sText);
    }
  }
  w.I(dtd.GetNumLabelSets());
  for (int i = 0; i < dtd.GetNumLabelSets(); ++i) {
    const tcLabelSet* s = dtd.GetLabelSet(i);
    w.I(s->GetID());
    w.S(s->GetName());
    w.I(s->GetList()->GetID());
    w.I((int64_t)s->GetLabels().size());
    for (const auto& kv : s->GetLabels()) {
      w.I(kv.first);
      w.S(kv.second);
    }
  }
  w.I(dtd.GetNumElements());
  for (int i = 0; i < dtd.GetNumElements(); ++i) {
    const tcElement* e = dtd.GetElement(i);
    w.I(e->GetID());
    w.S(e->GetName());
    w.I(e->GetClass());
    w.I(e->GetFlags());
    w.S(e->GetDescription());
    w.I(e->GetNumAttributes());
    for (int k = 0; k < e->GetNumAttributes(); ++k) {
      const tcAttribute* a = e->GetAttribute(k);
      w.I(a->GetID());
      w.S(a->GetName());
      w.I(a->GetType());
      w.I(a->GetDefType());
      w.S(a->GetDefault());
      w.I(a->GetList() ? a->GetList()->GetID() : 0);
      w.I(a->GetFlags());
      w.I(a->GetDirection());
      w.I(a->GetIndex());
      w.I(a->GetRoleCode());
    }
  }
  for (int i = 0; i < dtd.GetNumElements(); ++i) {
    const tcElement* e = dtd.GetElement(i);
    w.I(e->GetNumChildElements());
    for (const tcChildRelation& r : e->GetChildren()) {
      w.I(r.pElement->GetID());
      w.I(r.nConstraint);
      w.I(r.nFlags);
    }
  }
  w.I(dtd.GetNumEntities());
  for (int i = 0; i < dtd.GetNumEntities(); ++i) {
    w.S(dtd.GetEntity(i)->GetName());
    w.S(dtd.GetEntity(i)->GetValue());
  }
  w.I(dtd.GetNumCrossRefTypes());
  for (int i = 0; i < dtd.GetNumCrossRefTypes(); ++i) {
    w.I(dtd.GetCrossRefTypeByIndex(i)->GetID());
    w.S(dtd.GetCrossRefTypeByIndex(i)->GetName());
  }
  w.I(dtd.GetNumRefLabelSets());
  for (int i = 0; i < dtd.GetNumRefLabelSets(); ++i) {
    const tcRefLabelSet* s = dtd.GetRefLabelSet(i);
    w.S(s->GetName());
    w.I((int64_t)s->GetLabels().size());
    for (const auto& kv : s->GetLabels()) {
      w.I(kv.first);
      w.S(kv.second);
    }
  }
  w.I(dtd.GetNumSpecials());
  for (int i = 0; i < dtd.GetNumSpecials(); ++i) {
    const tcSpecialType* s = dtd.GetSpecial(i);
    w.I(s->eID);
    w.I((int64_t)s->aDesc.size());
    for (const tcAttributeDesc& d : s->aDesc) {
      w.I(d.element_id);
      w.I(d.attr_id);
    }
  }
  w.S(L"END");
  return w.ok;
}

namespace {

// The parts of the stream in their order, read into the structure being
// built. Each is false at a value the structure cannot take (an ID of 0 or
// given twice, a list, element or kind not known); a read that fails
// leaves r.ok false for the check at the end.
bool ReadDTDLists(R& r, tcDTD& d) {
  int n = r.Count();
  for (int i = 0; i < n && r.ok; ++i) {
    uint32_t id = r.U();
    std::wstring name = r.S();
    if (!r.ok || id == 0 || !d.AddAttrList(name, id)) return false;
    tcAttrList* l = d.GetListByID(id);
    int items = r.Count();
    for (int k = 0; k < items && r.ok; ++k) {
      uint32_t iid = r.U();
      std::wstring text = r.S();
      if (!r.ok || iid == 0 || !l->AddListItem(text, iid)) return false;
    }
  }
  return true;
}

bool ReadDTDLabelSets(R& r, tcDTD& d) {
  int n = r.Count();
  for (int i = 0; i < n && r.ok; ++i) {
    uint32_t id = r.U();
    std::wstring name = r.S();
    tcAttrList* l = d.GetListByID(r.U());
    if (!r.ok || !l) return false;
    for (int k = 0; k < d.GetNumLabelSets(); ++k)
      if (d.GetLabelSet(k)->GetID() == id) return false;
    tcLabelSet* s = d.AddLabelSet(l, name, id);
    if (!s) return false;
    int labels = r.Count();
    for (int k = 0; k < labels && r.ok; ++k) {
      uint32_t item = r.U();
      std::wstring text = r.S();
      if (!r.ok || l->GetIndexFromID(item) < 0) return false;
      s->SetLabel(item, text);
    }
  }
  return true;
}

bool ReadDTDAttribute(R& r, tcDTD& d, tcElement* e) {
  uint32_t aid = r.U();
  std::wstring an = r.S();
  int32_t type = r.I(), def = r.I();
  std::wstring defVal = r.S();
  uint32_t listID = r.U();
  int32_t aflags = r.I(), dir = r.I(), index = r.I(), role = r.I();
  if (!r.ok || aid == 0 || type < ATTR_CDATA || type > ATTR_LUASCRIPT || def < 0 || def >= ATTRDEF_MAXIMUM)
    return false;
  tcAttrList* l = listID ? d.GetListByID(listID) : nullptr;
  if (listID && !l) return false;
  tcAttribute* a = e->AddAttribute(an, type, def, aid);
  if (!a) return false;
  a->SetDefault(defVal);
  a->SetList(l);
  a->SetFlags(aflags);
  a->SetDirection(dir);
  a->SetIndex(index);
  a->SetRoleCode(role);
  return true;
}

bool ReadDTDElements(R& r, tcDTD& d) {
  int n = r.Count();
  for (int i = 0; i < n && r.ok; ++i) {
    uint32_t id = r.U();
    std::wstring name = r.S();
    int32_t cls = r.I(), flags = r.I();
    std::wstring desc = r.S();
    if (!r.ok || id == 0 || cls < 0 || cls > NODE_CDATA) return false;
    tcElement* e = d.AddElement(name, cls, id, flags);
    if (!e) return false;
    e->SetDescription(desc);
    int attrs = r.Count();
    for (int k = 0; k < attrs && r.ok; ++k)
      if (!ReadDTDAttribute(r, d, e)) return false;
  }
  return true;
}

// The child relations, element by element in the order they were read.
bool ReadDTDChildRelations(R& r, tcDTD& d) {
  for (int i = 0; i < d.GetNumElements() && r.ok; ++i) {
    tcElement* e = d.GetElement(i);
    int rels = r.Count();
    for (int k = 0; k < rels && r.ok; ++k) {
      tcElement* child = d.GetElementByID(r.U());
      int32_t constraint = r.I(), flags = r.I();
      if (!r.ok || !child || !e->AddChildElement(child, constraint, flags)) return false;
    }
  }
  return true;
}

bool ReadDTDEntitiesAndRefTypes(R& r, tcDTD& d) {
  int n = r.Count();
  for (int i = 0; i < n && r.ok; ++i) {
    std::wstring name = r.S(), value = r.S();
    if (!r.ok || name.empty() || d.FindEntity(name)) return false;
    d.AddEntity(name, value);
  }
  n = r.Count();
  for (int i = 0; i < n && r.ok; ++i) {
    int32_t id = r.I();
    std::wstring name = r.S();
    if (!r.ok || !d.AddRefType(id, name)) return false;
  }
  n = r.Count();
  for (int i = 0; i < n && r.ok; ++i) {
    tcRefLabelSet* s = d.AddRefLabelSet(r.S());
    int labels = r.Count();
    for (int k = 0; k < labels && r.ok; ++k) {
      int32_t t = r.I();
      s->SetLabel(t, r.S());
    }
  }
  return true;
}

bool ReadDTDSpecials(R& r, tcDTD& d) {
  int n = r.Count();
  for (int i = 0; i < n && r.ok; ++i) {
    int32_t kind = r.I();
    if (!r.ok || d.FindSpecial(kind)) return false;
    tcSpecialType* s = d.FindSpecial(kind, true);
    int pairs = r.Count();
    for (int k = 0; k < pairs && r.ok; ++k) {
      uint32_t e = r.U(), a = r.U();
      s->aDesc.push_back(tcAttributeDesc(e, a));
    }
  }
  return true;
}

// The ID counters set: they must lie above every ID in use (0 marks an
// exhausted counter).
bool SetDTDCounters(tcDTD& d, uint32_t nextType, uint32_t nextList) {
  d.SetNextTypeID(nextType);
  d.SetNextListID(nextList);
  for (int i = 0; i < d.GetNumElements(); ++i) {
    tcElement* e = d.GetElement(i);
    if (nextType != 0 && e->GetID() >= nextType) return false;
  }
  if (nextList != 0) {
    uint32_t need = d.CalculateNextListID();
    if (need == 0 || nextList < need) return false;
    d.SetNextListID(nextList);
  }
  return true;
}

}  // namespace

bool tReadDTD(wxInputStream& in, tcDTD& target) {
  R r{in};
  if (r.S() != L"ZVDTD" || !r.ok) return false;
  int32_t version = r.I();
  if (!r.ok || version != kDTDStreamVersion) return false;
  // The structure being read is private until it is complete.
  tcEventSuppressor quiet1(Evt_ListAdded), quiet2(Evt_LabelSetAdded);
  tcDTD d;
  uint32_t nextType = r.U(), nextList = r.U();
  if (!ReadDTDLists(r, d) || !ReadDTDLabelSets(r, d) || !ReadDTDElements(r, d) || !ReadDTDChildRelations(r, d) ||
      !ReadDTDEntitiesAndRefTypes(r, d) || !ReadDTDSpecials(r, d))
    return false;
  if (!r.ok || r.S() != L"END" || !r.ok) return false;
  if (!SetDTDCounters(d, nextType, nextList)) return false;
  target.CopyFrom(d);
  return true;
}
