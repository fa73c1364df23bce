// Name lookups and announcements of a style set that go through the
// structure definition attached to it.
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/styles/Styles.h"

// Goes from the name to the element through the structure definition, then from the element's ID
// to its style. Null without a definition or for an unknown name.
tcStyleElement* tcStyles::FindElementStyleByName(const std::wstring& elementName) const {
  const tcElement* e = m_pDTD ? m_pDTD->FindElementByName(elementName) : nullptr;
  return e ? FindElementStyle((int32_t)e->GetID()) : nullptr;
}

tcStyleAttribute* tcStyles::FindAttributeStyleByName(const std::wstring& elementName,
                                                      const std::wstring& attributeName) const {
  const tcElement* e = m_pDTD ? m_pDTD->FindElementByName(elementName) : nullptr;
  const tcAttribute* a = e ? e->FindAttributeByName(attributeName) : nullptr;
  // a is set only when e was found, so e can be dereferenced here.
  return a ? FindAttributeStyle((int32_t)e->GetID(), (int32_t)a->GetID()) : nullptr;
}

void tcStyles::RenameStyleSet(const std::wstring& s) {
  m_sName = s;
  // Comes after the name is stored, so that handlers find the new one.
  Evt_StyleSetRenamed.Trigger(nullptr, this);
}
