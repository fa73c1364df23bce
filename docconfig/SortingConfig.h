#pragma once
// The sort methods of a document and their assignment to sections, as the
// sorting dialog edits them. Every change acts on the document at once: it
// marks the document dirty and sets its sort-methods-changed flag (a manual
// re-sort marks it dirty only). Re-sorting a section announces
// Evt_LemmasResorted.
//
// Questions and prompts go through the services (common/Services.h).
// Logic only (wxBase); the dialog is docconfig/ui/SortingConfig.h.
#include <string>

class tcDocument;
class tcLanguage;
class tcSortMethod;
class tiReporter;
class wxWindow;

// "(n) name": the method's place among the document's methods from 1 (0
// when it is not among them).
std::wstring tSortMethodLabel(const tcDocument* doc, const tcSortMethod* method);
// The section's name, "-" when it has none.
std::wstring tSortSectionName(const tcLanguage* section);
// The label of the section's method, "-" when it has none.
std::wstring tSortSectionMethodText(const tcDocument* doc, const tcLanguage* section);
// The plug-in's name and description ("?" and "" when not registered).
void tSortPluginTexts(const tcSortMethod* method, std::wstring& name, std::wstring& description);

struct tsSortSectionButtons {
  bool select = false, noSort = false, resort = false;
};
tsSortSectionButtons tGetSortSectionButtons(const tcDocument* doc, int section);
struct tsSortMethodButtons {
  bool add = false, load = false, rename = false, remove = false, configure = false, save = false;
};
tsSortMethodButtons tGetSortMethodButtons(const tcDocument* doc, int method);
// What the sorting dialog tells a user who may not change the sort methods.
std::wstring tSortMethodsReadOnlyText();

// Asks for a name (the plug-in's by default) and appends a method of the
// registry's plug-in at pluginRow. Null when cancelled.
tcSortMethod* tSortAddMethod(tcDocument* doc, int pluginRow, wxWindow* parent);
// Gives the section the method at methodRow and re-sorts it.
bool tSortAssignMethod(tcDocument* doc, int section, int methodRow);
// Refuses to delete the last method with a plug-in ("SORTMETHOD_NEED_ONE");
// asks; moves each section using the method to the first other method with
// a plug-in (re-sorted; none when there is no such method) and deletes it.
bool tSortDeleteMethod(tcDocument* doc, int methodRow, wxWindow* parent);
// Asks (with a user) and takes the section's method away; the entries keep
// their order.
bool tSortRemoveSectionMethod(tcDocument* doc, int section);
// Asks (with a user) and re-sorts the section.
bool tSortResortSection(tcDocument* doc, int section);
bool tSortRenameMethod(tcDocument* doc, int methodRow, wxWindow* parent);
// Runs the plug-in's configuration. Confirmed: the sections using the
// method are re-sorted and the method keeps the new configuration.
// Cancelled: the configuration before it is put back and nothing changes.
bool tSortConfigureMethod(tcDocument* doc, int methodRow);
// A ".zvsort" file read into a new last method; a failure is reported and
// gives null.
tcSortMethod* tSortLoadMethodFile(tcDocument* doc, const std::wstring& path, wxWindow* parent);
// Writes the method to a ".zvsort" file; a failure is reported. A file
// name that still holds the old file (another name of it, a hard link) is
// told to the reporter (the one of the document's window).
bool tSortSaveMethodFile(tcSortMethod* method, const std::wstring& path, wxWindow* parent, tiReporter& reporter);
// The file-type filter of the sort-method files.
std::wstring tSortFileFilter();
