#pragma once
// File names the main window makes from document names and data sources:
// backups and load-error reports. Every name is a valid file name of at most
// 255 UTF-8 bytes whose extension survives the cut.
#include <string>

#include <wx/datetime.h>

class tcDocument;

// stem + ext made a valid file name; the stem is cut (whole characters) so
// that the UTF-8 form of the result fits in 255 bytes.
std::wstring tFitFileName(const std::wstring& stem, const std::wstring& ext);

// The title of the document (attribute 1 of its root), or "Unnamed".
std::wstring tBackupDocumentName(const tcDocument* doc);

// "AutoBackup YYYY-MM-DD <name>" cut to 200 characters, + ".nomyra".
std::wstring tAutoBackupFileName(const std::wstring& docName, const wxDateTime& when);
// "<name cut to 100> (YYYY-MM-DD HHhMM)" + " <label>" when the trimmed label
// is not empty; a valid folder name.
std::wstring tManualBackupFolderName(const std::wstring& docName, const wxDateTime& when, const std::wstring& label);
// "Backup YYYY-MM-DD <name>" cut to 200 characters, + ".nomyra".
std::wstring tManualBackupFileName(const std::wstring& docName, const wxDateTime& when);
// The folder name itself when nothing exists at parent/name, else the first
// free "name (2)", "name (3)", ...; each tried name is logged as "[name]".
std::wstring tFreeFolderName(const std::wstring& parent, const std::wstring& name);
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
