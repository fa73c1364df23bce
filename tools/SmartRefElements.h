#pragma once
// Prepares a structure for dynamic reference trees: element types 7500
// (reference group, attribute 7510 "reftype") and 7501 (reference,
// attributes 7520 "ref", 7521 "homnum", 7522 "sensenum"), the group under
// every cross-reference element type and the reference under the group, in
// every style set's output order, with styles derived from how the entry's
// headword and homonym number are shown.
class tcDocument;

// The work of the tool on a document (no questions, no lock check). False
// without a structure.
bool tCreateSmartRefElementsIn(tcDocument* doc);
// Tools menu: "[Advanced] Create dynamic-ref-tree smartref elements".
void tCreateSmartRefElements(tcDocument* doc);
