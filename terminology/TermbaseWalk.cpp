/*
 * Walks a document's sections and entries for a callback, and resolves the term descriptors of its
 * DTD to attributes; a null document gives no calls and an empty list.
 */
#include "terminology/TermbaseWalk.h"

#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"

void tForEachEntry(const tcDocument* doc, const std::function<void(int section, tcNode* entry)>& fn) {
  if (!doc) return;
  for (int s = 0; s < doc->GetNumSections(); ++s) {
    const tcLanguage* section = doc->GetSection(s);
    for (int i = 0; section && i < section->GetNumChildren(); ++i)
      if (tcNode* entry = section->GetChild(i)) fn(s, entry);
  }
}

std::vector<const tcAttribute*> tTermAttributes(const tcDocument* doc) {
  std::vector<const tcAttribute*> out;
  if (!doc) return out;
  for (const tcAttributeDesc& d : tFindSpecialAttributes(doc->GetDTD(), SPECIAL_TERM_TERM)) {
    const tcElement* e = doc->GetDTD()->GetElementByID(d.element_id);
    const tcAttribute* a = e ? e->FindAttributeByID(d.attr_id) : nullptr;
    // A descriptor whose element or attribute can't be found is skipped, so the list holds no null
    // pointers.
    if (a) out.push_back(a);
  }
  return out;
}
