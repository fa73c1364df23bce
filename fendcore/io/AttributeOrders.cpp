#include "fendcore/io/AttributeOrders.h"

#include <algorithm>
#include <map>
#include <vector>

#include <wx/stream.h>

#include "fendcore/base/Stream.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Node.h"

namespace {

// Whether the node record carries the attribute's value: a fixed text or
// number is written neutral, and so is a field left out.
bool Carried(const tcElement& e, uint32_t id, const tNodeFieldFilter* leaveOut) {
  const tcAttribute* a = e.FindAttributeByID(id);
  if (!a || (leaveOut && (*leaveOut)(e.GetID(), id))) return false;
  const bool list = a->GetType() == ATTR_LIST || a->GetType() == ATTR_LISTN || a->GetType() == ATTR_LISTNS;
  return list || a->GetDefType() != ATTRDEF_FIXED;
}

// The ids of the node's values the record carries, in the node's order.
std::vector<uint32_t> ValueIDs(const tcNode& node, const tNodeFieldFilter* leaveOut) {
  std::vector<uint32_t> ids;
  const tcElement* e = node.GetElement();
  if (!e) return ids;
  for (const tsAttrValue& v : node.GetAttributeValues())
    if (Carried(*e, v.id, leaveOut)) ids.push_back(v.id);
  return ids;
}

// Whether the ids stand in the order of the node's element type's
// attributes (the order a node record sets them in).
bool InElementOrder(const tcNode& node, const std::vector<uint32_t>& ids) {
  const tcElement* e = node.GetElement();
  if (!e || ids.size() < 2) return true;
  int at = 0;
  for (uint32_t id : ids) {
    while (at < e->GetNumAttributes() && e->GetAttribute(at)->GetID() != id) ++at;
    if (at == e->GetNumAttributes()) return false;
    ++at;
  }
  return true;
}

std::wstring OrderText(const std::vector<uint32_t>& ids) {
  std::wstring data;
  for (uint32_t id : ids) data += (data.empty() ? L"" : L",") + std::to_wstring(id);
  return data;
}

// Whether the node holds no value of a number field of its type that the
// record carries.
bool HoldsNoValueOfANumber(const tcNode& n, const tNodeFieldFilter* leaveOut);

void OutOfElementOrder(const tcNode& n, bool withSubtree, const tNodeFieldFilter* leaveOut, bool unheldNumbers,
                       std::vector<std::pair<uint32_t, std::wstring>>& out) {
  if (n.GetID()) {
    const std::vector<uint32_t> ids = ValueIDs(n, leaveOut);
    if (!InElementOrder(n, ids) || (unheldNumbers && HoldsNoValueOfANumber(n, leaveOut)))
      out.emplace_back(n.GetID(), OrderText(ids));
  }
  if (withSubtree)
    for (const tcNode* c : n.GetChildren()) OutOfElementOrder(*c, true, leaveOut, unheldNumbers, out);
}

void ByID(tcNode& n, std::map<uint32_t, tcNode*>& out) {
  if (n.GetID()) out.emplace(n.GetID(), &n);
  for (tcNode* c : n.GetChildren()) ByID(*c, out);
}

// More ids than any element type has attributes: not an order.
constexpr size_t kMostListed = 100000;

// The ids an order lists, once each; false for a text that is no list of
// ids. Its characters or its packed bytes: a packed character other than
// ASCII is bytes of 0x80 and above, never a digit or a comma.
template <class C>
bool ParseOrder(const C* data, size_t n, std::vector<uint32_t>& ids) {
  ids.clear();
  uint64_t id = 0;
  bool digits = false;
  for (size_t i = 0; i <= n; ++i) {
    const C c = i < n ? data[i] : C(',');
    if (c >= C('0') && c <= C('9')) {
      id = id * 10 + static_cast<uint64_t>(c - C('0'));
      digits = true;
      if (id > 0xFFFFFFFFu) return false;
    } else if (c == C(',') && digits) {
      if (std::find(ids.begin(), ids.end(), static_cast<uint32_t>(id)) == ids.end())
        ids.push_back(static_cast<uint32_t>(id));
      id = 0;
      digits = false;
    } else {
      return false;
    }
    if (ids.size() > kMostListed) return false;
  }
  return true;
}

bool ParseOrder(const std::wstring& data, std::vector<uint32_t>& ids) {
  return ParseOrder(data.data(), data.size(), ids);
}

void ApplyOrder(tcNode& node, const std::vector<uint32_t>& ids) {
  for (uint32_t k : ids) {
    const tcPackedValue* v = node.GetStoredPacked(k);
    if (!v) continue;
    const std::string packed(v->view());
    node.RemoveAttribute(k);
    node.SetStoredPacked(k, packed);
  }
}

// A number field the record carries a value of (a fixed one it writes as
// 0 and its reader sets from the type).
bool CarriedNumber(const tcAttribute* a) {
  return a && a->GetType() == ATTR_NDATA && a->GetDefType() != ATTRDEF_FIXED;
}

// The record sets a number field the node held no value of to 0 (the
// record has no room for "none"). The orders list every value it held
// that the record carries: a number they do not list was none, and is
// taken out again.
bool HoldsNoValueOfANumber(const tcNode& n, const tNodeFieldFilter* leaveOut) {
  const tcElement* e = n.GetElement();
  for (int i = 0; e && i < e->GetNumAttributes(); ++i) {
    const tcAttribute* a = e->GetAttribute(i);
    if (CarriedNumber(a) && !(leaveOut && (*leaveOut)(e->GetID(), a->GetID())) && !n.GetStoredPacked(a->GetID()))
      return true;
  }
  return false;
}

void DropUnheldNumbers(tcNode& node, const std::vector<uint32_t>& listed) {
  const tcElement* e = node.GetElement();
  if (!e) return;
  std::vector<uint32_t> unheld;
  for (const tsAttrValue& v : node.GetAttributeValues())
    if (CarriedNumber(e->FindAttributeByID(v.id)) && std::find(listed.begin(), listed.end(), v.id) == listed.end())
      unheld.push_back(v.id);
  for (uint32_t id : unheld) node.RemoveAttribute(id);
}

void UnheldNumbersOf(const tcNode& n, tsUnheldNumbers& out) {
  if (const tcElement* e = n.GetElement(); e && n.GetID()) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < e->GetNumAttributes(); ++i) {
      const tcAttribute* a = e->GetAttribute(i);
      if (CarriedNumber(a) && !n.GetStoredPacked(a->GetID())) ids.push_back(a->GetID());
    }
    if (!ids.empty()) out.emplace(n.GetID(), std::move(ids));
  }
  for (const tcNode* c : n.GetChildren()) UnheldNumbersOf(*c, out);
}

}  // namespace

bool tParseAttributeOrder(std::wstring_view data, std::vector<uint32_t>& ids) {
  return ParseOrder(data.data(), data.size(), ids);
}

bool tParseAttributeOrderPacked(std::string_view packed, std::vector<uint32_t>& ids) {
  return ParseOrder(reinterpret_cast<const unsigned char*>(packed.data()), packed.size(), ids);
}

void tApplyAttributeOrder(tcNode& node, const std::wstring& data) {
  std::vector<uint32_t> ids;
  if (ParseOrder(data, ids)) ApplyOrder(node, ids);
}

tsAttributeOrders tAttributeOrdersOf(const tcNode& node) {
  std::vector<std::pair<uint32_t, std::wstring>> orders;
  OutOfElementOrder(node, true, nullptr, false, orders);
  return tsAttributeOrders(orders.begin(), orders.end());
}

void tRestoreAttributeOrders(tcNode& node, const tsAttributeOrders& orders) {
  if (orders.empty()) return;
  std::map<uint32_t, tcNode*> nodes;
  ByID(node, nodes);
  for (const auto& [id, order] : orders)
    if (const auto it = nodes.find(id); it != nodes.end()) tApplyAttributeOrder(*it->second, order);
}

tsUnheldNumbers tUnheldNumbersOf(const tcNode& node) {
  tsUnheldNumbers unheld;
  UnheldNumbersOf(node, unheld);
  return unheld;
}

void tKeepUnheldNumbers(tcNode& node, const tsUnheldNumbers& unheld) {
  if (unheld.empty()) return;
  std::map<uint32_t, tcNode*> nodes;
  ByID(node, nodes);
  for (const auto& [id, fields] : unheld) {
    const auto it = nodes.find(id);
    if (it == nodes.end()) continue;
    tcNode& n = *it->second;
    const tcElement* e = n.GetElement();
    for (uint32_t field : fields)
      if (const tcAttribute* a = e ? e->FindAttributeByID(field) : nullptr;
          CarriedNumber(a) && n.GetStoredPacked(field) && n.GetAttributeI(a) == 0)
        n.RemoveAttribute(field);
  }
}

bool tWriteAttributeOrders(wxOutputStream& out, const tcNode& node, bool withSubtree,
                           const tNodeFieldFilter* leaveOut, bool unheldNumbers) {
  std::vector<std::pair<uint32_t, std::wstring>> orders;
  OutOfElementOrder(node, withSubtree, leaveOut, unheldNumbers, orders);
  // None: the record alone, as before.
  if (orders.empty()) return true;
  if (!Str_WriteInt32(out, static_cast<int32_t>(orders.size()))) return false;
  for (const auto& o : orders)
    if (!Str_WriteInt32(out, static_cast<int32_t>(o.first)) || !Str_WriteString(out, o.second)) return false;
  return true;
}

bool tReadAttributeOrders(wxInputStream& in, tcNode& node) {
  if (Str_BytesLeft(in) == 0) return true;
  int32_t count = 0;
  if (!Str_ReadCount(in, count, 8, 1 << 24)) return false;
  std::map<uint32_t, tcNode*> nodes;
  if (count > 0) ByID(node, nodes);
  for (int32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    std::wstring order;
    if (!Str_ReadInt32(in, id) || !Str_ReadString(in, order)) return false;
    const auto it = nodes.find(static_cast<uint32_t>(id));
    std::vector<uint32_t> ids;
    if (it == nodes.end() || !ParseOrder(order, ids)) continue;
    ApplyOrder(*it->second, ids);
    DropUnheldNumbers(*it->second, ids);
  }
  return true;
}
