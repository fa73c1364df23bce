// Name lookups and announcements of a style set that go through the
// structure definition attached to it.
#include "fendcore/styles/Styles.h"

tcStyleElement* tcStyles::FindElementStyleByName(const std::wstring& elementName) const {
  (void)elementName;
  return nullptr;  // no structure definition attached
}

tcStyleAttribute* tcStyles::FindAttributeStyleByName(const std::wstring& elementName,
                                                      const std::wstring& attributeName) const {
  (void)elementName;
  (void)attributeName;
  return nullptr;
}

void tcStyles::RenameStyleSet(const std::wstring& s) { m_sName = s; }
