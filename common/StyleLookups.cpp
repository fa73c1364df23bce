/*
 * Resolves element and attribute IDs to a single style and, where that gives nothing, tries wider
 * sources in turn. The two helper lookups examine exactly one style and return an empty string for
 * every kind of miss, which the fall-back functions take as the sign to go on. The function that
 * adds an element type is separate from this and changes the document.
 */
#include "common/StyleLookups.h"

#include "fendcore/base/Text.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/styles/StyleTools.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/unicode/Fonts.h"

namespace {

// Checks both IDs against the structure before asking the style set. A negative attributeID
// selects the element's style; a valid attribute without a style does not fall back to it here.
const tcStyle* FindStyle(const tcStyles* set, int elementID, int attributeID) {
  const tcDTD* dtd = set ? set->GetDTD() : nullptr;
  if (!dtd || elementID < 0) return nullptr;
  const tcElement* e = dtd->GetElementByID((uint32_t)elementID);
  if (!e) return nullptr;
  if (attributeID >= 0) {
    if (!e->FindAttributeByID((uint32_t)attributeID)) return nullptr;
    return set->FindAttributeStyle(elementID, attributeID);
  }
  return set->FindElementStyle(elementID);
}

}  // namespace

int GetIOFlags(const tcIO* io) {
  if (!io || !g_pIORegistry) return 0;
  return g_pIORegistry->GetIOFlags(io->GetDatasourceType());
}

int GetParentID(const tcDTD* dtd, int elementID) {
  if (!dtd || elementID < 0 || !dtd->GetElementByID((uint32_t)elementID)) return -1;
  if (elementID == 2) return -1;
  // Where several types allow this child, the first in structure order wins. A type that lists
  // itself can be its own answer, so callers that climb need a limit.
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    const tcElement* e = dtd->GetElement(i);
    if (e->FindChildByID((uint32_t)elementID) >= 0) return (int)e->GetID();
  }
  return -1;
}

std::string GetStyleColourHelper(const tcStyles* set, int elementID, int attributeID, bool textColour) {
  const tcStyle* s = FindStyle(set, elementID, attributeID);
  if (!s) return std::string();
  const std::wstring& c = textColour ? s->sColourF : s->sColourB;
  return c.size() == 6 ? tToUTF8(c) : std::string();
}

std::string GetStyleColour(const tcStyles* set, int elementID, int attributeID, const std::string& def,
                           bool textColour) {
  // Without a style set the result is empty, not def.
  if (!set) return std::string();
  std::string c = GetStyleColourHelper(set, elementID, attributeID, textColour);
  if (c.empty() && attributeID >= 0) c = GetStyleColourHelper(set, elementID, -1, textColour);
  int current = elementID;
  // The step limit ends the climb when types contain each other: if A allows B and B allows A, the
  // parent lookup can alternate between them.
  for (int step = 0; c.empty() && step < 10; ++step) {
    if (current < 0) break;
    current = GetParentID(set->GetDTD(), current);
    // Ancestors are asked for the same attribute ID only; their element styles are not tried when
    // an attribute was given.
    c = GetStyleColourHelper(set, current, attributeID, textColour);
  }
  if (c.empty() && current != 4) c = GetStyleColourHelper(set, 4, -1, textColour);
  return c.empty() ? def : c;
}

std::string GetStyleFontHelper(const tcStyles* set, int elementID, int attributeID) {
  tcDebugInfo scope("GetStyleFontHelper");
  const tcStyle* s = FindStyle(set, elementID, attributeID);
  // A font that is named but not installed counts as missing, so the caller's fall-backs still
  // apply.
  if (!s || s->sFont.empty() || !kwFontExists(s->sFont)) return std::string();
  return tToUTF8(s->sFont);
}

// Unlike the colour lookup, this does not climb through the ancestors.
std::string GetStyleFont(const tcStyles* set, int elementID, int attributeID) {
  std::string f = GetStyleFontHelper(set, elementID, attributeID);
  if (f.empty() && attributeID >= 0) f = GetStyleFontHelper(set, elementID, -1);
  if (f.empty() && elementID != 4) f = GetStyleFontHelper(set, 4, -1);
  return f.empty() ? std::string("Arial") : f;
}

tcElement* tAddElement(tcDocument* doc, const std::wstring& name, bool notify) {
  if (!doc) return nullptr;
  tcDTD* dtd = doc->GetDTD();
  // An existing type is returned untouched: it gets no default style and no structure change is
  // announced, whatever notify says.
  if (tcElement* e = dtd->FindElementByName(name)) return e;
  const uint32_t id = dtd->AssignTypeID();
  tcElement* e = AddElement(doc, name, 0, id, 0, false, nullptr);
  if (!e) return nullptr;
  tsStyleValues v;
  v.sBetween = L",";
  tAddStyleElement(doc, e, v);
  // Comes last, so the change is announced once the type has its style.
  tDTDStructureHasChanged(doc, notify, nullptr);
  return e;
}
