#pragma once
// The multi-document search tool window: the list of loaded documents with
// its buttons and context menu, and the search panel (a search field with
// its options menu, the show-all tool and the results page). The main
// window creates it on first use and keeps it; closing hides it.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <wx/minifram.h>
#include <wx/panel.h>

#include "common/CommandRegistry.h"
#include "common/Reporters.h"
#include "fendcore/misc/UIControlMap.h"
#include "frame/MultiDocPage.h"
#include "search/MultiDocSearch.h"

class CHtmlProvider;
class tcDocument;
class tcCommandItem;
class wxListCtrl;
class wxListEvent;
class wxMenu;
class wxSearchCtrl;
class wxTextCtrl;
class wxToolBar;

// The open document a tool window searches beside the loaded ones: the
// document the main window that opened it shows when it is asked (null:
// none).
using tOpenDocumentSource = std::function<tcDocument*()>;

class CPanelMultiDocumentManagerSearch : public wxPanel {
 public:
  CPanelMultiDocumentManagerSearch(wxWindow* parent, tOpenDocumentSource openDocument);
  ~CPanelMultiDocumentManagerSearch() override;
  // Builds the toolbar and the results view.
  void Init();

  // Searches the open document and every loaded one and shows the page.
  void DoSearch(const std::wstring& query);
  // Lists every unit of the loaded TMX and XLIFF documents.
  void ShowAll();
  // The tool window's command word "search".
  void DoGenericCommandTest(const std::wstring& query) { DoSearch(query); }

  // The view's link callback (owner: the panel).
  static bool OnLinkClicked(void* owner, const wchar_t* link);
  bool LinkClicked(const std::wstring& link);

  const tsResultsTest& GetResults() const { return m_Results; }
  const std::string& GetLastPage() const { return m_sLastPage; }
  wxSearchCtrl* GetSearchField() const { return m_pSearch; }
  CHtmlProvider* GetView() const { return m_pView; }
  tcSearchInterface& GetSearchInterface() { return m_SearchInterface; }
  // Shows the text-commands menu for a text (by default the popup menu at
  // the mouse).
  void SetTextCommandsMenu(std::function<void(const std::wstring&)> fn) { m_fnTextCommands = std::move(fn); }

 private:
  void OnSearch(wxCommandEvent& evt);
  void OnSearchMenu(wxCommandEvent& evt);
  void ShowPage(const std::wstring& query, const tsSearchOptions* options);
  tcDocument* OpenDocument() const { return m_fnOpenDocument ? m_fnOpenDocument() : nullptr; }

  tOpenDocumentSource m_fnOpenDocument;

  tcSearchInterface m_SearchInterface;
  CHtmlProvider* m_pView = nullptr;
  tcUIControlMap m_Controls;
  std::wstring m_sLastQuery;
  tsResultsTest m_Results;
  std::map<int, std::wstring> m_MenuWords;
  wxToolBar* m_pToolBar = nullptr;
  wxSearchCtrl* m_pSearch = nullptr;
  std::string m_sLastPage;
  std::function<void(const std::wstring&)> m_fnTextCommands;
};

// The window is what its buttons' commands act on ("multidoc.load",
// "multidoc.add_folder": its buttons run them through the registry, scripts
// and the stress tester name them); it is part of no document window.
class CDlgMultiDocumentManager : public wxMiniFrame, public tiCommandTarget {
 public:
  // openDocument: the document of the main window that opens it (its
  // parent), asked each time the window searches or acts on a result.
  CDlgMultiDocumentManager(wxWindow* parent, tOpenDocumentSource openDocument);
  ~CDlgMultiDocumentManager() override;

  // Searches the query (its first text) in the window's documents: the
  // window's search command, run through the registry on this window
  // (refused without a query).
  void Search(const std::vector<std::wstring>& query);
  // What the buttons' commands do: the files chosen, the documents of a
  // chosen folder and those below it, loaded into the manager.
  void LoadChosenFiles();
  void LoadChosenFolder();
  tiCommandTarget* OwningWindow() override { return nullptr; }
  void ShowAll();

  CPanelMultiDocumentManagerSearch* GetSearchPanel() const { return m_pSearchPanel; }
  wxListCtrl* GetDocumentList() const { return m_pList; }
  // The paths of the selected rows, in row order.
  std::vector<std::wstring> GetSelectedPaths() const;
  // The rows of the list's context menu: the auto-add commands for the
  // selected documents (with their paths) and for all, and Cancel.
  std::vector<tcCommandItem> ListMenuItems() const;
  // What takes the list's context menu in place of the popup (tests): it
  // gets the menu a right-click built and answers the id to choose (0:
  // none). Empty: the popup.
  void SetListMenuChooser(std::function<int(wxMenu*)> chooser) { m_listMenuChooser = std::move(chooser); }

 private:
  void Init();
  void OnCommand(wxCommandEvent& evt);
  void OnListRightClick(wxListEvent& evt);
  void OnClose(wxCloseEvent& evt);
  void OnDocumentAdded(int index, const std::wstring& path);
  // The button's command (by its control's name), run through the registry
  // on this window.
  void RunButtonCommand(const std::wstring& control);

  tOpenDocumentSource m_fnOpenDocument;
  wxListCtrl* m_pList = nullptr;
  CPanelMultiDocumentManagerSearch* m_pSearchPanel = nullptr;
  wxTextCtrl* m_pHelp = nullptr;
  tcUIControlMap m_Controls;
  std::map<std::wstring, std::wstring> m_Tooltips;
  uint64_t m_nListener = 0;
  std::function<int(wxMenu*)> m_listMenuChooser;
  // The manager's own reporter: what its loads tell, in boxes over it.
  tcMessagesReporter m_Reporter{this};
};

// Sets the "multidoc" and "TmpWasFrm" interfaces' hooks that reach the
// tool window (search, show all) and the loaded documents (paths,
// auto-add). window returns the tool window when it exists.
