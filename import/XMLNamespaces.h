#pragma once
// The namespaces of a parse that Xerces runs without its own namespace
// processing, resolved by the importers' content gate instead: for a file
// whose start tags declare very many prefixes (one per extension a tool
// knows of), Xerces looks a prefix up by going through every declaration in
// scope, for every element and every prefixed attribute, so each element of
// a root of 3,900 declarations cost 3,900 compares. Here a prefix is found
// through a table and the default namespace is at hand: a look-up costs the
// same whatever is declared.
//
// The events come out as Xerces gives them with its namespaces: each
// declaration's startPrefixMapping before its element's startElement, in
// the tag's order; the element's and the attributes' namespace and local
// names (an xmlns attribute in the xmlns namespace, xml: in the XML one, an
// unprefixed attribute in none); endPrefixMapping after endElement, the
// last declaration first. A tag that breaks, or may break, the rules of
// namespaces (a prefix bound nowhere, a name of two colons, xml or xmlns
// bound wrongly, an empty namespace for a prefix, one attribute under two
// prefixes of one namespace, a colon in an instruction's target) is not
// resolved: Open says so, and the caller asks Xerces for the error
// (tXMLFirstNamespaceError) and goes on with what it resolved where Xerces
// finds none there.
#include <xercesc/sax2/Attributes.hpp>

#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class tcXMLNamespaceScope {
 public:
  using tText = std::basic_string<XMLCh>;

  tcXMLNamespaceScope();
  // Before a document: nothing declared.
  void Reset();
  // A start tag (its qualified name and attributes as Xerces gives them
  // without namespaces): its declarations bound, its names resolved (a
  // prefix bound nowhere to no namespace). False where it breaks or may
  // break the rules. xml11: the document declares XML 1.1 (which can
  // undeclare a prefix).
  bool Open(const XMLCh* qname, const xercesc::Attributes& attrs, bool xml11);
  // The innermost open element (for its start tag, the one opened last):
  // its namespace and local name, its attributes with theirs (valid until
  // the next Open), the prefixes it declared and their namespaces in the
  // tag's order.
  const XMLCh* URI() const { return m_URIs[m_Frames.back().uri].c_str(); }
  const XMLCh* LocalName() const { return m_pLocal; }
  const xercesc::Attributes& Attributes() const { return m_Attributes; }
  size_t Declared() const { return m_Declared.size() - m_Frames.back().declared; }
  const XMLCh* DeclaredPrefix(size_t i) const { return m_Declared[m_Frames.back().declared + i].first->first.c_str(); }
  const XMLCh* DeclaredURI(size_t i) const { return m_URIs[m_Declared[m_Frames.back().declared + i].second].c_str(); }
  // Ends the innermost open element: its declarations go out of scope
  // (the prefixes it declared given last first to unbound, for
  // endPrefixMapping, before they go).
  template <class Unbound>
  void Close(Unbound&& unbound) {
    if (m_Frames.empty()) return;
    const size_t from = m_Frames.back().declared;
    for (size_t i = m_Declared.size(); i-- > from;) unbound(m_Declared[i].first->first.c_str());
    Unbind(from);
    m_Frames.pop_back();
  }
  // Whether a processing instruction's target suits namespaces (no colon).
  static bool TargetSuits(const XMLCh* target);

 private:
  using tBindings = std::unordered_map<tText, std::vector<uint32_t>>;
  struct tsFrame {
    uint32_t uri;     // the element's namespace (an index of m_URIs)
    size_t declared;  // its first declaration in m_Declared
  };
  // The attributes of the tag opened last with their resolved names; the
  // rest as Xerces gave them.
  class tcAttributes : public xercesc::Attributes {
   public:
    const xercesc::Attributes* attrs = nullptr;
    std::vector<const XMLCh*> uris, locals;
    XMLSize_t getLength() const override { return attrs->getLength(); }
    const XMLCh* getURI(const XMLSize_t index) const override { return index < uris.size() ? uris[index] : nullptr; }
    const XMLCh* getLocalName(const XMLSize_t index) const override {
      return index < locals.size() ? locals[index] : nullptr;
    }
    const XMLCh* getQName(const XMLSize_t index) const override { return attrs->getQName(index); }
    const XMLCh* getType(const XMLSize_t index) const override { return attrs->getType(index); }
    const XMLCh* getValue(const XMLSize_t index) const override { return attrs->getValue(index); }
    bool getIndex(const XMLCh* const uri, const XMLCh* const localPart, XMLSize_t& index) const override;
    int getIndex(const XMLCh* const uri, const XMLCh* const localPart) const override;
    bool getIndex(const XMLCh* const qName, XMLSize_t& index) const override { return attrs->getIndex(qName, index); }
    int getIndex(const XMLCh* const qName) const override { return attrs->getIndex(qName); }
    const XMLCh* getType(const XMLCh* const uri, const XMLCh* const localPart) const override;
    const XMLCh* getType(const XMLCh* const qName) const override { return attrs->getType(qName); }
    const XMLCh* getValue(const XMLCh* const uri, const XMLCh* const localPart) const override;
    const XMLCh* getValue(const XMLCh* const qName) const override { return attrs->getValue(qName); }
  };

  // The namespace a prefix of length n stands for (an index of m_URIs),
  // or -1 where none is bound.
  int64_t Lookup(const XMLCh* prefix, size_t n);
  // Binds prefix to uri in the current element.
  void Bind(const XMLCh* prefix, size_t n, const XMLCh* uri);
  // Unbinds the declarations from m_Declared[from] on.
  void Unbind(size_t from);

  // Namespaces: 0 none, 1 the XML one, 2 xmlns's, then one a declaration
  // in scope (dropped with it).
  std::deque<tText> m_URIs;
  tBindings m_Bound;  // a prefix ("" the default) to its namespaces in scope, innermost last
  std::vector<std::pair<tBindings::value_type*, uint32_t>> m_Declared;  // the bindings in scope, in order
  std::vector<tsFrame> m_Frames;
  uint32_t m_nDefault = 0;  // the default namespace in scope
  const XMLCh* m_pLocal = nullptr;
  tcAttributes m_Attributes;
  tText m_Key;  // a prefix being looked up
  std::vector<std::pair<const XMLCh*, const XMLCh*>> m_Expanded;  // (namespace, local name) of prefixed attributes
};

// The first fatal error Xerces itself gives for the file at path (without a
// DOCTYPE: nothing outside it is read), parsed with its namespace
// processing by the scanner the importers choose for it: its message and
// position, with the system identifier given. False where it finds none.
struct tsXMLParseErrorAt {
  std::basic_string<XMLCh> message, publicId, systemId;
  XMLFileLoc line = 0, column = 0;
};
bool tXMLFirstNamespaceError(const XMLCh* systemId, tsXMLParseErrorAt& error);
