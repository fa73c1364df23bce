#include "import/XMLReaderFactory.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

XERCES_CPP_NAMESPACE_USE

InputSource* tcRefusingEntityResolver::resolveEntity(const XMLCh* const publicId, const XMLCh* const) {
  static const XMLByte kEmpty[] = {0};
  InputSource* src = new MemBufInputSource(kEmpty, 0, (const XMLCh*)u"refused", false);
  if (publicId) src->setPublicId(publicId);
  return src;
}

tcXMLReader::tcXMLReader(EntityResolver* resolver)
    : m_pReader(XMLReaderFactory::createXMLReader(XMLPlatformUtils::fgMemoryManager)) {
  m_Security.setEntityExpansionLimit(kXMLEntityExpansionLimit);
  m_pReader->setProperty(XMLUni::fgXercesSecurityManager, &m_Security);
  m_pReader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
  m_pReader->setEntityResolver(resolver ? resolver : &m_Refuser);
  if (!resolver) m_pReader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
  m_pReader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
  m_pReader->setFeature(XMLUni::fgXercesSchema, false);
  m_pReader->setFeature(XMLUni::fgXercesSchemaFullChecking, false);
  m_pReader->setFeature(XMLUni::fgXercesIdentityConstraintChecking, false);
}

tcXMLReader::~tcXMLReader() = default;
