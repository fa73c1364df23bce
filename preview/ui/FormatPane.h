#pragma once
// The F4 format pane of a section window: the sort-by choice, the label set
// of each attribute list, the reference label set and the four display check
// boxes.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include <wx/scrolwin.h>

#include "common/ui/ControlIds.h"

class wxBoxSizer;
class wxChoice;
class wxFlexGridSizer;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxCommandEvent;
class tcAttrList;
class tcAttribute;
class tcDocument;
struct SFormat;

// What the pane needs of its section window.
class tcFormatPaneOwner {
 public:
  virtual ~tcFormatPaneOwner() = default;
  virtual const SFormat& FormatShown() const = 0;
  virtual tcDocument* GetFormatDocument() = 0;
  // Every change the pane makes to the format (the owner saves and shows
  // it).
  virtual void ChangeFormat(const std::function<void(SFormat&)>& change) = 0;
  // Orders the entry list by the attribute a sort-by text names.
  virtual void DoSortBy(const std::wstring& text) = 0;
  // The attribute the entry list is ordered by (null: its headwords).
  virtual const tcAttribute* GetFormatSortBy() { return nullptr; }
  // The pane's switches that are the window's commands (showing the
  // timestamps, "preview_area.toggle_show_timestamps", and the user names,
  // "preview_area.toggle_show_usernames"), run by name on the window as the
  // user's choice: the route of the toolbar, the menus and scripts.
  virtual void RunFormatCommand(const char* name) = 0;
};

// A pane lower than its controls (a small screen) scrolls down, and one
// narrower than them (the entry list widened) across, its bars in sight.
class CFormat : public wxScrolledWindow {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_LISTS,
    ID_LABELSETS,
    ID_SORTBY,
    ID_REFERENCE,
    ID_ENTITIES,
    ID_FREQUENCY,
    ID_TIMESTAMPS,
    ID_USERNAMES,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }

  CFormat(tcFormatPaneOwner* owner, wxWindow* parent);
  ~CFormat() override;
  // Creates the controls (after all panes of the window exist).
  void Init();
  // Refills the sort-by choice from the structure, the list's order chosen.
  void Refresh();
  // The choice shows the attribute the list is ordered by (none chosen for
  // the headwords).
  void ShowSortBy();
  // Refills the attribute-list list; the first row is selected.
  void Rebuild_FormatLabelSets();
  // Refills the reference-label-set choice; value below -1 keeps the current one.
  void Rebuild_FormatLabelSetR(int value);
  // The attribute list of the selected row, or none.
  tcAttrList* GetSelectedList() const;
  void UpdateCheckBoxes();

  wxChoice* GetSortByChoice() const { return m_pSortBy; }
  wxListCtrl* GetListsCtrl() const { return m_pLists; }
  wxListCtrl* GetLabelSetsCtrl() const { return m_pLabelSets; }
  wxChoice* GetReferenceChoice() const { return m_pReference; }
  int GetSelectedListRow() const { return m_nSelList; }

  void OnFormatLists(wxListEvent& event);
  void OnFormatLabelSets(wxListEvent& event);
  void OnSortBy(wxCommandEvent& event);
  void OnFormatReferenceLabelSet(wxCommandEvent& event);
  void OnFormatEntities(wxCommandEvent& event);
  void OnFormatFrequency(wxCommandEvent& event);
  void OnFormatTimestamps(wxCommandEvent& event);
  void OnFormatUsernames(wxCommandEvent& event);

 private:
  void FillLabelSets();
  // Labels beside their choices, lists side by side and two boxes a row
  // (wide), or each above the next.
  void Arrange(bool wide);
  // The least width of the page side by side, its lists' names whole.
  int WidthSideBySide();
  // Side by side where the page's width holds that, else one above the
  // other; laid out again when that changes.
  void ArrangeForWidth();

  tcFormatPaneOwner* m_pOwner;
  wxChoice* m_pSortBy = nullptr;
  wxChoice* m_pReference = nullptr;
  wxCheckBox* m_pEntities = nullptr;
  wxCheckBox* m_pFrequency = nullptr;
  wxCheckBox* m_pTimestamps = nullptr;
  wxCheckBox* m_pUsernames = nullptr;
  wxListCtrl* m_pLists = nullptr;
  wxListCtrl* m_pLabelSets = nullptr;
  int m_nSelList = -1;
  int m_nSelLabelSet = -1;
  std::vector<wxBoxSizer*> m_Rows;
  wxBoxSizer* m_pListsBox = nullptr;
  wxFlexGridSizer* m_pBoxes = nullptr;
  bool m_bWide = false;
  // WidthSideBySide as last measured (-1: the lists were filled since), and
  // the lists' frames it was measured with.
  int m_nSideBySide = -1;
  std::array<int, 2> m_SideBySideFrames{};

};
