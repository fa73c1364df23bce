#pragma once
// HTML views. Every window that shows HTML holds one CHtmlProvider, which
// hides the engine that draws the page: wxHtmlWindow (CHtmlProviderWX) or a
// wxWebView on WebKitGTK (CHtmlProviderWXWebkit), made by the web engine's
// module, loaded with the first web view (common/ui/WebEngine.h). Make views with
// CreateHTMLWindow and destroy them with DeleteHTMLWindow; place
// GetWindow() into the owner's sizer. Clicked links come back to the owner
// through one callback: true means the owner handled the link and the view
// does not navigate.
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <wx/html/htmlwin.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "common/ui/WebEngineView.h"
#include "fendcore/misc/Signal.h"

class tiCommandTarget;
class wxMenu;

// An entry of a view's context menu: the registered command it runs
// (common/CommandRegistry.h) and the text it shows.
struct tsHtmlMenuCommand {
  std::string command;
  std::wstring label;
};

// (owner, link target) -> true when the owner handled the link.
typedef bool (*tHtmlLinkCallback)(void* owner, const wchar_t* link);
// Host functions that page scripts call (as wxWebKitHost.<name>(...));
// they get the callback's object and the script's arguments as texts.
typedef void (*tHtmlScriptCallback)(void* object, const std::vector<std::wstring>& args);
typedef std::wstring (*tHtmlScriptCallbackWithResult)(void* object, const std::vector<std::wstring>& args);

class CHtmlProvider {
 public:
  CHtmlProvider(void* owner, tHtmlLinkCallback callback, void* userData);
  // Logs "~CHtmlProvider". The view window belongs to its parent window.
  virtual ~CHtmlProvider();

  virtual void SetPage8(const std::string& page8) = 0;
  // Wide text: converted to UTF-8 and handed to SetPage8.
  virtual void SetPage(const std::wstring& page);
  // A file path or an address.
  virtual void LoadPage(const std::wstring& target) = 0;
  virtual void SetSize(int x, int y, int width, int height) = 0;
  // The value of the script's last expression; "" where scripts can't run.
  virtual std::wstring RunScriptWithResult(const std::wstring& script);
  // Runs a script without reading a result; nothing where scripts can't run.
  virtual void RunScript(const std::wstring& script, const wchar_t* label);
  virtual bool CanRunScripts();
  // Makes name callable from the page as wxWebKitHost.<name>(...). False
  // where the view can't deliver script calls.
  virtual bool RegisterScriptCallback(const std::wstring& name, void* object, tHtmlScriptCallback function);
  virtual bool RegisterScriptCallbackWithResult(const std::wstring& name, void* object,
                                                tHtmlScriptCallbackWithResult function);
  virtual wxWindow* GetWindow() = 0;
  // Finds text in the page (forward or backward, from the current match
  // on); false where the view can't find or nothing was found.
  virtual bool FindInPage(const std::wstring& text, bool forward) { return false; }
  // The room the page's content takes, margins included, with no line
  // broken that need not break (a table as wide as its cells ask); false
  // where the view can't say (no page laid out yet). A web view says it
  // of the page it has loaded.
  virtual bool ContentSize(int& width, int& height) { return false; }
  // The view's context menu offers these commands instead of its own
  // print, view source and copy, each run through the registry on chooser
  // (the window the view shows a page of); nothing where the view has no
  // context menu of its own.
  virtual void SetContextMenuCommands(const std::vector<tsHtmlMenuCommand>& commands, tiCommandTarget* chooser) {}

  // Raised after a page that the program set has loaded.
  tcSignal<> m_DocumentLoaded;

  void* GetOwner() const { return m_pOwner; }
  tHtmlLinkCallback GetLinkCallback() const { return m_pfnLinkCallback; }
  void* GetUserData() const { return m_pUserData; }

  CHtmlProvider(const CHtmlProvider&) = delete;
  CHtmlProvider& operator=(const CHtmlProvider&) = delete;

 protected:
  std::list<void*> m_Items;  // owned items; none are added by the views themselves
  void* m_pOwner = nullptr;
  tHtmlLinkCallback m_pfnLinkCallback = nullptr;
  void* m_pUserData = nullptr;
  wxWindow* m_pWindow = nullptr;
};

// The wxHtmlWindow of CHtmlProviderWX: text can't be selected; links go to
// the owner's callback first and are followed when it doesn't handle them.
class CHtmlWX : public wxHtmlWindow {
 public:
  CHtmlWX(wxWindow* parent, void* owner, tHtmlLinkCallback callback);
  void OnLinkClicked(const wxHtmlLinkInfo& link) override;
  virtual void SetPage8(const std::string& page8);
  virtual void LoadPage(const std::wstring& target);
  // The provider is gone (and its owner may be): links are followed
  // without asking anyone.
  void Detach();
  // The provider that made the window (null once it is gone).
  CHtmlProvider* m_pProvider = nullptr;

 private:
  void* m_pOwner = nullptr;
  tHtmlLinkCallback m_pfnLinkCallback = nullptr;
};

class CHtmlProviderWX : public CHtmlProvider {
 public:
  CHtmlProviderWX(wxWindow* parent, void* owner, tHtmlLinkCallback callback, void* userData);
  // The window stays with its parent but no longer calls the owner.
  ~CHtmlProviderWX() override;
  void SetPage8(const std::string& page8) override;
  void LoadPage(const std::wstring& target) override;
  void SetSize(int x, int y, int width, int height) override;
  bool ContentSize(int& width, int& height) override;
  wxWindow* GetWindow() override { return m_pHtml; }
  CHtmlWX* GetHtmlWindow() const { return m_pHtml; }

 private:
  wxWeakRef<CHtmlWX> m_pHtml;
};

class CHtmlProviderWXWebkit;

// The provider of a view's window (either engine), or null.
CHtmlProvider* tHtmlProviderOf(wxWindow* window);

// True while a web view runs a script (its engine runs the event loop
// until the script is done): idle work and page rebuilds of the windows
// wait for it.
bool tHtmlViewQueryRunning();

// A web view's script under way, for the scope: tHtmlViewQueryRunning is
// true meanwhile, and the end of the last one wakes the idle work that
// waited (the windows' idle handlers wait without asking for more idle
// events, which would keep the event loop from ever waiting: a print
// dialog a page opens stays open as long as the user likes).
class tcHtmlViewQuery {
 public:
  tcHtmlViewQuery();
  ~tcHtmlViewQuery();
  tcHtmlViewQuery(const tcHtmlViewQuery&) = delete;
  tcHtmlViewQuery& operator=(const tcHtmlViewQuery&) = delete;
};

// The window of a web view: a plain window that the engine's view fills.
// Pages set as text are written to a private page file and loaded from
// there, so that they may load local files next to them. Without the
// engine (its module could not be loaded, or no back end) the window stays
// empty and says why once as a visible warning.
//
// The engine's view is made with the window, or, asked for, at the window's
// first idle time, once what was made with it has been drawn: loading the
// engine and starting its processes then does not hold up the rest of the
// window. A page or an address set before is kept and loaded when the view
// is made; anything else that needs the view (scripts, find, copy, host
// functions, the web view itself) makes it at once.
class CHtmlWXWebkit : public wxWindow, public tiWebEngineClient {
 public:
  CHtmlWXWebkit(CHtmlProviderWXWebkit* provider, wxWindow* parent, void* owner, tHtmlLinkCallback callback,
                void* userData, bool makeViewWhenIdle = false);
  ~CHtmlWXWebkit() override;

  // The engine's reports. A navigation to a program link or a mail link is
  // cancelled (the link goes to the owner or the mail handler), one the
  // owner handles too; the page this window loads itself is no link.
  bool OnEngineNavigating(const wxString& url) override;
  void OnEngineLoaded() override;
  void OnEngineScriptMessage(const wxString& handler, const wxString& message) override;
  void OnEngineContextMenu() override;

  // The commands its context menu offers (CHtmlProvider::SetContextMenuCommands).
  void SetContextMenuCommands(const std::vector<tsHtmlMenuCommand>& commands, tiCommandTarget* chooser);
  // Appends the context menu's entries to menu: the commands set, each
  // under its command's id, greyed by its enabled check and run on the
  // chooser when chosen on menu; else the view's own print, view source
  // and copy.
  void FillContextMenu(wxMenu& menu);

  virtual void RunScript(const std::wstring& script);
  virtual void Print();
  virtual void ViewSource();
  virtual void Copy();
  virtual void SetPage8(const std::string& page8);
  virtual void LoadPage(const std::wstring& target);
  // Finds text in the page (wrapping round); false when nothing was found.
  bool FindInPage(const std::wstring& text, bool forward);

  // Null when no web view could be made. Makes the view if it waits.
  wxWebView* GetWebView() { return Engine() ? m_pEngine->GetWebView() : nullptr; }
  // Whether the engine's view has been made (or tried) yet.
  bool HasMadeView() const { return m_bEngineTried; }
  // The last URL this window loaded itself.
  const wxString& GetLoadedURL() const { return m_sLoadingURL; }
  // The provider that made the window (null once it is gone).
  CHtmlProvider* GetProvider() const;
  bool RunScriptWithResult(const std::wstring& script, std::wstring& result);
  bool AddHostCallback(const std::wstring& name, void* object, tHtmlScriptCallback function,
                       tHtmlScriptCallbackWithResult functionWithResult);
  // Runs the host callback named by a script message ("name&arg&arg", each
  // part URI-encoded). False for an unknown name or a malformed message.
  bool DispatchHostMessage(const std::string& message);
  // How many script messages came from pages the program did not set.
  size_t GetNumIgnoredMessages() const { return m_nIgnoredMessages; }
  // A program link clicked in the page, handed to the owner's callback.
  void FollowLink(const std::wstring& link);
  // The provider is gone (and its owner may be): no link or script message
  // reaches the owner, the provider or a host callback any more.
  void Detach();

 private:
  struct HostCallback {
    std::wstring name;
    void* object = nullptr;
    tHtmlScriptCallback function = nullptr;
    tHtmlScriptCallbackWithResult functionWithResult = nullptr;
  };
  void OnContextMenuCommand(wxCommandEvent& event);
  // Tells the user, once for the run, that views stay blank for want of
  // the engine (why).
  void TellEngineMissing(const std::wstring& why);
  // The engine's view, made first if it waits (null when it can't be made).
  tiWebEngineView* Engine();
  void MakeEngine();
  void OnIdleMakeEngine(wxIdleEvent& event);
  // Keeps a page (or an address) set before the view is made, for then.
  void KeepPending(bool isTarget, const std::string& page8, const std::wstring& target);
  // True while the view shows the page this window loaded itself.
  bool ShowsOwnPage() const;

  CHtmlProviderWXWebkit* m_pProvider = nullptr;
  std::unique_ptr<tiWebEngineView> m_pEngine;
  std::string m_sText;
  void* m_pOwner = nullptr;
  tHtmlLinkCallback m_pfnLinkCallback = nullptr;
  void* m_pUserData = nullptr;
  wxString m_sLoadingURL;
  std::vector<HostCallback> m_Callbacks;
  bool m_bHostHandler = false;
  bool m_bEngineTried = false;
  // A page (or, m_bPendingIsTarget, an address) set before the view was made.
  bool m_bPagePending = false;
  bool m_bPendingIsTarget = false;
  std::string m_sPendingPage8;
  std::wstring m_sPendingTarget;
  size_t m_nIgnoredMessages = 0;
  std::vector<tsHtmlMenuCommand> m_MenuCommands;
  tiCommandTarget* m_pMenuChooser = nullptr;
  int m_nQueryDepth = 0;               // queries of this view waiting for their result
  std::vector<std::string> m_Queued;   // script messages that came in meanwhile
  void DispatchQueued();
};

class CHtmlProviderWXWebkit : public CHtmlProvider {
 public:
  CHtmlProviderWXWebkit(wxWindow* parent, void* owner, tHtmlLinkCallback callback, void* userData,
                        bool makeViewWhenIdle = false);
  // The window stays with its parent but no longer calls the owner.
  ~CHtmlProviderWXWebkit() override;
  void SetPage8(const std::string& page8) override;
  void LoadPage(const std::wstring& target) override;
  void SetSize(int x, int y, int width, int height) override;
  std::wstring RunScriptWithResult(const std::wstring& script) override;
  void RunScript(const std::wstring& script, const wchar_t* label) override;
  bool CanRunScripts() override { return true; }
  bool RegisterScriptCallback(const std::wstring& name, void* object, tHtmlScriptCallback function) override;
  bool RegisterScriptCallbackWithResult(const std::wstring& name, void* object,
                                        tHtmlScriptCallbackWithResult function) override;
  wxWindow* GetWindow() override { return m_pWeb; }
  bool FindInPage(const std::wstring& text, bool forward) override;
  bool ContentSize(int& width, int& height) override;
  void SetContextMenuCommands(const std::vector<tsHtmlMenuCommand>& commands, tiCommandTarget* chooser) override;
  CHtmlWXWebkit* GetWebWindow() const { return m_pWeb; }

 private:
  wxWeakRef<CHtmlWXWebkit> m_pWeb;  // null once its parent destroyed it
};

// kind 2 asks for the web view whatever the selection; -1 follows the web
// layout engine selection (tApp()->Switches().nWebLayoutEngine).
// makeViewWhenIdle: a web view's engine is made at the window's first idle
// time (see CHtmlWXWebkit).
CHtmlProvider* CreateHTMLWindow(wxWindow* parent, void* owner, tHtmlLinkCallback callback, void* userData,
                                int kind = -1, bool makeViewWhenIdle = false);
// Deletes the provider (not null) and clears the pointer.
void DeleteHTMLWindow(CHtmlProvider*& provider);

// Replaces the content of element id of the page in view with html (UTF-8);
// nothing without an id or where the view can't run scripts.
void tScriptSetElementContent(CHtmlProvider* view, const wchar_t* id, const std::string& html8);
