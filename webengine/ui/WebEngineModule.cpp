// The web engine's module: wxWidgets' web view on WebKitGTK behind the
// interfaces of common/ui/WebEngineView.h. Loaded by the program when its
// first web view is made; it links the toolkit only (see CMakeLists.txt).
#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <glib.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/webview.h>
#include <wx/weakref.h>

#include "common/ui/WebEngineView.h"

namespace {

// WebKit hands a script's result (and the page source, and its editing
// checks) to wxWidgets' view later, from the event loop, and wxWidgets
// calls the view it was asked by when it comes: a view deleted meanwhile
// would be called deleted. So a view outlives what it still owes: the
// program's calls that wait for a result share this record with the view,
// and when the window owning the view goes while some wait or a result is
// owed, the view is parked (hidden, in a window of its own) until the last
// result has come, and only then deleted. Its waits end at once: the
// window they waited for is gone. A result that has not come within the
// wait's limit of its script's start is not waited for any longer: the
// parked view's page is ended (its web process stopped), which gives every
// script it owes its answer, as failed, and the view goes with the last.
struct tsViewLife {
  struct tsResult {
    bool done = false;
    bool ok = false;
    wxString text;
    gint64 started = 0;  // when the script was run, g_get_monotonic_time()
  };
  wxWebView* view = nullptr;
  int waiting = 0;        // calls now waiting in a nested event loop for the view
  int owed = 0;           // scripts run whose result has not come
  bool orphaned = false;  // the owning window has gone: the view is parked
  bool inSyncCall = false;  // wxWidgets itself waits for a script of the view
  std::map<unsigned, tsResult> results;  // by the number each script was run under
  unsigned lastNumber = 0;
};

// The hidden window that holds the parked views; it goes with the last of
// them, and never keeps the program from ending.
class tcParkingFrame : public wxFrame {
 public:
  static constexpr const char* kName = "nomyraParkedWebViews";
  tcParkingFrame() : wxFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxFRAME_NO_TASKBAR) {
    SetName(kName);
  }
  bool ShouldPreventAppExit() const override { return false; }
};

tcParkingFrame* ParkingFrame(bool make) {
  wxWindow* found = wxWindow::FindWindowByName(tcParkingFrame::kName);
  if (found || !make) return static_cast<tcParkingFrame*>(found);
  return new tcParkingFrame();
}

// The longest a script of a view is waited for; a script not done by then
// counts as failed, and its result, when it comes, is dropped.
unsigned g_nScriptWaitMs = 60000;

// The views made, for the count of those whose windows still exist.
std::vector<wxWeakRef<wxWebView>>& MadeViews() {
  static std::vector<wxWeakRef<wxWebView>> views;
  return views;
}

// Stops the web process of view's page: WebKit then answers every script
// the page owes, as failed. WebKitGTK is in the process with wxWidgets' web
// view (which links it); its function is looked up there.
bool EndThePage(wxWebView* view) {
  using tTerminate = void (*)(void*);
  static const tTerminate terminate = [] {
    void* webkit = dlopen("libwebkit2gtk-4.0.so.37", RTLD_LAZY | RTLD_NOLOAD);
    return webkit ? reinterpret_cast<tTerminate>(dlsym(webkit, "webkit_web_view_terminate_web_process")) : nullptr;
  }();
  void* native = view ? view->GetNativeBackend() : nullptr;
  if (!terminate || !native) return false;
  terminate(native);
  return true;
}

// A parked view's owed results that the wait's limit has passed for: its
// page is ended, once, so that the view goes.
gboolean EndOwedPastTheLimit(gpointer data) {
  const std::shared_ptr<tsViewLife>& life = *static_cast<std::shared_ptr<tsViewLife>*>(data);
  if (life->view && life->owed > 0 && !EndThePage(life->view))
    wxLogError("a parked web view's page could not be ended; the view stays until the program ends");
  return G_SOURCE_REMOVE;
}

void ForgetLife(gpointer data) { delete static_cast<std::shared_ptr<tsViewLife>*>(data); }

// For a view just parked that still owes results: when the limit of its
// oldest owed script has passed, its page is ended.
void EndOwedAtTheLimit(const std::shared_ptr<tsViewLife>& life) {
  gint64 oldest = G_MAXINT64;
  for (const auto& [number, result] : life->results)
    if (!result.done && result.started < oldest) oldest = result.started;
  if (oldest == G_MAXINT64) return;
  const gint64 dueMs = (oldest - g_get_monotonic_time()) / 1000 + static_cast<gint64>(g_nScriptWaitMs);
  const guint inMs = dueMs > 0 ? static_cast<guint>(dueMs) : 0;
  g_timeout_add_full(G_PRIORITY_DEFAULT, inMs, &EndOwedPastTheLimit, new std::shared_ptr<tsViewLife>(life),
                     &ForgetLife);
}

// Deletes a parked view once nothing waits for it and nothing is owed.
void ReleaseIfDone(const std::shared_ptr<tsViewLife>& life) {
  if (!life->orphaned || life->waiting > 0 || life->owed > 0 || !life->view) return;
  wxWebView* view = life->view;
  life->view = nullptr;
  // Not from inside the view's own event: after it, at the next idle time.
  wxTheApp->CallAfter([view] {
    delete view;
    tcParkingFrame* frame = ParkingFrame(false);
    if (frame && frame->GetChildren().empty()) frame->Destroy();
  });
}

gboolean EndTheWait(gpointer timedOut) {
  *static_cast<bool*>(timedOut) = true;
  return G_SOURCE_REMOVE;
}

// Counts a call that waits in a nested event loop for the view.
class tcWaitingFor {
 public:
  explicit tcWaitingFor(std::shared_ptr<tsViewLife> life) : m_Life(std::move(life)) { ++m_Life->waiting; }
  ~tcWaitingFor() {
    --m_Life->waiting;
    ReleaseIfDone(m_Life);
  }
  tcWaitingFor(const tcWaitingFor&) = delete;
  tcWaitingFor& operator=(const tcWaitingFor&) = delete;

 private:
  std::shared_ptr<tsViewLife> m_Life;
};

class tcWebKitView : public tiWebEngineView {
 public:
  tcWebKitView(wxWebView* view, tiWebEngineClient* client)
      : m_pView(view), m_pClient(client), m_Life(std::make_shared<tsViewLife>()) {
    m_Life->view = view;
    // The handler lives with the view and keeps the record as long.
    std::shared_ptr<tsViewLife> life = m_Life;
    m_pView->Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, [life](wxWebViewEvent& event) {
      const unsigned number = static_cast<unsigned>(reinterpret_cast<uintptr_t>(event.GetClientData()));
      auto it = life->results.find(number);
      if (it == life->results.end()) return event.Skip();
      --life->owed;
      it->second.done = true;
      it->second.ok = !event.IsError();
      it->second.text = event.GetString();
      ReleaseIfDone(life);
    });
    m_pView->EnableAccessToDevTools(true);
    m_pView->Bind(wxEVT_WEBVIEW_NAVIGATING, &tcWebKitView::OnNavigating, this);
    m_pView->Bind(wxEVT_WEBVIEW_LOADED, &tcWebKitView::OnLoaded, this);
    m_pView->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &tcWebKitView::OnScriptMessage, this);
    m_pView->Bind(wxEVT_CONTEXT_MENU, &tcWebKitView::OnContextMenu, this);
  }
  // The window stays with its parent; it no longer reports to the client.
  ~tcWebKitView() override {
    m_pView->Unbind(wxEVT_WEBVIEW_NAVIGATING, &tcWebKitView::OnNavigating, this);
    m_pView->Unbind(wxEVT_WEBVIEW_LOADED, &tcWebKitView::OnLoaded, this);
    m_pView->Unbind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &tcWebKitView::OnScriptMessage, this);
    m_pView->Unbind(wxEVT_CONTEXT_MENU, &tcWebKitView::OnContextMenu, this);
    if (m_Life->waiting == 0 && m_Life->owed == 0) return;
    // Something still waits for the view, or is owed to it: it leaves the
    // window being deleted for the parking window, and goes when done.
    m_Life->orphaned = true;
    m_pView->Hide();
    m_pView->Reparent(ParkingFrame(true));
    if (m_Life->owed > 0) EndOwedAtTheLimit(m_Life);
  }
  tcWebKitView(const tcWebKitView&) = delete;
  tcWebKitView& operator=(const tcWebKitView&) = delete;

  wxWindow* GetWindow() override { return m_pView; }
  wxWebView* GetWebView() override { return m_pView; }
  void LoadURL(const wxString& url) override { m_pView->LoadURL(url); }
  void SetPage(const wxString& html, const wxString& baseURL) override { m_pView->SetPage(html, baseURL); }
  bool RunScript(const wxString& script, wxString* result) override {
    // Only what is on the stack from here on: this object goes with its
    // window, which may be deleted while the loop below runs.
    std::shared_ptr<tsViewLife> life = m_Life;
    wxWebView* view = m_pView;
    // wxWidgets' own wait for a script of the view takes whichever result
    // comes first: none is started inside it.
    if (life->inSyncCall) return false;
    tcWaitingFor waiting(life);
    const unsigned number = ++life->lastNumber;
    life->results[number].started = g_get_monotonic_time();
    ++life->owed;
    view->RunScriptAsync(script, reinterpret_cast<void*>(static_cast<uintptr_t>(number)));
    // The wait blocks in the main loop until an event comes, as wxWidgets'
    // own wait for a script does, and may be entered again from an event
    // handled in it: a script run then waits for its own result inside.
    const unsigned limitMs = g_nScriptWaitMs;
    bool timedOut = false;
    const guint timer = g_timeout_add(limitMs, &EndTheWait, &timedOut);
    while (!life->results[number].done && !life->orphaned && !timedOut) g_main_context_iteration(nullptr, TRUE);
    if (!timedOut) g_source_remove(timer);
    if (timedOut && !life->results[number].done)
      wxLogError("the script gave no result within %u ms; its wait was ended", limitMs);
    const tsViewLife::tsResult done = life->results[number];
    // A result that is still owed is dropped when it comes.
    if (done.done) life->results.erase(number);
    if (!done.done) return false;
    if (result) *result = done.text;
    return done.ok;
  }
  wxString GetCurrentURL() override { return m_pView->GetCurrentURL(); }
  wxString GetPageSource() override {
    tcWaitingFor waiting(m_Life);
    return m_pView->GetPageSource();
  }
  void Copy() override {
    std::shared_ptr<tsViewLife> life = m_Life;
    wxWebView* view = m_pView;
    tcWaitingFor waiting(life);
    if (view->CanCopy() && !life->orphaned) view->Copy();
  }
  bool AddScriptMessageHandler(const wxString& name) override {
    std::shared_ptr<tsViewLife> life = m_Life;
    tcWaitingFor waiting(life);
    life->inSyncCall = true;
    const bool added = m_pView->AddScriptMessageHandler(name);
    life->inSyncCall = false;
    return added;
  }
  void RemoveScriptMessageHandler(const wxString& name) override { m_pView->RemoveScriptMessageHandler(name); }
  void AddUserScript(const wxString& script) override { m_pView->AddUserScript(script); }
  bool Find(const wxString& text, bool backwards) override {
    int flags = wxWEBVIEW_FIND_WRAP | wxWEBVIEW_FIND_HIGHLIGHT_RESULT;
    if (backwards) flags |= wxWEBVIEW_FIND_BACKWARDS;
    tcWaitingFor waiting(m_Life);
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
  std::shared_ptr<tsViewLife> m_Life;
};

class tcWebKitFactory : public tiWebEngineFactory {
 public:
  tiWebEngineView* CreateView(wxWindow* parent, tiWebEngineClient* client) override {
    if (!parent || !client || !wxWebView::IsBackendAvailable(wxWebViewBackendWebKit)) return nullptr;
    wxWebView* view = wxWebView::New(wxWebViewBackendWebKit);
    if (!view) return nullptr;
    if (!view->Create(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxWebViewBackendWebKit)) {
      delete view;
      return nullptr;
    }
    MadeViews().emplace_back(view);
    return new tcWebKitView(view, client);
  }
  void SetScriptWaitLimit(unsigned ms) override { g_nScriptWaitMs = ms; }
  int LiveViewCount() override {
    std::vector<wxWeakRef<wxWebView>>& views = MadeViews();
    views.erase(std::remove_if(views.begin(), views.end(), [](const wxWeakRef<wxWebView>& v) { return !v; }),
                views.end());
    return static_cast<int>(views.size());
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
