#pragma once
// The index-by part of a section window: its answer to the main toolbar's
// index-by choice (SectionIndexBy.cpp).
#include "section/ui/SectionPart.h"

class CIndexByPart : public CSectionPart {
 public:
  explicit CIndexByPart(CSection& host) : CSectionPart(host) {}
  // The main toolbar chose another index-by attribute (or TMX language):
  // the entry list is rebuilt, keeping the selected entry.
  void OnIndexBy();
};
