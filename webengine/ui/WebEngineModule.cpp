// The web engine's module: wxWidgets' web view on WebKitGTK behind the
// interfaces of common/ui/WebEngineView.h. Loaded by the program when its
// first web view is made; it links the toolkit only (see CMakeLists.txt).
#include <wx/sizer.h>
#include <wx/webview.h>

#include "common/ui/WebEngineView.h"

namespace {

// Adapts a wxWebView to the engine interface: calls are forwarded to the view, and four of its
// events are passed on to the client. It owns neither pointer. Both must outlive it, since the
// destructor still uses the view to unbind and the handlers call the client without a check.
class tcWebKitView : public tiWebEngineView {
 public:
  tcWebKitView(wxWebView* view, tiWebEngineClient* client) : m_pView(view), m_pClient(client) {
    m_pView->EnableAccessToDevTools(true);
    m_pView->Bind(wxEVT_WEBVIEW_NAVIGATING, &tcWebKitView::OnNavigating, this);
    m_pView->Bind(wxEVT_WEBVIEW_LOADED, &tcWebKitView::OnLoaded, this);
    m_pView->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &tcWebKitView::OnScriptMessage, this);
    m_pView->Bind(wxEVT_CONTEXT_MENU, &tcWebKitView::OnContextMenu, this);
  }
  // The window stays with its parent; it no longer reports to the client.
  ~tcWebKitView() override {
    // Each Unbind repeats the arguments of its Bind, which is how wxWidgets finds the handler. A
    // binding left behind would call into this destroyed object at the window's next event.
    m_pView->Unbind(wxEVT_WEBVIEW_NAVIGATING, &tcWebKitView::OnNavigating, this);
    m_pView->Unbind(wxEVT_WEBVIEW_LOADED, &tcWebKitView::OnLoaded, this);
    m_pView->Unbind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &tcWebKitView::OnScriptMessage, this);
    m_pView->Unbind(wxEVT_CONTEXT_MENU, &tcWebKitView::OnContextMenu, this);
  }
  tcWebKitView(const tcWebKitView&) = delete;
  tcWebKitView& operator=(const tcWebKitView&) = delete;

  wxWindow* GetWindow() override { return m_pView; }
  wxWebView* GetWebView() override { return m_pView; }
  void LoadURL(const wxString& url) override { m_pView->LoadURL(url); }
  void SetPage(const wxString& html, const wxString& baseURL) override { m_pView->SetPage(html, baseURL); }
  bool RunScript(const wxString& script, wxString* result) override { return m_pView->RunScript(script, result); }
  wxString GetCurrentURL() override { return m_pView->GetCurrentURL(); }
  wxString GetPageSource() override { return m_pView->GetPageSource(); }
  void Copy() override {
    if (m_pView->CanCopy()) m_pView->Copy();
  }
  bool AddScriptMessageHandler(const wxString& name) override { return m_pView->AddScriptMessageHandler(name); }
  void RemoveScriptMessageHandler(const wxString& name) override { m_pView->RemoveScriptMessageHandler(name); }
  void AddUserScript(const wxString& script) override { m_pView->AddUserScript(script); }
  // Searches past the end of the page and on from the other side, highlighting the matches. Any
  // result but wxNOT_FOUND counts as found, 0 included.
  bool Find(const wxString& text, bool backwards) override {
    int flags = wxWEBVIEW_FIND_WRAP | wxWEBVIEW_FIND_HIGHLIGHT_RESULT;
    if (backwards) flags |= wxWEBVIEW_FIND_BACKWARDS;
    return m_pView->Find(text, flags) != wxNOT_FOUND;
  }

 private:
  void OnNavigating(wxWebViewEvent& event) {
    // True from the client stops the engine from loading the address; false lets the navigation go
    // on.
    if (m_pClient->OnEngineNavigating(event.GetURL())) event.Veto();
  }
  void OnLoaded(wxWebViewEvent& event) {
    // Lets other handlers see the event too. It is done first, so the event is not touched again
    // after the client's code has run.
    event.Skip();
    m_pClient->OnEngineLoaded();
  }
  void OnScriptMessage(wxWebViewEvent& event) {
    m_pClient->OnEngineScriptMessage(event.GetMessageHandler(), event.GetString());
  }
  // The event is not skipped, so it counts as handled and goes no further.
  void OnContextMenu(wxContextMenuEvent&) { m_pClient->OnEngineContextMenu(); }

  wxWebView* m_pView;
  tiWebEngineClient* m_pClient;
};

class tcWebKitFactory : public tiWebEngineFactory {
 public:
  // Gives null for a missing argument, an unavailable WebKit backend or a failed creation. The
  // factory keeps no pointer to the adapter it returns, so deleting that is up to the caller,
  // while the web view itself belongs to the parent window.
  tiWebEngineView* CreateView(wxWindow* parent, tiWebEngineClient* client) override {
    if (!parent || !client || !wxWebView::IsBackendAvailable(wxWebViewBackendWebKit)) return nullptr;
    wxWebView* view = wxWebView::New(wxWebViewBackendWebKit);
    if (!view) return nullptr;
    // New makes only the object; Create makes the window and attaches it to the parent. If that
    // fails, no parent will delete the view, so it is deleted here.
    if (!view->Create(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxWebViewBackendWebKit)) {
      delete view;
      return nullptr;
    }
    return new tcWebKitView(view, client);
  }
};

}  // namespace

// C linkage keeps the symbol name unmangled and the default visibility keeps it exported, so the
// program can look it up by name after loading the module.
extern "C" __attribute__((visibility("default"))) tiWebEngineFactory* NomyraWebEngineFactory() {
  // The factory lives as long as the module stays loaded, and callers must not delete it.
  static tcWebKitFactory factory;
  return &factory;
}
