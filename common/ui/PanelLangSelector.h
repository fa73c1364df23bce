#pragma once
// Finding a language by typing its name: a list of matches from the
// language database beside the full language selector. The owner puts the
// panel into its dialog and reads m_sName and m_sCode when it was not
// cancelled.
#include <wx/panel.h>

#include "common/ui/ControlIds.h"

class CZVLangSelector;
class tcEvent;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

// Offsets into the block of control ids of the language panel (see LangPanelControlIds()).
enum {
  ID_LANGPANEL_NAME,
  ID_LANGPANEL_LIST,
  ID_LANGPANEL_COUNT
};
const CControlIds& LangPanelControlIds();
inline int LangPanelId(int offset) { return LangPanelControlIds().Id(offset); }

class CPanelLangSelector : public wxPanel {
 public:
  explicit CPanelLangSelector(wxWindow* parent);
  ~CPanelLangSelector() override;

  wxTextCtrl* m_pName = nullptr;
  wxTextCtrl* m_pCode = nullptr;
  CZVLangSelector* m_pSelector = nullptr;
  wxListCtrl* m_pList = nullptr;
  wxStaticText* m_pInfo = nullptr;
  bool m_bUpdating = false;
  wxString m_sName;
  wxString m_sCode;

  // The most matches listed.
  static constexpr int kMaxMatches = 200;

  void OnNameChanged(wxCommandEvent& event);
  void OnListActivated(wxListEvent& event);
  void OnNameEnter(wxCommandEvent& event);
  void OnSelectorChanged();

 private:
  static void OnSelectorEvent(tcEvent* evt, void* owner, void* p1, void* p2);
  // Presses the dialog's OK button (after the events of the choice).
  void PressOK();
};
