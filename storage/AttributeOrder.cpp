#include "storage/AttributeOrder.h"

#include <algorithm>

#include "fendcore/model/Node.h"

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
