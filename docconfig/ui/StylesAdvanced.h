#pragma once
// The Smart-styles tab of the Styles page: the Lua modifier script of the
// current row's style, its HTML style text, and the buttons that step to the
// previous or next style with a script (handled by the Styles page).
#include <wx/panel.h>

#include <map>
#include <string>

#include "fendcore/misc/UIControlMap.h"
#include "common/ui/ControlIds.h"

class CStyles;
class tcDocument;
class wxStaticText;
class wxTextCtrl;

class CStylesAdvanced : public wxPanel {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_NEXT,
    ID_PREVIOUS,
    ID_SCRIPT,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
  explicit CStylesAdvanced(wxWindow* parent);
  void Init(tcDocument* doc, CStyles* page);
  void StylesChanged();
  void OnTextLuaModifier(wxCommandEvent&);

  wxTextCtrl* GetScript() const { return m_pScript; }
  const tcUIControlMap& GetControlMap() const { return m_ControlMap; }

 private:
  tcDocument* m_pDoc = nullptr;
  CStyles* m_pPage = nullptr;
  bool m_bUpdating = false;
  wxTextCtrl* m_pScript = nullptr;
  std::map<std::wstring, std::wstring> m_ToolTips;
  tcUIControlMap m_ControlMap;
};
