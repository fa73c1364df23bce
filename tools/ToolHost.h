#pragma once
// What the tools need of the main window and the application core, which
// sit above them: the selected document window and its section, tags and
// refreshes of section windows, the rebuilding of windows after the
// sections changed, the user's privileges and the form dialog of the tools.
// The main window installs its implementation (tSetToolHost) before it
// registers the tools and takes it back when it goes. Without one, the first
// call logs "Service not installed: tool host" and raises a soft assertion;
// the stand-in then answers that there is no main window, no privilege and
// a cancelled form. GUI thread only.
#include <string>
#include <vector>

class tcDocument;
class tiReporter;
class tcEntry;
class tcNode;

// One field of a tool's form: a one-line text field, or a check box whose
// value is "1" or "0".
struct tsToolFormField {
  std::wstring label;
  std::wstring value;
  bool checkbox = false;
  bool multiLine = false;  // a text field of several lines
};
// A form: title, prompt, the fields in order, an optional help page and
// window icon (full paths).
struct tsToolForm {
  std::wstring title;
  std::wstring prompt;
  std::wstring helpPage;
  std::wstring iconPath;
  std::vector<tsToolFormField> fields;
};

// The selected document window as the tools see it.
struct tsToolWindow {
  void* window = nullptr;        // null: none selected
  tcDocument* doc = nullptr;     // the document it shows
  tcNode* node = nullptr;        // its section node (or root of a generic XML document)
  bool isSection = false;        // the node is a section node
  tcEntry* currentEntry = nullptr;
};

class tiToolHost {
 public:
  virtual ~tiToolHost();
  virtual bool HasMainWindow() = 0;
  // The window the running tool acts on (the one that chose it, else the
  // main window's selected one) when it shows doc; none when it shows
  // another document (a script's document of its own has no window). A
  // null doc: the window whatever it shows (the reporter's choice only).
  virtual tsToolWindow SelectedWindow(const tcDocument* doc) = 0;
  // That window's section; without one the first section of doc when the
  // main window shows doc; null otherwise.
  virtual tcNode* SelectedSection(const tcDocument* doc) = 0;
  // The open section window that shows the node (null when none).
  virtual void* SectionWindowOf(tcNode* node) = 0;
  // Makes the window of that section index of doc the selected one (its
  // tab); nothing when the main window's windows do not show doc.
  virtual void SelectSectionWindow(const tcDocument* doc, int section) = 0;
  // Tags the entry in the window; after tagging, the window rebuilds its
  // preview and redraws its list at idle time.
  virtual void TagEntry(void* window, tcEntry* entry) = 0;
  virtual void RefreshTaggedWindow(void* window) = 0;
  // Leaves the expanded view of a section window.
  virtual void EnsureNotInExpandedView() = 0;
  // Rebuilds the section windows and tabs after sections of doc were added
  // or removed. Each of these leaves the windows alone when they do not
  // show doc (a script's document of its own).
  virtual void SectionsChanged(const tcDocument* doc) = 0;
  // Two sections of doc changed places: their document windows (list
  // entries and layout) follow and the tab titles are refreshed.
  virtual void SwapSectionWindows(const tcDocument* doc, int a, int b) = 0;
  virtual void UpdateTabTitles(const tcDocument* doc) = 0;
  virtual void RefreshAllPreviews() = 0;
  virtual bool UserHasPrivilege(int privilege, const tcDocument* doc) = 0;
  virtual bool CanEditEntries(const tcDocument* doc) = 0;
  // Asks for the form's values; true when confirmed (values then hold the
  // answers). Without user interaction nothing is shown and the values stay
  // as given (confirmed).
  virtual bool AskForm(tsToolForm& form) = 0;
  // The folder the tools write their reports to (the application's default
  // documents folder); the user's documents folder unless a host says so.
  virtual std::wstring DocumentsFolder();
  // Rebuilds the windows, tabs, menus and title after the document's
  // content changed wholesale (an import).
  virtual void DocumentChanged(tcDocument* doc) = 0;
  // Files to open, several at once; empty when cancelled. wildcard as
  // "*.json".
  virtual std::vector<std::wstring> AskFiles(const std::wstring& wildcard, const std::wstring& prompt) = 0;
  // Opens a document file as the current document (the main window's
  // open); the document, or null when it did not open.
  virtual tcDocument* OpenDocument(const std::wstring& path) = 0;
  // Closes the current document (its dirty flag cleared first by callers
  // that must not be asked to save).
  virtual void CloseCurrentDocument() = 0;
  // Lets pending events and idle handlers run for about ms milliseconds.
  virtual void ProcessPendingEvents(int ms) = 0;
  // The reporter of the tools' messages, questions and progress: unless a
  // host says otherwise, the one of the selected window's document (its
  // IO's, as its owner handed it in; without one, the windows',
  // common/Reporters.h tReporterOf); the stand-in's reports to the log and
  // answers unattended.
  virtual tiReporter& Reporter();
};

tiToolHost& tToolHost();
// Null takes the host back.
void tSetToolHost(tiToolHost* host);
