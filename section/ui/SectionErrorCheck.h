#pragma once
// The error-check part of a section window: the document error check of the
// section, whose report goes to the search pane's results view
// (SectionErrorCheck.cpp).
#include "section/ui/SectionPart.h"

class CErrorCheckPart : public CSectionPart {
 public:
  explicit CErrorCheckPart(CSection& host) : CSectionPart(host) {}
  // Runs the checks and shows the report on the search page.
  void DoErrorCheck();
};
