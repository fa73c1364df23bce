/*
 * Puts the main window's file questions to the file-chooser service, with the running command's
 * main window as parent, or null when there is none. The busy notice lasts as long as its object:
 * the constructor begins it and the destructor ends it.
 */
#include "frame/ui/FrameDialogs.h"


#include "app/ControllerCommands.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameWindow.h"

namespace {

// The choosers stand over the main window the running command acts in.
wxWindow* ChooserParent() { return dynamic_cast<wxWindow*>(tCommandMainWindow()); }

}  // namespace

std::wstring tDlgFileOpen(const std::wstring& filter, const std::wstring& folder, const std::wstring& title,
                          const std::wstring& defaultName) {
  // The service takes title and folder first and the filter last; all are wide strings, so a
  // swapped pair would still compile.
  return tFileChoosers().OpenFile(title, folder, defaultName, filter, ChooserParent());
}

std::vector<std::wstring> tDlgFileOpenMulti(const std::wstring& wildcard, const std::wstring& folder,
                                            const std::wstring& prompt) {
  return tFileChoosers().OpenFiles(prompt, folder, wildcard, ChooserParent());
}

std::wstring tDlgFileSave(const std::wstring& filter, const std::wstring& folder, const std::wstring& defaultName) {
  return tFileChoosers().SaveFile(std::wstring(), folder, defaultName, filter, ChooserParent());
}

tcBusyNotice::tcBusyNotice(const std::wstring& text) {
  if (tNoUserInteraction()) return;
  m_pNotice = tProgress().BusyBegin(text);
  m_bShown = true;
}

tcBusyNotice::~tcBusyNotice() {
  // The flag decides, not the pointer: a begun notice is ended even if its handle is null.
  if (m_bShown) tProgress().BusyEnd(m_pNotice);
}
