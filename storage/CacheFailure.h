#pragma once
// The ending of a database IO whose copy beside the database (the local
// cache) broke: the user told, the automatic backup, the error log, exit.
class tcIO;

// The broken-cache ending of a database IO: message, automatic backup,
// error log, exit.
void tTerminateOnCacheError(const tcIO* io, const char* what, int line);
// The ending after a broken cache: the user told that the cache could not
// be written to or read from (the catalogue's text of messageKey:
// "CACHE_WRITE_FAILED_ENDING" or "CACHE_READ_FAILED_ENDING"), the automatic
// backup, the error log under logName, exit.
void tEndAfterCacheFailure(const tcIO* io, const char* messageKey, const wchar_t* logName);
