#pragma once
// tcODBCTables: the 29 tables of a database document as table objects on
// the IO's connections: made with their columns and batch sizes in the
// layouts of the stored schema version (read from the document table),
// opened, created for a new database (without their indexes when asked,
// CreateIndexes makes them once the rows are in) and dropped again. A table
// object replaced or closed is retired, not freed: whoever still holds it
// (a step that reconnected under a save) meets an inert table until the IO
// goes.
#include <wx/string.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "storage/odbc/DbTable.h"

class tcIO;
class tcODBCConnection;
class tcODBCRunner;

class tcODBCTables {
 public:
  // The tables of the structure, the style sets and the document, by index.
  enum teTable {
    T_BLOCKS, T_SORTORDERS, T_ELEMENTS, T_ATTRIBUTES, T_RELATIONS, T_ENTITIES, T_LISTS, T_LISTITEMS,
    T_REFTYPES, T_REFLABELSETS, T_REFLABELS, T_SPECIALTYPES, T_STYLESETS, T_STYLES, T_STYLESORDER,
    T_STYLESMASKS, T_STYLESAUTONUMBER, T_DOCUMENT, T_SECTIONS, T_ENTRIES, T_TREE, T_LABELSETS, T_LABELS,
    T_COUNT
  };

  // io: the IO whose reporter and load and save problems hear of a table
  // that can't be made or read; connection: the connections the tables are
  // on; runner: the reconnect after a lost connection.
  tcODBCTables(tcIO& io, tcODBCConnection& connection, tcODBCRunner& runner)
      : m_IO(io), m_Connection(connection), m_Runner(runner) {}
  tcODBCTables(const tcODBCTables&) = delete;
  tcODBCTables& operator=(const tcODBCTables&) = delete;

  // The table objects of every table on the IO's connections (opened or
  // created afterwards); false on a product the program does not support.
  bool Setup();
  // Opens the document table and reads the stored schema version, then
  // (unless only the existence is checked) every table in its layouts.
  bool Open(bool checkExistence);
  // Creates the tables of a new database; without their indexes when
  // asked. The names of those it made are kept (TakeCreated).
  bool Create(bool withIndexes = true);
  // The tables of a new database in the layouts of the version set, after
  // Setup: refused (with a message) where the prefix holds a document
  // already; a table the database refused fails it with a save problem.
  bool CreateNew(bool withIndexes);
  bool CreateIndexes();
  // Makes the tree's index on node ids where the database has no index
  // that begins with that column (made before an index on every tree
  // column was left out, or by the one that brought this index, it has);
  // a database whose catalog does not answer, or that refuses the index,
  // keeps its tree as it is and is read without it. The server asks it of
  // the ids a client chose (tcODBCwassigner::HeldInStore), nothing else.
  void EnsureNodeIndex();
  // The product's statistics statement on every table (the properties'
  // and the sessions' where the database has them), all again after a
  // reconnect.
  bool UpdateStatistics();
  // The table objects whose layout depends on the schema version (info,
  // styles, users, labels) in the layouts of that version.
  void UseLayoutsOf(float version);
  // Every table object retired (the connections go).
  void RetireAll();
  // Ends every listed table's transaction without committing.
  static void RollBack(std::initializer_list<tcDbTable*> tables);
  // Drops the tables, each in a transaction of its own; false when one
  // could not be dropped.
  bool Drop(const std::vector<std::wstring>& names);

  // The stored schema version (3.1 for a new database): the version rows
  // are read and written for.
  float Version() const { return m_fVersion; }
  void SetVersion(float version) { m_fVersion = version; }

  tcDbTable* At(int index) const { return m_aTables[index].get(); }
  tcDbTable* NextID() const { return m_pNextID.get(); }
  tcDbTable* Users() const { return m_pUsers.get(); }
  tcDbTable* Info() const { return m_pInfo.get(); }
  tcDbTable* Checkouts() const { return m_pCheckouts.get(); }
  // Not open where the database has no such table (made before it kept
  // the document's properties).
  tcDbTable* Properties() const { return m_pProperties.get(); }
  // Not open where the database has no such table (made before it kept a
  // row per session).
  tcDbTable* Sessions() const { return m_pSessions.get(); }
  // The tree table on each worker connection.
  const std::vector<std::unique_ptr<tcDbTable>>& WorkerTrees() const { return m_aWorkerTrees; }
  // A table object by fixed name ("users", "nextid", ...); null when absent.
  tcDbTable* Find(const std::wstring& name) const;
  // Every table of a document: the 23 and next ids, users, info,
  // check-outs, properties, sessions.
  std::vector<tcDbTable*> All() const;
  // The names of those tables without the prefix, in lower case.
  static const std::vector<std::wstring>& Names();
  // Starts a read of the table; after a reconnect starts it again on the
  // new table object. Null when the read failed with the connection intact
  // or the reconnect was given up.
  tcDbTable* Read(int index, const wxString& orderBy, const wxString& where,
                  const std::vector<tsDbValue>& params = {});
  // A column name as the database wants it in SQL.
  wxString Q(const char* column) const { return m_aTables[T_DOCUMENT]->Col(column); }

  // The tables the last Create made (dropped again when the export that
  // made them fails), handed over and forgotten.
  std::vector<std::wstring> TakeCreated();
  // The table the last Create could not create ("" none).
  const std::wstring& FailedTable() const { return m_sFailedTable; }

 private:
  bool LoadSchema();
  bool OpenEvery();
  std::unique_ptr<tcDbTable> NewTable(const wchar_t* name, uint16_t columns, tcDb* db) const;
  std::unique_ptr<tcDbTable> MakeStyles(bool current) const;
  std::unique_ptr<tcDbTable> MakeUsers(bool current) const;
  std::unique_ptr<tcDbTable> MakeLabels(bool current) const;
  std::unique_ptr<tcDbTable> MakeInfo(bool withDTD) const;
  std::unique_ptr<tcDbTable> MakeTree(tcDb* db, bool worker) const;
  std::unique_ptr<tcDbTable> MakeProperties() const;
  // Setup's parts: the product and driver checked (false, told, where the
  // program can't work with them), the structure's and style sets' tables,
  // the document's own.
  bool IsSupportedProduct();
  void MakeStructureTables();
  void MakeDocumentTables();
  // Puts a table in its slot; the one there before is retired.
  void Replace(std::unique_ptr<tcDbTable>& slot, std::unique_ptr<tcDbTable> table);
  tcDb* Main() const;

  tcIO& m_IO;
  tcODBCConnection& m_Connection;
  tcODBCRunner& m_Runner;
  float m_fVersion = 3.1f;
  std::unique_ptr<tcDbTable> m_aTables[T_COUNT];
  std::vector<std::unique_ptr<tcDbTable>> m_aWorkerTrees;
  std::unique_ptr<tcDbTable> m_pNextID, m_pUsers, m_pInfo, m_pCheckouts, m_pProperties, m_pSessions;
  // Tables replaced or closed since the IO opened: inert, kept for callers
  // that still hold them, freed with the IO.
  std::vector<std::unique_ptr<tcDbTable>> m_aRetired;
  std::vector<std::wstring> m_aCreated;
  std::wstring m_sFailedTable;
};
