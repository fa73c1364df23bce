#pragma once
// The importers' own dialogs, installed by the window layer (import/ui) at
// start-up. Without a hook the importers behave as if the user had
// cancelled (the CSV import dialog) or had nothing to change (options
// dialogs). Messages, questions, file choices and busy notices go through
// the services (common/Services.h).
#include <string>

class tcDocument;
class tcDictionary;
class tcElement;
class tcAttribute;
class tcStyles;
class tcStyleElement;
class tcStyleAttribute;
class tcProperties;
struct tsCSVImportSettings;

struct tsImportUIHooks {
  // The CSV import dialog, modal, on the document and the file to import
  // (whose first rows it shows). On OK the dialog has written its column
  // defaults and filled the three outputs; false for any other answer.
  bool (*pfnCSVImportDialog)(tcDocument* doc, const std::wstring& path, tsCSVImportSettings& settings,
                             std::wstring& separator, std::wstring& qualifier) = nullptr;
  // The properties dialog over a preference store, showing the properties
  // of one group path with a note under them; changes are written back.
  void (*pfnPropertiesDialog)(tcProperties* store, const std::wstring& title, const std::wstring& group,
                              const std::wstring& note) = nullptr;
};
extern tsImportUIHooks g_ImportUIHooks;

// The file-open chooser (common/Services.h) with the wx filter text
// ("Text (*.txt)|*.txt|..."); "" when the user chose nothing.
std::wstring tImportFileOpen(const std::wstring& filter);
// Copies a chosen path into a chooser's buffer (kIODatasourceBufferSize
// characters); false for an empty or too long path.
bool tImportCopyDatasource(const std::wstring& path, wchar_t* buffer);

// A catalogue text with its "%d", "%s", "%ls" and "%S" markers replaced, in
// order, by the given texts ("%%" stays one "%"). Markers without an
// argument are left as they are, so a translation can never read past the
// arguments.
std::wstring tFormatCatalogText(const std::wstring& text, const std::initializer_list<std::wstring>& args);

// Sets up the document's default sorting and gives it a new dictionary root
// (structure element 1); null when the structure has no dictionary element.
tcDictionary* tImportNewDictionaryRoot(tcDocument* doc);

// The element's (attribute's) style in the style set, created empty when
// it has none; existing values are left as they are.
tcStyleElement* tImportElementStyle(tcStyles* set, const tcElement* e);
tcStyleAttribute* tImportAttributeStyle(tcStyles* set, const tcElement* e, const tcAttribute* a);
