#pragma once
// The numbering-style dialog: the numbering levels of an integer attribute's
// style, one scheme per nesting level. It edits a working copy; the caller
// copies it into the style after OK.
#include <wx/dialog.h>

#include <vector>

#include "fendcore/styles/Styles.h"
#include "common/ui/ControlIds.h"

class tcAttribute;
class tcDocument;
class tcElement;
class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxStaticText;

class CDlgNumberingStyle : public wxDialog {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_LEVELS,
    ID_SCHEMES,
    ID_ADD,
    ID_REPLACE,
    ID_REMOVE,
    ID_ALWAYS,
    ID_BREADTH,
    ID_DEPTH,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
  CDlgNumberingStyle(tcDocument* doc, wxWindow* parent, tcElement* element, tcAttribute* attribute, tcStyles* set);

  const std::vector<tcAutoNumber>& GetLevels() const { return m_aLevels; }
  int GetCurrentLevel() const { return m_nLevel; }
  wxListCtrl* GetLevelList() const { return m_pLevels; }
  wxListCtrl* GetSchemeList() const { return m_pSchemes; }

  void OnListLevels(wxListEvent& event);
  void OnListSchemes(wxListEvent& event);
  void OnAddLevel(wxCommandEvent&);
  void OnReplaceLevel(wxCommandEvent&);
  void OnRemoveLevel(wxCommandEvent&);
  void OnCheckAlways(wxCommandEvent& event);
  void OnCheckBreadth(wxCommandEvent& event);
  void OnCheckDepth(wxCommandEvent& event);
  void UpdateControlStates();

 private:
  static void Select(wxListCtrl* list, long row);

  std::vector<tcAutoNumber> m_aLevels;
  int m_nLevel = -1;
  int m_nScheme = -1;
  wxListCtrl* m_pLevels = nullptr;
  wxListCtrl* m_pSchemes = nullptr;
  wxButton* m_pAdd = nullptr;
  wxButton* m_pReplace = nullptr;
  wxButton* m_pRemove = nullptr;
  wxStaticText* m_pShow = nullptr;
  wxCheckBox* m_pAlways = nullptr;
  wxCheckBox* m_pBreadth = nullptr;
  wxCheckBox* m_pDepth = nullptr;
};
