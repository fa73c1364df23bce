// Opening a database document: the load sequence (LoadDictionaryPartial)
// and its steps: sort orders, structure, cross-reference types, plug-in
// blocks, styles, the info row, the document root with its sections and
// entry headers, the special types and the user's own check-outs.
//
// Every read has two check points for a lost connection: a read that
// cannot start, and the end of a table's rows. Where the connection broke
// and the reconnect worked, the step reads again (dropping what the block
// had built when the rows were already read); where it was given up the
// application is ending and the step goes on or fails as stated per step.
#include <wx/app.h>

#include <functional>
#include <map>
#include <set>

#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Hex.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/styles/Styles.h"
#include "storage/ODBC.h"
#include "storage/SchemaVersion.h"
#include "storage/SQLiteTreeReader.h"
#include "fendcore/model/DTDEdit.h"
#include "storage/StorageUI.h"
#include "common/Reporters.h"

namespace {

// Load phases of LoadDictionaryPartial.
enum {
  PHASE_START = 0,
  PHASE_SORTORDERS,
  PHASE_DTD,
  PHASE_CROSSREFS,
  PHASE_PLUGINS,
  PHASE_STYLES,
  PHASE_INFO,
  PHASE_DOCUMENT,
  PHASE_SPECIALTYPES,
  PHASE_CHECKOUTS,
  PHASE_SCHEMAUPGRADE,
  PHASE_FINISH,
};

// Blocks another part of the document rebuilds from tables of its own, or
// that belong to the database only; never kept as blocks.
const wchar_t* const kSkippedBlocks[] = {L"{E33DA21E-E356-4194-891D-789CC4200CF1}",
                                         L"{ACC2A635-58F9-434A-957F-589EF0952239}",
                                         L"{4F8C5DAE-D4BF-47EF-B2C7-C08140D4D296}"};


// Chunks of a binary object stored over several rows: hexadecimal texts
// joined, byte counts added up.
struct tsChunks {
  std::wstring hex;
  size_t size = 0;
  void Add(const tcDbTable& t) {
    hex += t.GetString(5).ToStdWstring();
    const int32_t n = t.GetInt(4);
    if (n > 0) size += static_cast<size_t>(n);
  }
  void Clear() {
    hex.clear();
    size = 0;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

void tcODBC::TakeTypeAndOpenUnchanged() {
  // A database that keeps no document type (made before it kept the
  // document's properties, or saved without one): the structure gives it,
  // as it did to the document that was saved here. That is no change of
  // the document.
  if (m_pDoc->GetDocumentType().empty()) m_pDoc->SetDocumentType(tDocumentTypeOfStructure(m_pDoc));
  // The document is as the database holds it: nothing to save, nothing to
  // ask about when it closes; its properties as they are now (the stored
  // ones and those the document declared itself) are no change to store.
  m_pDoc->ClearDirty();
  m_aStoredProperties = StoredPropertiesOf(m_pDoc);
}

bool tIsUnstoredBlock(const tGUID& g) {
  for (const wchar_t* text : kSkippedBlocks)
    if (g == tGUIDFromString(text)) return true;
  return false;
}

void tcODBC::EndMainReadTransaction() {
  if (m_pDb && !m_pDb->IsConnectionLost() && tcDbTable::GetOpenTransactionCount(m_pDb.get()) == 0)
    m_pDb->RollbackTrans();
}

uint32_t tcODBC::CurrentUserID() const {
  tcUserManager* users = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
  if (!users) return 0;
  if (tcUser* u = users->GetCurrentUser()) return u->GetID();
  if (tcUser* u = users->GetDefaultUser()) return u->GetID();
  return 0;
}

void tcODBC::TerminateOnCacheError(const char* what, int line) {
  kwLog(L"%hs failed [%ls] [%d], saving automatic backup and terminating.", what, L"ODBC", line);
  tReporterOf(this).Message(
      teReportSeverity::Error,
      L"An error occurred attempting to write to the cache file, a corrupted cache file can cause data "
      L"loss.\nThe program will now save an automatic backup of your work and close so that the corrupted "
      L"cache file can be removed.\nPlease contact support for further assistance.",
      L"Error");
  tiStorageWindows& windows = tService<tiStorageWindows>();
  windows.CreateAutoBackup();
  kwSaveErrorLog(0, L"ODBC");
  windows.ExitApplication();
}

// Outcome of a check point.
namespace {
enum teCheck { CHECK_GO_ON, CHECK_RETRY, CHECK_FAIL };
}

// A read that could not start: retry after a reconnect, else fail.
#define ODBC_START_CHECK() \
  (HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED ? CHECK_RETRY : CHECK_FAIL)
// The rows are read: read again after a reconnect; given up or intact, go
// on.
#define ODBC_END_CHECK() \
  (HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED ? CHECK_RETRY : CHECK_GO_ON)

tcDbTable* tcODBC::ReadTable(int index, const wxString& orderBy, const wxString& where,
                             const std::vector<tsDbValue>& params) {
  for (;;) {
    tcDbTable* t = m_aTables[index].get();
    if (t && t->StartRead(orderBy, where, params)) return t;
    if (HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED) return nullptr;
  }
}

wxString tcODBC::Q(const char* column) const { return m_aTables[T_DOCUMENT]->Col(column); }

// ---------------------------------------------------------------------------
// Sort orders, structure, cross-reference types, plug-in blocks

bool tcODBC::LoadSO() {
  for (;;) {
    tcDbTable* t = m_aTables[T_SORTORDERS].get();
    if (!t->StartRead(t->Col("sortorder") + " asc, " + t->Col("number") + " desc", "")) {
      if (ODBC_START_CHECK() == CHECK_FAIL) return false;
      while (m_pDoc->GetNumSortMethods() > 0) m_pDoc->DeleteSortMethod(0);
      continue;
    }
    tsChunks chunks;
    while (t->GetRow()) {
      chunks.Add(*t);
      if (t->GetInt(2) != 0) continue;
      std::vector<uint8_t> bytes;
      tGUID guid;
      const std::wstring name = t->GetString(3).ToStdWstring();
      if (!tStringToGUID(t->GetString(1).ToStdWstring(), guid) || !tHexToBin(chunks.hex, chunks.size, bytes)) {
        AddLoadProblem(teReportSeverity::Error,
                       L"The stored sort method \"" + name + L"\" is damaged and was left out.");
      } else {
        tcSortMethod* m = new tcSortMethod;
        m->Init(guid);
        m->InitUsingCfgData(bytes.data(), static_cast<unsigned>(bytes.size()));
        m->SetName(name);
        m_pDoc->AddSortMethod(m);
      }
      chunks.Clear();
    }
    if (ODBC_END_CHECK() == CHECK_RETRY) {
      while (m_pDoc->GetNumSortMethods() > 0) m_pDoc->DeleteSortMethod(0);
      continue;
    }
    return true;
  }
}

bool tcODBC::LoadDTD() {
  tcLog::LogStr("=== Load DTD");
  tcDTD* dtd = m_pDoc->GetDTD();
  auto table = [this](int i) { return m_aTables[i].get(); };

  // Lists, their items, label sets and labels.
  for (bool again = true; again;) {
    again = false;
    auto restart = [&]() {
      while (dtd->GetNumLists() > 0) dtd->DeleteAttrList(dtd->GetList(0));
      again = true;
    };
    tcDbTable* t = ReadTable(T_LISTS, Q("sortorder"), "");
    if (!t) return false;
    while (t->GetRow()) {
      const uint32_t id = static_cast<uint32_t>(t->GetInt(0));
      const std::wstring name = t->GetString(1).ToStdWstring();
      if (!dtd->AddAttrList(name, id))
        AddLoadProblemF(teReportSeverity::Error, L"The list %ls (%u) could not be added.", name.c_str(), id);
      kwLog(L"AddList(%d, %ls)", static_cast<int>(id), name.c_str());
    }
    if (ODBC_END_CHECK() == CHECK_RETRY) {
      restart();
      continue;
    }
    t = ReadTable(T_LISTITEMS, Q("sortorder"), "");
    if (!t) return false;
    while (t->GetRow()) {
      const uint32_t item = static_cast<uint32_t>(t->GetInt(0));
      const uint32_t listID = static_cast<uint32_t>(t->GetInt(1));
      const std::wstring name = t->GetString(2).ToStdWstring();
      tcAttrList* list = dtd->FindListByID(listID);
      if (!list)
        AddLoadProblemF(teReportSeverity::Error, L"The list item %ls (%u) names a missing list (%u) and was left out.",
                        name.c_str(), item, listID);
      else
        list->AddListItem(name, item);
      kwLog(L"AddListItem(%d, %ls)", static_cast<int>(item), name.c_str());
    }
    if (ODBC_END_CHECK() == CHECK_RETRY) {
      restart();
      continue;
    }
    // Label sets by (list, number), then their labels; labels follow the
    // list's item order by themselves.
    std::map<std::pair<uint32_t, int32_t>, tcLabelSet*> sets;
    t = ReadTable(T_LABELSETS, Q("list_id") + ", " + Q("ls_index"), "");
    if (!t) return false;
    while (t->GetRow()) {
      const int32_t index = t->GetInt(0);
      const uint32_t listID = static_cast<uint32_t>(t->GetInt(1));
      const std::wstring name = t->GetString(2).ToStdWstring();
      tcAttrList* list = dtd->FindListByID(listID);
      if (!list) {
        AddLoadProblemF(teReportSeverity::Error, L"The label set %ls names a missing list (%u) and was left out.",
                        name.c_str(), listID);
        continue;
      }
      if (tcLabelSet* set = dtd->AddLabelSet(list, name)) sets[{listID, index}] = set;
    }
    if (ODBC_END_CHECK() == CHECK_RETRY) {
      restart();
      continue;
    }
    t = ReadTable(T_LABELS, Q("list_id") + ", " + Q("ls_index") + ", " + Q("item_id"), "");
    if (!t) return false;
    int orphans = 0;
    while (t->GetRow()) {
      auto it = sets.find({static_cast<uint32_t>(t->GetInt(1)), t->GetInt(0)});
      if (it == sets.end())
        ++orphans;
      else
        it->second->AddLabel(static_cast<uint32_t>(t->GetInt(2)), t->GetString(3).ToStdWstring());
    }
    if (orphans) kwLog(L"Labels without a label set, left out: %d", orphans);
    if (ODBC_END_CHECK() == CHECK_RETRY) restart();
  }

  // Elements, attributes and child relations.
  uint32_t maxID = 0;
  for (bool again = true; again;) {
    again = false;
    auto restart = [&]() {
      while (dtd->GetNumElements() > 0) dtd->DeleteElement(dtd->GetElement(0));
      again = true;
    };
    tcDbTable* t = ReadTable(T_ELEMENTS, Q("sortorder"), "");
    if (!t) return false;
    while (t->GetRow()) {
      const uint32_t id = static_cast<uint32_t>(t->GetInt(0));
      const int cls = t->GetInt(1);
      const std::wstring name = t->GetString(2).ToStdWstring();
      const int flags = t->GetInt(3);
      if (!dtd->AddElement(name, cls, id, flags))
        AddLoadProblemF(teReportSeverity::Error, L"The element %ls (%u) could not be added.", name.c_str(), id);
      maxID = std::max(maxID, id);
      kwLog(L"AddElement(%d, %d, %ls, %d)", static_cast<int>(id), cls, name.c_str(), flags);
    }
    if (ODBC_END_CHECK() == CHECK_RETRY) {
      restart();
      continue;
    }
    t = table(T_ATTRIBUTES);
    std::vector<std::pair<uint32_t, std::wstring>> duplicates;
    std::set<uint32_t> highIDs;
    for (;;) {
      tcLog::LogStr("Attributes");
      if (t->StartRead(t->Col("sortorder"), "")) break;
      if (ODBC_START_CHECK() == CHECK_FAIL) return false;
      t = table(T_ATTRIBUTES);
    }
    while (t->GetRow()) {
      const uint32_t id = static_cast<uint32_t>(t->GetInt(0));
      const uint32_t elementID = static_cast<uint32_t>(t->GetInt(1));
      const std::wstring name = t->GetString(2).ToStdWstring();
      tcElement* element = dtd->GetElementByID(elementID);
      if (!element) {
        AddLoadProblemF(teReportSeverity::Error,
                        L"The attribute %ls (%u) names a missing element (%u) and was left out.", name.c_str(), id,
                        elementID);
        continue;
      }
      maxID = std::max(maxID, id);
      if (id >= 10000 && !highIDs.insert(id).second) duplicates.emplace_back(id, name);
      tcAttribute* a = element->AddAttribute(name, t->GetInt(3), t->GetInt(4), id);
      if (!a) {
        AddLoadProblemF(teReportSeverity::Error, L"The attribute %ls (%u) of %ls could not be added.", name.c_str(), id,
                        element->GetName().c_str());
        continue;
      }
      a->SetDefault(t->GetString(5).ToStdWstring());
      a->SetList(dtd->FindListByID(static_cast<uint32_t>(t->GetInt(6))));
      a->SetFlags(t->GetInt(7));
      kwLog(L"AddAttribute(%ls: %d, %ls)", element->GetName().c_str(), static_cast<int>(id), name.c_str());
    }
    if (ODBC_END_CHECK() == CHECK_RETRY) {
      restart();
      continue;
    }
    dtd->SetNextTypeID(std::max<uint32_t>(maxID, 1) + 1);
    for (const auto& d : duplicates)
      AddLoadProblemF(teReportSeverity::Warning, L"WARNING: Non-unique attribute ID (%d) for attribute %ls.",
                      static_cast<int>(d.first), d.second.c_str());
    t = ReadTable(T_RELATIONS, Q("sortorder"), "");
    if (!t) return false;
    while (t->GetRow()) {
      tcElement* parent = dtd->GetElementByID(static_cast<uint32_t>(t->GetInt(0)));
      tcElement* child = dtd->GetElementByID(static_cast<uint32_t>(t->GetInt(1)));
      if (!parent || !child)
        AddLoadProblemF(teReportSeverity::Error, L"A child relation (%d, %d) names a missing element and was left out.",
                        t->GetInt(0), t->GetInt(1));
      else
        parent->AddChildElement(child, t->GetInt(2), t->GetInt(3));
    }
    if (ODBC_END_CHECK() == CHECK_RETRY) restart();
  }

  // Entities.
  for (bool again = true; again;) {
    again = false;
    tcDbTable* t = ReadTable(T_ENTITIES, Q("sortorder"), "");
    if (!t) return false;
    while (t->GetRow()) dtd->AddEntity(t->GetString(1).ToStdWstring(), t->GetString(2).ToStdWstring());
    if (ODBC_END_CHECK() == CHECK_RETRY) {
      while (dtd->GetNumEntities() > 0) dtd->DeleteEntity(dtd->GetEntity(0));
      again = true;
    }
  }
  return true;
}

bool tcODBC::LoadCrossRefs() {
  tcLog::LogStr("=== Load cross-reference types");
  tcDTD* dtd = m_pDoc->GetDTD();
  for (bool again = true; again;) {
    again = false;
    tcDbTable* t = ReadTable(T_REFTYPES, Q("sortorder"), "");
    if (!t) return false;
    while (t->GetRow()) {
      const int id = t->GetInt(0);
      const std::wstring name = t->GetString(1).ToStdWstring();
      if (!dtd->AddCrossRefType(new tcRefType(id, name)))
        AddLoadProblemF(teReportSeverity::Error, L"The cross-reference type %ls (%d) could not be added.", name.c_str(),
                        id);
    }
    if (ODBC_END_CHECK() == CHECK_RETRY) {
      while (dtd->GetNumCrossRefTypes() > 0) dtd->DeleteRefType(dtd->GetCrossRefTypeByIndex(0)->GetID());
      again = true;
    }
  }
  for (bool again = true; again;) {
    again = false;
    auto restart = [&]() {
      while (dtd->GetNumRefLabelSets() > 0) dtd->DeleteRefLabelSet(0);
      again = true;
    };
    tcDbTable* t = ReadTable(T_REFLABELSETS, Q("id"), "");
    if (!t) return false;
    while (t->GetRow()) dtd->AddRefLabelSet(t->GetString(1).ToStdWstring());
    if (ODBC_END_CHECK() == CHECK_RETRY) {
      restart();
      continue;
    }
    t = ReadTable(T_REFLABELS, "", "");
    if (!t) return false;
    while (t->GetRow()) {
      tcRefLabelSet* set = dtd->GetRefLabelSet(t->GetInt(0));
      if (!set)
        AddLoadProblemF(teReportSeverity::Error,
                        L"A cross-reference label names a missing label set (%d) and was left out.", t->GetInt(0));
      else {
        set->SetLabel(t->GetInt(1), t->GetString(2).ToStdWstring());
        set->SetPlural(t->GetInt(1), t->GetString(3).ToStdWstring());
      }
    }
    if (ODBC_END_CHECK() == CHECK_RETRY) restart();
  }
  return true;
}

bool tcODBC::LoadPlugins() {
  tcDbTable* t = m_aTables[T_BLOCKS].get();
  if (!t->StartRead(t->Col("sortorder") + ", " + t->Col("number"), "")) return false;
  tsChunks chunks;
  while (t->GetRow()) {
    chunks.Add(*t);
    const int32_t number = t->GetInt(2);
    if (number < 0) continue;
    tGUID guid;
    const std::wstring name = t->GetString(3).ToStdWstring();
    std::vector<uint8_t> bytes;
    if (!tStringToGUID(t->GetString(1).ToStdWstring(), guid) || !tHexToBin(chunks.hex, chunks.size, bytes))
      AddLoadProblem(teReportSeverity::Error, L"The stored block \"" + name + L"\" is damaged and was left out.");
    else if (!tIsUnstoredBlock(guid))
      m_pDoc->SetBlockLoad(guid, number, name, bytes.data(), bytes.size());
    chunks.Clear();
  }
  return !(m_pDb && m_pDb->IsConnectionLost());
}

// ---------------------------------------------------------------------------
// Styles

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
  for (int i = 0; i < 4; ++i) {
    const int c = 29 + 4 * i;
    borders[i]->fWidth = t.GetReal(c);
    borders[i]->sColour = text(c + 1);
    borders[i]->nStyle = t.GetInt(c + 2);
    borders[i]->fPadding = t.GetReal(c + 3);
  }
}

}  // namespace

bool tcODBC::LoadStyles(bool allowReconnect) {
  const bool textLayout = tSchemaUsesCurrentLayouts(m_fSchemaVersion);
  tcDTD* dtd = m_pDoc->GetDTD();
  // Reads one table row by row. A lost connection fails the step unless
  // reconnecting is allowed; after a reconnect every style set goes and
  // the step starts again (CHECK_RETRY). row returns false to fail.
  auto readAll = [&](int index, const wxString& orderBy, const std::function<bool(tcDbTable&)>& row) -> teCheck {
    auto lost = [&]() -> teCheck {
      if (!allowReconnect) return CHECK_FAIL;
      return HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED ? CHECK_RETRY : CHECK_FAIL;
    };
    tcDbTable* t = m_aTables[index].get();
    if (!t->StartRead(orderBy, "")) return m_pDb->IsConnectionLost() ? lost() : CHECK_FAIL;
    while (t->GetRow())
      if (!row(*t)) {
        t->EndRead(true);
        return CHECK_FAIL;
      }
    return m_pDb->IsConnectionLost() ? lost() : CHECK_GO_ON;
  };
  auto styleSets = [&](tcDbTable& t) {
    tcStyles* set = new tcStyles(t.GetString(1).ToStdWstring());
    m_pDoc->AddStyleSet(set);
    if (m_ReadAhead.reading)
      m_ReadAhead.styleSets.push_back(set);
    else
      Evt_StyleSetAdded.Trigger(this, set);
    return true;
  };
  auto styles = [&](tcDbTable& t) {
    tcStyles* set = m_pDoc->GetStyleSet(t.GetInt(2));
    const int32_t elementID = t.GetInt(0), attrID = t.GetInt(1);
    tcElement* element = dtd->GetElementByID(static_cast<uint32_t>(elementID));
    if (!set || !element || (attrID != 0 && !element->FindAttributeByID(static_cast<uint32_t>(attrID)))) return true;
    tcStyle* style = attrID ? static_cast<tcStyle*>(set->FindAttributeStyle(elementID, attrID))
                            : static_cast<tcStyle*>(set->FindElementStyle(elementID));
    if (!style) {
      style = attrID ? static_cast<tcStyle*>(new tcStyleAttribute(elementID, attrID))
                     : static_cast<tcStyle*>(new tcStyleElement(elementID));
      if (!set->AddStyle(style)) return true;
    }
    if (!textLayout)
      ReadStyleColumns(t, *style);
    else if (!style->SetStyleFromCSVString(t.GetString(3).ToStdWstring()))
      AddLoadProblemF(teReportSeverity::Error, L"The style of %ls in the style set %ls could not be read.",
                      element->GetName().c_str(), set->GetName().c_str());
    return true;
  };
  auto orders = [&](tcDbTable& t) {
    tcStyles* set = m_pDoc->GetStyleSet(t.GetInt(0));
    tcElement* element = dtd->GetElementByID(static_cast<uint32_t>(t.GetInt(1)));
    if (!set || !element) return true;
    const int32_t elementID = static_cast<int32_t>(element->GetID()), item = t.GetInt(3);
    const bool visible = t.GetInt(4) != 0;
    switch (t.GetInt(2)) {
      case ORDER_ELEMENT:
        if (dtd->GetElementByID(static_cast<uint32_t>(item)))
          set->GetOrder().AddElementOrderChild(elementID, item, visible);
        break;
      case ORDER_ATTRIBUTE:
        if (element->FindAttributeByID(static_cast<uint32_t>(item)))
          set->GetOrder().AddElementOrderAttribute(elementID, item, visible);
        break;
      case ORDER_PCDATA: set->GetOrder().AddElementOrderPCDATA(elementID, visible); break;
      default: break;
    }
    return true;
  };
  auto masks = [&](tcDbTable& t) {
    tcStyles* set = m_pDoc->GetStyleSet(t.GetInt(0));
    const int32_t listID = t.GetInt(1);
    if (!set || !dtd->FindListByID(static_cast<uint32_t>(listID))) {
      AddLoadProblemF(teReportSeverity::Error, L"A mask names a missing style set (%d) or list (%d) and was left out.",
                      t.GetInt(0), listID);
      return true;
    }
    tcMask* mask = new tcMask(listID, t.GetInt(2) != 0);
    for (int item : tParseIntList(t.GetString(3).ToStdWstring())) mask->aItems.push_back(static_cast<uint32_t>(item));
    set->GetMasks().push_back(mask);
    return true;
  };
  auto numbering = [&](tcDbTable& t) {
    tcStyles* set = m_pDoc->GetStyleSet(t.GetInt(0));
    const int32_t attrID = t.GetInt(1), elementID = t.GetInt(2);
    tcElement* element = dtd->GetElementByID(static_cast<uint32_t>(elementID));
    if (!set || !element || !element->FindAttributeByID(static_cast<uint32_t>(attrID))) {
      AddLoadProblemF(
          teReportSeverity::Error,
          L"A numbering rule names a missing style set, element or attribute (%d, %d, %d) and was left out.",
          t.GetInt(0), elementID, attrID);
      return true;
    }
    tcStyleAttribute* style = set->FindAttributeStyle(elementID, attrID);
    if (!style) {
      // A rule for a style the set does not have: the styles are damaged.
      AddLoadProblemF(teReportSeverity::Error, L"A numbering rule names an attribute without a style (%d, %d).",
                      elementID, attrID);
      return false;
    }
    tcAutoNumber rule;
    rule.eStyle = static_cast<teAutoNumberStyle>(t.GetInt(6));
    rule.bAlways = t.GetInt(3) != 0;
    rule.bBreadth = t.GetInt(4) != 0;
    rule.bDepth = t.GetInt(5) != 0;
    style->aAutoNumber.push_back(rule);
    return true;
  };
  for (;;) {
    teCheck result = readAll(T_STYLESETS, Q("id"), styleSets);
    if (result == CHECK_GO_ON && m_pDoc->GetNumStyleSets() == 0) m_pDoc->AddStyleSet(new tcStyles(L"Default styles"));
    if (result == CHECK_GO_ON) result = readAll(T_STYLES, "", styles);
    if (result == CHECK_GO_ON) result = readAll(T_STYLESORDER, Q("sortorder"), orders);
    if (result == CHECK_GO_ON) result = readAll(T_STYLESMASKS, "", masks);
    if (result == CHECK_GO_ON) result = readAll(T_STYLESAUTONUMBER, "", numbering);
    if (result != CHECK_RETRY) return result == CHECK_GO_ON;
    while (m_pDoc->GetNumStyleSets() > 0) m_pDoc->DeleteStyleSet(0);
  }
}

// ---------------------------------------------------------------------------
// Info, document, special types, check-outs

bool tcODBC::LoadInfo(int32_t* lockUser) {
  tcLog::LogStr("=== Load dictionary info");
  tcDbTable* t;
  for (;;) {
    t = m_pInfo.get();
    if (t->StartRead("", "")) break;
    if (ODBC_START_CHECK() == CHECK_FAIL) return false;
  }
  if (!t->GetRow()) {
    // No row: the times are unknown and the lock is free.
    t->EndRead(true);
    if (lockUser) *lockUser = 0;
    return true;
  }
  const wxDateTime document = t->GetDateTime(0);
  SetDocumentModifiedTime(document);
  if (document.IsValid()) m_pDoc->SetTimestamp(document.GetTicks());
  SetStylesModifiedTime(t->GetDateTime(1));
  SetUsersModifiedTime(t->GetDateTime(2));
  SetPluginsModifiedTime(t->GetDateTime(3));
  SetDTDModifiedTime(t->GetDateTime(4));
  const int32_t holder = t->GetInt(5);
  t->EndRead(true);
  if (lockUser) {
    *lockUser = holder;
    return true;
  }
  return CheckLockAtOpen(holder);
}

bool tcODBC::CheckLockAtOpen(int32_t lockUser) {
  if (lockUser == 0) return true;
  if (static_cast<uint32_t>(lockUser) == CurrentUserID()) {
    RequestDocLock();
    return true;
  }
  tcDbTable* users = m_pUsers.get();
  if (!users->StartRead("", users->Col("user_id") + " = ?", {tsDbValue::Int(lockUser)})) return false;
  if (!users->GetRow()) {
    users->EndRead(true);
    return true;
  }
  const bool loggedIn = users->GetInt(5) > 0;
  const std::wstring holder = users->GetString(1).ToStdWstring();
  users->EndRead(true);
  if (!loggedIn) return true;
  if (ForceStaleLockHolderOff(lockUser, holder)) return true;
  AddLoadProblem(teReportSeverity::Error, tLocAboutDatasource("ODBC_OPEN_FAILED_LOCKED", m_sDSN));
  return false;
}

bool tcODBC::ForceStaleLockHolderOff(int32_t holder, const std::wstring& name) {
  tcUserManager* users = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
  if (!users || !users->CurrentUserHasPrivilege(PRIV_USERMANAGEMENT)) return false;
  // Nobody to answer: the lock stands.
  if (!tReporterOf(this).Ask(L"The document is locked by " + name +
                                 L", who is marked as logged on. If that session ended without logging off (the "
                                 L"program or its computer stopped), the logon can be forced off: the lock and the "
                                 L"entries checked out by " + name +
                                 L" are given back.\n" + kStaleLogonWarning,
                             g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), false))
    return false;
  tcLog::LogStr("Forcing the stale logon of the lock holder off");
  // The lock, the logon mark and the check-outs go together or not at all
  // (the tables' transactions on the one connection end as one).
  tcDbTable* info = m_pInfo.get();
  if (!info || !info->StartAtomicTransaction()) return false;
  const bool done =
      info->Update("iWi", L"database_lock_user_id", int32_t(0), L"database_lock_user_id", holder) &&
      ForceUserOff(static_cast<uint32_t>(holder));
  if (!info->EndAtomicTransaction(done) || !done) {
    tcLog::LogStr("The stale logon could not be forced off; the lock stands");
    return false;
  }
  return true;
}

namespace {
// The sections and the entry headers not marked deleted, as read from a
// SQLite document's file; headwords' stored bytes one after the other.
struct tsHeadersFromFile {
  struct tsSection {
    int32_t id, options, sortIndex;
    std::wstring name, quicklinks;
  };
  struct tsHeader {
    uint32_t id;
    int32_t sectionID, number;
    size_t textAt, textBytes;
    // Well-formed UTF-8 without NUL: the packed form as it is.
    bool isPacked;
  };
  std::vector<tsSection> sections;
  std::vector<tsHeader> headers;
  std::string texts;
};

// The same statements the tables run through ODBC, in one state of the
// file; false (nothing kept) where it can't be read.
bool tReadHeadersFromFile(tcSQLiteTreeReader& reader, const tcDbTable& sections, const tcDbTable& entries,
                          tsHeadersFromFile& out) {
  auto text = [](std::string_view bytes) {
    return tcSQLiteTreeReader::DecodeText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  };
  const std::vector<std::wstring> statements = {sections.SelectSql("", "").ToStdWstring(),
                                                entries.SelectSql("", entries.Col("deleted") + "=0").ToStdWstring()};
  const bool read = reader.ReadInOneState(statements, [&](size_t i, const tcSQLiteTreeReader::tcCursor& c) {
    if (i == 0) {
      out.sections.push_back({c.Int(0), c.Int(2), c.Int(4), text(c.Bytes(1)), text(c.Bytes(3))});
      return;
    }
    const std::string_view headword = c.Bytes(2);
    out.headers.push_back({static_cast<uint32_t>(c.Int(0)), c.Int(1), c.Int(3), out.texts.size(), headword.size(),
                           tcSQLiteTreeReader::IsPackedText(reinterpret_cast<const unsigned char*>(headword.data()),
                                                            headword.size())});
    out.texts.append(headword);
  });
  if (!read) out = tsHeadersFromFile();
  return read;
}
}  // namespace

bool tcODBC::ODBCLoadDocument() {
  tcLog::LogStr("=== Load document root node");
  if (m_pDoc->GetDictionary()) {
    AddLoadProblem(teReportSeverity::Error, L"Too many root nodes in database");
    return false;
  }
  tcDTD* dtd = m_pDoc->GetDTD();
  for (;;) {
    tcDbTable* t = m_aTables[T_DOCUMENT].get();
    if (!t->StartRead("", "")) {
      if (ODBC_START_CHECK() == CHECK_FAIL) return false;
      continue;
    }
    if (!t->GetRow()) return false;
    tcNode* root = m_pDoc->AllocateElementWithID(dtd->GetElementByID(1), static_cast<uint32_t>(t->GetInt(0)));
    tcDictionary* dic = dynamic_cast<tcDictionary*>(root);
    if (!dic) {
      tAssert("ODBC", __LINE__, "pDic");
      if (root) m_pDoc->DeleteTreeFromMem(root);
      t->EndRead(true);
      AddLoadProblem(teReportSeverity::Error, L"No root node in database");
      return false;
    }
    dic->SetDatabaseName(t->GetString(1).ToStdWstring());
    dic->SetDescription(t->GetString(2).ToStdWstring());
    dic->SetCreator(t->GetString(3).ToStdWstring());
    dic->SetCopyright(t->GetString(4).ToStdWstring());
    dic->SetURL(t->GetString(5).ToStdWstring());
    dic->SetSoundPath(t->GetString(7).ToStdWstring());
    t->EndRead(true);
    m_pDoc->SetDictionary(dic);
    break;
  }
  tcDictionary* dic = m_pDoc->GetDictionary();
  if (!dic) {
    AddLoadProblem(teReportSeverity::Error, L"No root node in database");
    return false;
  }

  tcElement* sectionElement = dtd->GetElementByID(2);
  tcElement* entryElement = dtd->GetElementByID(4);
  std::map<int32_t, tcLanguage*> sections;
  auto addSection = [&](int32_t id, const std::wstring& name, int32_t options, const std::wstring& quicklinks,
                        int32_t sortIndex) {
    tcLanguage* section =
        dynamic_cast<tcLanguage*>(m_pDoc->AllocateElementWithID(sectionElement, static_cast<uint32_t>(id)));
    if (!section) {
      AddLoadProblemF(teReportSeverity::Error, L"The section %d could not be made.", id);
      return;
    }
    section->SetOptions(options);
    section->SetName(name);
    section->SetAlphabetQuicklinks(quicklinks);
    const int sort = std::max(0, static_cast<int>(sortIndex));
    section->SetSortMethod(sort < m_pDoc->GetNumSortMethods() ? m_pDoc->GetSortMethod(sort) : nullptr);
    dic->AddChildOrdered(section);
    sections[id] = section;
  };
  // AddChildOrdered leaves a gap where section ids skip a place.
  auto removeInvalidSections = [&] {
    for (int i = 0; i < dic->GetNumChildren();) {
      if (dic->GetChild(i)) {
        ++i;
        continue;
      }
      AddLoadProblem(teReportSeverity::Error, L"Invalid language index");
      dic->RemoveChildByIndex(i);
    }
  };
  // One entry header, inside its section's bulk insertion: the entry made,
  // its headword set by setHeadword, added; stop where the load must end.
  auto addEntry = [&](uint32_t id, int32_t sectionID, int number, const std::function<void(tcEntry&)>& setHeadword,
                      bool& stop) {
    stop = false;
    auto it = sections.find(sectionID);
    if (it == sections.end()) {
      AddLoadProblem(teReportSeverity::Error, L"The database is missing a section entry, and cannot be loaded");
      stop = true;
      return;
    }
    if (!entryElement) {
      AddLoadProblem(teReportSeverity::Error, L"The structure of the database has no entry element type (4).");
      stop = true;
      return;
    }
    tcEntry* entry = dynamic_cast<tcEntry*>(m_pDoc->AllocateElementWithID(entryElement, id));
    if (!entry) {
      AddLoadProblemF(teReportSeverity::Error, L"The entry %u could not be made.", id);
      return;
    }
    setHeadword(*entry);
    if (number != entry->GetHomNum()) entry->SetHomNum(number);
    it->second->InsertEntry(entry);
    if (!MarkNodeAsNotLoaded(entry)) {
      TerminateOnCacheError("MarkNodeAsNotLoaded", __LINE__);
      stop = true;
    }
  };
  // A SQLite document's sections and entry headers come straight from its
  // file where it can be read, both in one state of it.
  tsHeadersFromFile file;
  const bool fromFile = m_pTreeFile && m_pTreeFile->IsUsable() &&
                        tReadHeadersFromFile(*m_pTreeFile, *m_aTables[T_SECTIONS], *m_aTables[T_ENTRIES], file);
  if (fromFile) {
    ++m_nDirectHeaderReads;
    tcLog::LogStr("=== Load sections and entries from the database file");
    tcStopWatch watch;
    for (const tsHeadersFromFile::tsSection& s : file.sections)
      addSection(s.id, s.name, s.options, s.quicklinks, s.sortIndex);
    removeInvalidSections();
    {
      std::vector<std::unique_ptr<tcSectionBulkInsert>> bulk;
      for (auto& s : sections) bulk.push_back(std::make_unique<tcSectionBulkInsert>(s.second));
      for (const tsHeadersFromFile::tsHeader& h : file.headers) {
        bool stop = false;
        addEntry(
            h.id, h.sectionID, h.number,
            [&](tcEntry& e) {
              const std::string_view packed(file.texts.data() + h.textAt, h.textBytes);
              if (h.isPacked)
                e.SetStoredPacked(1, packed);
              else
                e.SetStoredValue(1, tcSQLiteTreeReader::DecodeText(
                                        reinterpret_cast<const unsigned char*>(packed.data()), packed.size()));
            },
            stop);
        if (stop) return false;
      }
    }
    const long ms = watch.Time();
    kwLog(L"NumLemmas = %d", static_cast<int>(file.headers.size()));
    kwLog(L"<~%ls:%d,%d>", L"LoadEntries", static_cast<int>(ms), static_cast<int>(ms * 1000));
  }
  while (!fromFile) {  // restart point of the sections and entries (through ODBC)
    tcLog::LogStr("=== Load sections");
    sections.clear();
    tcDbTable* t = m_aTables[T_SECTIONS].get();
    if (!t->StartRead("", "")) {
      if (ODBC_START_CHECK() == CHECK_FAIL) return false;
      continue;
    }
    while (t->GetRow())
      addSection(t->GetInt(0), t->GetString(1).ToStdWstring(), t->GetInt(2), t->GetString(3).ToStdWstring(),
                 t->GetInt(4));
    removeInvalidSections();

    tcStopWatch watch;
    kwLog(L"<%ls>", L"LoadEntries");
    tcLog::LogStr("=== Load Entries");
    tcLog::LogStr("EntriesTable_StartRead_Before");
    t = m_aTables[T_ENTRIES].get();
    if (!t->StartRead("", t->Col("deleted") + "=?", {tsDbValue::Int(0)})) {
      if (ODBC_START_CHECK() == CHECK_FAIL) return false;
      while (dic->GetNumChildren() > 0) {
        tcNode* child = dic->GetChild(0);
        dic->RemoveChildByIndex(0);
        m_pDoc->DeleteTreeFromMem(child);
      }
      continue;
    }
    tcLog::LogStr("EntriesTable_StartRead_After");
    int rows = 0;
    {
      // Every section fills in bulk and is sorted once when its scope ends.
      std::vector<std::unique_ptr<tcSectionBulkInsert>> bulk;
      for (auto& s : sections) bulk.push_back(std::make_unique<tcSectionBulkInsert>(s.second));
      while (t->GetRow()) {
        ++rows;
        bool stop = false;
        addEntry(static_cast<uint32_t>(t->GetInt(0)), t->GetInt(1), t->GetInt(3),
                 [&](tcEntry& e) { e.SetStoredValue(1, t->GetString(2).ToStdWstring()); }, stop);
        if (stop) {
          t->EndRead(true);
          return false;
        }
      }
      t->EndRead(true);
    }
    const long ms = watch.Time();
    kwLog(L"NumLemmas = %d", rows);
    kwLog(L"<~%ls:%d,%d>", L"LoadEntries", static_cast<int>(ms), static_cast<int>(ms * 1000));
    break;
  }
  if (!LoadST()) {
    AddLoadProblem(teReportSeverity::Error, L"Loading special types");
    return false;
  }
  return true;
}

bool tcODBC::LoadST() {
  std::map<int, std::vector<tcAttributeDesc>> specials;
  for (bool again = true; again;) {
    again = false;
    specials.clear();
    const wxString where = Q("section_id") + " = ?";
    tcDbTable* t = ReadTable(T_SPECIALTYPES, "", where, {tsDbValue::Int(-1)});
    if (!t) return false;
    while (t->GetRow())
      specials[t->GetInt(1)].push_back(
          tcAttributeDesc(static_cast<uint32_t>(t->GetInt(3)), static_cast<uint32_t>(t->GetInt(2))));
    if (ODBC_END_CHECK() == CHECK_RETRY) {
      again = true;
      continue;
    }
    for (int i = 0; i < m_pDoc->GetNumSections() && !again; ++i) {
      tcLanguage* s = m_pDoc->GetSection(i);
      s->m_aTEFields.clear();
      s->m_FreqDesc = tcAttributeDesc();
      s->m_aSenseDesc.clear();
      s->m_aDisplayTermDesc.clear();
      s->m_aNotesDesc.clear();
      t = m_aTables[T_SPECIALTYPES].get();
      if (!t->StartRead("", where, {tsDbValue::Int(static_cast<int32_t>(s->GetID()))})) {
        if (ODBC_START_CHECK() == CHECK_FAIL) return false;
        again = true;
        break;
      }
      auto addOnce = [](std::vector<tcAttributeDesc>& v, const tcAttributeDesc& d) {
        if (std::find(v.begin(), v.end(), d) == v.end()) v.push_back(d);
      };
      while (t->GetRow()) {
        const tcAttributeDesc d(static_cast<uint32_t>(t->GetInt(3)), static_cast<uint32_t>(t->GetInt(2)));
        switch (t->GetInt(1)) {
          case 0: addOnce(s->m_aTEFields, d); break;
          case 1: s->m_FreqDesc = d; break;
          case 2: addOnce(s->m_aSenseDesc, d); break;
          case 3: addOnce(s->m_aDisplayTermDesc, d); break;
          case 4: addOnce(s->m_aNotesDesc, d); break;
          default:
            AddLoadProblemF(teReportSeverity::Error, L"A special type of section %u has an unknown role (%d).",
                            s->GetID(), t->GetInt(1));
        }
      }
      if (ODBC_END_CHECK() == CHECK_RETRY) again = true;
    }
  }
  tcDTD* dtd = m_pDoc->GetDTD();
  while (dtd->GetNumSpecials() > 0) dtd->DeleteSpecial(dtd->GetSpecial(0)->GetID());
  for (auto& [id, descs] : specials)
    if (tcSpecialType* special = dtd->FindSpecial(id, true)) special->aDesc = std::move(descs);
  m_pDoc->UpdateSpecialsBlock();
  return true;
}

bool tcODBC::LoadCheckouts() {
  tcLog::LogStr("LoadCheckouts");
  const tcCallScope call(*this);
  for (;;) {
    std::vector<uint32_t> ids;
    std::vector<tcNode*> nodes;
    tcDbTable* t = m_pCheckouts.get();
    if (!t->StartRead("", t->Col("user_id") + " = ?", {tsDbValue::Int(static_cast<int32_t>(CurrentUserID()))})) {
      if (ODBC_START_CHECK() == CHECK_FAIL) return false;
      continue;
    }
    while (t->GetRow()) {
      const uint32_t id = static_cast<uint32_t>(t->GetInt(0));
      ids.push_back(id);
      tcNode* node = id ? m_pDoc->FindNodeInTree(id) : nullptr;
      if (node && node->IsKindOfClass(NODE_ENTRY)) nodes.push_back(node);
    }
    t->EndRead(true);
    // The account is on elsewhere too: its check-outs stay with that
    // session unless the user takes them over (that session's next save of
    // them is then refused).
    if (!ids.empty() && m_bAccountLoggedOnElsewhere) {
      // Unattended, the other session keeps them.
      const bool takeOver = tReporterOf(this).Ask(
          L"This user is logged on to the database in another session too (or the last session ended without "
          L"logging off), which holds " +
              std::to_wstring(ids.size()) +
              L" entries checked out. Take them over here? Only do this if that other session is no longer running: "
              L"its changes to these entries will not be saved.",
          g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), false);
      if (!takeOver) {
        kwLog(L"LoadCheckouts: %d check-outs left to the other session", static_cast<int>(ids.size()));
        return true;
      }
      // The user says the other session is no longer running: its count
      // goes, so that this account is not taken for logged on twice from
      // now on.
      if (m_nLoggedOnUserID) SetUserLoggedInState(static_cast<int>(m_nLoggedOnUserID), 1);
      kwLog(L"LoadCheckouts: %d check-outs of another session taken over", static_cast<int>(ids.size()));
    }
    bool invalidated = false, cancelled = false;
    if (!LoadEntries(nodes, false, nullptr, invalidated, cancelled, true)) {
      if (m_pDb && m_pDb->IsConnectionLost() && HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED)
        continue;
      return false;
    }
    for (uint32_t id : ids) {
      tcNode* node = id ? m_pDoc->FindNodeInTree(id) : nullptr;
      if (!node || !node->IsKindOfClass(NODE_ENTRY)) {
        m_LostWork.Warn(L"An entry you have checked out has been deleted by someone else. [" +
                        std::to_wstring(id) + L"]");
        continue;
      }
      m_CheckedOut[id] = node;
      NoteHeadwordAsFirstTerm(static_cast<tcEntry*>(node));
      if (!MarkNodeAsNotLoaded(node)) {
        TerminateOnCacheError("MarkNodeAsNotLoaded", __LINE__);
        return false;
      }
    }
    return true;
  }
}

// ---------------------------------------------------------------------------
// The load sequence

int tcODBC::LoadDictionary(int& step) { return LoadDictionaryPartial(step); }

int tcODBC::LoadDictionaryPartial(int& step) {
  tcLog::LogStr("Load Dictionary(Partial)");
  if (!m_pDoc || !m_pDb) {
    AddLoadProblem(teReportSeverity::Error, L"No database is open.");
    return -1;
  }
  auto fail = [&](const wchar_t* error) {
    AddLoadProblem(teReportSeverity::Error, error);
    EndMainReadTransaction();
    return -1;
  };
  // A load the reporter cancelled fails: the document is not presented as
  // loaded.
  auto next = [&](int phase, int number, const wchar_t* status) {
    if (!ReportProgress(status)) {
      m_nLoadPhase = PHASE_START;
      m_ReadAhead = tsReadAhead();
      return fail(kLoadCancelledText);
    }
    m_nLoadPhase = phase;
    step = number;
    EndMainReadTransaction();
    return 2;
  };
  // The steps up to the special types were read beside the log-on: each
  // phase passes on what its step told and goes on.
  const bool ahead = m_ReadAhead.done;
  switch (m_nLoadPhase) {
    case PHASE_START: return next(PHASE_SORTORDERS, 0, L"Loading sort orders");
    case PHASE_SORTORDERS:
      tcLog::LogStr("Load SortOrders");
      if (ahead)
        PassOnHeldReports(m_ReadAhead.reportsAfter[0]);
      else if (!LoadSO())
        return fail(L"Loading sort orders failed");
      return next(PHASE_DTD, 0, L"Loading DTD");
    case PHASE_DTD:
      tcLog::LogStr("Load DTD");
      if (ahead)
        PassOnHeldReports(m_ReadAhead.reportsAfter[1]);
      else if (!LoadDTD())
        return fail(L"Loading DTD failed");
      return next(PHASE_CROSSREFS, 1, L"Loading cross-reference types");
    case PHASE_CROSSREFS:
      tcLog::LogStr("Load cross references");
      if (ahead)
        PassOnHeldReports(m_ReadAhead.reportsAfter[2]);
      else if (!LoadCrossRefs())
        return fail(L"Loading cross references failed");
      return next(PHASE_PLUGINS, 2, L"Loading plugins");
    case PHASE_PLUGINS:
      if (ahead) PassOnHeldReports(m_ReadAhead.reportsAfter[3]);
      while (!ahead && !LoadPlugins()) {
        if (!m_pDb || !m_pDb->IsConnectionLost() || HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED)
          return fail(L"Loading plugins failed");
      }
      return next(PHASE_STYLES, 3, L"Loading styles");
    case PHASE_STYLES:
      tcLog::LogStr("Load Styles");
      if (ahead) {
        PassOnHeldReports(m_ReadAhead.reportsAfter[4]);
        std::vector<tcStyles*> sets;
        sets.swap(m_ReadAhead.styleSets);
        for (tcStyles* set : sets) Evt_StyleSetAdded.Trigger(this, set);
      } else if (!LoadStyles(true)) {
        return fail(L"Loading styles failed");
      }
      return next(PHASE_INFO, 3, L"Info");
    case PHASE_INFO:
      tcLog::LogStr("Load INFO");
      if (ahead) {
        // The lock the info row named is checked now that the user is known.
        PassOnHeldReports(m_ReadAhead.reportsAfter[5]);
        if (!CheckLockAtOpen(m_ReadAhead.lockUser)) {
          // What the steps after the info row raised never came.
          if (m_ReadAhead.errorsAtEnd <= m_aLoadErrors.size())
            m_aLoadErrors.erase(m_aLoadErrors.begin() + static_cast<std::ptrdiff_t>(m_ReadAhead.errorsAtInfo),
                                m_aLoadErrors.begin() + static_cast<std::ptrdiff_t>(m_ReadAhead.errorsAtEnd));
          m_ReadAhead = tsReadAhead();
          return fail(L"Loading database info failed");
        }
      } else if (!LoadInfo()) {
        return fail(L"Loading database info failed");
      }
      return next(PHASE_DOCUMENT, 4, L"Loading document");
    case PHASE_DOCUMENT:
      tcLog::LogStr("Load Document");
      if (ahead) {
        PassOnHeldReports(m_ReadAhead.reportsAfter[6]);
        m_ReadAhead = tsReadAhead();
      } else if (!ODBCLoadDocument()) {
        return fail(L"Loading document failed");
      }
      return next(PHASE_SPECIALTYPES, 5, L"Loading special types");
    case PHASE_SPECIALTYPES: return next(PHASE_CHECKOUTS, 6, L"Opening checkouts table");
    case PHASE_CHECKOUTS:
      tcLog::LogStr("Load CHECKOUTS");
      if (!LoadCheckouts()) return fail(L"Loading checkouts table failed");
      if (!LoadProperties()) return fail(L"Loading the document's properties failed");
      m_nLoadPhase = tVersionEqual(m_fSchemaVersion, 2.0f) ? PHASE_SCHEMAUPGRADE : PHASE_FINISH;
      EndMainReadTransaction();
      return 2;
    case PHASE_SCHEMAUPGRADE: {
      if (!RequestDocLock()) return fail(L"Failed to lock document for PCDATA schema upgrade");
      bool flag = false;
      if (!LoadAll(nullptr, false, nullptr, flag, flag))
        return fail(L"Loading of entire database failed during PCDATA schema upgrade");
      if (!tConvertDocumentFromOldAttrPCDATAModel(m_pDoc)) return fail(L"PCDATA schema upgrade failed");
      m_nLoadPhase = PHASE_FINISH;
      return 2;
    }
    case PHASE_FINISH:
      tcLog::LogStr("Load Finished");
      m_nLoadPhase = PHASE_START;
      m_pDoc->GetDTD()->CalculateNextListID();
      TakeTypeAndOpenUnchanged();
      EndMainReadTransaction();
      return 0;
    default:
      tAssert("ODBC", __LINE__, "0");
      return -1;
  }
}
