/*
 * Resolves the namespaces of a document's tags one by one and, separately, parses a document with
 * Xerces' own namespace handling to report its first fatal error. Open binds a tag's declarations,
 * then resolves the names of the element and its attributes against them; Unbind takes bindings
 * back to an earlier count. The URIs lie in one list, which the bindings, the frames and the
 * default namespace refer to by index, so bindings must be undone last first. Attribute look-ups
 * by namespace answer from what the latest Open filled in.
 */
#include "import/XMLNamespaces.h"

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <string_view>

#include "import/XMLImporter.h"
#include "import/XMLReaderFactory.h"

XERCES_CPP_NAMESPACE_USE

namespace {

// Indexes into m_URIs, so Reset has to add its first three entries in this order; declared URIs
// follow from index 3.
constexpr uint32_t kNoNamespace = 0, kXMLNamespace = 1, kXMLNSNamespace = 2;

// Compares the first n characters of a with the whole of b: "xml:lang" with n = 3 equals "xml" but
// not "xmlns", since b must end at n. Those n characters hold no terminator, so a shorter b
// differs at its own end and is not read past it.
bool Equals(const XMLCh* a, size_t n, const XMLCh* b) {
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return b[n] == 0;
}

// Where a name's one colon is (-1: none); false for a name that is no
// qualified name of namespaces (a colon first, last or twice).
bool SplitQName(const XMLCh* name, ptrdiff_t& colon) {
  colon = -1;
  size_t i = 0;
  for (; name[i]; ++i)
    if (name[i] == chColon) {
      if (colon >= 0 || i == 0) return false;
      colon = (ptrdiff_t)i;
    }
  // Something must follow the colon: "a:b" gives 2 < 3 and passes, "a:" gives 2 < 2 and fails.
  return colon < 0 || (size_t)colon + 1 < i;
}

}  // namespace

tcXMLNamespaceScope::tcXMLNamespaceScope() { Reset(); }

void tcXMLNamespaceScope::Reset() {
  m_URIs.clear();
  m_URIs.emplace_back();
  m_URIs.emplace_back(XMLUni::fgXMLURIName);
  m_URIs.emplace_back(XMLUni::fgXMLNSURIName);
  m_Bound.clear();
  m_Declared.clear();
  m_Frames.clear();
  m_nDefault = kNoNamespace;
  m_pLocal = nullptr;
}

bool tcXMLNamespaceScope::TargetSuits(const XMLCh* target) {
  return !target || XMLString::indexOf(target, chColon) < 0;
}

// Gives the index of the innermost binding, or -1. Unbind leaves a prefix's entry in the map with
// an empty stack, so an empty one counts as unbound too.
int64_t tcXMLNamespaceScope::Lookup(const XMLCh* prefix, size_t n) {
  m_Key.assign(prefix, n);
  const auto found = m_Bound.find(m_Key);
  if (found == m_Bound.end() || found->second.empty()) return -1;
  return found->second.back();
}

void tcXMLNamespaceScope::Bind(const XMLCh* prefix, size_t n, const XMLCh* uri) {
  m_Key.assign(prefix, n);
  // The entry's address stays in m_Declared until Unbind, which spares a second look-up there; it
  // relies on the map not moving its entries as it grows.
  tBindings::value_type* bound = &*m_Bound.try_emplace(m_Key).first;
  // One URI is added per declaration, even for a text already in the list, so that Unbind can drop
  // one from each list in step.
  m_URIs.emplace_back(uri);
  const uint32_t index = (uint32_t)(m_URIs.size() - 1);
  bound->second.push_back(index);
  m_Declared.emplace_back(bound, index);
  if (n == 0) m_nDefault = index;
}

void tcXMLNamespaceScope::Unbind(size_t from) {
  bool defaultChanged = false;
  while (m_Declared.size() > from) {
    auto& [bound, index] = m_Declared.back();
    bound->second.pop_back();
    // The prefix is read through the entry before m_Declared drops it, as bound refers into that
    // last element.
    defaultChanged = defaultChanged || bound->first.empty();
    m_Declared.pop_back();
    m_URIs.pop_back();
  }
  // m_nDefault mirrors the top of the empty prefix's stack: with an outer xmlns at index 3 and an
  // inner one at 5, undoing the inner brings back 3.
  if (defaultChanged) {
    const auto found = m_Bound.find(tText());
    m_nDefault = found == m_Bound.end() || found->second.empty() ? kNoNamespace : found->second.back();
  }
}

// False tells that the tag breaks a rule checked here; its frame, bindings and resolved names are
// filled in all the same, an unbound prefix counting as no namespace.
bool tcXMLNamespaceScope::Open(const XMLCh* qname, const xercesc::Attributes& attrs, bool xml11) {
  bool regular = true;
  const XMLSize_t n = attrs.getLength();
  // The count is taken before the tag's own declarations are bound, so it is the mark to unbind to
  // when the tag ends.
  m_Frames.push_back(tsFrame{kNoNamespace, m_Declared.size()});
  // The declarations first: they hold for the tag's own names.
  for (XMLSize_t i = 0; i < n; ++i) {
    const XMLCh* name = attrs.getQName(i);
    const bool plain = XMLString::equals(name, XMLUni::fgXMLNSString);
    if (!plain && !(XMLString::startsWith(name, XMLUni::fgXMLNSColonString))) continue;
    const XMLCh* prefix = plain ? name + 5 : name + 6;  // "" or after "xmlns:"
    const size_t length = XMLString::stringLen(prefix);
    const XMLCh* uri = attrs.getValue(i);
    if (!uri) uri = XMLUni::fgZeroLenString;
    const bool xmlPrefix = XMLString::equals(prefix, XMLUni::fgXMLString);
    // The prefix xmlns and its URI may not be declared, xml and its URI go only with each other,
    // and a prefix needs a URI. Only the default may be set to "", which takes it away.
    if (XMLString::equals(prefix, XMLUni::fgXMLNSString) || XMLString::equals(uri, XMLUni::fgXMLNSURIName) ||
        xmlPrefix != XMLString::equals(uri, XMLUni::fgXMLURIName) || (length && !*uri) ||
        XMLString::indexOf(prefix, chColon) >= 0)
      regular = false;
    Bind(prefix, length, uri);  // xml's stays the XML namespace: its look-up never asks
  }
  // The element's name.
  ptrdiff_t colon = -1;
  if (!SplitQName(qname, colon)) regular = false;
  // An element without a prefix takes the default namespace. After xmlns="" this is an index other
  // than kNoNamespace whose text is empty.
  uint32_t uri = m_nDefault;
  // Points into the caller's qname, so it holds no longer than that text does.
  m_pLocal = qname;
  if (colon >= 0) {
    m_pLocal = qname + colon + 1;
    if (Equals(qname, (size_t)colon, XMLUni::fgXMLString)) {
      uri = kXMLNamespace;
    } else {
      const int64_t found = Equals(qname, (size_t)colon, XMLUni::fgXMLNSString) ? -1 : Lookup(qname, (size_t)colon);
      uri = found < 0 ? kNoNamespace : (uint32_t)found;
      if (found < 0 || m_URIs[uri].empty()) regular = false;
    }
  }
  m_Frames.back().uri = uri;
  // The attributes' names.
  m_Attributes.attrs = &attrs;
  m_Attributes.uris.resize(n);
  m_Attributes.locals.resize(n);
  m_Expanded.clear();
  for (XMLSize_t i = 0; i < n; ++i) {
    const XMLCh* name = attrs.getQName(i);
    if (!SplitQName(name, colon)) regular = false;
    m_Attributes.locals[i] = colon >= 0 ? name + colon + 1 : name;
    // Unlike the element, an attribute without a prefix does not take the default namespace.
    uint32_t in = kNoNamespace;
    if (colon < 0) {
      if (XMLString::equals(name, XMLUni::fgXMLNSString)) in = kXMLNSNamespace;
    } else if (Equals(name, (size_t)colon, XMLUni::fgXMLNSString)) {
      in = kXMLNSNamespace;
    } else if (Equals(name, (size_t)colon, XMLUni::fgXMLString)) {
      in = kXMLNamespace;
    } else {
      const int64_t found = Lookup(name, (size_t)colon);
      if (found < 0 || (!xml11 && m_URIs[(size_t)found].empty())) regular = false;
      in = found < 0 ? kNoNamespace : (uint32_t)found;
    }
    // Pointers into m_URIs are taken only now that the tag's declarations are all bound; they hold
    // while those entries stand.
    m_Attributes.uris[i] = m_URIs[in].c_str();
    // Names without a prefix are left out, as they have no namespace and cannot clash with one
    // that has.
    if (colon >= 0 && in != kXMLNSNamespace) m_Expanded.emplace_back(m_Attributes.uris[i], m_Attributes.locals[i]);
  }
  // One attribute under two prefixes of one namespace.
  if (m_Expanded.size() > 1) {
    const auto less = [](const std::pair<const XMLCh*, const XMLCh*>& a, const std::pair<const XMLCh*, const XMLCh*>& b) {
      const int uri = XMLString::compareString(a.first, b.first);
      return uri != 0 ? uri < 0 : XMLString::compareString(a.second, b.second) < 0;
    };
    std::sort(m_Expanded.begin(), m_Expanded.end(), less);
    // Once sorted, equal names are neighbours, and a pair not in strictly rising order is equal:
    // a:x and b:x clash where a and b are bound to the same URI.
    for (size_t i = 1; i < m_Expanded.size(); ++i)
      if (!less(m_Expanded[i - 1], m_Expanded[i])) regular = false;
  }
  return regular;
}

bool tcXMLNamespaceScope::tcAttributes::getIndex(const XMLCh* const uri, const XMLCh* const localPart,
                                                 XMLSize_t& index) const {
  // Compares the namespace by text, not by index, since one URI declared twice has two indexes.
  // index is left as it was when nothing matches.
  for (XMLSize_t i = 0; i < uris.size(); ++i)
    if (XMLString::equals(uris[i], uri) && XMLString::equals(locals[i], localPart)) {
      index = i;
      return true;
    }
  return false;
}

int tcXMLNamespaceScope::tcAttributes::getIndex(const XMLCh* const uri, const XMLCh* const localPart) const {
  XMLSize_t i = 0;
  return getIndex(uri, localPart, i) ? (int)i : -1;
}

const XMLCh* tcXMLNamespaceScope::tcAttributes::getType(const XMLCh* const uri, const XMLCh* const localPart) const {
  XMLSize_t i = 0;
  return getIndex(uri, localPart, i) ? getType(i) : nullptr;
}

const XMLCh* tcXMLNamespaceScope::tcAttributes::getValue(const XMLCh* const uri, const XMLCh* const localPart) const {
  XMLSize_t i = 0;
  return getIndex(uri, localPart, i) ? getValue(i) : nullptr;
}

bool tXMLFirstNamespaceError(const XMLCh* systemId, tsXMLParseErrorAt& error) {
  struct tcFirstError : DefaultHandler {
    tsXMLParseErrorAt* error = nullptr;
    bool found = false;
    void fatalError(const SAXParseException& e) override {
      // Later errors may only follow from the first, so that one is kept. The texts are copied, as
      // the exception need not outlive the call.
      if (found) return;
      found = true;
      error->message = e.getMessage() ? e.getMessage() : u"";
      error->publicId = e.getPublicId() ? e.getPublicId() : u"";
      error->systemId = e.getSystemId() ? e.getSystemId() : u"";
      error->line = e.getLineNumber();
      error->column = e.getColumnNumber();
    }
  } first;
  // The handler is declared outside the try, so it outlives the reader that points to it, and what
  // it found survives a throw.
  first.error = &error;
  try {
    tcXMLReader reader;
    reader.ChooseScannerFor(tXMLChToWide(systemId));
    reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
    reader->setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, true);
    reader->setErrorHandler(&first);
    reader->parse(systemId);
  } catch (...) {
    // What ended the parse after its first error, or before any.
  }
  // A parse that threw without reporting a fatal error gives false and leaves error untouched.
  return first.found;
}
