#pragma once
// The order of a node's attribute values in the tree table. A node's
// attribute rows (sort order 0, the attribute's id as their type) come
// back from a read in whatever order the product gives them (by attribute
// id where the table keeps an entry's rows in its key's order, new SQLite,
// MySQL and MariaDB tables; in no order that is kept elsewhere, PostgreSQL
// among them), so a load sets them by attribute id. A node whose values
// stand in another order (an interchange file's attributes keep the file's
// order) gets one more row at sort order 0, of type kAttributeOrderType,
// whose data lists the ids of its attribute rows in the node's order
// ("12,5,7"); a load puts those values in that order once all of them are
// set. A node without the row (every node of a database written before it
// was kept) loads by attribute id.
//
// An older program reads the row as a value of a missing attribute (0),
// tells so and leaves it out; saving the entry, it writes the values
// without it. A load puts the row's order back with tApplyAttributeOrder
// (fendcore/io/AttributeOrders.h), as the local cache and the document
// server's transfer form put back theirs.
#include <cstdint>
#include <string>
#include <vector>

#include "fendcore/io/AttributeOrders.h"

class tcNode;

constexpr int32_t kAttributeOrderType = 0;

// The data of the node's order row, given the ids of the attribute rows
// written for it; false when the node holds those values by id.
bool tAttributeOrderRow(const tcNode& node, const std::vector<uint32_t>& written, std::wstring& data);
