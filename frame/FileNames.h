#pragma once
// File names the main window makes from document names and data sources:
// backups and load-error reports. Every name is a valid file name of at most
// 255 UTF-8 bytes whose extension survives the cut.
#include <string>

#include <wx/datetime.h>

// tFitFileName and tClaimNewFile, which these names go through.
#include "fendcore/base/Files.h"

class tcDocument;

// The title of the document (attribute 1 of its root), or "Unnamed".
std::wstring tBackupDocumentName(const tcDocument* doc);

// What stands for a document's data source in a backup's name: the file's
// name for a file; for a database its database (the file's name when that
// is a file) or data source name, and the table prefix; the host and path
// of a server's address. Never a user name or password. "not saved" when
// there is none.
std::wstring tBackupSourceLabel(const std::wstring& datasource);
// Eight hex digits that tell apart data sources whose labels agree (two
// servers each with a database "terms"): FNV-1a over the data source with
// its secrets masked. Empty for none.
std::wstring tBackupSourceFingerprint(const std::wstring& datasource);
// "AutoBackup YYYY-MM-DD HHhMMmSS <name> (<source label> <fingerprint>)" +
// ".nomyra", the name cut so that the whole stays within 200 characters and
// 255 UTF-8 bytes: a backup of another document, data source or second
// never has this name.
std::wstring tAutoBackupFileName(const std::wstring& docName, const std::wstring& datasource, const wxDateTime& when);
// "<name cut to 100> (YYYY-MM-DD HHhMM)" + " <label>" when the trimmed label
// is not empty; a valid folder name.
std::wstring tManualBackupFolderName(const std::wstring& docName, const wxDateTime& when, const std::wstring& label);
// "Backup YYYY-MM-DD <name>" cut to 200 characters, + ".nomyra".
std::wstring tManualBackupFileName(const std::wstring& docName, const wxDateTime& when);
// The backup folder setting with its fall-back (the application folder's
// "Backups") and without a trailing separator.
std::wstring tBackupFolder(const std::wstring& setting, const std::wstring& appFolder);

// "Load error report (<data source>) (YYYY-MM-DD HHhMM).txt", valid.
std::wstring tLoadErrorReportFileName(const std::wstring& datasource, const wxDateTime& when);

// The automatic-backup interval in seconds: a stored value outside 60 to
// 86400 is read as 3600.
int tAutoBackupIntervalSeconds(long stored);
// Whole seconds shown in the countdown of the last 25 seconds, or 0 when
// the countdown is not on yet (or the backup is due).
int tAutoBackupCountdown(long intervalMs, long elapsedMs);
