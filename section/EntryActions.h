#pragma once
// Batch actions over a section window's entries: the command's scope
// grammar, the runner that visits the entries under a progress dialog, and
// the actions themselves (tags, snapshots, re-parsing, regular-expression
// replacement, parser-match actions, exports, tag-set files, moving entries
// to another section). Everything here runs without a window: the actions
// reach their window through tiActionWindow, and ask the user through the
// services. GUI thread only.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Services.h"
#include "fendcore/actions/NodeAction.h"
#include "fendcore/actions/View.h"

class tcDocument;
class tcEntry;
class tcIO;
class tcNode;
class tcProgress;
class tcProperties;
class tcSectionModel;
class tcSnapshots;

// What an action needs of the window whose entries it processes.
class tiActionWindow {
 public:
  virtual ~tiActionWindow();
  virtual tcDocument* GetDocument() const = 0;
  // The section node, or null when the window shows no section.
  virtual tcNode* GetActionSection() const = 0;
  virtual tcEntry* GetSelectedEntry() const = 0;
  virtual void Tag(tcEntry* entry) = 0;
  virtual void Untag(tcEntry* entry) = 0;
  // The window's snapshots (null for none); the window changes them.
  virtual const tcSnapshots* Snapshots() const = 0;
  virtual void ClearSnapshotOfEntry(tcEntry* entry) = 0;
  // The entry's preview HTML (UTF-8).
  virtual void GetEntryHTML(std::string& out, tcEntry* entry, bool bare) = 0;
  virtual void CreateSnapshotOfEntry(tcEntry* entry) = 0;
  virtual void RefreshPreview() = 0;
  virtual void RequestListRedraw() = 0;
  // The four entry sets, each in section order.
  virtual void GetEntriesAll(std::vector<tcEntry*>& out) const = 0;
  virtual void GetEntriesFiltered(std::vector<tcEntry*>& out) const = 0;
  virtual void GetEntriesTagged(std::vector<tcEntry*>& out) const = 0;
  virtual void GetEntriesSelected(std::vector<tcEntry*>& out) const = 0;
  // Rebuilds the entry tree (after parser actions). No default: a window
  // that forgot it would silently keep a stale tree.
  virtual void RecreateLemmaTree() = 0;
  // Drops a moved entry's rows, tag and recent-entry row (as a deletion).
  virtual void ForgetMovedEntry(tcEntry* entry) { (void)entry; }
};

// ---------------------------------------------------------------- scope

// "all", "filtered", "tagged", "selected"; any other word means all.
enum teActionScope { tScopeAll, tScopeFiltered, tScopeTagged, tScopeSelected };

struct tsActionCommand {
  std::wstring action;      // the first parameter, empty without any
  std::wstring kinds;       // the second parameter when there are two or more
  bool allSections = false;  // "allsections:" before the scope word
  teActionScope scope = tScopeAll;
  std::wstring scopeWord;   // the scope word proper
};

// Parses ApplyActionToEntries' parameters: the last one is the scope word
// ("all" without any), optionally "<windows>:<word>"; a single parameter is
// both action and scope word.
tsActionCommand tParseActionCommand(const std::vector<std::wstring>& params);
// The window's entries of a scope.
void tGetScopeEntries(const tiActionWindow& window, teActionScope scope, std::vector<tcEntry*>& out);
// How many entries the scope holds in the window of the model, as the
// entry list's menu tells them and greys a scope of none: the selected
// entry, the tagged entries of the section, the entries the list shows
// (each once, however many rows it has: about those the filter passes,
// which the run takes), all of the section's. None in a window of no
// section: a TMX, XLIFF or XML document's rows are its units or nodes,
// no entries, and the run finds none there either. any: stops at the
// first (1: it holds some), for a rule asked for every row of a menu.
size_t tScopeEntriesShown(const tcSectionModel& model, teActionScope scope, bool any = false);

// ---------------------------------------------------------------- runner

// Entries of a run over many that could not be loaded (deleted elsewhere
// since the list was read, a store that failed) are left out of it: the
// user is told, through the IO's reporter, in one warning, how many and
// which (the first 20 by name), so that a page or a file the run made does
// not look whole when it is not. leftOut: their names as the user may see
// them (tEntryNameForUser); unnamed: how many more went from memory before
// they could be named (a load learnt of their deletion elsewhere); nothing
// is told without any.
void tTellEntriesLeftOut(const tcIO* io, const std::vector<std::wstring>& leftOut, size_t unnamed = 0);

// Runs the action over the entries (empty slots skipped) with the hook
// order of tcActionEntries: pre-all, then per entry pre-entry, each pass
// (after loading the entry on demand), post-entry; post-all at the end of
// every run that started. Entries other than the protected one are
// processed with the document-load and node-removed events held back.
// With a document that keeps a bounded number of entries in memory, the
// changed entries are saved through io after every batch of newly changed
// entries of that size, and once more at the end. A save that fails, or
// leaves entries of its batch unstored (refused, held elsewhere), stops the
// run there: what it left stays in the document, unsaved, and the user is
// told through the IO's reporter (the save's reasons, or which entries were
// left; tSaveAsTheRunGoes, common/DocumentHelpers.h); the save at the end
// is told likewise. Cancelling the progress
// ends the loop before the next entry; the entries done keep their
// changes. Time stamps are left alone for the run. Once the entries are
// done the document is marked changed and the windows are told of the
// entries the action changed or added and of those a script marked changed
// (tEntriesHaveChanged): the lists, trees and panes show them. progress
// null: a progress dialog; io null: the application's current IO.
void tDoStuff_Generic(tcDocument* doc, const std::vector<tcEntry*>& entries, tcActionEntries* action,
                      tcEntry* protectedEntry, tcProgress* progress = nullptr, tcIO* io = nullptr);
// The progress text: "<name>: <done>/<total>", the rate once a second has
// passed, and the entry's headword in brackets.
std::wstring tActionProgressText(const std::wstring& name, int done, int total, double elapsedMs,
                                 const std::wstring& headword);

// ---------------------------------------------------------------- actions

// Own actions over one window (not owned).
class tcActionEntriesOnWindow : public tcActionEntries {
 public:
  explicit tcActionEntriesOnWindow(tiActionWindow* window) : m_pWindow(window) {}

 protected:
  tiActionWindow* m_pWindow;
};

class tcActionEntriesTag : public tcActionEntriesOnWindow {
 public:
  using tcActionEntriesOnWindow::tcActionEntriesOnWindow;
  void DoStuffToEntry(tcDocument* doc, tcEntry* entry, unsigned pass) override;
};
class tcActionEntriesUntag : public tcActionEntriesOnWindow {
 public:
  using tcActionEntriesOnWindow::tcActionEntriesOnWindow;
  void DoStuffToEntry(tcDocument* doc, tcEntry* entry, unsigned pass) override;
};
class tcActionEntriesCreateSnapshot : public tcActionEntriesOnWindow {
 public:
  using tcActionEntriesOnWindow::tcActionEntriesOnWindow;
  void DoStuffToEntry(tcDocument* doc, tcEntry* entry, unsigned pass) override;
};
class tcActionEntriesClearSnapshot : public tcActionEntriesOnWindow {
 public:
  using tcActionEntriesOnWindow::tcActionEntriesOnWindow;
  void DoStuffToEntry(tcDocument* doc, tcEntry* entry, unsigned pass) override;
};
// Tags the entries whose text differs from their snapshot's.
class tcEntryListActionTagHaveDifferencesTxt : public tcActionEntriesOnWindow {
 public:
  using tcActionEntriesOnWindow::tcActionEntriesOnWindow;
  void DoStuffToEntry(tcDocument* doc, tcEntry* entry, unsigned pass) override;
};

// Writes the entry's XML back through the parser. An entry whose new XML
// holds errors keeps its content; such entries are named in the log and in
// one warning at the end.
class tcActionEntriesReparseXML : public tcActionEntries {
 public:
  bool InitialConfigure(tcDocument* doc, tcProperties* prefs) override;
  void DoStuffToEntry(tcDocument* doc, tcEntry* entry, unsigned pass) override;
  void DoStuffPostAll(tcDocument* doc) override;
  std::vector<std::wstring> m_aRefused;  // headwords of entries left alone

 protected:
  // Replaces the entry's content by xml when it parses without errors;
  // false (nothing changed) otherwise.
  bool ReplaceContent(tcDocument* doc, tcEntry* entry, const std::wstring& xml);
};

// Replaces every match of a pattern in the entry's XML. An empty pattern
// refuses the run; an entry left unchanged is neither parsed nor marked.
class tcActionEntriesXMLRegexReplace : public tcActionEntriesReparseXML {
 public:
  bool InitialConfigure(tcDocument* doc, tcProperties* prefs) override;
  void DoStuffToEntry(tcDocument* doc, tcEntry* entry, unsigned pass) override;
  std::wstring m_sPattern;
  std::wstring m_sReplacement;
};

// Applies the active parser filter's actions to each entry.
class tcActionEntriesParserApplyActions : public tcActionEntries {
 public:
  bool InitialConfigure(tcDocument* doc, tcProperties* prefs) override;
  void DoStuffToEntry(tcDocument* doc, tcEntry* entry, unsigned pass) override;
};

// One record per entry into a file: plain text (one line), preview HTML or
// XML, with the entry ID and a TAB in front when asked. The records are
// kept in memory and the file written whole at the end through the atomic
// write: a file replaced stays as it was until then, and after a write
// that fails (told in an error message).
class tcEntryListActionExport : public tcActionEntries {
 public:
  enum { kText = 0, kHTML = 1, kXML = 3 };
  tcEntryListActionExport(tiActionWindow* window, int mode, bool outputEntryID);
  ~tcEntryListActionExport() override;
  std::wstring GetActionName() override { return L"Export"; }
  // Asks for the file (a save dialog that confirms overwriting).
  bool InitialConfigure(tcDocument* doc, tcProperties* prefs) override;
  void DoStuffToEntry(tcDocument* doc, tcEntry* entry, unsigned pass) override;
  void DoStuffPostAll(tcDocument* doc) override;
  // Starts the records for path; false for an empty path.
  bool Create(const std::wstring& path);
  bool IsOpen() const { return m_bOpen; }

  tiActionWindow* m_pSectionBadDep;
  bool m_bOpen = false;
  std::string m_sOut;  // the records so far
  int m_nMode;
  bool m_bOutputEntryID;
  bool m_bPlainText = true;
  std::wstring m_sFileName;
};

// The one-line plain text of an entry for text exports, without the fields
// the user at work may not see.
std::wstring tEntryExportLine(tcDocument* doc, tcEntry* entry);

// Passes each entry to every sub-action (owned), in list order.
class tcActionEntriesBatch : public tcActionEntries {
 public:
  ~tcActionEntriesBatch() override;
  std::wstring GetActionName() override { return L"Batch"; }
  void DoStuffToEntry(tcDocument* doc, tcEntry* entry, unsigned pass) override;
  void TakeChanges(std::vector<tcEntry*>& changed, std::vector<tcEntry*>& added) override;
  void DoStuffPostAll(tcDocument* doc) override;
  void Stop() override;
  std::vector<tcActionEntries*> m_aActions;
};

// An instant full snapshot: a new dated folder under the documents
// folder's "Snapshots" with "HistoryMetadata.txt" and the requested exports.
class tcEntryListActionExportInsta : public tcActionEntriesBatch {
 public:
  explicit tcEntryListActionExportInsta(tiActionWindow* window) : m_pWindow(window) {}
  std::wstring GetActionName() override { return L"ExportInsta"; }
  bool InitialConfigure(tcDocument* doc, tcProperties* prefs) override;
  // Sets the kinds from a comma-separated list ("xml", "text", "html").
  void SetKinds(const std::wstring& list);
  // A run cancelled part way writes none of the exports, and the new
  // folder goes again with the description written into it.
  void DoStuffPostAll(tcDocument* doc) override;

  tiActionWindow* m_pWindow;
  bool m_bText = true;
  bool m_bHTML = true;
  bool m_bXML = false;
  // The folder written (empty until configured).
  std::wstring m_sFolder;
  // Where the "Snapshots" folder goes; empty: the documents folder.
  std::wstring m_sBaseFolder;
};

// The folder name of an instant snapshot: "<date> <time>" and the label,
// made a valid file name; the caller makes it unique.
std::wstring tInstaSnapshotFolderName(const std::wstring& dateTime, const std::wstring& label);

// Writes the IDs of the entries, one a line, to the chosen file, whole at
// the end through the atomic write (a failure is told).
class tcActionEntriesSaveTagset : public tcActionEntries {
 public:
  bool InitialConfigure(tcDocument* doc, tcProperties* prefs) override;
  void DoStuffToEntry(tcDocument* doc, tcEntry* entry, unsigned pass) override;
  void DoStuffPostAll(tcDocument* doc) override;
  std::wstring m_sFileName;
  std::string m_sOut;
};

// Writes text to path through the atomic write; a failure is told in an
// error message naming what could not be saved, through the reporter of
// doc's IO (tReporterOf: the window's that holds it).
bool tWriteEntryActionFile(const tcDocument* doc, const std::wstring& path, const std::string& text,
                           const std::wstring& what);
// Tells the same way that what a cancelled run was to write to path was
// not written (the file there, if any, as it was).
void tTellEntryActionFileNotWritten(const tcDocument* doc, const std::wstring& path, const std::wstring& what);

// What the actions need of the windows: a service (common/Services.h),
// installed by the composition root. Its own bodies are the answers without
// windows: no settings page, no form.
class tiEntryActionWindows : public tiService {
 public:
  static constexpr const char* kServiceName = "entry_action_windows";
  const char* ImplementationName() const override { return "unattended"; }
  // The export settings page of instant snapshots, modal.
  virtual void ExportSettings() {}
  // The form through which an action asks for texts, titled; null without
  // one.
  virtual std::unique_ptr<tcView> MakeTextInputView(const std::wstring& title);
};

// Makes the action of an action word for the window; null for an unknown
// word (and for MoveToSection, which has none).
std::unique_ptr<tcActionEntries> tMakeEntryAction(const tsActionCommand& command, tiActionWindow* window);

// Moves the entries into the section (skipping those already there and
// those the document refuses to let change); returns how many moved.
int tMoveEntriesToSection(tcDocument* doc, const std::vector<tcEntry*>& entries, tcNode* target,
                          const std::function<void(tcEntry*)>& beforeMove);
// The section chooser: the only section, else the user's pick; null when
// cancelled or without a user.
tcNode* tChooseSection(tcDocument* doc);

// Whether the action writes the entries it runs over out to a file (the
// export actions: "ExportSnapshots", "ExportSnapshotsHTML",
// "ExportInstaSnapshots", ...): such a run takes the right to export.
bool tActionWritesEntriesOut(const std::wstring& action);

// Whether the action rewrites or moves the entries it runs over
// ("MoveToSection", "ReparseXML", "XMLRegexReplace", "XMLtoXMLMultipass",
// "ParserApplyActions"): such a run takes the right to edit the entries.
bool tActionChangesEntries(const std::wstring& action);

// A row of the entry list's apply-action submenus: the action and its
// second parameter ("": none), the catalogue key of the row's label and its
// menu picture (null: none). The row of no action opens the instant
// snapshots' settings.
struct tsEntryActionRow {
  const wchar_t* action;
  const wchar_t* kinds;
  const char* labelKey;
  const wchar_t* icon;
};
// The rows, in the menu's order.
const std::vector<tsEntryActionRow>& tEntryActionRows();
// A counted scope of those submenus: the catalogue key of its label (its
// count filled in) and its scope word, in the menu's order.
struct tsEntryActionScopeRow {
  const char* labelKey;
  const wchar_t* word;
};
const std::vector<tsEntryActionScopeRow>& tEntryActionScopeRows();
// The action as its user reads it named: the label of its row (of the
// kinds given where its rows differ by them), else the name itself, as a
// script gave it.
std::wstring tActionDisplayName(const std::wstring& action, const std::wstring& kinds);

// ApplyActionToEntries over the windows (this one, or every section window
// for "allsections:"): false when the multi-pass label prompt was
// cancelled, and when the action was refused (told why) in every window it
// was to run in, so that nothing ran.
bool tApplyActionToEntries(const std::vector<std::wstring>& params, tiActionWindow* self,
                           const std::vector<tiActionWindow*>& allWindows);
