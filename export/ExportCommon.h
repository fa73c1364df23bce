#pragma once
// What the exporters share: the preference store they read and write, the
// window services they ask for (file and folder choices), the export data
// options that decide which entries go out, and the section the user works
// in. The window layer installs the services at start-up; without them a
// choice counts as cancelled, so an export that needs one does nothing.
#include <functional>
#include <string>
#include <vector>

class tcProperties;
class tcDocument;
class tcEntry;
struct SExportOptions;

// The preference store of the exporters (the application's preferences once
// start-up has handed them over; a private store until then).
tcProperties* tExportPreferences();
void tSetExportPreferences(tcProperties* store);

struct tsExportUIHooks {
  // A save-file dialog without parent: title, default file name, wildcard in
  // the wx form; asks before overwriting. True with the chosen path.
  std::function<bool(const std::wstring& title, const std::wstring& defaultName, const std::wstring& wildcard,
                     std::wstring& path)>
      saveFile;
  // A folder dialog without parent; true with the chosen folder.
  std::function<bool(const std::wstring& title, std::wstring& folder)> chooseFolder;
  // A single-choice dialog; the chosen index, or -1 for Cancel.
  std::function<int(const std::wstring& message, const std::wstring& caption,
                    const std::vector<std::wstring>& choices)>
      singleChoice;
};
tsExportUIHooks& tExportUIHooks();

// The wildcard "<FILETYPE_key> (*.ext)|*.ext|..." for the given pairs of
// localisation key and extension, with "All files (*.*)" last.
std::wstring tExportWildcard(const std::vector<std::pair<const char*, const wchar_t*>>& types);

// Whether the data options let the entry go out: an incomplete entry only
// with bIncludeIncomplete; with bUseFilter, only entries the section's
// current filter passes (entries are loaded first when the filter reads
// their content).
bool tExportEntryPassesDataOptions(tcDocument* doc, int section, const tcEntry* entry, const SExportOptions& options);

// The index of the section the user works in: the application context's
// selected section when it belongs to the document, else 0.
int tExportCurrentSection(tcDocument* doc);

// The information message box of the exporters ("MESSAGETITLE_INFO").
void tExportMessage(const std::wstring& text);
