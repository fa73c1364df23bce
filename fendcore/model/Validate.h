#pragma once
// Checks of one node against the structure definition. Each appends one
// record per problem found and returns the number appended.
#include <vector>

#include "fendcore/dtd/DTD.h"

class tcNode;

struct tsDTDValidateRecord {
  tcNode* pNode = nullptr;         // the node checked
  tcElement* pElement = nullptr;   // the child element type concerned (or the node's own)
  tcChildRelation relation;        // the relation broken or missing (no element when none applies)
  tcAttribute* pAttribute = nullptr;  // a missing required attribute
  int nCount = 0;                  // children found of that type
};

// Children of a type the element does not allow, or more of a type than
// its relation allows (one, zero-or-one).
int tDTDValidate_BrokenConstraint(tcNode* node, std::vector<tsDTDValidateRecord>& list);
// Children not in the order of the element's relations (one record, for
// the first child out of place). The inline elements of a node's own text
// (tHoldsOwnText) have no order.
int tDTDValidate_BrokenOrder(tcNode* node, std::vector<tsDTDValidateRecord>& list);
// Required children (one, one-or-more) and required attributes missing.
int tDTDValidate_MissingRequired(tcNode* node, std::vector<tsDTDValidateRecord>& list);
