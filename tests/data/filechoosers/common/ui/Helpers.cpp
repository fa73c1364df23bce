// Recognises the toolkit's file and folder dialogs by run-time type; null gives false.
bool IsToolkitDialog(wxDialog* d) {
  return dynamic_cast<wxFileDialogBase*>(d) || dynamic_cast<wxDirDialogBase*>(d);
}
const char* kPrompt = "Choose a wxFileDialog";
