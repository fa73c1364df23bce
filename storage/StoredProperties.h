#pragma once
// tcStoredProperties: the document's properties (the scripts, the
// publishing profiles, the exporters' groups, the options, the document
// type) in the database's properties table, and what of the document only
// a user with the right to edit the structure and styles may change:
//
// - the rows they are stored as (a password's value and default never;
//   the settings that act on the user's own computer, watch folders and
//   XSLT transforms, never: tIsLocalDocumentSetting, fendcore/io/
//   DocumentTrust.h); such rows another program put into the table are
//   neither read into the document nor written again, and the opening
//   says they were left out;
// - read at the opening, declared in the document where missing;
// - what the document held when the opening ended, or as this IO last
//   wrote them: those that differ are the changes a save stores;
// - a save's merge: the table read inside the save's transaction, each
//   property changed here taken from the document, every other one from
//   the table (what another session stored meanwhile), the table written
//   again whole and the result taken into the document after the commit;
// - a database made before it kept properties gets the table, outside any
//   transaction, once per IO at most;
// - the file's own spellings of an interchange file's texts
//   (tIsKeptSpellingsProperty) reach only a user who may see every field:
//   for any other they are neither read into the document nor noted, so
//   his save keeps them stored as they are for the others;
// - what the opening read that only a user with the right may change: the
//   properties, the root's record (name, description, creator, copyright,
//   address, sound path; the sections' names, options, quick links, click
//   and search scripts) and
//   the scripts of the sort methods (their trust items). A save by a user
//   without the right writes none of them (nor the structure and styles):
//   a change made to the properties or the record anyway (through a
//   script, or anything but the dialogs, which refuse it) is set back as it
//   was read and the user is told.
#include <string>
#include <vector>

#include "fendcore/props/Properties.h"

class tcDocument;
class tcIO;
class tcODBCConnection;
class tcODBCRunner;
class tcODBCTables;
class tcTableWriters;

class tcStoredProperties {
 public:
  // io: the IO whose document's properties these are, and whose load
  // problems hear of a row that could not be read; tables, connection and
  // runner: the properties table, the main connection, the reconnect;
  // writers: a save's rows of the properties.
  tcStoredProperties(tcIO& io, tcODBCTables& tables, tcODBCConnection& connection, tcODBCRunner& runner,
                     tcTableWriters& writers)
      : m_IO(io), m_Tables(tables), m_Connection(connection), m_Runner(runner), m_Writers(writers) {}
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
  // Whether a value differs from the one noted (a property the document
  // declared itself at its default is none); the names of those changed.
  std::vector<std::wstring> ChangedValues() const;
  // Sets the properties' values back to those noted (declared ones to
  // their defaults).
  void SetBackValues();
  // The root's record as noted and now; SetBackRecord restores it.
  bool RecordDiffers() const;
  void SetBackRecord();
  // Which of the sort method scripts differ from those noted (their trust
  // item names). They stay as changed in memory, unsaved.
  std::vector<std::wstring> ChangedScripts() const;
  // Those of the names the user was not told of yet (told now).
  std::vector<std::wstring> NotToldYet(const std::vector<std::wstring>& names);
  // The record and the scripts were written as they are now.
  void NoteWrittenDefinitions();
  // The table of a database made before it kept properties; false when
  // the database refused it (asked once per IO).
  bool EnsureTable();
  // Inside a save's transaction: the merge written; pending gets what was
  // written, for Apply after the commit.
  bool Save(std::vector<tcProperty>& pending);
  // Properties from the database into the document (declared where
  // missing, values set; a password the document holds stays; the user's
  // local settings left out), and noted. The names of the local settings
  // left out.
  std::vector<std::wstring> Apply(const std::vector<tcProperty>& stored);
  // A new database was written with these.
  void Written(const std::vector<tcProperty>& written) { m_aNoted = written; }

 private:
  // The table's rows as properties; false when it could not be read.
  bool Read(std::vector<tcProperty>& out);

  tcIO& m_IO;
  tcODBCTables& m_Tables;
  tcODBCConnection& m_Connection;
  tcODBCRunner& m_Runner;
  tcTableWriters& m_Writers;
  std::vector<tcProperty> m_aNoted;
  std::vector<std::wstring> m_aNotedRecord;
  std::vector<std::pair<std::wstring, std::wstring>> m_aNotedScripts;  // trust item name, digest
  std::vector<std::wstring> m_aTold;
  bool m_bTableRefused = false;
};
