#pragma once
// The order of a node's attribute values where a form sets them in another.
// The node record (fendcore/io/NodeStream.h) sets a node's values in the
// order of its element type's attributes, while a node may hold them in
// another (an interchange file's attributes keep the file's order,
// `<ph type="x-var" x="4">` beside `<ph x="2" type="x-var">`). The local
// cache and the document server's transfer form carry, after a record, the
// orders of its nodes whose values stand in another order:
//
//   Int32 N, then N x (Int32 node ID, String the node's attribute IDs in
//   its order, joined by commas: "12,5,7")
//
// and nothing at all where every node's values are in the type's order, so
// such a record is byte for byte what it was. A reader of the record alone
// (an older program) stops before them; a reader of both finds a record
// without them (an older program wrote it) as it was.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fendcore/io/NodeStream.h"

class tcNode;
class wxInputStream;
class wxOutputStream;

// The values an order lists put in its order, after the values it does not
// list (an entry's headword and homonym number where a database keeps them
// apart); ids the node has no value of are passed over, and so is a text
// that is no list of ids.
void tApplyAttributeOrder(tcNode& node, const std::wstring& data);
// The ids an order lists, once each, from its text or from its packed form
// (fendcore/base/PackedText.h); false for a text that is no list of ids,
// which tApplyAttributeOrder leaves the node as it is for.
bool tParseAttributeOrder(std::wstring_view data, std::vector<uint32_t>& ids);
bool tParseAttributeOrderPacked(std::string_view packed, std::vector<uint32_t>& ids);

// The orders of node (and, withSubtree, of the nodes below it) whose values
// stand in another order than their type's, listing the values the record
// carries: leaveOut (may be null) names fields the record left out, and a
// fixed text or number is written neutral; neither is listed. unheldNumbers:
// also of each node that holds no value of a number field the record
// carries (it writes one as 0), so that a reader of the orders leaves the
// field unset (tReadAttributeOrders), where a reader of the record alone
// reads 0 as ever; a record a client sends its server of a new node says so.
bool tWriteAttributeOrders(wxOutputStream& out, const tcNode& node, bool withSubtree = true,
                           const tNodeFieldFilter* leaveOut = nullptr, bool unheldNumbers = false);
// The orders of node's subtree (node included) whose values stand in
// another order than their type's, by node ID: what a record alone (one a
// peer of an older version writes) does not carry. tRestoreAttributeOrders
// puts them back on the nodes of a subtree that hold those IDs, as a
// reader of the orders does.
typedef std::map<uint32_t, std::wstring> tsAttributeOrders;
tsAttributeOrders tAttributeOrdersOf(const tcNode& node);
void tRestoreAttributeOrders(tcNode& node, const tsAttributeOrders& orders);
// The number fields each node of node's subtree (node included) holds no
// value of, by node ID. A record alone (a peer that reads no orders wrote
// it) carries such a field as 0, which its reader took for a value:
// tKeepUnheldNumbers takes such a 0 out again on the nodes of a subtree
// that hold those IDs, so that they stay without a value; any other
// value stands.
typedef std::map<uint32_t, std::vector<uint32_t>> tsUnheldNumbers;
tsUnheldNumbers tUnheldNumbersOf(const tcNode& node);
void tKeepUnheldNumbers(tcNode& node, const tsUnheldNumbers& unheld);
// The orders after a record read into node's subtree (node included);
// nothing left to read (a record an older program wrote) leaves it as it
// was read. A node they give an order takes out the number fields they do
// not list: the record writes a number the node held none of as 0, and
// the field stays unset. False on damaged data.
bool tReadAttributeOrders(wxInputStream& in, tcNode& node);
