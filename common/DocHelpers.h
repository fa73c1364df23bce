#pragma once
// Small shared document helpers: the document-kind tests for documents read
// from XML-family files, the entry-list index attribute, the named command
// for scripts, running a script in the preview, and menu-label escaping.
//
// Messages go through the services (common/Services.h). The main window
// and the section windows are reached through the hooks below, which they
// install at start-up; without a hook, commands report failure.
#include <string>
#include <vector>

class tcDocument;
class tcEntry;
class tcAttribute;
class tcLanguage;
class tcNode;

struct tsCommonUIHooks {
  // The main window's export by IO tag; null while there is no main window.
  bool (*pfnExportByIOTag)(const std::wstring& tag) = nullptr;
  // Runs a script in the selected section window's preview; false when
  // there is no main window, section window or preview view.
  bool (*pfnExecJavascript)(const std::wstring& script, std::wstring& result) = nullptr;
  // The open section window that shows the entry's section moves the entry
  // to its sorted place (and selects it quietly with the quiet flag).
  void (*pfnLemmaSignHasChanged)(tcEntry* entry, const std::vector<tcEntry*>& affected, bool quiet) = nullptr;
};
extern tsCommonUIHooks g_CommonUIHooks;

bool tDocIsTMX(const tcDocument* doc);
bool tDocIsXLIFF(const tcDocument* doc);
// XLIFF, TMX or generic XML: shown, but their entries are not edited.
bool tDocIsGenericXML(const tcDocument* doc);

// The attribute the document windows index their entry lists by (may be null).
tcAttribute* tGetIndexBy();
// Stores the attribute and triggers Evt_ChangeIndexBy (null, attribute)
// when it differs from the current one.
void tChangeIndexBy(tcAttribute* attribute);

// The one command known is "export_entry.treexml" (exports the entry with
// the IO type "xml_tree_entry"); false for any other text or without a main window.
bool tDoCommand(const std::wstring& command);
// The tilde shorthand: every "~" in text stands for the headword of the
// entry that node lies in. Without such an entry the text comes back as it
// is. doc and flag change nothing (the export options' own switch decides
// whether a caller expands at all).
std::wstring tExpandTilde(tcDocument* doc, const std::wstring& text, const tcNode* node, bool flag);
// The script's result, empty without a main window, section window or preview.
std::wstring tExecJavascript(const std::wstring& script);

// The node (an entry) as plain text in the section's current style set,
// without IDs, with or without notes; exclude lists attributes left out.
// Empty for a node that is no entry or has no document.
std::wstring tEntryToFormattedText(tcLanguage* section, const tcNode* node,
                                   const std::vector<const tcAttribute*>* exclude, bool notes);

// Doubles every "&" (menus show "&&" as one ampersand).
std::wstring EscapeMenuString(const std::wstring& text);
