#pragma once
// What the importers need of the windows: their own dialogs (the service
// below); messages, questions, file choices and busy notices go through the
// common services (common/Services.h).
#include <string>

#include "common/Services.h"

class tcDocument;
class tcDictionary;
class tcElement;
class tcAttribute;
class tcStyles;
class tcStyleElement;
class tcStyleAttribute;
class tcProperties;
class tiReporter;
struct tsCSVImportSettings;
enum class teCSVImportSource;  // import/CSVLines.h

// The importers' own dialogs (a service, common/Services.h). Its own bodies
// are what happens without windows: the CSV import counts as cancelled and
// the options stay as they are.
class tiImportWindows : public tiService {
 public:
  static constexpr const char* kServiceName = "import_windows";
  const char* ImplementationName() const override { return "unattended"; }
  // Whether the dialogs below are shown at all.
  virtual bool ShowsDialogs() const { return false; }
  // The CSV import dialog, modal, on the document and the file to import
  // (whose first rows it shows), in the form for what the file is. On OK
  // the dialog has written its column defaults (telling the import's
  // reporter what the write tells) and filled the three outputs; false for
  // any other answer.
  virtual bool CSVImportDialog(tcDocument*, const std::wstring&, teCSVImportSource, tsCSVImportSettings&,
                               std::wstring&, std::wstring&, tiReporter&) {
    return false;
  }
  // The properties dialog over a preference store (store, title, group
  // path, note): the properties of the group with the note under them;
  // changes are written back. False when the user cancelled it (Cancel,
  // Escape, the close box): the import it was shown for does not run.
  virtual bool PropertiesDialog(tcProperties*, const std::wstring&, const std::wstring&, const std::wstring&) {
    return true;
  }
};

// The file-open chooser (common/Services.h) with the wx filter text
// ("Text (*.txt)|*.txt|..."); "" when the user chose nothing.
std::wstring tImportFileOpen(const std::wstring& filter);
// Copies a chosen path into a chooser's buffer (kIODatasourceBufferSize
// characters); false for an empty or too long path.
bool tImportCopyDatasource(const std::wstring& path, wchar_t* buffer);

// Sets up the document's default sorting and gives it a new dictionary root
// (structure element 1); null when the structure has no dictionary element.
tcDictionary* tImportNewDictionaryRoot(tcDocument* doc);

// The element's (attribute's) style in the style set, created empty when
// it has none; existing values are left as they are.
tcStyleElement* tImportElementStyle(tcStyles* set, const tcElement* e);
tcStyleAttribute* tImportAttributeStyle(tcStyles* set, const tcElement* e, const tcAttribute* a);
