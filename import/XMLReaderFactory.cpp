#include "import/XMLReaderFactory.h"

#include <cstdint>
#include <new>
#include <string_view>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/LexicalHandler.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "import/XMLFileForm.h"
#include "import/XMLImporter.h"
#include "fendcore/loc/Localisation.h"

XERCES_CPP_NAMESPACE_USE

InputSource* tcRefusingEntityResolver::resolveEntity(const XMLCh* const publicId, const XMLCh* const) {
  // The array has one byte because C++ allows no empty one; the length given is 0. The last
  // argument, false, keeps the source from freeing this static buffer.
  static const XMLByte kEmpty[] = {0};
  InputSource* src = new MemBufInputSource(kEmpty, 0, (const XMLCh*)u"refused", false);
  if (publicId) src->setPublicId(publicId);
  return src;
}

tcXMLParseMemory::~tcXMLParseMemory() {
  for (void* p : m_Blocks) ::operator delete(p);
}

void* tcXMLParseMemory::allocate(XMLSize_t size) {
  // Out of memory is reported the way the parser expects it; so is a block
  // over the limit, before the parser holds it.
  if (size > kXMLParseMaxBlock) {
    // Noted before the throw, so that the owner can later tell an oversized item from memory that
    // really ran out.
    m_bRefusedLargeBlock = true;
    throw OutOfMemoryException();
  }
  // Declared outside the try: if the insert fails after the block was made, the handler still
  // frees it.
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
  // Forgotten before it is freed, or the destructor would free it a second time.
  m_Blocks.erase(p);
  ::operator delete(p);
}

MemoryManager* tcXMLParseMemory::getExceptionMemoryManager() { return XMLPlatformUtils::fgMemoryManager; }

tcXMLReader::tcXMLReader(EntityResolver* resolver)
    : m_pReader(XMLReaderFactory::createXMLReader(&m_Memory)) {
  m_Security.setEntityExpansionLimit(kXMLEntityExpansionLimit);
  m_pReader->setProperty(XMLUni::fgXercesSecurityManager, &m_Security);
  m_pReader->installAdvDocHandler(&m_Declaration);
  // With this on, a resolver that returns null does not make Xerces open the system id itself.
  m_pReader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
  m_pReader->setEntityResolver(resolver ? resolver : &m_Refuser);
  if (!resolver) m_pReader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
  m_pReader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
  m_pReader->setFeature(XMLUni::fgXercesSchema, false);
  m_pReader->setFeature(XMLUni::fgXercesSchemaFullChecking, false);
  m_pReader->setFeature(XMLUni::fgXercesIdentityConstraintChecking, false);
}

tcXMLReader::~tcXMLReader() = default;

void tcXMLReader::ChooseScannerFor(const std::wstring& path,
                                   const std::function<bool(const std::wstring& systemId)>& dtdReadsEmpty) {
  tsXMLExternalDocumentType doctype;
  bool crowded = false;
  bool wellFormedness = tXMLFileSuitsWellFormednessScanner(path, dtdReadsEmpty ? &doctype : nullptr, &crowded);
  const bool handlerResolves = m_bHandlerMayResolve && crowded;
  if (handlerResolves != m_bHandlerResolves) {
    m_pReader->setFeature(XMLUni::fgSAX2CoreNameSpaces, !handlerResolves);
    m_bHandlerResolves = handlerResolves;
  }
  // A DTD that is read may declare defaults and entities.
  const bool loadsExternal = m_pReader->getFeature(XMLUni::fgXercesLoadExternalDTD);
  if (wellFormedness && !doctype.name.empty() && loadsExternal && !dtdReadsEmpty(doctype.systemId))
    wellFormedness = false;
  m_Declaration.reader = m_pReader.get();
  m_Declaration.skipped = wellFormedness ? doctype : tsXMLExternalDocumentType();
  m_Declaration.loadsExternalDTD = loadsExternal;
  if (wellFormedness == m_bWellFormednessScanner) return;
  // The new scanner takes the parser's settings but for the default entity
  // resolution's, which is set again.
  m_pReader->setProperty(XMLUni::fgXercesScannerName,
                         const_cast<XMLCh*>(wellFormedness ? XMLUni::fgWFXMLScanner : XMLUni::fgIGXMLScanner));
  m_pReader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
  // The scanner of well-formedness knows no entities but the five
  // predefined ones, each a single character, so nothing it reads can
  // expand; but it counts every reference to them (each "&amp;" and "&lt;")
  // against the security manager's limit, so a file with more than
  // kXMLEntityExpansionLimit of them ended with a fatal error. It reads
  // without the manager; the default scanner, which reads the DOCTYPE's
  // entities, takes it again (the new scanner copied the old one's).
  m_pReader->setProperty(XMLUni::fgXercesSecurityManager, wellFormedness ? nullptr : &m_Security);
  m_bWellFormednessScanner = wellFormedness;
}

void tcXMLReader::tcDeclarationWatch::startDocument() {
  Reset();
  if (skipped.itemsBefore == 0) AnnounceSkipped();
}

void tcXMLReader::tcDeclarationWatch::AnnounceSkipped() {
  m_bAnnounced = true;
  if (skipped.name.empty() || !reader) return;
  LexicalHandler* lexical = reader->getLexicalHandler();
  if (!lexical) return;
  const std::u16string name = tWideToXMLCh(skipped.name), publicId = tWideToXMLCh(skipped.publicId),
                       systemId = tWideToXMLCh(skipped.systemId);
  // As the default scanner gives them: a SYSTEM identifier's public one
  // empty, not missing.
  lexical->startDTD((const XMLCh*)name.c_str(), (const XMLCh*)publicId.c_str(), (const XMLCh*)systemId.c_str());
  if (!loadsExternalDTD) return;
  static const XMLCh kDTD[] = {u'[', u'd', u't', u'd', u']', 0};
  lexical->startEntity(kDTD);
  lexical->endEntity(kDTD);
  lexical->endDTD();
}

void tcXMLReader::tcDeclarationWatch::XMLDecl(const XMLCh* const version, const XMLCh* const,
                                              const XMLCh* const standaloneText, const XMLCh* const) {
  if (m_bSeen) return;
  m_bSeen = true;
  xml11 = version && XMLString::equals(version, (const XMLCh*)u"1.1");
  standalone = !standaloneText || !*standaloneText                      ? 0
               : XMLString::equals(standaloneText, (const XMLCh*)u"yes") ? 1
                                                                          : 2;
}

// ---------------------------------------------------------------- well-formed check

tcXMLWellFormedCheck::tsInit::tsInit() { XMLPlatformUtils::Initialize(); }
// Xerces counts these calls, so each Terminate must match one Initialize; the library stays up
// while other users hold it.
tcXMLWellFormedCheck::tsInit::~tsInit() { XMLPlatformUtils::Terminate(); }

tcXMLWellFormedCheck::tcXMLWellFormedCheck()
    : m_pReader(std::make_unique<tcXMLReader>()), m_pErrors(std::make_unique<DefaultHandler>()) {
  (*m_pReader)->setFeature(XMLUni::fgSAX2CoreNameSpaces, false);
  // DefaultHandler throws at a fatal error: the parse ends there.
  (*m_pReader)->setErrorHandler(m_pErrors.get());
}

// The parser goes first, as it holds a plain pointer to the error handler.
tcXMLWellFormedCheck::~tcXMLWellFormedCheck() {
  m_pReader.reset();
  m_pErrors.reset();
}

bool tcXMLWellFormedCheck::Check(const std::string& utf8, bool xml11) {
  try {
    // The declaration has to be the very start of a document, so for XML 1.1 the text must not
    // bring one of its own.
    const std::string text = xml11 ? "<?xml version=\"1.1\"?>" + utf8 : std::string();
    const std::string& doc = xml11 ? text : utf8;
    MemBufInputSource src(reinterpret_cast<const XMLByte*>(doc.data()), doc.size(), "text", false);
    (*m_pReader)->parse(src);
    return true;
  } catch (const SAXException&) {
  } catch (const XMLException&) {
  } catch (const std::bad_alloc&) {
  }
  return false;
}

// ---------------------------------------------------------------- plain content

namespace {

// Characters every XML version holds as they are, in text, a value, a
// comment, an instruction or a section (no control character but tab and
// line ends, none of those XML 1.1 wants as references, no surrogate).
bool IsPlainChar(wchar_t c) {
  const uint32_t u = (uint32_t)c;
  return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0x7E) || (u >= 0xA0 && u <= 0xD7FF) ||
         (u >= 0xE000 && u <= 0xFFFD) || (u >= 0x10000 && u <= 0x10FFFF);
}
bool IsPlainRange(const std::wstring& s, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (!IsPlainChar(s[i])) return false;
  return true;
}
bool IsASCIINameStart(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_'; }
bool IsASCIINameChar(wchar_t c) {
  return IsASCIINameStart(c) || (c >= L'0' && c <= L'9') || c == L'.' || c == L'-' || c == L':';
}
// The end of an ASCII name starting at s[i], or npos.
size_t ASCIINameEnd(const std::wstring& s, size_t i) {
  if (i >= s.size() || !IsASCIINameStart(s[i])) return std::wstring::npos;
  while (++i < s.size() && IsASCIINameChar(s[i])) {
  }
  return i;
}
// The end of the reference starting at s[i] (an "&"): a predefined entity
// or a character reference to a character XML holds; npos for any other.
size_t ReferenceEnd(const std::wstring& s, size_t i) {
  const size_t semi = s.find(L';', i + 1);
  if (semi == std::wstring::npos || semi - i > 10) return std::wstring::npos;
  const std::wstring_view name(s.data() + i + 1, semi - i - 1);
  if (name == L"amp" || name == L"lt" || name == L"gt" || name == L"quot" || name == L"apos") return semi + 1;
  if (name.size() < 2 || name[0] != L'#') return std::wstring::npos;
  const bool hex = name[1] == L'x';
  if (hex && name.size() < 3) return std::wstring::npos;
  uint32_t v = 0;
  for (size_t k = hex ? 2 : 1; k < name.size(); ++k) {
    const wchar_t d = name[k];
    const int digit = d >= L'0' && d <= L'9'             ? d - L'0'
                      : hex && d >= L'a' && d <= L'f' ? d - L'a' + 10
                      : hex && d >= L'A' && d <= L'F' ? d - L'A' + 10
                                                         : -1;
    if (digit < 0) return std::wstring::npos;
    v = v * (hex ? 16 : 10) + (uint32_t)digit;
    if (v > 0x10FFFF) return std::wstring::npos;
  }
  const bool held = v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) || (v >= 0xE000 && v <= 0xFFFD) ||
                    (v >= 0x10000 && v <= 0x10FFFF);
  return held ? semi + 1 : std::wstring::npos;
}

}  // namespace

bool tIsPlainlyWellFormedContent(const std::wstring& s) {
  std::vector<std::wstring_view> open;  // the elements not closed yet
  std::vector<std::wstring_view> names;  // a start tag's attributes
  size_t i = 0;
  while (i < s.size()) {
    const wchar_t c = s[i];
    if (c == L'&') {
      i = ReferenceEnd(s, i);
      if (i == std::wstring::npos) return false;
      continue;
    }
    if (c != L'<') {
      if (!IsPlainChar(c) || (c == L']' && s.compare(i, 3, L"]]>") == 0)) return false;
      ++i;
      continue;
    }
    if (s.compare(i, 4, L"<!--") == 0) {
      // No "--" inside, none before the end.
      const size_t end = s.find(L"--", i + 4);
      if (end == std::wstring::npos || s.compare(end, 3, L"-->") != 0 || !IsPlainRange(s, i + 4, end)) return false;
      i = end + 3;
      continue;
    }
    if (s.compare(i, 9, L"<![CDATA[") == 0) {
      const size_t end = s.find(L"]]>", i + 9);
      if (end == std::wstring::npos || !IsPlainRange(s, i + 9, end)) return false;
      i = end + 3;
      continue;
    }
    if (s.compare(i, 2, L"<?") == 0) {
      // A target of ASCII letters, not "xml", then white space or the end.
      const size_t target = ASCIINameEnd(s, i + 2);
      if (target == std::wstring::npos) return false;
      const std::wstring_view name(s.data() + i + 2, target - i - 2);
      if (name.find(L':') != std::wstring_view::npos ||
          (name.size() == 3 && (name[0] | 0x20) == L'x' && (name[1] | 0x20) == L'm' && (name[2] | 0x20) == L'l'))
        return false;
      const size_t end = s.find(L"?>", target);
      if (end == std::wstring::npos || (end != target && s[target] != L' ' && s[target] != L'\t' &&
                                        s[target] != L'\n' && s[target] != L'\r'))
        return false;
      if (!IsPlainRange(s, target, end)) return false;
      i = end + 2;
      continue;
    }
    if (s.compare(i, 2, L"</") == 0) {
      const size_t end = ASCIINameEnd(s, i + 2);
      if (end == std::wstring::npos || end >= s.size() || s[end] != L'>' || open.empty() ||
          open.back() != std::wstring_view(s.data() + i + 2, end - i - 2))
        return false;
      open.pop_back();
      i = end + 1;
      continue;
    }
    // A start tag: a name, attributes in double quotes, each name once.
    size_t k = ASCIINameEnd(s, i + 1);
    if (k == std::wstring::npos) return false;
    const std::wstring_view element(s.data() + i + 1, k - i - 1);
    names.clear();
    for (;;) {
      if (k >= s.size()) return false;
      if (s[k] == L'>') {
        open.push_back(element);
        i = k + 1;
        break;
      }
      if (s[k] == L'/') {
        if (s.compare(k, 2, L"/>") != 0) return false;
        i = k + 2;
        break;
      }
      if (s[k] != L' ') return false;
      const size_t nameEnd = ASCIINameEnd(s, k + 1);
      if (nameEnd == std::wstring::npos || s.compare(nameEnd, 2, L"=\"") != 0) return false;
      const std::wstring_view name(s.data() + k + 1, nameEnd - k - 1);
      for (const std::wstring_view& n : names)
        if (n == name) return false;
      names.push_back(name);
      size_t v = nameEnd + 2;
      while (v < s.size() && s[v] != L'"') {
        if (s[v] == L'&') {
          v = ReferenceEnd(s, v);
          if (v == std::wstring::npos) return false;
        } else if (s[v] == L'<' || !IsPlainChar(s[v])) {
          return false;
        } else {
          ++v;
        }
      }
      if (v >= s.size()) return false;
      k = v + 1;
    }
  }
  return open.empty();
}

// ---------------------------------------------------------------- entity budget

namespace {

constexpr uint64_t kUnbounded = uint64_t(1) << 62;
// Entities naming entities deeper than this are taken as over the budget.
constexpr int kMaxEntityNesting = 64;

// Stops at kUnbounded instead of wrapping round. Two operands of at most 2^62 add up to at most
// 2^63, which still fits in 64 bits.
uint64_t Add(uint64_t a, uint64_t b) { return a + b > kUnbounded ? kUnbounded : a + b; }

bool IsPredefined(const std::u16string& name) {
  return name == u"lt" || name == u"gt" || name == u"amp" || name == u"quot" || name == u"apos";
}

// SAX2 also reports parameter entities, with a leading "%", and the external DTD subset, as
// "[dtd]"; neither is counted.
bool IsGeneral(const XMLCh* name) { return name && name[0] != u'%' && name[0] != u'['; }

std::wstring Wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace

// Adds up the expansion without building it, and keeps each finished result for reuse. With a =
// "xx", b = "&a;&a;y" has 2 + 2 + 1 = 5 characters and 2 nested expansions; c = "&b;&b;" has 10
// characters and 2 * (1 + 2) = 6 nested.
bool tcXMLEntityBudget::Measure(tsEntity& e, bool final, int depth) {
  if (e.state == 2) return true;
  if (e.state == 1 || depth > kMaxEntityNesting) return false;
  e.state = 1;
  uint64_t chars = 0, nested = 0;
  bool complete = true;
  const std::u16string& v = e.value;
  for (size_t i = 0; i < v.size(); ++i) {
    const size_t semi = v[i] == u'&' ? v.find(u';', i + 1) : std::u16string::npos;
    if (semi == std::u16string::npos) {
      ++chars;
      continue;
    }
    const std::u16string name = v.substr(i + 1, semi - i - 1);
    i = semi;
    if (name.empty() || name[0] == u'#' || IsPredefined(name)) {
      ++chars;  // a character reference expands to one character
      continue;
    }
    auto it = m_Entities.find(name);
    if (it == m_Entities.end() || (!final && it->second.state != 2)) {
      // Not known yet (or not measured yet): at the declaration the count
      // is what is known; at a use the name is undeclared, which the
      // parser refuses itself.
      complete = final;
      continue;
    }
    if (!Measure(it->second, final, depth + 1)) {
      // Back to not measured, or a later call would take this entity for part of a loop.
      e.state = 0;
      return false;
    }
    chars = Add(chars, it->second.chars);
    nested = Add(nested, Add(1, it->second.nested));
  }
  e.chars = chars;
  e.nested = nested;
  e.state = complete ? 2 : 0;
  return true;
}

bool tcXMLEntityBudget::Over(const std::u16string& name, const tsEntity& e, std::wstring& reason) const {
  if (e.chars <= kXMLEntityCharBudget && e.nested <= kXMLEntityNestedBudget) return false;
  reason = loc::TrFill("XML_ENTITY_EXPANDS_BEYOND_LIMIT", {Wide(name), std::to_wstring(kXMLEntityCharBudget),
                                                         std::to_wstring(kXMLEntityNestedBudget)});
  return true;
}

bool tcXMLEntityBudget::Declare(const XMLCh* nameX, const XMLCh* valueX, std::wstring& reason) {
  if (!IsGeneral(nameX)) return true;
  const std::u16string name(reinterpret_cast<const char16_t*>(nameX));
  if (m_Entities.count(name)) return true;  // the first declaration holds
  tsEntity& e = m_Entities[name];
  if (valueX) e.value = reinterpret_cast<const char16_t*>(valueX);
  // Entities are usually declared before the ones that name them, so most
  // are measured here, once; one naming entities declared later is measured
  // at its first use, when the declarations are complete.
  if (!Measure(e, false, 0)) {
    reason = loc::TrFill("XML_ENTITY_REFERS_TO_ITSELF", {Wide(name)});
    return false;
  }
  // One that names other entities, or adds characters, makes attribute
  // values count (the parser reports no references in them).
  if (e.chars > name.size() + 2 || e.nested > 0 || e.state != 2) m_bAmplifying = true;
  return !Over(name, e, reason);
}

bool tcXMLEntityBudget::StartEntity(const XMLCh* nameX, std::wstring& reason) {
  if (!IsGeneral(nameX)) return true;
  if (m_nDepth++ > 0) return true;  // counted with the outermost reference
  const std::u16string name(reinterpret_cast<const char16_t*>(nameX));
  auto it = m_Entities.find(name);
  if (it == m_Entities.end()) return true;
  tsEntity& e = it->second;
  if (!Measure(e, true, 0)) {
    reason = loc::TrFill("XML_ENTITY_REFERS_TO_ITSELF", {Wide(name)});
    return false;
  }
  if (e.chars > name.size() + 2) {
    m_bAmplifying = true;
    m_nChars = Add(m_nChars, e.chars - (name.size() + 2));
  }
  m_nNested = Add(m_nNested, e.nested);
  if (m_nChars <= kXMLEntityCharBudget && m_nNested <= kXMLEntityNestedBudget) return true;
  reason = loc::TrFill("XML_ENTITY_REFERENCES_BEYOND_LIMIT", {std::to_wstring(kXMLEntityCharBudget),
                                                             std::to_wstring(kXMLEntityNestedBudget), Wide(name)});
  return false;
}

void tcXMLEntityBudget::EndEntity(const XMLCh* nameX) {
  if (IsGeneral(nameX) && m_nDepth > 0) --m_nDepth;
}

bool tcXMLEntityBudget::AttributeChars(uint64_t chars, std::wstring& reason) {
  m_nAttributeChars = Add(m_nAttributeChars, chars);
  if (!m_bAmplifying || m_nAttributeChars <= Add(m_nFileBytes, kXMLEntityCharBudget)) return true;
  reason = loc::TrFill("XML_ENTITY_ATTRIBUTES_BEYOND_LIMIT", {std::to_wstring(kXMLEntityCharBudget)});
  return false;
}
