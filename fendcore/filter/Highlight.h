#pragma once
// One highlight of a rendered entry: a node, optionally one of its
// attributes, a character range (both -1 for the whole node or value) and
// the style that paints it (colours, texts before and after, borders).
#include "fendcore/styles/Styles.h"

class tcNode;
class tcAttribute;

struct tsHighlight {
  tcNode* pNode = nullptr;
  tcAttribute* pAttr = nullptr;
  int nStart = -1;
  int nLength = -1;
  tcStyle style;
  // The counterpart of a difference highlight (compare): the node and
  // attribute on the other side, or null.
  tcNode* pOther = nullptr;
  tcAttribute* pOtherAttr = nullptr;
};
