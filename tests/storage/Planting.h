#pragma once
// Rows put into a document's tables by another database account than its
// users' (a role with write rights on the tables and no user in the
// document), or by another program writing a SQLite file: the tests of what
// a shared database can make the program do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fendcore/base/Text.h"
#include "storage/DatabaseSupport.h"
#include "storage/PgServer.h"
#include "support/MariaDbServer.h"

namespace dbtest {

// Runs the statements on a connection of its own and commits them.
inline void RunOn(const std::wstring& connection, const std::vector<std::wstring>& statements) {
  std::wstring error;
  auto db = ConnectTo(connection, error);
  ASSERT_TRUE(db) << tToUTF8(error);
  for (const std::wstring& sql : statements) ASSERT_TRUE(db->ExecSql(sql)) << tToUTF8(sql) << tToUTF8(db->GetLastError());
  ASSERT_TRUE(db->CommitTrans());
}

// The connection of a role "planter" that may read and write every table
// of the cluster's database and is no user of any document.
inline std::wstring PlanterOn(PgServer& server) {
  EXPECT_EQ(0, server.Psql("DO $$BEGIN CREATE ROLE planter LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; "
                           "END$$; GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO planter"));
  const std::wstring own = server.ConnectionString();
  return own.substr(0, own.find(L";UID=")) + L";UID=planter";
}

// The same account on the MariaDB server, with a password of its own.
inline std::wstring PlanterOn(tsMariaDbServer& server) {
  const testsupport::ProgramOutput made =
      server.Client("CREATE USER IF NOT EXISTS 'planter'@'localhost' IDENTIFIED BY 'plant-pw'; GRANT SELECT, INSERT, "
                    "UPDATE, DELETE ON nomyra.* TO 'planter'@'localhost'");
  EXPECT_EQ(0, made.code) << made.err;
  const std::wstring own = server.ConnectionString();
  return own.substr(0, own.find(L";User=")) + L";User=planter;PWD=plant-pw";
}

// The statements of the attack: the document's opening script replaced
// (script: a text without single quotes), and watch-folder settings that
// merge the files of folder and delete them; extra rows (in the form
// "(sortorder, piece, path, name, datatype, metatype, defvalue,
// description, value)") go in too.
inline std::vector<std::wstring> PlantedRows(const std::wstring& prefix, const std::wstring& script,
                                             const std::wstring& folder, const std::wstring& extra = std::wstring()) {
  return {L"UPDATE " + prefix + L"properties SET value = '" + script +
              L"' WHERE path = 'Lua' AND name = 'OnDocumentOpen'",
          L"INSERT INTO " + prefix +
              L"properties (sortorder, piece, path, name, datatype, metatype, defvalue, description, value) "
              L"VALUES (9001, 0, 'WatchFolders', 'WatchFolders', 2, 0, '', '', '" + folder +
              L"'), (9002, 0, 'WatchFolders', 'ImportFileTypes', 2, 0, '*.xml', '', '*.xml'), "
              L"(9003, 0, 'WatchFolders', 'OnSuccessfulImport', 1, 0, '0', '', '1'), "
              L"(9004, 0, 'WatchFolders', 'CheckIntervalMilliseconds', 1, 0, '5000', '', '100')" + extra};
}

}  // namespace dbtest
