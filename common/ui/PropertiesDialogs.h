#pragma once
// Editing a property store without a dialog of one's own: the properties
// panel (one row per entry, optionally only the entries under a group
// prefix; activating a row edits the entry in place), the properties dialog
// around one panel, and the generic OK/Cancel dialog around a caller's panel.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/panel.h>

#include "common/ui/ControlIds.h"

class tcProperties;
class tcVar;
class wxListCtrl;
class wxStaticText;
class wxListEvent;
class wxBoxSizer;

// Offsets into the block of control ids of the properties panel (see PropertiesControlIds()).
enum {
  ID_PROPERTIES_LIST,
  ID_PROPERTIES_COUNT
};
const CControlIds& PropertiesControlIds();
inline int PropertiesId(int offset) { return PropertiesControlIds().Id(offset); }

class CPropertiesPanel : public wxPanel {
 public:
  typedef std::function<void(const tcVar&)> tChangeListener;

  // store may be null (an empty, inert panel); prefix "" shows every entry;
  // heading "" shows none.
  CPropertiesPanel(wxWindow* parent, tcProperties* store, const std::wstring& prefix,
                   const wxSize& size = wxDefaultSize, const std::wstring& heading = std::wstring());
  ~CPropertiesPanel() override;

  // Called in order after every change an editor made.
  std::vector<std::shared_ptr<tChangeListener>> m_ChangeListeners;
  void AddChangeListener(tChangeListener listener) {
    m_ChangeListeners.push_back(std::make_shared<tChangeListener>(std::move(listener)));
  }

  // Which entries the editors may change (all, unless set): the others are
  // shown greyed and their rows open no editor.
  void SetEditable(std::function<bool(const tcVar&)> editable);
  bool IsRowEditable(int row) const;

  wxListCtrl* GetList() const { return m_pList; }
  int GetRowCount() const;
  // The store index of a row, or -1.
  int GetEntryIndex(int row) const;
  // Opens the editor that suits the row's entry and stores the result.
  void EditRow(int row);
  // Stores a new value for the row's entry (integers cleaned of separators),
  // calls the change listeners and refreshes the row.
  void ApplyRowValue(int row, const std::wstring& value);
  // Lays the columns out for the panel's width.
  void UpdateColumnWidths();
  // Asks its sizer for no more width than this (device-independent
  // pixels) rather than for every column's: the columns past the list's
  // right edge are scrolled to. A window sized to its content is then not
  // made as wide as the longest descriptions.
  void AskNoWiderThan(int width);

 private:
  void Fill();
  void FillRow(int row);
  void OnItemActivated(wxListEvent& event);
  void OnSize(wxSizeEvent& event);

  tcProperties* m_pProperties = nullptr;
  wxListCtrl* m_pList = nullptr;
  std::wstring m_sPrefix;
  std::map<int, int> m_RowToIndex;
  std::function<bool(const tcVar&)> m_Editable;
  wxStaticText* m_pHeading = nullptr;
  std::wstring m_sHeading;
};

class CDlgProperties : public wxDialog {
 public:
  CDlgProperties(wxWindow* parent, tcProperties* store, const wxString& title, const std::wstring& prefix,
                 const std::wstring& heading = std::wstring(), const std::wstring& iconPath = std::wstring());
  ~CDlgProperties() override;
  CPropertiesPanel* GetPanel() const { return m_pPanel; }

 private:
  tcProperties* m_pProperties = nullptr;
  CPropertiesPanel* m_pPanel = nullptr;
};

// OK/Cancel around one panel: construct, then Init(panel), then ShowModal.
class CDlgGeneric : public wxDialog {
 public:
  CDlgGeneric(wxWindow* parent, const wxString& title, const std::wstring& iconPath = std::wstring());
  ~CDlgGeneric() override;
  void Init(wxWindow* panel);
  virtual void InitBegin();
  virtual void AddPanel(wxWindow* panel);
  virtual void InitEnd();

 protected:
  wxBoxSizer* m_pMainSizer = nullptr;
};
