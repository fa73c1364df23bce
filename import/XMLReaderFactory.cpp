#include "import/XMLReaderFactory.h"

#include <new>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

XERCES_CPP_NAMESPACE_USE

InputSource* tcRefusingEntityResolver::resolveEntity(const XMLCh* const publicId, const XMLCh* const) {
  static const XMLByte kEmpty[] = {0};
  InputSource* src = new MemBufInputSource(kEmpty, 0, (const XMLCh*)u"refused", false);
  if (publicId) src->setPublicId(publicId);
  return src;
}

tcXMLParseMemory::~tcXMLParseMemory() {
  for (void* p : m_Blocks) ::operator delete(p);
}

void* tcXMLParseMemory::allocate(XMLSize_t size) {
  // Out of memory is reported the way the parser expects it.
  void* p = nullptr;
  try {
    p = ::operator new(size);
    m_Blocks.insert(p);
  } catch (const std::bad_alloc&) {
    ::operator delete(p);
    throw OutOfMemoryException();
  }
  return p;
}

void tcXMLParseMemory::deallocate(void* p) {
  if (!p) return;
  m_Blocks.erase(p);
  ::operator delete(p);
}

MemoryManager* tcXMLParseMemory::getExceptionMemoryManager() { return XMLPlatformUtils::fgMemoryManager; }

tcXMLReader::tcXMLReader(EntityResolver* resolver)
    : m_pReader(XMLReaderFactory::createXMLReader(&m_Memory)) {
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
