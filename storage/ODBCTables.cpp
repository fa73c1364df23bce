/*
 * Builds the table objects through which the database IO reads and writes a document, and opens,
 * creates, indexes, drops and retires the tables behind them. Setup fills the slots with the older
 * layouts; Open then reads the stored schema version and UseLayoutsOf swaps in the layouts that
 * version has, before the remaining tables are opened. CreateNew takes the same path for a
 * database yet to be made, with the version it is to be written in. Objects that are replaced are
 * retired but kept, so a table pointer held across a reconnect stays valid though it no longer
 * serves the connection. Loops that can meet a reconnect therefore fetch their table from its slot
 * again on each attempt.
 */
#include "storage/ODBCTables.h"

#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/io/IO.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCRunner.h"
#include "storage/SchemaVersion.h"
#include "common/Reporters.h"

namespace {

// One column as a table is given it: its name, its DBCOL_ kind and its DBKEY_ role, where 0 means
// that it asks for no key or index.
struct tsCol {
  const wchar_t* name;
  int kind;
  int key;
};

// Short names only so that the column lists below stay readable as tables; each stands for one
// DBCOL_ kind.
const int I = DBCOL_INTEGER, T = DBCOL_TEXT, R = DBCOL_REAL, S = DBCOL_TIMESTAMP, B = DBCOL_BINARYTEXT,
          L = DBCOL_LONGTEXT;

// The order of the list is the order of the columns, and some code reads by position (LoadSchema
// takes the version with GetReal(6)), so a column can't be moved or put in between without
// changing its readers.
void AddColumns(tcDbTable& t, std::initializer_list<tsCol> cols) {
  for (const tsCol& c : cols) t.AddColumn(c.name, c.kind, c.key);
}

// Write and read batch sizes: every value 1 on Oracle; "mysql" is the write
// value on MySQL.
void Batch(tcDbTable& t, int write, int read, int mysql = -1) {
  // The first call also tells which product the table is on, which decides the other two settings.
  // With write 20, read 100 and mysql 15, MySQL writes 15 rows at a time and reads 100, while
  // Oracle reads 1. The default of -1 means that MySQL has no value of its own and keeps the
  // general one.
  const teDbms dbms = t.SetWriteBatchRows(write);
  if (dbms == dbmsMY_SQL && mysql >= 0) t.SetWriteBatchRows(mysql);
  t.SetReadBatchRows(dbms == dbmsORACLE ? 1 : read);
}

// The table with its columns and batch sizes.
std::unique_ptr<tcDbTable> Configured(std::unique_ptr<tcDbTable> t, std::initializer_list<tsCol> cols, int write,
                                      int read, int mysql = -1) {
  // Takes the table over and hands it back, so that a slot can be filled in a single expression.
  AddColumns(*t, cols);
  Batch(*t, write, read, mysql);
  return t;
}

}  // namespace

// The connection's prefix goes before the name here and nowhere else, so the other methods name
// tables without it. The column count is given ahead of the columns and has to equal the number
// added afterwards: a layout that gains a column needs both changed.
std::unique_ptr<tcDbTable> tcODBCTables::NewTable(const wchar_t* name, uint16_t columns, tcDb* db) const {
  return std::make_unique<tcDbTable>(wxString(m_Connection.Prefix() + name), columns, db);
}

// The current layout holds a whole style as one long text beside its three ids; the older one has
// a column for each property, 45 in all. Both are the same table in the database, so the object
// must match the stored version before it is opened.
std::unique_ptr<tcDbTable> tcODBCTables::MakeStyles(bool current) const {
  if (current) {
    auto t = NewTable(L"styles", 4, Main());
    AddColumns(*t, {{L"element_id", I, 0}, {L"attr_id", I, 0}, {L"styleset_index", I, 0}, {L"style", L, 0}});
    Batch(*t, 100, 100, 15);
    return t;
  }
  auto t = NewTable(L"styles", 45, Main());
  AddColumns(*t, {{L"element_id", I, 0},          {L"attr_id", I, 0},
                  {L"styleset_index", I, 0},      {L"font", T, 0},
                  {L"fontsize", R, 0},            {L"bold", I, 0},
                  {L"italics", I, 0},             {L"underline", I, 0},
                  {L"superscript", I, 0},         {L"subscript", I, 0},
                  {L"smallcaps", I, 0},           {L"allcaps", I, 0},
                  {L"colourfore", T, 0},          {L"colourback", T, 0},
                  {L"beforei", T, 0},             {L"afteri", T, 0},
                  {L"beforeo", T, 0},             {L"aftero", T, 0},
                  {L"beforem", T, 0},             {L"afterm", T, 0},
                  {L"betweenm", T, 0},            {L"bparagraph", I, 0},
                  {L"alignment", I, 0},           {L"indentnested", R, 0},
                  {L"indent", R, 0},              {L"indentl", R, 0},
                  {L"indentr", R, 0},             {L"spacea", R, 0},
                  {L"spaceb", R, 0},              {L"top_border_width", R, 0},
                  {L"top_border_colour", T, 0},   {L"top_border_style", I, 0},
                  {L"top_border_padding", R, 0},  {L"bottom_border_width", R, 0},
                  {L"bottom_border_colour", T, 0}, {L"bottom_border_style", I, 0},
                  {L"bottom_border_padding", R, 0}, {L"left_border_width", R, 0},
                  {L"left_border_colour", T, 0},  {L"left_border_style", I, 0},
                  {L"left_border_padding", R, 0}, {L"right_border_width", R, 0},
                  {L"right_border_colour", T, 0}, {L"right_border_style", I, 0},
                  {L"right_border_padding", R, 0}});
  // The wide rows of the older layout go to MySQL one at a time, against 15 in the current layout.
  Batch(*t, 100, 100, 1);
  return t;
}

// The layouts differ by one column in the middle, which moves the last one: counted from 0,
// "deleted" is column 7 in the older layout and column 8 in the current one. Code that reads it by
// position has to know the layout.
std::unique_ptr<tcDbTable> tcODBCTables::MakeUsers(bool current) const {
  auto t = NewTable(L"users", current ? 9 : 8, Main());
  AddColumns(*t, {{L"user_id", I, DBKEY_PRIMARY},
                  {L"name", T, 0},
                  {L"pass", T, 0},
                  {L"fullname", T, 0},
                  {L"description", T, 0},
                  {L"loggedin", I, 0},
                  {L"permissions", T, 0}});
  if (current) t->AddColumn("fieldpermissions", T);
  t->AddColumn("deleted", I);
  Batch(*t, 15, 20);
  return t;
}

// The current layout adds its column at the end, so the first four keep their positions in both.
std::unique_ptr<tcDbTable> tcODBCTables::MakeLabels(bool current) const {
  auto t = NewTable(L"labels", current ? 5 : 4, Main());
  AddColumns(*t, {{L"ls_index", I, 0}, {L"list_id", I, 0}, {L"item_id", I, 0}, {L"name", T, 0}});
  if (current) {
    t->AddColumn("sortorder", I);
    Batch(*t, 100, 20, 15);
  } else {
    Batch(*t, 5, 5);
  }
  return t;
}

// With the structure's stamp in the row, the lock's user moves from position 4 to 5, counted from
// 0. Setup makes the table without that stamp, but UseLayoutsOf puts one with it in its place for
// every version.
std::unique_ptr<tcDbTable> tcODBCTables::MakeInfo(bool withDTD) const {
  auto t = NewTable(L"info", withDTD ? 6 : 5, Main());
  AddColumns(*t, {{L"document_modified", S, 0},
                  {L"styles_modified", S, 0},
                  {L"users_modified", S, 0},
                  {L"blocks_modified", S, 0}});
  if (withDTD) t->AddColumn("dtd_modified", S);
  t->AddColumn("database_lock_user_id", I);
  Batch(*t, 1, 1);
  return t;
}

// The connection is a parameter because the same database table is also read over the worker
// connections, each of which needs an object of its own.
std::unique_ptr<tcDbTable> tcODBCTables::MakeTree(tcDb* db, bool worker) const {
  auto t = NewTable(L"tree", 5, db);
  // Rows are looked up by their entry, and cross-reference rows (sort
  // order above 0) by the entry they name; nothing searches the other rows'
  // data (texts, attribute values, node ids) or the remaining columns, so
  // a new database indexes only that. Databases made with an index on
  // every column keep theirs.
  AddColumns(*t, {{L"node_id", I, 0},
                  {L"entry_id", T, DBKEY_INDEX},
                  {L"type_id", I, 0},
                  {L"data", L, DBKEY_INDEX},
                  {L"sortorder", I, 0}});
  t->SetIndexCondition(L"data", t->Col(L"sortorder") + " > 0");
  // A new table keeps an entry's rows together, in the order the loads
  // read them, where the product can (no entry index is then made). No two
  // rows of an entry share a node, sort order and type: a node's children
  // have their own sort orders below 0, its references theirs above 0, and
  // its attributes (sort order 0) one type each.
  t->SetClusterKey({L"entry_id", L"node_id", L"sortorder", L"type_id"});
  // A worker's object gets a write batch of 0: it serves the loads, and rows are written through
  // the main connection's object.
  if (worker)
    Batch(*t, 0, 100);
  else
    Batch(*t, 200, 200);
  return t;
}

std::unique_ptr<tcDbTable> tcODBCTables::MakeProperties() const {
  // One row per property; a value longer than a row holds goes on in rows
  // of the same property (piece 1, 2, ...) that carry only the value.
  auto t = NewTable(L"properties", 9, Main());
  AddColumns(*t, {{L"sortorder", I, DBKEY_PRIMARY},
                  {L"piece", I, 0},
                  {L"path", T, 0},
                  {L"name", T, 0},
                  {L"datatype", I, 0},
                  {L"metatype", I, 0},
                  {L"defvalue", L, 0},
                  {L"description", L, 0},
                  {L"value", L, 0}});
  Batch(*t, 20, 100, 15);
  return t;
}

// Makes objects only; no table is opened or created here. The layouts that depend on the version
// are the older ones until UseLayoutsOf runs, so the objects for styles, users, labels and info
// are not yet those to work with.
bool tcODBCTables::Setup() {
  tcLog::LogStr("Setting up tables for creation");
  // Without a main connection there is nothing to bind the objects to, and IsSupportedProduct
  // would use a null pointer.
  if (!Main()) return false;
  Replace(m_aTables[T_BLOCKS], Configured(NewTable(L"blocks", 6, Main()),
                                          {{L"sortorder", I, DBKEY_INDEX},
                                           {L"guid", T, 0},
                                           {L"number", I, DBKEY_INDEX},
                                           {L"name", T, 0},
                                           {L"size", I, 0},
                                           {L"data", B, 0}},
                                          1, 10));
  // A refused product stops the setup with only the blocks slot filled. On a first setup the
  // document slot is then still empty, which Open answers with false.
  if (!IsSupportedProduct()) return false;
  MakeStructureTables();
  MakeDocumentTables();
  tcLog::LogStr("Done Setting up tables");
  return true;
}

// Needs the main connection, which Setup has checked. It logs the product and the versions before
// judging them, so that the log holds them for a refused database too.
bool tcODBCTables::IsSupportedProduct() {
  tcDb* db = Main();
  int server[3], driver[3];
  db->ServerVersion(server);
  db->DriverVersion(driver);
  kwLog(L"Database name: %ls", tDbmsDisplayName(db->Dbms()));
  kwLog(L"Database version: %d,%d,%d", server[0], server[1], server[2]);
  kwLog(L"ODBC Driver version: %d,%d,%d", driver[0], driver[1], driver[2]);
  // This product is refused whatever its version, and the user is told at once instead of through
  // the load and save problems.
  if (db->Dbms() == dbmsACCESS) {
    tReporterOf(&m_IO).Message(
        teReportSeverity::Error,
        loc::Tr("ODBC_ACCESS_NOT_SUPPORTED"), loc::Tr("MESSAGETITLE_ERROR"));
    return false;
  }
  if (db->Dbms() == dbmsMS_SQL_SERVER) {
    const int s = server[0], d = driver[0];
    std::wstring text;
    // Only the major versions count. Server 10 with driver 9 is refused as too old, server 9 needs
    // driver 9 or later, and server 8 takes driver 3 but not 4. Pairs that fit none of the three
    // tests leave the text empty and pass.
    if (s >= 10 && d <= 9)
      text = loc::Tr("ODBC_DRIVER_TOO_OLD_2008");
    else if (s == 9 && d <= 8)
      text = loc::Tr("ODBC_DRIVER_TOO_OLD_2005");
    else if (s <= 8 && d >= 4)
      text = loc::Tr("ODBC_DRIVER_TOO_NEW_2000");
    if (!text.empty()) {
      // Noted on both lists, since the setup comes before an opening as well as before the writing
      // of a new database.
      m_IO.AddLoadProblem(teReportSeverity::Error, text);
      m_IO.AddSaveProblem(teReportSeverity::Error, text);
      return false;
    }
  }
  return true;
}

// Fills the slots of the definition groups: the structure, the styles and the labels. Running it
// again is allowed, as Replace retires what a slot held.
void tcODBCTables::MakeStructureTables() {
  tcDb* db = Main();
  // The numbers after the columns are the write batch, the read batch and, where given, MySQL's
  // write batch: 100, 20, 1 writes 100 rows at a time, 1 on MySQL, and reads 20.
  auto make = [&](int index, const wchar_t* name, uint16_t n, std::initializer_list<tsCol> cols, int write, int read,
                  int mysql = -1) { Replace(m_aTables[index], Configured(NewTable(name, n, db), cols, write, read, mysql)); };
  make(T_SORTORDERS, L"sortorders", 6,
       {{L"sortorder", I, DBKEY_INDEX}, {L"guid", T, 0}, {L"number", I, DBKEY_INDEX}, {L"name", T, 0},
        {L"size", I, 0}, {L"data", B, 0}},
       100, 20, 1);
  make(T_SPECIALTYPES, L"specialtypes", 4,
       {{L"section_id", I, DBKEY_INDEX}, {L"page", I, 0}, {L"attr_id", I, 0}, {L"element_id", I, 0}}, 100, 20, 1);
  make(T_ELEMENTS, L"elements", 5,
       {{L"id", I, 0}, {L"classid", I, 0}, {L"name", T, 0}, {L"flags", I, 0}, {L"sortorder", I, DBKEY_PRIMARY}},
       100, 20, 1);
  make(T_ATTRIBUTES, L"attributes", 9,
       {{L"id", I, 0}, {L"element_id", I, 0}, {L"name", T, 0}, {L"datatype", I, 0}, {L"attrtype", I, 0},
        {L"defvalue", T, 0}, {L"list", I, 0}, {L"flags", I, 0}, {L"sortorder", I, DBKEY_INDEX}},
       100, 20, 1);
  make(T_RELATIONS, L"relations", 5,
       {{L"element_id", I, 0}, {L"child_id", I, 0}, {L"type_id", I, 0}, {L"flags", I, 0},
        {L"sortorder", I, DBKEY_INDEX}},
       100, 20, 1);
  make(T_ENTITIES, L"entities", 3, {{L"sortorder", I, DBKEY_PRIMARY}, {L"entity", T, 0}, {L"value", T, 0}}, 2, 2);
  make(T_LISTS, L"lists", 3, {{L"list_id", I, 0}, {L"name", T, 0}, {L"sortorder", I, DBKEY_PRIMARY}}, 100, 10, 1);
  make(T_LISTITEMS, L"listitems", 4,
       {{L"item_id", I, 0}, {L"list_id", I, 0}, {L"name", T, 0}, {L"sortorder", I, DBKEY_INDEX}}, 100, 10, 1);
  make(T_REFTYPES, L"reference_types", 3, {{L"id", I, 0}, {L"name", T, 0}, {L"sortorder", I, DBKEY_INDEX}}, 100, 10,
       1);
  make(T_REFLABELSETS, L"reference_labelsets", 2, {{L"id", I, DBKEY_PRIMARY}, {L"name", T, 0}}, 100, 10, 1);
  make(T_REFLABELS, L"reference_labels", 4,
       {{L"labelset", I, 0}, {L"id", I, 0}, {L"name", T, 0}, {L"plural", T, 0}}, 100, 10, 15);
  make(T_STYLESETS, L"stylesets", 2, {{L"id", I, DBKEY_PRIMARY}, {L"name", T, 0}}, 5, 5);
  Replace(m_aTables[T_STYLES], MakeStyles(false));
  make(T_STYLESORDER, L"styles_order", 6,
       {{L"styleset_index", I, 0}, {L"element_id", I, 0}, {L"type_id", I, 0}, {L"item_id", I, 0},
        {L"visible", I, 0}, {L"sortorder", I, DBKEY_INDEX}},
       100, 100, 15);
  make(T_STYLESAUTONUMBER, L"styles_autonumber", 7,
       {{L"styleset_index", I, 0}, {L"attribute", I, 0}, {L"element", I, 0}, {L"always", I, 0},
        {L"breadth", I, 0}, {L"depth", I, 0}, {L"style", I, 0}},
       15, 20);
  make(T_STYLESMASKS, L"styles_masks", 4,
       {{L"styleset_index", I, 0}, {L"attr_list_id", I, 0}, {L"included", I, 0}, {L"items", T, 0}}, 10, 10);
  make(T_LABELSETS, L"labelsets", 3, {{L"ls_index", I, 0}, {L"list_id", I, 0}, {L"name", T, 0}}, 10, 10);
  Replace(m_aTables[T_LABELS], MakeLabels(false));
}

// Fills the slots of the document's content and of the tables that sessions share: ids, users,
// check-outs, stamps and sessions. The workers' tree tables are made here too, so the worker
// connections have to exist by now.
void tcODBCTables::MakeDocumentTables() {
  tcDb* db = Main();
  auto make = [&](int index, const wchar_t* name, uint16_t n, std::initializer_list<tsCol> cols, int write, int read,
                  int mysql = -1) { Replace(m_aTables[index], Configured(NewTable(name, n, db), cols, write, read, mysql)); };
  // LoadSchema reads schema_version by its position, the seventh column. This table has one layout
  // for every version, which is what lets it be read before the version is known.
  make(T_DOCUMENT, L"document", 8,
       {{L"node_id", I, 0}, {L"name", T, 0}, {L"description", T, 0}, {L"createdby", T, 0}, {L"copyright", T, 0},
        {L"url", T, 0}, {L"schema_version", R, 0}, {L"mediapath", T, 0}},
       5, 5);
  make(T_SECTIONS, L"sections", 5,
       {{L"node_id", I, DBKEY_PRIMARY}, {L"name", T, 0}, {L"options", I, 0}, {L"alphabetql", T, 0},
        {L"sortmethod_index", I, 0}},
       100, 1000, 15);
  make(T_ENTRIES, L"entries", 6,
       {{L"node_id", I, DBKEY_PRIMARY}, {L"section_id", I, DBKEY_INDEX}, {L"name", T, DBKEY_INDEX},
        {L"number", I, 0}, {L"deleted", I, DBKEY_INDEX}, {L"modified", S, DBKEY_INDEX}},
       200, 10000);
  // This table and the five others with members of their own are not in m_aTables, so code that
  // walks all tables has to add them by hand, as All, Create and CreateIndexes do.
  Replace(m_pNextID, NewTable(L"nextid", 1, db));
  m_pNextID->AddColumn("nextnodeid", I);
  Batch(*m_pNextID, 1, 1);
  Replace(m_pUsers, MakeUsers(false));
  Replace(m_pCheckouts, NewTable(L"checkouts", 3, db));
  AddColumns(*m_pCheckouts, {{L"node_id", I, DBKEY_PRIMARY}, {L"user_id", I, 0}, {L"modified", S, 0}});
  Batch(*m_pCheckouts, 50, 50, 15);
  Replace(m_pInfo, MakeInfo(false));
  Replace(m_pProperties, MakeProperties());
  // A row per open session of an account, with its last sign of life
  // (tcSessions); missing in databases made before it was kept.
  Replace(m_pSessions, NewTable(L"sessions", 5, db));
  AddColumns(*m_pSessions, {{L"session_id", I, DBKEY_PRIMARY},
                            {L"user_id", I, DBKEY_INDEX},
                            {L"started", S, 0},
                            {L"seen", S, 0},
                            {L"host", T, 0}});
  Batch(*m_pSessions, 1, 50);
  Replace(m_aTables[T_TREE], MakeTree(db, false));
  // Retired one by one before the list is cleared: clearing alone would destroy objects that a
  // caller may still point to.
  for (auto& t : m_aWorkerTrees) Replace(t, nullptr);
  m_aWorkerTrees.clear();
  for (auto& worker : m_Connection.Workers()) m_aWorkerTrees.push_back(MakeTree(worker.get(), true));
}

// With checkExistence only the document table is opened, and the answer is whether a usable one
// was found: false also covers one whose version could not be read or was refused. Without it,
// every table is opened and true means that the database is ready for use. Setup must have run
// first.
bool tcODBCTables::Open(bool checkExistence) {
  tcStopWatch watch;
  kwLogN(L"<%ls>", L"OPENTABLES");
  if (!m_aTables[T_DOCUMENT]) return false;
  const bool found = m_aTables[T_DOCUMENT]->Open(checkExistence);
  if (found) {
    // The version has to be read before the layouts are chosen. A missing document table is an
    // error only when the database is to be opened, not when its existence is asked.
    if (!LoadSchema()) return false;
  } else if (!checkExistence) {
    tcLog::LogStr("Failed to open Dictionary table");
    return false;
  }
  // Has to come before OpenEvery, because it puts new, unopened objects into four slots; tables
  // opened earlier would be lost with the objects replaced. Where no document table was found, the
  // version is the one already set.
  UseLayoutsOf(m_fVersion);
  if (checkExistence) return found;

  if (!OpenEvery()) return false;
  const long ms = watch.Time();
  kwLog(L"<~%ls:%d,%d>", L"OPENTABLES", static_cast<int>(ms), static_cast<int>(ms * 1000));
  return true;
}

// Opens everything but the document table, which Open has opened already, and stops at the first
// table that fails. Tables opened before the failure stay open; the caller only learns that the
// opening failed, and the log names the table.
bool tcODBCTables::OpenEvery() {
  tcLog::LogStr("Attempting to Open Tables");
  struct tsOpenStep {
    tcDbTable* table;
    const char* failure;
  };
  // An empty slot counts as a failed table, so a setup that was cut short ends here with a log
  // line and not with a null pointer.
  auto openAll = [](std::initializer_list<tsOpenStep> steps) {
    for (const tsOpenStep& o : steps)
      if (!o.table || !o.table->Open(false)) {
        tcLog::LogStr(o.failure);
        return false;
      }
    return true;
  };
  if (!openAll({
          {m_aTables[T_BLOCKS].get(), "Failed to open plugins table"},
          {m_aTables[T_SORTORDERS].get(), "Failed to open dtdsortorders table"},
          {m_aTables[T_SPECIALTYPES].get(), "Failed to open specialtypes table"},
          {m_aTables[T_STYLESMASKS].get(), "Failed to open masks table"},
          {m_aTables[T_STYLESAUTONUMBER].get(), "Failed to open AutoNumber table"},
          {m_aTables[T_ELEMENTS].get(), "Failed to open dtdelements table"},
          {m_aTables[T_ATTRIBUTES].get(), "Failed to open dtdattributes table"},
          {m_aTables[T_RELATIONS].get(), "Failed to open dtdrelations table"},
          {m_aTables[T_ENTITIES].get(), "Failed to open dtdentities table"},
          {m_aTables[T_LISTS].get(), "Failed to open dtdlists table"},
          {m_aTables[T_LISTITEMS].get(), "Failed to open dtdlistitems table"},
          {m_aTables[T_REFTYPES].get(), "Failed to open refdesc table"},
          {m_aTables[T_REFLABELSETS].get(), "Failed to open reflabelsets table"},
          {m_aTables[T_REFLABELS].get(), "Failed to open reflabels table"},
          {m_aTables[T_STYLESETS].get(), "Failed to open stylesets table"},
          {m_aTables[T_STYLES].get(), "Failed to open styles table"},
          {m_aTables[T_STYLESORDER].get(), "Failed to open stylesorder table"},
          {m_aTables[T_LABELSETS].get(), "Failed to open labelsets table"},
          {m_aTables[T_LABELS].get(), "Failed to open labels table"},
          {m_aTables[T_SECTIONS].get(), "Failed to open Language table"},
          {m_aTables[T_ENTRIES].get(), "Failed to open Lemmas table"},
          {m_aTables[T_TREE].get(), "Failed to open Attribute table"},
      }))
    return false;
  // Each of these opens over its own worker connection, so one of them can fail although the main
  // connection's tree table has opened.
  for (auto& t : m_aWorkerTrees)
    if (!openAll({{t.get(), "Failed to open Attribute table"}})) return false;
  if (!openAll({
          {m_pNextID.get(), "Failed to open nextid table"},
          {m_pUsers.get(), "Failed to open users table"},
          {m_pInfo.get(), "Failed to open info table"},
          {m_pCheckouts.get(), "Failed to open checkouts table"},
      }))
    return false;
  // A database made before it kept the document's properties has no table
  // of them: it opens as before.
  if (!m_pProperties->Open(true)) tcLog::LogStr("No properties table: the database keeps no document properties");
  // Nor before it kept a row per session: the log-on makes the table.
  if (!m_pSessions->Open(true)) tcLog::LogStr("No sessions table: the database keeps no rows of sessions");
  // Ends the read transaction on the main connection that the opening may have begun, so that none
  // is left standing while the document is in use.
  m_Connection.EndReadTransaction();
  return true;
}

// The new objects are not open, and table pointers taken earlier now lead to retired ones. So call
// this before opening or creating, and fetch the tables from their slots afterwards.
void tcODBCTables::UseLayoutsOf(float version) {
  Replace(m_pInfo, MakeInfo(true));
  const bool current = tSchemaUsesCurrentLayouts(version);
  Replace(m_aTables[T_STYLES], MakeStyles(current));
  Replace(m_pUsers, MakeUsers(current));
  Replace(m_aTables[T_LABELS], MakeLabels(current));
}

// Creates the tables in a fixed order and stops at the first refusal, leaving those already made
// in the database. If the third is refused, m_aCreated holds the names of the first two and
// m_sFailedTable that of the third; the caller can pass what TakeCreated gives to Drop. Without
// indexes, CreateIndexes has to follow once the rows are in.
bool tcODBCTables::Create(bool withIndexes) {
  tcStopWatch watch;
  kwLog(L"<%ls>", L"CREATETABLES");
  kwLog(L"Attempting to create tables");
  // The document table first: its row goes in with every other row, so a
  // document table without a row marks tables an unfinished export made
  // (tcODBC::ClearFailedExport).
  tcDbTable* const order[] = {
      m_aTables[T_DOCUMENT].get(),     m_aTables[T_BLOCKS].get(),       m_aTables[T_SORTORDERS].get(),
      m_aTables[T_SPECIALTYPES].get(), m_aTables[T_STYLESMASKS].get(),  m_aTables[T_STYLESAUTONUMBER].get(),
      m_aTables[T_ELEMENTS].get(),     m_aTables[T_ATTRIBUTES].get(),   m_aTables[T_RELATIONS].get(),
      m_aTables[T_ENTITIES].get(),     m_aTables[T_LISTS].get(),        m_aTables[T_LISTITEMS].get(),
      m_aTables[T_REFTYPES].get(),     m_aTables[T_REFLABELSETS].get(), m_aTables[T_REFLABELS].get(),
      m_aTables[T_STYLESETS].get(),    m_aTables[T_STYLES].get(),       m_aTables[T_STYLESORDER].get(),
      m_aTables[T_LABELSETS].get(),    m_aTables[T_LABELS].get(),       m_aTables[T_SECTIONS].get(),
      m_aTables[T_ENTRIES].get(),      m_aTables[T_TREE].get(),         m_pNextID.get(),
      m_pUsers.get(),                  m_pInfo.get(),                   m_pCheckouts.get(),
      m_pProperties.get(),             m_pSessions.get()};
  m_aCreated.clear();
  m_sFailedTable.clear();
  for (tcDbTable* t : order) {
    // An empty slot fails without a table name, and CreateNew then reports the failure in general
    // terms.
    if (!t) return false;
    if (!t->CreateTable(withIndexes)) {
      m_sFailedTable = t->GetName().ToStdWstring();
      return false;
    }
    // Noted only after the table was made, so the list never names a table that this run did not
    // create. That matters because the list is what a clean-up may drop.
    m_aCreated.push_back(t->GetName().ToStdWstring());
  }
  const long ms = watch.Time();
  kwLog(L"<~%ls:%d,%d>", L"CREATETABLES", static_cast<int>(ms), static_cast<int>(ms * 1000));
  return true;
}

// m_fVersion has to hold the version to be written before the call. False means that a document
// was found or a table was refused; tables made before the refusal are still there, named in
// m_aCreated.
bool tcODBCTables::CreateNew(bool withIndexes) {
  // The version written: the existence check reads the version of a
  // document it finds.
  const float version = m_fVersion;
  if (Open(true)) {
    tReporterOf(&m_IO).Message(teReportSeverity::Error, loc::Tr("ODBC_DATABASE_EXISTS"), loc::Tr("MESSAGETITLE_ERROR"));
    return false;
  }
  // The tables of a new database take the layouts of the version it is
  // written in, whatever the check met on the way (a document table it
  // could not read leaves the table objects as they were set up).
  m_fVersion = version;
  UseLayoutsOf(version);
  if (Create(withIndexes)) return true;
  const tcDb* db = Main();
  // Read straight after the failure, since a later statement on the connection could replace the
  // error text.
  const std::wstring why = db ? db->GetLastError() : std::wstring();
  // The message grows with what is known: the data source alone, the table refused, or the table
  // with the driver's reason.
  m_IO.AddSaveProblem(teReportSeverity::Error,
                      tLocAboutDatasource("ODBC_EXPORT_FAILED", m_Connection.Name()) +
                          (m_sFailedTable.empty() ? std::wstring()
                           : why.empty()          ? L" " + loc::TrFill("ODBC_TABLE_REFUSED", {m_sFailedTable})
                                                  : L" " + loc::TrFill("ODBC_TABLE_REFUSED_WHY", {m_sFailedTable, why})));
  return false;
}

// After a reconnect the whole round starts again, tables already done included, because All then
// gives new objects. Any other outcome of a failure ends it with false.
bool tcODBCTables::UpdateStatistics() {
  tcDebugInfo scope("Optimise");
  for (;;) {
    bool ok = true;
    for (tcDbTable* t : All()) {
      // A database made before it kept properties or sessions has no
      // table of them.
      if (t && (t == m_pProperties.get() || t == m_pSessions.get()) && !t->IsOpen()) continue;
      // An empty slot is treated like a failed table; only the two optional tables may be absent.
      if (!t || !t->UpdateStatistics()) {
        ok = false;
        break;
      }
    }
    if (ok) return true;
    if (m_Runner.HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED) return false;
  }
}

// Makes an index on the tree's node ids for databases that have none. Nothing depends on its
// success: the caller gets no result, and a failure leaves lookups slower but no different.
void tcODBCTables::EnsureNodeIndex() {
  tcDbTable* tree = m_aTables[T_TREE].get();
  tcDb* db = Main();
  if (!tree || !db || db->IsConnectionLost()) return;
  const std::wstring name = tree->GetName().ToStdWstring();
  bool indexed = false;
  // The answer and whether there was one are kept apart: a catalog that did not reply says nothing
  // about the index, and creating one then might fail or make a second.
  const bool asked = db->AskIndexBeginsWith(name, L"node_id", indexed);
  m_Connection.EndReadTransaction();
  if (!asked || indexed) {
    kwLog(L"The tree's node index: %ls", !asked ? L"the catalog did not answer, none made" : L"there");
    return;
  }
  // Nothing else of this connection is open (on MariaDB an index commits
  // the connection's transaction).
  if (tcDbTable::GetOpenTransactionCount(db) != 0) return;
  tcStopWatch watch;
  // The index takes the table's full name, prefix included, so that documents sharing one database
  // under different prefixes get different index names.
  const std::wstring sql = L"CREATE INDEX idxn_" + name + L" ON " + name + L" (" + tree->Col("node_id").ToStdWstring() + L")";
  if (db->ExecLongSql(sql) && db->CommitTrans()) {
    kwLog(L"The tree's node index was made (%ld ms)", watch.Time());
    return;
  }
  // The reason is taken before the rollback, which could overwrite it. On a lost connection there
  // is no transaction left to roll back.
  const std::wstring why = db->GetLastError();
  if (!db->IsConnectionLost()) db->RollbackTrans();
  kwLog(L"The tree's node index could not be made (%ls): node ids are looked up without it", why.c_str());
}

// Makes the indexes that Create left out when called without them, so that rows can be loaded
// first. Tables with none pending are passed over. The workers' objects need no turn, as they
// stand for the same tree table as the main connection's.
bool tcODBCTables::CreateIndexes() {
  tcStopWatch watch;
  std::vector<tcDbTable*> tables;
  for (auto& t : m_aTables) tables.push_back(t.get());
  for (tcDbTable* t : {m_pNextID.get(), m_pUsers.get(), m_pInfo.get(), m_pCheckouts.get(), m_pProperties.get(),
                       m_pSessions.get()})
    tables.push_back(t);
  for (tcDbTable* t : tables)
    if (t && t->AreIndexesPending() && !t->CreateIndexes()) return false;
  const long ms = watch.Time();
  kwLog(L"<~%ls:%d,%d>", L"CREATEINDEXES", static_cast<int>(ms), static_cast<int>(ms * 1000));
  return true;
}

// Sets m_fVersion and tells whether this program accepts it. The document table must be open.
// False comes with a message or load problem when the version is refused, but without one from
// here when the row could not be read.
bool tcODBCTables::LoadSchema() {
  kwLog(L"=== Load schema");
  kwLog(L"Highest supported schema version[%f]", static_cast<double>(kSchemaVersionCurrent));
  // A reconnect makes new table objects: the document table is looked up
  // again for every attempt.
  tcDbTable* doc;
  for (;;) {
    doc = m_aTables[T_DOCUMENT].get();
    const bool reading = doc->StartRead("", "");
    if (reading && doc->GetRow()) break;
    // Only a read that has begun is ended. A document table without a row takes the same way as a
    // failed read, and the loop goes round again only after a real reconnect.
    if (reading) doc->EndRead(true);
    if (m_Runner.HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED) return false;
  }
  // Column 6 counted from 0 is schema_version, in the order MakeDocumentTables gives.
  m_fVersion = doc->GetReal(6);
  doc->EndRead(true);
  kwLog(L"Database schema version[%f]", static_cast<double>(m_fVersion));
  switch (tSchemaAcceptance(m_fVersion)) {
    case SCHEMA_ACCEPT: return true;
    case SCHEMA_REFUSE_DEPRECATED: {
      const std::wstring text = loc::Tr("ODBC_SCHEMA_DEPRECATED");
      // Nobody to read a box: the refusal is the opening's load error.
      if (tApp() && tApp()->GetNoUserInteraction())
        m_IO.AddLoadProblem(teReportSeverity::Error, text);
      else
        tReporterOf(&m_IO).Message(teReportSeverity::Info, text, loc::Tr("MESSAGETITLE_WARNING"));
      return false;
    }
    // An older version that can still be read opens after a notice; UseLayoutsOf then picks the
    // layouts that fit it.
    case SCHEMA_ACCEPT_OLDER: {
      tReporterOf(&m_IO).Message(teReportSeverity::Info, loc::Tr("ODBC_SCHEMA_OLDER"), loc::Tr("MESSAGETITLE_WARNING"));
      return true;
    }
    // An answer not listed above is refused as well, so that a new kind of acceptance does not
    // open a database by accident.
    case SCHEMA_REFUSE_NEWER:
    default:
      m_IO.AddLoadProblem(teReportSeverity::Error, loc::Tr("ODBC_SCHEMA_NEWER"));
      return false;
  }
}


// ---------------------------------------------------------------------------
// The table objects

tcDb* tcODBCTables::Main() const { return m_Connection.Main(); }

// The old object lets go of the connection but moves to m_aRetired instead of being destroyed, so
// raw pointers to it don't dangle. A null table just empties the slot, and an empty slot has
// nothing to retire.
void tcODBCTables::Replace(std::unique_ptr<tcDbTable>& slot, std::unique_ptr<tcDbTable> table) {
  if (slot) {
    slot->Retire();
    m_aRetired.push_back(std::move(slot));
  }
  slot = std::move(table);
}

// Leaves every slot empty, so Setup has to fill them again before the tables are used on a new
// connection.
void tcODBCTables::RetireAll() {
  // A caller up the stack may still hold a table of this connection (a
  // save whose step reconnected): the tables let go of the connection but
  // stay until the IO goes.
  for (auto& t : m_aTables) Replace(t, nullptr);
  for (auto& t : m_aWorkerTrees) Replace(t, nullptr);
  m_aWorkerTrees.clear();
  for (auto* t : {&m_pNextID, &m_pUsers, &m_pInfo, &m_pCheckouts, &m_pProperties, &m_pSessions}) Replace(*t, nullptr);
}

// Takes the name without the connection's prefix. Null means an unknown name or a slot that is
// empty at the moment.
tcDbTable* tcODBCTables::Find(const std::wstring& name) const {
  // The position in this list is the index into m_aTables, so it has to follow the order of the T_
  // constants exactly; a name out of place would hand out another table without any error.
  static const wchar_t* const names[T_COUNT] = {
      L"blocks",          L"sortorders",        L"elements",     L"attributes",  L"relations",  L"entities",
      L"lists",           L"listitems",         L"reference_types", L"reference_labelsets", L"reference_labels",
      L"specialtypes",    L"stylesets",         L"styles",       L"styles_order", L"styles_masks",
      L"styles_autonumber", L"document",        L"sections",     L"entries",     L"tree",       L"labelsets",
      L"labels"};
  for (int i = 0; i < T_COUNT; ++i)
    if (name == names[i]) return m_aTables[i].get();
  if (name == L"nextid") return m_pNextID.get();
  if (name == L"users") return m_pUsers.get();
  if (name == L"info") return m_pInfo.get();
  if (name == L"checkouts") return m_pCheckouts.get();
  if (name == L"properties") return m_pProperties.get();
  if (name == L"sessions") return m_pSessions.get();
  return nullptr;
}

// Slots that are empty come along as null pointers, so callers test each one. The pointers are
// good for one pass: after a reconnect the list has to be asked for again.
std::vector<tcDbTable*> tcODBCTables::All() const {
  std::vector<tcDbTable*> tables;
  for (const auto& t : m_aTables) tables.push_back(t.get());
  for (tcDbTable* t : {m_pNextID.get(), m_pUsers.get(), m_pInfo.get(), m_pCheckouts.get(), m_pProperties.get(),
                       m_pSessions.get()})
    tables.push_back(t);
  return tables;
}

// The names without prefix, the same ones that Find knows. A table added to the schema has to be
// entered here, in Find and in Create, and, where it has a member of its own, in All and
// CreateIndexes too.
const std::vector<std::wstring>& tcODBCTables::Names() {
  static const std::vector<std::wstring> kNames = {
      L"blocks",   L"sortorders", L"elements",   L"attributes",    L"relations",       L"entities",
      L"lists",    L"listitems",  L"reference_types", L"reference_labelsets", L"reference_labels", L"specialtypes",
      L"stylesets", L"styles",    L"styles_order", L"styles_masks", L"styles_autonumber", L"document",
      L"sections", L"entries",    L"tree",       L"labelsets",     L"labels",          L"nextid",
      L"users",    L"info",       L"checkouts",  L"properties",    L"sessions"};
  return kNames;
}

// Gives the table with its read begun: the caller fetches the rows and ends the read. Null means
// that the read could not be started and no reconnect helped. A caller must use the pointer
// returned and not one it took before, since a reconnect in here changes the slot.
tcDbTable* tcODBCTables::Read(int index, const wxString& orderBy, const wxString& where,
                              const std::vector<tsDbValue>& params) {
  for (;;) {
    tcDbTable* t = m_aTables[index].get();
    if (t && t->StartRead(orderBy, where, params)) return t;
    if (m_Runner.HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED) return nullptr;
  }
}

// Hands the names over once; a second call gives an empty list until Create runs again.
std::vector<std::wstring> tcODBCTables::TakeCreated() {
  std::vector<std::wstring> created = std::move(m_aCreated);
  // A vector that was moved from may hold anything, so it is emptied explicitly.
  m_aCreated.clear();
  return created;
}

// Expects full names with their prefix, as Create notes them, not the short ones of Names. It goes
// on after a failure and returns true only if every table went; an empty list gives true.
bool tcODBCTables::Drop(const std::vector<std::wstring>& names) {
  tcDb* db = Main();
  bool all = true;
  for (const std::wstring& name : names) {
    // One transaction each: a failed drop (PostgreSQL then refuses every
    // later statement of its transaction) keeps the others going.
    if (db && db->ExecSql(L"DROP TABLE " + name) && db->CommitTrans()) continue;
    kwLog(L"Could not drop table [%ls]: %ls", name.c_str(), db ? db->GetLastError().c_str() : L"no connection");
    // Clears the failed statement's transaction so that the next name starts afresh; the error
    // text was logged above, before this could replace it.
    if (db && !db->IsConnectionLost()) db->RollbackTrans();
    all = false;
  }
  return all;
}

// Ends the transactions in the order given, undoing their changes. Null pointers and tables
// without an open transaction are skipped, so a caller can list every table it might have begun
// with, however far it got.
void tcODBCTables::RollBack(std::initializer_list<tcDbTable*> tables) {
  for (tcDbTable* t : tables)
    if (t && t->IsInTransaction()) t->EndAtomicTransaction(false);
}
