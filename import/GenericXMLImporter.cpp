/*
 * Builds document nodes from the XML parser's callbacks, with m_NodeStack as the link between
 * them: startElement finds or makes the element type, creates the node under the one on top and
 * pushes it, characters adds text to the top node, and endElement pops it. LoadDictionary marks
 * the run as a new document and then goes on as a merge, so both kinds of load share these
 * callbacks. The first start tag, met with an empty stack, decides whether the root becomes the
 * dictionary or joins an open one.
 */
#include "import/GenericXMLImporter.h"

#include <map>

#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Document.h"
#include "import/XMLImporter.h"

XERCES_CPP_NAMESPACE_USE

tcGenericXMLImporterTest::tcGenericXMLImporterTest() {
  m_bIDAttributeIsNodeID = false;
  m_bPlainTextFile = true;
}

int tcGenericXMLImporterTest::LoadDictionary(int& counter) {
  tcDebugInfo scope("xL");
  tSOFTASSERT(GetDictionary() == nullptr, L"ImportXML: GetDictionary()==NULL");
  if (tSOFTASSERT(m_pDoc, L"ImportXML: m_pDoc")) return -1;
  BeginLoad();
  // With this set, startElement does not join the root tag to an existing dictionary.
  m_bNewDocument = true;
  return LoadMerge(counter);
}

void tcGenericXMLImporterTest::elementDecl(const XMLCh* name, const XMLCh* model) {
  tcDebugInfo scope("xED");
  if (!m_pDoc) return;
  GenericElementDecl(TextFromXML(name), TextFromXML(model));
  ApplyPendingAttributeDecls(name);
}

void tcGenericXMLImporterTest::startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                                           const Attributes& attrs) {
  tcDebugInfo scope("xSE");
  if (m_bFinished || !m_pDoc) return;
  // The low ten bits are zero at tags 1024, 2048 and so on, so ImportStep runs once per 1024 start
  // tags; when it returns false this tag makes no node.
  if ((++m_nStartTags & 0x3FF) == 0 && !ImportStep()) return;
  const std::wstring name = TextFromXML(ElementNameOf(uri, localname, qname));
  std::vector<std::pair<std::wstring, std::wstring>> all;
  ReadAttributes(attrs, all);
  // The map sorts by name, so attributes are created in that order: for b="2" a="1" the type is
  // given a before b.
  std::map<std::wstring, std::wstring> values;
  for (const auto& kv : all) values[kv.first] = kv.second;

  tcNode* parentNode = m_NodeStack.empty() ? nullptr : m_NodeStack.back().pNode;
  tcElement* parentElement =
      m_NodeStack.empty() ? nullptr : ElementOf(m_NodeStack.back().sElement, m_NodeStack.back().known);
  tcDictionary* existing = m_pDoc->GetDictionary();
  const bool joinExisting = m_NodeStack.empty() && !m_bNewDocument && existing;
  // With equal names parentNode stays null, and that null later selects the branch that reuses the
  // open dictionary node.
  if (joinExisting && existing->GetElement() && existing->GetElement()->GetName() != name) {
    // The file's document element becomes a child of the open dictionary.
    parentNode = existing;
    parentElement = existing->GetElement();
  }
  tcElement* e = EnsureElement(name, parentElement, parentNode, CHILD_ZEROORMORE);
  if (!e) {
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_NO_NODE_ELEMENT", {name}));
    AbandonParse();
    return;
  }
  for (const auto& kv : values) CreateAttribute(e, kv.first, ATTRDEF_IMPLIED, ATTR_CDATA);

  tcNode* node = nullptr;
  if (joinExisting && parentNode == nullptr) {
    // Same document element: its content is added to the open dictionary,
    // whose own attribute values stay.
    node = existing;
    m_pDictionary = existing;
    for (const auto& kv : values)
      if (tcAttribute* a = e->FindAttributeByName(kv.first))
        if (!node->HasAttribute(a)) SetAttributeFromText(node, kv.first, kv.second);
  } else {
    if (!parentNode && e->GetClass() != NODE_DICTIONARY) {
      // The document element is the dictionary, whatever the declarations
      // met first.
      if (tcElement* old = m_pDoc->GetDTD()->FindElementByClass(NODE_DICTIONARY)) old->SetClass(NODE_NODE);
      // The old holder has to be demoted first: looked up after this call, the search could find e
      // itself.
      e->SetClass(NODE_DICTIONARY);
    }
    node = m_pDoc->AllocateElement(e, true, false);
    for (const auto& kv : values) SetAttributeFromText(node, kv.first, kv.second);
    if (parentNode) {
      parentNode->AddChildLast(node);
      if (joinExisting) m_pDictionary = existing;
    } else {
      m_pDoc->SetDocumentType(L"XML");
      // The cast relies on the element type having the dictionary class before the node was
      // allocated.
      m_pDoc->SetDictionary(static_cast<tcDictionary*>(node));
      m_pDoc->CreateXMLPredefinedEntities();
      m_pDictionary = static_cast<tcDictionary*>(node);
    }
  }
  m_NodeStack.push_back({node, name, tsChildWalk()});
}

void tcGenericXMLImporterTest::characters(const XMLCh* chars, const XMLSize_t length) {
  if (m_NodeStack.empty()) return;
  tcNode* parent = m_NodeStack.back().pNode;
  // A CDATA section keeps its text as it came, white space included, in a node of its own; other
  // text may be dropped as layout or changed by the text rules.
  if (m_bInCDATA) {
    parent->AddChildLast(m_pDoc->AllocateCDataNode(tXMLChToWide(chars, length)));
    tEnsureElementAllowsPCDATA(parent->GetElement());
    return;
  }
  const std::wstring text = TextFromXML(chars, length);
  if (text.empty() || DropAsLayout(parent, text)) return;
  AppendText(parent, ApplyTextRules(text));
}

void tcGenericXMLImporterTest::endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) {
  // The element's own xml:space value tells whether a level has to be popped, so it is read while
  // the node is still on the stack.
  if (!m_PreserveSpaceStack.empty() && !m_NodeStack.empty()) {
    tcNode* top = m_NodeStack.back().pNode;
    if (tcElement* e = top->GetElement())
      if (tcAttribute* a = e->FindAttributeByName(L"xml:space")) {
        const std::wstring v = top->GetAttributeDisplayAsString(a);
        if (v == L"preserve" || v == L"default") m_PreserveSpaceStack.pop_back();
      }
  }
  if (!m_NodeStack.empty()) m_NodeStack.pop_back();
}

void tcGenericXMLImporterTest::endDocument() {
  tcDebugInfo scope("xEnd");
  // References wait until here because one may point to an element further down the file.
  ResolveReferences();
  m_bDocumentEnded = true;
}
