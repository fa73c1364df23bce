// Goes through several of the toolkit's ways to ask for a file or folder, and through
// tFileChoosers() once.
void CDlg::OnAddSingle() {
  wxFileDialog dlg(this, wxEmptyString, wxEmptyString, wxEmptyString, filter, wxFD_OPEN);
  auto* folder = new wxDirDialog(this, "Choose a directory");
  const wxString path = wxFileSelector("Open", "", "", "", "*.txt");
  wxDirPickerCtrl* picker = new wxDirPickerCtrl(this, wxID_ANY);
  wxString s = wxSaveFileSelector("what", "txt");
  // The dialog passes itself last, after the filter.
  const std::wstring chosen = tFileChoosers().OpenFile(L"", L"", L"", filter, this);
  // a wxFileDialog once stood here
  return dynamic_cast<wxFileDialogBase*>(d) != nullptr || wxFileSelectorPromptStr[0];
}
