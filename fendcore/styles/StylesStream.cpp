// Stream form of style sets.
#include "fendcore/styles/StylesStream.h"

#include <memory>

#include "fendcore/base/Stream.h"
#include "fendcore/styles/Styles.h"

namespace {

// Turns a list of style sets into one run of bytes and back, with the list functions handling
// version, count and current index and calling WriteOne or ReadOne for each set. Those two mirror
// each other field by field, so a change to one needs the same change in the other. Masks close
// each set through their own pair of functions, which can also be called alone. Readers build into
// temporaries and hand results over only once everything has been accepted.
const int32_t kStylesStreamVersion = 1;
const int32_t kMaxCount = 1 << 20;  // sets, styles, order items, masks, mask items

// After the first failed write ok stays false and nothing more is written, but bytes already sent
// remain in the stream.
bool WriteOne(wxOutputStream& out, const tcStyles& set) {
  bool ok = Str_WriteString(out, set.GetName()) && Str_WriteInt32(out, set.GetNumStyles());
  for (int i = 0; ok && i < set.GetNumStyles(); ++i) {
    const tcStyle* s = set.GetStyle(i);
    if (s->GetType() == STYLE_ELEMENT) {
      ok = Str_WriteByte(out, 0) && Str_WriteInt32(out, static_cast<const tcStyleElement*>(s)->GetElementID()) &&
           Str_WriteString(out, s->GetStyleAsCSVString());
    } else {
      const tcStyleAttribute* a = static_cast<const tcStyleAttribute*>(s);
      ok = Str_WriteByte(out, 1) && Str_WriteInt32(out, a->GetElementID()) && Str_WriteInt32(out, a->GetAttributeID()) &&
           Str_WriteString(out, s->GetStyleAsCSVString()) && Str_WriteInt32(out, (int32_t)a->aAutoNumber.size());
      for (const tcAutoNumber& n : a->aAutoNumber)
        ok = ok && Str_WriteInt32(out, n.eStyle) && Str_WriteByte(out, n.bAlways) && Str_WriteByte(out, n.bBreadth) &&
             Str_WriteByte(out, n.bDepth);
    }
  }
  const tcOrder& order = set.GetOrder();
  ok = ok && Str_WriteInt32(out, order.GetNumElements());
  for (int i = 0; ok && i < order.GetNumElements(); ++i) {
    const tcElementOrderItems* e = order.GetOrderElementByIndex(i);
    ok = Str_WriteInt32(out, e->GetElementID()) && Str_WriteInt32(out, e->GetNumOrderItems());
    for (int k = 0; ok && k < e->GetNumOrderItems(); ++k) {
      const tcOrderItem* it = e->GetOrderItem(k);
      // The type written here is the enum's own value, so renumbering the order types would change
      // the stored form. A text item has no ID: its type byte is followed directly by the visible
      // byte.
      ok = Str_WriteByte(out, (uint8_t)it->GetType());
      if (it->GetType() == ORDER_ELEMENT)
        ok = ok && Str_WriteInt32(out, static_cast<const tcOrderElement*>(it)->GetElementID());
      else if (it->GetType() == ORDER_ATTRIBUTE)
        ok = ok && Str_WriteInt32(out, static_cast<const tcOrderAttribute*>(it)->GetAttributeID());
      ok = ok && Str_WriteByte(out, it->IsVisible());
    }
  }
  return ok && tWriteMasks(out, set.GetMasks());
}

// Accepts 0 to 1048576 inclusive. n may already hold the refused value when this returns false.
bool ReadCount(wxInputStream& in, int32_t& n) { return Str_ReadInt32(in, n) && n >= 0 && n <= kMaxCount; }

// Only the bytes 0 and 1 pass; b is untouched on failure.
bool ReadBool(wxInputStream& in, bool& b) {
  uint8_t v;
  if (!Str_ReadByte(in, v) || v > 1) return false;
  b = v != 0;
  return true;
}

bool ReadID(wxInputStream& in, int32_t& id) { return Str_ReadInt32(in, id) && id >= 0; }

// Fills set as it reads, so a failure leaves it half filled. The caller must pass a new set and
// discard it on false, as tReadStyleSetList does.
bool ReadOne(wxInputStream& in, tcStyles& set) {
  std::wstring name;
  int32_t n;
  if (!Str_ReadString(in, name) || !ReadCount(in, n)) return false;
  set.SetName(name);
  for (int32_t i = 0; i < n; ++i) {
    uint8_t kind;
    int32_t element, attribute = -1;
    std::wstring csv;
    if (!Str_ReadByte(in, kind) || kind > 1 || !ReadID(in, element)) return false;
    if (kind == 1 && !ReadID(in, attribute)) return false;
    if (!Str_ReadString(in, csv)) return false;
    std::unique_ptr<tcStyle> s;
    if (kind == 0) {
      if (set.FindElementStyle(element)) return false;
      s.reset(new tcStyleElement(element));
    } else {
      if (set.FindAttributeStyle(element, attribute)) return false;
      std::unique_ptr<tcStyleAttribute> a(new tcStyleAttribute(element, attribute));
      int32_t levels;
      if (!ReadCount(in, levels)) return false;
      for (int32_t k = 0; k < levels; ++k) {
        int32_t scheme;
        tcAutoNumber an;
        // The scheme is checked as a plain integer before the cast below, so no value outside the
        // enum's range reaches eStyle.
        if (!Str_ReadInt32(in, scheme) || scheme < 0 || scheme >= AUTONUMBER_MAX || !ReadBool(in, an.bAlways) ||
            !ReadBool(in, an.bBreadth) || !ReadBool(in, an.bDepth))
          return false;
        an.eStyle = (teAutoNumberStyle)scheme;
        a->aAutoNumber.push_back(an);
      }
      s.reset(a.release());
    }
    if (!s->SetStyleFromCSVString(csv)) return false;
    if (!set.AddStyle(s.release())) return false;
  }

  tcOrder& order = set.GetOrder();
  if (!ReadCount(in, n)) return false;
  for (int32_t i = 0; i < n; ++i) {
    int32_t element, items;
    // A repeated element fails here, before its items could join an order already read.
    if (!ReadID(in, element) || order.GetOrderElement(element) || !ReadCount(in, items)) return false;
    // Made before the items are read, so an element with zero items still gets its entry.
    tcElementOrderItems* e = order.EnsureOrderElement(element);
    for (int32_t k = 0; k < items; ++k) {
      uint8_t kind;
      int32_t id = -1;
      bool visible;
      if (!Str_ReadByte(in, kind) || kind > ORDER_PCDATA) return false;
      if (kind != ORDER_PCDATA && !ReadID(in, id)) return false;
      if (!ReadBool(in, visible)) return false;
      if (kind == ORDER_ELEMENT)
        e->AddOrderItem(new tcOrderElement(id, visible));
      else if (kind == ORDER_ATTRIBUTE)
        e->AddOrderItem(new tcOrderAttribute(id, visible));
      else
        e->AddOrderItem(new tcOrderPCDATA(visible));
    }
  }

  return tReadMasks(in, set.GetMasks());
}

}  // namespace

bool tWriteStyleSetList(wxOutputStream& out, const std::vector<tcStyles*>& sets, int current) {
  // An index outside the list becomes 0, or -1 for an empty list, because the reader would refuse
  // it. With three sets, 5 is written as 0.
  if (current < -1 || current >= (int)sets.size()) current = sets.empty() ? -1 : 0;
  bool ok = Str_WriteInt32(out, kStylesStreamVersion) && Str_WriteInt32(out, (int32_t)sets.size()) && Str_WriteInt32(out, current);
  // A null set makes the whole write fail.
  for (const tcStyles* s : sets) ok = ok && s && WriteOne(out, *s);
  return ok;
}

bool tReadStyleSetList(wxInputStream& in, std::vector<tcStyles*>& sets, int& current) {
  int32_t version, n, cur;
  if (!Str_ReadInt32(in, version) || version != kStylesStreamVersion || !ReadCount(in, n) || !Str_ReadInt32(in, cur) ||
      cur < -1 || cur >= n)
    return false;
  // Owns the sets until all are read, so an early return frees them.
  std::vector<std::unique_ptr<tcStyles>> read;
  for (int32_t i = 0; i < n; ++i) {
    read.emplace_back(new tcStyles);
    if (!ReadOne(in, *read.back())) return false;
  }
  sets.clear();
  for (auto& p : read) sets.push_back(p.release());
  current = cur;
  return true;
}

bool tWriteMasks(wxOutputStream& out, const tcMasks& masks) {
  bool ok = Str_WriteInt32(out, (int32_t)masks.size());
  for (const tcMask* m : masks) {
    ok = ok && Str_WriteByte(out, m->bIncluded) && Str_WriteInt32(out, m->nListID) &&
         Str_WriteInt32(out, (int32_t)m->aItems.size());
    for (uint32_t id : m->aItems) ok = ok && Str_WriteInt32(out, (int32_t)id);
  }
  return ok;
}

bool tReadMasks(wxInputStream& in, tcMasks& masks) {
  int32_t n;
  if (!ReadCount(in, n)) return false;
  tcMasks read;
  for (int32_t i = 0; i < n; ++i) {
    std::unique_ptr<tcMask> m(new tcMask);
    int32_t items;
    if (!ReadBool(in, m->bIncluded) || !Str_ReadInt32(in, m->nListID) || !ReadCount(in, items)) return false;
    for (int32_t k = 0; k < items; ++k) {
      int32_t id;
      // No range check: IDs are unsigned and pass through a signed integer. 4000000000 is stored
      // as -294967296 and the cast below restores it.
      if (!Str_ReadInt32(in, id)) return false;
      m->aItems.push_back((uint32_t)id);
    }
    read.push_back(m.release());
  }
  // Reached only after every mask has been read, which keeps masks unchanged on failure.
  for (const tcMask* m : read) masks.push_back(new tcMask(*m));
  return true;
}
