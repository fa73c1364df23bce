// Turning a document into rows: the table writers (structure, lists, label
// sets, cross-reference types, blocks, sort methods, style sets, users,
// node attributes), and the export of a whole document into a new
// database, which Save as uses too.
#include <functional>

#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Hex.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "fendcore/render/Render.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/styles/Styles.h"
#include "storage/ODBC.h"
#include "storage/SchemaVersion.h"
#include "storage/StorageUI.h"
#include "common/Reporters.h"

namespace {

std::wstring GUIDText(const tGUID& g) { return tGUIDToString2(g); }

// Starts bulk inserts on the tables; false (and the started ones ended)
// when one refuses.
bool StartBulk(std::initializer_list<tcDbTable*> tables) {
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

bool EndBulk(std::initializer_list<tcDbTable*> tables) {
  bool ok = true;
  for (tcDbTable* t : tables) ok = t->EndBulkInsert() && ok;
  return ok;
}

// Ends the bulk inserts and gives false: the failure path of the writers.
bool Fail(std::initializer_list<tcDbTable*> tables) {
  EndBulk(tables);
  return false;
}

}  // namespace

size_t tcODBC::ChunkLength(const tcDbTable& table) {
  const int n = table.GetTextLimit() / 4 - 20;
  return n > 0 ? static_cast<size_t>(n) : 1;
}

// ---------------------------------------------------------------------------
// Structure

bool tcODBC::WriteDTD() {
  tcLog::LogStr("Doing WriteDTD");
  tcDTD* dtd = m_pDoc->GetDTD();
  tcDbTable *elements = m_aTables[T_ELEMENTS].get(), *attributes = m_aTables[T_ATTRIBUTES].get(),
            *relations = m_aTables[T_RELATIONS].get(), *entities = m_aTables[T_ENTITIES].get(),
            *specials = m_aTables[T_SPECIALTYPES].get();
  if (!StartBulk({elements, attributes, relations, entities, specials})) return false;
  auto all = {elements, attributes, relations, entities, specials};
  int32_t aOrder = 0, rOrder = 0;
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    tcElement* e = dtd->GetElement(i);
    if (!elements->InsertRow("?????", int32_t(e->GetID()), int32_t(e->GetClass()), e->GetName().c_str(),
                             int32_t(e->GetFlags()), int32_t(i)))
      return Fail(all);
    for (int g = 0; g < e->GetNumAttributes(); ++g) {
      const tcAttribute* a = e->GetAttribute(g);
      if (!attributes->InsertRow("?????????", int32_t(a->GetID()), int32_t(e->GetID()), a->GetName().c_str(),
                                 int32_t(a->GetType()), int32_t(a->GetDefaultType()), a->GetDefault().c_str(),
                                 int32_t(a->GetList() ? a->GetList()->GetID() : 0), int32_t(a->GetFlags()), aOrder++))
        return Fail(all);
    }
    for (const tcChildRelation& r : e->GetChildren())
      if (!r.pElement || !relations->InsertRow("?????", int32_t(e->GetID()), int32_t(r.pElement->GetID()),
                                               int32_t(r.nConstraint), int32_t(r.nFlags), rOrder++))
        return Fail(all);
  }
  for (int i = 0; i < dtd->GetNumEntities(); ++i) {
    const tcEntity* e = dtd->GetEntity(i);
    if (!entities->InsertRow("???", int32_t(i), e->GetName().c_str(), e->GetValue().c_str())) return Fail(all);
  }
  for (int i = 0; i < dtd->GetNumSpecials(); ++i) {
    const tcSpecialType* s = dtd->GetSpecial(i);
    for (const tcAttributeDesc& d : s->aDesc)
      if (!specials->InsertRow("????", int32_t(-1), int32_t(s->GetID()), int32_t(d.attr_id), int32_t(d.element_id)))
        return Fail(all);
  }
  for (int i = 0; i < m_pDoc->GetNumSections(); ++i) {
    const tcLanguage* s = m_pDoc->GetSection(i);
    const int32_t id = static_cast<int32_t>(s->GetID());
    auto rows = [&](int32_t page, const std::vector<tcAttributeDesc>& descs) {
      for (const tcAttributeDesc& d : descs)
        if (!specials->InsertRow("????", id, page, int32_t(d.attr_id), int32_t(d.element_id))) return false;
      return true;
    };
    if (!rows(0, s->m_aTEFields) || !rows(1, {s->m_FreqDesc}) || !rows(2, s->m_aSenseDesc) ||
        !rows(3, s->m_aDisplayTermDesc) || !rows(4, s->m_aNotesDesc))
      return Fail(all);
  }
  if (!EndBulk(all)) return false;
  if (!WriteLists()) {
    AddSaveProblem(teReportSeverity::Error, L"Error: Could not write the Lists");
    return false;
  }
  if (!WriteLabelSets()) {
    AddSaveProblem(teReportSeverity::Error, L"Error: Could not Write the labelsets");
    return false;
  }
  tcLog::LogStr("Done WriteDTD");
  return true;
}

bool tcODBC::WriteLists() {
  tcLog::LogStr("Doing WriteLists");
  tcDTD* dtd = m_pDoc->GetDTD();
  tcDbTable *lists = m_aTables[T_LISTS].get(), *items = m_aTables[T_LISTITEMS].get();
  if (!StartBulk({lists, items})) return false;
  int32_t itemOrder = 0;
  for (int i = 0; i < dtd->GetNumLists(); ++i) {
    const tcAttrList* l = dtd->GetList(i);
    if (!lists->InsertRow("???", int32_t(l->GetID()), l->GetName().c_str(), int32_t(i))) return Fail({lists, items});
    for (int j = 0; j < l->GetNumItems(); ++j)
      if (!items->InsertRow("????", int32_t(l->GetItemID(j)), int32_t(l->GetID()), l->GetItemText(j).c_str(),
                            itemOrder++))
        return Fail({lists, items});
  }
  if (!EndBulk({lists, items})) return false;
  tcLog::LogStr("Done WriteLists");
  return true;
}

bool tcODBC::WriteLabelSets() {
  tcLog::LogStr("Doing WriteLabelSets");
  tcDTD* dtd = m_pDoc->GetDTD();
  tcDbTable *sets = m_aTables[T_LABELSETS].get(), *labels = m_aTables[T_LABELS].get();
  const bool current = labels->GetNumColumns() == 5;
  if (!StartBulk({sets, labels})) return false;
  for (int i = 0; i < dtd->GetNumLists(); ++i) {
    const tcAttrList* l = dtd->GetList(i);
    for (int j = 0; j < l->GetNumLabelSets(); ++j) {
      const tcLabelSet* s = l->GetLabelSet(j);
      if (!sets->InsertRow("???", int32_t(j), int32_t(l->GetID()), s->GetName().c_str())) return Fail({sets, labels});
      int32_t k = 0;
      for (const auto& [item, text] : s->GetLabels()) {
        const bool ok = current ? labels->InsertRow("?????", int32_t(j), int32_t(l->GetID()), int32_t(item),
                                                    text.c_str(), k)
                                : labels->InsertRow("????", int32_t(j), int32_t(l->GetID()), int32_t(item), text.c_str());
        if (!ok) return Fail({sets, labels});
        ++k;
      }
    }
  }
  if (!EndBulk({sets, labels})) return false;
  tcLog::LogStr("Done WriteLabelSets");
  return true;
}

bool tcODBC::WriteRefDescs() {
  tcLog::LogStr("Doing WriteRefDescs");
  tcDTD* dtd = m_pDoc->GetDTD();
  tcDbTable* t = m_aTables[T_REFTYPES].get();
  if (!StartBulk({t})) return false;
  for (int i = 0; i < dtd->GetNumCrossRefTypes(); ++i) {
    const tcRefType* r = dtd->GetCrossRefTypeByIndex(i);
    if (!t->InsertRow("???", int32_t(r->GetID()), r->GetName().c_str(), int32_t(i))) return Fail({t});
  }
  if (!EndBulk({t})) return false;
  tcLog::LogStr("Done WriteRefDescs");
  return true;
}

bool tcODBC::WriteRefLabelSets(const tRefPlurals* stored) {
  tcLog::LogStr("Doing WriteRefLabelSets");
  tcDTD* dtd = m_pDoc->GetDTD();
  tcDbTable *sets = m_aTables[T_REFLABELSETS].get(), *labels = m_aTables[T_REFLABELS].get();
  if (!StartBulk({sets})) return false;
  for (int i = 0; i < dtd->GetNumRefLabelSets(); ++i) {
    const tcRefLabelSet* s = dtd->GetRefLabelSet(i);
    if (!sets->InsertRow("??", int32_t(i), s->GetName().c_str())) return Fail({sets});
    for (const auto& [type, text] : s->GetLabels()) {
      // A plural this document does not know stays as the table held it.
      std::wstring plural = s->GetPlural(type);
      if (plural.empty() && stored) {
        auto it = stored->find({s->GetName(), type});
        if (it != stored->end()) plural = it->second;
      }
      if (!labels->InsertRow("????", int32_t(i), int32_t(type), text.c_str(), plural.c_str())) return Fail({sets});
    }
  }
  if (!EndBulk({sets})) return false;
  tcLog::LogStr("Done WriteRefLabelSets");
  return true;
}

// ---------------------------------------------------------------------------
// Blocks and sort methods: binary objects over rows of hexadecimal chunks

bool tcODBC::WritePlugins() {
  tcLog::LogStr("Doing Write Plugins");
  tcDbTable* t = m_aTables[T_BLOCKS].get();
  if (!StartBulk({t})) return false;
  const size_t chunk = ChunkLength(*t);
  for (int i = 0; i < m_pDoc->GetNumBlocks(); ++i) {
    const tcBlock* b = m_pDoc->GetBlock(i);
    if (tIsUnstoredBlock(b->guid)) continue;
    const std::wstring guid = GUIDText(b->guid);
    const size_t size = b->GetSize();
    const size_t rows = size <= chunk ? 1 : (size + chunk - 1) / chunk;
    for (size_t r = 0; r < rows; ++r) {
      const size_t at = r * chunk, n = std::min(chunk, size - at);
      // Chunks that more chunks follow count down to -1; the last carries
      // the block's number.
      const int32_t number = r + 1 < rows ? -static_cast<int32_t>(rows - 1 - r) : b->number;
      const std::wstring hex = n ? tBinToHex(b->GetData() + at, n) : std::wstring();
      if (!t->InsertRow("??????", int32_t(i), guid.c_str(), number, b->name.c_str(), int32_t(n), hex.c_str())) {
        if (rows == 1) tcLog::LogStr("Error Writing plugins");
        return Fail({t});
      }
    }
  }
  if (!EndBulk({t})) return false;
  tcLog::LogStr("Done Write Plugins");
  return true;
}

bool tcODBC::WriteSortOrders() {
  tcDbTable* t = m_aTables[T_SORTORDERS].get();
  if (!StartBulk({t})) return false;
  const size_t chunk = ChunkLength(*t);
  for (int i = 0; i < m_pDoc->GetNumSortMethods(); ++i) {
    const tcSortMethod* m = m_pDoc->GetSortMethod(i);
    const std::wstring guid = GUIDText(m->GetID());
    kwLog(L"%ls", guid.c_str());
    const size_t size = m->GetCfgSize();
    const uint8_t* data = static_cast<const uint8_t*>(m->GetCfgData());
    const size_t rows = size <= chunk ? 1 : (size + chunk - 1) / chunk;
    for (size_t r = 0; r < rows; ++r) {
      const size_t at = r * chunk, n = size ? std::min(chunk, size - at) : 0;
      // Chunks count down; the row numbered 0 completes the method.
      const int32_t number = static_cast<int32_t>(rows - 1 - r);
      const std::wstring hex = n ? tBinToHex(data + at, n) : std::wstring();
      if (!t->InsertRow("??????", int32_t(i), guid.c_str(), number, m->GetName().c_str(), int32_t(n), hex.c_str()))
        return Fail({t});
    }
  }
  return t->EndBulkInsert();
}

// ---------------------------------------------------------------------------
// Style sets

namespace {

// One style in the 45 columns of the older layout.
bool InsertOldStyle(tcDbTable* t, int32_t element, int32_t attribute, int32_t set, const tcStyle& s) {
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

bool tcODBC::WriteStyles() {
  tcLog::LogStr("Doing WriteStyles");
  tcDbTable *sets = m_aTables[T_STYLESETS].get(), *numbering = m_aTables[T_STYLESAUTONUMBER].get(),
            *styles = m_aTables[T_STYLES].get(), *orders = m_aTables[T_STYLESORDER].get(),
            *masks = m_aTables[T_STYLESMASKS].get();
  auto all = {sets, numbering, styles, orders, masks};
  if (!StartBulk(all)) return false;
  const bool textLayout = styles->GetNumColumns() == 4;
  int32_t orderRow = 0;
  for (int s = 0; s < m_pDoc->GetNumStyleSets(); ++s) {
    const tcStyles* set = m_pDoc->GetStyleSet(s);
    if (!sets->InsertRow("??", int32_t(s), set->GetName().c_str())) return Fail(all);
    for (int i = 0; i < set->GetNumStyles(); ++i) {
      const tcStyle* style = set->GetStyle(i);
      int32_t element = 0, attribute = 0;
      if (style->GetType() == STYLE_ELEMENT) {
        element = static_cast<const tcStyleElement*>(style)->GetElementID();
      } else if (style->GetType() == STYLE_ATTRIBUTE) {
        const auto* a = static_cast<const tcStyleAttribute*>(style);
        element = a->GetElementID();
        attribute = a->GetAttributeID();
        for (const tcAutoNumber& n : a->aAutoNumber)
          if (!numbering->InsertRow("???????", int32_t(s), attribute, element, int32_t(n.bAlways ? 1 : 0),
                                    int32_t(n.bBreadth ? 1 : 0), int32_t(n.bDepth ? 1 : 0), int32_t(n.eStyle)))
            return Fail(all);
      }
      const bool ok = textLayout ? styles->InsertRow("????", element, attribute, int32_t(s),
                                                     style->GetStyleAsCSVString().c_str())
                                 : InsertOldStyle(styles, element, attribute, int32_t(s), *style);
      if (!ok) return Fail(all);
    }
    const tcOrder& order = set->GetOrder();
    for (int e = 0; e < order.GetNumElements(); ++e) {
      const tcElementOrderItems* items = order.GetOrderElementByIndex(e);
      for (int j = 0; j < items->GetNumOrderItems(); ++j) {
        const tcOrderItem* item = items->GetOrderItem(j);
        int32_t id = 0;
        if (item->GetType() == ORDER_ELEMENT) id = static_cast<const tcOrderElement*>(item)->GetElementID();
        if (item->GetType() == ORDER_ATTRIBUTE) id = static_cast<const tcOrderAttribute*>(item)->GetAttributeID();
        if (!orders->InsertRow("??????", int32_t(s), items->GetElementID(), int32_t(item->GetType()), id,
                               int32_t(item->IsVisible() ? 1 : 0), orderRow++))
          return Fail(all);
      }
    }
    for (const tcMask* mask : set->GetMasks()) {
      std::wstring ids;
      for (uint32_t item : mask->aItems) ids += (ids.empty() ? L"" : L",") + std::to_wstring(item);
      if (!masks->InsertRow("????", int32_t(s), mask->GetListID(), int32_t(mask->IsIncluded() ? 1 : 0), ids.c_str()))
        return Fail(all);
    }
  }
  if (!EndBulk(all)) return false;
  tcLog::LogStr("Done WriteStyles");
  return true;
}

// ---------------------------------------------------------------------------
// Users

bool tcODBC::WriteUsers() {
  tcLog::LogStr("Doing WriteUsers");
  tcUserManager* users = m_pDoc->GetUserManager();
  if (users->GetNumUsers() == 0) {
    // No built-in account: the first administrator is asked for (or given
    // by the caller when nobody is there to ask).
    std::wstring name = GetAuthUser(), password = GetAuthPassword();
    if (name.empty() && !(tApp() && tApp()->GetNoUserInteraction())) {
      while (name.empty() || password.empty()) {
        if (!tReporterOf(this).AskLogon(g_LocEngine.FindTranslation("ODBC_FIRST_ADMINISTRATOR"), name, password))
          break;
      }
    }
    tcUser* admin = name.empty() || password.empty() ? nullptr : users->AddUser(name, password);
    std::fill(password.begin(), password.end(), L'D');
    if (!admin) {
      AddSaveProblem(teReportSeverity::Error, g_LocEngine.FindTranslation("ODBC_FIRST_ADMINISTRATOR_MISSING"));
      return false;
    }
    admin->SetFullName(name);
    users->ForceLogon(admin->GetID());
  }
  users->SetEnabled(true);
  users->SetState(0);
  tcDbTable* t = m_pUsers.get();
  const bool current = t->GetNumColumns() == 9;
  if (!t->StartAtomicTransaction()) return false;
  if (!t->StartBulkInsert()) {
    t->EndAtomicTransaction(false);
    return false;
  }
  for (int i = 0; i < users->GetNumUsers(); ++i) {
    const tcUser* u = users->GetUser(i);
    const std::wstring pass = wxString::FromUTF8(u->GetPasswordHashed()).ToStdWstring();
    const std::wstring perms = tPrivilegesToText(m_pDoc, u), fields = u->GetFieldPrivileges();
    const int32_t deleted = u->IsDeleted() ? 1 : 0;
    const bool ok = current ? t->InsertRow("?????????", int32_t(u->GetID()), u->GetName().c_str(), pass.c_str(),
                                           u->GetFullName().c_str(), u->GetNotes().c_str(), int32_t(0), perms.c_str(),
                                           fields.c_str(), deleted)
                            : t->InsertRow("????????", int32_t(u->GetID()), u->GetName().c_str(), pass.c_str(),
                                           u->GetFullName().c_str(), u->GetNotes().c_str(), int32_t(0), perms.c_str(),
                                           deleted);
    if (!ok) {
      t->EndBulkInsert();
      t->EndAtomicTransaction(false);
      return false;
    }
  }
  if (!t->EndBulkInsert()) {
    t->EndAtomicTransaction(false);
    return false;
  }
  if (!t->EndAtomicTransaction(true)) return false;
  tcLog::LogStr("Done WriteUsers");
  return true;
}

// ---------------------------------------------------------------------------
// Entries

bool tcODBC::WriteNodeAttributes(const tcNode* node, uint32_t entryID) {
  const tcElement* element = node->GetElement();
  if (!element) return true;
  tcDbTable* tree = m_aTables[T_TREE].get();
  const std::wstring eid = std::to_wstring(entryID);
  const bool isEntry = node->IsKindOfClass(NODE_ENTRY) && node->GetID() == entryID;
  for (int i = 0; i < element->GetNumAttributes(); ++i) {
    const tcAttribute* a = element->GetAttribute(i);
    const uint32_t id = a->GetID();
    if (isEntry && (id == 1 || id == 6)) continue;
    if (!node->HasAttribute(id)) continue;
    std::wstring value;
    switch (a->GetType()) {
      case ATTR_NDATA: value = node->GetAttributeRaw(a); break;
      case ATTR_LIST:
      case ATTR_LISTN:
      case ATTR_LISTNS:
        if (!a->GetList()) continue;
        value = node->GetAttributeRaw(a);
        break;
      case ATTR_CDATA:
      case ATTR_LUASCRIPT: {
        value = node->GetAttributeS(a);
        const size_t limit = static_cast<size_t>(tree->GetMaxMemoChars());
        if (value.size() > limit) {
          AddSaveProblemF(teReportSeverity::Error,
                          L"The length of an attribute (%d) exceeds the maximum length allowed in your database (%d), "
                          L"saving failed",
                          static_cast<int>(value.size()), static_cast<int>(limit));
          return false;
        }
        break;
      }
      default: tAssert("ODBC", __LINE__, "attribute type"); continue;
    }
    if (value.empty() || (a->GetType() != ATTR_CDATA && a->GetType() != ATTR_LUASCRIPT && value == L"0")) continue;
    if (!tree->InsertRow("?????", int32_t(node->GetID()), eid.c_str(), int32_t(id), value.c_str(), int32_t(0)))
      return false;
  }
  return true;
}

bool tcODBC::SaveNode(const tcNode* node, uint32_t entryID, int32_t position) {
  tcDbTable* tree = m_aTables[T_TREE].get();
  const std::wstring eid = std::to_wstring(entryID);
  const tcNode* parent = node->GetParent();
  const int32_t parentID = parent ? static_cast<int32_t>(parent->GetID()) : 0;
  const int cls = node->GetClassType();
  const float v = WriteVersion();
  const bool textRows = !tVersionLess(v, 3.0f);
  if (cls == NODE_TEXTNODE || cls == NODE_CDATA || cls == NODE_ERROR) {
    const auto* text = static_cast<const tcText*>(node);
    if (cls == NODE_ERROR)
      return tree->InsertRow("?????", parentID, eid.c_str(), int32_t(NODE_ERROR),
                             std::to_wstring(static_cast<const tcErrorNode*>(node)->GetErrorType()).c_str(), position);
    // Before CDATA rows a CDATA node keeps its text as a text row.
    const int32_t type = cls == NODE_CDATA && !tVersionLess(v, 3.1f) ? NODE_CDATA : NODE_TEXTNODE;
    if (textRows) return tree->InsertRow("?????", parentID, eid.c_str(), type, text->GetTextW().c_str(), position);
  }
  const uint32_t id = node->GetID();
  if (id != entryID &&
      !tree->InsertRow("?????", parentID, eid.c_str(), int32_t(node->GetElementTypeID()), std::to_wstring(id).c_str(),
                       position))
    return false;
  if (node->IsClass(NODE_REFERENCES)) {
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
  for (int i = 0; i < n; ++i)
    if (!SaveNode(node->GetChild(i), entryID, i - n)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// The whole document into new tables

bool tcODBC::WriteInfo() {
  tcLog::LogStr("Doing WriteInfo");
  tcDbTable* t = m_pInfo.get();
  if (!t->StartAtomicTransaction()) return false;
  const tsDbTimestamp when = tcDbTable::DateTimeToTimestamp(m_tDocumentModified);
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

void tcODBC::AddWriteProblem(const tcDbTable& table, const std::wstring& what) {
  // The statement and its values go to the log only.
  kwLog(L"Failed statement on [%ls]: %ls", table.GetName().wc_str(), table.GetLastFailedInsert().wc_str());
  const std::wstring driver = m_pDb ? m_pDb->GetLastError() : std::wstring();
  if (m_pDb && m_pDb->IsConnectionLost())
    AddSaveProblem(teReportSeverity::Error, what + L": the connection to the database was lost.");
  else if (!driver.empty())
    AddSaveProblem(teReportSeverity::Error, what + L". The database answered: " + driver);
  else
    AddSaveProblem(teReportSeverity::Error, what + L".");
}

bool tcODBC::WriteDictionary(tcProgress* progress) {
  tcStopWatch watch;
  kwLogN(L"<%ls>", L"WriteDictionary");
  tcLog::LogStr("Doing WriteNodes");
  tcDbTable *document = m_aTables[T_DOCUMENT].get(), *sections = m_aTables[T_SECTIONS].get(),
            *entries = m_aTables[T_ENTRIES].get(), *tree = m_aTables[T_TREE].get();
  for (tcDbTable* t : {document, sections, entries, tree})
    if (!t->StartAtomicTransaction()) return false;
  if (!StartBulk({document, sections, entries, tree})) return false;
  auto all = {document, sections, entries, tree};
  tcDictionary* dic = m_pDoc->GetDictionary();
  if (!document->InsertRow("????????", int32_t(dic ? dic->GetID() : 0), dic ? dic->GetName().c_str() : L"",
                           dic ? dic->GetDescription().c_str() : L"", dic ? dic->GetCreator().c_str() : L"",
                           dic ? dic->GetCopyright().c_str() : L"", dic ? dic->GetURL().c_str() : L"",
                           double(kSchemaVersionCurrent), dic ? dic->GetSoundPath().c_str() : L""))
    return Fail(all);
  const int numSections = m_pDoc->GetNumSections();
  const tsDbTimestamp when = tcDbTable::DateTimeToTimestamp(m_tDocumentModified);
  // Every section's entries go in the order of their ids as texts, the
  // order the tree table is kept and read in: rows are appended to a table
  // kept in its key's order instead of put in places all over it (whose
  // pages SQLite's page cache then writes out and reads again), and the
  // other products store an entry's rows where the entry index's order
  // puts them.
  struct tsWritten {
    std::wstring key;
    int section;
    tcEntry* entry;
  };
  std::vector<tsWritten> order;
  for (int si = 0; si < numSections; ++si) {
    tcLanguage* s = m_pDoc->GetSection(si);
    const int sortIndex = s->GetSectionSortMethod() ? m_pDoc->GetSortMethodIndex(s->GetSectionSortMethod()) : -1;
    if (!sections->InsertRow("?????", int32_t(s->GetID()), s->GetName().c_str(), int32_t(s->GetOptions()),
                             s->GetAlphabetQuicklinks().c_str(), int32_t(sortIndex)))
      return Fail(all);
    for (int i = 0; i < s->GetNumEntries(); ++i) {
      tcEntry* e = s->GetEntry(i);
      order.push_back({std::to_wstring(e->GetID()), si, e});
    }
  }
  std::sort(order.begin(), order.end(), [](const tsWritten& a, const tsWritten& b) { return a.key < b.key; });
  kwLogN(L"<%ls>", L"WriteEntries");
  std::vector<tcFilter*> filters(static_cast<size_t>(numSections), nullptr);
  for (int si = 0; m_bExportUseFilter && si < numSections; ++si) filters[static_cast<size_t>(si)] = m_pDoc->GetCurrentFilter(si);
  const int total = static_cast<int>(order.size());
  int running = 0, lastPosition = -1;
  for (const tsWritten& w : order) {
    tcEntry* e = w.entry;
    tcLanguage* s = m_pDoc->GetSection(w.section);
    ++running;
    if (progress) {
      const int position = 6 + static_cast<int>(94.0 * (running - 1) / std::max(1, total));
      // Reported when the position moves, at most a few times a second,
      // not per entry: in the program each report repaints the window.
      if (position != lastPosition && progress->ShouldUpdate()) {
        lastPosition = position;
        progress->Update(position, L"Writing data [" + std::to_wstring(running) + L" / " + std::to_wstring(total) +
                                       L"]");
      }
    }
    if (!m_bExportIncludeIncomplete && e->IsIncomplete()) continue;
    tcFilter* filter = filters[static_cast<size_t>(w.section)];
    if (filter && !filter->Pass(e, nullptr)) continue;
    // Stamped with the info row's time: the first poll of a reader finds
    // nothing newer than its own stamp.
    if (!entries->InsertRow("??????", int32_t(e->GetID()), int32_t(s->GetID()), e->GetLemmaSignL().c_str(),
                            int32_t(e->GetHomNum()), int32_t(0), &when)) {
      AddWriteProblem(*entries, L"The entry \"" + e->GetLemmaSignL() + L"\" (id " + std::to_wstring(e->GetID()) +
                                    L") could not be written into the new database");
      return Fail(all);
    }
    if (!SaveNode(e, e->GetID(), 0)) {
      AddWriteProblem(*tree, L"The contents of the entry \"" + e->GetLemmaSignL() + L"\" (id " +
                                 std::to_wstring(e->GetID()) + L") could not be written into the new database");
      return Fail(all);
    }
  }
  tcDbTable* next = m_pNextID.get();
  if (!next->StartAtomicTransaction()) return Fail(all);
  tcIDAssigner* ids = m_pDoc->GetIDAssigner();
  if (!next->InsertRow("?", int32_t(ids ? ids->GetNextID() : 1))) {
    AddWriteProblem(*next, L"The next node id could not be written into the new database");
    return Fail(all);
  }
  // The rows still held go in here: which of them failed is not known,
  // which table's rows is.
  const std::pair<tcDbTable*, const wchar_t*> parts[] = {{document, L"The document's own row"},
                                                         {sections, L"The sections"},
                                                         {entries, L"The entries"},
                                                         {tree, L"The contents of the entries"}};
  for (const auto& [table, what] : parts) {
    if (!table->EndBulkInsert()) {
      AddWriteProblem(*table, std::wstring(what) + L" could not be written into the new database");
      return Fail(all);
    }
  }
  bool ok = true;
  for (tcDbTable* t : {next, document, sections, entries, tree}) ok = t->EndAtomicTransaction(true) && ok;
  if (!ok) return false;
  tcLog::LogStr("Done WriteNodes");
  const long ms = watch.Time();
  kwLog(L"<~%ls:%d,%d>", L"WriteDictionary", static_cast<int>(ms), static_cast<int>(ms * 1000));
  return true;
}

bool tcODBC::WriteAll(tcProgress* progress) {
  tcLog::LogStr("Doing WriteAll");
  auto step = [&](int position, const wchar_t* text) {
    if (progress && text) progress->Update(position, text);
  };
  // Every step but the statistics must succeed; a failed step leaves its
  // transactions rolled back.
  struct tsStep {
    int position;
    const wchar_t* text;
    std::function<bool()> run;
    const wchar_t* error;
    std::vector<tcDbTable*> tables;
  };
  auto t = [this](int i) { return m_aTables[i].get(); };
  const tsStep steps[] = {
      {3, L"Writing plugins", [this] { return WritePlugins(); }, L"Error: Could not write the plugins table",
       {t(T_BLOCKS)}},
      {3, L"Writing users", [this] { return WriteUsers(); }, L"Error: Could not write the users table", {}},
      {4, L"Writing DTD", [this] { return WriteDTD(); }, L"Error: Could not write the DTD",
       {t(T_ELEMENTS), t(T_ATTRIBUTES), t(T_RELATIONS), t(T_ENTITIES), t(T_SPECIALTYPES), t(T_LISTS), t(T_LISTITEMS),
        t(T_LABELSETS), t(T_LABELS)}},
      {4, L"Writing Reference tables", [this] { return WriteRefLabelSets(); },
       L"Error: Could not write the reference labels", {t(T_REFLABELSETS), t(T_REFLABELS)}},
      {4, nullptr, [this] { return WriteRefDescs(); }, L"Error: Could not write the ref descs", {t(T_REFTYPES)}},
      {5, L"Writing sort information", [this] { return WriteSortOrders(); }, L"Error: Could not write the Sort orders",
       {t(T_SORTORDERS)}},
      {5, L"Writing styles", [this] { return WriteStyles(); }, L"Error: Could not write the Styles",
       {t(T_STYLESETS), t(T_STYLES), t(T_STYLESORDER), t(T_STYLESMASKS), t(T_STYLESAUTONUMBER)}},
  };
  // The whole document goes in as one transaction: the steps' tables leave
  // it as they finish, and the check-outs table (which an export does not
  // write) holds it open until the last step; its commit is the save's.
  tcDbTable* whole = m_pCheckouts.get();
  if (!whole || !whole->StartAtomicTransaction()) return false;
  auto failed = [&](const wchar_t* error) {
    AddSaveProblem(teReportSeverity::Error, error);
    RollBack({whole});
    return false;
  };
  for (const tsStep& s : steps) {
    step(s.position, s.text);
    for (tcDbTable* table : s.tables) table->StartAtomicTransaction();
    const bool ok = s.run();
    bool committed = true;
    for (tcDbTable* table : s.tables) committed = table->EndAtomicTransaction(ok) && committed;
    if (!ok || !committed) return failed(s.error);
  }
  step(6, L"Writing database information");
  if (!WriteInfo()) return failed(L"Error: Could not write database info");
  step(6, L"Writing data");
  if (!WriteDictionary(progress)) {
    RollBack({m_aTables[T_DOCUMENT].get(), m_aTables[T_SECTIONS].get(), m_aTables[T_ENTRIES].get(),
              m_aTables[T_TREE].get(), m_pNextID.get()});
    return failed(L"Error: Could not write database");
  }
  if (!whole->EndAtomicTransaction(true)) {
    AddSaveProblem(teReportSeverity::Error, L"Error: Could not write database");
    return false;
  }
  {
    // Indexes over millions of rows take a MariaDB server longer than the
    // connection waits for an answer: they are built through the server's
    // client library, waited for while the server answers, and Cancel
    // stops them.
    const tcLongStatements longStatements(m_pDb.get(), m_pServerTree.get(), [this, progress] {
      return (!progress || progress->Pulse()) && !tReporterOf(this).IsCancelled();
    });
    // The indexes of the new tables, built once over their rows.
    if (!CreateIndexes()) {
      AddSaveProblem(teReportSeverity::Error, L"Error: Could not create the indexes");
      return false;
    }
    if (!OptimiseIndexes())
      AddSaveProblem(teReportSeverity::Error,
                     L"Failed to update table statistics for query planner, this is not critical but may result in "
                     L"poor performance.\nThis can be fixed by manually updating the table statistics.");
  }
  if (progress) progress->Update(100, L"Done");
  return true;
}

std::vector<tcDbTable*> tcODBC::ExportTables() const {
  std::vector<tcDbTable*> tables;
  for (const auto& t : m_aTables) tables.push_back(t.get());
  for (tcDbTable* t : {m_pNextID.get(), m_pUsers.get(), m_pInfo.get(), m_pCheckouts.get()}) tables.push_back(t);
  return tables;
}

bool tcODBC::DropTables(const std::vector<std::wstring>& names) {
  bool all = true;
  for (const std::wstring& name : names) {
    // One transaction each: a failed drop (PostgreSQL then refuses every
    // later statement of its transaction) keeps the others going.
    if (m_pDb && m_pDb->ExecSql(L"DROP TABLE " + name) && m_pDb->CommitTrans()) continue;
    kwLog(L"Could not drop table [%ls]: %ls", name.c_str(), m_pDb ? m_pDb->GetLastError().c_str() : L"no connection");
    if (m_pDb && !m_pDb->IsConnectionLost()) m_pDb->RollbackTrans();
    all = false;
  }
  return all;
}

void tcODBC::DropFailedExport() {
  for (tcDbTable* t : ExportTables()) RollBack({t});
  const std::vector<std::wstring> created = std::move(m_aCreatedTables);
  m_aCreatedTables.clear();
  if (created.empty()) return;
  tcLog::LogStr("Export failed: dropping the tables it created");
  if (m_pDb && !m_pDb->IsConnectionLost()) m_pDb->RollbackTrans();
  // A lost connection is opened once more, without asking anybody; the
  // server rolled back what the export had written.
  const bool connected = (m_pDb && !m_pDb->IsConnectionLost()) || Connect(true);
  if (connected && DropTables(created)) return;
  AddSaveProblem(teReportSeverity::Warning,
                 L"The tables the failed save had created could not all be removed (" +
                     std::wstring(connected ? L"the database refused" : L"there is no connection to the database") +
                     L"). The next save under the table prefix \"" + m_sPrefix + L"\" removes them.");
}

bool tcODBC::ClearFailedExport() {
  // An export writes every row, the document row among them, in one
  // transaction after creating its tables, and creates the document table
  // first: a document table without a row is what an export left that
  // failed and could not drop its tables (its connection was lost).
  if (!SetupTables()) return false;
  tcDbTable* document = m_aTables[T_DOCUMENT].get();
  auto isEmpty = [](tcDbTable* t) {
    if (!t->StartRead("", "")) return false;
    const bool empty = !t->GetRow();
    t->EndRead(true);
    return empty;
  };
  // Tables of the connection's own database and schema only (a probe by
  // name alone may reach a table of another schema on the search path).
  auto ownTable = [this](tcDbTable* t) { return t && m_pDb->TableExists(t->GetName().ToStdWstring()) && t->Open(false); };
  const bool leftovers = ownTable(document) && isEmpty(document);
  if (!leftovers || m_pDb->IsConnectionLost()) {
    if (m_pDb && !m_pDb->IsConnectionLost()) m_pDb->RollbackTrans();
    return true;  // OpenDatabase tells a document (or a lost link) from a free prefix
  }
  // The layouts an export makes.
  UseLayoutsOf(m_fSchemaVersion);
  std::vector<std::wstring> names;
  for (tcDbTable* t : ExportTables())
    if (ownTable(t) && isEmpty(t)) names.push_back(t->GetName().ToStdWstring());
  if (!m_pDb->IsConnectionLost()) m_pDb->RollbackTrans();
  kwLog(L"Removing the %d empty tables a failed save left under the prefix [%ls]", static_cast<int>(names.size()),
        m_sPrefix.c_str());
  if (!DropTables(names)) {
    AddSaveProblem(teReportSeverity::Error, L"The tables a failed save left under the table prefix \"" + m_sPrefix +
                                                L"\" could not be removed: " + m_pDb->GetLastError());
    return false;
  }
  return true;
}

int tcODBC::ExportDictionary(const std::wstring& path, const SExportOptions& options, tcProgress* progress) {
  tcDebugInfo scope("ODBCExport");
  if (!m_pDoc) return -1;
  m_bExportUseFilter = options.bUseFilter;
  m_bExportIncludeIncomplete = options.bIncludeIncomplete;
  TakeDatasource(path);
  if (!IsValidPrefix(m_sPrefix)) {
    AddSaveProblem(teReportSeverity::Error, L"The table prefix may hold at most 32 letters (A-Z), digits or \"_\".");
    return -1;
  }
  m_sDatasource = GetDatasource();
  m_fSchemaVersion = kSchemaVersionCurrent;
  if (!m_tDocumentModified.IsValid() || m_tDocumentModified.GetTicks() == 0)
    m_tDocumentModified = wxDateTime::Now();
  if (!Connect(tApp() && tApp()->GetNoUserInteraction())) {
    AddSaveProblem(teReportSeverity::Error, tLocAboutDatasource("ODBC_EXPORT_FAILED", m_sDSN));
    return -1;
  }
  if (progress) progress->Update(0, L"Creating Tables");
  // Only the tables this export creates are its own to drop.
  m_aCreatedTables.clear();
  if (!ClearFailedExport()) return -1;
  if (OpenDatabase(false, true) != 1 || !WriteAll(progress)) {
    // Nothing half-made stays behind: the tables this export created go
    // again (none when the prefix held a document already).
    DropFailedExport();
    return -1;
  }
  m_aCreatedTables.clear();
  // The worker connections' tree tables, for loading entries later.
  for (auto& t : m_aThreadTrees) t->Open(false);
  SetUsersModifiedTime(m_tDocumentModified);
  SetStylesModifiedTime(m_tDocumentModified);
  SetPluginsModifiedTime(m_tDocumentModified);
  SetDTDModifiedTime(m_tDocumentModified);
  EndMainReadTransaction();
  return 1;
}

int tcODBC::SaveAs(const std::wstring& name, tcProgress* progress) {
  tcLog::LogStr("ODBCSaveAs");
  if (!m_pDoc) return -1;
  SetDocumentModifiedTime(wxDateTime::Now());
  tcUserManager* users = m_pDoc->GetUserManager();
  // The first save into a database: the users (the first administrator
  // among them) are set up in the users dialog. There is no built-in
  // account; a document still without users asks for its first
  // administrator when the users are written (WriteUsers).
  if (users->GetNumUsers() == 0) tService<tiStorageWindows>().SetUpUsers(m_pDoc);
  users->SetEnabled(true);
  users->SetAllowWithoutLogon(false);
  // The database document is worked on by a logged-on user.
  if (users->GetNumUsers() > 0 && !users->GetCurrentUser()) {
    std::wstring user = GetAuthUser(), password = GetAuthPassword();
    bool done = !user.empty() && users->Logon(user, password);
    while (!done && !(tApp() && tApp()->GetNoUserInteraction())) {
      if (!tReporterOf(this).AskLogon(g_LocEngine.FindTranslation("LOGON_TITLE"), user, password)) break;
      done = users->Logon(user, password);
    }
    std::fill(password.begin(), password.end(), L'D');
    if (!done) {
      AddSaveProblem(teReportSeverity::Error,
                     L"A user of the document must log on before it is saved into a database.");
      return -1;
    }
  }
  const int result = ExportDictionary(name, SExportOptions(), progress);
  if (result == -1) return result;
  for (int i = 0; i < m_pDoc->GetNumSections(); ++i) {
    tcLanguage* s = m_pDoc->GetSection(i);
    for (int j = 0; j < s->GetNumEntries(); ++j) {
      tcEntry* e = s->GetEntry(j);
      if (!MarkNodeAsLoaded(e)) {
        TerminateOnCacheError("MarkNodeAsLoaded", __LINE__);
        return 0;
      }
      e->ClearEditedFlags();
    }
  }
  m_pDoc->m_cUsersChanged = m_pDoc->m_cStylesChanged = m_pDoc->m_cStructureChanged = 0;
  m_pDoc->m_cBlocksChanged = m_pDoc->m_cSortOrdersChanged = m_pDoc->m_cDocumentChanged = 0;
  m_pDoc->m_cRefTypesChanged = 0;
  // From now on the document lives here, with its user logged on (and
  // logged off again when this IO goes).
  if (tcUser* me = users->GetCurrentUser()) {
    ChangeLoggedOnCount(me->GetID(), 1);
    m_nLoggedOnUserID = me->GetID();
  }
  return result;
}
