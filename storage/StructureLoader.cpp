/*
 * Fills the document's DTD from the database's structure tables, reading rows in stored order and
 * handing each to the DTD. The tables are read in three groups, lists with their labels, element
 * types with attributes and relations, then entities, and a group is the unit that is repeated
 * when the connection had to be made anew. Later reads look up by id what earlier ones added, so
 * the order of the reads and of the groups matters. A row that refers to something absent is left
 * out and reported or logged, and the loading goes on; a table that cannot be read ends the
 * loading.
 */
#include "storage/StructureLoader.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "storage/ODBCRunner.h"
#include "storage/ODBCTables.h"

// The DTD pointer is taken once, so the IO must already have its document here, and that document
// must keep the same DTD while this loader is used.
tcStructureLoader::tcStructureLoader(tcIO& io, tcODBCTables& tables, tcODBCRunner& runner)
    : m_IO(io), m_Tables(tables), m_Runner(runner), m_pDTD(io.GetDoc()->GetDTD()) {}

// Each group's second argument undoes it by deleting from the front until nothing of its kind is
// left. That also removes entries this loader did not add, so the DTD is expected to be empty at
// the start. Attributes point to lists, hence lists come first; repeating the element group leaves
// the finished lists alone.
bool tcStructureLoader::Load() {
  tcLog::LogStr("=== Load DTD");
  tcDTD* dtd = m_pDTD;
  return Group({[this] { return ReadLists(); }, [this] { return ReadListItems(); },
                [this] { return ReadLabelSets(); }, [this] { return ReadLabels(); }},
               [dtd] {
                 while (dtd->GetNumLists() > 0) dtd->DeleteAttrList(dtd->GetList(0));
               }) &&
         Group({[this] { return ReadElements(); }, [this] { return ReadAttributes(); },
                [this] { return ReadRelations(); }},
               [dtd] {
                 while (dtd->GetNumElements() > 0) dtd->DeleteElement(dtd->GetElement(0));
               }) &&
         Group({[this] { return ReadEntities(); }}, [dtd] {
           while (dtd->GetNumEntities() > 0) dtd->DeleteEntity(dtd->GetEntity(0));
         });
}

// Runs the reads in order and stops at the first that is not done. After a reconnect, what the
// group added is dropped and all its reads start over, so no row is added twice; after a failure
// nothing is dropped and the caller gets false.
bool tcStructureLoader::Group(std::initializer_list<std::function<teRead()>> reads, const std::function<void()>& drop) {
  for (;;) {
    // The map holds plain pointers to label sets of lists that the drop has deleted; they must not
    // outlive a pass.
    m_LabelSets.clear();
    teRead outcome = READ_DONE;
    for (const auto& read : reads)
      if ((outcome = read()) != READ_DONE) break;
    if (outcome == READ_DONE) return true;
    if (outcome == READ_FAILED) return false;
    drop();
  }
}

tcDbTable* tcStructureLoader::Read(int table, const wxString& orderBy) { return m_Tables.Read(table, orderBy, ""); }

// Called after each row loop: only a successful reconnect makes the group start again, because the
// rows before it may be incomplete.
tcStructureLoader::teRead tcStructureLoader::End() {
  return m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED ? READ_AGAIN : READ_DONE;
}

wxString tcStructureLoader::Q(const char* column) const { return m_Tables.Q(column); }

// Adds to the load problems of the IO and returns, so the caller decides whether to skip the row.
void tcStructureLoader::Tell(teReportSeverity severity, const char* key,
                             const std::initializer_list<std::wstring>& args) {
  m_IO.AddLoadProblem(severity, loc::TrFill(key, args));
}

// ---------------------------------------------------------------------------
// Lists, their items, label sets and labels

tcStructureLoader::teRead tcStructureLoader::ReadLists() {
  tcDbTable* t = Read(tcODBCTables::T_LISTS, Q("sortorder"));
  if (!t) return READ_FAILED;
  while (t->GetRow()) {
    const uint32_t id = static_cast<uint32_t>(t->GetInt(0));
    const std::wstring name = t->GetString(1).ToStdWstring();
    if (!m_pDTD->AddAttrList(name, id))
      Tell(teReportSeverity::Error, "DATABASE_LIST_NOT_ADDED", {name, std::to_wstring(id)});
    kwLog(L"AddList(%d, %ls)", static_cast<int>(id), name.c_str());
  }
  return End();
}

tcStructureLoader::teRead tcStructureLoader::ReadListItems() {
  tcDbTable* t = Read(tcODBCTables::T_LISTITEMS, Q("sortorder"));
  if (!t) return READ_FAILED;
  while (t->GetRow()) {
    const uint32_t item = static_cast<uint32_t>(t->GetInt(0));
    const uint32_t listID = static_cast<uint32_t>(t->GetInt(1));
    const std::wstring name = t->GetString(2).ToStdWstring();
    tcAttrList* list = m_pDTD->FindListByID(listID);
    if (!list)
      Tell(teReportSeverity::Error, "DATABASE_LIST_ITEM_MISSING_LIST",
           {name, std::to_wstring(item), std::to_wstring(listID)});
    else
      list->AddListItem(name, item);
    kwLog(L"AddListItem(%d, %ls)", static_cast<int>(item), name.c_str());
  }
  return End();
}

// Numbers of label sets are looked up together with their list, so two lists may each have a set
// 1.
tcStructureLoader::teRead tcStructureLoader::ReadLabelSets() {
  // By (list, number), for their labels; labels follow the list's item
  // order by themselves.
  tcDbTable* t = Read(tcODBCTables::T_LABELSETS, Q("list_id") + ", " + Q("ls_index"));
  if (!t) return READ_FAILED;
  while (t->GetRow()) {
    const int32_t index = t->GetInt(0);
    const uint32_t listID = static_cast<uint32_t>(t->GetInt(1));
    const std::wstring name = t->GetString(2).ToStdWstring();
    tcAttrList* list = m_pDTD->FindListByID(listID);
    if (!list) {
      Tell(teReportSeverity::Error, "DATABASE_LABEL_SET_MISSING_LIST", {name, std::to_wstring(listID)});
      continue;
    }
    // A set the DTD did not add gets no entry, and its labels are then counted as orphans.
    if (tcLabelSet* set = m_pDTD->AddLabelSet(list, name)) m_LabelSets[{listID, index}] = set;
  }
  return End();
}

tcStructureLoader::teRead tcStructureLoader::ReadLabels() {
  tcDbTable* t = Read(tcODBCTables::T_LABELS, Q("list_id") + ", " + Q("ls_index") + ", " + Q("item_id"));
  if (!t) return READ_FAILED;
  int orphans = 0;
  while (t->GetRow()) {
    // The key is (list, number) while the columns come as number, list: a row starting 2, 7
    // belongs to set 2 of list 7, stored under {7, 2}.
    auto it = m_LabelSets.find({static_cast<uint32_t>(t->GetInt(1)), t->GetInt(0)});
    if (it == m_LabelSets.end())
      ++orphans;
    else
      it->second->AddLabel(static_cast<uint32_t>(t->GetInt(2)), t->GetString(3).ToStdWstring());
  }
  if (orphans) kwLog(L"Labels without a label set, left out: %d", orphans);
  return End();
}

// ---------------------------------------------------------------------------
// Element types, attributes, child relations; entities

tcStructureLoader::teRead tcStructureLoader::ReadElements() {
  tcDbTable* t = Read(tcODBCTables::T_ELEMENTS, Q("sortorder"));
  if (!t) return READ_FAILED;
  while (t->GetRow()) {
    const uint32_t id = static_cast<uint32_t>(t->GetInt(0));
    const int cls = t->GetInt(1);
    const std::wstring name = t->GetString(2).ToStdWstring();
    const int flags = t->GetInt(3);
    if (!m_pDTD->AddElement(name, cls, id, flags))
      Tell(teReportSeverity::Error, "DATABASE_ELEMENT_NOT_ADDED", {name, std::to_wstring(id)});
    // Counted even when the element was refused, so that new ids stay above it too. The maximum is
    // not reset when the group is repeated; the same rows only reach it again.
    m_nMaxID = std::max(m_nMaxID, id);
    kwLog(L"AddElement(%d, %d, %ls, %d)", static_cast<int>(id), cls, name.c_str(), flags);
  }
  return End();
}

tcStructureLoader::teRead tcStructureLoader::ReadAttributes() {
  tcLog::LogStr("Attributes");
  tcDbTable* t = Read(tcODBCTables::T_ATTRIBUTES, Q("sortorder"));
  if (!t) return READ_FAILED;
  // Collected first and told after the loop is known to be complete, so a repeated pass does not
  // warn twice.
  std::vector<std::pair<uint32_t, std::wstring>> duplicates;
  std::set<uint32_t> highIDs;
  while (t->GetRow()) {
    const uint32_t id = static_cast<uint32_t>(t->GetInt(0));
    const uint32_t elementID = static_cast<uint32_t>(t->GetInt(1));
    const std::wstring name = t->GetString(2).ToStdWstring();
    tcElement* element = m_pDTD->GetElementByID(elementID);
    if (!element) {
      Tell(teReportSeverity::Error, "DATABASE_ATTRIBUTE_MISSING_ELEMENT",
           {name, std::to_wstring(id), std::to_wstring(elementID)});
      continue;
    }
    m_nMaxID = std::max(m_nMaxID, id);
    // Ids from 10000 on are checked for repeats: with 10004 in two rows the second is noted, while
    // 12 in two rows is not. A noted attribute is still added.
    if (id >= 10000 && !highIDs.insert(id).second) duplicates.emplace_back(id, name);
    tcAttribute* a = element->AddAttribute(name, t->GetInt(3), t->GetInt(4), id);
    if (!a) {
      Tell(teReportSeverity::Error, "DATABASE_ATTRIBUTE_NOT_ADDED", {name, std::to_wstring(id), element->GetName()});
      continue;
    }
    a->SetDefault(t->GetString(5).ToStdWstring());
    // Relies on the lists group having finished; an id without a list passes null on.
    a->SetList(m_pDTD->FindListByID(static_cast<uint32_t>(t->GetInt(6))));
    a->SetFlags(t->GetInt(7));
    kwLog(L"AddAttribute(%ls: %d, %ls)", element->GetName().c_str(), static_cast<int>(id), name.c_str());
  }
  const teRead end = End();
  if (end != READ_DONE) return end;
  // Elements and attributes draw on one sequence of ids, so this needs the maximum over both: 57
  // gives 58, and empty tables give 2.
  m_pDTD->SetNextTypeID(std::max<uint32_t>(m_nMaxID, 1) + 1);
  for (const auto& d : duplicates)
    Tell(teReportSeverity::Warning, "DATABASE_ATTRIBUTE_ID_NOT_UNIQUE", {std::to_wstring(d.first), d.second});
  return READ_DONE;
}

// Runs after all elements are in, since a parent's row may name a child that sorts later.
tcStructureLoader::teRead tcStructureLoader::ReadRelations() {
  tcDbTable* t = Read(tcODBCTables::T_RELATIONS, Q("sortorder"));
  if (!t) return READ_FAILED;
  while (t->GetRow()) {
    tcElement* parent = m_pDTD->GetElementByID(static_cast<uint32_t>(t->GetInt(0)));
    tcElement* child = m_pDTD->GetElementByID(static_cast<uint32_t>(t->GetInt(1)));
    if (!parent || !child)
      Tell(teReportSeverity::Error, "DATABASE_RELATION_MISSING_ELEMENT",
           {std::to_wstring(t->GetInt(0)), std::to_wstring(t->GetInt(1))});
    else
      parent->AddChildElement(child, t->GetInt(2), t->GetInt(3));
  }
  return End();
}

// A group of its own, so a reconnect here repeats only the entities.
tcStructureLoader::teRead tcStructureLoader::ReadEntities() {
  tcDbTable* t = Read(tcODBCTables::T_ENTITIES, Q("sortorder"));
  if (!t) return READ_FAILED;
  while (t->GetRow()) m_pDTD->AddEntity(t->GetString(1).ToStdWstring(), t->GetString(2).ToStdWstring());
  return End();
}
