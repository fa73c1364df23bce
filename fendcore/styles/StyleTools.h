#pragma once
// Setting up styles in a style set.
#include <string>

#include "fendcore/styles/Styles.h"

// The values every style-adding call passes, in this order. −1 and "" are
// the members' unset (inherit) values.
struct tsStyleValues {
  std::wstring sFont;
  float fSize = -1.0f;
  int nB = -1, nI = -1, nU = -1, nSup = -1, nSub = -1;
  std::wstring sBeforeI, sAfterI, sBeforeO, sAfterO, sColourF, sColourB, sBeforeG, sAfterG, sBetween;
};

// Applies the values to a style.
void tApplyStyleValues(tcStyle& style, const tsStyleValues& v);

// Finds or creates the element's (or attribute's) style in the set and
// gives it the values. Returns the style, or null for a negative ID.
tcStyleElement* tAddStyleElement(tcStyles& set, int32_t elementID, const tsStyleValues& v);
tcStyleAttribute* tAddStyleAttribute(tcStyles& set, int32_t elementID, int32_t attributeID, const tsStyleValues& v);
