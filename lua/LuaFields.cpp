#include "lua/LuaFields.h"

#include "fendcore/app/AppContext.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/styles/Styles.h"

namespace {

const tcDTD* DTDOf(const tcStyle* style) {
  if (style && style->GetOwner() && style->GetOwner()->GetDTD()) return style->GetOwner()->GetDTD();
  tcDocument* doc = tApp()->GetCurrentDoc();
  return doc ? doc->GetDTD() : nullptr;
}

}  // namespace

tcElement* tlStyleElement(const tcStyle* style, int32_t elementID) {
  const tcDTD* dtd = DTDOf(style);
  return dtd && elementID >= 0 ? dtd->GetElementByID(static_cast<uint32_t>(elementID)) : nullptr;
}

tcAttribute* tlStyleAttribute(const tcStyle* style, int32_t elementID, int32_t attributeID) {
  tcElement* e = tlStyleElement(style, elementID);
  return e && attributeID >= 0 ? e->FindAttributeByID(static_cast<uint32_t>(attributeID)) : nullptr;
}

tcElement* tlElementByID(uint32_t elementID) {
  tcDocument* doc = tApp()->GetCurrentDoc();
  return doc && elementID ? doc->GetDTD()->GetElementByID(elementID) : nullptr;
}

tcAttribute* tlAttributeByID(uint32_t elementID, uint32_t attributeID) {
  tcElement* e = tlElementByID(elementID);
  return e && attributeID ? e->FindAttributeByID(attributeID) : nullptr;
}

tcEntry* tlEntryByID(uint32_t entryID) {
  tcDocument* doc = tApp()->GetCurrentDoc();
  tcNode* n = doc && entryID ? doc->FindNodeByID(entryID) : nullptr;
  return n && n->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(n) : nullptr;
}
