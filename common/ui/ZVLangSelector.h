#pragma once
// A row of drop-down choices with which the user composes a language tag: a
// language, then optionally a script, a region and a variant, from the
// language database. Every change is announced by Evt_LangSelector_Changed
// (null, the panel).
#include <wx/panel.h>

#include <string>
#include <vector>

#include "common/ui/ControlIds.h"

class wxBoxSizer;
class wxChoice;

class CZVLangSelector : public wxPanel {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum { ID_LANGUAGE, ID_SCRIPT, ID_REGION, ID_COUNT };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
  // disableInsteadOfHide: while no language is chosen the script and region
  // choices are disabled (true) or hidden (false).
  CZVLangSelector(wxWindow* parent, wxWindowID id, const wxString& initialLanguage, bool disableInsteadOfHide);
  ~CZVLangSelector() override;

  wxString GetLanguageName() const;
  wxString GetSelectedLanguageCode() const;
  void SelectByName(const wxString& name);
  void ClearLanguageSelection();

  wxChoice* GetLanguageChoice() const { return m_pLanguage; }
  wxChoice* GetScriptChoice() const { return m_pScript; }
  wxChoice* GetRegionChoice() const { return m_pRegion; }
  wxChoice* GetVariantChoice() const { return m_pVariant; }  // null when the language has none

  // Runs after the language choice changed (also from code).
  void ProcessLangSelectionChanged();

 private:
  void OnLangSelectionChanged(wxCommandEvent& event);
  void OnScriptChanged(wxCommandEvent& event);
  void OnRegionChanged(wxCommandEvent& event);
  void ShowScriptAndRegion(bool on);
  void DeleteVariantChoice();

  wxBoxSizer* m_pSizer = nullptr;
  wxChoice* m_pLanguage = nullptr;
  wxChoice* m_pScript = nullptr;
  wxChoice* m_pRegion = nullptr;
  wxChoice* m_pVariant = nullptr;
  bool m_bDisableInsteadOfHide = true;
};

// True when one of the texts equals text exactly.
bool tStrVectorContains(const std::vector<std::wstring>& texts, const std::wstring& text);
