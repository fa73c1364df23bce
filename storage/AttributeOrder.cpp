/*
 * Builds the text that records a node's attribute order, and only when that order differs from
 * ascending ids.
 */
#include "storage/AttributeOrder.h"

#include <algorithm>

#include "fendcore/model/Node.h"

bool tAttributeOrderRow(const tcNode& node, const std::vector<uint32_t>& written, std::wstring& data) {
  data.clear();
  if (written.size() < 2) return false;
  // Ids that were not written, and repeats of an id, are left out.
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
