#pragma once
// The "TmpWasFrm", "Launch", "websearch" and "multidoc" command interfaces,
// the corpus tool's command queue and its launchers. A known method answers
// true whatever it did; an unknown one false. Each method reads a parameter
// only when the call carries it. Window effects go through the launch
// service. GUI thread only.
#include <string>
#include <vector>

#include "common/Services.h"
#include "fendcore/registry/Interface.h"

class CZVWindowBase;
class tcDocument;
class tcLanguage;

typedef std::vector<std::wstring> tsParams;

// What the interfaces need of the windows and of the system: a service of
// one subsystem (common/Services.h). Its own bodies are the answers without
// windows: nothing opens or happens, no document is listed, no program and
// no linked-mode server starts.
class tiLaunchWindows : public tiService {
 public:
  static constexpr const char* kServiceName = "launch_windows";
  const char* ImplementationName() const override { return "unattended"; }
  // The multi-document window, the word processor's commands and the
  // sections' editor are those of the main window the command runs for
  // (the editor over the one that holds its document).
  virtual void OpenMultiDocumentManager() {}
  // Only when the window exists.
  virtual void MultiDocSearch(const tsParams&) {}
  virtual void MultiDocShowAll() {}
  // The multi-document tool's documents, by path; adding the entries of one
  // of them to the document into.
  virtual std::vector<std::wstring> MultiDocPaths() { return {}; }
  // Into the section handed in (the window's the command ran on) when it
  // is one of the document's, else its first.
  virtual void AutoAddFromDocument(tcDocument* into, tcLanguage* section, const std::wstring& path) {}
  // The sections' editor of the document (null: none, nothing shows).
  virtual void EditSections(tcDocument* doc) {}
  virtual void WordCommand(const std::wstring& command, const tsParams&) {}
  // No spreadsheet program: nothing.
  virtual void ExcelInsertText(const std::wstring&) {}
  // A new entry of the headword in the section window (one of a section
  // window, as the command's context names it; null: the selected one of
  // the main window the command runs for).
  virtual void SectionNewEntry(CZVWindowBase* window, const std::wstring& headword) {}
  // Loads the tagged entries of the section window (one of a section
  // window, as the command's context names it; null: the selected one).
  virtual void SectionLoadTagged(CZVWindowBase* window) {}
  // The searches of the text (the search page's, the corpus's) in the
  // section window (null: the selected one of the main window the command
  // runs for).
  virtual void SearchF3(CZVWindowBase* window, const std::wstring&) {}
  virtual void SearchF6(CZVWindowBase* window, const std::wstring&) {}
  virtual void CharacterInfo(const std::wstring&) {}
  virtual void WebSearch(const std::wstring& text, const std::wstring& engine) {}
  // The corpus tool's program path ("" when not installed), and starting a
  // program with its arguments, each passed as it stands (no shell).
  virtual std::wstring FindCorpusToolPath() { return std::wstring(); }
  virtual bool StartProgram(const std::wstring& path, const std::vector<std::wstring>& args) { return false; }
  // Starts the linked-mode server; true when it runs afterwards.
  virtual bool StartLinkedServer() { return false; }
};


extern const wchar_t* const kCorpusToolMissingMessage;
// Starts the corpus tool, or explains where to get it; false when not started.
bool tLaunch_Sarvio();
// Starts the linked-mode server and the corpus tool with "--linked 127.0.0.1"
// and "--linked-secret-file <path>" (see network/LinkedMode.h).
bool tLaunch_SarvioLinked();

// The confirmation text for adding from the given documents (at most 30 listed).
std::wstring tAutoAddSelectedPrompt(const tsParams& paths);

// The text commands (the word a menu row or a script names goes to the
// multi-document search, the F3 and F6 searches, the linked corpus tool,
// the character helper, a web search, the word processor, the spreadsheet,
// a new entry or the clipboard, or a site's page for it opens): commands
// that take their text (the website command, "text.website" of
// terminology/TextCommands.h: the page's address) as argument, registered
// with the registry by the composition root. Without a text they do
// nothing. The
// named interfaces "TmpWasFrm", "websearch", "Launch", "multidoc" and
// "Clipboard" keep their method names for scripts: each method is one of
// these commands'. With them the popup's "Cancel" row (kCancelMenuCommand),
// which does nothing, and the commands of the multi-document window, the
// sections' editor, the word processor, the linked corpus tool and the
// corpus tool.
class tcCommandRegistry;
extern const char* const kCancelMenuCommand;  // "menu.cancel"
void tRegisterTextCommands(tcCommandRegistry& commands);
