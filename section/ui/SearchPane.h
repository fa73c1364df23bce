#pragma once
#include <functional>
#include <string>
// The search pane (F3) of a document window: the search box and button, the
// case, whole-word, regular-expression and use-filters options, the
// quick-sets menu, the regular-expression tip, the field restriction and,
// below them, the results page of the window's last search. The query
// stands in an area of its own that scrolls where the pane is too short
// for it and the results' least height (tLayoutSearchPane).
#include <string>

#include <wx/panel.h>

#include "common/ui/ControlIds.h"

class wxButton;
class wxBookCtrlEvent;
class wxScrolledWindow;
class wxCheckBox;
class wxMenu;
class CFieldList;
class CHtmlProvider;
class CSearchBox;
class CSearchPart;
class tcDocument;
class CTextCtrl;

// Offsets into the block of control and menu ids of the pane (see
// SearchPaneControlIds()).
enum {
  ID_SEARCH_TEXT,
  ID_SEARCH_CASE,
  ID_SEARCH_WHOLEWORD,
  ID_SEARCH_REGEX,
  ID_SEARCH_USEFILTERS,
  ID_SEARCH_HELP,
  ID_SEARCH_QUICKSETS,
  ID_SEARCH_QUICKSET_FIRST,                                 // + quick-set index
  ID_SEARCH_QUICKSET_RESET = ID_SEARCH_QUICKSET_FIRST + 27,  // "Reset settings"
  ID_SEARCH_QUICKSET_LAST = ID_SEARCH_QUICKSET_FIRST + 100,
  ID_SEARCH_BUTTON,
  ID_SEARCH_ICON,
  ID_SEARCH_FIELDS,
  ID_SEARCH_FIELDLIST,
  ID_SEARCH_COUNT
};
const CControlIds& SearchPaneControlIds();
inline int SearchPaneId(int offset) { return SearchPaneControlIds().Id(offset); }

// Appends the 27 search quick-sets to a menu, quick-set n under the id
// firstId + n, with separators between their groups.
void FillInSearchQuicksetsMenu(wxMenu* menu, int firstId);
// The quick-sets menu of the search pane and the find dialog: the
// quick-sets, then Reset (resetId) and Cancel, fitted into room pixels (0:
// the work area of the window's display) as the tree's row menu is
// (tFitMenuIntoHeight): the last quick-sets go into "More..." first, so that
// Reset and Cancel stay in sight.
void tBuildSearchQuicksetsMenu(wxMenu* menu, int firstId, int resetId, wxWindow& window, int room = 0);

class CSearch : public wxPanel {
 public:
  // search: the part whose options and search the pane's controls set
  // and start (null: none); doc: the document whose fields it restricts to;
  // followLink: what a link of the results page does (true: it was taken).
  CSearch(CSearchPart* search, tcDocument* doc, std::function<bool(const std::wstring&)> followLink, wxWindow* parent,
          wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
          const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
  ~CSearch() override;
  // Creates the controls (once).
  void Init();

  // The search box's text; empty before Init.
  wxString GetSearchText() const;
  void SetSearchText(const wxString& text);
  // The page was selected: focus and select the search text.
  void OnSelected();
  // Shows a page (UTF-8) in the results view; kept until the view is made.
  void ShowResultsPage(const std::string& page8);
  // Applies quick-set index (0..26, 27 resets the options); no search runs.
  void ApplyQuickset(int index);
  // Shows or hides the field restriction beside the results.
  void ToggleFields();

  // Pieces for the window and tests.
  CFieldList* GetFieldList() const { return m_pFieldList; }
  // The results view is a web view: it is made when the pane first comes
  // to the front or is asked for, not with the section window, and then
  // shows the last page given.
  CHtmlProvider* GetResultsView();
  // The results view, or null before it is made.
  CHtmlProvider* FindResultsView() const { return m_pResultsView; }
  CTextCtrl* GetTextCtrl() const { return m_pSearchText; }
  wxCheckBox* GetCaseSensitiveBox() const { return m_pCaseSensitive; }
  wxCheckBox* GetWholeWordBox() const { return m_pWholeWordOnly; }
  wxCheckBox* GetRegExBox() const { return m_pRegEx; }
  wxCheckBox* GetUseFiltersBox() const { return m_pUseFilters; }
  wxButton* GetFieldsButton() const { return m_pFieldsButton; }
  bool IsShowingFields() const { return m_bShowFields; }

 private:
  void OnSize(wxSizeEvent& event);
  void OnTextEnter(wxCommandEvent& event);
  void OnSearchButton(wxCommandEvent& event);
  void OnText(wxCommandEvent& event);
  // The search button (and the box's icon) enabled as the window's search
  // command's rule says.
  void UpdateSearchButton();
  void OnSearchCaseSensitive(wxCommandEvent& event);
  void OnSearchWholeWordOnly(wxCommandEvent& event);
  void OnSearchRegEx(wxCommandEvent& event);
  void OnSearchUseFilters(wxCommandEvent& event);
  void OnHelpTip(wxCommandEvent& event);
  void OnShortcuts(wxCommandEvent& event);
  void OnShortcut(wxCommandEvent& event);
  void OnFields(wxCommandEvent& event);
  void OnBookPageChanged(wxBookCtrlEvent& event);
  void PlaceControls();
  static bool ResultsLinkCallback(void* owner, const wchar_t* link);

  CSearchPart* m_pSearchPart;
  tcDocument* m_pDocument;
  std::function<bool(const std::wstring&)> m_FollowLink;
  CSearchBox* m_pSearchBox = nullptr;
  CTextCtrl* m_pSearchText = nullptr;
  // The parent of the query's controls (named "query").
  wxScrolledWindow* m_pQuery = nullptr;
  wxButton* m_pSearchButton = nullptr;
  wxCheckBox* m_pCaseSensitive = nullptr;
  wxCheckBox* m_pWholeWordOnly = nullptr;
  wxCheckBox* m_pRegEx = nullptr;
  wxCheckBox* m_pUseFilters = nullptr;
  CFieldList* m_pFieldList = nullptr;
  wxButton* m_pFieldsButton = nullptr;
  wxButton* m_pHelpButton = nullptr;
  wxButton* m_pShortcutsButton = nullptr;
  CHtmlProvider* m_pResultsView = nullptr;
  std::string m_sResultsPage;  // the page the results view shows
  bool m_bShowFields = false;

  wxDECLARE_EVENT_TABLE();
};
