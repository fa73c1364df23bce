#include "import/TMXXLIFFImporter.h"

#include <wx/filename.h>

#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"

XERCES_CPP_NAMESPACE_USE

namespace {

void AppendEscaped(std::wstring& out, const std::wstring& v, bool attribute) { out += tEscapeXMLText(v, attribute); }

void AppendAttributes(std::wstring& out, const tcNode& n) {
  const tcElement* e = n.GetElement();
  if (!e) return;
  for (int i = 0; i < e->GetNumAttributes(); ++i) {
    const tcAttribute* a = e->GetAttribute(i);
    if (!n.HasAttribute(a) || !tIsValidXMLName(a->GetName())) continue;
    out += L" " + a->GetName() + L"=\"";
    AppendEscaped(out, tPercentMarkupToText(n.GetAttributeDisplayAsString(a)), true);
    out += L"\"";
  }
}

void AppendNode(std::wstring& out, const tcNode& n) {
  switch (n.GetClassType()) {
    case NODE_TEXTNODE:
    case NODE_ERROR: {
      const std::wstring& t = static_cast<const tcText&>(n).GetTextW();
      AppendEscaped(out, tPercentMarkupToText(t), false);
      return;
    }
    case NODE_CDATA: {
      std::wstring t = static_cast<const tcText&>(n).GetTextW();
      size_t p = 0;
      while ((p = t.find(L"]]>", p)) != std::wstring::npos) {
        t.replace(p, 3, L"]]]]><![CDATA[>");
        p += 15;
      }
      out += L"<![CDATA[" + t + L"]]>";
      return;
    }
    default:
      break;
  }
  const std::wstring name = tMakeValidXMLName(n.GetElementName());
  out += L"<" + name;
  AppendAttributes(out, n);
  if (n.GetNumChildren() == 0) {
    out += L"/>";
    return;
  }
  out += L">";
  for (const tcNode* c : n.GetChildren()) AppendNode(out, *c);
  out += L"</" + name + L">";
}

}  // namespace

std::string tGenerateTMXXLIFF(const tcDocument& doc) {
  std::wstring out = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const bool xliff = doc.DocumentTypeIs(L"XLIFF");
  const tcLanguage* section = doc.GetSection(0);
  if (!section) return tToUTF8(out);
  if (xliff) {
    out += L"<xliff";
    AppendAttributes(out, *section);
    out += L">\n";
    for (const tcNode* e : section->GetChildren()) {
      AppendNode(out, *e);
      out += L"\n";
    }
    out += L"</xliff>\n";
  } else {
    for (const tcNode* e : section->GetChildren()) {
      AppendNode(out, *e);
      out += L"\n";
    }
  }
  return tToUTF8(out);
}

CTMXXLIFFImporterBase::CTMXXLIFFImporterBase(const tsFormat& format) : m_Format(format) {
  m_bIDAttributeIsNodeID = false;
  m_bKeepCDATA = true;
  // Segments, sources, targets and notes are translators' text: their line
  // breaks and tabs are data.
  m_bPlainTextFile = true;
  m_bTextIsData = true;
}

CTMXImporter::CTMXImporter() : CTMXXLIFFImporterBase({L"tmx", L"TMX", L"tmxdoc", true}) {
  tcDebugInfo scope("CTMXImporter::CTMXImporter");
  m_Options.sStyleBetween = L"%n%n";
}

CXLIFFImporter::CXLIFFImporter() : CTMXXLIFFImporterBase({L"xliff", L"XLIFF", L"xliff", false}) {}

void CTMXXLIFFImporterBase::startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                                         const Attributes& attrs) {
  if (m_bFinished || !m_pDoc) return;
  if (tXMLNameIs(localname, m_Format.root)) {
    // Only the document element starts the document; the same name further
    // down is a malformed file, not a new tree.
    if (m_bRootStarted)
      StopParse(std::wstring(L"The file holds a second <") + m_Format.root + L"> element inside the document; the rest of it "
                L"will not be parsed.");
    m_bRootStarted = true;
    StartRoot(attrs);
  } else {
    CXMLImporter::startElement(uri, localname, qname, attrs);
  }
}

void CTMXXLIFFImporterBase::endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) {
  if (tXMLNameIs(localname, m_Format.root)) {
    m_nParsePosition = POS_OUTSIDE;
    m_bFinished = true;
    return;
  }
  CXMLImporter::endElement(uri, localname, qname);
}

void CTMXXLIFFImporterBase::StartRoot(const Attributes& attrs) {
  tcDTD* dtd = m_pDoc->GetDTD();
  m_psDictionaryElement = std::make_unique<std::wstring>(L"xml");
  m_psSectionElement = std::make_unique<std::wstring>(m_Format.sectionName);
  if (tcElement* e1 = dtd->GetElementByID(1)) e1->SetName(L"xml");
  if (tcElement* e2 = dtd->GetElementByID(2)) e2->SetName(m_Format.sectionName);
  if (m_Format.rootIsEntry) {
    m_psEntryElement = std::make_unique<std::wstring>(m_Format.root);
    if (tcElement* e4 = dtd->GetElementByID(4)) e4->SetName(m_Format.root);
  }
  m_pDoc->SetDocumentType(m_Format.docType);
  tcDictionary* dict = m_bNewDocument ? nullptr : m_pDoc->GetDictionary();
  if (!dict) {
    dict = CreateDictionaryNode();
    if (!dict) return;
    m_pDoc->SetupDefaultSorting();
  }
  m_pDictionary = dict;
  m_pCurrentlanguage = dict->AddLanguage(L"", 0);
  if (!m_pCurrentlanguage) {
    AddLoadErrorText(L"Fatal internal error, no Language found, parsing abandoned");
    m_bFinished = true;
    return;
  }
  m_nParsePosition = m_Format.rootIsEntry ? POS_ENTRY : POS_SECTION;
  tcNode* target = m_pCurrentlanguage;
  if (m_Format.rootIsEntry) {
    tcNode* entry = m_pDoc->AllocateElementByID(4, true, false);
    if (!entry) {
      AddLoadErrorText(L"Fatal internal error, unable to locate lemma element, parsing abandoned");
      m_bFinished = true;
      return;
    }
    m_pCurrentEntry = entry;
    m_pCurrentlanguage->AddChildOrdered(entry);
    target = entry;
  }
  std::vector<std::pair<std::wstring, std::wstring>> all;
  ReadAttributes(attrs, all);
  for (const auto& kv : all) {
    if (tcAttribute* a = CreateAttribute(target->GetElement(), kv.first, ATTRDEF_IMPLIED, ATTR_CDATA))
      target->SetAttributeS(a, kv.second);
    if (kv.first == L"xml:space") PushSpaceMode(kv.second);
  }
}

int CTMXXLIFFImporterBase::Save(std::vector<tcEntry*>& saved) {
  if (!m_pDoc || m_sDatasource.empty()) return -1;
  if (IsIncompleteLoad()) {
    AddSaveErrorText(L"Only part of " + m_sDatasource +
                     L" was loaded; saving would lose the rest of it. Save the document under another name.");
    return -1;
  }
  const std::string xml = tGenerateTMXXLIFF(*m_pDoc);
  std::wstring error;
  if (!tWriteFileAtomically(m_sDatasource, xml, error)) {
    AddSaveErrorText(error);
    return -1;
  }
  return 0;
}

int CTMXXLIFFImporterBase::SaveAs(const std::wstring& name, tcProgress* progress) {
  // A different file holds everything that was loaded.
  if (wxFileName(name).GetFullPath() != wxFileName(m_sDatasource).GetFullPath()) m_bIncomplete = false;
  m_sDatasource = name;
  std::vector<tcEntry*> none;
  return Save(none);
}
