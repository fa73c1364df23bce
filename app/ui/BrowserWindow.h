#pragma once
// Browser windows of the program's own, kept by the main window's module
// manager under "browser:" + address.
#include <wx/window.h>
// After the window: the weak reference's header alone misses the standard traits it uses.
#include <wx/weakref.h>

#include <string>

#include "fendcore/misc/ModuleManager.h"

// A window kept as a named module; disposing of the module closes the
// window when it is still open.
class tcModule_wxWindow : public tcModule {
 public:
  explicit tcModule_wxWindow(wxWindow* window) : m_pWindow(window) {}
  ~tcModule_wxWindow() override;
  wxWindow* GetWindow() const { return m_pWindow.get(); }

 private:
  wxWeakRef<wxWindow> m_pWindow;
};

class CFrameWindowBase;

// Opens the address (UTF-8) in a browser window of the main window frame (a
// help window over it, titled with the address, kept by its module manager),
// replacing one that main window has open for it. Nothing without a main
// window or its module manager.
void tOpenBrowser(CFrameWindowBase* frame, const std::string& address);
