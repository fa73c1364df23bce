// The dialogs the exporters ask for through their hooks.
#include <wx/choicdlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>

#include "export/ExportCommon.h"
#include "export/ui/DlgExportOptions.h"
#include "fendcore/app/AppContext.h"

namespace {

// The working directory is put back whatever the dialog did to it.
class tcKeepWorkingDirectory {
 public:
  // The directory is read on construction and restored on destruction, so early returns are
  // covered too.
  tcKeepWorkingDirectory() : m_sDir(wxGetCwd()) {}
  ~tcKeepWorkingDirectory() { wxSetWorkingDirectory(m_sDir); }

 private:
  wxString m_sDir;
};

// Returns false without touching path when the user cancels or the program runs without user
// interaction. An empty title or wildcard falls back to the wxWidgets default. The guard is
// declared before the dialog and so is destroyed after it, restoring the directory last.
bool SaveFile(const std::wstring& title, const std::wstring& name, const std::wstring& wildcard, std::wstring& path) {
  if (tApp()->GetNoUserInteraction()) return false;
  tcKeepWorkingDirectory keep;
  wxFileDialog dlg(nullptr, title.empty() ? wxString(wxFileSelectorPromptStr) : wxString(title), wxEmptyString,
                   wxString(name), wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wxString(wildcard),
                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dlg.ShowModal() != wxID_OK) return false;
  path = dlg.GetPath().ToStdWstring();
  return true;
}

bool ChooseFolder(const std::wstring& title, std::wstring& folder) {
  if (tApp()->GetNoUserInteraction()) return false;
  wxDirDialog dlg(nullptr, wxString(title), wxEmptyString, wxDD_DEFAULT_STYLE);
  if (dlg.ShowModal() == wxID_CANCEL) return false;
  folder = dlg.GetPath().ToStdWstring();
  // An empty path counts as no choice, although folder has been overwritten by then.
  return !folder.empty();
}

// The result is an index into choices in the given order, or -1 after a cancel or without user
// interaction.
int SingleChoice(const std::wstring& message, const std::wstring& caption, const std::vector<std::wstring>& choices) {
  if (tApp()->GetNoUserInteraction()) return -1;
  wxArrayString items;
  for (const std::wstring& c : choices) items.Add(wxString(c));
  wxSingleChoiceDialog dlg(nullptr, wxString(message), wxString(caption), items, nullptr,
                           wxCHOICEDLG_STYLE | wxRESIZE_BORDER);
  dlg.Centre();
  return dlg.ShowModal() == wxID_OK ? dlg.GetSelection() : -1;
}

}  // namespace

// Fills the shared hook record, so it has to run before an exporter asks for one of these dialogs.
void tInstallExportUIHooks() {
  tsExportUIHooks& h = tExportUIHooks();
  h.saveFile = SaveFile;
  h.chooseFolder = ChooseFolder;
  h.singleChoice = SingleChoice;
}
