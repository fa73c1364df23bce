#pragma once
// Small shared document helpers: the document-kind tests for documents read
// from XML-family files, the entry-list index attribute, the named command
// for scripts, running a script in the preview, and menu-label escaping.
//
// Messages go through the services (common/Services.h); the main window
// and the section windows through the service below.
#include <string>
#include <vector>

#include "common/Services.h"

class tcDocument;
class tcEntry;
class tcAttribute;
class tcLanguage;
class tcNode;

// What these helpers need of the main window and the section windows (a
// service, common/Services.h). Its own bodies are what happens without
// windows: nothing is exported, no script runs and no entry list moves.
class tiDocumentWindows : public tiService {
 public:
  static constexpr const char* kServiceName = "document_windows";
  const char* ImplementationName() const override { return "unattended"; }
  // The main window's export by IO tag; false while there is no main window.
  virtual bool ExportByIOTag(const std::wstring&) { return false; }
  // Runs a script in the selected section window's preview; false when
  // there is no main window, section window or preview view.
  virtual bool ExecJavascript(const std::wstring&, std::wstring&) { return false; }
  // The open section windows that show the entry's section move the entry
  // to its sorted place (and select it quietly with the quiet flag).
  virtual void LemmaSignHasChanged(tcEntry*, const std::vector<tcEntry*>&, bool) {}
};

bool tDocIsTMX(const tcDocument* doc);
bool tDocIsXLIFF(const tcDocument* doc);
// XLIFF, TMX or generic XML: shown, but their entries are not edited.
bool tDocIsGenericXML(const tcDocument* doc);

// The attribute the document windows index their entry lists by (may be null).
tcAttribute* tGetIndexBy();
// Stores the attribute and triggers Evt_ChangeIndexBy (null, attribute)
// when it differs from the current one.
void tChangeIndexBy(tcAttribute* attribute);

// Runs a command of the command registry by its name ("edit.find"); true
// when its handler ran. "export_entry.treexml" exports the entry with the
// IO type "xml_tree_entry". False (and logged) for an unknown name, a
// command whose needs are not met now, one that needs arguments (fewer
// given than it takes: nothing runs), and without a main window.
bool tDoCommand(const std::wstring& command);
// Runs a command that takes arguments (a text command) with one, or with
// several in order.
bool tDoCommand(const std::wstring& command, const std::wstring& argument);
bool tDoCommand(const std::wstring& command, const std::vector<std::wstring>& arguments);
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
