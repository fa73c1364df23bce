#include "fendcore/io/ExportXML.h"
#include "fendcore/io/Reporter.h"

#include <map>
#include <set>
#include <vector>

#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/XMLEscape.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/NodeTools.h"
#include "fendcore/model/References.h"
#include "fendcore/props/Properties.h"
#include "fendcore/styles/Styles.h"

const tGUID kGuidExportXML = tGUIDFromString(L"{BD21346A-D449-4E96-B4A9-E1E1D9F12D97}");
const wchar_t* const kOwnXMLIDAttributeName = L"id-attribute";

namespace {

// The separator of list items: the text the separator entity stands for,
// written as that text (the parser counts every entity reference, and a
// large dictionary's lists would run past its limit).
const wchar_t* const kListSeparatorText = L"&amp;plovdar__list__seperator;";

// Comment text may not hold "--" nor end in "-".
std::wstring CommentSafe(std::wstring s) {
  size_t p;
  while ((p = s.find(L"--")) != std::wstring::npos) s.replace(p, 2, L"- ");
  return s;
}

// The zero-width space that encloses texts with the hidden-characters choice.
const wchar_t kHiddenTextMark = 0x200B;

class tcOwnXMLWriter {
 public:
  tcOwnXMLWriter(const tcDocument& doc, const tsXMLExportOptions& options, const std::wstring& styleSheet)
      : m_doc(doc), m_dtd(*doc.GetDTD()), m_opt(options), m_sStyleSheet(styleSheet) {}

  std::wstring Run() {
    m_out.reserve(1 << 20);
    const std::wstring declaration = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    m_out += declaration;
    if (m_opt.bXSLStyleSheet && !m_sStyleSheet.empty())
      m_out += L"<?xml-stylesheet type=\"text/xsl\" href=\"" + Value(m_sStyleSheet) + L"\"?>\n";
    WriteDoctype();
    m_out += L"<halvorlexicon" + NamespaceDeclarations() + L">\n";
    WriteDTDBlock();
    for (int i = 0; i < m_doc.GetNumStyleSets(); ++i) WriteStyleSet(*m_doc.GetStyleSet(i));
    if (const tcDictionary* root = m_doc.GetDictionary()) WriteDictionary(*root);
    m_out += L"</halvorlexicon>\n";
    // Control characters are kept as references, which only XML 1.1 reads.
    if (m_Count.xml11Only > 0) m_out.replace(0, declaration.size(), L"<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n");
    return m_out;
  }

 private:
  // A value as XML character data: the markup characters escaped once, and
  // white space as character references so the parser keeps it. The file
  // says so in its "PlainTextEscaping" mark (older files escaped "&" twice
  // for a second unescaping in the reader). Control characters go as
  // references, and the file is then declared XML 1.1, which reads them.
  void AppendValue(std::wstring& out, const std::wstring& v) const {
    tAppendXMLEscaped(out, v, teXMLPlace::Attribute, teXMLUnfit::Reference, &m_Count);
  }
  std::wstring Value(const std::wstring& v) const {
    std::wstring out;
    AppendValue(out, v);
    return out;
  }

  // XML names of the structure, made valid where needed.
  std::wstring Name(const tcElement* e) const { return e ? tMakeValidXMLName(e->GetName()) : L"_"; }
  // An attribute the model calls "id" under kOwnXMLIDAttributeName, and
  // every name that could be taken for it apart too (tNodeXMLAttributeName).
  std::wstring Name(const tcAttribute* a) const { return tMakeValidXMLName(tNodeXMLAttributeName(a->GetName())); }
  std::wstring ElementName(uint32_t id) const { return Name(m_dtd.GetElementByID(id)); }

  static const wchar_t* TypeWord(int t) {
    switch (t) {
      case ATTR_NDATA: return L"NDATA";
      case ATTR_LIST: return L"LDATA";
      case ATTR_LISTN: return L"LNDATA";
      case ATTR_LISTNS: return L"LNSDATA";
      case ATTR_LUASCRIPT: return L"LUASCRIPTDATA";
      default: return L"CDATA";
    }
  }
  static const wchar_t* DefWord(int d) {
    static const wchar_t* const kWords[] = {L"#NORMAL",      L"#REQUIRED",    L"#IMPLIED",     L"#FIXED",
                                            L"#AUTONUMBER",  L"#SOUNDFILE",   L"#IMAGEFILE",   L"#VIDEOFILE",
                                            L"#USERCREATED", L"#USERCHANGED", L"#DATECREATED", L"#DATECHANGED",
                                            L"#HYPERLINK"};
    return d >= 0 && d < (int)(sizeof kWords / sizeof kWords[0]) ? kWords[d] : L"#IMPLIED";
  }

  std::wstring ContentModel(const tcElement* e) const {
    if (e->GetID() == 1) {
      const tcElement* sec = m_dtd.GetElementByID(2);
      return L"(" + Name(sec) + L")+";
    }
    if (e->GetID() == 2) return L"(" + ElementName(4) + L")*";
    if (e->GetClass() == NODE_REFERENCES) return L"(reflemma*)";
    std::vector<std::wstring> parts;
    for (const tcChildRelation& c : e->GetChildren()) {
      if (!c.pElement) continue;
      std::wstring p = Name(c.pElement);
      if (!e->AllowsPCDATA()) {
        if (c.nConstraint == CHILD_ZEROORMORE)
          p += L'*';
        else if (c.nConstraint == CHILD_ONEORMORE)
          p += L'+';
        else if (c.nConstraint == CHILD_ZEROORONE)
          p += L'?';
      }
      parts.push_back(p);
    }
    if (e->AllowsPCDATA()) {
      std::wstring m = L"(#PCDATA";
      for (const std::wstring& p : parts) m += L"|" + p;
      return m + L")*";
    }
    if (parts.empty()) return L"EMPTY";
    std::wstring m = L"(";
    for (size_t i = 0; i < parts.size(); ++i) m += (i ? L"," : L"") + parts[i];
    return m + L")";
  }

  void WriteDoctype() {
    m_out += L"<!DOCTYPE halvorlexicon [\n";
    // Marks the reader takes before any declaration: values are escaped
    // once, style texts are written as they are (files before wrote a
    // style's line feeds and tabs as backslash-n and -t, so a backslash and
    // "n" of the text came back as a line feed), and the document type of
    // the document.
    m_out += L"<!-- PlainTextEscaping: ON -->\n";
    m_out += L"<!-- PlainStyleTexts: ON -->\n";
    if (m_opt.bListAttributesAsText) m_out += L"<!-- ExportListValuesByText: ON -->\n";
    if (m_opt.bHiddenCharactersForText)
      m_out += L"<!-- UseZeroWidthSpacesToPreventConversionOfPCDataToElements: ON -->\n";
    if (!m_doc.GetDocumentType().empty())
      m_out += L"<!-- DocumentType: " + CommentSafe(m_doc.GetDocumentType()) + L" -->\n";
    m_out += L"<!ELEMENT halvorlexicon (dtd?,styleset*," + ElementName(1) + L")>\n";
    // The dictionary, section and entry elements first: their declarations
    // name the elements that follow.
    std::vector<const tcElement*> order;
    for (uint32_t id : {1u, 2u, 4u})
      if (const tcElement* e = m_dtd.GetElementByID(id)) order.push_back(e);
    for (int i = 0; i < m_dtd.GetNumElements(); ++i) {
      const tcElement* e = m_dtd.GetElement(i);
      if (e->GetID() != 1 && e->GetID() != 2 && e->GetID() != 4) order.push_back(e);
    }
    for (const tcElement* e : order) m_out += L"<!ELEMENT " + Name(e) + L" " + ContentModel(e) + L">\n";
    m_out += m_opt.bCrossReferencesAsText ? L"<!ELEMENT reflemma (#PCDATA|refsense)*>\n" : L"<!ELEMENT reflemma (refsense*)>\n";
    m_out += L"<!ELEMENT refsense EMPTY>\n";
    for (const tcElement* e : order)
      for (int k = 0; k < e->GetNumAttributes(); ++k) {
        const tcAttribute* a = e->GetAttribute(k);
        const std::wstring an = Name(a);
        if (an == L"id") continue;  // node IDs are not attributes
        const std::wstring list = a->GetList() ? CommentSafe(a->GetList()->GetName()) : L"NONE";
        m_out += L"<!-- ATTDATA " + std::wstring(TypeWord(a->GetType())) + L"," + list + L"," +
                 DefWord(a->GetDefType()) + L"," + (a->HasFlag(ATTRFLAG_RTL) ? L"rtl" : L"ltr") + L" -->\n";
        m_out += L"<!ATTLIST " + Name(e) + L" " + an + L" CDATA ";
        if (a->GetDefault().empty())
          m_out += L"#IMPLIED>\n";
        else
          m_out += L"\"" + Value(a->GetDefault()) + L"\">\n";
      }
    // The separator of list items, declared for readers of files that
    // separate items with the entity (its text reaches the reader unchanged).
    m_out += L"<!ENTITY plovdar__list__seperator \"&#38;#38;plovdar__list__seperator;\">\n";
    for (int i = 0; i < m_dtd.GetNumEntities(); ++i) {
      const tcEntity* en = m_dtd.GetEntity(i);
      const std::wstring& n = en->GetName();
      if (n == L"amp" || n == L"lt" || n == L"gt" || n == L"quot" || n == L"apos" || !tIsValidXMLName(n) ||
          n == L"plovdar__list__seperator")
        continue;
      // The parser gives the importer the entity's replacement text, which
      // is the value as it is stored; what XML cannot hold is left out.
      m_out += L"<!ENTITY " + n + L" \"";
      tAppendXMLEscaped(m_out, en->GetValue(), teXMLPlace::EntityValue, teXMLUnfit::Reference, &m_Count);
      m_out += L"\">\n";
    }
    m_out += L"]>\n";
  }

  void Special(int kind, uint32_t section, const tcAttributeDesc& d) {
    const tcElement* e = m_dtd.GetElementByID(d.element_id);
    if (!e) return;
    const tcAttribute* a = d.attr_id ? e->FindAttributeByID(d.attr_id) : nullptr;
    if (kind != 2 && !a) return;
    m_out += L"<special type=\"" + std::to_wstring(kind) + L"\" section=\"" + std::to_wstring(section) +
             L"\" elem=\"" + Value(Name(e)) + L"\"";
    if (a) m_out += L" attr=\"" + Value(Name(a)) + L"\"";
    m_out += L"/>\n";
  }

  void WriteDTDBlock() {
    m_out += L"<dtd>\n<specialtypes>\n";
    for (int i = 0; i < m_doc.GetNumSections(); ++i) {
      const tcLanguage* s = m_doc.GetSection(i);
      for (const auto& d : s->m_aTEFields) Special(0, s->GetID(), d);
      if (s->m_FreqDesc.element_id) Special(1, s->GetID(), s->m_FreqDesc);
      for (const auto& d : s->m_aSenseDesc) Special(2, s->GetID(), d);
      for (const auto& d : s->m_aDisplayTermDesc) Special(3, s->GetID(), d);
      for (const auto& d : s->m_aNotesDesc) Special(4, s->GetID(), d);
    }
    m_out += L"</specialtypes>\n";
    for (int i = 0; i < m_dtd.GetNumLists(); ++i) {
      const tcAttrList* l = m_dtd.GetList(i);
      m_out += L"<dtdlist id=\"" + std::to_wstring(l->GetID()) + L"\" name=\"" + Value(l->GetName()) + L"\">\n";
      for (const tcListItem& it : l->GetItems())
        m_out += L"<dtdlistitem id=\"" + std::to_wstring(it.nID) + L"\" name=\"" + Value(it.sText) + L"\"/>\n";
      for (int k = 0; k < l->GetNumLabelSets(); ++k) {
        const tcLabelSet* ls = l->GetLabelSet(k);
        m_out += L"<listlabelset name=\"" + Value(ls->GetName()) + L"\">\n";
        for (const auto& kv : ls->GetLabels())
          m_out += L"<listlabel listitemid=\"" + std::to_wstring(kv.first) + L"\" name=\"" + Value(kv.second) +
                   L"\"/>\n";
        m_out += L"</listlabelset>\n";
      }
      m_out += L"</dtdlist>\n";
    }
    m_out += L"<xreftypes>\n";
    for (int i = 0; i < m_dtd.GetNumCrossRefTypes(); ++i) {
      const tcRefType* r = m_dtd.GetCrossRefTypeByIndex(i);
      m_out += L"<xreftype id=\"" + std::to_wstring(r->GetID()) + L"\" name=\"" + Value(r->GetName()) + L"\"/>\n";
    }
    m_out += L"</xreftypes>\n";
    for (int i = 0; i < m_dtd.GetNumRefLabelSets(); ++i) {
      const tcRefLabelSet* s = m_dtd.GetRefLabelSet(i);
      m_out += L"<xreflabelset name=\"" + Value(s->GetName()) + L"\">\n";
      // A label without a known plural gives its singular as the plural.
      for (const auto& kv : s->GetLabels()) {
        const std::wstring plural = s->GetPlural(kv.first);
        m_out += L"<xreflabel xreftypeid=\"" + std::to_wstring(kv.first) + L"\" labels=\"" + Value(kv.second) +
                 L"\" labelp=\"" + Value(plural.empty() ? kv.second : plural) + L"\"/>\n";
      }
      m_out += L"</xreflabelset>\n";
    }
    WriteInterchangeProperties();
    m_out += L"</dtd>\n";
  }

  // The document properties in which interchange imports keep what their
  // format holds beyond the tree (a TBX file's header, root and back
  // matter, DOCTYPEs, prefixes): saving back in the format needs them.
  void WriteInterchangeProperties() {
    const tcProperties* props = m_doc.GetProperties();
    if (!props) return;
    for (uint32_t i = 0; i < props->GetNumProperties(); ++i) {
      const tcProperty p = props->GetProperty(i);
      if (!tIsOwnXMLCarriedProperty(p.GetVar().GetPath())) continue;
      m_out += L"<docproperty group=\"" + Value(p.GetVar().GetPath()) + L"\" name=\"" + Value(p.GetVar().GetName()) +
               L"\" value=\"" + Value(p.GetValue()) + L"\"/>\n";
    }
  }

  // Element and attribute names with a prefix (extension elements of an
  // interchange file) need the prefix declared: on the document element,
  // with the namespace the file declared (kept on the root's node, or in a
  // TBX file's root, text or body attributes), else a name of the prefix's
  // own.
  std::wstring NamespaceDeclarations() const {
    std::set<std::wstring> prefixes;
    auto note = [&](const std::wstring& name) {
      const size_t colon = name.find(L':');
      if (colon == std::wstring::npos || colon == 0) return;
      const std::wstring prefix = name.substr(0, colon);
      if (prefix != L"xml" && prefix != L"xmlns" && tIsValidXMLName(prefix)) prefixes.insert(prefix);
    };
    for (int i = 0; i < m_dtd.GetNumElements(); ++i) {
      const tcElement* e = m_dtd.GetElement(i);
      note(Name(e));
      for (int k = 0; k < e->GetNumAttributes(); ++k) note(Name(e->GetAttribute(k)));
    }
    if (prefixes.empty()) return std::wstring();
    // Declarations the document holds: attributes of the dictionary and its
    // sections, and the attribute text of a TBX root, text and body.
    const std::map<std::wstring, std::wstring> known = tDocumentNamespaces(m_doc);
    std::wstring out;
    for (const std::wstring& p : prefixes) {
      auto it = known.find(p);
      out += L" xmlns:" + p + L"=\"" + (it != known.end() ? it->second : L"urn:nomyra:prefix:" + p) + L"\"";
    }
    return out;
  }

  void WriteStyleSet(const tcStyles& set) {
    m_out += L"<styleset name=\"" + Value(set.GetName()) + L"\">\n<order>\n";
    const tcOrder& order = set.GetOrder();
    for (int i = 0; i < order.GetNumElements(); ++i) {
      const tcElementOrderItems* oe = order.GetOrderElementByIndex(i);
      const tcElement* e = m_dtd.GetElementByID((uint32_t)oe->GetElementID());
      if (!e) continue;  // the reader stops at an unknown element
      m_out += L"<order_element elementname=\"" + Value(Name(e)) + L"\">";
      for (int k = 0; k < oe->GetNumOrderItems(); ++k) {
        const tcOrderItem* it = oe->GetOrderItem(k);
        std::wstring type, name;
        if (it->GetType() == ORDER_ELEMENT) {
          const tcElement* c = m_dtd.GetElementByID((uint32_t)static_cast<const tcOrderElement*>(it)->GetElementID());
          if (!c) continue;
          type = L"element";
          name = Name(c);
        } else if (it->GetType() == ORDER_ATTRIBUTE) {
          const tcAttribute* a = e->FindAttributeByID((uint32_t)static_cast<const tcOrderAttribute*>(it)->GetAttributeID());
          if (!a) continue;
          type = L"attribute";
          name = Name(a);
        } else {
          type = L"pcdata";
        }
        m_out += L"<order_item type=\"" + type + L"\" name=\"" + Value(name) + L"\" visible=\"" +
                 (it->IsVisible() ? L"1" : L"0") + L"\"/>";
      }
      m_out += L"</order_element>\n";
    }
    m_out += L"</order>\n";
    for (int i = 0; i < set.GetNumStyles(); ++i) {
      const tcStyle* st = set.GetStyle(i);
      const bool isAttr = st->GetType() == STYLE_ATTRIBUTE;
      const int32_t elementID = isAttr ? static_cast<const tcStyleAttribute*>(st)->GetElementID()
                                       : static_cast<const tcStyleElement*>(st)->GetElementID();
      const tcElement* e = m_dtd.GetElementByID((uint32_t)elementID);
      if (!e) continue;
      const tcAttribute* a =
          isAttr ? e->FindAttributeByID((uint32_t)static_cast<const tcStyleAttribute*>(st)->GetAttributeID()) : nullptr;
      if (isAttr && !a) continue;
      m_out += L"<style type=\"" + std::wstring(isAttr ? L"attribute" : L"element") + L"\" elementname=\"" +
               Value(Name(e)) + L"\" attributename=\"" + (a ? Value(Name(a)) : std::wstring()) + L"\" style=\"" +
               Value(st->GetStyleAsCSVString()) + L"\"";
      if (!st->GetLuaModifier().empty()) m_out += L" luaModifier=\"" + Value(st->GetLuaModifier()) + L"\"";
      m_out += L">";
      if (isAttr)
        for (const tcAutoNumber& n : static_cast<const tcStyleAttribute*>(st)->aAutoNumber)
          m_out += L"<style_autonumber type=\"" + std::to_wstring((int)n.eStyle) + L"\" always=\"" +
                   (n.bAlways ? L"1" : L"0") + L"\" breadth=\"" + (n.bBreadth ? L"1" : L"0") + L"\" depth=\"" +
                   (n.bDepth ? L"1" : L"0") + L"\"/>";
      m_out += L"</style>\n";
    }
    m_out += L"</styleset>\n";
  }

  // The value of one stored attribute as the reader's text form: list
  // items by ID (by text with that choice) joined by the separator's text,
  // other values as stored. Without a value nothing, or name="" when empty
  // attributes go out.
  void AppendAttribute(const tcNode& n, const tcAttribute* a, std::set<std::wstring>& used) {
    const std::wstring name = Name(a);
    if (name == L"id" || !used.insert(name).second) return;
    const std::optional<std::wstring> stored = n.GetStoredValue(a->GetID());
    if (!stored || stored->empty()) {
      if (m_opt.bExportEmptyAttributes) m_out += L" " + name + L"=\"\"";
      return;
    }
    m_out += L" " + name + L"=\"";
    if (a->IsList()) {
      bool first = true;
      for (uint32_t id : n.GetAttributeListIDs(a)) {
        const tcAttrList* list = a->GetList();
        const std::wstring item = m_opt.bListAttributesAsText && list ? list->GetTextFromID(id) : std::to_wstring(id);
        if (item.empty()) continue;
        if (!first) m_out += kListSeparatorText;
        if (m_opt.bListAttributesAsText)
          AppendValue(m_out, item);
        else
          m_out += item;
        first = false;
      }
    } else if (a->GetType() == ATTR_LUASCRIPT) {
      AppendValue(m_out, *stored);  // a script, no text of the model
    } else {
      AppendValue(m_out, tPercentMarkupForFile(*stored));
    }
    m_out += L"\"";
  }

  // An entry's headword first; then those the node holds in the order
  // their values were given (a file's order, which its save-back keeps),
  // then those it holds none of.
  void AppendAllAttributes(const tcNode& n, std::set<std::wstring>& used, const std::set<uint32_t>& skip = {}) {
    const tcElement* e = n.GetElement();
    if (!e) return;
    if (n.IsKindOfClass(NODE_ENTRY) && !skip.count(1))
      if (const tcAttribute* headword = e->FindAttributeByID(1)) AppendAttribute(n, headword, used);
    tStoredAttributes(n, m_Stored);
    for (const tcAttribute* a : m_Stored)
      if (!skip.count(a->GetID())) AppendAttribute(n, a, used);
    for (int k = 0; k < e->GetNumAttributes(); ++k) {
      const tcAttribute* a = e->GetAttribute(k);
      if (!skip.count(a->GetID()) && !n.HasAttribute(a)) AppendAttribute(n, a, used);
    }
  }

  void WriteDictionary(const tcDictionary& root) {
    std::set<std::wstring> used = {L"Name", L"Description", L"CreatedBy", L"Copyright", L"URL", L"SoundPath"};
    m_out += L"<" + Name(root.GetElement()) + L" id=\"" + std::to_wstring(root.GetID()) + L"\"";
    const std::pair<const wchar_t*, std::wstring> fixed[] = {
        {L"Name", root.GetName()},       {L"Description", root.GetDescription()}, {L"CreatedBy", root.GetCreator()},
        {L"Copyright", root.GetCopyright()}, {L"URL", root.GetURL()},         {L"SoundPath", root.GetDocumentSoundPath()}};
    for (const auto& f : fixed)
      if (!f.second.empty()) m_out += std::wstring(L" ") + f.first + L"=\"" + Value(f.second) + L"\"";
    AppendAllAttributes(root, used, {1, 2, 3, 4, 5});
    m_out += L">\n";
    for (const tcNode* c : root.GetChildren())
      if (c->IsClass(NODE_SECTION)) WriteSection(*static_cast<const tcLanguage*>(c));
    m_out += L"</" + Name(root.GetElement()) + L">\n";
  }

  void WriteSection(const tcLanguage& s) {
    std::set<std::wstring> used = {L"Name", L"AlphabetQuicklinks"};
    m_out += L"<" + Name(s.GetElement()) + L" id=\"" + std::to_wstring(s.GetID()) + L"\" Name=\"" + Value(s.GetName()) + L"\"";
    if (!s.GetQuickLinks().empty()) m_out += L" AlphabetQuicklinks=\"" + Value(s.GetQuickLinks()) + L"\"";
    AppendAllAttributes(s, used, {1, 4});
    m_out += L">\n";
    for (const tcNode* e : s.GetChildren()) {
      WriteNode(*e);
      m_out += L"\n";
    }
    m_out += L"</" + Name(s.GetElement()) + L">\n";
  }

  void WriteNode(const tcNode& n) {
    const int c = n.GetClassType();
    if (c == NODE_TEXTNODE) {
      if (m_opt.bHiddenCharactersForText) m_out += kHiddenTextMark;
      AppendValue(m_out, tPercentMarkupForFile(static_cast<const tcText&>(n).GetTextW()));
      if (m_opt.bHiddenCharactersForText) m_out += kHiddenTextMark;
      return;
    }
    if (c == NODE_CDATA || c == NODE_ERROR) {
      AppendValue(m_out, tPercentMarkupForFile(static_cast<const tcText&>(n).GetTextW()));
      return;
    }
    const std::wstring name = Name(n.GetElement());
    std::set<std::wstring> used;
    m_out += L"<" + name + L" id=\"" + std::to_wstring(n.GetID()) + L"\"";
    AppendAllAttributes(n, used);
    // A headword stored without a declared attribute (older termbase
    // structures) is written under the name the reader takes for it.
    if (n.IsKindOfClass(NODE_ENTRY) && n.GetElement() && !n.GetElement()->FindAttributeByID(1) &&
        !used.count(L"LemmaSign"))
      if (const std::optional<std::wstring> headword = n.GetStoredValue(1))
        if (!headword->empty()) m_out += L" LemmaSign=\"" + Value(tPercentMarkupForFile(*headword)) + L"\"";
    m_out += L">";
    if (c == NODE_REFERENCES) {
      const tcReferences& r = static_cast<const tcReferences&>(n);
      for (int i = 0; i < r.GetNumRefEntries(); ++i) {
        const tcRef& ref = *r.GetRef(i);
        m_out += L"<reflemma lemmaid=\"" + std::to_wstring(ref.idEntry) + L"\" type=\"" +
                 std::to_wstring(ref.idRefType) + L"\">";
        if (m_opt.bCrossReferencesAsText)
          if (const tcEntry* target = r.GetRefEntry(i)) AppendValue(m_out, target->GetLemmaSignL());
        for (uint32_t s : ref.aidSenses) m_out += L"<refsense senseid=\"" + std::to_wstring(s) + L"\"/>";
        m_out += L"</reflemma>";
      }
    }
    for (const tcNode* child : n.GetChildren()) WriteNode(*child);
    m_out += L"</" + name + L">";
  }

  const tcDocument& m_doc;
  const tcDTD& m_dtd;
  const tsXMLExportOptions m_opt;
  const std::wstring m_sStyleSheet;
  std::wstring m_out;
  std::vector<const tcAttribute*> m_Stored;  // a node's attributes, in order
  mutable tsXMLEscapeCount m_Count;  // what the texts needed: XML 1.1 for control characters
};

// The style sheet written beside a file with the style sheet choice: the
// dictionary as nested blocks, each with its element name and values.
const char kOwnXMLStyleSheet[] = R"XSL(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8" indent="yes"/>
<xsl:template match="/halvorlexicon">
<html><head><meta charset="UTF-8"/><title><xsl:value-of select="*[last()]/@Name"/></title>
<style>
.node{margin-left:1.5em} .name{color:#777;font-size:smaller;margin-right:.5em}
.value{margin-right:.5em} .value:before{content:attr(title) ": ";color:#777;font-size:smaller}
.entry{border-top:1px solid #ccc;padding:.3em 0;margin-left:0}
</style></head>
<body><h1><xsl:value-of select="*[last()]/@Name"/></h1><xsl:apply-templates select="*[last()]/*"/></body></html>
</xsl:template>
<xsl:template match="*">
<div class="node"><span class="name"><xsl:value-of select="name()"/></span>
<xsl:for-each select="@*[name()!='id' and name()!='lemmaid' and name()!='senseid' and name()!='type']">
<span class="value" title="{name()}"><xsl:value-of select="."/></span>
</xsl:for-each>
<xsl:apply-templates/></div>
</xsl:template>
<xsl:template match="/halvorlexicon/*[last()]/*/*">
<div class="node entry"><span class="name"><xsl:value-of select="name()"/></span>
<xsl:for-each select="@*[name()!='id']"><span class="value" title="{name()}"><xsl:value-of select="."/></span></xsl:for-each>
<xsl:apply-templates/></div>
</xsl:template>
</xsl:stylesheet>
)XSL";

}  // namespace

bool tIsOwnXMLCarriedProperty(const std::wstring& group) {
  for (const wchar_t* g : {L"/TBX", L"/TMX", L"/XLIFF"})
    if (group == g) return true;
  return false;
}

std::string tGenerateOwnXML(const tcDocument& doc, const tsXMLExportOptions& options, const std::wstring& styleSheet) {
  tcDebugInfo scope("tGenerateOwnXML");
  tcOwnXMLWriter w(doc, options, styleSheet);
  return tToUTF8(w.Run());
}

bool tExportOwnXML(const tcDocument& doc, const std::wstring& path, std::wstring& error,
                   const tsXMLExportOptions& options, tiReportMessages* messages) {
  // "<folder>/<name>.xml" names "<name>.xsl" beside it; a file chosen as
  // "<name>.xsl" (or one that is that sheet through a link) names
  // "<name>.xsl.xsl", not itself.
  std::wstring sheetPath, sheetName;
  if (options.bXSLStyleSheet) {
    const std::wstring ext = tFilenameGetExt(path);
    sheetPath = (ext.empty() ? path : path.substr(0, path.size() - ext.size() - 1)) + L".xsl";
    if (tResolveFileLinks(sheetPath) == tResolveFileLinks(path)) sheetPath = path + L".xsl";
    const size_t slash = sheetPath.find_last_of(L'/');
    sheetName = slash == std::wstring::npos ? sheetPath : sheetPath.substr(slash + 1);
  }
  const std::string xml = tGenerateOwnXML(doc, options, sheetName);
  // The style sheet first: one that can't be made fails the export before
  // the file chosen is replaced, so no file names a sheet that is not there.
  // A style sheet the user has there already (perhaps made for the data),
  // or one made there meanwhile, stays as it is.
  bool madeSheet = false;
  if (!sheetPath.empty()) {
    bool existed = false;
    madeSheet = tWriteNewFileAtomically(sheetPath, std::string(kOwnXMLStyleSheet), error, &existed);
    if (!madeSheet && !existed) return false;
    if (!madeSheet) {
      error.clear();
      kwLog(L"XML export: the style sheet %ls is there already and is kept", sheetPath.c_str());
    }
  }
  std::wstring notice;
  if (!tWriteFileAtomically(path, xml, error, -1, &notice)) {
    // The sheet made for this file goes with it.
    if (madeSheet) tRmFile(sheetPath);
    return false;
  }
  if (messages) tTellHardLinksLeft(*messages, notice);
  return true;
}

int Export_XML(tcDocument* doc, const SExportOptions& options, void* context, tiReporter& messages) {
  tcDebugInfo scope("Export_XML");
  if (!doc) return -1;
  const std::wstring path = tService<tiOwnXMLExportFile>().Choose(*doc, messages);
  if (path.empty()) return -1;
  std::wstring error;
  const tsXMLExportOptions page = context ? *static_cast<const tsXMLExportOptions*>(context) : tsXMLExportOptions();
  if (!tExportOwnXML(*doc, path, error, page, &messages)) {
    kwLogError(L"XML export failed: %ls", error.c_str());
    messages.Message(teReportSeverity::Error, loc::TrFill("EXPORT_XML_NOT_WRITTEN", {error}));
    return -1;
  }
  return 0;
}
