#pragma once
// The corpus page of a document window: a query box, automatic search of
// the selected entry, sampling, pause and resume with a progress gauge, the
// results grid, the configuration dialog and the word list. Ctrl+F7 adds
// the selected results to the selected entry as usage examples; Ctrl+C
// copies them.
#include <wx/panel.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fendcore/misc/Signal.h"

class tcCorpus;
class tcCorpusSearch;
class CCorpusResultsTable;
class CTextCtrl;
class tcDocument;
class tcNode;
class wxButton;
class wxCheckBox;
class wxGauge;
class wxGrid;
class wxGridEvent;
class wxSpinCtrl;
class wxSpinEvent;

// The window's commands the page's keys give: they copy the selected rows
// and add their sentences as examples, and declare their keys themselves.
inline constexpr const char* kCorpusCopyCommand = "section.corpus.copy";
inline constexpr const char* kCorpusAddExamplesCommand = "section.corpus.add_examples";

class CDlgCorpSearch : public wxPanel {
 public:
  // What the page asks of the document window it sits in.
  class tiOwner {
   public:
    virtual ~tiOwner() = default;
    // Adds the example with its source to the window's selected entry; the
    // new node, or null when none was added.
    virtual tcNode* AddExample(const std::wstring& example, const std::wstring& source) = 0;
    virtual void SelectNode(tcNode* node) = 0;
    // Runs the window's named command on the window through the registry,
    // as the user's choice (the page's buttons: "section.corpus.search",
    // "section.corpus.configure", "section.corpus.options",
    // "section.corpus.pause", "section.corpus.save_wordlist"); whether its
    // rule lets it run there now (the button's state). Without a window
    // the buttons run nothing.
    virtual void RunCommand(const char*) {}
    virtual bool CommandEnabled(const char*) const { return false; }
  };

  // The page keeps owner (null: examples go nowhere).
  CDlgCorpSearch(tcCorpus* corpus, wxWindow* parent, tcDocument* doc, std::unique_ptr<tiOwner> owner);
  ~CDlgCorpSearch() override;

  void Init();
  void SearchFor(const wxString& text);
  // The document window's selected entry changed (entry may be null).
  void SetSearchQuery(const wxString& text, tcNode* entry);
  void SetAutoSearch(bool on);
  bool GetAutoSearch() const { return m_bAutoSearch; }
  void OnSelected();
  void ResizeColumns();
  void ShowSelection();
  void UpdateProgressInfo();
  void CreateResultsGrid();

  wxGrid* GetGrid() const { return m_pGrid; }
  wxButton* GetPauseButton() const { return m_pPause; }
  wxGauge* GetGauge() const { return m_pGauge; }
  CTextCtrl* GetQueryBox() const { return m_pQuery; }
  wxSpinCtrl* GetSampleControl() const { return m_pSample; }

  // What the window's commands run (the page's buttons run the commands:
  // tiOwner::RunCommand), callable without them in tests.
  void DoSearch();
  void DoPauseResume();
  void DoCopy();
  void DoAddExamples();
  void DoConfigure();
  void DoSaveWordlist();
  // The copy text of the selected rows (what DoCopy puts on the clipboard).
  std::wstring GetSelectionCopyText();
  // Runs what the timer runs.
  void Poll();
  // The options after the query (configure, automatic search, sample, word
  // list): shown on the row where they leave room for a few results below
  // it, else behind the "..." button beside Search, which shows and hides
  // them.
  bool OptionsShown() const;
  void ToggleOptions();
  wxButton* GetOptionsButton() const { return m_pMore; }
  // What the commands' rules read: whether a search is running (its gauge
  // and Pause show), the corpus has texts to list the words of, the
  // options are behind the "..." button.
  bool SearchRunning() const;
  bool HasTexts() const;
  bool OptionsBehindButton() const;
  // Each button enabled as its command's rule says (at each poll).
  void UpdateButtons();
  // The button of the named command (null: none).
  wxWindow* GetCommandButton(const char* command) const;

 private:
  void StartSearch(const wxString& text, bool createGrid);
  void StoreSampleStep();
  void DetachGrid();
  int AvailableWidth() const;
  void FitNarrowColumns();
  void FitQueryBox();
  void FitControls();
  void OnSearchPreDelete(tcCorpusSearch* search);
  // Pause's label and state: paused (the button offers Resume) or running.
  void ShowPaused(bool paused);

  bool m_bAutoSearch = false;
  bool m_bBusy = false;
  tSignalHandle m_hPreDelete = nullptr;
  tcCorpus* m_pCorpus;
  tcDocument* m_pDoc;
  std::unique_ptr<tiOwner> m_pOwner;
  CTextCtrl* m_pQuery = nullptr;
  wxGrid* m_pGrid = nullptr;
  CCorpusResultsTable* m_pTable = nullptr;  // owned by the grid
  wxGauge* m_pGauge = nullptr;
  wxButton* m_pPause = nullptr;
  bool m_bPaused = false;  // the running search was paused (Pause shows Resume)
  wxCheckBox* m_pAuto = nullptr;
  wxSpinCtrl* m_pSample = nullptr;
  wxButton* m_pWordlist = nullptr;
  wxButton* m_pMore = nullptr;
  std::vector<wxWindow*> m_Options;
  bool m_bOptionsOpen = false;  // shown by the "..." button where the row is narrow
  // The widths the keyword and file columns ask for (FitNarrowColumns),
  // and the left context's share of the contexts' room.
  int m_nKeywordWidth = 60;
  int m_nFileWidth = 80;
  double m_dLeftShare = 0.5;
  bool m_bColumnsSized = false;
  wxTimer m_timer;
};
