#pragma once
// The translation-equivalent field list of a section, whichever name the
// section gives the member (it is being renamed).
#include <vector>

#include "fendcore/model/Language.h"

template <class T>
auto tSectionTEFields(T& s, int) -> decltype((s.m_aTEDesc)) {
  return s.m_aTEDesc;
}
template <class T>
auto tSectionTEFields(T& s, long) -> decltype((s.m_aTEFields)) {
  return s.m_aTEFields;
}
template <class T>
auto tSectionTEFields(T& s) -> decltype(tSectionTEFields(s, 0)) {
  return tSectionTEFields(s, 0);
}
