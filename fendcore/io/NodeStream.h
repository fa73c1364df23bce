#pragma once
// The node stream (one node, optionally with its subtree) and the sort-order
// stream (all sort methods of a document). The local cache, the document
// server and its client carry nodes and sort methods in these forms; the
// server protocol sends them as upper-case hexadecimal text.
//
// Node record, by class of the node:
//   text 13, CDATA 15   String text
//   error 14            Int32 error type (its text after the orders,
//                        tWriteNodeWithOrders)
//   element node        [entry element (ID 4) only: Int32 node ID,
//                        Int32 index of the entry's parent in its parent]
//                       [references node only: references block]
//                       Int32 A (attributes the element declares), then A x
//                        (Int32 attribute ID, value by type: CDATA and script
//                        String, number and one list item Int32, several
//                        list items Int32 n + n x Int32); a fixed attribute
//                        is written with the neutral value (0 or "")
//                       Int32 C (0 without subtree), then C x child entry:
//                        Byte class; element children Int32 node ID and
//                        Int32 element ID; then the child's node record
// References block: Int32 E, then E x (Int32 type, Int32 entry ID, Int32 S,
//   S x Int32 sense ID).
// Sort-order stream: Int32 M, then M x (String GUID text, String name,
//   Int32 n, n raw bytes of the configuration block).
//
// Readers are strict: attribute counts and IDs must match the structure
// definition, counts must be plausible, nesting is capped at
// kNodeStreamMaxDepth, and a failed read frees what it created.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class wxInputStream;
class wxOutputStream;
class tcDocument;
class tcNode;
class tcIO;

constexpr int kNodeStreamMaxDepth = 512;

// The fields a record leaves out (element ID, attribute ID): written with
// the neutral value, as a fixed attribute is, so the form stays the same.
typedef std::function<bool(uint32_t elementID, uint32_t attributeID)> tNodeFieldFilter;
// The fields of doc the user at work may not see (tFieldsHiddenFromUser,
// fendcore/model/FieldRights.h) as a filter; an empty one when he may see
// every field.
tNodeFieldFilter tHiddenFieldsFilter(const tcDocument* doc);

// What a reader of bytes from outside (a client's record at the server)
// asks beyond the form. takeID: before an element node is made under an ID
// the record names, whether it may have it (false refuses the record, the
// reason in why). definedRefTypes: that each cross-reference is of no type
// (0) or of one the document defines. why: the refusal, where one of these
// refused the record.
struct tsNodeStreamChecks {
  std::function<bool(uint32_t id, std::wstring& why)> takeID;
  bool definedRefTypes = false;
  std::wstring why;
};

// False on an attribute type the form cannot carry, or when the stream
// refuses bytes. leaveOut (may be null) names fields not to write.
bool tWriteNodeToStream(wxOutputStream& out, const tcNode* node, bool withSubtree,
                        const tNodeFieldFilter* leaveOut = nullptr);
// Reads one node record. With `node` the record is read into it (it must
// be of the class that was written; its existing children are kept and the
// read ones appended; its attributes take the values read, the items of a
// multi-item list too). Without, a new entry is made and appended to the
// section the record names. Duplicate references become load errors of
// `errors` (may be null). checks (may be null): what bytes from outside
// must meet besides. Returns the node, or null on failure.
tcNode* tReadNodeFromStream(wxInputStream& in, tcDocument* doc, tcNode* node, tcIO* errors = nullptr,
                            tsNodeStreamChecks* checks = nullptr);

bool WriteSortOrdersToStream(const tcDocument* doc, wxOutputStream* out);
// Appends the methods read to the document's; false on corrupt input (the
// methods read before the fault are kept).
bool ReadSortOrdersFromStream(tcDocument* doc, wxInputStream* in);

// The document server's transfer form: the node record, then the orders
// of its nodes whose values stand in another order than their element
// type's (fendcore/io/AttributeOrders.h; nothing where there are none, so
// the bytes are the record's alone). A reader of the record alone (a peer
// of an older version) reads the record and passes over the rest; the
// reader here puts the orders back and reads a record without them as it
// did. Null on a record or orders that cannot be read (what was read into
// node's children taken out again).
// The record carries an error node's code and not its text (the markup
// kept of what could not be read); withErrorTexts, where the record holds
// an error node with a text, the orders are followed by the texts:
//   [Int32 0 where there are no orders] Int32 N, then N x String, the
//   text of each of the record's error nodes in the order it holds them
// A reader of the orders alone stops before them, and a record without
// them reads as before (its error nodes without their texts). A peer that
// compares what it is handed with its own writing is handed them only
// where it says it reads them. An error node under an element with a
// field leaveOut names has an empty text there (tErrorTextHiddenBy).
// unheldNumbers: the orders mark the number fields a node holds no value
// of (tWriteAttributeOrders).
bool tWriteNodeWithOrders(wxOutputStream& out, const tcNode* node, bool withSubtree,
                          const tNodeFieldFilter* leaveOut = nullptr, bool withErrorTexts = true,
                          bool unheldNumbers = false);
tcNode* tReadNodeWithOrders(wxInputStream& in, tcDocument* doc, tcNode* node, tsNodeStreamChecks* checks = nullptr);

// Entry points for callers without a storage back-end (document server,
// client IO).
bool TestCached_WriteNodeToStream(tcDocument* doc, wxOutputStream& out, const tcNode* node, bool withSubtree,
                                  const tNodeFieldFilter* leaveOut = nullptr);
tcNode* TestCached_ReadNodeFromStream(tcDocument* doc, wxInputStream& in, tcNode* node);

// The transfer form (tWriteNodeWithOrders) as upper-case hex text and back
// (server protocol).
bool tWriteNodeToHex(const tcNode* node, bool withSubtree, std::wstring& hex,
                     const tNodeFieldFilter* leaveOut = nullptr, bool withErrorTexts = true,
                     bool unheldNumbers = false);
tcNode* tReadNodeFromHex(const std::wstring& hex, tcDocument* doc, tcNode* node);
