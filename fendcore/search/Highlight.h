#pragma once
// One highlight of a rendered entry: a node, optionally one of its
// attributes, a character range (both -1 for the whole node or value) and
// the style that paints it (colours, texts before and after, borders).
#include "fendcore/styles/Styles.h"

#include <vector>

#include "fendcore/app/Service.h"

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

// The find dialog's current matches, in the order of the entry's results;
// the first is the current match. Only the find dialog writes the list (it
// empties it before each find and on every reset); the entry preview reads
// it and paints the records on the entry that holds the first one's node.
// One list a run, made and installed by the composition root (app/main,
// tInstallProgramState); tests install their own with tcScopedService.
struct tsFindHighlights : public tiService {
  static constexpr const char* kServiceName = "find_highlights";
  const char* ImplementationName() const override { return "program"; }
  std::vector<tsHighlight> list;
};
inline std::vector<tsHighlight>& tFindHighlights() { return tService<tsFindHighlights>().list; }
