#pragma once
// A window of two parts, for the part check's fixture.
#include "section/ui/ListPart.h"
#include "section/ui/PanePart.h"

class CSection {
 public:
  CListPart& List() { return m_List; }
  const CListPart& List() const { return m_List; }
  CPanePart& Pane() { return m_Pane; }

 private:
  CListPart m_List;
  CPanePart m_Pane;
};
