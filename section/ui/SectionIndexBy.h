#pragma once
// The index-by part of a section window: its answer to the main toolbar's
// index-by choice (SectionIndexBy.cpp): it follows the choice's event and
// has the model index its rows by the new attribute.
#include "section/ui/SectionPart.h"

class CIndexByPart : public CSectionPart {
 public:
  explicit CIndexByPart(CSection& host);
  // The main toolbar chose another index-by attribute (or TMX language):
  // the entry list is rebuilt, keeping the selected entry.
  void OnIndexBy();

 private:
  void OnDocumentEvent(tcEvent* evt, void* p1, void* p2) override;
};
