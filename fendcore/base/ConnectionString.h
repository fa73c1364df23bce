#pragma once
// ODBC connection strings ("Driver=...;UID=u;PWD={a;b}"): attributes
// separated by ";", each "key=value"; a value in braces may hold ";" and
// "=", a "}" inside it written "}}". Keys are compared without case. The
// secret keys are PWD and Password.
#include <string>

// True for a connection string (a text holding "=") rather than a data
// source name.
bool tIsConnectionString(const std::wstring& text);

// The text with the values of the secret keys replaced by "***", for logs,
// titles and settings. Other texts come back unchanged.
std::wstring tMaskConnectionString(const std::wstring& text);

// Splits the secret off a connection string: rest is the text without the
// secret attributes (the others as they stand), secret the value of the
// last one (braces and "}}" undone). False, with rest the whole text and
// secret empty, when there is none.
bool tSplitConnectionSecret(const std::wstring& text, std::wstring& rest, std::wstring& secret);

// The value of the first attribute named one of the keys (braces undone);
// empty when there is none.
std::wstring tConnectionStringValue(const std::wstring& text, const std::wstring& key,
                                    const std::wstring& otherKey = std::wstring());

// A value as it goes into a connection string: in braces, "}" doubled.
std::wstring tQuoteConnectionValue(const std::wstring& value);

// A value as it goes into a connection string: as it stands where the
// syntax reads nothing in it, else in braces. For attributes some drivers
// take literally, braces and all (psqlODBC's user name): a plain value
// reaches them unchanged, and one holding ";" stays one value.
std::wstring tConnectionValue(const std::wstring& value);

// The text with the user name and password of a "user:password@" prefix
// replaced by "***" (after a "scheme://" too: an address's user
// information), so that it can be logged or shown.
std::wstring tMaskCredentials(const std::wstring& text);
// The text without that user information ("scheme://host/..."), for an
// address that is kept or shown and never needs it.
std::wstring tDropCredentials(const std::wstring& text);
