#pragma once
// tcHeaderLoader: the document root of a database document, its sections
// and the headers of its entries (id, headword, homonym number of every
// entry not marked deleted) read at the opening:
//
//  1. the document row: the root with its name, description, creator,
//     copyright, address and sound path;
//  2. the sections and the entry headers: straight from a SQLite
//     document's file where it can be read, or through a PostgreSQL
//     server's own client library (both in one state of it), else
//     through the driver (read again from the sections on after a
//     reconnect); every section fills in bulk and is sorted once (from a
//     few thousand headers read on, their headwords' keys made beside the
//     entries on threads of their own); before
//     any entry joins, the root's and the sections' own rows of the tree
//     table (storage/OwnRows.h: a section's xml:lang, which decides how
//     its entries sort, its scripts), through the driver;
//  3. the special types (tcLoadSteps::SpecialTypes).
//
// The content of the entries stays in the database until it is needed.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

class tcDictionary;
class tcElement;
class tcEntry;
class tcIO;
class tcLanguage;
class tcLoadSteps;
class tcLoadedEntries;
class tcODBCConnection;
class tcODBCRunner;
class tcODBCTables;
struct tsODBCState;

class tcHeaderLoader {
 public:
  // io: the IO whose document gets the root, the sections and the
  // headers, told the load problems; tables, connection: the document,
  // sections, entries and tree tables on the main connection, and the
  // readers beside the driver; runner: the reconnect after a lost
  // connection; loaded: an entry made here is not in memory; steps: the
  // special types of step 3; state: the count of direct reads.
  tcHeaderLoader(tcIO& io, tcODBCTables& tables, tcODBCConnection& connection, tcODBCRunner& runner,
                 tcLoadedEntries& loaded, tcLoadSteps& steps, tsODBCState& state)
      : m_IO(io),
        m_Tables(tables),
        m_Connection(connection),
        m_Runner(runner),
        m_Loaded(loaded),
        m_Steps(steps),
        m_State(state) {}
  tcHeaderLoader(const tcHeaderLoader&) = delete;
  tcHeaderLoader& operator=(const tcHeaderLoader&) = delete;
  // False with a load error where the document can't be presented.
  bool Load();

  // The sections and headers as read from a file or a server's library.
  struct tsFile;

 private:
  // Step 1; null when there is no root.
  tcDictionary* ReadRoot();
  // Step 2 from the file; false when it could not be read (nothing built)
  // or the load must end (stop).
  bool ReadFromFile(bool& stop);
  // Step 2 through the server's client library (storage/ServerTreeReader.h);
  // the same.
  bool ReadThroughServerLibrary(bool& stop);
  // Step 2's sections and headers as read from the file or the library
  // made into the document; false where the load must end (stop).
  bool AddRead(const tsFile& file, bool& stop);
  // Step 2 through the driver; false where the load must end.
  bool ReadThroughDriver();
  // 1 read, 0 read again (after a reconnect), -1 failed.
  int ReadSections();
  // The root's and the sections' own rows (storage/OwnRows.h): 1 read, 0
  // read again (after a reconnect), -1 failed.
  int ReadOwnRows();
  int ReadEntryHeaders();
  // The sections made so far taken out again (read again after a
  // reconnect).
  void DropSections();
  void AddSection(int32_t id, const std::wstring& name, int32_t options, const std::wstring& quicklinks,
                  int32_t sortIndex);
  // AddChildOrdered leaves a gap where section ids skip a place.
  void RemoveInvalidSections();
  // One entry header, inside its section's bulk insertion: the entry made,
  // its headword set by setHeadword, added (an entry of a section that is
  // not there, or whose headword was longer than a field may be, tooLong
  // bytes, left out with a load error); false where the load must end.
  // added: the entry where it joined its section, else null.
  bool AddEntry(uint32_t id, int32_t sectionID, int number, size_t tooLong,
                const std::function<void(tcEntry&)>& setHeadword, tcEntry** added = nullptr);

  tcIO& m_IO;
  tcODBCTables& m_Tables;
  tcODBCConnection& m_Connection;
  tcODBCRunner& m_Runner;
  tcLoadedEntries& m_Loaded;
  tcLoadSteps& m_Steps;
  tsODBCState& m_State;
  tcDictionary* m_pRoot = nullptr;
  tcElement *m_pSectionElement = nullptr, *m_pEntryElement = nullptr;
  bool m_bToldEntryType = false;
  std::map<int32_t, tcLanguage*> m_Sections;
};
