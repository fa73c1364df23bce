/*
 * Fills the document's style sets from five tables, one table after the other and one row at a
 * time. Load fixes the order: the sets come first because rows of the other tables look up their
 * set by its position, and styles come before the numbering rules that attach to them. ReadAll
 * hands each row to a member function, which returns true even for a row it leaves out and false
 * to fail the whole load. Elements, attributes and lists are looked up in the document's DTD, so
 * that has to be filled before Load runs. A lost connection goes through Lost, which decides
 * between starting over and giving up.
 */
#include "storage/StylesLoader.h"

#include "fendcore/events/Events.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "storage/ODBCRunner.h"
#include "storage/ODBCTables.h"
#include "storage/ODBCUsers.h"
#include "storage/ReadAhead.h"
#include "storage/SchemaVersion.h"

namespace {

// The 42 property columns of the older styles layout, from column 3 on.
void ReadStyleColumns(const tcDbTable& t, tcStyle& s) {
  auto text = [&](int c) { return t.GetString(c).ToStdWstring(); };
  s.sFont = text(3);
  s.fSize = t.GetReal(4);
  s.nB = t.GetInt(5);
  s.nI = t.GetInt(6);
  s.nU = t.GetInt(7);
  s.nSup = t.GetInt(8);
  s.nSub = t.GetInt(9);
  s.nC = t.GetInt(10);
  s.nSC = t.GetInt(11);
  s.sColourF = text(12);
  s.sColourB = text(13);
  s.sBeforeI = text(14);
  s.sAfterI = text(15);
  s.sBeforeO = text(16);
  s.sAfterO = text(17);
  s.sBeforeG = text(18);
  s.sAfterG = text(19);
  s.sBetween = text(20);
  s.bParagraph = t.GetInt(21) != 0;
  s.eAlignment = static_cast<teAlignment>(t.GetInt(22));
  s.fIndentNested = t.GetReal(23);
  s.fIndent = t.GetReal(24);
  s.fIndentL = t.GetReal(25);
  s.fIndentR = t.GetReal(26);
  s.fSpaceA = t.GetReal(27);
  s.fSpaceB = t.GetReal(28);
  tcBorder* borders[] = {&s.BorderT, &s.BorderB, &s.BorderL, &s.BorderR};
  // Four columns per border: width, colour, style, padding. The top border (i = 0) starts at
  // column 29 and the right one (i = 3) at 29 + 12 = 41, ending at 44. The array order T, B, L, R
  // has to match the order InsertOldStyle writes.
  for (int i = 0; i < 4; ++i) {
    const int c = 29 + 4 * i;
    borders[i]->fWidth = t.GetReal(c);
    borders[i]->sColour = text(c + 1);
    borders[i]->nStyle = t.GetInt(c + 2);
    borders[i]->fPadding = t.GetReal(c + 3);
  }
}

}  // namespace

tcStylesLoader::tcStylesLoader(tcIO& io, tcODBCTables& tables, tcODBCRunner& runner, tcReadAhead& readAhead,
                               bool allowReconnect)
    : m_IO(io),
      m_Tables(tables),
      m_Runner(runner),
      m_ReadAhead(readAhead),
      m_pDoc(io.GetDoc()),
      m_bAllowReconnect(allowReconnect),
      m_bTextLayout(tSchemaUsesCurrentLayouts(tables.Version())) {}

bool tcStylesLoader::Load() {
  for (;;) {
    teRead result = ReadAll(tcODBCTables::T_STYLESETS, m_Tables.Q("id"), &tcStylesLoader::StyleSet);
    // Added before the styles are read, so style rows of set 0 find a set even when the table of
    // sets was empty.
    if (result == READ_DONE && m_pDoc->GetNumStyleSets() == 0) m_pDoc->AddStyleSet(new tcStyles(L"Default styles"));
    if (result == READ_DONE) result = ReadAll(tcODBCTables::T_STYLES, "", &tcStylesLoader::Style);
    if (result == READ_DONE) result = ReadAll(tcODBCTables::T_STYLESORDER, m_Tables.Q("sortorder"), &tcStylesLoader::Order);
    if (result == READ_DONE) result = ReadAll(tcODBCTables::T_STYLESMASKS, "", &tcStylesLoader::Mask);
    if (result == READ_DONE) result = ReadAll(tcODBCTables::T_STYLESAUTONUMBER, "", &tcStylesLoader::Numbering);
    // Only READ_AGAIN loops. The sets are dropped first because the handlers append, and a second
    // pass over a half-filled document would double the sets and shift their positions.
    if (result != READ_AGAIN) return result == READ_DONE;
    while (m_pDoc->GetNumStyleSets() > 0) m_pDoc->DeleteStyleSet(0);
  }
}

tcStylesLoader::teRead tcStylesLoader::Lost() {
  if (!m_bAllowReconnect) return READ_FAILED;
  return m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED ? READ_AGAIN : READ_FAILED;
}

tcStylesLoader::teRead tcStylesLoader::ReadAll(int table, const wxString& orderBy,
                                               bool (tcStylesLoader::*row)(const tcDbTable&)) {
  // Fetched on each call and not kept, since a reconnect can put new table objects in place.
  tcDbTable* t = m_Tables.At(table);
  const tcDb* db = t->GetDb();
  if (!t->StartRead(orderBy, "")) return db->IsConnectionLost() ? Lost() : READ_FAILED;
  // GetRow also ends the loop when the connection breaks, which is why the connection is checked
  // again after it: otherwise a cut-off table would pass for a complete one.
  while (t->GetRow())
    if (!(this->*row)(*t)) {
      t->EndRead(true);
      return READ_FAILED;
    }
  return db->IsConnectionLost() ? Lost() : READ_DONE;
}

// The id in column 0 is not read. Later tables find a set by position, which agrees with the id
// because the rows come in id order and WriteStyleSet numbers the sets from 0 without gaps.
bool tcStylesLoader::StyleSet(const tcDbTable& t) {
  tcStyles* set = new tcStyles(t.GetString(1).ToStdWstring());
  m_pDoc->AddStyleSet(set);
  if (m_ReadAhead.IsReading())
    m_ReadAhead.KeepStyleSet(set);
  else
    Evt_StyleSetAdded.Trigger(&m_IO.Face(), set);
  return true;
}

bool tcStylesLoader::Style(const tcDbTable& t) {
  tcStyles* set = m_pDoc->GetStyleSet(t.GetInt(2));
  const int32_t elementID = t.GetInt(0), attrID = t.GetInt(1);
  tcElement* element = m_pDoc->GetDTD()->GetElementByID(static_cast<uint32_t>(elementID));
  // An attribute id of 0 marks the style of the element itself, so only other values are checked
  // against the element's attributes.
  if (!set || !element || (attrID != 0 && !element->FindAttributeByID(static_cast<uint32_t>(attrID)))) return true;
  tcStyle* style = attrID ? static_cast<tcStyle*>(set->FindAttributeStyle(elementID, attrID))
                          : static_cast<tcStyle*>(set->FindElementStyle(elementID));
  // A style the set already has is filled in place; a new one is made only when the lookup finds
  // none.
  if (!style) {
    style = attrID ? static_cast<tcStyle*>(new tcStyleAttribute(elementID, attrID))
                   : static_cast<tcStyle*>(new tcStyleElement(elementID));
    if (!set->AddStyle(style)) return true;
  }
  if (!m_bTextLayout)
    ReadStyleColumns(t, *style);
  else if (!style->SetStyleFromCSVString(t.GetString(3).ToStdWstring()))
    m_IO.AddLoadProblem(teReportSeverity::Error,
                        loc::TrFill("DATABASE_STYLE_NOT_READ", {element->GetName(), set->GetName()}));
  return true;
}

// Column 3 holds an element id or an attribute id, depending on the type in column 2, and is not
// used for ORDER_PCDATA. Rows arrive sorted by sortorder, so the items are added in their stored
// sequence.
bool tcStylesLoader::Order(const tcDbTable& t) {
  tcDTD* dtd = m_pDoc->GetDTD();
  tcStyles* set = m_pDoc->GetStyleSet(t.GetInt(0));
  tcElement* element = dtd->GetElementByID(static_cast<uint32_t>(t.GetInt(1)));
  if (!set || !element) return true;
  const int32_t elementID = static_cast<int32_t>(element->GetID()), item = t.GetInt(3);
  const bool visible = t.GetInt(4) != 0;
  switch (t.GetInt(2)) {
    case ORDER_ELEMENT:
      if (dtd->GetElementByID(static_cast<uint32_t>(item))) set->GetOrder().AddElementOrderChild(elementID, item, visible);
      break;
    case ORDER_ATTRIBUTE:
      if (element->FindAttributeByID(static_cast<uint32_t>(item)))
        set->GetOrder().AddElementOrderAttribute(elementID, item, visible);
      break;
    case ORDER_PCDATA: set->GetOrder().AddElementOrderPCDATA(elementID, visible); break;
    default: break;
  }
  return true;
}

bool tcStylesLoader::Mask(const tcDbTable& t) {
  tcStyles* set = m_pDoc->GetStyleSet(t.GetInt(0));
  const int32_t listID = t.GetInt(1);
  if (!set || !m_pDoc->GetDTD()->FindListByID(static_cast<uint32_t>(listID))) {
    m_IO.AddLoadProblem(teReportSeverity::Error, loc::TrFill("DATABASE_MASK_LEFT_OUT", {std::to_wstring(t.GetInt(0)),
                                                                                         std::to_wstring(listID)}));
    return true;
  }
  tcMask* mask = new tcMask(listID, t.GetInt(2) != 0);
  // The item ids are one comma-separated text: "3,7,12" gives the three items 3, 7 and 12.
  for (int item : tParseIntList(t.GetString(3).ToStdWstring())) mask->aItems.push_back(static_cast<uint32_t>(item));
  set->GetMasks().push_back(mask);
  return true;
}

bool tcStylesLoader::Numbering(const tcDbTable& t) {
  tcStyles* set = m_pDoc->GetStyleSet(t.GetInt(0));
  // Here the attribute id comes before the element id, the reverse of the styles table that Style
  // reads.
  const int32_t attrID = t.GetInt(1), elementID = t.GetInt(2);
  tcElement* element = m_pDoc->GetDTD()->GetElementByID(static_cast<uint32_t>(elementID));
  if (!set || !element || !element->FindAttributeByID(static_cast<uint32_t>(attrID))) {
    m_IO.AddLoadProblem(teReportSeverity::Error,
                        loc::TrFill("DATABASE_NUMBERING_LEFT_OUT", {std::to_wstring(t.GetInt(0)), std::to_wstring(elementID),
                                                                    std::to_wstring(attrID)}));
    return true;
  }
  tcStyleAttribute* style = set->FindAttributeStyle(elementID, attrID);
  if (!style) {
    // A rule for a style the set does not have: the styles are damaged.
    m_IO.AddLoadProblem(teReportSeverity::Error, loc::TrFill("DATABASE_NUMBERING_WITHOUT_STYLE",
                                                             {std::to_wstring(elementID), std::to_wstring(attrID)}));
    return false;
  }
  tcAutoNumber rule;
  rule.eStyle = static_cast<teAutoNumberStyle>(t.GetInt(6));
  rule.bAlways = t.GetInt(3) != 0;
  rule.bBreadth = t.GetInt(4) != 0;
  rule.bDepth = t.GetInt(5) != 0;
  style->aAutoNumber.push_back(rule);
  return true;
}
