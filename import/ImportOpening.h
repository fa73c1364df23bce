#pragma once
// How importers behave when a document is opened through them: whether they
// show their options dialog, and whether the load read the whole source.
#include <string>

class tcIO;
class tcProperties;

// While one lives, importers take their remembered options without showing
// their options dialog (a document opened from the command line).
class tcRememberedImportOptions {
 public:
  tcRememberedImportOptions();
  ~tcRememberedImportOptions();
  tcRememberedImportOptions(const tcRememberedImportOptions&) = delete;
  tcRememberedImportOptions& operator=(const tcRememberedImportOptions&) = delete;
};
// The preference (in an importer's option group) that shows the options
// dialog also under tcRememberedImportOptions.
extern const wchar_t* const kAskImportOptionsAlways;
// Whether an importer shows its options dialog for the group now: there is
// a dialog and a user to answer it, and no tcRememberedImportOptions lives
// or the group's kAskImportOptionsAlways preference is on.
bool tAskImportOptions(tcProperties* store, const std::wstring& group);

// True when the IO's last load stopped before the end of its source (a
// fatal parse error, a cancelled or abandoned read, languages left out): the
// document holds only part of it, and saving over the source is refused.
bool tIsIncompleteLoad(const tcIO* io);
