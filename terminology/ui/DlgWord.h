#pragma once
// The word-processor integration window: a small always-on-top frame that
// follows the word at the word processor's caret (terminology/
// WordIntegration.h) and shows what the open document holds for it. Its
// page's links are its commands; what they do to the main window and the
// document windows goes through the word window links service. GUI thread
// only.
//
// The page's links are the declared commands of the page "word_integration"
// (word_integration.edit_entry, ...), run on the window through the
// registry; the pseudo-toolbar's DOCOMMAND/<name> runs the window's command
// of that name (word_integration.search_f6, ...). A link of no word of the
// page is a section link, handed to the document window of its section.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/timer.h>

#include "common/CommandRegistry.h"
#include "common/Services.h"
#include "terminology/WordIntegration.h"

class CHtmlProvider;

// What the window's links need of the main window and the document windows:
// a service (common/Services.h), installed by the composition root. Its own
// bodies are the answers without those windows: nothing happens and no
// link is taken.
class tiWordWindowLinks : public tiService {
 public:
  static constexpr const char* kServiceName = "word_window_links";
  const char* ImplementationName() const override { return "unattended"; }
  // "Close": the integration's toggle of mainFrame, posted (its window
  // closes itself).
  virtual void CloseIntegration(wxWindow* mainFrame) {}
  // "EDIT:<id>" and "ADD", in the selected document window of the main
  // window the integration window belongs to (mainFrame).
  virtual void EditEntry(wxWindow* mainFrame, uint32_t entryID) {}
  virtual void AddNew(wxWindow* mainFrame, const std::wstring& word) {}
  // The F3 and F6 searches of the word in that selected document window,
  // and the multi-document search of mainFrame.
  virtual void SearchF3(wxWindow* mainFrame, const std::wstring& word) {}
  virtual void SearchF6(wxWindow* mainFrame, const std::wstring& word) {}
  virtual void MultiDocumentSearch(wxWindow* mainFrame) {}
  // The text-commands popup for a text on a window; the chosen command runs
  // for mainFrame.
  virtual void TextCommands(wxWindow* mainFrame, wxWindow* on, const std::wstring& text) {}
  // A section link: the document window of section S of mainFrame's
  // document gets the link (and first "plov://L:<entry>" when there is an
  // entry); 1 when it took it.
  virtual int SectionLink(wxWindow* mainFrame, int section, uint32_t entryID, const std::wstring& link) { return 0; }
  // The matches' text-commands links ("TEXT_COMMAND_MENU/<n>") of the word
  // window of mainFrame, whose document a new entry goes into; true when
  // the link was one.
  virtual bool MultiDocLink(wxWindow* mainFrame, const std::wstring& shortLink, const std::vector<tsWordMatch>& matches) {
    return false;
  }
};

// The page name of the window's link commands.
constexpr const char* kWordIntegrationPage = "word_integration";

class CDlgWord : public wxFrame, public tiCommandTarget {
 public:
  // The window searches the document openDocument names at each lookup (the
  // open one; null: none) and reads the source it is given (tests give a
  // fake one); none: the word processor's automation.
  CDlgWord(wxWindow* mainFrame, std::function<tcDocument*()> openDocument,
           std::unique_ptr<tiWordSource> source = nullptr);
  ~CDlgWord() override;

  void Start();
  void Stop();
  // Stops polling at once; the window goes at the next idle time.
  bool Destroy() override;
  // One timer tick (the timer calls it every 200 ms).
  void DoTick();
  // Part of no document window: its commands act on the main window's
  // selected one.
  tiCommandTarget* OwningWindow() override { return nullptr; }
  // The pane's link handler; true when handled.
  bool OnLink(const std::wstring& address);
  // Runs the pseudo-toolbar's command of the name ("F6", "MDM", ...) on the
  // window through the registry; false for no such name.
  bool DoPseudoToolbarCommand(const std::wstring& command);
  // What the link commands do (their handlers call them).
  void EditEntry(uint32_t entryID);
  void AddNew();
  void CloseIntegration();
  void ShowMainWindow();
  void SearchF6();
  void SearchF3();
  void MultiDocumentSearch();
  // The text-commands popup of the spreadsheet value, of the last word, and
  // of result string r (false when there is none of that index).
  void SpreadsheetValueCommands();
  void WordCommands();
  bool ResultStringCommands(size_t r);
  // "inserttext" with a parameter inserts it into the word processor; false
  // when it was not inserted (the source's GetProblem says why).
  bool GenericCommandTest(const std::string& command, const std::vector<std::wstring>& parameters);

  tcWordLookup& GetLookup() { return m_Lookup; }
  tiWordSource* GetSource() const { return m_pSource.get(); }
  CHtmlProvider* GetPane() const { return m_pPane; }
  wxWindow* GetDragHandle() const { return m_pHandle; }

  // The settings group of the window's position and size.
  static const wchar_t* const kWindowGroup;  // "/MSWordIntegration/Window"

 private:
  void SavePlacement();
  void OnSize(wxSizeEvent& e);
  void OnHandleDown(wxMouseEvent& e);
  void OnHandleUp(wxMouseEvent& e);
  void OnHandleMove(wxMouseEvent& e);

  wxWindow* m_pMainFrame;
  std::unique_ptr<tiWordSource> m_pSource;
  tcWordLookup m_Lookup;
  CHtmlProvider* m_pPane = nullptr;
  wxFrame* m_pHandle = nullptr;
  wxTimer m_Timer;
  int m_nPopupDepth = 0;
  wxPoint m_DragFrom;
};
