/*
 * Turns the document in memory into table rows, both for a new database and for saves into an
 * existing one. The Write functions insert rows, mostly inside bulk inserts that StartBulk and
 * EndBulk open and close, while most Save functions run them in SaveGroup, which deletes the old
 * rows and ends the transactions with the group's result. The column count of a table or the
 * schema version chooses between current and older row layouts. An entry's content goes through
 * SaveNode, which walks its nodes into the tree table. Modification stamps pass through the shared
 * m_State, and several public saves report their result through Follow. The order and numbering of
 * the rows carry meaning, since the loaders rebuild positions from them.
 */
#include "storage/TableWriters.h"

#include <algorithm>

#include "common/Reporters.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Hex.h"
#include "fendcore/base/System.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/app/Progress.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "fendcore/props/Properties.h"
#include "fendcore/model/Users.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/render/Render.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCState.h"
#include "storage/LoadSteps.h"
#include "storage/ODBCTables.h"
#include "storage/ODBCUsers.h"
#include "storage/AttributeOrder.h"
#include "storage/EntryLoad.h"
#include "storage/OwnRows.h"
#include "storage/SchemaVersion.h"

namespace {

std::wstring GUIDText(const tGUID& g) { return tGUIDToString2(g); }

// One style in the 45 columns of the older layout.
bool InsertOldStyle(tcDbTable* t, int32_t element, int32_t attribute, int32_t set, const tcStyle& s) {
  // One mark per column: 3 ids, 26 plain properties and 4 borders of 4 values make 45. The values
  // have to stay in the order in which ReadStyleColumns numbers its columns, where the font is
  // column 3 and the first border starts at 29.
  const std::string pattern(45, '?');
  const tcBorder* b[] = {&s.BorderT, &s.BorderB, &s.BorderL, &s.BorderR};
  return t->InsertRow(
      pattern.c_str(), element, attribute, set, s.sFont.c_str(), double(s.fSize), int32_t(s.nB), int32_t(s.nI),
      int32_t(s.nU), int32_t(s.nSup), int32_t(s.nSub), int32_t(s.nC), int32_t(s.nSC), s.sColourF.c_str(),
      s.sColourB.c_str(), s.sBeforeI.c_str(), s.sAfterI.c_str(), s.sBeforeO.c_str(), s.sAfterO.c_str(),
      s.sBeforeG.c_str(), s.sAfterG.c_str(), s.sBetween.c_str(), int32_t(s.bParagraph ? 1 : 0), int32_t(s.eAlignment),
      double(s.fIndentNested), double(s.fIndent), double(s.fIndentL), double(s.fIndentR), double(s.fSpaceA),
      double(s.fSpaceB), double(b[0]->fWidth), b[0]->sColour.c_str(), int32_t(b[0]->nStyle), double(b[0]->fPadding),
      double(b[1]->fWidth), b[1]->sColour.c_str(), int32_t(b[1]->nStyle), double(b[1]->fPadding),
      double(b[2]->fWidth), b[2]->sColour.c_str(), int32_t(b[2]->nStyle), double(b[2]->fPadding),
      double(b[3]->fWidth), b[3]->sColour.c_str(), int32_t(b[3]->nStyle), double(b[3]->fPadding));
}

}  // namespace

bool tInsertStyleRow(tcDbTable* styles, int32_t element, int32_t attribute, int32_t set, const tcStyle& style) {
  // Four columns mean the layout that holds the whole style as one text after the three ids. The
  // table's own column count decides, so the row fits the table it goes into.
  if (styles->GetNumColumns() == 4)
    return styles->InsertRow("????", element, attribute, set, style.GetStyleAsCSVString().c_str());
  return InsertOldStyle(styles, element, attribute, set, style);
}

namespace {

// Ends the bulk inserts and gives false: the failure path of the writers.
bool WritersFail(std::initializer_list<tcDbTable*> tables) {
  // The result of ending the bulks is dropped, because the write has failed already.
  tcTableWriters::EndBulk(tables);
  return false;
}

}  // namespace

// All tables or none: when the third of five refuses, the first two are ended again and the result
// is false. A null table counts as a refusal. After true the caller owes an EndBulk, or a
// WritersFail, for the same tables.
bool tcTableWriters::StartBulk(std::initializer_list<tcDbTable*> tables) {
  std::vector<tcDbTable*> started;
  for (tcDbTable* t : tables) {
    if (!t || !t->StartBulkInsert()) {
      for (tcDbTable* s : started) s->EndBulkInsert();
      return false;
    }
    started.push_back(t);
  }
  return true;
}

bool tcTableWriters::EndBulk(std::initializer_list<tcDbTable*> tables) {
  bool ok = true;
  // The call stands before "&& ok" so that every table is ended even after an earlier one failed.
  // The other way round, the first failure would skip the remaining calls and leave their bulk
  // inserts open.
  for (tcDbTable* t : tables) ok = t->EndBulkInsert() && ok;
  return ok;
}

tcDocument* tcTableWriters::Doc() const { return m_IO.GetDoc(); }
tcDbTable* tcTableWriters::Table(int index) const { return m_Tables.At(index); }

size_t tcTableWriters::ChunkLength(const tcDbTable& table) {
  // Bytes of binary data per row, well below the text limit because each byte becomes two
  // hexadecimal digits. A limit of 4000 gives 1000 - 20 = 980 bytes, or 1960 digits. A limit of 80
  // or less would give 0 or a negative number, so 1 is returned: the callers divide by this value.
  const int n = table.GetTextLimit() / 4 - 20;
  return n > 0 ? static_cast<size_t>(n) : 1;
}

// ---------------------------------------------------------------------------
// Structure

bool tcTableWriters::WriteDTD() {
  tcLog::LogStr("Doing WriteDTD");
  tcDTD* dtd = Doc()->GetDTD();
  tcDbTable* entities = Table(tcODBCTables::T_ENTITIES);
  // These five tables share one bulk insert. WriteElements and WriteSpecialTypes insert into it
  // without starting their own, so they must be called between StartBulk and EndBulk. WriteLists
  // and WriteLabelSets open their own and therefore run after this one has ended.
  auto all = {Table(tcODBCTables::T_ELEMENTS), Table(tcODBCTables::T_ATTRIBUTES), Table(tcODBCTables::T_RELATIONS), entities,
              Table(tcODBCTables::T_SPECIALTYPES)};
  if (!StartBulk(all)) return false;
  if (!WriteElements()) return WritersFail(all);
  for (int i = 0; i < dtd->GetNumEntities(); ++i) {
    const tcEntity* e = dtd->GetEntity(i);
    if (!entities->InsertRow("???", int32_t(i), e->GetName().c_str(), e->GetValue().c_str()))
      return WritersFail(all);
  }
  if (!WriteSpecialTypes()) return WritersFail(all);
  if (!EndBulk(all)) return false;
  if (!WriteLists()) {
    m_IO.AddSaveProblem(teReportSeverity::Error, loc::Tr("DATABASE_LISTS_NOT_WRITTEN"));
    return false;
  }
  if (!WriteLabelSets()) {
    m_IO.AddSaveProblem(teReportSeverity::Error, loc::Tr("DATABASE_LABEL_SETS_NOT_WRITTEN"));
    return false;
  }
  tcLog::LogStr("Done WriteDTD");
  return true;
}

bool tcTableWriters::WriteElements() {
  tcDTD* dtd = Doc()->GetDTD();
  tcDbTable *elements = Table(tcODBCTables::T_ELEMENTS), *attributes = Table(tcODBCTables::T_ATTRIBUTES),
            *relations = Table(tcODBCTables::T_RELATIONS);
  // Both counters run on over all elements instead of restarting. If the first element has three
  // attributes (0 to 2), the first attribute of the second gets 3, so a sort by this one column
  // keeps the attributes of each element in sequence.
  int32_t aOrder = 0, rOrder = 0;
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    tcElement* e = dtd->GetElement(i);
    if (!elements->InsertRow("?????", int32_t(e->GetID()), int32_t(e->GetClass()), e->GetName().c_str(),
                             int32_t(e->GetFlags()), int32_t(i)))
      return false;
    for (int g = 0; g < e->GetNumAttributes(); ++g) {
      const tcAttribute* a = e->GetAttribute(g);
      // A list id of 0 stands for an attribute without a list.
      if (!attributes->InsertRow("?????????", int32_t(a->GetID()), int32_t(e->GetID()), a->GetName().c_str(),
                                 int32_t(a->GetType()), int32_t(a->GetDefaultType()), a->GetDefault().c_str(),
                                 int32_t(a->GetList() ? a->GetList()->GetID() : 0), int32_t(a->GetFlags()), aOrder++))
        return false;
    }
    // A child relation without an element fails the whole write; it is not skipped.
    for (const tcChildRelation& r : e->GetChildren())
      if (!r.pElement || !relations->InsertRow("?????", int32_t(e->GetID()), int32_t(r.pElement->GetID()),
                                               int32_t(r.nConstraint), int32_t(r.nFlags), rOrder++))
        return false;
  }
  return true;
}

bool tcTableWriters::WriteSpecialTypes() {
  tcDTD* dtd = Doc()->GetDTD();
  tcDbTable* specials = Table(tcODBCTables::T_SPECIALTYPES);
  // The structure's own (section -1), then each section's by page. A
  // special type that selects nothing still exists (the term languages of
  // a termbase whose import found none make it a termbase): it gets one row
  // naming no element.
  for (int i = 0; i < dtd->GetNumSpecials(); ++i) {
    const tcSpecialType* s = dtd->GetSpecial(i);
    const std::vector<tcAttributeDesc> none{tcAttributeDesc()};
    // A special type with an empty description takes the single default descriptor from none,
    // which produces its one row.
    for (const tcAttributeDesc& d : s->aDesc.empty() ? none : s->aDesc)
      if (!specials->InsertRow("????", int32_t(-1), int32_t(s->GetID()), int32_t(d.attr_id), int32_t(d.element_id)))
        return false;
  }
  for (int i = 0; i < Doc()->GetNumSections(); ++i) {
    const tcLanguage* s = Doc()->GetSection(i);
    const int32_t id = static_cast<int32_t>(s->GetID());
    // A section's rows carry the section id and a page from 0 to 4, where the rows above carry -1
    // and the special type's id. An empty list writes no row here, unlike above. Page 1 has
    // exactly one row, since it has a single descriptor.
    auto rows = [&](int32_t page, const std::vector<tcAttributeDesc>& descs) {
      for (const tcAttributeDesc& d : descs)
        if (!specials->InsertRow("????", id, page, int32_t(d.attr_id), int32_t(d.element_id))) return false;
      return true;
    };
    if (!rows(0, s->m_aTEFields) || !rows(1, {s->m_FreqDesc}) || !rows(2, s->m_aSenseDesc) ||
        !rows(3, s->m_aDisplayTermDesc) || !rows(4, s->m_aNotesDesc))
      return false;
  }
  return true;
}

bool tcTableWriters::WriteLists() {
  tcLog::LogStr("Doing WriteLists");
  tcDTD* dtd = Doc()->GetDTD();
  tcDbTable *lists = Table(tcODBCTables::T_LISTS), *items = Table(tcODBCTables::T_LISTITEMS);
  if (!StartBulk({lists, items})) return false;
  // Runs on across lists: with lists of 3 and 2 items the numbers are 0 to 2 and then 3 and 4.
  int32_t itemOrder = 0;
  for (int i = 0; i < dtd->GetNumLists(); ++i) {
    const tcAttrList* l = dtd->GetList(i);
    if (!lists->InsertRow("???", int32_t(l->GetID()), l->GetName().c_str(), int32_t(i)))
      return WritersFail({lists, items});
    for (int j = 0; j < l->GetNumItems(); ++j)
      if (!items->InsertRow("????", int32_t(l->GetItemID(j)), int32_t(l->GetID()), l->GetItemText(j).c_str(),
                            itemOrder++))
        return WritersFail({lists, items});
  }
  if (!EndBulk({lists, items})) return false;
  tcLog::LogStr("Done WriteLists");
  return true;
}

bool tcTableWriters::WriteLabelSets() {
  tcLog::LogStr("Doing WriteLabelSets");
  tcDTD* dtd = Doc()->GetDTD();
  tcDbTable *sets = Table(tcODBCTables::T_LABELSETS), *labels = Table(tcODBCTables::T_LABELS);
  // The older table of labels has four columns and no place for the label's position k. Giving it
  // five values would not match its layout.
  const bool current = labels->GetNumColumns() == 5;
  if (!StartBulk({sets, labels})) return false;
  for (int i = 0; i < dtd->GetNumLists(); ++i) {
    const tcAttrList* l = dtd->GetList(i);
    // The set's number j is its position within its own list and starts at 0 again in the next
    // one, so a label set is identified only by list id and number together. Both go into every
    // label row.
    for (int j = 0; j < l->GetNumLabelSets(); ++j) {
      const tcLabelSet* s = l->GetLabelSet(j);
      if (!sets->InsertRow("???", int32_t(j), int32_t(l->GetID()), s->GetName().c_str()))
        return WritersFail({sets, labels});
      // Unlike the item order in WriteLists, this position restarts at 0 for each label set.
      int32_t k = 0;
      for (const auto& [item, text] : s->GetLabels()) {
        const bool ok =
            current ? labels->InsertRow("?????", int32_t(j), int32_t(l->GetID()), int32_t(item), text.c_str(), k)
                    : labels->InsertRow("????", int32_t(j), int32_t(l->GetID()), int32_t(item), text.c_str());
        if (!ok) return WritersFail({sets, labels});
        ++k;
      }
    }
  }
  if (!EndBulk({sets, labels})) return false;
  tcLog::LogStr("Done WriteLabelSets");
  return true;
}

bool tcTableWriters::WriteRefDescs() {
  tcLog::LogStr("Doing WriteRefDescs");
  tcDTD* dtd = Doc()->GetDTD();
  tcDbTable* t = Table(tcODBCTables::T_REFTYPES);
  if (!StartBulk({t})) return false;
  for (int i = 0; i < dtd->GetNumCrossRefTypes(); ++i) {
    const tcRefType* r = dtd->GetCrossRefTypeByIndex(i);
    if (!t->InsertRow("???", int32_t(r->GetID()), r->GetName().c_str(), int32_t(i))) return WritersFail({t});
  }
  if (!EndBulk({t})) return false;
  tcLog::LogStr("Done WriteRefDescs");
  return true;
}

// stored holds the plurals read from the tables before a save emptied them, keyed by the name of
// the label set and the reference type. The name is used because the set id written here is only a
// position. stored may be null; a plural the document lacks is then written as an empty text.
bool tcTableWriters::WriteRefLabelSets(const tRefPlurals* stored) {
  tcLog::LogStr("Doing WriteRefLabelSets");
  tcDTD* dtd = Doc()->GetDTD();
  tcDbTable *sets = Table(tcODBCTables::T_REFLABELSETS), *labels = Table(tcODBCTables::T_REFLABELS);
  if (!StartBulk({sets})) return false;
  for (int i = 0; i < dtd->GetNumRefLabelSets(); ++i) {
    const tcRefLabelSet* s = dtd->GetRefLabelSet(i);
    if (!sets->InsertRow("??", int32_t(i), s->GetName().c_str())) return WritersFail({sets});
    for (const auto& [type, text] : s->GetLabels()) {
      // A plural this document does not know stays as the table held it.
      std::wstring plural = s->GetPlural(type);
      if (plural.empty() && stored) {
        auto it = stored->find({s->GetName(), type});
        if (it != stored->end()) plural = it->second;
      }
      if (!labels->InsertRow("????", int32_t(i), int32_t(type), text.c_str(), plural.c_str()))
        return WritersFail({sets});
    }
  }
  if (!EndBulk({sets})) return false;
  tcLog::LogStr("Done WriteRefLabelSets");
  return true;
}

// ---------------------------------------------------------------------------
// Blocks and sort methods: binary objects over rows of hexadecimal chunks

bool tcTableWriters::WritePlugins() {
  tcLog::LogStr("Doing Write Plugins");
  tcDbTable* t = Table(tcODBCTables::T_BLOCKS);
  if (!StartBulk({t})) return false;
  const size_t chunk = ChunkLength(*t);
  for (int i = 0; i < Doc()->GetNumBlocks(); ++i) {
    const tcBlock* b = Doc()->GetBlock(i);
    // A skipped block still uses up its index i, so the first column can have gaps.
    if (tIsUnstoredBlock(b->guid)) continue;
    const std::wstring guid = GUIDText(b->guid);
    const size_t size = b->GetSize();
    // Rounds up: 2500 bytes in chunks of 980 give (2500 + 979) / 980 = 3 rows. A block of size 0
    // still gets one row, with an empty text, so that its name and number are kept.
    const size_t rows = size <= chunk ? 1 : (size + chunk - 1) / chunk;
    for (size_t r = 0; r < rows; ++r) {
      // For 2500 bytes and chunks of 980 the rows start at 0, 980 and 1960, hold 980, 980 and 540
      // bytes and are numbered -2, -1 and then the block's own number. With size 0, n is 0 and the
      // data pointer is not touched.
      const size_t at = r * chunk, n = std::min(chunk, size - at);
      // Chunks that more chunks follow count down to -1; the last carries
      // the block's number.
      const int32_t number = r + 1 < rows ? -static_cast<int32_t>(rows - 1 - r) : b->number;
      const std::wstring hex = n ? tBinToHex(b->GetData() + at, n) : std::wstring();
      if (!t->InsertRow("??????", int32_t(i), guid.c_str(), number, b->name.c_str(), int32_t(n), hex.c_str())) {
        if (rows == 1) tcLog::LogStr("Error Writing plugins");
        return WritersFail({t});
      }
    }
  }
  if (!EndBulk({t})) return false;
  tcLog::LogStr("Done Write Plugins");
  return true;
}

bool tcTableWriters::WriteSortOrderRows() {
  tcDbTable* t = Table(tcODBCTables::T_SORTORDERS);
  if (!StartBulk({t})) return false;
  const size_t chunk = ChunkLength(*t);
  for (int i = 0; i < Doc()->GetNumSortMethods(); ++i) {
    const tcSortMethod* m = Doc()->GetSortMethod(i);
    const std::wstring guid = GUIDText(m->GetID());
    kwLog(L"%ls", guid.c_str());
    const size_t size = m->GetCfgSize();
    const uint8_t* data = static_cast<const uint8_t*>(m->GetCfgData());
    // The same splitting as for blocks, but numbered differently: three rows get 2, 1 and 0. A
    // method without configuration data gets a single row, numbered 0, with an empty text.
    const size_t rows = size <= chunk ? 1 : (size + chunk - 1) / chunk;
    for (size_t r = 0; r < rows; ++r) {
      const size_t at = r * chunk, n = size ? std::min(chunk, size - at) : 0;
      // Chunks count down; the row numbered 0 completes the method.
      const int32_t number = static_cast<int32_t>(rows - 1 - r);
      const std::wstring hex = n ? tBinToHex(data + at, n) : std::wstring();
      if (!t->InsertRow("??????", int32_t(i), guid.c_str(), number, m->GetName().c_str(), int32_t(n), hex.c_str()))
        return WritersFail({t});
    }
  }
  return t->EndBulkInsert();
}

// ---------------------------------------------------------------------------
// Style sets

bool tcTableWriters::WriteStyleRows() {
  tcLog::LogStr("Doing WriteStyles");
  auto all = {Table(tcODBCTables::T_STYLESETS), Table(tcODBCTables::T_STYLESAUTONUMBER), Table(tcODBCTables::T_STYLES),
              Table(tcODBCTables::T_STYLESORDER), Table(tcODBCTables::T_STYLESMASKS)};
  if (!StartBulk(all)) return false;
  // The order rows of all style sets are numbered on.
  int32_t orderRow = 0;
  // The position s is written as the set's id in all five tables. tcStylesLoader finds sets by
  // position, so the numbers have to run from 0 without gaps.
  for (int s = 0; s < Doc()->GetNumStyleSets(); ++s)
    if (!WriteStyleSet(s, *Doc()->GetStyleSet(s), orderRow)) return WritersFail(all);
  if (!EndBulk(all)) return false;
  tcLog::LogStr("Done WriteStyles");
  return true;
}

// Writes into the bulk inserts WriteStyleRows has started, and leaves ending them to it, on
// failure too. orderRow is shared by all sets and advances with each order row.
bool tcTableWriters::WriteStyleSet(int index, const tcStyles& set, int32_t& orderRow) {
  tcDbTable *sets = Table(tcODBCTables::T_STYLESETS), *numbering = Table(tcODBCTables::T_STYLESAUTONUMBER),
            *styles = Table(tcODBCTables::T_STYLES), *orders = Table(tcODBCTables::T_STYLESORDER),
            *masks = Table(tcODBCTables::T_STYLESMASKS);
  const int32_t s = index;
  if (!sets->InsertRow("??", s, set.GetName().c_str())) return false;
  for (int i = 0; i < set.GetNumStyles(); ++i) {
    const tcStyle* style = set.GetStyle(i);
    // For an element's style the attribute id stays 0, which is how the loader tells it from the
    // style of an attribute.
    int32_t element = 0, attribute = 0;
    if (style->GetType() == STYLE_ELEMENT) {
      element = static_cast<const tcStyleElement*>(style)->GetElementID();
    } else if (style->GetType() == STYLE_ATTRIBUTE) {
      const auto* a = static_cast<const tcStyleAttribute*>(style);
      element = a->GetElementID();
      attribute = a->GetAttributeID();
      // One row per rule, with the attribute id before the element id, as
      // tcStylesLoader::Numbering reads them. The style row itself is written below; the loader
      // reads the table of styles first, so the sequence of the inserts here does not matter.
      for (const tcAutoNumber& n : a->aAutoNumber)
        if (!numbering->InsertRow("???????", s, attribute, element, int32_t(n.bAlways ? 1 : 0),
                                  int32_t(n.bBreadth ? 1 : 0), int32_t(n.bDepth ? 1 : 0), int32_t(n.eStyle)))
          return false;
    }
    if (!tInsertStyleRow(styles, element, attribute, s, *style)) return false;
  }
  const tcOrder& order = set.GetOrder();
  for (int e = 0; e < order.GetNumElements(); ++e) {
    const tcElementOrderItems* items = order.GetOrderElementByIndex(e);
    for (int j = 0; j < items->GetNumOrderItems(); ++j) {
      const tcOrderItem* item = items->GetOrderItem(j);
      // Stays 0 for an item that is neither an element nor an attribute, such as character data,
      // for which the loader does not use the id.
      int32_t id = 0;
      if (item->GetType() == ORDER_ELEMENT) id = static_cast<const tcOrderElement*>(item)->GetElementID();
      if (item->GetType() == ORDER_ATTRIBUTE) id = static_cast<const tcOrderAttribute*>(item)->GetAttributeID();
      if (!orders->InsertRow("??????", s, items->GetElementID(), int32_t(item->GetType()), id,
                             int32_t(item->IsVisible() ? 1 : 0), orderRow++))
        return false;
    }
  }
  for (const tcMask* mask : set.GetMasks()) {
    std::wstring ids;
    // Joined with commas and no spaces: items 3, 7 and 12 become "3,7,12". A mask without items
    // stores an empty text.
    for (uint32_t item : mask->aItems) ids += (ids.empty() ? L"" : L",") + std::to_wstring(item);
    if (!masks->InsertRow("????", s, mask->GetListID(), int32_t(mask->IsIncluded() ? 1 : 0), ids.c_str())) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Users, the info row

bool tcTableWriters::AddFirstAdministrator() {
  // No built-in account: the first administrator is asked for (or given by
  // the caller when nobody is there to ask).
  tcUserManager* users = Doc()->GetUserManager();
  std::wstring name = m_IO.GetAuthUser(), password = m_IO.GetAuthPassword();
  // Asking happens only when no name was given and interaction is allowed. A given name with an
  // empty password is not asked about; it ends in the save problem below. The loop repeats until
  // both are filled in or the dialog is given up.
  if (name.empty() && !(tApp() && tApp()->GetNoUserInteraction())) {
    while (name.empty() || password.empty()) {
      if (!tReporterOf(&m_IO).AskLogon(g_LocEngine.FindTranslation("ODBC_FIRST_ADMINISTRATOR"), name, password))
        break;
    }
  }
  tcUser* admin = name.empty() || password.empty() ? nullptr : users->AddUser(name, password);
  // Overwrites this function's copy of the password as soon as the account has been tried, whether
  // or not that succeeded.
  std::fill(password.begin(), password.end(), L'D');
  if (!admin) {
    m_IO.AddSaveProblem(teReportSeverity::Error, g_LocEngine.FindTranslation("ODBC_FIRST_ADMINISTRATOR_MISSING"));
    return false;
  }
  admin->SetFullName(name);
  users->ForceLogon(admin->GetID());
  return true;
}

bool tcTableWriters::WriteUsers() {
  tcLog::LogStr("Doing WriteUsers");
  tcUserManager* users = Doc()->GetUserManager();
  // An empty user list gets its first administrator before any row is written; without one the
  // table is not touched.
  if (users->GetNumUsers() == 0 && !AddFirstAdministrator()) return false;
  users->SetEnabled(true);
  users->SetState(0);
  tcDbTable* t = m_Tables.Users();
  // Nine columns include the field privileges; the older layout of eight has no place for them, so
  // they are not stored there.
  const bool current = t->GetNumColumns() == 9;
  // The transaction encloses the bulk insert. The bulk has to end first, because rows it still
  // holds may fail only then, and that result decides whether the transaction ends with true or
  // false.
  if (!t->StartAtomicTransaction()) return false;
  bool ok = t->StartBulkInsert();
  for (int i = 0; ok && i < users->GetNumUsers(); ++i) {
    const tcUser* u = users->GetUser(i);
    const std::wstring pass = wxString::FromUTF8(u->GetPasswordHashed()).ToStdWstring();
    const std::wstring perms = tPrivilegesToText(Doc(), u), fields = u->GetFieldPrivileges();
    const int32_t deleted = u->IsDeleted() ? 1 : 0;
    ok = current ? t->InsertRow("?????????", int32_t(u->GetID()), u->GetName().c_str(), pass.c_str(),
                                u->GetFullName().c_str(), u->GetNotes().c_str(), int32_t(0), perms.c_str(),
                                fields.c_str(), deleted)
                 : t->InsertRow("????????", int32_t(u->GetID()), u->GetName().c_str(), pass.c_str(),
                                u->GetFullName().c_str(), u->GetNotes().c_str(), int32_t(0), perms.c_str(), deleted);
  }
  // The bulk ends either way (a refused start ends nothing).
  ok = t->EndBulkInsert() && ok;
  if (!ok) {
    t->EndAtomicTransaction(false);
    return false;
  }
  if (!t->EndAtomicTransaction(true)) return false;
  tcLog::LogStr("Done WriteUsers");
  return true;
}

bool tcTableWriters::WriteInfo() {
  tcLog::LogStr("Doing WriteInfo");
  tcDbTable* t = m_Tables.Info();
  if (!t->StartAtomicTransaction()) return false;
  // The stamps in the info row share one time, the document's stamp. WriteEntryRows puts the same
  // time on the entries.
  const tsDbTimestamp when = tcDbTable::DateTimeToTimestamp(m_State.stamps.document);
  // Six columns are five stamps and a number; the older layout has one stamp fewer.
  const bool withDTD = t->GetNumColumns() == 6;
  const bool ok = withDTD ? t->InsertRow("??????", &when, &when, &when, &when, &when, int32_t(0))
                          : t->InsertRow("?????", &when, &when, &when, &when, int32_t(0));
  if (!ok) {
    t->EndAtomicTransaction(false);
    return false;
  }
  if (!t->EndAtomicTransaction(true)) return false;
  tcLog::LogStr("Done WriteInfo");
  return true;
}

size_t tcTableWriters::PieceLength(const tcDbTable& table) {
  // At least 1000 characters, even where a quarter of the limit is less: a limit of 2000 would
  // give 500 and yields 1000, one of 65536 yields 16384. The result is never 0, so the loop in
  // WriteProperties always advances.
  return std::max<size_t>(1000, static_cast<size_t>(table.GetLongTextLimit()) / 4);
}

bool tcTableWriters::WriteProperties(const std::vector<tcProperty>& properties) {
  tcDbTable* t = m_Tables.Properties();
  if (!t || !t->StartBulkInsert()) return false;
  const size_t piece = PieceLength(*t);
  int32_t row = 0;
  bool ok = true;
  for (const tcProperty& p : properties) {
    const tcVar& v = p.GetVar();
    const std::wstring& value = p.GetValue();
    // The first row of a property carries its description and is numbered 0 in the second column.
    // It is written even for an empty value.
    ok = t->InsertRow("?????????", row++, int32_t(0), v.GetPath().c_str(), v.GetName().c_str(), int32_t(v.GetType()),
                      int32_t(v.GetMetatype()), v.GetDefault().c_str(), v.GetDescription().c_str(),
                      value.substr(0, piece).c_str());
    // The rest of a long value goes into further rows without path or name. With pieces of 1000, a
    // value of 2300 characters gives row 0 with 1000, row 1 with 1000 and row 2 with 300. These
    // belong to the property row before them, so the running row number has to keep them together.
    for (size_t at = piece, n = 1; ok && at < value.size(); at += piece, ++n)
      ok = t->InsertRow("?????????", row++, int32_t(n), L"", L"", int32_t(0), int32_t(0), L"", L"",
                        value.substr(at, piece).c_str());
    if (!ok) break;
  }
  // The bulk insert is ended after a failed row as well; ok then keeps the result false.
  return t->EndBulkInsert() && ok;
}

// ---------------------------------------------------------------------------
// Entries

namespace {

// Whether values of the attribute's type are stored in attribute rows.
bool StoredKind(int type) {
  switch (type) {
    case ATTR_NDATA:
    case ATTR_CDATA:
    case ATTR_LUASCRIPT:
    case ATTR_LIST:
    case ATTR_LISTN:
    case ATTR_LISTNS: return true;
    default: return false;
  }
}

}  // namespace

// False means that the attribute gets no row, which is not an error. Empty values are left out,
// and so is "0" for types other than text: a list value of "0" has no row, while a CDATA text "0"
// has one. value can still hold "0" after false, so callers must go by the result.
bool tcTableWriters::AttributeRowValue(const tcNode* node, const tcAttribute* a, std::wstring& value) {
  value.clear();
  if (!a || !node->HasAttribute(a->GetID()) || !StoredKind(a->GetType())) return false;
  if (a->IsList() && !a->GetList()) return false;
  const bool text = a->GetType() == ATTR_CDATA || a->GetType() == ATTR_LUASCRIPT;
  value = text ? node->GetAttributeS(a) : node->GetAttributeRaw(a);
  return !value.empty() && (text || value != L"0");
}

bool tcTableWriters::WriteNodeAttributes(const tcNode* node, uint32_t entryID) {
  const tcElement* element = node->GetElement();
  if (!element) return true;
  tcDbTable* tree = Table(tcODBCTables::T_TREE);
  const std::wstring eid = std::to_wstring(entryID);
  // True only for the entry's own node. Its attributes 1 and 6 get no attribute row, while nodes
  // inside the entry store theirs.
  const bool isEntry = node->IsKindOfClass(NODE_ENTRY) && node->GetID() == entryID;
  // A member reused for each node, hence cleared here. It collects only ids whose rows were
  // inserted, so that the order row below is worked out from attributes that are really stored.
  // SaveNode goes down to the children after this function has returned, so the list is not
  // disturbed midway.
  m_aWrittenIDs.clear();
  for (int i = 0; i < element->GetNumAttributes(); ++i) {
    const tcAttribute* a = element->GetAttribute(i);
    const uint32_t id = a->GetID();
    if (isEntry && (id == 1 || id == 6)) continue;
    std::wstring value;
    if (!AttributeRowValue(node, a, value)) {
      // An attribute without a row is usual. Only one that is set and has a type outside
      // StoredKind is reported, and the loop goes on.
      if (node->HasAttribute(id) && !StoredKind(a->GetType())) tAssert("ODBC", __LINE__, "attribute type");
      continue;
    }
    if (a->GetType() == ATTR_CDATA || a->GetType() == ATTR_LUASCRIPT) {
      // A text over the limit is refused, not cut, and fails the entry. One of exactly the limit
      // passes. The problem names both lengths.
      const size_t limit = static_cast<size_t>(tree->GetMaxMemoChars());
      if (value.size() > limit) {
        m_IO.AddSaveProblem(teReportSeverity::Error,
                            loc::TrFill("DATABASE_ATTRIBUTE_TOO_LONG",
                                        {std::to_wstring(value.size()), std::to_wstring(limit)}));
        return false;
      }
    }
    if (!tree->InsertRow("?????", int32_t(node->GetID()), eid.c_str(), int32_t(id), value.c_str(), int32_t(0)))
      return false;
    m_aWrittenIDs.push_back(id);
  }
  std::wstring order;
  // The order row is inserted only when tAttributeOrderRow asks for one. When it does not, the
  // left side is already true and the function succeeds without an insert.
  return !tAttributeOrderRow(*node, m_aWrittenIDs, order) ||
         tree->InsertRow("?????", int32_t(node->GetID()), eid.c_str(), kAttributeOrderType, order.c_str(), int32_t(0));
}

// Writes the node's own row, then references, attributes and finally the children, depth first.
// Every row has the same five columns: the id it hangs under, the entry id as text, a type, the
// data and a position. The entry id is passed down unchanged, so all rows of an entry can be found
// or deleted by that one column.
bool tcTableWriters::SaveNode(const tcNode* node, uint32_t entryID, int32_t position) {
  tcDbTable* tree = Table(tcODBCTables::T_TREE);
  const std::wstring eid = std::to_wstring(entryID);
  const tcNode* parent = node->GetParent();
  const int32_t parentID = parent ? static_cast<int32_t>(parent->GetID()) : 0;
  const int cls = node->GetClassType();
  const float v = m_Tables.Version();
  // From version 3.0 a text node is one row holding its text, with no id of its own. For older
  // versions it falls through below and is written like other nodes, with an id and attributes.
  // CDATA gets its own type from 3.1; at 3.0 it is a plain text row. Error nodes return before
  // this distinction.
  const bool textRows = !tVersionLess(v, 3.0f);
  if (cls == NODE_TEXTNODE || cls == NODE_CDATA || cls == NODE_ERROR) {
    const auto* text = static_cast<const tcText*>(node);
    if (cls == NODE_ERROR)
      return tree->InsertRow(
          "?????", parentID, eid.c_str(), int32_t(NODE_ERROR),
          tErrorRowData(static_cast<const tcErrorNode*>(node)->GetErrorType(), text->GetTextW()).c_str(), position);
    // Before CDATA rows a CDATA node keeps its text as a text row.
    const int32_t type = cls == NODE_CDATA && !tVersionLess(v, 3.1f) ? NODE_CDATA : NODE_TEXTNODE;
    if (textRows) return tree->InsertRow("?????", parentID, eid.c_str(), type, text->GetTextW().c_str(), position);
  }
  const uint32_t id = node->GetID();
  // The entry's own node gets no row here, as the entries table already holds it. Its children
  // still name it as parent through their first column.
  if (id != entryID &&
      !tree->InsertRow("?????", parentID, eid.c_str(), int32_t(node->GetElementTypeID()), std::to_wstring(id).c_str(),
                       position))
    return false;
  if (node->IsClass(NODE_REFERENCES)) {
    // Reference rows count from 1. A reference with two senses followed by one without gives 1 for
    // the reference, 2 and 3 for its senses (type -1) and 4 for the next reference. A sense row
    // does not name its reference, so it belongs to the one before it and the sequence must be
    // kept.
    int32_t k = 1;
    for (const tcRef& r : static_cast<const tcReferences*>(node)->GetRefs()) {
      if (!tree->InsertRow("?????", int32_t(id), eid.c_str(), int32_t(r.idRefType), std::to_wstring(r.idEntry).c_str(),
                           k++))
        return false;
      for (uint32_t sense : r.aidSenses)
        if (!tree->InsertRow("?????", int32_t(id), eid.c_str(), int32_t(-1), std::to_wstring(sense).c_str(), k++))
          return false;
    }
  }
  if (!WriteNodeAttributes(node, entryID)) return false;
  const int n = node->GetNumChildren();
  // Children get negative positions: three of them are numbered -3, -2 and -1. This keeps them in
  // sequence and apart from the attribute rows, which have 0, and the reference rows, which start
  // at 1.
  for (int i = 0; i < n; ++i)
    if (!SaveNode(node->GetChild(i), entryID, i - n)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// A new database's data

void tcTableWriters::AddWriteProblem(const tcDbTable& table, const std::wstring& what) {
  // The statement and its values go to the log only.
  kwLog(L"Failed statement on [%ls]: %ls", table.GetName().wc_str(), table.GetLastFailedInsert().wc_str());
  // The most telling cause wins: a lost connection first, then the driver's own message, and a
  // general text when there is neither. The main connection may be null, which leaves the driver
  // text empty.
  const std::wstring driver = m_Connection.Main() ? m_Connection.Main()->GetLastError() : std::wstring();
  if (m_Connection.Main() && m_Connection.Main()->IsConnectionLost())
    m_IO.AddSaveProblem(teReportSeverity::Error, loc::TrFill("NEWDB_WRITE_CONNECTION_LOST", {what}));
  else if (!driver.empty())
    m_IO.AddSaveProblem(teReportSeverity::Error, loc::TrFill("NEWDB_WRITE_ANSWERED", {what, driver}));
  else
    m_IO.AddSaveProblem(teReportSeverity::Error, loc::TrFill("NEWDB_WRITE_FAILED", {what}));
}


bool tcTableWriters::WriteDocumentData(tcProgress* progress, const SExportOptions& options) {
  tcStopWatch watch;
  kwLogN(L"<%ls>", L"WriteDictionary");
  tcLog::LogStr("Doing WriteNodes");
  tcDbTable *document = Table(tcODBCTables::T_DOCUMENT), *sections = Table(tcODBCTables::T_SECTIONS),
            *entries = Table(tcODBCTables::T_ENTRIES), *tree = Table(tcODBCTables::T_TREE);
  for (tcDbTable* t : {document, sections, entries, tree})
    if (!t->StartAtomicTransaction()) return false;
  if (!StartBulk({document, sections, entries, tree})) return false;
  // Filled by WriteRootAndSections with every entry of every section and then used by
  // WriteEntryRows. It holds plain pointers to the entries, so the document must not drop any in
  // between.
  std::vector<tsOrdered> order;
  if (!WriteRootAndSections(order) || !WriteEntryRows(order, progress, options))
    return WritersFail({document, sections, entries, tree});
  // The next id has a transaction of its own but no bulk insert; EndDocumentData ends it together
  // with the other four. Without an id assigner the stored number is 1.
  tcDbTable* next = m_Tables.NextID();
  if (!next->StartAtomicTransaction()) return WritersFail({document, sections, entries, tree});
  tcIDAssigner* ids = Doc()->GetIDAssigner();
  if (!next->InsertRow("?", int32_t(ids ? ids->GetNextID() : 1))) {
    AddWriteProblem(*next, loc::Tr("NEWDB_NEXT_ID_NOT_WRITTEN"));
    return WritersFail({document, sections, entries, tree});
  }
  if (!EndDocumentData()) return false;
  tcLog::LogStr("Done WriteNodes");
  const long ms = watch.Time();
  kwLog(L"<~%ls:%d,%d>", L"WriteDictionary", static_cast<int>(ms), static_cast<int>(ms * 1000));
  return true;
}

bool tcTableWriters::WriteRootAndSections(std::vector<tsOrdered>& order) {
  tcDocument* doc = Doc();
  tcDictionary* dic = doc->GetDictionary();
  // The single document row is written even without a dictionary, with id 0 and empty texts,
  // because it also carries the schema version. A new database gets the current version, whereas
  // SaveDocumentRows keeps the stored one.
  if (!Table(tcODBCTables::T_DOCUMENT)
           ->InsertRow("????????", int32_t(dic ? dic->GetID() : 0), dic ? dic->GetName().c_str() : L"",
                       dic ? dic->GetDescription().c_str() : L"", dic ? dic->GetCreator().c_str() : L"",
                       dic ? dic->GetCopyright().c_str() : L"", dic ? dic->GetURL().c_str() : L"",
                       double(kSchemaVersionCurrent), dic ? dic->GetSoundPath().c_str() : L""))
    return false;
  if (dic && !WriteOwnRows(dic)) return false;
  tcDbTable* sections = Table(tcODBCTables::T_SECTIONS);
  for (int si = 0; si < doc->GetNumSections(); ++si) {
    tcLanguage* s = doc->GetSection(si);
    // The sort method is stored by its index, the number WriteSortOrderRows writes in its first
    // column; -1 means that the section has none.
    const int sortIndex = s->GetSectionSortMethod() ? doc->GetSortMethodIndex(s->GetSectionSortMethod()) : -1;
    if (!sections->InsertRow("?????", int32_t(s->GetID()), s->GetName().c_str(), int32_t(s->GetOptions()),
                             s->GetAlphabetQuicklinks().c_str(), int32_t(sortIndex)) ||
        !WriteOwnRows(s))
      return false;
    for (int i = 0; i < s->GetNumEntries(); ++i) {
      tcEntry* e = s->GetEntry(i);
      // The key is the id as text, so the sort compares characters: ids 9, 10 and 100 come out as
      // 10, 100, 9. The section index is kept along with it, since sorting mixes the entries of
      // all sections.
      order.push_back({std::to_wstring(e->GetID()), si, e});
    }
  }
  // Every section's entries go in the order of their ids as texts, the
  // order the tree table is kept and read in: rows are appended to a table
  // kept in its key's order instead of put in places all over it (whose
  // pages SQLite's page cache then writes out and reads again), and the
  // other products store an entry's rows where the entry index's order
  // puts them.
  std::sort(order.begin(), order.end(), [](const tsOrdered& a, const tsOrdered& b) { return a.key < b.key; });
  return true;
}

bool tcTableWriters::WriteEntryRows(const std::vector<tsOrdered>& order, tcProgress* progress,
                                    const SExportOptions& options) {
  kwLogN(L"<%ls>", L"WriteEntries");
  tcDocument* doc = Doc();
  tcDbTable *entries = Table(tcODBCTables::T_ENTRIES), *tree = Table(tcODBCTables::T_TREE);
  const int numSections = doc->GetNumSections();
  std::vector<tcFilter*> filters(static_cast<size_t>(numSections), nullptr);
  // One slot per section. A slot stays null when filters are not used or the section has none, and
  // entries of that section then all pass.
  for (int si = 0; options.bUseFilter && si < numSections; ++si)
    filters[static_cast<size_t>(si)] = doc->GetCurrentFilter(si);
  const tsDbTimestamp when = tcDbTable::DateTimeToTimestamp(m_State.stamps.document);
  const int total = static_cast<int>(order.size());
  if (progress) progress->Init(std::wstring(), std::wstring(), total, 0);
  int running = 0;
  for (const tsOrdered& w : order) {
    tcEntry* e = w.entry;
    // Counted before the filter checks, so skipped entries move the progress too and the count can
    // reach the total.
    ++running;
    // Reported at most a few times a second, not per entry: in the program
    // each report repaints the window. A cancel stops the write before the
    // next entry; the caller tells it from a failure by the progress.
    if (progress && (progress->IsCancelled() ||
                     (progress->ShouldUpdate() &&
                      !progress->Update(running - 1, loc::TrFill("NEWDB_WRITING_DATA", {std::to_wstring(running),
                                                                                        std::to_wstring(total)}))))) {
      // Also sets the cancelled state when it was Update that returned false, so the caller can
      // recognise a cancel in either case.
      progress->Cancel();
      kwLog(L"Writing the entries cancelled before entry %d of %d", running, total);
      return false;
    }
    if (!options.bIncludeIncomplete && e->IsIncomplete()) continue;
    tcFilter* filter = filters[static_cast<size_t>(w.section)];
    if (filter && !filter->Pass(e, nullptr)) continue;
    const std::wstring id = std::to_wstring(e->GetID());
    // Stamped with the info row's time: the first poll of a reader finds
    // nothing newer than its own stamp.
    if (!entries->InsertRow("??????", int32_t(e->GetID()), int32_t(doc->GetSection(w.section)->GetID()),
                            e->GetLemmaSignL().c_str(), int32_t(e->GetHomNum()), int32_t(0), &when)) {
      AddWriteProblem(*entries, loc::TrFill("NEWDB_ENTRY_NOT_WRITTEN", {e->GetLemmaSignL(), id}));
      return false;
    }
    // Position 0 has no effect here: SaveNode uses the position for a node's own row, and the
    // entry itself gets none.
    if (!SaveNode(e, e->GetID(), 0)) {
      AddWriteProblem(*tree, loc::TrFill("NEWDB_ENTRY_CONTENTS_NOT_WRITTEN", {e->GetLemmaSignL(), id}));
      return false;
    }
  }
  return true;
}

bool tcTableWriters::EndDocumentData() {
  tcDbTable *document = Table(tcODBCTables::T_DOCUMENT), *sections = Table(tcODBCTables::T_SECTIONS),
            *entries = Table(tcODBCTables::T_ENTRIES), *tree = Table(tcODBCTables::T_TREE);
  // Which of the rows still held failed is not known, which table's rows
  // is.
  const std::pair<tcDbTable*, const char*> parts[] = {{document, "NEWDB_DOCUMENT_ROW_NOT_WRITTEN"},
                                                      {sections, "NEWDB_SECTIONS_NOT_WRITTEN"},
                                                      {entries, "NEWDB_ENTRIES_NOT_WRITTEN"},
                                                      {tree, "NEWDB_ENTRIES_CONTENTS_NOT_WRITTEN"}};
  // The bulk inserts are ended one at a time instead of through EndBulk, so that a failure can be
  // reported for the table it happened in.
  for (const auto& [table, what] : parts) {
    if (!table->EndBulkInsert()) {
      AddWriteProblem(*table, loc::Tr(what));
      return WritersFail({document, sections, entries, tree});
    }
  }
  // Reached only when all held rows have gone out, because the transactions must not end before
  // them. As in EndBulk, each call is made even after an earlier one failed.
  bool ok = true;
  for (tcDbTable* t : {m_Tables.NextID(), document, sections, entries, tree})
    ok = t->EndAtomicTransaction(true) && ok;
  return ok;
}

// ---------------------------------------------------------------------------
// A save's definition groups

bool tcTableWriters::SaveGroup(std::initializer_list<tcDbTable*> tables, const std::function<bool()>& write) {
  // Starts a transaction on each table, deletes the old rows, lets write() insert the new ones and
  // ends the transactions with the result. After a first failure the remaining steps are skipped
  // through "ok &&", but the last loop still runs and ends whatever was begun. write() must end
  // its own bulk inserts before it returns.
  bool ok = true;
  for (tcDbTable* t : tables) ok = ok && t && t->StartAtomicTransaction();
  for (tcDbTable* t : tables) ok = ok && t->Delete("");
  ok = ok && write();
  for (tcDbTable* t : tables)
    if (t && t->IsInTransaction()) ok = t->EndAtomicTransaction(ok) && ok;
  return ok;
}

int tcTableWriters::SaveStructure() {
  // The result is 0 when the structure has not changed, 1 when it was written and 2 when writing
  // failed. The flag is only read here, not cleared.
  if (!Doc()->m_cStructureChanged) return 0;
  tcLog::LogStr("SaveDTD");
  tcDbTable* info = m_Tables.Info();
  // The group has to name every table that WriteDTD fills, including the four of the lists and
  // label sets. One left out would keep its old rows beside the new ones.
  const bool ok = SaveGroup({Table(tcODBCTables::T_ATTRIBUTES), Table(tcODBCTables::T_ELEMENTS), Table(tcODBCTables::T_ENTITIES),
                             Table(tcODBCTables::T_SPECIALTYPES), Table(tcODBCTables::T_LISTITEMS), Table(tcODBCTables::T_LISTS),
                             Table(tcODBCTables::T_LABELSETS), Table(tcODBCTables::T_LABELS), Table(tcODBCTables::T_RELATIONS)},
                            [this, info] {
                              // The stamp is updated only after all rows are written. Its time is
                              // then taken from the update itself, so pendingDTD matches what the
                              // info row received.
                              if (!WriteDTD() || !info->Update("n", L"dtd_modified")) return false;
                              m_State.pendingDTD = info->GetLastNow();
                              return true;
                            });
  return ok ? 1 : 2;
}

bool tcTableWriters::SaveSortOrderRows() {
  // WriteSortOrders already passes through Follow, so a follower hears of the rows inside the
  // transaction and again from SaveSortOrders with the result of the whole group.
  return SaveGroup({Table(tcODBCTables::T_SORTORDERS)}, [this] { return WriteSortOrders(); });
}

bool tcTableWriters::WriteOwnRows(const tcNode* node) {
  tcDbTable* tree = Table(tcODBCTables::T_TREE);
  const int32_t id = static_cast<int32_t>(node->GetID());
  const std::wstring owner = std::to_wstring(node->GetID());
  // The node's id stands both as node and, as text, in the entry column, with position 0.
  // OwnRowsOf selects the rows by these last two. The rows join whatever bulk insert the caller
  // has open on the tree table.
  for (const tsOwnRow& row : tOwnRowsOf(node))
    if (!tree->InsertRow("?????", id, owner.c_str(), row.type, row.data.c_str(), int32_t(0))) return false;
  return true;
}

wxString tcTableWriters::OwnRowsOf(const tcDbTable& tree, const std::set<uint32_t>& owners) {
  wxString ids;
  // Owners 1 and 12 give entry_id IN ('1','12') with sortorder = 0. The ids are quoted because the
  // column holds text. The set must not be empty, or the brackets would be; RewriteOwnRows always
  // puts the dictionary's id in.
  for (uint32_t id : owners) ids += wxString::Format("%s'%u'", ids.empty() ? "" : ",", id);
  return tree.IndexedCol("entry_id") + " IN (" + ids + ") AND " + tree.Col("sortorder") + " = 0";
}

bool tcTableWriters::RewriteOwnRows() {
  tcDocument* doc = Doc();
  tcDbTable *sections = Table(tcODBCTables::T_SECTIONS), *tree = Table(tcODBCTables::T_TREE);
  // The rows of the sections as stored go too: a section removed here takes
  // its rows along.
  std::set<uint32_t> owners{doc->GetDictionary()->GetID()};
  // These are the sections as stored, which may differ from those in the document. The current
  // ones are added below, and the set removes duplicates.
  if (!sections->StartRead("", "")) return false;
  while (sections->GetRow()) owners.insert(static_cast<uint32_t>(sections->GetInt(0)));
  sections->EndRead(true);
  for (int i = 0; i < doc->GetNumSections(); ++i) owners.insert(doc->GetSection(i)->GetID());
  if (!tree->StartAtomicTransaction()) return false;
  // Delete and bulk insert both lie inside the tree's transaction. If either fails, the block is
  // skipped and the transaction ends with false.
  bool ok = tree->Delete(OwnRowsOf(*tree, owners)) && StartBulk({tree});
  if (ok) {
    ok = WriteOwnRows(doc->GetDictionary());
    for (int i = 0; ok && i < doc->GetNumSections(); ++i) ok = WriteOwnRows(doc->GetSection(i));
    ok = tree->EndBulkInsert() && ok;
  }
  return tree->EndAtomicTransaction(ok) && ok;
}

bool tcTableWriters::SaveDocumentRows() {
  tcDbTable *document = Table(tcODBCTables::T_DOCUMENT), *sections = Table(tcODBCTables::T_SECTIONS);
  // The own rows come first because RewriteOwnRows reads the stored section ids from the very
  // table the group below empties. It also needs a dictionary, hence the check before it.
  if (!Doc()->GetDictionary() || !RewriteOwnRows()) return false;
  return SaveGroup({document, sections}, [this, document, sections] {
    tcDictionary* dic = Doc()->GetDictionary();
    if (!dic) return false;
    // The stored schema version stays: rows are written in its layouts.
    if (!document->InsertRow("????????", int32_t(dic->GetID()), dic->GetName().c_str(), dic->GetDescription().c_str(),
                             dic->GetCreator().c_str(), dic->GetCopyright().c_str(), dic->GetURL().c_str(),
                             double(m_Tables.Version()), dic->GetSoundPath().c_str()))
      return false;
    for (int i = 0; i < Doc()->GetNumSections(); ++i) {
      tcLanguage* s = Doc()->GetSection(i);
      const int sort = s->GetSectionSortMethod() ? Doc()->GetSortMethodIndex(s->GetSectionSortMethod()) : -1;
      if (!sections->InsertRow("?????", int32_t(s->GetID()), s->GetName().c_str(), int32_t(s->GetOptions()),
                               s->GetAlphabetQuicklinks().c_str(), int32_t(sort)))
        return false;
    }
    return true;
  });
}

bool tcTableWriters::SaveBlockRows() {
  tcDbTable* info = m_Tables.Info();
  return SaveGroup({Table(tcODBCTables::T_BLOCKS)}, [this, info] {
    // As with the structure, the stamp is updated only after the rows, and the pending time is the
    // one that update used.
    if (!WritePlugins() || !info->Update("n", L"blocks_modified")) return false;
    m_State.pendingBlocks = info->GetLastNow();
    return true;
  });
}

bool tcTableWriters::SaveStyleRows() {
  tcDbTable* info = m_Tables.Info();
  const bool ok = SaveGroup({Table(tcODBCTables::T_STYLES), Table(tcODBCTables::T_STYLESORDER), Table(tcODBCTables::T_STYLESETS),
                             Table(tcODBCTables::T_STYLESMASKS), Table(tcODBCTables::T_STYLESAUTONUMBER)},
                            [this, info] {
                              if (!WriteStyles() || !info->Update("n", L"styles_modified")) return false;
                              m_State.pendingStyles = info->GetLastNow();
                              // Strictly after the stamps this IO knows of:
                              // two saves of the styles in one millisecond
                              // would look like one to the others' polls.
                              wxDateTime floor = m_State.stamps.styles;
                              const wxDateTime& leftOut = m_State.stylesLeftOut;
                              if (leftOut.IsValid() && (!floor.IsValid() || leftOut.IsLaterThan(floor))) floor = leftOut;
                              if (!floor.IsValid() || m_State.pendingStyles.IsLaterThan(floor)) return true;
                              m_State.pendingStyles = floor + wxTimeSpan::Milliseconds(1);
                              return info->Update("d", L"styles_modified",
                                                  info->FormatDateTime(m_State.pendingStyles).wc_str());
                            });
  if (!ok) m_IO.AddSaveProblem(teReportSeverity::Error, loc::Tr("DATABASE_STYLES_NOT_WRITTEN"));
  return ok;
}

bool tcTableWriters::ReadRefPlurals(tRefPlurals& stored) {
  std::vector<std::wstring> names;
  tcDbTable *sets = Table(tcODBCTables::T_REFLABELSETS), *labels = Table(tcODBCTables::T_REFLABELS);
  // Read in id order, so that a label row's set number can serve as an index into names. That
  // agrees with WriteRefLabelSets, which numbers the sets from 0.
  if (!sets->StartRead(sets->Col("id"), "")) return false;
  while (sets->GetRow()) names.push_back(sets->GetString(1).ToStdWstring());
  sets->EndRead(true);
  if (!labels->StartRead("", "")) return false;
  while (labels->GetRow()) {
    const int32_t set = labels->GetInt(0);
    const std::wstring plural = labels->GetString(3).ToStdWstring();
    // A label of a set that has no row, and an empty plural, are passed over; only real plurals
    // are kept for the save.
    if (set >= 0 && set < static_cast<int32_t>(names.size()) && !plural.empty())
      stored[{names[static_cast<size_t>(set)], labels->GetInt(1)}] = plural;
  }
  labels->EndRead(true);
  // A broken connection ends the row loops just like the last row does. Returning false then stops
  // SaveReferenceRows before it deletes anything, since plurals missing from an incomplete read
  // would be lost from the tables.
  const tcDb* db = m_Connection.Main();
  return !(db && db->IsConnectionLost());
}

bool tcTableWriters::SaveReferenceRows() {
  // First the plurals the tables hold, which another client may have
  // stored and this document may not know.
  tRefPlurals stored;
  // Has to come before SaveGroup, which deletes the rows the plurals are read from.
  if (!ReadRefPlurals(stored)) return false;
  return SaveGroup({Table(tcODBCTables::T_REFTYPES), Table(tcODBCTables::T_REFLABELSETS), Table(tcODBCTables::T_REFLABELS)},
                   [this, &stored] { return WriteRefLabelSets(&stored) && WriteRefDescs(); });
}

bool tcTableWriters::SaveProperties(const std::vector<tcProperty>& properties) {
  return SaveGroup({m_Tables.Properties()}, [this, &properties] { return WriteProperties(properties); });
}

// ---------------------------------------------------------------------------
// A save's entries

namespace {
wxString NodeIs(const tcDbTable& t, uint32_t id) { return t.Col("node_id") + wxString::Format(" = %u", id); }
// The entry column holds the id as a text.
wxString EntryIs(const tcDbTable& t, uint32_t id) { return t.IndexedCol("entry_id") + wxString::Format(" = '%u'", id); }
}  // namespace

// Like the three functions after it, returns null on success and otherwise the key naming the step
// that failed. An entry without a section is stored with section id 0.
const char* tcTableWriters::InsertEntry(tcEntry* e, const tsDbTimestamp& when) {
  tcLanguage* s = e->GetSection();
  if (!Table(tcODBCTables::T_ENTRIES)->InsertRow("??????", int32_t(e->GetID()), int32_t(s ? s->GetID() : 0),
                                           e->GetLemmaSignL().c_str(), int32_t(e->GetHomNum()), int32_t(0), &when))
    return "ROW_ENTRY_INSERT_FAILED";
  if (!SaveNode(e, e->GetID(), 0)) return "ROW_NODE_SAVE_FAILED";
  return nullptr;
}

const char* tcTableWriters::DeleteEntry(uint32_t id, const wxString& stamp) {
  tcDbTable *checkouts = m_Tables.Checkouts(), *tree = Table(tcODBCTables::T_TREE);
  if (!checkouts->Delete(NodeIs(*checkouts, id))) return "ROW_CHECKOUT_DELETE_FAILED_NODE";
  // Each letter of the pattern takes a column name and a value: i a number, d a time, s a text.
  // The pair after W is the condition, so this sets two columns where node_id is id. The entry's
  // row stays, marked as deleted and newly stamped, while its checkout and tree rows are removed.
  if (!Table(tcODBCTables::T_ENTRIES)->Update("idWi", L"deleted", int32_t(1), L"modified", stamp.wc_str(), L"node_id",
                                        int32_t(id)))
    return "ROW_DELETE_UPDATE_FAILED";
  if (!tree->Delete(EntryIs(*tree, id))) return "ROW_TREE_DELETE_FAILED_NODE";
  return nullptr;
}

const char* tcTableWriters::RewriteEntry(tcEntry* e, const wxString& stamp) {
  tcDbTable *checkouts = m_Tables.Checkouts(), *tree = Table(tcODBCTables::T_TREE);
  tcLanguage* s = e->GetSection();
  if (!checkouts->Delete(NodeIs(*checkouts, e->GetID()))) return "ROW_CHECKOUT_DELETE_FAILED";
  // Sets deleted back to 0 as well, so an entry marked as deleted becomes a live one again when it
  // is rewritten.
  if (!Table(tcODBCTables::T_ENTRIES)->Update("idiisWi", L"deleted", int32_t(0), L"modified", stamp.wc_str(),
                                        L"section_id", int32_t(s ? s->GetID() : 0), L"number",
                                        int32_t(e->GetHomNum()), L"name", e->GetLemmaSignL().c_str(), L"node_id",
                                        int32_t(e->GetID())))
    return "ROW_UPDATE_FAILED";
  // The delete runs at once; the entry's new rows reach the server later,
  // with the bulk insert.
  if (!tree->Delete(EntryIs(*tree, e->GetID()))) return "ROW_TREE_DELETE_FAILED";
  // Must follow the delete, whose condition is the entry id alone and would match the new rows
  // too.
  if (!SaveNode(e, e->GetID(), 0)) return "ROW_NODE_SAVE_FAILED_ENTRY";
  return nullptr;
}

const char* tcTableWriters::RenumberEntry(tcEntry* e, const wxString& stamp) {
  // Only the number and the stamp change; the entry's tree rows are left alone.
  if (!Table(tcODBCTables::T_ENTRIES)->Update("diWi", L"modified", stamp.wc_str(), L"number", int32_t(e->GetHomNum()),
                                        L"node_id", int32_t(e->GetID())))
    return "ROW_UPDATE_FAILED";
  return nullptr;
}

bool tcTableWriters::EndCheckout(uint32_t id) {
  tcDbTable* checkouts = m_Tables.Checkouts();
  return checkouts->Delete(NodeIs(*checkouts, id));
}

// ---------------------------------------------------------------------------
// The writes the copy beside the database follows

bool tcTableWriters::Follow(tiODBCFollower::teWrite part, bool ok) {
  // Without a follower the result passes through unchanged. With one, it is told of failures as
  // well as successes, and its answer replaces the result.
  tiODBCFollower* follower = m_State.pFollower;
  return follower ? follower->Wrote(part, ok) : ok;
}

bool tcTableWriters::WriteSortOrders() { return Follow(tiODBCFollower::WRITE_SORTORDERS, WriteSortOrderRows()); }
bool tcTableWriters::WriteStyles() { return Follow(tiODBCFollower::WRITE_STYLES, WriteStyleRows()); }
bool tcTableWriters::SaveSortOrders() { return Follow(tiODBCFollower::WRITE_SORTORDERS, SaveSortOrderRows()); }
bool tcTableWriters::SaveDocumentAndSections() { return Follow(tiODBCFollower::WRITE_DOCUMENT, SaveDocumentRows()); }
bool tcTableWriters::SaveBlocks() { return Follow(tiODBCFollower::WRITE_BLOCKS, SaveBlockRows()); }
bool tcTableWriters::SaveStyles() { return Follow(tiODBCFollower::WRITE_STYLES, SaveStyleRows()); }
bool tcTableWriters::SaveReferenceTypes() { return Follow(tiODBCFollower::WRITE_REFTYPES, SaveReferenceRows()); }

int tcTableWriters::SaveDTD() {
  const int result = SaveStructure();
  // The follower hears of the structure only when it was really written; for 0 and 2 it is not
  // called. Its answer is not used, so the result stays that of SaveStructure.
  if (result == 1) Follow(tiODBCFollower::WRITE_STRUCTURE, true);
  return result;
}
