#pragma once
// tcTableWriters: a database document turned into rows. Each writer inserts
// the rows of one part of the document into its tables, in bulk (emptying
// the tables and their transactions are the caller's, but for the users'
// and the info row's): the structure (element types, attributes, child
// relations, entities, special types, lists, label sets), the
// cross-reference types and labels, the blocks and sort methods (binary
// objects over rows of hexadecimal chunks), the style sets, the users, the
// info row, the document's properties and an entry's tree rows.
//
// A save writes through them too: each definition group it writes again
// (SaveGroup: begin the tables' transactions, empty them, write, end them,
// committing on success) and the rows of its entries (InsertEntry,
// DeleteEntry, RewriteEntry, RenumberEntry, EndCheckout), each answering
// what failed in words, or null.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "storage/ODBCFollower.h"
#include "storage/odbc/Db.h"

struct SExportOptions;

class tcAttribute;
class tcDbTable;
class tcDocument;
class tcEntry;
class tcNode;
class tcProgress;
class tcProperty;
class tcIO;
class tcODBCConnection;
class tcODBCTables;
struct tsODBCState;
class tcStyle;
class tcStyles;

// One style's row in the styles table, in the layout the table has: the
// style's text in the current layout's four columns, else the older
// layout's 45 columns. element, attribute (0 for an element's style):
// whose style it is; set: the style set's index.
bool tInsertStyleRow(tcDbTable* styles, int32_t element, int32_t attribute, int32_t set, const tcStyle& style);

class tcTableWriters {
 public:
  // io: the IO whose document is written, whose save problems hear of what
  // could not be, and whose credentials and reporter name the first
  // administrator; tables and connection: the tables written, on the main
  // connection; state: the stamps written, and the copy that follows.
  tcTableWriters(tcIO& io, tcODBCTables& tables, tcODBCConnection& connection, tsODBCState& state)
      : m_IO(io), m_Tables(tables), m_Connection(connection), m_State(state) {}
  tcTableWriters(const tcTableWriters&) = delete;
  tcTableWriters& operator=(const tcTableWriters&) = delete;

  // The plurals a table holds, by label set name and reference type.
  typedef std::map<std::pair<std::wstring, int>, std::wstring> tRefPlurals;

  // Element types, attributes, child relations, entities, the special
  // types of the structure and of each section, then the lists and label
  // sets (a save problem names those two).
  bool WriteDTD();
  bool WriteLists();
  bool WriteLabelSets();
  bool WriteRefDescs();
  // stored: the plurals the table held before, kept for the labels whose
  // plural the document does not know.
  bool WriteRefLabelSets(const tRefPlurals* stored = nullptr);
  bool WritePlugins();
  // The sort methods and the style sets, followed by the copy beside the
  // database.
  bool WriteSortOrders();
  bool WriteStyles();
  // Every user of the document's user manager, in a transaction of its
  // own; a document without users gets its first administrator first.
  bool WriteUsers();
  // The info row of a new database: every stamp the document's, no lock.
  bool WriteInfo();
  // Properties into the properties table, a value longer than a row holds
  // over rows of its own.
  bool WriteProperties(const std::vector<tcProperty>& properties);
  // Characters of a property's value per row of the properties table.
  static size_t PieceLength(const tcDbTable& table);
  // The data of a new database, in the export's one transaction: the
  // document's row, its sections, every entry the export lets through (its
  // filter, its completeness) in the order of their ids as texts, and the
  // next id; progress (a part of the export's) counts the entries.
  bool WriteDocumentData(tcProgress* progress, const SExportOptions& options);
  // One node of an entry and everything below it into the tree table.
  bool SaveNode(const tcNode* node, uint32_t entryID, int32_t position);
  // The attribute rows of one node (entry headword and number excluded).
  bool WriteNodeAttributes(const tcNode* node, uint32_t entryID);

  // The data of the attribute row the node's value of a is stored in;
  // false (value empty) when it has no row: no value, an empty one, a list
  // item 0, or a type that is not stored.
  static bool AttributeRowValue(const tcNode* node, const tcAttribute* a, std::wstring& value);
  // The root's or a section's own rows (storage/OwnRows.h) into the tree
  // table's bulk insert.
  bool WriteOwnRows(const tcNode* node);
  // The condition of the own rows of these nodes in the tree table.
  static wxString OwnRowsOf(const tcDbTable& tree, const std::set<uint32_t>& owners);
  // Bytes of a binary object per row of a table of that text width.
  static size_t ChunkLength(const tcDbTable& table);
  // Starts bulk inserts on the tables; false (and the started ones ended)
  // when one refuses.
  static bool StartBulk(std::initializer_list<tcDbTable*> tables);
  // Ends them all; false when one failed.
  static bool EndBulk(std::initializer_list<tcDbTable*> tables);

  // One definition group of a save: the tables' transactions begun, the
  // tables emptied, write run, the transactions ended (committed when all
  // went well).
  static bool SaveGroup(std::initializer_list<tcDbTable*> tables, const std::function<bool()>& write);
  // The save steps of the definition tables, each followed by the copy
  // beside the database. SaveDTD: 0 structure unchanged, 1 written, 2
  // failed.
  int SaveDTD();
  bool SaveSortOrders();
  bool SaveDocumentAndSections();
  bool SaveBlocks();
  bool SaveStyles();
  // The reference tables written again whole, keeping the plurals they held
  // that this document does not know.
  bool SaveReferenceTypes();
  // The properties table written again whole with these.
  bool SaveProperties(const std::vector<tcProperty>& properties);

  // The rows of one entry in a save; null when written, else the catalogue
  // key of what failed (its text names the entry by a "%ls").
  // A new entry: its header stamped when, and its tree rows.
  const char* InsertEntry(tcEntry* entry, const tsDbTimestamp& when);
  // A deleted entry keeps its row, marked deleted and stamped, so that the
  // other users' polls learn of it; its tree rows and check-out go.
  const char* DeleteEntry(uint32_t id, const wxString& stamp);
  // A changed entry in memory: its check-out ends, its header is stamped
  // and its tree rows are written again.
  const char* RewriteEntry(tcEntry* entry, const wxString& stamp);
  // A changed entry not in memory: only its number and stamp.
  const char* RenumberEntry(tcEntry* entry, const wxString& stamp);
  bool EndCheckout(uint32_t id);

 private:
  // The rows of the steps above, and the copy's following of a write.
  bool WriteSortOrderRows();
  bool WriteStyleRows();
  int SaveStructure();
  bool SaveSortOrderRows();
  bool SaveDocumentRows();
  // The root's and the sections' own rows written again, in the tree
  // table's transaction (those of sections stored but gone here go).
  bool RewriteOwnRows();
  bool SaveBlockRows();
  bool SaveStyleRows();
  bool SaveReferenceRows();
  bool Follow(tiODBCFollower::teWrite part, bool ok);

  // An entry to write with its section's index and its id as a text.
  struct tsOrdered {
    std::wstring key;
    int section;
    tcEntry* entry;
  };
  // WriteDocumentData's steps; order gets every section's entries sorted.
  bool WriteRootAndSections(std::vector<tsOrdered>& order);
  bool WriteEntryRows(const std::vector<tsOrdered>& order, tcProgress* progress, const SExportOptions& options);
  // A save problem in words for a failed write into table: what failed, and
  // the database's own message (the statement goes to the log only).
  void AddWriteProblem(const tcDbTable& table, const std::wstring& what);
  // The rows still held go in, the transactions end.
  bool EndDocumentData();
  tcDocument* Doc() const;
  tcDbTable* Table(int index) const;
  bool WriteElements();
  bool WriteSpecialTypes();
  // One style set's rows; orderRow numbers the order rows on over the sets.
  bool WriteStyleSet(int index, const tcStyles& set, int32_t& orderRow);
  // The plurals the reference label tables hold now; false when they could
  // not be read.
  bool ReadRefPlurals(tRefPlurals& stored);
  // A document without users: its first administrator, asked for (or the
  // credentials given when nobody is there), logged on; false without.
  bool AddFirstAdministrator();

  tcIO& m_IO;
  tcODBCTables& m_Tables;
  tcODBCConnection& m_Connection;
  tsODBCState& m_State;
  std::vector<uint32_t> m_aWrittenIDs;  // a node's attribute rows written, reused from node to node
};
