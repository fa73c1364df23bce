// Sets up a save dialog that asks before overwriting, and a folder dialog.
std::wstring Ask() {
  wxFileDialog dlg(Parent(parent), title, folder, name, wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  wxDirDialog dir(Parent(parent), message, start, wxDD_DEFAULT_STYLE);
}
