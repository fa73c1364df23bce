#include "app/ui/BrowserWindow.h"

#include <wx/dialog.h>
#include <wx/html/htmlwin.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include "app/Controller.h"
#include "app/DocController.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"

namespace {

// Until the shared help window is there: a plain dialog with an HTML view.
wxWindow* tCreatePlainBrowserWindow(wxWindow* parent, const std::wstring& title, const std::wstring& address) {
  wxDialog* dlg = new wxDialog(parent, wxID_ANY, wxString(title), wxDefaultPosition, wxSize(800, 600),
                               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  wxHtmlWindow* view = new wxHtmlWindow(dlg, wxID_ANY);
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(view, 1, wxEXPAND);
  dlg->SetSizer(sizer);
  dlg->Show();
  {
    wxLogNull quiet;  // an address it cannot load leaves the view empty
    view->LoadPage(wxString(address));
  }
  return dlg;
}

tPROC_CREATEBROWSERWINDOW g_pfnCreateBrowserWindow = tCreatePlainBrowserWindow;

}  // namespace

tcModule_wxWindow::~tcModule_wxWindow() {
  if (wxWindow* w = m_pWindow.get()) w->Destroy();
}

void tSetBrowserWindowFactory(tPROC_CREATEBROWSERWINDOW factory) {
  g_pfnCreateBrowserWindow = factory ? factory : tCreatePlainBrowserWindow;
}

void tOpenBrowser(const std::string& address) {
  tcLog::LogStr("tOpenBrowser");
  CController* controller = tController();
  CFrameWindowBase* frame = controller ? controller->GetFrame() : nullptr;
  tcModuleManager* modules = frame ? frame->GetFrameModuleManager() : nullptr;
  if (!modules) return;
  const std::wstring wide = tFromUTF8(address);
  const std::wstring name = L"browser:" + wide;
  if (tcModule* old = modules->FindNamedModule(name)) modules->DisposeModule(old);
  wxWindow* window = g_pfnCreateBrowserWindow(dynamic_cast<wxWindow*>(frame), wide, wide);
  if (window) modules->AddNamedModule(name, new tcModule_wxWindow(window));
}
