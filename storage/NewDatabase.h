#pragma once
// tcNewDatabase: a whole document exported into a new database (Save as
// uses it too), in these steps:
//
//  1. the data source taken (its prefix checked), a SQLite file it names
//     looked at before anything opens it (tInspectSQLiteTarget: a file
//     not of Nomyra's refused, a document under the prefix replaced only
//     when the user agrees, a new file made new-file-only), and connected
//     to (the connection's file the one looked at); a document replaced
//     there set aside, its tables renamed, until the new one is whole;
//  2. the tables an earlier export left that failed and could not drop
//     them (a document table without a row) dropped;
//  3. the tables created without their indexes;
//  4. every row in one transaction: the definition tables, the info row,
//     the data (entries through the export's filter, incomplete ones left
//     out where asked);
//  5. the indexes built over the rows (a failed index fails the export)
//     and the statistics gathered (a failure only warns).
// A failed export drops the tables it created (opening a lost connection
// again, quietly, for it), puts a document it was to replace back, and
// says so in a save problem, and leaves a SQLite file it made not there
// (an empty one it wrote into empty again); a written one drops the
// replaced document.
// Cancel (of the progress or the reporter) stops it between steps, before
// the next entry, before the indexes and while one is built (a server's or
// SQLite's), and it fails so, tSaveCancelledText its first save problem.
#include <string>

#include "fendcore/render/Render.h"
#include "storage/SQLiteTarget.h"

class tcIO;
class tcODBCConnection;
class tcODBCRunner;
class tcODBCTables;
class tcProgress;
class tcStoredProperties;
class tcTableWriters;
struct tsODBCState;

class tcNewDatabase {
 public:
  // io: the IO whose document is exported, told the save problems and
  // asked whether to stop; connection: the data source taken and the
  // connections; tables: the new tables; runner: the connections closed
  // and opened again; writers: the rows; properties: noted written;
  // state: the stamps taken; options: which entries go.
  tcNewDatabase(tcIO& io, tcODBCConnection& connection, tcODBCTables& tables, tcODBCRunner& runner,
                tcTableWriters& writers, tcStoredProperties& properties, tsODBCState& state,
                const SExportOptions& options)
      : m_IO(io),
        m_Connection(connection),
        m_Tables(tables),
        m_Runner(runner),
        m_Writers(writers),
        m_Properties(properties),
        m_State(state),
        m_Options(options) {}
  tcNewDatabase(const tcNewDatabase&) = delete;
  tcNewDatabase& operator=(const tcNewDatabase&) = delete;
  // 1 written; -1 failed (the save problems say why).
  int Export(const std::wstring& path, tcProgress* progress);

 private:
  // Step 1's SQLite file, before the connection (false: told, nothing
  // written) and after it: the file connected to is the one looked at,
  // the document it holds under the prefix dropped where the user agreed
  // to replace it.
  bool MayWriteTheFile();
  // Whether the user may replace the document under the prefix of the
  // SQLite file by its own users: the one logged on here (or, where he is
  // none of them, the one the user logs on as when asked) must hold its
  // rights to manage users and to delete entries. False: told.
  bool MayReplaceTheDocument();
  bool TakeTheFile();
  // Export's steps; a failed or cancelled one leaves a SQLite file it made
  // not there and an empty file it wrote into empty again, with their
  // journals (the connections closed first).
  int Write(const std::wstring& path, tcProgress* progress);
  void LeaveTheFileAsItWas();
  // A document replaced in a SQLite file is set aside (tsSQLiteAside)
  // before the new one is written, dropped once it is whole, and put back
  // where the write failed (the user told that nothing was replaced).
  bool SetAsideReplaced();
  void PutBackReplaced();
  void DropReplaced();
  std::wstring AsideName(const std::wstring& table) const;
  // Moves the progress to the step (text: its catalogue key; nothing
  // without one); false, the save marked cancelled, once the progress or
  // the reporter is cancelled.
  bool Going(tcProgress* progress, int position, const char* text);
  void TellCancelled();
  bool ClearFailedExport();
  bool WriteRows(tcProgress* progress);
  bool IndexNewDatabase(tcProgress* progress);
  void DropFailedExport();
  // A failure's text, with the connection's loss and its reason where the
  // connection was lost.
  std::wstring WithLostConnection(const std::wstring& error) const;
  // After a written export: the worker tree tables opened and every stamp
  // the document's.
  void Finish();

  tcIO& m_IO;
  tcODBCConnection& m_Connection;
  tcODBCTables& m_Tables;
  tcODBCRunner& m_Runner;
  tcTableWriters& m_Writers;
  tcStoredProperties& m_Properties;
  tsODBCState& m_State;
  const SExportOptions& m_Options;
  // The SQLite file the data source names ("" none) and what it held.
  std::wstring m_sFile;
  tsSQLiteTarget m_Target;
  // The export made the file (it was not there), or found it empty (no
  // byte in it).
  bool m_bMadeFile = false;
  bool m_bEmptyFile = false;
  // The replaced document's tables while they are set aside.
  tsSQLiteAside m_Aside;
  bool m_bAside = false;
  // The user cancelled the save.
  bool m_bCancelled = false;
};
