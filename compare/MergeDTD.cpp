/*
 * Compares two documents' structures as an HTML report, and merges one document's structure or
 * user accounts into another. Element types, attributes, lists, entities, style sets and users are
 * matched by name throughout the merges, because IDs are only valid within their own document.
 * DoMergeDTD runs in a fixed order: style sets and lists first, then entities, element types with
 * attributes and styles, then child relations and output orders, which need every element type in
 * place, and last the alignment of the other style sets with the first. What could not be taken
 * over is gathered along the way and shown once at the end. The report side builds its rows
 * through tCompareHelper and changes neither document.
 */
#include "compare/MergeDTD.h"

#include <map>
#include <vector>

#include <wx/string.h>

#include "common/HtmlPages.h"
#include "common/AttributeTypeNames.h"
#include "common/PageHeader.h"
#include "common/Privileges.h"
#include "common/Services.h"
#include "common/StyleLookups.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/log/Debug.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/io/SharedStorage.h"

namespace {

// These turn values into the text the report compares, so two values that format alike count as
// equal.
std::wstring F(const wchar_t* fmt, double v) { return wxString::Format(wxString(fmt), v).ToStdWstring(); }
std::wstring I(int v) { return std::to_wstring(v); }
std::wstring YN(bool b) { return b ? L"Y" : L"N"; }

// Needs both styles. Each property gets a row only where its two texts differ, so two equal styles
// add nothing to the page.
void StyleRows(std::string& page, const tcStyle* a, const tcStyle* b) {
  tCompareHelper(page, L"ColourF", a->GetColourF(), b->GetColourF(), true, 1);
  tCompareHelper(page, L"ColourB", a->GetColourB(), b->GetColourB(), true, 1);
  tCompareHelper(page, L"Font", a->GetFont(), b->GetFont(), true, 1);
  // Sizes and distances compare at four decimals: 1.00001 and 1.00002 both read 1.0000 and give no
  // row, while 1.0 and 1.5 do.
  tCompareHelper(page, L"FontSize", F(L"%.4f", a->GetFontSize()), F(L"%.4f", b->GetFontSize()), true, 1);
  tCompareHelper(page, L"Bold", I(a->GetBold()), I(b->GetBold()), true, 1);
  tCompareHelper(page, L"Italics", I(a->GetItalics()), I(b->GetItalics()), true, 1);
  tCompareHelper(page, L"Underline", I(a->GetUnderline()), I(b->GetUnderline()), true, 1);
  tCompareHelper(page, L"Superscript", I(a->GetSuperscript()), I(b->GetSuperscript()), true, 1);
  tCompareHelper(page, L"Subscript", I(a->GetSubscript()), I(b->GetSubscript()), true, 1);
  tCompareHelper(page, L"SmallCaps", I(a->GetSmallCaps()), I(b->GetSmallCaps()), true, 1);
  tCompareHelper(page, L"Caps", I(a->GetCaps()), I(b->GetCaps()), true, 1);
  tCompareHelper(page, L"BeforeI", a->GetBeforeI(), b->GetBeforeI(), true, 1);
  tCompareHelper(page, L"AfterI", a->GetAfterI(), b->GetAfterI(), true, 1);
  tCompareHelper(page, L"BeforeO", a->GetBeforeO(), b->GetBeforeO(), true, 1);
  tCompareHelper(page, L"AfterO", a->GetAfterO(), b->GetAfterO(), true, 1);
  tCompareHelper(page, L"BeforeG", a->GetBeforeG(), b->GetBeforeG(), true, 1);
  tCompareHelper(page, L"AfterG", a->GetAfterG(), b->GetAfterG(), true, 1);
  tCompareHelper(page, L"Between", a->GetBetween(), b->GetBetween(), true, 1);
  tCompareHelper(page, L"Paragraph", YN(a->GetParagraph()), YN(b->GetParagraph()), true, 1);
  tCompareHelper(page, L"Alignment", I((int)a->GetAlignment()), I((int)b->GetAlignment()), true, 1);
  tCompareHelper(page, L"IndentNested", F(L"%.4f", a->GetIndentNested()), F(L"%.4f", b->GetIndentNested()), true, 1);
  tCompareHelper(page, L"Indent", F(L"%.4f", a->GetIndent()), F(L"%.4f", b->GetIndent()), true, 1);
  tCompareHelper(page, L"IndentL", F(L"%.4f", a->GetIndentL()), F(L"%.4f", b->GetIndentL()), true, 1);
  tCompareHelper(page, L"IndentR", F(L"%.4f", a->GetIndentR()), F(L"%.4f", b->GetIndentR()), true, 1);
  tCompareHelper(page, L"SpaceA", F(L"%.4f", a->GetSpaceA()), F(L"%.4f", b->GetSpaceA()), true, 1);
  tCompareHelper(page, L"SpaceB", F(L"%.4f", a->GetSpaceB()), F(L"%.4f", b->GetSpaceB()), true, 1);
  tCompareHelper(page, L"Hidden", YN(a->IsHidden()), YN(b->IsHidden()), true, 1);
  tCompareHelper(page, L"LuaModifier", a->GetLuaModifier(), b->GetLuaModifier(), true, 1);
}

// Neither style present gives no row at all. With one side missing, both cells still hold text, so
// tCompareHelper colours the row as a difference and not as an entry of one side.
void StylePair(std::string& page, const tcStyle* a, const tcStyle* b) {
  if (a && b)
    StyleRows(page, a, b);
  else if (a)
    tCompareHelper(page, L"STYLE", L"(present)", L"(missing)", false, 0);
  else if (b)
    tCompareHelper(page, L"STYLE", L"(missing)", L"(present)", false, 0);
}

// Names the attribute together with its element type, as "element/attribute", since attributes of
// different element types may share a name.
std::wstring AttrLabel(const tcElement* e, const tcAttribute* a) { return e->GetName() + L"/" + a->GetName(); }

}  // namespace

// Appends one table row: label, first value, second value. With onlyIfDifferent, equal values
// leave the page untouched; without it the row appears anyway and serves as a heading for the rows
// below it. Colour tells the case: green for a value only in the first, navy for one only in the
// second, red for two different values, black for equal ones.
void tCompareHelper(std::string& page, const std::wstring& label, const std::wstring& first,
                    const std::wstring& second, bool onlyIfDifferent, unsigned level) {
  kwLogN(L"CMP:");
  kwLog(L"CompareHelper(%ls)", label.c_str());
  if (onlyIfDifferent && first == second) return;
  const char* colour = "black";
  if (!first.empty() && second.empty())
    colour = "green";
  else if (first.empty() && !second.empty())
    colour = "navy";
  else if (first != second)
    colour = "red";
  // Level 0 is a bold heading; deeper levels indent by their number, so level 2 gives
  // padding-left:2em.
  const std::string labelStyle =
      level == 0 ? std::string("font-weight:bold") : "padding-left:" + std::to_string(level) + "em";
  // Escaping comes before the line breaks are put in, or the <br> tags would be escaped
  // themselves. "\r\n" is replaced before the single characters, or each such line end would
  // become two breaks. An empty value becomes a non-breaking space so that the cell still has
  // content.
  auto value = [](const std::wstring& v) {
    std::string s = tEscapeHTMLUTF8(v);
    tStrReplace8(s, "\r\n", "<br>");
    tStrReplace8(s, "\n", "<br>");
    tStrReplace8(s, "\r", "<br>");
    return s.empty() ? std::string("&nbsp;") : s;
  };
  page += "<tr><td style=\"color:" + std::string(colour) + ";border-top:1px dotted #808080;" + labelStyle + "\">" +
          (label.empty() ? std::string("&nbsp;") : tEscapeHTMLUTF8(label)) + "</td>";
  for (const std::wstring* v : {&first, &second}) {
    // Script text goes into a <pre> block, which keeps its indentation and still wraps long lines.
    if (label == L"LuaModifier")
      page += "<td valign=\"top\" width=\"40%\" style=\"max-width:40%;color:" + std::string(colour) +
              ";border-left:1px dotted #808080;border-top:1px dotted #808080\"><pre style=\"font-size:0.8em;"
              "max-width:40%;white-space:pre-wrap\">" +
              value(*v) + "</pre></td>";
    else
      page += "<td valign=\"top\" width=\"40%\" style=\"color:" + std::string(colour) +
              ";border-left:1px dotted #808080;border-top:1px dotted #808080\">" + value(*v) + "</td>";
  }
  page += "</tr>";
}

// Returns the whole page as UTF-8, or an empty string when a document is missing, which
// DoCompareDTD takes as nothing to show. The page has three parts: the structure, the element
// styles and the attribute styles.
std::string tcMergeDTD::BuildCompareDTD(const tcDocument* d1, const tcDocument* d2) {
  kwLog(L"tcMergeDTD::DoCompareDTD");
  if (!d1 || !d2) {
    kwLogWarning(L"Need two documents");
    return std::string();
  }
  const tcDTD* s1 = d1->GetDTD();
  const tcDTD* s2 = d2->GetDTD();
  std::string page;
  // The page header is given the current styles of the first document.
  tHTMLPageHeader(page, tToUTF8(loc::Tr("MERGE_COMPARE_RESULTS_REPORT_HEADER")).c_str(), false, nullptr, nullptr, nullptr, nullptr, nullptr,
                  d1 ? d1->GetCurrentStyles() : nullptr);
  page += "<table>";
  // Walks the first structure and looks each element type up in the second by name. What only the
  // second one has cannot turn up this way; the loop over e2's attributes and the later loop over
  // s2 add it.
  for (int i = 0; i < s1->GetNumElements(); ++i) {
    const tcElement* e1 = s1->GetElement(i);
    const tcElement* e2 = s2->FindElementByName(e1->GetName());
    if (!e2) {
      // An element type missing from the second structure gets its one row; its attributes are not
      // listed.
      tCompareHelper(page, L"elem", e1->GetName(), L"", false, 0);
      continue;
    }
    // Written even when nothing differs, as the heading for the rows of this element type.
    tCompareHelper(page, L"elem", e1->GetName(), e2->GetName(), false, 0);
    tCompareHelper(page, L"AllowsPCDATA", e1->AllowsPCDATA() ? L"Y" : L"n", e2->AllowsPCDATA() ? L"Y" : L"n", true, 1);
    for (int k = 0; k < e1->GetNumAttributes(); ++k) {
      const tcAttribute* a1 = e1->GetAttribute(k);
      const tcAttribute* a2 = e2->FindAttributeByName(a1->GetName());
      if (a2) {
        tCompareHelper(page, L"attr", AttrLabel(e1, a1), AttrLabel(e2, a2), false, 1);
        // Types compare by their display names, and a row appears only when those differ. It sits
        // one level below the attribute it belongs to.
        tCompareHelper(page, L"type", tGetAttributeDataTypeName(a1->GetType()),
                       tGetAttributeDataTypeName(a2->GetType()), true, 2);
      } else {
        tCompareHelper(page, L"attr", AttrLabel(e1, a1), L"", false, 1);
      }
    }
    // The reverse look-up: attributes only the second structure has, shown with an empty first
    // cell and so in navy.
    for (int k = 0; k < e2->GetNumAttributes(); ++k) {
      const tcAttribute* a2 = e2->GetAttribute(k);
      if (!e1->FindAttributeByName(a2->GetName())) tCompareHelper(page, L"attr", L"", AttrLabel(e2, a2), false, 1);
    }
  }
  for (int i = 0; i < s2->GetNumElements(); ++i) {
    const tcElement* e2 = s2->GetElement(i);
    if (!s1->FindElementByName(e2->GetName())) tCompareHelper(page, L"elem", L"", e2->GetName(), false, 0);
  }
  page += "</table><hr><p>Element Styles</p><table>";
  // Style sets are paired by position here, not by name as in the merge, up to the smaller count:
  // with three sets against two, sets 0 and 1 are compared. The row above each pair shows both set
  // names.
  const int sets = std::min(d1->GetNumStyleSets(), d2->GetNumStyleSets());
  for (int i = 0; i < s1->GetNumElements(); ++i) {
    const tcElement* e1 = s1->GetElement(i);
    const tcElement* e2 = s2->FindElementByName(e1->GetName());
    if (!e2) continue;
    tCompareHelper(page, L"elem", e1->GetName(), e2->GetName(), false, 0);
    for (int k = 0; k < sets; ++k) {
      const tcStyles* y1 = d1->GetStyleSet(k);
      const tcStyles* y2 = d2->GetStyleSet(k);
      page += "<tr><td colspan=3 style=\"color:#808080;border-top:1px dotted #808080;\">" + tEscapeHTMLUTF8(y1->GetName()) +
              " : " + tEscapeHTMLUTF8(y2->GetName()) + "</td></tr>";
      // Each side is asked with the ID from its own structure, as the same element type may have
      // different IDs in the two documents.
      StylePair(page, y1->FindElementStyle((int32_t)e1->GetID()), y2->FindElementStyle((int32_t)e2->GetID()));
    }
  }
  page += "</table><hr><p>Attribute Styles</p><table>";
  // Same walk as for the element styles, one level deeper: only attributes that both structures
  // have under the same element type and attribute names are compared.
  for (int i = 0; i < s1->GetNumElements(); ++i) {
    const tcElement* e1 = s1->GetElement(i);
    const tcElement* e2 = s2->FindElementByName(e1->GetName());
    if (!e2) continue;
    for (int k = 0; k < e1->GetNumAttributes(); ++k) {
      const tcAttribute* a1 = e1->GetAttribute(k);
      const tcAttribute* a2 = e2->FindAttributeByName(a1->GetName());
      if (!a2) continue;
      tCompareHelper(page, L"attr", AttrLabel(e1, a1), AttrLabel(e2, a2), false, 0);
      for (int j = 0; j < sets; ++j) {
        const tcStyles* y1 = d1->GetStyleSet(j);
        const tcStyles* y2 = d2->GetStyleSet(j);
        const tcStyle* t1 = y1 ? y1->FindAttributeStyle((int32_t)e1->GetID(), (int32_t)a1->GetID()) : nullptr;
        const tcStyle* t2 = y2 ? y2->FindAttributeStyle((int32_t)e2->GetID(), (int32_t)a2->GetID()) : nullptr;
        // Passing over a set pair with no style on either side also saves its heading row.
        if (!t1 && !t2) continue;
        page += "<tr><td colspan=3 style=\"color:#808080;border-top:1px dotted #808080;\">[" +
                (y1 ? tEscapeHTMLUTF8(y1->GetName()) : std::string("-")) + " : " + (y2 ? tEscapeHTMLUTF8(y2->GetName()) : std::string("-")) +
                "]</td></tr>";
        StylePair(page, t1, t2);
      }
    }
  }
  page += "</table>";
  return page;
}

// A page that was built always holds at least its tables, so an empty one means that a document
// was missing, and no window opens.
void tcMergeDTD::DoCompareDTD(const tcDocument* first, const tcDocument* second) {
  const std::string page = BuildCompareDTD(first, second);
  if (page.empty()) return;
  tHtmlWindows().Popup(tFromUTF8(page), loc::Tr("MERGE_DTD_COMPARE_TITLE"), -1, -1);
}

namespace {

// The target's style sets, each with the source's set of the same name; a
// set the source has and the target lacks is added to the target first.
class tcStyleSetPartners {
 public:
  // Changes the target: sets known only to the source are created in it here. It therefore has to
  // run before the merge steps, whose loops over the target's style sets then include the new
  // ones. The map keeps plain pointers into both documents, so their sets must stay alive as long
  // as this object is in use.
  tcStyleSetPartners(tcDocument* target, const tcDocument* source) {
    for (int i = 0; i < source->GetNumStyleSets(); ++i) {
      const tcStyles* s = source->GetStyleSet(i);
      tcStyles* t = target->FindStyleSet(s->GetName());
      if (!t) {
        // The new set carries only its name here; the styles and orders follow in MergeDTDElements
        // and MergeDTDRelationsAndOrders.
        t = new tcStyles(s->GetName());
        target->AddStyleSet(t);
      }
      // Keyed by the target's set, because the merge steps walk the target's sets and ask for the
      // counterpart.
      m_Partner[t] = s;
    }
  }
  // The source's set of the same name, null when the source has none.
  const tcStyles* Of(const tcStyles* t) const {
    // Null is an ordinary answer, for a set that only the target has. Callers must test for it
    // before reading styles or orders.
    auto it = m_Partner.find(t);
    return it == m_Partner.end() ? nullptr : it->second;
  }

 private:
  std::map<const tcStyles*, const tcStyles*> m_Partner;
};

// Lists by name; a list's items by their text, new ones with IDs of the target.
void MergeDTDLists(tcDTD* dt, const tcDTD* ds) {
  // Has to run before the attributes are merged, since MergeDTDEnsureAttribute looks up the
  // target's list by name.
  kwLog(L"DTDMergeLists");
  for (int i = 0; i < ds->GetNumLists(); ++i) {
    const tcAttrList* ls = ds->GetList(i);
    tcAttrList* lt = dt->FindListByName(ls->GetName());
    // Lists and list items draw their IDs from the same AssignListID of the target; the source's
    // IDs are not carried over.
    if (!lt) lt = dt->AddAttrList(ls->GetName(), dt->AssignListID());
    if (!lt) continue;
    // Only missing texts are added, and nothing is removed or renumbered: a target list of a, b
    // merged with a source list of b, c ends as a, b, c, with a and b keeping their IDs.
    for (const tcListItem& item : ls->GetItems())
      if (lt->FindByText(item.sText) < 0) lt->AddListItem(item.sText, dt->AssignListID());
  }
}

// What a merge could not take over, for the user.
typedef std::vector<std::wstring> tsNotMerged;

// Entities by name: new ones are added, an existing one keeps its value
// (a different value is among what was not merged).

void MergeDTDEntities(tcDTD* dt, const tcDTD* ds, tsNotMerged& notMerged) {
  // The target wins a conflict: if both define an entity with different values, its own value
  // stays and the message names the entity with both values. Equal values pass in silence.
  kwLog(L"DTDMergeEntities");
  for (int i = 0; i < ds->GetNumEntities(); ++i) {
    const tcEntity* es = ds->GetEntity(i);
    const tcEntity* et = dt->FindEntity(es->GetName());
    if (et) {
      if (et->GetValue() != es->GetValue())
        notMerged.push_back(loc::TrFill("MERGE_DTD_ENTITY_KEPT", {es->GetName(), et->GetValue(), es->GetValue()}));
    } else {
      kwLog(L"ADDING ENTITY: (%ls : %ls)", es->GetName().c_str(), es->GetValue().c_str());
      dt->AddEntity(es->GetName(), es->GetValue());
    }
  }
}

// The target's element type of the source's name, added when missing (null
// when it cannot be added).
tcElement* MergeDTDEnsureElement(tcDocument* target, const tcElement* E) {
  // An element type already there is returned unchanged; its text flag, attributes and styles are
  // brought in line by the steps that follow in MergeDTDElements.
  tcElement* T = target->GetDTD()->FindElementByName(E->GetName());
  if (T) return T;
  kwLog(L"INFO:ADD_ELEM:%ls", E->GetName().c_str());
  // Only name, class and flags come from the source. Attributes are added right after, child
  // relations in a later pass.
  return AddElement(target, E->GetName(), E->GetClass(), 0, E->GetFlags(), false, nullptr);
}

// The element type allows text as the source's does; text no longer allowed
// leaves every style set's order.
void MergeDTDAllowText(tcDocument* target, tcElement* T, const tcElement* E) {
  // The one place where the merge can also take something away: if the source does not allow text
  // in this element type, the target stops allowing it too.
  if (T->AllowsPCDATA() == E->AllowsPCDATA()) return;
  // Only the text bit is set or cleared; the target's other flags stay as they are.
  T->SetFlags(E->AllowsPCDATA() ? (T->GetFlags() | ELEMENTFLAG_PCDATA) : (T->GetFlags() & ~ELEMENTFLAG_PCDATA));
  // Without this, the orders would still list text for an element type that can no longer hold
  // any. The opposite case needs nothing here, because MergeDTDOrderItem adds the text item from
  // the source's order.
  if (!T->AllowsPCDATA())
    for (int k = 0; k < target->GetNumStyleSets(); ++k)
      target->GetStyleSet(k)->GetOrder().RemoveElementOrderPCDATA((int32_t)T->GetID());
}

// The target's attribute of the source's name, added when missing with the
// target's list of the same name.
tcAttribute* MergeDTDEnsureAttribute(tcDocument* target, tcElement* T, const tcElement* E, const tcAttribute* A,
                                     tsNotMerged& notMerged) {
  // An attribute the target has already is returned as it is, with its own type, default and list.
  // The source's definition counts only for a new one.
  tcAttribute* B = T->FindAttributeByName(A->GetName());
  if (B) return B;
  kwLog(L"INFO:ADD_ATTR:%ls:%ls", E->GetName().c_str(), A->GetName().c_str());
  B = AddElementAttribute(target, T, A->GetName(), A->GetType(), A->GetDefType(), A->GetDefault().c_str(), 0,
                          A->GetFlags(), true, false);
  // Nothing more to do when the attribute could not be added or uses no list. The caller must be
  // ready for null in the first case.
  if (!B || !A->GetList()) return B;
  // The attribute has to point to the target's own list, not to the one that belongs to the source
  // document. MergeDTDLists has run by now, so the list is normally found; if it is not, the
  // attribute stays without one and the user is told.
  if (tcAttrList* l = target->GetDTD()->FindListByName(A->GetList()->GetName())) {
    kwLog(L"INFO:SETTING_ATTR_LIST:%ls:%ls", A->GetName().c_str(), l->GetName().c_str());
    B->SetList(l);
  } else {
    notMerged.push_back(
        loc::TrFill("MERGE_DTD_LIST_MISSING", {E->GetName(), A->GetName(), A->GetList()->GetName()}));
  }
  return B;
}

// Every target set has a style for the attribute B of T; one whose
// counterpart styles the source's attribute A of E takes that style.
void MergeDTDAttributeStyles(tcDocument* target, const tcStyleSetPartners& partners, const tcElement* T,
                             const tcAttribute* B, const tcElement* E, const tcAttribute* A) {
  // Works in two steps per style set: first make sure that a style exists, then overwrite its
  // formatting where the source has one to offer.
  const int n = target->GetNumStyleSets();
  for (int k = 0; k < n; ++k) {
    tcStyles* set = target->GetStyleSet(k);
    const tcStyles* other = partners.Of(set);
    const wchar_t* otherName = other ? other->GetName().c_str() : L"NULL";
    kwLog(L"STYLESET_ATTR[k=%d/%d]: [%ls <- %ls]", k, n, set->GetName().c_str(), otherName);
    kwLog(L"ATTRIBUTE: [%ls::%ls]", T->GetName().c_str(), B->GetName().c_str());
    tcStyleAttribute* st = set->FindAttributeStyle((int32_t)T->GetID(), (int32_t)B->GetID());
    if (st) {
      kwLog(L"Updating existing attr style: [%ls::%ls] [%ls <- %ls]", T->GetName().c_str(),
            B->GetName().c_str(), set->GetName().c_str(), otherName);
    } else {
      // The style is created with the target's IDs of T and B; E and A serve only to find the
      // source's style.
      st = new tcStyleAttribute((int32_t)T->GetID(), (int32_t)B->GetID());
      set->AddStyle(st);
      kwLog(L"Adding new attr style [%ls::%ls] [%ls <- %ls]", T->GetName().c_str(),
            B->GetName().c_str(), set->GetName().c_str(), otherName);
    }
    // A set that only the target has keeps the style it had, or the plain new one.
    if (!other) continue;
    // If the counterpart has no style for the attribute, the target's formatting is left alone as
    // well.
    if (const tcStyleAttribute* ss = other->FindAttributeStyle((int32_t)E->GetID(), (int32_t)A->GetID())) {
      kwLog(L"Copying attr style [%ls::%ls] [%ls <- %ls]", T->GetName().c_str(), B->GetName().c_str(),
            set->GetName().c_str(), otherName);
      // Replaces what the target's style had: for formatting, unlike for entities and attribute
      // definitions, the source wins.
      st->SetFormattingOf(*ss);
    }
  }
}

// Every target set has a style for T; one whose counterpart styles the
// source's E takes that style.
void MergeDTDElementStyles(tcDocument* target, const tcStyleSetPartners& partners, const tcElement* T,
                           const tcElement* E) {
  // The same two steps as for attribute styles, one level up. Every target set ends with a style
  // for T, whether or not it has a counterpart.
  kwLog(L"DTDMergeSyncStylesElem");
  for (int k = 0; k < target->GetNumStyleSets(); ++k) {
    tcStyles* set = target->GetStyleSet(k);
    const tcStyles* other = partners.Of(set);
    tcStyleElement* st = set->FindElementStyle((int32_t)T->GetID());
    if (st) {
      kwLog(L"(Updating existing elemstyle: %ls)", T->GetName().c_str());
    } else {
      // Created with the target's ID of the element type, which may differ from the source's.
      st = new tcStyleElement((int32_t)T->GetID());
      set->AddStyle(st);
      kwLog(L"(Adding new elemstyle: %ls)", T->GetName().c_str());
    }
    if (!other) continue;
    if (const tcStyleElement* ss = other->FindElementStyle((int32_t)E->GetID())) {
      kwLog(L"Copying elem style [%ls] [%ls <- %ls]", T->GetName().c_str(), set->GetName().c_str(),
            other->GetName().c_str());
      // Assigns through the tcStyle base, so only the shared formatting part is copied. Members
      // that tcStyleElement itself declares keep the values st was created with for T; a full
      // assignment would bring in the source's.
      static_cast<tcStyle&>(*st) = *ss;
    }
  }
}

// The source's element types (but the special ones) with their flags,
// attributes and styles.
void MergeDTDElements(tcDocument* target, const tcDocument* source, const tcStyleSetPartners& partners,
                      tsNotMerged& notMerged) {
  // First of two passes over the source's element types. It leaves out child relations and orders,
  // because a child type may come later in the list than its parent and would not exist in the
  // target yet.
  kwLog(L"DTDMergeSyncElem");
  const tcDTD* ds = source->GetDTD();
  for (int i = 0; i < ds->GetNumElements(); ++i) {
    const tcElement* E = ds->GetElement(i);
    // Special element types are passed over in both passes and in the alignment of the orders, so
    // the target's own stay as they are.
    if (tIsSpecialElementID(E->GetID())) continue;
    tcElement* T = MergeDTDEnsureElement(target, E);
    // An element type that could not be added is skipped here with its attributes and styles; the
    // second pass logs it.
    if (!T) continue;
    MergeDTDAllowText(target, T, E);
    kwLog(L"DTDMergeSyncAttr");
    for (int a = 0; a < E->GetNumAttributes(); ++a) {
      const tcAttribute* A = E->GetAttribute(a);
      // Attribute styles need the target's attribute and its ID, so they are merged only once the
      // attribute is known to exist.
      if (tcAttribute* B = MergeDTDEnsureAttribute(target, T, E, A, notMerged))
        MergeDTDAttributeStyles(target, partners, T, B, E, A);
    }
    MergeDTDElementStyles(target, partners, T, E);
  }
}

// T takes E's child relations whose child type the target has.
void MergeDTDChildRelations(tcDTD* dt, tcElement* T, const tcElement* E, tsNotMerged& notMerged) {
  // Relations are added, never removed or changed: where T already has the child, the target's own
  // constraint and flags stay.
  for (const tcChildRelation& rel : E->GetChildren()) {
    if (!rel.GetElement()) continue;
    tcElement* child = dt->FindElementByName(rel.GetElement()->GetName());
    // The child type exists by now unless it could not be added or is a special one that the
    // target lacks. The relation is then reported with the names of parent and child.
    if (!child) {
      notMerged.push_back(loc::TrFill("MERGE_DTD_CHILD_MISSING", {E->GetName(), rel.GetElement()->GetName()}));
      continue;
    }
    if (!T->HasChild(child)) T->AddChildElement(child, rel.GetConstraint(), rel.GetFlags());
  }
}

// One item of the source's order of E, in T's order of the set, with the
// target's IDs; an item the order has already, or whose child type or
// attribute the target lacks, is left out.
void MergeDTDOrderItem(tcOrder& order, const tcOrderItem* item, const tcDTD* ds, const tcDTD* dt, const tcElement* T,
                       const tcElement* E) {
  // Null when the set has no order for T yet; then nothing can be there twice and the item is
  // added straight away. Since a call adds one item at most, reading this once is enough.
  const tcElementOrderItems* have = order.GetOrderElement((int32_t)T->GetID());
  if (item->GetType() == ORDER_ELEMENT) {
    // Goes from the source's ID to the name and from the name to the target's ID. If "note" is 7
    // in the source and 12 in the target, 12 is what gets checked and added; using 7 would point
    // to some other element type or to none.
    const tcElement* c2 = ds->GetElementByID(static_cast<const tcOrderElement*>(item)->GetElementID());
    const tcElement* c1 = c2 ? dt->FindElementByName(c2->GetName()) : nullptr;
    if (c1 && (!have || have->FindIndexElement((int32_t)c1->GetID()) < 0))
      order.AddElementOrderChild((int32_t)T->GetID(), (int32_t)c1->GetID(), item->IsVisible());
  } else if (item->GetType() == ORDER_ATTRIBUTE) {
    // The same route for an attribute, looked up within E on the source side and within T on the
    // target side.
    const tcAttribute* a2 = E->FindAttributeByID(static_cast<const tcOrderAttribute*>(item)->GetAttributeID());
    const tcAttribute* a1 = a2 ? T->FindAttributeByName(a2->GetName()) : nullptr;
    if (a1 && (!have || have->FindIndexAttribute((int32_t)a1->GetID()) < 0))
      order.AddElementOrderAttribute((int32_t)T->GetID(), (int32_t)a1->GetID(), item->IsVisible());
  } else if (!have || have->FindIndexPCDATA() < 0) {
    // Reached for any item that is neither a child nor an attribute. Text has no ID of its own, so
    // the element type alone identifies it, and it is added once at most.
    order.AddElementOrderPCDATA((int32_t)T->GetID(), item->IsVisible());
  }
}

// Each target set whose counterpart orders E takes the items of that order.
void MergeDTDOutputOrder(tcDocument* target, const tcDocument* source, const tcStyleSetPartners& partners,
                         const tcElement* T, const tcElement* E) {
  // The target's existing items keep their places. Sets without a counterpart are passed over
  // here; they can still gain items later from MergeDTDAlignOrdersWithFirst.
  for (int k = 0; k < target->GetNumStyleSets(); ++k) {
    tcStyles* set = target->GetStyleSet(k);
    const tcStyles* other = partners.Of(set);
    if (!other) continue;
    const tcElementOrderItems* src = other->GetOrder().GetOrderElement((int32_t)E->GetID());
    if (!src) continue;
    // Each source item is checked against the order as it stands after the previous one, since
    // MergeDTDOrderItem reads it afresh.
    for (int o = 0; o < src->GetNumOrderItems(); ++o)
      MergeDTDOrderItem(set->GetOrder(), src->GetOrderItem(o), source->GetDTD(), target->GetDTD(), T, E);
  }
}

// The source's child relations and output orders, element type by type.
void MergeDTDRelationsAndOrders(tcDocument* target, const tcDocument* source, const tcStyleSetPartners& partners,
                                tsNotMerged& notMerged) {
  // Second pass over the source's element types, run once all of them have been through
  // MergeDTDElements, so that a parent can refer to a child type listed after it.
  kwLog(L"DTDMergeSyncChildRelations");
  const tcDTD* ds = source->GetDTD();
  tcDTD* dt = target->GetDTD();
  for (int i = 0; i < ds->GetNumElements(); ++i) {
    const tcElement* E = ds->GetElement(i);
    if (tIsSpecialElementID(E->GetID())) continue;
    tcElement* T = dt->FindElementByName(E->GetName());
    // Happens when AddElement failed in the first pass. It goes to the log only, and the other
    // element types are still merged.
    if (!T) {
      kwLogWarning(L"No element %ls in the target after the merge of the elements", E->GetName().c_str());
      continue;
    }
    MergeDTDChildRelations(dt, T, E, notMerged);
    MergeDTDOutputOrder(target, source, partners, T, E);
  }
}

// The first set's order of an element type carried into another set that
// orders it: the items it lacks are appended.
void MergeDTDAlignOrder(tcOrder& order, int32_t elementID, const tcElementOrderItems* ref) {
  // A set that has no order for this element type is left without one; only existing orders are
  // completed.
  const tcElementOrderItems* have = order.GetOrderElement(elementID);
  if (!have) return;
  // Missing items go to the end, and nothing is moved: with a first order of title, text, note and
  // a set that has only note, the set ends as note, title, text. Both orders belong to the same
  // document, so the IDs can be used as they are.
  for (int o = 0; o < ref->GetNumOrderItems(); ++o) {
    const tcOrderItem* item = ref->GetOrderItem(o);
    // Read again for every item, because an item added in the round before has changed the order.
    have = order.GetOrderElement(elementID);
    if (item->GetType() == ORDER_ELEMENT) {
      const int32_t id = static_cast<const tcOrderElement*>(item)->GetElementID();
      if (have->FindIndexElement(id) < 0) order.AddElementOrderChild(elementID, id, item->IsVisible());
    } else if (item->GetType() == ORDER_ATTRIBUTE) {
      const int32_t id = static_cast<const tcOrderAttribute*>(item)->GetAttributeID();
      if (have->FindIndexAttribute(id) < 0) order.AddElementOrderAttribute(elementID, id, item->IsVisible());
    } else if (have->FindIndexPCDATA() < 0) {
      order.AddElementOrderPCDATA(elementID, item->IsVisible());
    }
  }
}

// The other sets' orders take what the first set's order has.
void MergeDTDAlignOrdersWithFirst(tcDocument* target) {
  // With one set or none there is nothing to align.
  if (target->GetNumStyleSets() <= 1) return;
  const tcDTD* dt = target->GetDTD();
  // Serves as the model and is only read; the loop over the sets starts at 1. The source's orders
  // must have been merged before, so that the items they gave the first set are passed on too.
  const tcOrder& ref = target->GetStyleSet(0)->GetOrder();
  // Walks the target's structure, so element types the source does not know are aligned as well.
  for (int i = 0; i < dt->GetNumElements(); ++i) {
    const tcElement* e = dt->GetElement(i);
    if (tIsSpecialElementID(e->GetID())) continue;
    const tcElementOrderItems* r = ref.GetOrderElement((int32_t)e->GetID());
    if (!r) continue;
    for (int k = 1; k < target->GetNumStyleSets(); ++k)
      MergeDTDAlignOrder(target->GetStyleSet(k)->GetOrder(), (int32_t)e->GetID(), r);
  }
}

// The other sets that have a counterpart take the first set's styles they lack.
void MergeDTDAlignStylesWithFirst(tcDocument* target, const tcStyleSetPartners& partners) {
  // MergeDTDElements has given the sets styles for the source's element types and attributes. This
  // step fills in styles for those that only the target has, which matters most for sets just
  // created from the source.
  if (target->GetNumStyleSets() <= 1) return;
  const tcStyles* first = target->GetStyleSet(0);
  for (int k = 1; k < target->GetNumStyleSets(); ++k) {
    tcStyles* set = target->GetStyleSet(k);
    // Sets that exist only in the target are left out, so the merge does not add these styles to
    // them.
    if (!partners.Of(set)) continue;
    for (int s = 0; s < first->GetNumStyles(); ++s) {
      const tcStyle* st = first->GetStyle(s);
      // The kind of style decides how it is looked up: by element ID, or by element and attribute
      // ID. A style of any other kind is passed over.
      if (const tcStyleElement* se = dynamic_cast<const tcStyleElement*>(st)) {
        // A clone is added, so the two sets do not share one style object. The IDs fit as they
        // are, both sets being the target's.
        if (!set->FindElementStyle(se->GetElementID())) set->AddStyle(se->Clone());
      } else if (const tcStyleAttribute* sa = dynamic_cast<const tcStyleAttribute*>(st)) {
        if (!set->FindAttributeStyle(sa->GetElementID(), sa->GetAttributeID())) set->AddStyle(sa->Clone());
      }
    }
  }
}

}  // namespace

// Returns false only when nothing was changed: a missing document, no right to change the
// structure, or no lock on the target. A merge with some parts left out still returns true, and
// the message lists them.
bool tcMergeDTD::DoMergeDTD(tcDocument* target, tcDocument* source) {
  tcDebugInfo scope("tcMergeDTD::DoMergeDTD");
  kwLog(L"tcMergeDTD::DoMergeDTD");
  if (!target || !source) {
    kwLogWarning(L"Need two documents");
    return false;
  }
  if (!tUserHasPrivilege(PRIV_STRUCTURE, target)) {
    m_Messages.Message(teReportSeverity::Warning, loc::Tr("MERGE_DTD_NO_RIGHT"));
    return false;
  }
  // Right and lock are both settled before the first change. Even the construction of the partners
  // below can already add style sets to the target.
  if (!tRequestDocumentLock(tDocumentIO(target))) return false;
  const tcStyleSetPartners partners(target, source);
  // The order of the steps carries dependencies: lists before the attributes that use them,
  // element types before the relations and orders that name them, and both alignments last, so
  // that they pass on what the first style set received.
  MergeDTDLists(target->GetDTD(), source->GetDTD());
  tsNotMerged notMerged;
  MergeDTDEntities(target->GetDTD(), source->GetDTD(), notMerged);
  MergeDTDElements(target, source, partners, notMerged);
  MergeDTDRelationsAndOrders(target, source, partners, notMerged);
  MergeDTDAlignOrdersWithFirst(target);
  MergeDTDAlignStylesWithFirst(target, partners);
  // From here on the target counts as changed, even if the source had nothing new for it. The two
  // notifications follow once structure and styles are complete, so whoever reacts to them does
  // not meet a half-merged state.
  target->SetDirty(true);
  tDTDStructureHasChanged(target, true, target->GetDTD());
  tStyleSetsChanged(target, true, true);
  if (!notMerged.empty()) {
    std::wstring text = loc::Tr("MERGE_DTD_NOT_ALL");
    for (const std::wstring& n : notMerged) text += L"\n" + n;
    m_Messages.Message(teReportSeverity::Warning, text);
  }
  return true;
}

namespace {

// The rights a user merged in holds in the target: the privileges it lacks
// in the source, and its field rights on the target's fields of the same
// element and attribute names (the IDs of the two structures differ). A
// field right on a field the target lacks has nothing to govern here; each
// one is added to dropped for the user to be told ("MERGE_USERS_RIGHT_DROPPED"),
// since a structure merge that adds the field later leaves it unrestricted.
void MergeUserRights(tcUser& to, const tcUser& from, const tcDTD* target, const tcDTD* source,
                     std::vector<std::wstring>& dropped) {
  // The permissions text carries no field IDs of its own to translate here, so it is taken over
  // whole; the field rights need the loop below.
  to.SetPermissionsText(from.GetPermissionsText());
  // Clears first, so that only rights translated from the source remain. If either structure is
  // missing, the user ends with no field rights.
  to.ClearAttrPrivileges();
  if (!target || !source) return;
  // Each right is stored by element and attribute ID. The IDs lead to the names in the source's
  // structure, and the names to the IDs in the target's: a right on element 4, attribute 9 may end
  // up on element 6, attribute 2 if that is where the same names are.
  for (const auto& [elementID, attributeID, rights] : from.GetFieldRights()) {
    const tcElement* se = source->GetElementByID(elementID);
    const tcAttribute* sa = se ? se->FindAttributeByID(attributeID) : nullptr;
    if (!sa) continue;  // a right left behind by a deleted field governs nothing there either
    const tcElement* te = target->FindElementByName(se->GetName());
    const tcAttribute* ta = te ? te->FindAttributeByName(sa->GetName()) : nullptr;
    if (ta)
      to.SetAttrPrivileges(te->GetID(), ta->GetID(), rights);
    else
      dropped.push_back(loc::TrFill("MERGE_USERS_RIGHT_DROPPED", {from.GetName(), se->GetName(), sa->GetName()}));
  }
}

// Joins with a comma and a space, none before the first name: a, b, c. An empty list gives an
// empty text.
std::wstring JoinedNames(const std::vector<std::wstring>& names) {
  std::wstring out;
  for (const std::wstring& n : names) out += (out.empty() ? L"" : L", ") + n;
  return out;
}

}  // namespace

// Returns -1 when a document is missing or the right to manage users is lacking, 0 when there was
// nothing to merge, and otherwise the number of users added or updated. With one new, one known
// and one deleted user in the source the result is 2, and the message is a warning because of the
// deleted one.
int tcMergeDTD::DoMergeUsers(tcDocument* target, const tcDocument* source) {
  tcDebugInfo scope("MergeUsers");
  kwLog(L"Merge users");
  if (!target || !source) return -1;
  if (!tUserHasPrivilege(PRIV_USERMANAGEMENT, target)) {
    m_Messages.Message(teReportSeverity::Warning, loc::Tr("MERGE_USERS_NO_RIGHT"));
    return -1;
  }
  tcUserManager* to = target->GetUserManager();
  const tcUserManager* from = source->GetUserManager();
  // A source without users ends here, before the target is marked as changed and without a
  // message.
  if (!to || !from || from->GetNumUsers() < 1) return 0;
  int merged = 0;
  std::vector<std::wstring> added, updated, kept, deleted, dropped;
  for (int i = 0; i < from->GetNumUsers(); ++i) {
    const tcUser* su = from->GetUser(i);
    if (!su) continue;
    // A deleted user is kept in the source only for its history.
    if (su->IsDeleted()) {
      deleted.push_back(su->GetName());
      continue;
    }
    // Set only once a user that is not deleted comes up, so a source holding nothing but deleted
    // users leaves the target unmarked.
    target->SetDirty(true);
    target->m_cUsersChanged = 1;
    // Users are matched by name; their IDs may differ between the documents.
    tcUser* tu = to->FindUserByName(su->GetName());
    if (tu) {
      // A user the target knows keeps the rights it has here.
      tu->SetFullName(su->GetFullName());
      tu->SetNotes(su->GetNotes());
      // A source hash no password could match leaves the password here as
      // it is; the administrator is told, unless the two already agree.
      const std::string& hash = su->GetPasswordHashed();
      // SetPasswordHashed reports whether it took the hash. The user appears in the kept list only
      // if the hash was refused and also differs from the one here, and is listed as updated in
      // either case, since full name and notes were taken over.
      if (!tu->SetPasswordHashed(hash) && tu->GetPasswordHashed() != hash) kept.push_back(su->GetName());
      updated.push_back(su->GetName());
    } else {
      kwLog(L"Adding user: %ls", su->GetName().c_str());
      // The stored form: a source user whose hash no password matches is
      // added with none either, never with the empty password.
      const std::string& hash = su->GetPasswordHashed();
      // The new user gets the target's next ID, not the one it had in the source.
      tu = to->AddUserLoad(to->GetNextID(), su->GetName(), tIsValidPasswordHash(hash) ? hash : std::string());
      if (!tu) continue;
      tu->SetFullName(su->GetFullName());
      tu->SetNotes(su->GetNotes());
      MergeUserRights(*tu, *su, target->GetDTD(), source->GetDTD(), dropped);
      // Fired after the names, notes and rights are filled in, so that listeners see the finished
      // user. Updated users do not trigger it.
      Evt_UserAdded.Trigger(to, tu);
      added.push_back(su->GetName());
    }
    ++merged;
  }
  // The administrator is told what the merge did to the accounts, and
  // warned of what it left out.
  std::wstring text;
  // Adds a line only for a list that has names, so a message about added users alone does not
  // carry empty headings for the rest.
  const auto line = [&text](const char* key, const std::vector<std::wstring>& names) {
    if (!names.empty()) text += L"\n" + loc::TrFill(key, {JoinedNames(names)});
  };
  line("MERGE_USERS_ADDED", added);
  line("MERGE_USERS_UPDATED", updated);
  line("MERGE_USERS_PASSWORD_KEPT", kept);
  line("MERGE_USERS_DELETED_LEFT_OUT", deleted);
  // These entries are complete sentences already, made in MergeUserRights, so each becomes a line
  // of its own without joining.
  for (const std::wstring& d : dropped) text += L"\n" + d;
  // An empty text means that no user was added, updated or left out for deletion, and no message
  // is shown. Any password kept, deleted user or dropped right raises the message from information
  // to a warning.
  if (!text.empty())
    m_Messages.Message(kept.empty() && deleted.empty() && dropped.empty() ? teReportSeverity::Info : teReportSeverity::Warning,
                       loc::Tr("MERGE_USERS_DONE") + text);
  return merged;
}
