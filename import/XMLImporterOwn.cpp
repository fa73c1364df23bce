// The own XML format: dispatch of start tags, the dictionary element, the
// structure block, sections, entries and nodes.
#include <algorithm>
#include <map>

#include "fendcore/io/ExportXML.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/References.h"
#include "fendcore/props/Properties.h"
#include "fendcore/base/StrUtil.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "import/XMLImporter.h"

// Builds the document tree from start tags. OwnStartElement first sends tags inside a style set or
// structure block to their handlers and then goes by the parse position: dictionary, section,
// entry, node. Each level stores what the next one needs, namely m_pDictionary,
// m_pCurrentlanguage, m_pCurrentEntry and then m_NodeStack, whose top is the parent of a new node.
// A handler usually creates missing attributes on the structure element before it sets their
// values on the node, and an error that leaves no place to continue ends in AbandonParse.
XERCES_CPP_NAMESPACE_USE

namespace {

// Parses into 64 bits first, so that a number like 3000000000 is refused instead of wrapping
// round. On failure out keeps its old value, so callers that start it at 0 can read 0 as "no ID".
bool ParseInt32(const std::wstring& s, int32_t& out) {
  int64_t v = 0;
  if (!tXMLParseInt(s, v) || v < INT32_MIN || v > INT32_MAX) return false;
  out = (int32_t)v;
  return true;
}

}  // namespace

void tcXMLImporter::startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname, const Attributes& attrs) {
  if (m_bFinished) return;
  // The mask lets one tag in 1024 through, which keeps the cost of the progress step low. When
  // ImportStep returns false the tag is not handled at all.
  if ((++m_nStartTags & 0x3FF) == 0 && !ImportStep()) return;
  OwnStartElement(TagName(ElementNameOf(uri, localname, qname)), attrs);
}

void tcXMLImporter::OwnStartElement(const std::wstring& name, const Attributes& attrs) {
  if (m_bFinished || !m_pDoc) return;
  // The block tests come before the parse position, because tags inside a block must not open
  // dictionaries or sections. When loading into an existing document the contents of a block are
  // passed over and its own structure stays.
  if (m_bInStyleSetBlock) {
    if (m_bNewDocument) StartStyleSetBlockElement(name, attrs);
    return;
  }
  if (m_bInDTDBlock) {
    if (m_bNewDocument) StartDTDBlockElement(name, attrs);
    return;
  }
  // In a new document from another program, "dtd" and "styleset" are ordinary element names, so
  // they open a block only in the own format before the dictionary, or when the file is loaded
  // into an existing document.
  if ((m_bOwnFormat && !m_pDictionary) || !m_bNewDocument) {
    if (name == L"styleset") {
      StartStyleSet(attrs);
      return;
    }
    if (name == L"dtd") {
      m_bInDTDBlock = true;
      return;
    }
  }
  // The position moves one level down with each handler that is called. The outer halvorlexicon
  // tag leaves it at POS_OUTSIDE, so the tag after it is taken as the dictionary element.
  switch (m_nParsePosition) {
    case POS_OUTSIDE:
      if (name == L"halvorlexicon")
        m_bOwnFormat = true;
      else
        StartDictionaryElement(name, attrs);
      return;
    case POS_DICTIONARY:
      StartSectionElement(name, attrs);
      return;
    case POS_SECTION:
      StartEntryElement(name, attrs);
      return;
    default:
      // Reached from the entry or from a node within it. The four reference names have a special
      // meaning only inside a references element; elsewhere they are read as ordinary nodes.
      m_nParsePosition = POS_NODE;
      if (!m_bInReferences && name == m_sReferencesElement)
        StartReferencesElement(name, attrs);
      else if (m_bInReferences &&
               (name == L"reftypegroup" || name == L"reference" || name == L"reflemma" || name == L"refsense"))
        StartReferenceGroupElement(name, attrs);
      else
        StartNodeElement(name, attrs);
      return;
  }
}

// ---------------------------------------------------------------- dictionary

void tcXMLImporter::StartDictionaryElement(const std::wstring& name, const Attributes& attrs) {
  tcDTD* dtd = m_pDoc->GetDTD();
  for (const tsPendingListBinding& b : m_PendingListBindings)
    if (b.pAttribute && !b.pAttribute->GetList()) b.pAttribute->SetList(tEnsureListExists(m_pDoc, b.sList));
  m_PendingListBindings.clear();
  m_nParsePosition = POS_DICTIONARY;
  if (!m_psDictionaryElement) {
    m_psDictionaryElement = std::make_unique<std::wstring>(name);
    if (tcElement* e1 = dtd->GetElementByID(1)) e1->SetName(name);
  } else if (*m_psDictionaryElement != name) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_OWN_DICTIONARY_NAME_DIFFERS"));
    AbandonParse();
    return;
  }
  tXMLAttrList all;
  ReadAttributes(attrs, all);
  static const wchar_t* const kProps[] = {L"Name", L"Description", L"CreatedBy", L"Copyright", L"URL", L"SoundPath"};
  std::map<std::wstring, std::wstring> props, extra;
  const std::wstring* idText = nullptr;
  for (const auto& kv : all) {
    bool isProp = false;
    for (const wchar_t* p : kProps) isProp = isProp || kv.first == p;
    if (isProp)
      props[kv.first] = kv.second;
    else if (kv.first == m_sIDAttributeName)
      idText = &kv.second;
    else
      extra[FileAttributeName(kv.first)] = kv.second;
  }
  auto space = extra.find(L"xml:space");
  m_abScopePushed[POS_DICTIONARY] = false;
  if (space != extra.end()) {
    const size_t before = m_PreserveSpaceStack.size();
    PushSpaceMode(space->second);
    m_abScopePushed[POS_DICTIONARY] = m_PreserveSpaceStack.size() != before;
  }
  tcElement* e1 = dtd->GetElementByID(1);
  // Merged into a document that has its own dictionary element, the file
  // brings its entries: the document keeps its own name, description,
  // creator and the rest of its header, as a CSV or TBX merge keeps them.
  // Only the file's namespace declarations the document lacks are taken,
  // which the merged entries' prefixed names need.
  const bool ownHeader = m_bNewDocument || !m_pDoc->GetDictionary();
  if (!ownHeader) {
    props.clear();
    tcDictionary* open = m_pDoc->GetDictionary();
    for (auto it = extra.begin(); it != extra.end();) {
      const tcAttribute* a = e1 ? e1->FindAttributeByName(it->first) : nullptr;
      const bool declaration = it->first == L"xmlns" || it->first.compare(0, 6, L"xmlns:") == 0;
      it = declaration && !(a && open->HasAttribute(a)) ? std::next(it) : extra.erase(it);
    }
  }
  for (const auto& kv : extra) CreateAttribute(e1, kv.first, ATTRDEF_IMPLIED, ATTR_CDATA);

  if (ownHeader) {
    tcDictionary* dict = CreateDictionaryNode();
    if (!dict) return;
    if (idText) {
      const uint32_t id = tStringToID(*idText);
      if (!id) kwLogWarning(L"Invalid rootnode ID (%ls)", idText->c_str());
      TakeFileID(dict, id);
    }
    m_pDoc->SetupDefaultSorting();
    m_pDoc->CreateXMLPredefinedEntities();
    if (!m_bOwnFormat) m_pDoc->CreateDefaultRefLabels();
    m_pDictionary = dict;
  } else {
    m_pDictionary = m_pDoc->GetDictionary();
  }
  for (const auto& kv : props) {
    if (kv.first == L"Name")
      m_pDictionary->SetDatabaseName(kv.second);
    else if (kv.first == L"Description")
      m_pDictionary->SetDescription(kv.second);
    else if (kv.first == L"CreatedBy")
      m_pDictionary->SetCreator(kv.second);
    else if (kv.first == L"Copyright")
      m_pDictionary->SetCopyright(kv.second);
    else if (kv.first == L"URL")
      m_pDictionary->SetURL(kv.second);
    else if (kv.first == L"SoundPath")
      m_pDictionary->SetSoundPath(kv.second);
  }
  for (const auto& kv : extra) SetAttributeFromText(m_pDictionary, kv.first, kv.second);
}

// ---------------------------------------------------------------- structure block

void tcXMLImporter::StartDTDBlockElement(const std::wstring& name, const Attributes& attrs) {
  tXMLAttrList all;
  ReadAttributes(attrs, all);
  const std::wstring* id = FindAttr(all, m_sIDAttributeName);
  const std::wstring* nm = FindAttr(all, L"name");
  if (name == L"docproperty")
    StartDocProperty(all, nm);
  else if (name == L"specialtypes")
    m_bInSpecialTypes = true;
  else if (name == L"special")
    StartSpecialType(all);
  else if (name == L"dtdlist")
    StartDTDList(id, nm);
  else if (name == L"dtdlistitem")
    StartDTDListItem(id, nm);
  else if (name == L"listlabelset")
    StartListLabelSet(nm);
  else if (name == L"listlabel")
    StartListLabel(all, nm);
  else if (name == L"xreftypes" || name == L"xreftype")
    StartRefType(name == L"xreftypes", id, nm);
  else if (name == L"xreflabelset")
    StartRefLabelSet(nm);
  else if (name == L"xreflabel")
    StartRefLabel(all);
}

void tcXMLImporter::StartDocProperty(const tXMLAttrList& all, const std::wstring* nm) {
  // What an interchange import kept for saving back in its format.
  const std::wstring* group = FindAttr(all, L"group");
  const std::wstring* value = FindAttr(all, L"value");
  // Only groups that tIsOwnXMLCarriedProperty accepts are stored, so a file can't set other
  // document properties this way. An incomplete or refused entry is dropped without a message.
  if (group && nm && value && tIsOwnXMLCarriedProperty(*group) && m_pDoc->GetProperties()) {
    m_pDoc->GetProperties()->SetString(*group, *nm, *value);
    m_pDoc->UpdatePropertiesBlock();
  }
}

void tcXMLImporter::StartSpecialType(const tXMLAttrList& all) {
  if (!m_bInSpecialTypes) return;
  const std::wstring *type = nullptr, *section = nullptr, *elem = nullptr, *attr = nullptr;
  for (const auto& kv : all) {
    if (kv.first == L"type")
      type = &kv.second;
    else if (kv.first == L"section")
      section = &kv.second;
    else if (kv.first == L"elem")
      elem = &kv.second;
    else if (kv.first == L"attr")
      attr = &kv.second;
    else {
      AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_OWN_SPECIAL_TYPE_INVALID_ATTRIBUTE", {kv.first}));
      return;
    }
  }
  int32_t kind = 0;
  // The section by its ID, as the writer writes IDs: unsigned.
  const uint32_t sec = section ? tStringToID(*section) : 0;
  if (!type || !section || !ParseInt32(*type, kind) || (!sec && *section != L"0") || !elem || elem->empty() ||
      (kind != 2 && (!attr || attr->empty()))) {
    AddLoadProblem(teReportSeverity::Warning, loc::Tr("IMPORT_OWN_SPECIAL_TYPE_MISSING_ATTRIBUTES"));
    return;
  }
  m_aSpecialTypes.push_back({sec, kind, *elem, attr ? FileAttributeName(*attr) : std::wstring()});
}

void tcXMLImporter::StartDTDList(const std::wstring* id, const std::wstring* nm) {
  tcDTD* dtd = m_pDoc->GetDTD();
  if (!RequireAll({{id, "IMPORT_OWN_DTDLIST_WITH_NO_ID_NOT_ADDED"}, {nm, "IMPORT_OWN_DTDLIST_WITH_NO_NAME_NOT_ADDED"}}))
    return;
  m_pCurrentList = dtd->FindListByName(*nm);
  if (!m_pCurrentList) {
    int64_t lid = 0;
    if (!tXMLParseInt(*id, lid) || lid <= 0 || lid > UINT32_MAX || dtd->GetListByID((uint32_t)lid) ||
        dtd->FindListOfItem((uint32_t)lid)) {
      AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_OWN_LIST_INVALID_ID"));
      return;
    }
    m_pCurrentList = dtd->AddAttrList(*nm, (uint32_t)lid);
    if (!m_pCurrentList) {
      AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_OWN_LIST_INVALID_ID"));
      return;
    }
    if (dtd->GetNextListID() <= (uint32_t)lid) dtd->SetNextListID((uint32_t)lid + 1);
  }
  // Attributes read before the list take it now.
  for (size_t i = 0; i < m_PendingListBindings.size();) {
    if (m_PendingListBindings[i].sList == *nm) {
      m_PendingListBindings[i].pAttribute->SetList(m_pCurrentList);
      m_PendingListBindings.erase(m_PendingListBindings.begin() + i);
    } else {
      ++i;
    }
  }
}

void tcXMLImporter::StartDTDListItem(const std::wstring* id, const std::wstring* nm) {
  tcDTD* dtd = m_pDoc->GetDTD();
  if (!RequireAll({{m_pCurrentList, "IMPORT_OWN_DTDLISTITEM_WITH_NO_DTDLIST_SPECIFIED_NOT_ADDED"},
                   {id, "IMPORT_OWN_DTDLISTITEM_WITH_NO_ID_NOT_ADDED"},
                   {nm, "IMPORT_OWN_DTDLISTITEM_WITH_NO_NAME_NOT_ADDED"}}))
    return;
  int64_t iid = 0;
  // Item IDs are unique across the structure's lists.
  if (tXMLParseInt(*id, iid) && iid > 0 && iid <= UINT32_MAX && !dtd->GetListByID((uint32_t)iid) &&
      !dtd->FindListOfItem((uint32_t)iid)) {
    m_pCurrentList->AddListItem(*nm, (uint32_t)iid);
    if (dtd->GetNextListID() <= (uint32_t)iid) dtd->SetNextListID((uint32_t)iid + 1);
  } else if (m_pCurrentList->GetIndexFromID(iid > 0 && iid <= UINT32_MAX ? (uint32_t)iid : 0) < 0 ||
             m_pCurrentList->GetTextFromID((uint32_t)iid) != *nm) {
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_OWN_LIST_ITEM_INVALID_ID", {*id, *nm}));
  }
}

void tcXMLImporter::StartListLabelSet(const std::wstring* nm) {
  if (!RequireAll({{m_pCurrentList, "IMPORT_OWN_LISTLABELSET_WITH_NO_DTDLIST_SPECIFIED_NOT_ADDED"},
                   {nm, "IMPORT_OWN_LISTLABELSET_WITH_NO_NAME_NOT_ADDED"}}))
    return;
  m_pCurrentLabelSet = m_pDoc->GetDTD()->AddLabelSet(m_pCurrentList, *nm);
}

void tcXMLImporter::StartListLabel(const tXMLAttrList& all, const std::wstring* nm) {
  if (!m_pCurrentLabelSet) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_OWN_LIST_LABEL_NO_SET"));
    return;
  }
  const std::wstring* item = FindAttr(all, L"listitemid");
  if (!RequireAll({{item, "IMPORT_OWN_LISTLABEL_WITH_NO_LISTITEMID_NOT_ADDED"},
                   {nm, "IMPORT_OWN_LISTLABEL_WITH_NO_NAME_NOT_ADDED"}}))
    return;
  int64_t iid = 0;
  if (tXMLParseInt(*item, iid) && iid > 0 && iid <= UINT32_MAX)
    m_pCurrentLabelSet->AddLabel((uint32_t)iid, *nm);
  else  // the label is left out: the load says so, as for a list item
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_OWN_LIST_LABEL_INVALID_ID", {*item, *nm}));
}

void tcXMLImporter::StartRefType(bool block, const std::wstring* id, const std::wstring* nm) {
  tcDTD* dtd = m_pDoc->GetDTD();
  // The file's cross-reference types replace the default ones of a new
  // document.
  if (!m_bRefTypesReplaced) {
    m_bRefTypesReplaced = true;
    while (dtd->GetNumCrossRefTypes() > 0) dtd->DeleteRefType(dtd->GetCrossRefTypeByIndex(0)->GetID());
  }
  if (block) return;
  if (!RequireAll({{id, "IMPORT_OWN_CROSS_REFERENCE_TYPE_WITH_NO_ID_SPECIFIED_NOT_ADDED"},
                   {nm, "IMPORT_OWN_CROSS_REFERENCE_TYPE_WITH_NO_NAME_SPECIFIED_NOT_ADDED"}}))
    return;
  int32_t tid = 0;
  if (ParseInt32(*id, tid) && tid != 0)
    dtd->AddCrossRefType(new tcRefType(tid, *nm));  // a taken ID is refused by the structure
  else  // the type is left out: the load says so
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_OWN_XREF_TYPE_INVALID_ID", {*id, *nm}));
}

void tcXMLImporter::StartRefLabelSet(const std::wstring* nm) {
  tcDTD* dtd = m_pDoc->GetDTD();
  if (!m_bRefLabelSetsReplaced) {
    m_bRefLabelSetsReplaced = true;
    while (dtd->GetNumRefLabelSets() > 0) dtd->DeleteRefLabelSet(0);
  }
  std::wstring setName = L"unnamed";
  if (!nm)
    AddLoadProblem(teReportSeverity::Warning, loc::Tr("IMPORT_OWN_XREF_LABELSET_NO_NAME"));
  else
    setName = *nm;
  m_pCurrentRefLabelSet = dtd->AddRefLabelSet(setName);
}

void tcXMLImporter::StartRefLabel(const tXMLAttrList& all) {
  const std::wstring* tid = FindAttr(all, L"xreftypeid");
  const std::wstring* ls = FindAttr(all, L"labels");
  const std::wstring* lp = FindAttr(all, L"labelp");
  if (!RequireAll({{tid, "IMPORT_OWN_CROSS_REFERENCE_LABEL_WITH_NO_TYPE_ID_SPECIFIED_NOT_ADDED"},
                   {ls, "IMPORT_OWN_CROSS_REFERENCE_LABEL_WITH_NO_LABELS_SPECIFIED_NOT_ADDED"},
                   {lp, "IMPORT_OWN_CROSS_REFERENCE_LABEL_WITH_NO_LABELP_SPECIFIED_NOT_ADDED"}}))
    return;
  int32_t t = 0;
  if (!ParseInt32(*tid, t)) {
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_OWN_XREF_LABEL_INVALID_ID", {*tid, *ls, *lp}));
    return;
  }
  // A label before any label set has no set to join.
  if (!m_pCurrentRefLabelSet) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_OWN_XREF_LABEL_NO_SET"));
    return;
  }
  m_pCurrentRefLabelSet->SetLabel(t, *ls);
  m_pCurrentRefLabelSet->SetPlural(t, *lp);
}

// ---------------------------------------------------------------- sections

void tcXMLImporter::StartSectionElement(const std::wstring& name, const Attributes& attrs) {
  m_nParsePosition = POS_SECTION;
  tcDTD* dtd = m_pDoc->GetDTD();
  if (!m_psSectionElement) {
    m_psSectionElement = std::make_unique<std::wstring>(name);
    if (tcElement* e2 = dtd->GetElementByID(2)) e2->SetName(name);
  } else if (*m_psSectionElement != name) {
    AddLoadProblem(teReportSeverity::Error,
                   loc::TrFill("IMPORT_OWN_TWO_SECTION_ELEMENTS", {name, *m_psSectionElement}));
    AbandonParse();
    return;
  }
  tXMLAttrList all;
  ReadAttributes(attrs, all);
  std::wstring secName, quick;
  bool hasQuick = false;
  uint32_t sectionID = 0;
  tcFileAttributes extra;
  m_abScopePushed[POS_SECTION] = false;
  for (const auto& kv : all) {
    if (kv.first == L"Name") {
      secName = kv.second;
    } else if (kv.first == L"AlphabetQuicklinks") {
      quick = kv.second;
      hasQuick = true;
    } else if (kv.first == m_sIDAttributeName) {
      sectionID = tStringToID(kv.second);
      if (!sectionID) kwLogWarning(L"Invalid ID for IDAttributeName (%ls)", kv.second.c_str());
    } else {
      if (kv.first == L"xml:space") PushScopeSpaceMode(POS_SECTION, kv.second);
      extra.Set(FileAttributeName(kv.first), kv.second);
    }
  }
  if (!m_pDictionary) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_INTERNAL_NO_DICTIONARY"));
    AbandonParse();
    return;
  }
  tcElement* e2 = dtd->GetElementByID(2);
  for (const auto& kv : extra) CreateAttribute(e2, kv.first, ATTRDEF_IMPLIED, ATTR_CDATA);
  tcLanguage* section = FileSection(secName, sectionID);
  if (!section) return;
  m_pCurrentlanguage = section;
  if (!m_KeepFileOrder.count(section) &&
      std::find(m_aBulkSections.begin(), m_aBulkSections.end(), section) == m_aBulkSections.end()) {
    section->BeginBulkInsert();
    m_aBulkSections.push_back(section);
  }
  if (!secName.empty()) section->SetName(secName);
  if (hasQuick) section->SetAlphabetQuicklinks(quick);
  for (const auto& kv : extra) SetAttributeFromText(section, kv.first, kv.second);
  ApplySpecialTypes(section, sectionID ? sectionID : section->GetID());
  tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

void tcXMLImporter::PushScopeSpaceMode(int position, const std::wstring& value) {
  const size_t before = m_PreserveSpaceStack.size();
  PushSpaceMode(value);
  m_abScopePushed[position] = m_PreserveSpaceStack.size() != before;
}

tcLanguage* tcXMLImporter::FileSection(const std::wstring& secName, uint32_t sectionID) {
  tcLanguage* section = nullptr;
  if (!secName.empty()) {
    for (int i = 0; i < m_pDictionary->GetNumSections(); ++i)
      if (m_pDictionary->GetLanguage(i)->GetAttributeSByID(1) == secName) section = m_pDictionary->GetLanguage(i);
  } else if (m_pDictionary->GetNumSections() > 0) {
    section = m_pDictionary->GetLanguage(0);
  }
  if (section) return section;
  section = m_pDictionary->AddLanguage(L"", 0);
  if (!section) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_INTERNAL_NO_LANGUAGE"));
    AbandonParse();
    return nullptr;
  }
  if (sectionID)
    TakeFileID(section, sectionID);
  else
    kwLog(L"Assigning section ID");
  if (!m_Options.bAutoSort) {
    section->SetSortMethod(nullptr);
    m_KeepFileOrder.insert(section);
  }
  return section;
}

void tcXMLImporter::ApplySpecialTypes(tcLanguage* section, uint32_t fileSectionID) {
  tcDTD* dtd = m_pDoc->GetDTD();
  for (const tsSpecialTypeDecl& st : m_aSpecialTypes) {
    if (st.nSection != fileSectionID) continue;
    tcElement* e = dtd->FindElementByName(st.sElement);
    if (!e) continue;
    uint32_t attrID = 0;
    if (st.nKind != SPECIAL_SENSE) {
      tcAttribute* a = e->FindAttributeByName(st.sAttribute);
      if (!a) continue;
      attrID = a->GetID();
    }
    const tcAttributeDesc d(e->GetID(), attrID);
    auto addOnce = [&](std::vector<tcAttributeDesc>& v) {
      if (std::find(v.begin(), v.end(), d) == v.end()) v.push_back(d);
    };
    switch (st.nKind) {
      case SPECIAL_TE:
        addOnce(section->m_aTEDesc);
        break;
      case SPECIAL_FREQ:
        section->m_FreqDesc = d;
        break;
      case SPECIAL_SENSE:
        addOnce(section->m_aSenseDesc);
        break;
      case SPECIAL_OUTPUTLEMMASIGN:
        addOnce(section->m_aDisplayTermDesc);
        break;
      case SPECIAL_NOTES:
        addOnce(section->m_aNotesDesc);
        break;
      default:
        break;
    }
  }
}

// ---------------------------------------------------------------- entries

void tcXMLImporter::StartEntryElement(const std::wstring& name, const Attributes& attrs) {
  m_nParsePosition = POS_ENTRY;
  if (!TakeEntryElementName(name)) return;
  if (!m_pCurrentlanguage) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_INTERNAL_NO_LANGUAGE"));
    AbandonParse();
    return;
  }
  tcElement* entryElement = m_pDoc->GetDTD()->FindElementByName(*m_psEntryElement);
  if (!entryElement || entryElement->GetClass() != NODE_ENTRY) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_INTERNAL_NO_ENTRY"));
    AbandonParse();
    return;
  }
  std::wstring headwordAttr = L"LemmaSign";
  if (tcAttribute* a1 = entryElement->FindAttributeByID(1)) headwordAttr = a1->GetName();
  tXMLAttrList all;
  ReadAttributes(attrs, all);
  const std::wstring *idText = nullptr, *headword = nullptr, *incomplete = nullptr;
  tcFileAttributes extra;
  m_abScopePushed[POS_ENTRY] = false;
  for (const auto& kv : all) {
    if (m_bIDAttributeIsNodeID && kv.first == m_sIDAttributeName) {
      idText = &kv.second;
    } else if (kv.first == headwordAttr) {
      headword = &kv.second;
    } else if (kv.first == L"Incomplete") {
      incomplete = &kv.second;
    } else {
      if (kv.first == L"xml:space") PushScopeSpaceMode(POS_ENTRY, kv.second);
      extra.Set(FileAttributeName(kv.first), kv.second);
    }
  }
  CreateEntryAttributes(entryElement, extra);
  tcNode* node = m_pDoc->AllocateElement(entryElement, true, false);
  if (!node || !node->IsKindOfClass(NODE_ENTRY)) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_INTERNAL_NO_ENTRY"));
    if (node) m_pDoc->DeleteTreeFromMem(node);
    AbandonParse();
    return;
  }
  tcEntry* entry = static_cast<tcEntry*>(node);
  m_pCurrentEntry = entry;
  m_OwnNodeOrder.clear();
  m_EntryWalk = tsChildWalk();
  m_NodeStack.clear();
  if (idText) {
    const uint32_t id = tStringToID(*idText);
    if (!id) kwLogWarning(L"Invalid entry ID (%ls)", idText->c_str());
    // A node without an ID of its own is no reference's target.
    uint32_t* mapped = id ? &(m_NodeIDMap[id] = entry->GetID()) : nullptr;
    if (m_bOwnFormat) m_OwnEntryOrder.push_back({id, entry, mapped});
  }
  if (headword) entry->SetLemmaSign(tPercentMarkupFromFile(*headword));
  if (incomplete) entry->SetIncomplete(tXMLStringToBool(*incomplete));
  for (const auto& kv : extra) SetAttributeFromText(entry, kv.first, kv.second);
  // Imported entries are new and changed; the file's own time stamps stay.
  entry->SetChanged(true, false);
  entry->SetNew(true);
  if (!m_bNewDocument) m_MergedEntries.push_back(entry);
  if (m_KeepFileOrder.count(m_pCurrentlanguage))
    m_pCurrentlanguage->AddChildLast(entry);
  else
    m_pCurrentlanguage->InsertEntry(entry);
  ++m_nEntriesRead;
  ImportStep();
}

bool tcXMLImporter::TakeEntryElementName(const std::wstring& name) {
  tcDTD* dtd = m_pDoc->GetDTD();
  if (m_psEntryElement) {
    if (*m_psEntryElement == name) return true;
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_OWN_TWO_ENTRY_ELEMENTS", {name, *m_psEntryElement}));
    AbandonParse();
    return false;
  }
  tcElement* e4 = dtd->GetElementByID(4);
  tcElement* other = dtd->FindElementByName(name);
  if (e4 && other && other != e4 && !MergeIntoEntryElement(name, e4, other)) return false;
  m_psEntryElement = std::make_unique<std::wstring>(name);
  if (e4) e4->SetName(name);
  return true;
}

bool tcXMLImporter::MergeIntoEntryElement(const std::wstring& name, tcElement* e4, tcElement* other) {
  // The file names its entries after an element the structure has beside
  // element 4: that element's relations and attributes move onto element 4
  // and it goes. Data of the open document is never dropped.
  const bool hasNodes =
      m_pDoc->GetDictionary() && m_pDoc->GetDictionary()->GetNumDescendantsOfElementType(other->GetID()) > 0;
  if (hasNodes) {
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_OWN_ENTRY_ELEMENT_IN_USE", {name}));
    AbandonParse();
    return false;
  }
  for (const tcChildRelation& r : std::vector<tcChildRelation>(other->GetChildren()))
    if (r.pElement) EnsureElement(r.pElement->GetName(), e4, nullptr, r.nConstraint);
  for (int i = 0; i < other->GetNumAttributes(); ++i) {
    const tcAttribute* src = other->GetAttribute(i);
    tcAttribute* a = CreateAttribute(e4, src->GetName(), src->GetDefType(), src->GetType());
    if (a) {
      a->SetList(src->GetList());
      a->SetDefault(src->GetDefault());
    }
  }
  DeleteElementHelper(m_pDoc, other);
  ForgetAttributeNames();
  return true;
}

void tcXMLImporter::CreateEntryAttributes(tcElement* entryElement, const tcFileAttributes& extra) {
  for (const auto& kv : extra) {
    const bool existed = entryElement->FindAttributeByName(kv.first) != nullptr;
    tcAttribute* a = CreateAttribute(entryElement, kv.first, ATTRDEF_IMPLIED, ATTR_CDATA);
    // A homonym number takes the model's homonym attribute.
    if (a && !existed && (kv.first == L"HomonymNumber" || kv.first == L"hom\u00f3nimo_nro")) {
      if (!entryElement->FindAttributeByID(6)) a->SetID(6);
      a->SetFlags(ATTRFLAG_NOF1 | ATTRFLAG_NOCOMPARE | ATTRFLAG_NOCLONE);
    }
  }
}

// ---------------------------------------------------------------- nodes

void tcXMLImporter::StartReferencesElement(const std::wstring& name, const Attributes& attrs) {
  m_bInReferences = true;
  tXMLAttrList all;
  ReadAttributes(attrs, all);
  const std::wstring* idText = nullptr;
  std::map<std::wstring, std::wstring> extra;
  for (const auto& kv : all) {
    if (kv.first == m_sIDAttributeName)
      idText = &kv.second;
    else
      extra[FileAttributeName(kv.first)] = kv.second;
  }
  tcElement* e6 = m_pDoc->GetDTD()->GetElementByID(6);
  if (!e6 || e6->GetClass() != NODE_REFERENCES) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_INTERNAL_NO_REFERENCE"));
    AbandonParse();
    return;
  }
  for (const auto& kv : extra) CreateAttribute(e6, kv.first, ATTRDEF_IMPLIED, ATTR_CDATA);
  tcNode* refs = m_pDoc->AllocateElement(e6, true, false);
  uint32_t refsID = 0, *refsMapped = nullptr;
  if (idText) {
    refsID = tStringToID(*idText);
    if (refsID) refsMapped = &(m_NodeIDMap[refsID] = refs->GetID());
  }
  for (const auto& kv : extra) SetAttributeFromText(refs, kv.first, kv.second);
  tcNode* parent = m_NodeStack.empty() ? m_pCurrentEntry : m_NodeStack.back().pNode;
  if (tSOFTASSERT(parent, L"ImportXML: pParent")) {
    m_pDoc->DeleteTreeFromMem(refs);
    AbandonParse();
    return;
  }
  parent->AddChildLast(refs);
  if (refsID && m_bOwnFormat) m_OwnNodeOrder.push_back({refsID, refs, refsMapped});
  auto rec = std::make_unique<tsRefRecord>();
  rec->pReferences = static_cast<tcReferences*>(refs);
  m_aReflist.push_back(std::move(rec));
  m_NodeStack.push_back({refs, name, tsChildWalk()});
}

void tcXMLImporter::StartNodeElement(const std::wstring& name, const Attributes& attrs) {
  // The attributes as read, in slots whose strings keep their memory from
  // tag to tag.
  const size_t count = ReadAttributesInto(attrs, m_AttrsRead);
  const std::wstring* idText = nullptr;
  // The other attributes in the file's order (which an interchange file is
  // written back in), the last of a name winning.
  std::vector<std::pair<std::wstring, std::wstring>*>& extra = m_AttrsKept;
  extra.clear();
  int empty = 0;
  for (size_t i = 0; i < count; ++i) {
    auto& kv = m_AttrsRead[i];
    if (m_bIDAttributeIsNodeID && kv.first == m_sIDAttributeName) {
      idText = &kv.second;
    } else {
      if (m_bOwnFormat) kv.first = FileAttributeName(kv.first);
      if (m_bPlainTextFile && kv.first == L"xmlns" && kv.second.empty()) {
        kv.first = kXMLNoNamespaceAttribute;
        kv.second = L"1";
      } else if (m_bKeepEmptyAttributes && kv.second.empty()) {
        kv.second = kv.first;
        kv.first = kXMLEmptyAttributePrefix + std::to_wstring(++empty);
      }
      extra.push_back(&kv);
    }
  }
  if (extra.size() > 1) {
    // Two of a name (an own-format file's names mapped to one): by name
    // once, to find them; the last one's value goes in the first's place.
    std::vector<std::pair<std::wstring, std::wstring>*>& byName = m_AttrsByName;
    byName = extra;
    std::stable_sort(byName.begin(), byName.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    std::vector<const std::pair<std::wstring, std::wstring>*>& later = m_AttrsLater;
    later.clear();
    for (size_t i = 0, j; i < byName.size(); i = j) {
      for (j = i + 1; j < byName.size() && byName[j]->first == byName[i]->first; ++j) later.push_back(byName[j]);
      if (j > i + 1) byName[i]->second = byName[j - 1]->second;
    }
    if (!later.empty())
      extra.erase(std::remove_if(extra.begin(), extra.end(),
                                 [&](const auto* kv) { return std::find(later.begin(), later.end(), kv) != later.end(); }),
                  extra.end());
  }
  tcNode* parent;
  tcElement* parentElement;
  if (!m_NodeStack.empty()) {
    parent = m_NodeStack.back().pNode;
    parentElement = ElementOf(m_NodeStack.back().sElement, m_NodeStack.back().known);
  } else {
    parent = m_pCurrentEntry;
    static const std::wstring noName;
    const std::wstring& entryName = m_psEntryElement ? *m_psEntryElement : noName;
    if (entryName != m_sEntryElementKnown) {
      m_sEntryElementKnown = entryName;
      m_EntryElementKnown = {};
    }
    parentElement = ElementOf(entryName, m_EntryElementKnown);
  }
  tcElement* e = parent ? EnsureElement(name, parentElement, parent, CHILD_ZEROORMORE) : nullptr;
  if (!e) {
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_NO_NODE_ELEMENT", {name}));
    AbandonParse();
    return;
  }
  // The attributes are found once: the node's element is e.
  m_AttributesFound.clear();
  for (const auto* kv : extra) m_AttributesFound.push_back(CreateAttribute(e, kv->first, ATTRDEF_IMPLIED, ATTR_CDATA));
  tcNode* node = m_pDoc->AllocateElement(e, true, false);
  if (idText) {
    const uint32_t id = tStringToID(*idText);
    if (!id)
      kwLogWarning(L"Invalid node ID (%ls, element %ls) (Plov IDs should be numerical)", idText->c_str(),
                   name.c_str());
    if (id) {
      uint32_t& mapped = m_NodeIDMap[id] = node->GetID();
      if (m_bOwnFormat) m_OwnNodeOrder.push_back({id, node, &mapped});
    }
  }
  if (!extra.empty()) node->ReserveAttributes(node->GetAttributeValues().size() + extra.size());
  for (size_t i = 0; i < extra.size(); ++i)
    SetAttributeFromText(node, m_AttributesFound[i], extra[i]->first, extra[i]->second);
  static const std::wstring xmlSpace = L"xml:space";
  for (const auto* kv : extra)
    if (kv->first == xmlSpace) PushSpaceMode(kv->second);
  parent->AddChildLast(node);
  // The node's children ask for its element by its name: what the tag name
  // knows (still good while the structure's change count is the same).
  const tsKnownElement* known = KnownElementOf(name);
  m_NodeStack.push_back({node, name, tsChildWalk(), known ? *known : tsKnownElement()});
}

template <class T>
void tcXMLImporter::KeepFileIDOrder(std::vector<tsReadNode<T>>& read) {
  if (read.size() < 2 || !m_pDoc || !m_pDoc->GetIDAssigner()) return;
  // Most often the nodes were made in the order of the file's IDs.
  bool inOrder = true;
  for (size_t i = 1; i < read.size() && inOrder; ++i)
    inOrder = read[i - 1].fileID < read[i].fileID && read[i - 1].node->GetID() < read[i].node->GetID();
  if (inOrder) return;
  std::vector<uint32_t>& ids = m_IDsHeld;
  ids.clear();
  for (const auto& r : read) ids.push_back(r.node->GetID());
  // The nodes were most often given their IDs in the order they were made.
  if (!std::is_sorted(ids.begin(), ids.end())) std::sort(ids.begin(), ids.end());
  std::stable_sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.fileID < b.fileID; });
  // read[i] is to have ids[i]: the nodes not there yet trade the IDs they
  // hold among themselves, all at once, so the entry keeps its own IDs and
  // uses up none. Their IDs, still ascending, take the front of ids.
  std::vector<tcNode*>& moved = m_IDMoveNodes;
  moved.clear();
  for (size_t i = 0; i < read.size(); ++i)
    if (read[i].node->GetID() != ids[i]) {
      ids[moved.size()] = ids[i];
      moved.push_back(read[i].node);
    }
  if (!m_pDoc->PermuteNodeIDs(moved.data(), ids.data(), moved.size())) {
    kwLogWarning(L"The nodes read keep the IDs they were given: %zu nodes could not trade their IDs", moved.size());
    return;
  }
  for (const auto& r : read)
    if (r.mapped) *r.mapped = r.node->GetID();
}

void tcXMLImporter::KeepOwnEntryOrder() {
  // The file lists a section's entries in the section's order (by term,
  // where it sorts); their IDs were given in the order they were made (as a
  // TBX file had its concepts), which a TBX or TMX save-back writes them
  // in. The entries read get the IDs they were given here in the order of
  // the file's IDs, so that they keep that order among themselves.
  KeepFileIDOrder(m_OwnEntryOrder);
  // Their list and the ID buffers it grew to the file's size have done
  // their work: they go now, before the sections are sorted.
  std::vector<tsReadNode<tcEntry>>().swap(m_OwnEntryOrder);
  std::vector<tsReadNode<tcNode>>().swap(m_OwnNodeOrder);
  std::vector<uint32_t>().swap(m_IDsHeld);
  std::vector<tcNode*>().swap(m_IDMoveNodes);
}

void tcXMLImporter::LetGoOfOwnReadState() {
  // Not kept until the next load: the importer stays with the document it
  // opened as long as that is open.
  std::map<uint32_t, uint32_t>().swap(m_NodeIDMap);
  std::vector<tsReadNode<tcEntry>>().swap(m_OwnEntryOrder);
  std::vector<tsReadNode<tcNode>>().swap(m_OwnNodeOrder);
  std::vector<uint32_t>().swap(m_IDsHeld);
  std::vector<tcNode*>().swap(m_IDMoveNodes);
  std::vector<std::unique_ptr<tsRefRecord>>().swap(m_aReflist);
  // The buffers each start tag's attributes and each text's packing reuse:
  // as large as the largest the file held.
  std::vector<tcAttribute*>().swap(m_AttributesFound);
  tXMLAttrList().swap(m_AttrsRead);
  std::vector<std::pair<std::wstring, std::wstring>*>().swap(m_AttrsKept);
  std::vector<std::pair<std::wstring, std::wstring>*>().swap(m_AttrsByName);
  std::vector<const std::pair<std::wstring, std::wstring>*>().swap(m_AttrsLater);
  std::string().swap(m_sPackedScratch);
}

void tcXMLImporter::KeepIDsReadBelow() {
  // An interchange import notes the document's next ID once its file is
  // read ("IDsReadBelow" in the format's group): its save-back tells the
  // nodes it read, which it writes in the order they were made, from those
  // added since, which stand where they were put. The nodes of an
  // own-format file get fresh IDs entry by entry, so a node added since to
  // an early entry would get an ID below nodes read in later ones: the
  // nodes the file holds at or past the lowest bound get fresh IDs past
  // every other node, in the order of the file's IDs, and each bound moves
  // to the first of them it covers (where none is, past every node read).
  if (!m_bOwnFormat || !m_bNewDocument || !m_pDoc || !m_pDoc->GetIDAssigner()) return;
  tcProperties* props = m_pDoc->GetProperties();
  if (!props) return;
  struct tsBound {
    const wchar_t* group;
    const wchar_t* name;
    uint32_t below;
  };
  std::vector<tsBound> bounds;
  for (const auto& [group, name] : {std::pair<const wchar_t*, const wchar_t*>{kTBXPropertiesGroup, kTBXIDsReadBelowProperty},
                                    {L"/TMX", kInterchangeIDsReadBelowProperty},
                                    {L"/XLIFF", kInterchangeIDsReadBelowProperty}}) {
    const uint32_t below = (uint32_t)std::wcstoul(props->GetValue(group, name, L"").c_str(), nullptr, 10);
    if (below) bounds.push_back({group, name, below});
  }
  if (bounds.empty()) return;
  uint32_t lowest = bounds[0].below;
  for (const tsBound& b : bounds) lowest = std::min(lowest, b.below);
  tcIDAssigner* assigner = m_pDoc->GetIDAssigner();
  for (auto it = m_NodeIDMap.lower_bound(lowest); it != m_NodeIDMap.end(); ++it) {
    tcNode* n = it->second ? m_pDoc->FindNodeByID(it->second) : nullptr;
    if (!n) continue;
    const uint32_t fresh = assigner->AssignID();
    if (!fresh || !n->SetID(fresh)) {
      // The bounds below stay past every node read that got a lower ID.
      kwLog(L"The nodes added since the file was read keep the IDs they were given: no spare ID");
      break;
    }
    it->second = fresh;
  }
  for (const tsBound& b : bounds) {
    uint32_t firstAdded = 0;
    for (auto it = m_NodeIDMap.lower_bound(b.below); it != m_NodeIDMap.end(); ++it)
      if (it->second && (!firstAdded || it->second < firstAdded)) firstAdded = it->second;
    props->SetString(b.group, b.name, std::to_wstring(firstAdded ? firstAdded : assigner->GetNextID()));
  }
}

void tcXMLImporter::KeepOwnNodeOrder() {
  // An entry's nodes stand in the order of its structure (a concept's term
  // lines in the termbase's language order), while their IDs keep the
  // order they were made in (a TBX concept's language sets as its file had
  // them, which the TBX save-back writes them in): the nodes read get the
  // entry's IDs in the order of the file's IDs.
  KeepFileIDOrder(m_OwnNodeOrder);
  m_OwnNodeOrder.clear();
}

