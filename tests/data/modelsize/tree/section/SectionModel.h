#pragma once
// The fixture's model: it owns two concerns.
#include "section/FixtureMarks.h"
#include "section/FixtureRows.h"
#include "fendcore/misc/Signal.h"

class tcFixtureModel {
 public:
  tcFixtureRows& Rows() { return m_Rows; }
  tcFixtureMarks& Marks() { return m_Marks; }

 private:
  tcFixtureRows m_Rows{1};
  tcFixtureMarks m_Marks;
};
