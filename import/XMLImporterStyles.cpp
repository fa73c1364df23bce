// The own XML format: style sets, output order, styles and numbering levels.
#include <cwchar>

#include "fendcore/loc/Localisation.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/styles/Styles.h"
#include "import/XMLImporter.h"

// Builds style sets from the elements of the style set block as they arrive. Each handler leaves a
// current object for the next: StartStyleSet the set, StartOrder its order, StartOrderElement the
// element that order items belong to, and StartStyle the attribute style that numbering levels
// join. The elements must therefore come in that nesting, and one without its predecessor is
// reported and skipped. An order element with an unknown name is graver and abandons the parse.
XERCES_CPP_NAMESPACE_USE

namespace {

// Turns backslash-n and backslash-t into a line feed and a tab in one pass. Any other backslash is
// copied as it is, also one at the very end, which the length test keeps from reading past the
// text.
std::wstring Unbackslash(const std::wstring& s) {
  std::wstring out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == L'\\' && i + 1 < s.size() && (s[i + 1] == L'n' || s[i + 1] == L't')) {
      out += s[i + 1] == L'n' ? L'\n' : L'\t';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Numbers of one "style" element: a value that does not parse takes the
// last one of its kind parsed before it, or -1.
struct tsStyleNumbers {
  // Integers and reals are remembered apart. After bold="1", an italic="x" also yields 1, while a
  // bad font size before any good real yields -1.
  int32_t lastInt = -1;
  double lastReal = -1.0;
  int32_t Int(const std::wstring& s) {
    int64_t v = 0;
    // A number outside int32_t counts as one that does not parse.
    if (tXMLParseInt(s, v) && v >= INT32_MIN && v <= INT32_MAX) lastInt = (int32_t)v;
    return lastInt;
  }
  float Real(const std::wstring& s) {
    // wcstod stops at once on an empty text, where *end is already 0, so without this test an
    // empty value would pass for 0.
    if (!s.empty()) {
      wchar_t* end = nullptr;
      const double v = wcstod(s.c_str(), &end);
      // The whole text must be a number: "12pt" leaves "pt" unread and keeps the last value.
      if (end && *end == 0) lastReal = v;
    }
    return (float)lastReal;
  }
};

// Splits the name into a property and a side given by its last letter, a capital: "widthT" sets
// fWidth of BorderT. Returns false if either half is unknown.
bool SetBorderProperty(tcStyle& st, const std::wstring& name, const std::wstring& value, tsStyleNumbers& num) {
  static const wchar_t* const kPrefixes[] = {L"style", L"padding", L"width", L"colour"};
  static const wchar_t kSides[] = {L'T', L'B', L'L', L'R'};
  if (name.size() < 2) return false;
  const wchar_t side = name.back();
  tcBorder* b = nullptr;
  // The order of the sides in kSides must match the order of the borders in this choice.
  for (int i = 0; i < 4; ++i)
    if (side == kSides[i]) b = i == 0 ? &st.BorderT : i == 1 ? &st.BorderB : i == 2 ? &st.BorderL : &st.BorderR;
  if (!b) return false;
  const std::wstring prefix = name.substr(0, name.size() - 1);
  if (prefix == kPrefixes[0])
    b->nStyle = num.Int(value);
  else if (prefix == kPrefixes[1])
    b->fPadding = num.Real(value);
  else if (prefix == kPrefixes[2])
    b->fWidth = num.Real(value);
  else if (prefix == kPrefixes[3])
    b->sColour = value;
  else
    return false;
  return true;
}

// backslashed: a file that wrote the style texts' line feeds and tabs as
// backslash-n and -t (one without the "PlainStyleTexts" mark).
void SetStyleProperty(tcStyle& st, const std::wstring& name, const std::wstring& value, tsStyleNumbers& num,
                      bool backslashed) {
  if (name == L"style") {
    st.SetStyleFromCSVString(backslashed ? Unbackslash(value) : value);
    return;
  }
  if (name == L"luaModifier") {
    st.SetLuaModifier(backslashed ? Unbackslash(value) : value);
    return;
  }
  struct tsText {
    const wchar_t* name;
    std::wstring tcStyle::*member;
  };
  // Pairs an attribute name with the member it fills, so a further plain text property needs just
  // a row here.
  static const tsText kTexts[] = {{L"font", &tcStyle::sFont},       {L"colourf", &tcStyle::sColourF},
                                  {L"colourb", &tcStyle::sColourB}, {L"beforei", &tcStyle::sBeforeI},
                                  {L"afteri", &tcStyle::sAfterI},   {L"beforeo", &tcStyle::sBeforeO},
                                  {L"aftero", &tcStyle::sAfterO},   {L"beforeg", &tcStyle::sBeforeG},
                                  {L"afterg", &tcStyle::sAfterG},   {L"between", &tcStyle::sBetween}};
  for (const tsText& t : kTexts)
    if (name == t.name) {
      st.*(t.member) = value;
      return;
    }
  struct tsInt {
    const wchar_t* name;
    int32_t tcStyle::*member;
  };
  static const tsInt kInts[] = {{L"bold", &tcStyle::nB},        {L"italic", &tcStyle::nI},
                                {L"underline", &tcStyle::nU},   {L"superscript", &tcStyle::nSup},
                                {L"subscript", &tcStyle::nSub}, {L"smallcaps", &tcStyle::nSC},
                                {L"caps", &tcStyle::nC}};
  for (const tsInt& t : kInts)
    if (name == t.name) {
      st.*(t.member) = num.Int(value);
      return;
    }
  struct tsReal {
    const wchar_t* name;
    float tcStyle::*member;
  };
  // The names in the file and the members differ: "firstline" fills fIndent, while "indent" fills
  // fIndentNested.
  static const tsReal kReals[] = {{L"fontsize", &tcStyle::fSize},       {L"firstline", &tcStyle::fIndent},
                                  {L"indent", &tcStyle::fIndentNested}, {L"beforet", &tcStyle::fIndentL},
                                  {L"aftert", &tcStyle::fIndentR},      {L"abovep", &tcStyle::fSpaceA},
                                  {L"belowp", &tcStyle::fSpaceB}};
  for (const tsReal& t : kReals)
    if (name == t.name) {
      st.*(t.member) = num.Real(value);
      return;
    }
  if (name == L"paragraph") {
    st.bParagraph = num.Int(value) != 0;
    return;
  }
  // The result is not used, so a property that no step knows is dropped without a report.
  SetBorderProperty(st, name, value, num);
}

}  // namespace

void tcXMLImporter::StartStyleSet(const Attributes& attrs) {
  // Set even if the style set turns out to have no name. The current set is then null, and the
  // handlers of the elements inside check for that.
  m_bInStyleSetBlock = true;
  tXMLAttrList all;
  ReadAttributes(attrs, all);
  const std::wstring* name = FindAttr(all, L"name");
  if (!name) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_OWN_STYLESET_INVALID_NAME"));
    m_pCurrentStyleSet = nullptr;
    return;
  }
  // The style set a new document started with gives way to the file's
  // style sets (once: later sets are appended).
  if (m_bNewDocument && !m_bDefaultStyleSetReplaced) {
    // Marked before the deletion and independent of it, so a second style set of the file can't
    // remove the first one.
    m_bDefaultStyleSetReplaced = true;
    if (m_pDoc->GetNumStyleSets() > 0) m_pDoc->DeleteStyleSet(0);
  }
  tcStyles* set = new tcStyles(*name);
  set->SetDTD(m_pDoc->GetDTD());
  m_pDoc->AddStyleSet(set);
  m_pCurrentStyleSet = set;
}

// Hands each element to its handler with its attributes already read; names not listed here are
// ignored.
void tcXMLImporter::StartStyleSetBlockElement(const std::wstring& name, const Attributes& attrs) {
  tXMLAttrList all;
  ReadAttributes(attrs, all);
  if (name == L"order")
    StartOrder();
  else if (name == L"order_element")
    StartOrderElement(all);
  else if (name == L"order_item")
    StartOrderItem(all);
  else if (name == L"style")
    StartStyle(all);
  else if (name == L"style_autonumber")
    StartStyleAutoNumber(all);
}

void tcXMLImporter::StartOrder() {
  if (m_pCurrentStyleSet)
    m_pCurrentOrder = &m_pCurrentStyleSet->GetOrder();
  else
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_OWN_ORDER_NO_STYLESET"));
}

void tcXMLImporter::StartOrderElement(const tXMLAttrList& all) {
  if (!m_pCurrentOrder) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_OWN_ORDER_ELEMENT_NO_ORDER"));
    return;
  }
  const std::wstring* en = FindAttr(all, L"elementname");
  if (!en) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_OWN_ORDER_ELEMENT_NO_NAME"));
    return;
  }
  m_pCurrentOrderElement = m_pDoc->GetDTD()->FindElementByName(*en);
  if (!m_pCurrentOrderElement) {
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_OWN_ORDER_ELEMENT_NOT_FOUND", {*en}));
    // The order items that follow would have no element to belong to, so reading does not go on.
    AbandonParse();
  }
}

void tcXMLImporter::StartOrderItem(const tXMLAttrList& all) {
  if (!m_pCurrentOrderElement) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_OWN_ORDER_ITEM_NO_ELEMENT"));
    return;
  }
  const std::wstring* type = FindAttr(all, L"type");
  const std::wstring* nm = FindAttr(all, L"name");
  const std::wstring* vis = FindAttr(all, L"visible");
  // All three attributes are needed, so they are checked together before anything is changed.
  if (!RequireAll({{type, "IMPORT_OWN_ORDER_ITEM_NO_TYPE"},
                   {nm, "IMPORT_OWN_ORDER_ITEM_NO_NAME"},
                   {vis, "IMPORT_OWN_ORDER_ITEM_NO_VISIBLE"}}))
    return;
  const bool visible = tXMLStringToBool(*vis);
  // An item read after a nameless style set has no order to join.
  if (!m_pCurrentStyleSet) return;
  tcOrder& order = m_pCurrentStyleSet->GetOrder();
  const int32_t eid = (int32_t)m_pCurrentOrderElement->GetID();
  if (*type == L"element") {
    // The null node makes this a declaration: a child element or relation that is missing gets
    // added to the structure. EnsureElement enters a new relation in the orders as visible, so the
    // visibility from the file has to be passed after it.
    if (tcElement* child = EnsureElement(*nm, m_pCurrentOrderElement, nullptr, CHILD_ZEROORMORE))
      order.AddElementOrderChild(eid, (int32_t)child->GetID(), visible);
  } else if (*type == L"attribute") {
    if (tcAttribute* a = EnsureAttribute(FileAttributeName(*nm), m_pCurrentOrderElement)) {
      // Taken out first and then added, so that the attribute's place and visibility come from
      // this item and not from an earlier entry.
      order.RemoveAttributeCompletely(eid, (int32_t)a->GetID());
      order.AddElementOrderAttribute(eid, (int32_t)a->GetID(), visible);
    }
  } else if (*type == L"pcdata") {
    // Text in the output order implies that the element may hold text, so the structure is brought
    // in line.
    m_pCurrentOrderElement->EnableFlags(ELEMENTFLAG_PCDATA);
    order.AddElementOrderPCDATA(eid, visible);
  } else {
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_OWN_ORDER_ITEM_INVALID_TYPE", {*type}));
  }
}

// A style: its type, element name and attribute name first, in that
// order, then its properties.
void tcXMLImporter::StartStyle(const tXMLAttrList& all) {
  if (!m_pCurrentStyleSet) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_OWN_STYLE_NO_STYLESET"));
    return;
  }
  if (all.empty() || all[0].first != L"type") {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_OWN_STYLE_TYPE_NOT_FIRST"));
    return;
  }
  const std::wstring& type = all[0].second;
  if (type != L"element" && type != L"attribute") {
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_OWN_STYLE_INVALID_TYPE", {type}));
    return;
  }
  if (all.size() < 2 || all[1].first != L"elementname") {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_OWN_STYLE_ELEMENT_NOT_SECOND"));
    return;
  }
  tcElement* e = m_pDoc->GetDTD()->FindElementByName(all[1].second);
  if (!e) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_OWN_STYLE_INVALID_ELEMENT"));
    return;
  }
  if (all.size() < 3 || all[2].first != L"attributename") {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_OWN_STYLE_ATTRIBUTE_NOT_THIRD"));
    return;
  }
  tcStyle* style = nullptr;
  if (type == L"element") {
    tcStyleElement* se = m_pCurrentStyleSet->FindElementStyleByName(e->GetName());
    // A style the set already has is reused, so properties that the file does not mention keep
    // their values.
    if (!se) {
      se = new tcStyleElement((int32_t)e->GetID());
      if (!m_pCurrentStyleSet->AddStyle(se)) return;
    }
    style = se;
  } else {
    const std::wstring attrName = FileAttributeName(all[2].second);
    // A style does not bring a new attribute into the structure: one the element lacks is
    // reported, and the style is left out.
    if (!e->FindAttributeByName(attrName)) {
      AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_OWN_STYLE_INVALID_ATTRIBUTE"));
      return;
    }
    tcAttribute* a = EnsureAttribute(attrName, e);
    tcStyleAttribute* sa = m_pCurrentStyleSet->FindAttributeStyleByName(e->GetName(), a->GetName());
    if (!sa) {
      sa = new tcStyleAttribute((int32_t)e->GetID(), (int32_t)a->GetID());
      if (!m_pCurrentStyleSet->AddStyle(sa)) return;
      // The "style_autonumber" elements that follow append their levels to this style.
      m_pNumberingStyle = sa;
    }
    style = sa;
  }
  // One object for the whole element, since a bad number falls back on an earlier property of the
  // same style but not on one of another style.
  tsStyleNumbers num;
  // Starts behind the three identifying attributes.
  for (size_t i = 3; i < all.size(); ++i) SetStyleProperty(*style, all[i].first, all[i].second, num, !m_bPlainStyleTexts);
}

// Adds one numbering level. All values are checked before the level is made, so a level that is
// refused leaves the style as it was.
void tcXMLImporter::StartStyleAutoNumber(const tXMLAttrList& all) {
  const std::wstring* type = FindAttr(all, L"type");
  const std::wstring* always = FindAttr(all, L"always");
  const std::wstring* breadth = FindAttr(all, L"breadth");
  const std::wstring* depth = FindAttr(all, L"depth");
  int64_t scheme = 0;
  // The range test makes the later cast to teAutoNumberStyle valid: schemes run from 0 to
  // AUTONUMBER_MAX - 1.
  if (!type || !tXMLParseInt(*type, scheme) || scheme < 0 || scheme >= AUTONUMBER_MAX) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_OWN_AUTONUMBER_INVALID_TYPE"));
    return;
  }
  if (!RequireAll({{always, "IMPORT_OWN_AUTONUMBER_INVALID_ALWAYS"},
                   {breadth, "IMPORT_OWN_AUTONUMBER_INVALID_BREADTH"},
                   {depth, "IMPORT_OWN_AUTONUMBER_INVALID_DEPTH"}}))
    return;
  // A level before any attribute style of this import has no style to join.
  if (!m_pNumberingStyle) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_OWN_AUTONUMBER_NO_STYLE"));
    return;
  }
  tcAutoNumber n;
  n.eStyle = (teAutoNumberStyle)scheme;
  n.bAlways = tXMLStringToBool(*always);
  n.bBreadth = tXMLStringToBool(*breadth);
  n.bDepth = tXMLStringToBool(*depth);
  // Levels are appended, so their order in the file is their order in the style.
  m_pNumberingStyle->aAutoNumber.push_back(n);
}
