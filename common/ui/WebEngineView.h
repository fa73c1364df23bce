#pragma once
// The web engine behind the HTML views that run scripts (CHtmlWXWebkit).
// The engine's code, and with it wxWidgets' web view library and the
// libraries under it (WebKitGTK, JavaScriptCore, GStreamer and their own:
// about 80 of the program's libraries), lives in a module of its own,
// webengine/ (nomyra_webengine), loaded when the first web view is made:
// the main window and a document open without those libraries.
//
// The module sees the program only through the interfaces of this header,
// which are header-only: the module links the toolkit and nothing of the
// program, so it carries no second copy of the program's state.
#include <wx/string.h>

class wxWebView;
class wxWindow;

// What an engine view reports to the window that owns it; called on the
// GUI thread, from the view's events.
class tiWebEngineClient {
 public:
  // A navigation of the view to url is about to start: true cancels it.
  virtual bool OnEngineNavigating(const wxString& url) = 0;
  // A page finished loading.
  virtual void OnEngineLoaded() = 0;
  // A page script posted message to the script message handler named
  // handler (empty where the engine does not name it).
  virtual void OnEngineScriptMessage(const wxString& handler, const wxString& message) = 0;
  // The user asked for the view's context menu.
  virtual void OnEngineContextMenu() = 0;

 protected:
  ~tiWebEngineClient() = default;
};

// One web view made by the engine, a child window of the parent it was made
// in; the window tree destroys the view's window, deleting this object
// only stops its reports to the client. Every call is made on the GUI
// thread.
class tiWebEngineView {
 public:
  virtual ~tiWebEngineView() = default;
  // The view's window, as the toolkit's window and as the web view.
  virtual wxWindow* GetWindow() = 0;
  virtual wxWebView* GetWebView() = 0;
  virtual void LoadURL(const wxString& url) = 0;
  virtual void SetPage(const wxString& html, const wxString& baseURL) = 0;
  // Runs script in the page; the value of its last expression in result
  // where result is not null. False when the script failed.
  virtual bool RunScript(const wxString& script, wxString* result) = 0;
  virtual wxString GetCurrentURL() = 0;
  virtual wxString GetPageSource() = 0;
  // Copies the selection, where there is one.
  virtual void Copy() = 0;
  virtual bool AddScriptMessageHandler(const wxString& name) = 0;
  virtual void RemoveScriptMessageHandler(const wxString& name) = 0;
  // A script run at the start of every page.
  virtual void AddUserScript(const wxString& script) = 0;
  // Finds text in the page (wrapping round, the match highlighted): false
  // when nothing was found.
  virtual bool Find(const wxString& text, bool backwards) = 0;
};

// What the module hands the program: it makes the views.
class tiWebEngineFactory {
 public:
  // A view filling a window of parent that reports to client, or null
  // where no web view back end could be made.
  virtual tiWebEngineView* CreateView(wxWindow* parent, tiWebEngineClient* client) = 0;
  // The longest a view's RunScript waits for its script (60 s unless
  // set): then it ends the wait, logs it and answers false.
  virtual void SetScriptWaitLimit(unsigned ms) = 0;
  // The views made whose windows exist now, parked ones among them.
  virtual int LiveViewCount() = 0;

 protected:
  ~tiWebEngineFactory() = default;
};

// The module's one exported function, found by this name: the factory,
// which lives as long as the process.
#define NOMYRA_WEBENGINE_ENTRY "NomyraWebEngineFactory"
typedef tiWebEngineFactory* (*tWebEngineEntry)();
