#pragma once
// The importers' options dialog: the properties of one group path of a
// property store (the preference store for the XML and TBX import options),
// listed for editing, with an optional note below them. OK writes the
// edited values back to the store; Cancel leaves it unchanged.
#include <wx/dialog.h>

#include <string>
#include <vector>

class tcProperties;
class wxCheckBox;
class wxTextCtrl;

class CDlgImportProperties : public wxDialog {
 public:
  CDlgImportProperties(wxWindow* parent, tcProperties* store, const std::wstring& title, const std::wstring& group,
                       const std::wstring& note);
  // Writes the values of the controls to the store.
  void Apply();

  struct tsRow {
    uint32_t index;
    wxCheckBox* check = nullptr;  // on/off properties
    wxTextCtrl* text = nullptr;   // every other type
  };
  const std::vector<tsRow>& GetRows() const { return m_Rows; }

 private:
  tcProperties* m_pStore;
  std::vector<tsRow> m_Rows;
};

// The label of an importer option: its catalog text ("IMPORTOPTION_" and the
// name in capitals, letters and digits only), else the name with its words
// spaced ("SkipEmptyValues" -> "Skip empty values").
wxString tImportOptionLabel(const std::wstring& name);

// Shows the dialog modally and applies it on OK; false when it was
// cancelled. It stands over the window of the innermost
// tcImportOptionsAsker's reporter (the window whose open or merge makes
// the importer), else over the main window.
bool tShowImportPropertiesDialog(tcProperties* store, const std::wstring& title, const std::wstring& group,
                                 const std::wstring& note);
