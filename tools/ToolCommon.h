#pragma once
// What the tools share: their settings tables and forms, the entries a run
// works on, the document lock around each change and the report of a
// changed entry.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/Modify.h"
#include "fendcore/io/Reporter.h"
#include "tools/ToolHost.h"

class wxDateTime;
class tcAttribute;
class tcDocument;
class tcElement;
class tcEntry;
class tcLanguage;
class tcNode;
class tcToolWarnings;
class tcReadWriteLock;

// How a setting is asked for.
enum teToolField {
  kToolFieldText = 0,   // a text field holding the value
  kToolFieldCheck,      // a check box (an on/off setting)
  kToolFieldFlagText,   // an on/off setting typed as "1" or "0"
};

// One setting of a tool: stored under the tool's group with its key;
// type 0 on/off, 2 text (the store's types). The form's label beside it is
// the catalogue's text of tToolSettingLabelKey.
struct tsToolSetting {
  const wchar_t* key;
  int type;
  const wchar_t* def;
  const wchar_t* description;
  teToolField field;
};
// The catalogue key of the label a setting of the group has in its tool's
// form: "PREFLABEL_" with the group and key as its description's key has
// them ("/CopyField", "Element" make "PREFLABEL_COPYFIELD_ELEMENT").
std::string tToolSettingLabelKey(const std::wstring& group, const tsToolSetting& setting);

// Declares every setting of the table in the preference store (a stored
// value is kept) and reads them: texts as stored, on/off settings as "1" or
// "0".
std::vector<std::wstring> tReadToolSettings(const std::wstring& group, const std::vector<tsToolSetting>& table);
// Writes every value back: texts as they are, on/off settings as on when
// the value is true by tStrIsTrueHelper.
void tWriteToolSettings(const std::wstring& group, const std::vector<tsToolSetting>& table,
                        const std::vector<std::wstring>& values);
// The form of a group's table with the values as initial values, each
// field labelled in the interface's language.
tsToolForm tMakeToolForm(const std::wstring& title, const std::wstring& prompt, const std::wstring& group,
                         const std::vector<tsToolSetting>& table, const std::vector<std::wstring>& values);
// Asks the form through the host; on confirmation the answers go to values.
bool tAskToolForm(tsToolForm& form, std::vector<std::wstring>& values);
// Logs one "'value' (label)" line per field.
void tLogToolFields(const tsToolForm& form, const std::vector<std::wstring>& values);

bool tToolNoUserInteraction();
// Only with user interaction: a Yes/No question (No the default); true for
// Yes. Without user interaction true at once (there is nobody to ask).
bool tToolConfirm(const std::wstring& text, const char* titleKey);
// The translation of a catalogue key.
std::wstring tToolTr(const char* key);
// Tells the user something, titled "Info".
void tToolInfo(const std::wstring& text);
// The reporter the tools tell and ask the user through (the host's).
tiReporter& tToolReporter();
// A message of that severity under the caption of the key ("MESSAGETITLE_
// WARNING"; none: the program's name).
void tToolMessage(teReportSeverity severity, const std::wstring& text, const char* captionKey = nullptr);
// A busy notice (the reporter's progress of that style) while it lives.
std::unique_ptr<tcProgress> tToolBusy(const std::wstring& text = std::wstring());

// The warnings of one run of a tool about what it could not do (a file it
// could not place, a node it skipped): each is logged as it is raised and
// the user is told them in one warning message when the run ends, the
// first kToolWarningsShown of them and how many more, not in a window per
// warning.
class tcToolWarnings {
 public:
  static constexpr size_t kToolWarningsShown = 20;
  tcToolWarnings() = default;
  ~tcToolWarnings();
  tcToolWarnings(const tcToolWarnings&) = delete;
  tcToolWarnings& operator=(const tcToolWarnings&) = delete;
  void Add(const std::wstring& text);
  // A text told before the others, however many they are (a run's summary
  // of what it left undone).
  void AddFirst(const std::wstring& text);
  const std::vector<std::wstring>& Texts() const { return m_aTexts; }
  // The message the user is told ("" without warnings).
  std::wstring Message() const;

 private:
  std::vector<std::wstring> m_aTexts;
};

// The entries of the sections, in section and document order; with
// useFilters only those that pass their section's current filter ("Using
// filter." is logged for each filtered section).
std::vector<tcEntry*> tCollectToolEntries(tcDocument* doc, const std::vector<tcLanguage*>& sections, bool useFilters);
// Every section of the document, or only the selected one when
// currentOnly and the main window exists (every section when it has none).
std::vector<tcLanguage*> tToolSections(tcDocument* doc, bool currentOnly);

// Held around one change of the document: the background-processing lock
// and the document's write lock.
class tcToolEditLock {
 public:
  explicit tcToolEditLock(tcDocument* doc);
  ~tcToolEditLock();
  tcToolEditLock(const tcToolEditLock&) = delete;
  tcToolEditLock& operator=(const tcToolEditLock&) = delete;

 private:
  struct tsImpl;
  std::unique_ptr<tsImpl> m;
};

// Asks to modify the node's entry; false when refused or when the entry
// changed meanwhile (changedStatus then non-zero, when given). Where it is
// refused, the run's warnings (left, when given) get the entry's name and
// why it was left: who holds it, the user account's rights, or that it
// changed elsewhere and was read again.
bool tToolRequestModify(tcNode* node, tcToolWarnings* left, int* changedStatus = nullptr);
// Whether the field rights of the user at work let a tool change the
// field attr of node (a field he may see but not edit, or may not see, the
// attributes pane shows read-only or not at all, and no tool changes it
// either). When not, the field is to be left as it is and the run's
// warnings (left, when given) name its entry and the field.
bool tToolMayChangeField(const tcNode* node, const tcAttribute* attr, tcToolWarnings* left);
// For a tool whose run writes one field of one element type: what the
// user is told when he may not edit it and the run changes nothing; empty
// when he may.
std::wstring tToolFieldRunRefusal(const tcDocument* doc, const tcElement* element, const tcAttribute* attr);
// The same for markup a tool parses as node's content from firstChild on
// (a rule's replacement, a re-parsed text): false where it would change,
// add or remove a value of such a field (tMarkupChangesLockedField); the
// node is then to be left as it is, and the run's warnings say why.
bool tToolMarkupKeepsLockedFields(tcDocument* doc, const tcNode* node, int firstChild, const std::wstring& markup,
                                  tcToolWarnings* left);
// After a change of node: the node is reported modified, its entry marked
// changed, the document dirty, and Evt_EntryChanged raised for the entry.
// A concept's headword kept as its first term (before: the entry's, read
// once the change was granted and before it was made) follows the first
// term the change left, as a text edit's does.
void tToolEntryChanged(tcDocument* doc, tcNode* node, const tsConceptHeadword& before);

// ---- Reports

// The clock of report names; tests set their own (null: the local time).
void tSetToolClock(wxDateTime (*clock)());
// "2024-05-17 14-03-59": the local date and time of the tool clock, ISO
// date, a blank and ISO time with every ":" made "-".
std::wstring tToolReportStamp();
// A UTF-8 report of a tool's run, gathered in memory as the run goes and
// put on disk whole when closed, through the atomic write: a new file in
// the host's documents folder (made when missing); when the name is taken
// (a report of the same second), "<name> (2).txt" and so on; when that
// folder can't take it, a new file of the name in the temporary folder
// instead. No file is replaced, and no cut report is left on disk.
class tcToolReport {
 public:
  explicit tcToolReport(const std::wstring& name) : m_sName(name) {}
  tcToolReport(const tcToolReport&) = delete;
  tcToolReport& operator=(const tcToolReport&) = delete;
  void Write(const std::wstring& text);
  // Writes the report and, only with user interaction, opens it with the
  // desktop's program for it. When neither folder takes it the user is told
  // why, and false. Once only.
  bool Close();
  // The file written ("" before Close, or when none was).
  const std::wstring& Path() const { return m_sPath; }

 private:
  std::wstring m_sName, m_sPath;
  std::string m_sText;
  bool m_bClosed = false;
};
// Writes wide text to a report (nothing without a report).
inline void tToolReportWrite(tcToolReport* report, const std::wstring& text) {
  if (report) report->Write(text);
}
