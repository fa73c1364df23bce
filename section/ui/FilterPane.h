#pragma once
// The filter pane (F5) of a document window: the window's condition tree
// twice, ticked into the include list (left) and the exclude list (right),
// each with its combination mode, and the buttons that apply, unapply and
// reset the selection, open the advanced and quick-filter menus, switch the
// real-time check and act on the matches.
#include <map>
#include <string>
#include <vector>

#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/treectrl.h>

#include "common/ui/ControlIds.h"
#include "fendcore/misc/UIControlMap.h"

class wxBoxSizer;
class wxButton;
class wxCheckListBox;
class wxChoice;
class wxStaticText;
class CSection;
class tcFilter;
class tcFilterTool;
class tcTreeItem;

// Offsets into the block of control ids of the pane (see
// FilterPaneControlIds()); its menus' rows are the window's commands' ids.
enum {
  ID_FILTER_MODE_I,
  ID_FILTER_MODE_E,
  ID_FILTER_APPLY,
  ID_FILTER_UNAPPLY,
  ID_FILTER_RESET,
  ID_FILTER_ADVANCED,
  ID_FILTER_QUICK,
  ID_FILTER_AUTOCHECK,
  ID_FILTER_GOTO,
  ID_FILTER_TAG,
  ID_FILTER_UNTAG,
  ID_FILTER_LIST_I,
  ID_FILTER_LIST_E,
  ID_FILTER_TREE_I,
  ID_FILTER_TREE_E,
  ID_FILTER_COUNT
};
const CControlIds& FilterPaneControlIds();
inline int FilterPaneId(int offset) { return FilterPaneControlIds().Id(offset); }

// Ties a tree control's item to its condition-tree item.
class tcTreeItemData : public wxTreeItemData {
 public:
  explicit tcTreeItemData(tcTreeItem* item) : m_pItem(item) {}
  tcTreeItem* m_pItem;
};

// The status bar's text of the ticked conditions: how many include, how
// many exclude.
std::wstring tSelectedConditionsText(int include, int exclude);

class CFilter : public wxPanel {
 public:
  CFilter(CSection* section, tcFilterTool* model, wxWindow* parent, wxWindowID id = wxID_ANY);
  // What the pane's ticks and modes edit (a test ticks as the user would).
  tcFilterTool* Model() const { return m_pFilterToolModel; }
  // Creates the controls (once).
  void Init();

  // Rebuilds the condition controls from the model's tree (tree mode) or
  // the window's condition list (list mode); everything unticked.
  void RebuildFilterConditionsListUI();
  // Adds a condition item just put under "User filters:" to both columns.
  void AddUserFilter(tcTreeItem* item);
  // Ticks, modes, labels, status and enabling from the model.
  // The controls follow the model; tellStatus: the main window's status
  // bar says how many conditions are ticked.
  void UpdateFilterControls(bool tellStatus = true);
  void UpdateSelectedFilterInfo(bool tellStatus = true);
  // Toggles a tree item's tick and the model's list with it.
  void DoItemStateToggle(wxTreeCtrl* tree, const wxTreeItemId& item);

  // Saved filters: the ticked conditions saved under a name the user
  // gives, a saved filter's file loaded, the list of saved filters read
  // again (the menu's rows, as the pane is made and before each menu); a
  // Lua file the user chooses installed as a user filter (elementQuery: as
  // an element filter). The window's commands run them
  // ("section.filter.save_selection", "section.filter.load_saved",
  // "section.filter.install_lua", "section.filter.install_element_query").
  void Filter_Save();
  void LoadSavedFilter(const std::wstring& path);
  void LoadSavedFilterRow(int row);
  void RefreshSavedFiltersList();
  void InstallLuaFilter(bool elementQuery);
  const std::vector<std::wstring>& GetSavedFilterFiles() const { return m_SavedFilterFiles; }
  // The folder of saved filters.
  static std::wstring SavedFiltersFolder();

  // Menus (built fresh each time; shown at the mouse).
  void ShowAdvancedMenu();
  void ShowQuickFiltersMenu();
  // The items the quick-filters menu would show now: (id, label, enabled),
  // a quick filter's id its command's and greyed as its rule says;
  // id 0 for a separator, negative ids open a submenu of the following
  // items up to the next (id -1 ends it).
  // help: the row's whole text where its label is cut short
  // (tMenuRowText), shown in the status bar while it is highlighted.
  struct tsMenuRow {
    int id;
    std::wstring label;
    bool enabled;
    std::wstring help = std::wstring();
  };
  std::vector<tsMenuRow> QuickFiltersMenuRows();
  // The element actions' and special filters' ids are their blocks' (the
  // window's commands "section.filter.element_action" and
  // "section.filter.special"), each greyed as its rule says; so are the
  // saved filters' rows ("section.filter.load_saved") and those of saving
  // the selection and installing a user filter.
  std::vector<tsMenuRow> AdvancedMenuRows();
  // The pane's commands by id (buttons and menu items).
  void DoCommand(int id);

  // Pieces for tests and the stress tester.
  wxTreeCtrl* GetTreeI() const { return m_pFilterTreeI; }
  wxTreeCtrl* GetTreeE() const { return m_pFilterTreeE; }
  wxCheckListBox* GetListI() const { return m_pFilterFieldsI; }
  wxCheckListBox* GetListE() const { return m_pFilterFieldsE; }
  // The include and the exclude mode: a choice of the four modes, its
  // label ("[2] Include") left of it.
  wxChoice* GetModeI() const { return m_pModeI; }
  wxChoice* GetModeE() const { return m_pModeE; }
  wxString ModeLabel(bool include) const;
  wxWindow* GetControl(int id) const;
  const tcUIControlMap& GetControlMap() const { return m_ControlMap; }
  // The tree item that shows the condition-tree item, or an invalid one.
  wxTreeItemId FindTreeItem(wxTreeCtrl* tree, const tcTreeItem* item) const;
  // The status text last sent to the main window.
  const std::wstring& GetStatusText() const { return m_sStatus; }

 private:
  void OnSize(wxSizeEvent& event);
  void OnModeI(wxCommandEvent& event);
  void OnModeE(wxCommandEvent& event);
  // The mode's tip on its choice (a choice has no tips of its own items).
  void TellModeTip(bool include);
  // Apply, Unapply, Reset, Go to next, Tag and Untag matches are the
  // window's commands ("section.filter.apply", ...,
  // "section.filter.untag_matches"): a button runs its command through the
  // registry on the window, and each is enabled as its command's rule says.
  void RunButtonCommand(const char* name);
  // The window's commands whose ids the pane's menus' rows have.
  static std::vector<const char*> MenuCommands();
  void UpdateButtonStates();
  void OnCommand(wxCommandEvent& event);
  void OnFieldsI(wxCommandEvent& event);
  void OnFieldsE(wxCommandEvent& event);
  void OnItemStateClick(wxTreeEvent& event);
  void TreeOnChar(wxKeyEvent& event);
  void TreeOnMouseDoubleClick(wxMouseEvent& event);
  void OnFields(bool include, int row);
  void SetMode(bool include, int mode);
  void SelectCondition(bool include, tcFilter* filter, bool ticked);
  void BuildFilterSelectionTreeView(tcTreeItem* item);
  void ExpandFilterTreeItems(wxTreeCtrl* tree, const wxTreeItemId& item);
  void UpdateTreeItemStates(wxTreeCtrl* tree, const wxTreeItemId& item, const std::vector<tcFilter*>& list);
  void AddConditionToCheckLists(const std::wstring& text);
  void PopupRows(const std::vector<tsMenuRow>& rows);
  void PlaceControls();
  // The condition lists' scroll bars in sight, once the pane shows.
  void KeepBarsInSight();
  void OnIdleBars(wxIdleEvent& event);
  // Sets the two columns side by side where both fit whole left of the
  // buttons, else the include column above the exclude column, each as wide
  // as the room there; each list as high as its share of the pane.
  void ArrangeColumns();
  // Measures the width each condition column's widest row needs; with the
  // rows just added to the trees, it measures only those.
  void FitConditionColumns(const wxTreeItemId& addedI = wxTreeItemId(), const wxTreeItemId& addedE = wxTreeItemId());

  tcFilterTool* m_pFilterToolModel;
  tcUIControlMap m_ControlMap;
  std::map<std::wstring, std::wstring> m_ControlTooltips;
  CSection* m_pSection;
  int m_nUpdatingControls = 0;
  wxScrolledWindow* m_pColumns = nullptr;  // the modes and the condition lists, left of the buttons
  wxBoxSizer* m_pColumnsSizer = nullptr;   // m_pColumns' sizer: the include and the exclude column
  wxScrolledWindow* m_pButtons = nullptr;  // the buttons' column, which scrolls where the pane is too low for it
  bool m_bBarsInSight = false;            // the condition lists' scroll bars take their room (KeepBarsInSight)
  int m_RowsWidth[2] = {0, 0};             // what the widest row of the include, the exclude list needs
  wxChoice* m_pModeI = nullptr;
  wxChoice* m_pModeE = nullptr;
  wxStaticText* m_pModeLabelI = nullptr;  // "[n] Include", left of its choice
  wxStaticText* m_pModeLabelE = nullptr;
  wxButton* m_pButtonApply = nullptr;
  wxButton* m_pButtonUnapply = nullptr;
  wxButton* m_pButtonReset = nullptr;
  std::map<int, wxWindow*> m_ControlsByID;
  wxButton* m_pButtonGoto = nullptr;
  wxButton* m_pButtonTag = nullptr;
  wxButton* m_pButtonUntag = nullptr;
  wxCheckListBox* m_pFilterFieldsI = nullptr;
  wxCheckListBox* m_pFilterFieldsE = nullptr;
  wxTreeCtrl* m_pFilterTreeI = nullptr;
  wxTreeCtrl* m_pFilterTreeE = nullptr;
  wxTreeItemId m_TreeParentI;
  wxTreeItemId m_TreeParentE;
  wxTreeItemId m_UserFiltersI;  // the "User filters:" items, once found
  wxTreeItemId m_UserFiltersE;
  std::vector<std::wstring> m_SavedFilterFiles;
  std::wstring m_sStatus;
};
