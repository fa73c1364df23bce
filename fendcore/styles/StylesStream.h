#pragma once
// The stream form of style sets (a document's are written and read by
// docstyles/StylesDoc.h, for the native file and the structure-and-styles
// file). Byte layout, built from the Str_ primitives:
//   Int32 version (1), Int32 set count, Int32 current set index (−1 or a set)
//   per set:   String name
//              Int32 style count; per style: Byte kind (0 element, 1 attribute),
//                Int32 element ID, [Int32 attribute ID], String CSV text,
//                [Int32 level count; per level: Int32 scheme, Byte always,
//                 Byte breadth, Byte depth]                (attribute styles)
//              Int32 element-order count; per element order: Int32 element ID,
//                Int32 item count; per item: Byte kind (0 element,
//                1 attribute, 2 text), [Int32 ID], Byte visible
//              Int32 mask count; per mask: Byte included, Int32 list ID,
//                Int32 item count, Int32 item IDs
// Reading is strict: any value out of range, a count beyond the limits, a
// style text that does not read, or a second style for the same target
// fails the whole read, and the output is left unchanged.
#include <vector>

class wxInputStream;
class wxOutputStream;
class tcStyles;
class tcMasks;

bool tWriteStyleSetList(wxOutputStream& out, const std::vector<tcStyles*>& sets, int current);
// On success `sets` holds the new sets, owned by the caller (pointers it held
// before are dropped from the vector, not deleted).
bool tReadStyleSetList(wxInputStream& in, std::vector<tcStyles*>& sets, int& current);

// The masks of one style set in the form above (mask count first). Reading
// appends to masks; on failure masks keeps what it held before.
bool tWriteMasks(wxOutputStream& out, const tcMasks& masks);
bool tReadMasks(wxInputStream& in, tcMasks& masks);
