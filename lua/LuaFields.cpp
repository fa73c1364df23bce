/*
 * Turns the numeric IDs that styles, references and scripts hold into the objects they name.
 * Lookups ask for the running script's document on each call and cache nothing; a style's own set
 * takes precedence over it. A missing document or unmatched ID gives null or a shorter list.
 */
#include "lua/LuaFields.h"

#include "fendcore/app/ScriptContext.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/References.h"
#include "fendcore/styles/Styles.h"

namespace {

const tcDTD* DTDOf(const tcStyle* style) {
  if (style && style->GetOwner() && style->GetOwner()->GetDTD()) return style->GetOwner()->GetDTD();
  return tlScriptDTD();
}

}  // namespace

tcDTD* tlScriptDTD() {
  tcDocument* doc = tScriptDocument();
  return doc ? doc->GetDTD() : nullptr;
}

tcElement* tlStyleElement(const tcStyle* style, int32_t elementID) {
  const tcDTD* dtd = DTDOf(style);
  // The sign test comes before the cast, since -1 would otherwise become 4294967295; unlike in
  // tlElementByID, 0 is still looked up.
  return dtd && elementID >= 0 ? dtd->GetElementByID(static_cast<uint32_t>(elementID)) : nullptr;
}

tcAttribute* tlStyleAttribute(const tcStyle* style, int32_t elementID, int32_t attributeID) {
  tcElement* e = tlStyleElement(style, elementID);
  return e && attributeID >= 0 ? e->FindAttributeByID(static_cast<uint32_t>(attributeID)) : nullptr;
}

tcElement* tlElementByID(uint32_t elementID) {
  tcDocument* doc = tScriptDocument();
  return doc && elementID ? doc->GetDTD()->GetElementByID(elementID) : nullptr;
}

tcAttribute* tlAttributeByID(uint32_t elementID, uint32_t attributeID) {
  tcElement* e = tlElementByID(elementID);
  return e && attributeID ? e->FindAttributeByID(attributeID) : nullptr;
}

tcEntry* tlEntryByID(uint32_t entryID) {
  tcDocument* doc = tScriptDocument();
  tcNode* n = doc && entryID ? doc->FindNodeByID(entryID) : nullptr;
  // An ID may name another kind of node, so the class is tested before the downcast.
  return n && n->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(n) : nullptr;
}

std::vector<tcNode*> tlRefSenses(const tcRef* ref) {
  std::vector<tcNode*> out;
  tcDocument* doc = tScriptDocument();
  if (!doc) return out;
  // Order and duplicates stay, but positions may shift: {5, 0, 9} with no node 9 gives one node.
  for (uint32_t id : ref->aidSenses)
    if (tcNode* n = id ? doc->FindNodeByID(id) : nullptr) out.push_back(n);
  return out;
}

std::vector<uint32_t> tlDeletedIDs(const tcDocument* doc) {
  std::vector<uint32_t> out;
  for (const tsDeletedNode& d : doc->GetDeleted()) out.push_back(d.id);
  return out;
}

// doc and its structure must not be null; null slots are skipped.
std::vector<tcSpecialType> tlSpecialTypes(const tcDocument* doc) {
  std::vector<tcSpecialType> out;
  const tcDTD* dtd = doc->GetDTD();
  for (int i = 0; i < dtd->GetNumSpecials(); ++i)
    if (const tcSpecialType* t = dtd->GetSpecial(i)) out.push_back(*t);
  return out;
}
