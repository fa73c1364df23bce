#pragma once
// The document root's and the sections' own data in the tree table: the
// document and sections tables hold their names, options, quick links,
// sort methods and the root's texts; everything else a native file keeps
// of them goes into tree rows under the node's own id as its entry (no
// entry has that id, so no load of entries reads them):
//
//  - every other attribute value, as an attribute row (sort order 0, the
//    attribute's id as its type, the value as stored: a section's xml:lang,
//    which decides its collation, headword keys and direction, above all);
//  - the order of those values where the rows' order would not give it
//    back (type 0, storage/AttributeOrder.h), read after them;
//  - a section's click script (type -1), search script (type -2) and
//    reference markers (types -3, -4, ...), at sort order 0 too.
//
// Older programs leave these rows alone (rows of entries not asked for are
// passed over) and keep them when they save the document's rows again.
#include <cstdint>
#include <string>
#include <vector>

class tcNode;

struct tsOwnRow {
  int32_t type;
  std::wstring data;
};

// The rows of the root or a section (none for another node); empty values
// are left out.
std::vector<tsOwnRow> tOwnRowsOf(const tcNode* node);
// One row read back into the root or a section; false where the row means
// nothing to it (another node, an unknown type). An order row puts the
// values set before it in its order: a reader whose rows may come in
// another order than tOwnRowsOf gives them applies it last.
bool tApplyOwnRow(tcNode* node, int32_t type, const std::wstring& data);
