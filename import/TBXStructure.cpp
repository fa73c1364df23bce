// The termbase structure and default styles a TBX import builds: the root
// element names, one coloured element type per language with its "Term"
// attribute, default styles for every other element and the finishing
// styles at the end of the file.
#include "common/StyleLookups.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/log/Assert.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/StyleTools.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/unicode/Fonts.h"
#include "import/ImportUIHooks.h"
#include "import/TBXImporter.h"

namespace {

// Decided by the fonts of the machine doing the import and then stored in the styles, so the same
// file can get another font elsewhere.
std::wstring UnicodeFont() { return kwFontExists(L"Arial Unicode MS") ? L"Arial Unicode MS" : L"Arial"; }

tcStyleElement* ElementStyle(tcStyles* set, const tcElement* e) { return tImportElementStyle(set, e); }

tcStyleAttribute* AttributeStyle(tcStyles* set, const tcElement* e, const tcAttribute* a) {
  return tImportAttributeStyle(set, e, a);
}

// Hides the attribute's item in the element's order; false (reported) when
// the order has no item for it.
bool HideAttribute(tcOrder& order, const tcElement* e, const tcAttribute* a) {
  tcElementOrderItems* items = order.GetOrderElement((int32_t)e->GetID());
  int i = items ? items->FindIndexAttribute((int32_t)a->GetID()) : -1;
  // The macro yields true when its condition fails. An element without any order items also ends
  // here with i at -1, so items is not null below.
  if (tSOFTASSERT(i >= 0, L"ImportTBX: missing output-order item")) return false;
  items->GetOrderItem(i)->SetVisible(false);
  return true;
}

// The plain paragraph look of the entry, the header and notes.
void PlainLook(tcStyle* s) {
  s->SetFont(UnicodeFont());
  s->fSize = 10;
  s->SetColourF(L"000000");
  s->SetColourB(L"ffffff");
  s->SetBetween(L"");
}

}  // namespace

void tcTBXImporter::SetUpRootStructure() {
  tcDTD* dtd = m_pDoc->GetDTD();
  tcElement* root = dtd->GetElementByID(1);
  tcElement* section = dtd->GetElementByID(2);
  tcElement* entry = dtd->GetElementByID(4);
  if (!root || !section || !entry) return;
  if (!m_bMergeIntoExisting) {
    root->SetName(L"Termbase");
    section->SetName(L"Section");
    entry->SetName(L"Entry");
  }
  m_psDictionaryElement.reset(new std::wstring(root->GetName()));
  m_psSectionElement.reset(new std::wstring(section->GetName()));
  m_psEntryElement.reset(new std::wstring(entry->GetName()));

  // A concept takes no text of its own (its terms are its language lines'),
  // so that nothing offers to type any there.
  if (m_bMergeIntoExisting) return;  // the open document keeps its look
  // The headword (the first term) is a declared attribute, so every writer
  // finds it.
  tcAttribute* lemma = entry->FindAttributeByID(1);
  if (!lemma) lemma = entry->AddAttribute(L"LemmaSign", ATTR_CDATA, ATTRDEF_IMPLIED, 1);
  if (lemma) lemma->EnableFlags(ATTRFLAG_NOF1);
  if (lemma) HideAttributeNamed(entry, lemma->GetName());
  for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i) {
    tcStyles* set = m_pDoc->GetStyleSet(i);
    set->GetOrder().AddElementOrderPCDATA((int32_t)entry->GetID(), true);
    tcStyleElement* s = ElementStyle(set, entry);
    s->SetBeforeI(L"%n");
    s->bParagraph = true;
    s->fIndent = s->fIndentL = s->fIndentR = s->fIndentNested = 0;
    PlainLook(s);
    s->nB = s->nI = s->nU = 0;
  }
}

void tcTBXImporter::CreateSectionLangAttribute() {
  tcElement* section = m_pDoc->GetDTD()->GetElementByID(2);
  if (section) tCreateAttribute(m_pDoc, section, L"xml:lang");
}

tcElement* tcTBXImporter::CreateLanguageElement(const std::wstring& code) {
  // A language is named by its code, unless a field's element has that
  // name (Hindi, "hi", beside the <hi> of marked-up text): then by
  // LanguageElementName. The code is its xml:lang either way.
  const tcElement* other = m_pDoc->GetDTD()->FindElementByName(code);
  const size_t created = m_CreatedElements.size();
  tcElement* e = NewElement(other && !other->FindAttributeByName(L"Term") ? LanguageElementName(code) : code, false);
  if (!e) return nullptr;
  // A type made just now has no nodes to give the fixed xml:lang (a walk
  // over the whole document for every language the import meets).
  const bool fresh = m_CreatedElements.size() > created;
  e->EnableFlags(ELEMENTFLAG_PCDATA);
  tcAttribute* term = tCreateAttribute(m_pDoc, e, L"Term");
  if (term && tIsRightToLeftLanguage(code)) term->EnableFlags(ATTRFLAG_RTL);
  tcAttribute* lang =
      AddElementAttribute(m_pDoc, e, L"xml:lang", ATTR_CDATA, ATTRDEF_FIXED, code.c_str(), 0, 0, !fresh, true);
  if (lang) {
    tsStyleValues v;
    v.fSize = 7.0f;
    v.sBeforeI = L"[";
    v.sAfterI = L"]";
    tAddStyleAttribute(m_pDoc, e, lang, v);
  }
  for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i) {
    tcOrder& order = m_pDoc->GetStyleSet(i)->GetOrder();
    if (term) order.AddElementOrderAttribute((int32_t)e->GetID(), (int32_t)term->GetID(), true);
    if (lang) {
      order.AddElementOrderAttribute((int32_t)e->GetID(), (int32_t)lang->GetID(), true);
      HideAttribute(order, e, lang);
    }
  }
  int colour = 0;
  if (tcSpecialType* special = m_pDoc->FindSpecial(SPECIAL_TERM_TERM, true)) {
    colour = std::min(special->GetNum(), 9);
    if (term) special->Select(tcAttributeDesc(e->GetID(), term->GetID()));
  }
  // One of the termbase's languages, as a language of File > New is.
  if (tcSpecialType* languages = m_pDoc->FindSpecial(SPECIAL_TERM_LANGUAGE, true))
    languages->Select(tcAttributeDesc(e->GetID(), 0));
  m_pDoc->UpdateSpecialsBlock();
  tcNode* top = Top();
  tcElement* parent = top && top->GetElement() ? top->GetElement() : m_pDoc->GetDTD()->GetElementByID(4);
  for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i) {
    tcStyles* set = m_pDoc->GetStyleSet(i);
    set->GetOrder().AddElementOrderPCDATA((int32_t)e->GetID(), true);
    if (parent) set->GetOrder().AddElementOrderChild((int32_t)parent->GetID(), (int32_t)e->GetID(), true);
    tcStyleElement* s = ElementStyle(set, e);
    s->bParagraph = true;
    s->fIndent = -10;
    s->fIndentL = 10;
    s->SetFont(UnicodeFont());
    s->SetColourB(L"FFFFFF");
    s->SetColourF(tLanguageTextColour(colour));
    s->fSize = 10;
    s->nB = s->nI = s->nU = 0;
    s->SetBetween(L"");
    if (term) {
      tcStyleAttribute* ts = AttributeStyle(set, e, term);
      ts->SetAfterI(L"%n");
      ts->nB = 1;
      ts->fSize = 15;
    }
  }
  if (parent && !parent->HasChild(e)) AddElementChild(m_pDoc, parent, e, CHILD_ZEROORMORE, 0);
  return e;
}

void tcTBXImporter::HideAttributeNamed(tcElement* e, const std::wstring& name) {
  tcAttribute* a = e ? e->FindAttributeByName(name) : nullptr;
  if (!a) return;
  // Once hidden it stays hidden: nothing of the import shows it again.
  for (const auto& h : m_HiddenAttributes)
    if (h.first == e && h.second == a) return;
  for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i) {
    tcOrder& order = m_pDoc->GetStyleSet(i)->GetOrder();
    // A style set without an item for the attribute gets one, since HideAttribute would otherwise
    // report it missing.
    if (!order.GetOrderElement((int32_t)e->GetID()) ||
        order.GetOrderElement((int32_t)e->GetID())->FindIndexAttribute((int32_t)a->GetID()) < 0)
      order.AddElementOrderAttribute((int32_t)e->GetID(), (int32_t)a->GetID(), false);
    HideAttribute(order, e, a);
  }
  m_HiddenAttributes.push_back({e, a});
}

bool tcTBXImporter::IsFieldType(const tcElement* e) {
  if (!e || !e->AllowsPCDATA() || IsGroupingElementType(e) || TermAttributeOf(e)) return false;
  const tcLanguage* first = m_pDoc->GetSection(0);
  const tcElement* section = first ? first->GetElement() : nullptr;
  return !section || (section != e && section->FindChildByID(e->GetID()) < 0);
}

void tcTBXImporter::CreateDefaultStyle(tcElement* e, tcElement* parent) {
  if (!e || !OwnsElement(e)) return;
  tcAttribute* id = e->FindAttributeByName(L"id");
  tcLanguage* first = m_pDoc->GetSection(0);
  const bool inlineElement = IsFieldType(parent);
  for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i) {
    tcStyles* set = m_pDoc->GetStyleSet(i);
    tcOrder& order = set->GetOrder();
    if (id) HideAttribute(order, e, id);
    if (inlineElement) {
      // Written in place among the field's text; its attributes are its
      // formatting, and a tag's native code is no text.
      for (int a = 0; a < e->GetNumAttributes(); ++a) {
        const tcAttribute* attribute = e->GetAttribute(a);
        const tcElementOrderItems* items = order.GetOrderElement((int32_t)e->GetID());
        if (!items || items->FindIndexAttribute((int32_t)attribute->GetID()) < 0)
          order.AddElementOrderAttribute((int32_t)e->GetID(), (int32_t)attribute->GetID(), false);
        else
          HideAttribute(order, e, attribute);
      }
      if (e->GetName() == L"bpt" || e->GetName() == L"ept") tPlaceAsNativeCode(*set, e);
    } else if (parent && (!first || parent != first->GetElement())) {
      tcElementOrderItems* items = order.GetOrderElement((int32_t)parent->GetID());
      if (!items || items->FindIndexElement((int32_t)e->GetID()) < 0)
        order.AddElementOrderChild((int32_t)parent->GetID(), (int32_t)e->GetID(), true);
    }
    for (int a = 0; a < e->GetNumAttributes(); ++a)
      if (tcStyleAttribute* s = set->FindAttributeStyle((int32_t)e->GetID(), (int32_t)e->GetAttribute(a)->GetID()))
        s->SetAfterI(L" ");
    // A field's line ends after it; an inline element runs on in its text.
    if (inlineElement) continue;
    tcStyleElement* s = ElementStyle(set, e);
    s->SetAfterI(L"%n");
    s->SetBetween(L" ");
  }
}

void tcTBXImporter::ApplyFinishingStyles() {
  tcDTD* dtd = m_pDoc->GetDTD();
  tcElement* term = dtd->FindElementByName(L"term");
  if (term && OwnsElement(term)) {
    m_LanguageElements.erase(L"term");
    m_LanguagesByValue.Clear();
    if (m_pLanguageElement == term) m_pLanguageElement = nullptr;
    DeleteElementHelper(m_pDoc, term);
    ForgetAttributeNames();
  }
  tcElement* descrip = dtd->FindElementByName(L"descrip");
  tcElement* note = dtd->FindElementByName(L"note");
  for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i) {
    tcStyles* set = m_pDoc->GetStyleSet(i);
    if (descrip && OwnsElement(descrip)) ElementStyle(set, descrip)->SetAfterI(L"%n");
    if (note && OwnsElement(note)) PlainLook(ElementStyle(set, note));
  }
  for (int k = 0; k < dtd->GetNumElements(); ++k) {
    tcElement* e = dtd->GetElement(k);
    tcAttribute* type = e->FindAttributeByName(L"type");
    if (!type || !OwnsElement(e)) continue;
    for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i) {
      tcStyles* set = m_pDoc->GetStyleSet(i);
      if (tcStyleAttribute* s = set->FindAttributeStyle((int32_t)e->GetID(), (int32_t)type->GetID()))
        s->SetAfterI(L": ");
      tcElementOrderItems* items = set->GetOrder().GetOrderElement((int32_t)e->GetID());
      int idx = items ? items->FindIndexAttribute((int32_t)type->GetID()) : -1;
      for (; idx > 0; --idx) items->SwopItems(idx, idx - 1);
    }
  }
  DropNameCaches();  // element types went
}
