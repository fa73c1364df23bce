/*
 * Opens a help window for an address and files it in the frame's module manager under a name built
 * from that address, by which a later call finds and replaces it.
 */
#include "app/ui/BrowserWindow.h"

#include "app/Controller.h"
#include "app/DocController.h"
#include "app/ui/AboutHelp.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"

tcModule_wxWindow::~tcModule_wxWindow() {
  // The weak reference reads null once the window is gone, so one already destroyed elsewhere is
  // left alone.
  if (wxWindow* w = m_pWindow.get()) w->Destroy();
}

void tOpenBrowser(CFrameWindowBase* frame, const std::string& address) {
  tcLog::LogStr("tOpenBrowser");
  tcModuleManager* modules = frame ? frame->GetFrameModuleManager() : nullptr;
  if (!modules) return;
  const std::wstring wide = tFromUTF8(address);
  const std::wstring name = L"browser:" + wide;
  if (tcModule* old = modules->FindNamedModule(name)) modules->DisposeModule(old);
  CDlgHelp* window = new CDlgHelp(dynamic_cast<wxWindow*>(frame), wide.c_str(), -1, -1, 800, 600);
  window->Show();
  window->LoadPage(wide.c_str());
  modules->AddNamedModule(name, new tcModule_wxWindow(window));
}
