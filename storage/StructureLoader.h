#pragma once
// tcStructureLoader: the structure of a database document read into its
// DTD at the opening, in three groups, each read again whole after a
// reconnect (what the group had built is dropped first):
//
//  1. the lists, their items, the label sets and their labels;
//  2. the element types, their attributes and the child relations (the
//     next type id one past the largest id);
//  3. the entities.
//
// A row that names a list or element that is not there is left out with a
// load error; the rest loads.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

#include <wx/string.h>

#include "fendcore/io/Reporter.h"

class tcDbTable;
class tcDTD;
class tcIO;
class tcLabelSet;
class tcODBCRunner;
class tcODBCTables;

class tcStructureLoader {
 public:
  // io: the IO whose document's DTD is read into and whose load problems
  // take the rows left out; tables: the table objects read; runner: the
  // reconnect after a lost connection.
  tcStructureLoader(tcIO& io, tcODBCTables& tables, tcODBCRunner& runner);
  tcStructureLoader(const tcStructureLoader&) = delete;
  tcStructureLoader& operator=(const tcStructureLoader&) = delete;
  // False when a read could not start and the reconnect was given up.
  bool Load();

 private:
  // What one table's read came to.
  enum teRead { READ_DONE, READ_AGAIN, READ_FAILED };
  // Runs the reads of a group one after the other until one does not end
  // READ_DONE; drop() empties what the group built before it runs again.
  bool Group(std::initializer_list<std::function<teRead()>> reads, const std::function<void()>& drop);
  // The table's rows read, started by the IO (after a reconnect on the new
  // table object); null when the read could not start.
  tcDbTable* Read(int table, const wxString& orderBy);
  // The end of a table's rows: READ_AGAIN after a reconnect.
  teRead End();
  wxString Q(const char* column) const;
  // A load problem: the catalogue's text of key, filled in.
  void Tell(teReportSeverity severity, const char* key, const std::initializer_list<std::wstring>& args);

  teRead ReadLists();
  teRead ReadListItems();
  teRead ReadLabelSets();
  teRead ReadLabels();
  teRead ReadElements();
  teRead ReadAttributes();
  teRead ReadRelations();
  teRead ReadEntities();

  tcIO& m_IO;
  tcODBCTables& m_Tables;
  tcODBCRunner& m_Runner;
  tcDTD* m_pDTD;
  // The label sets of the group's read by (list, number).
  std::map<std::pair<uint32_t, int32_t>, tcLabelSet*> m_LabelSets;
  uint32_t m_nMaxID = 0;
};
