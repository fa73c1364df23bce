#pragma once
// A reference reader for interchange files, independent of the importers'
// SAX path: Xerces' DOM, namespace-aware, no external DTD. It reads a file
// into canonical texts that two files holding the same data share: every
// element as {namespace}qualified-name with its attributes (namespace
// declarations included) in name order, texts as they are (a CDATA section
// as text), comments and processing instructions where they stand. White space
// alone between the elements of a container is layout and left out; inside
// a segment, source, target, note or term it is text.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "fendcore/base/Text.h"

struct tsReferenceFile {
  bool ok = false;                  // well formed and namespace-valid
  std::string prolog;               // the declaration's standalone, the DOCTYPE's name, identifiers and internal
                                    // subset, comments and processing instructions before the root
  std::string root;                 // the root's start tag, canonical
  std::vector<std::string> children;  // each child element of the root, canonical, in order
  std::vector<std::string> units;   // each unit element (by local name), canonical, in document order
  std::map<std::string, int> names;  // {namespace}qualified-name of every element, counted
  std::map<std::string, std::string> parts;  // canonical of the first element of a local name asked for
};

class tcReferenceReader {
 public:
  tcReferenceReader() { xercesc::XMLPlatformUtils::Initialize(); }
  ~tcReferenceReader() { xercesc::XMLPlatformUtils::Terminate(); }

  // units: the local names of the unit elements; parts: local names whose
  // first element is kept whole.
  tsReferenceFile Read(const std::string& path, const std::set<std::string>& units,
                       const std::set<std::string>& parts = {}) {
    tsReferenceFile out;
    xercesc::XercesDOMParser parser;
    xercesc::HandlerBase errors;
    parser.setErrorHandler(&errors);
    parser.setDoNamespaces(true);
    parser.setLoadExternalDTD(false);
    parser.setCreateEntityReferenceNodes(false);
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    try {
      parser.parse(path.c_str());
    } catch (...) {
      return out;
    }
    const xercesc::DOMDocument* doc = parser.getDocument();
    const xercesc::DOMElement* root = doc ? doc->getDocumentElement() : nullptr;
    if (!root) return out;
    out.ok = true;
    if (doc->getXmlStandalone()) out.prolog += "standalone ";
    for (const xercesc::DOMNode* n = doc->getFirstChild(); n && n != root; n = n->getNextSibling()) {
      if (n->getNodeType() == xercesc::DOMNode::DOCUMENT_TYPE_NODE) {
        const auto* t = static_cast<const xercesc::DOMDocumentType*>(n);
        out.prolog += "<!DOCTYPE " + S(t->getName()) + " [" + S(t->getPublicId()) + "] [" + S(t->getSystemId()) + "] [" +
                      Subset(S(t->getInternalSubset())) + "]>";
      } else if (n->getNodeType() == xercesc::DOMNode::PROCESSING_INSTRUCTION_NODE) {
        out.prolog += "<?" + S(n->getNodeName()) + " " + S(n->getNodeValue()) + "?>";
      } else if (n->getNodeType() == xercesc::DOMNode::COMMENT_NODE) {
        out.prolog += "<!--" + S(n->getNodeValue()) + "-->";
      }
    }
    out.root = StartTag(root);
    for (const xercesc::DOMNode* c = root->getFirstChild(); c; c = c->getNextSibling())
      if (c->getNodeType() == xercesc::DOMNode::ELEMENT_NODE) out.children.push_back(Canonical(c));
    Walk(root, units, parts, out);
    return out;
  }

  static std::string S(const XMLCh* s) {
    if (!s) return std::string();
    std::wstring w;
    for (const XMLCh* p = s; *p; ++p) w += (wchar_t)*p;
    return tToUTF8(w);
  }

 private:
  static bool IsTextElement(const std::string& local) {
    static const std::set<std::string> kText = {"seg", "source", "target", "note", "seg-source", "mrk", "g", "sub",
                                                "pc",  "hi",     "bpt",    "ept",  "ph",         "it",  "ut",  "term",
                                                "descrip", "termNote", "p", "title", "item", "data", "meta"};
    return kText.count(local) > 0;
  }

  // The internal subset as the DOM writes it again, white space between
  // declarations left out (a parameter entity's declarations stand in
  // blanks of their own).
  static std::string Subset(const std::string& subset) {
    std::string out;
    for (char c : subset) {
      const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
      if (blank && (out.empty() || out.back() == ' ' || out.back() == '>')) continue;
      if (c == '<' && !out.empty() && out.back() == ' ') out.pop_back();
      out += blank ? ' ' : c;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }

  static bool HasElementChildren(const xercesc::DOMNode* n) {
    for (const xercesc::DOMNode* c = n->getFirstChild(); c; c = c->getNextSibling())
      if (c->getNodeType() == xercesc::DOMNode::ELEMENT_NODE) return true;
    return false;
  }

  static std::string Name(const xercesc::DOMNode* n) {
    return "{" + S(n->getNamespaceURI()) + "}" + S(n->getNodeName());
  }

  static std::string StartTag(const xercesc::DOMNode* n) {
    std::vector<std::string> attrs;
    if (const xercesc::DOMNamedNodeMap* map = n->getAttributes())
      for (XMLSize_t i = 0; i < map->getLength(); ++i) {
        const xercesc::DOMNode* a = map->item(i);
        attrs.push_back(" " + Name(a) + "=\"" + S(a->getNodeValue()) + "\"");
      }
    std::sort(attrs.begin(), attrs.end());
    std::string out = "<" + Name(n);
    for (const std::string& a : attrs) out += a;
    return out + ">";
  }

  static bool IsText(const xercesc::DOMNode* n) {
    return n->getNodeType() == xercesc::DOMNode::TEXT_NODE || n->getNodeType() == xercesc::DOMNode::CDATA_SECTION_NODE;
  }

  static std::string Canonical(const xercesc::DOMNode* n) {
    switch (n->getNodeType()) {
      case xercesc::DOMNode::TEXT_NODE:
      case xercesc::DOMNode::CDATA_SECTION_NODE: {
        const std::string text = S(n->getNodeValue());
        const xercesc::DOMNode* parent = n->getParentNode();
        const bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
        if (blank && parent && HasElementChildren(parent) && !IsTextElement(S(parent->getLocalName()))) return "";
        return "[" + text + "]";
      }
      case xercesc::DOMNode::ELEMENT_NODE: {
        // Text and CDATA sections next to each other are one text: where a
        // section begins or ends is no information of the document.
        std::string out = StartTag(n);
        for (const xercesc::DOMNode* c = n->getFirstChild(); c; c = c->getNextSibling()) {
          const std::string part = Canonical(c);
          if (IsText(c) && !part.empty() && out.size() > 1 && out.back() == ']' && c->getPreviousSibling() &&
              IsText(c->getPreviousSibling()))
            out.insert(out.size() - 1, part.substr(1, part.size() - 2));
          else
            out += part;
        }
        return out + "</>";
      }
      // Comments and processing instructions are kept where they stand.
      case xercesc::DOMNode::COMMENT_NODE:
        return "<!--" + S(n->getNodeValue()) + "-->";
      case xercesc::DOMNode::PROCESSING_INSTRUCTION_NODE:
        return "<?" + S(n->getNodeName()) + " " + S(n->getNodeValue()) + "?>";
      default:
        return "";
    }
  }

  static void Walk(const xercesc::DOMNode* n, const std::set<std::string>& units, const std::set<std::string>& parts,
                   tsReferenceFile& out) {
    if (n->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) return;
    ++out.names[Name(n)];
    const std::string local = S(n->getLocalName());
    if (units.count(local)) out.units.push_back(Canonical(n));
    if (parts.count(local) && !out.parts.count(local)) out.parts[local] = Canonical(n);
    for (const xercesc::DOMNode* c = n->getFirstChild(); c; c = c->getNextSibling()) Walk(c, units, parts, out);
  }
};
