/*
 * Builds a small document in a fixed order: the element and attribute types first, then the
 * styles, then the output order, as each later step uses IDs from the earlier ones. Tests then add
 * content through NewEntry and AddSense. The expected texts of the rendering tests depend on the
 * separators, numbering and fonts set here.
 */
#pragma once
// A one-section dictionary with a controlled style set for rendering tests.
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"

// The pointers lead into doc and its parts, so they are of use only while this object lives.
struct tsRenderFixture {
  tcDocument doc;
  tcLanguage* sec = nullptr;
  tcElement *lemma = nullptr, *sense = nullptr;
  tcAttribute *hw = nullptr, *num = nullptr, *pos = nullptr, *def = nullptr;
  tcAttrList* posList = nullptr;
  uint32_t noun = 0, verb = 0;
  tcStyles* set = nullptr;

  tsRenderFixture() {
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"Tiny <dictionary>");
    sec = doc.GetDictionary()->AddLanguage(L"English");
    tcDTD* d = doc.GetDTD();
    // IDs 4 and 1 belong to the default DTD, which must have been created by now.
    lemma = d->GetElementByID(4);
    hw = lemma->FindAttributeByID(1);
    sense = d->AddElement(L"S");
    lemma->AddChildElement(sense);
    // A sense may hold senses, which gives the tests nested numbering.
    sense->AddChildElement(sense);
    num = sense->AddAttribute(L"n", ATTR_NDATA, ATTRDEF_AUTONUMBER);
    posList = d->AddAttrList(L"POS");
    noun = posList->AddListItem(L"noun");
    verb = posList->AddListItem(L"verb");
    pos = sense->AddAttribute(L"pos", ATTR_LIST);
    pos->SetList(posList);
    def = sense->AddAttribute(L"def");

    while (doc.GetNumStyleSets() > 0) doc.DeleteStyleSet(0);
    set = new tcStyles(L"Test");
    doc.AddStyleSet(set);
    // With the old sets deleted, the new one has index 0.
    doc.SetCurrentStyleSet(0);
    int32_t L = (int32_t)lemma->GetID(), S = (int32_t)sense->GetID();

    tcStyleElement* ls = new tcStyleElement(L);
    ls->bParagraph = true;
    ls->sColourF = L"000080";
    // Written raw, the quote would end the HTML style attribute. The HTML test expects it escaped.
    ls->sHTMLStyle = L"color:red\"><script>alert(1)</script>";
    set->AddStyle(ls);
    tcStyleAttribute* hs = new tcStyleAttribute(L, (int32_t)hw->GetID());
    hs->nB = STYLE_ON;
    // Only the letters are expected in the output, as Evilstylescript.
    hs->sFont = L"Evil'};</style><script>";
    hs->sAfterO = L" <b>&";
    set->AddStyle(hs);
    tcStyleElement* ss = new tcStyleElement(S);
    ss->sBeforeG = L" ";
    ss->sBetween = L"; ";
    set->AddStyle(ss);
    tcStyleAttribute* ns = new tcStyleAttribute(S, (int32_t)num->GetID());
    // One entry for each depth: with the text after it, top senses show 1) and 2), sub-senses a)
    // and b).
    ns->aAutoNumber = {{AUTONUMBER_NUMBERS, false, true, false}, {AUTONUMBER_ALPHABETL, false, true, false}};
    ns->sAfterI = L")";
    set->AddStyle(ns);
    tcStyleAttribute* ps = new tcStyleAttribute(S, (int32_t)pos->GetID());
    ps->nI = STYLE_ON;
    ps->sBeforeO = L" ";
    set->AddStyle(ps);
    tcStyleAttribute* dsty = new tcStyleAttribute(S, (int32_t)def->GetID());
    dsty->sBeforeO = L" ";
    set->AddStyle(dsty);

    tcOrder& o = set->GetOrder();
    o.AddElementOrderAttribute(L, (int32_t)hw->GetID());
    o.AddElementOrderChild(L, S);
    o.AddElementOrderAttribute(S, (int32_t)num->GetID());
    o.AddElementOrderAttribute(S, (int32_t)pos->GetID());
    o.AddElementOrderAttribute(S, (int32_t)def->GetID());
    // Listing the sense under itself puts sub-senses after the definition.
    o.AddElementOrderChild(S, S);
  }

  tcEntry* NewEntry(const std::wstring& sign) {
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(lemma));
    e->SetLemmaSign(sign);
    sec->InsertEntry(e);
    return e;
  }
  tcNode* AddSense(tcNode* parent, uint32_t posItem, const std::wstring& text) {
    tcNode* n = doc.AllocateElement(sense);
    parent->AddChildLast(n);
    // Item 0 and an empty text leave the attribute unset.
    if (posItem) n->SetAttributeListID(pos, posItem);
    if (!text.empty()) n->SetAttributeS(def, text);
    // Done again for the whole parent because a new sibling can change the others: a lone top
    // sense shows no number, two show 1) and 2).
    CalculateAutoNumbering(parent);
    return n;
  }
};
