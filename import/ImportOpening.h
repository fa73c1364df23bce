#pragma once
// How importers behave when a document is opened through them: whether they
// show their options dialog, and whether the load read the whole source.
#include <string>

class tcIO;
class tcProperties;
class tiReporter;

// While one lives, importers take their remembered options without showing
// their options dialog (a document opened from the command line).
class tcRememberedImportOptions {
 public:
  tcRememberedImportOptions();
  ~tcRememberedImportOptions();
  tcRememberedImportOptions(const tcRememberedImportOptions&) = delete;
  tcRememberedImportOptions& operator=(const tcRememberedImportOptions&) = delete;
};
// While one lives, an importer made meanwhile asks for its options for the
// window whose open or merge makes it: reporter is that window's (its
// options dialog stands over the reporter's window, tReporterWindow). The
// innermost one counts.
class tcImportOptionsAsker {
 public:
  explicit tcImportOptionsAsker(tiReporter& reporter);
  ~tcImportOptionsAsker();
  tiReporter& Reporter() const { return m_Reporter; }

 private:
  tiReporter& m_Reporter;
  // One scope, one entry of the stack: never copied.
  tcImportOptionsAsker(const tcImportOptionsAsker&) = delete;
  tcImportOptionsAsker& operator=(const tcImportOptionsAsker&) = delete;
};
// The reporter of the innermost tcImportOptionsAsker; null while none lives.
tiReporter* tImportOptionsReporter();
// The preference (in an importer's option group) that shows the options
// dialog also under tcRememberedImportOptions.
extern const wchar_t* const kAskImportOptionsAlways;
// Whether an importer shows its options dialog for the group now: there is
// a dialog and a user to answer it, and no tcRememberedImportOptions lives
// or the group's kAskImportOptionsAlways preference is on.
bool tAskImportOptions(tcProperties* store, const std::wstring& group);

// An XML importer about to open a file in the window leaves the read of all
// of the file for its spelling until the window has shown the document
// (tcXMLImporter::ReadFileSpellingAfterShow); other IOs as they are.
void tReadFileSpellingAfterShow(tcIO* io);

// True when the IO's last load did not bring the whole source into the
// document (a fatal parse error, a cancelled or abandoned read, languages
// left out, elements or entries of the file that were not read): the
// document holds only part of it.
bool tIsIncompleteLoad(const tcIO* io);
// True when the IO's last load stopped before the end of the source (a
// fatal parse error, a cancelled or abandoned read); an incomplete load
// that did not stop read the source to its end and left parts of it out
// (an external entity not read, languages, elements or units not kept).
bool tLoadStoppedEarly(const tcIO* io);
// Asked by an importer before it writes over the file it loaded from, after
// an incomplete load: the user is asked (Yes/No, No by default, through the
// messages service; No whenever nobody can answer). On No the save error
// says why and false is returned; writing under another name needs no
// question.
bool tConfirmSaveOverIncompleteLoad(tcIO& io, const std::wstring& path);
