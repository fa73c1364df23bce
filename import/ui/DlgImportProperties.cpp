#include "import/ui/DlgImportProperties.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "fendcore/base/StrUtil.h"
#include "fendcore/props/Properties.h"
#include "import/ImportUIHooks.h"

CDlgImportProperties::CDlgImportProperties(wxWindow* parent, tcProperties* store, const std::wstring& title,
                                           const std::wstring& group, const std::wstring& note)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(750, 370), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pStore(store) {
  wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
  if (!note.empty()) top->Add(new wxStaticText(this, wxID_ANY, note), 0, wxALL | wxEXPAND, 8);
  wxScrolledWindow* list = new wxScrolledWindow(this, wxID_ANY);
  list->SetScrollRate(0, 10);
  wxFlexGridSizer* grid = new wxFlexGridSizer(2, 4, 12);
  grid->AddGrowableCol(1, 1);
  for (uint32_t i = 0; store && i < store->GetNumProperties(); ++i) {
    const tcProperty p = store->GetProperty(i);
    const tcVar& v = p.GetVar();
    if (v.GetPath() != group || v.GetMetatype() == tMETATYPE_PASSWORD) continue;
    tsRow row;
    row.index = i;
    if (v.GetType() == tTYPE_BOOL) {
      row.check = new wxCheckBox(list, wxID_ANY, v.GetName());
      row.check->SetValue(tStrIsTrueHelper(p.GetValue()));
      grid->Add(row.check, 0, wxALIGN_CENTER_VERTICAL);
    } else {
      wxBoxSizer* field = new wxBoxSizer(wxHORIZONTAL);
      field->Add(new wxStaticText(list, wxID_ANY, v.GetName()), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
      row.text = new wxTextCtrl(list, wxID_ANY, p.GetValue());
      field->Add(row.text, 1);
      grid->Add(field, 0, wxEXPAND);
    }
    wxStaticText* description = new wxStaticText(list, wxID_ANY, v.GetDescription());
    description->Wrap(430);
    grid->Add(description, 1, wxEXPAND);
    m_Rows.push_back(row);
  }
  list->SetSizer(grid);
  top->Add(list, 1, wxALL | wxEXPAND, 8);
  top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
  SetSizer(top);
  if (wxWindow* ok = FindWindow(wxID_OK)) static_cast<wxButton*>(ok)->SetDefault();
  CentreOnParent();
}

void CDlgImportProperties::Apply() {
  for (const tsRow& row : m_Rows) {
    const tcVar v = m_pStore->GetPropertyVar(row.index);
    if (row.check)
      m_pStore->SetBool(v.GetPath(), v.GetName(), row.check->GetValue());
    else if (row.text)
      m_pStore->SetPropertyValue(row.index, row.text->GetValue().ToStdWstring());
  }
}

void tShowImportPropertiesDialog(tcProperties* store, const std::wstring& title, const std::wstring& group,
                                 const std::wstring& note) {
  if (!store) return;
  CDlgImportProperties dlg(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, store, title, group, note);
  if (dlg.ShowModal() == wxID_OK) dlg.Apply();
}

void tInstallImportPropertiesDialog() {
  if (!g_ImportUIHooks.pfnPropertiesDialog) g_ImportUIHooks.pfnPropertiesDialog = tShowImportPropertiesDialog;
}
