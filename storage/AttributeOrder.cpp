#include "storage/AttributeOrder.h"

#include <algorithm>
#include <map>

#include <wx/stream.h>

#include "fendcore/base/Stream.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Node.h"

namespace {
// The ids of the node's values in its order, joined as an order row holds
// them.
std::wstring OrderText(const tcNode& node) {
  std::wstring data;
  for (const tsAttrValue& v : node.GetAttributeValues()) data += (data.empty() ? L"" : L",") + std::to_wstring(v.id);
  return data;
}

// Whether the node's values stand in the order of its element type's
// attributes (the order a node record sets them in).
bool InElementOrder(const tcNode& node) {
  const tcElement* e = node.GetElement();
  if (!e || node.GetAttributeValues().size() < 2) return true;
  int at = 0;
  for (const tsAttrValue& v : node.GetAttributeValues()) {
    while (at < e->GetNumAttributes() && e->GetAttribute(at)->GetID() != v.id) ++at;
    if (at == e->GetNumAttributes()) return false;
    ++at;
  }
  return true;
}

void OutOfElementOrder(const tcNode& n, std::vector<const tcNode*>& out) {
  if (n.GetID() && !InElementOrder(n)) out.push_back(&n);
  for (const tcNode* c : n.GetChildren()) OutOfElementOrder(*c, out);
}

void ByID(tcNode& n, std::map<uint32_t, tcNode*>& out) {
  if (n.GetID()) out.emplace(n.GetID(), &n);
  for (tcNode* c : n.GetChildren()) ByID(*c, out);
}
}  // namespace

bool tAttributeOrderRow(const tcNode& node, const std::vector<uint32_t>& written, std::wstring& data) {
  data.clear();
  if (written.size() < 2) return false;
  std::vector<uint32_t> order;
  order.reserve(written.size());
  for (const tsAttrValue& v : node.GetAttributeValues())
    if (std::find(written.begin(), written.end(), v.id) != written.end() &&
        std::find(order.begin(), order.end(), v.id) == order.end())
      order.push_back(v.id);
  if (std::is_sorted(order.begin(), order.end())) return false;
  for (uint32_t id : order) data += (data.empty() ? L"" : L",") + std::to_wstring(id);
  return true;
}

namespace {
// More ids than any element type has attributes: not an order row.
constexpr size_t kMostListed = 100000;
}  // namespace

void tApplyAttributeOrder(tcNode& node, const std::wstring& data) {
  std::vector<uint32_t> ids;
  uint64_t id = 0;
  bool digits = false;
  for (size_t i = 0; i <= data.size(); ++i) {
    const wchar_t c = i < data.size() ? data[i] : L',';
    if (c >= L'0' && c <= L'9') {
      id = id * 10 + static_cast<uint64_t>(c - L'0');
      digits = true;
      if (id > 0xFFFFFFFFu) return;
    } else if (c == L',' && digits) {
      if (std::find(ids.begin(), ids.end(), static_cast<uint32_t>(id)) == ids.end())
        ids.push_back(static_cast<uint32_t>(id));
      id = 0;
      digits = false;
    } else {
      return;
    }
    if (ids.size() > kMostListed) return;
  }
  for (uint32_t k : ids) {
    const tcPackedValue* v = node.GetStoredPacked(k);
    if (!v) continue;
    const std::string packed(v->view());
    node.RemoveAttribute(k);
    node.SetStoredPacked(k, packed);
  }
}

bool tWriteAttributeOrders(wxOutputStream& out, const tcNode& entry) {
  std::vector<const tcNode*> nodes;
  OutOfElementOrder(entry, nodes);
  // None: the member is the record alone, as before.
  if (nodes.empty()) return true;
  if (!Str_WriteInt32(out, static_cast<int32_t>(nodes.size()))) return false;
  for (const tcNode* n : nodes)
    if (!Str_WriteInt32(out, static_cast<int32_t>(n->GetID())) || !Str_WriteString(out, OrderText(*n))) return false;
  return true;
}

bool tReadAttributeOrders(wxInputStream& in, tcNode& entry) {
  if (Str_BytesLeft(in) == 0) return true;
  int32_t count = 0;
  if (!Str_ReadCount(in, count, 8, 1 << 24)) return false;
  std::map<uint32_t, tcNode*> nodes;
  if (count > 0) ByID(entry, nodes);
  for (int32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    std::wstring order;
    if (!Str_ReadInt32(in, id) || !Str_ReadString(in, order)) return false;
    const auto it = nodes.find(static_cast<uint32_t>(id));
    if (it != nodes.end()) tApplyAttributeOrder(*it->second, order);
  }
  return true;
}
