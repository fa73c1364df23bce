#pragma once
// tcStoredProperties: the document's properties (the scripts, the
// publishing profiles, the exporters' groups, the options, the document
// type) in the database's properties table:
//
// - the rows they are stored as (a password's value and default never);
// - read at the opening, declared in the document where missing;
// - what the document held when the opening ended, or as this IO last
//   wrote them: those that differ are the changes a save stores;
// - a save's merge: the table read inside the save's transaction, each
//   property changed here taken from the document, every other one from
//   the table (what another session stored meanwhile), the table written
//   again whole and the result taken into the document after the commit;
// - a database made before it kept properties gets the table, outside any
//   transaction, once per IO at most.
#include <vector>

#include "fendcore/props/Properties.h"

class tcDocument;
class tcODBC;

class tcStoredProperties {
 public:
  explicit tcStoredProperties(tcODBC& io) : m_IO(io) {}
  tcStoredProperties(const tcStoredProperties&) = delete;
  tcStoredProperties& operator=(const tcStoredProperties&) = delete;

  // The properties as stored, in their order; those edited as passwords
  // without their values (they live in the credential store).
  static std::vector<tcProperty> Of(const tcDocument* doc);
  // Read from the table into the document; a database without the table
  // has none stored. False when the read failed for good.
  bool Load();
  // The opening ended: what the document holds now is no change to store.
  void NoteOpened();
  // Whether the document's properties differ from those noted.
  bool Differ() const;
  // The table of a database made before it kept properties; false when
  // the database refused it (asked once per IO).
  bool EnsureTable();
  // Inside a save's transaction: the merge written; pending gets what was
  // written, for Apply after the commit.
  bool Save(std::vector<tcProperty>& pending);
  // Properties from the database into the document (declared where
  // missing, values set; a password the document holds stays), and noted.
  void Apply(const std::vector<tcProperty>& stored);
  // A new database was written with these.
  void Written(const std::vector<tcProperty>& written) { m_aNoted = written; }

 private:
  // The table's rows as properties; false when it could not be read.
  bool Read(std::vector<tcProperty>& out);

  tcODBC& m_IO;
  std::vector<tcProperty> m_aNoted;
  bool m_bTableRefused = false;
};
