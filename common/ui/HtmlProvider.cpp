#include "common/ui/HtmlProvider.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/render/Render.h"

#include <cwchar>

#include <memory>
#include <set>

#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/html/htmlcell.h>
#include <wx/html/winpars.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/tokenzr.h>
#include <wx/uri.h>
#include <wx/weakref.h>

#include "common/CommandRegistry.h"
#include "common/HtmlPages.h"
#include "common/Reporters.h"
#include "common/ui/ControlIds.h"
#include "common/ui/ViewSourceDialog.h"
#include "common/ui/WebEngine.h"
#include "fendcore/misc/Shell.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/app/AppContext.h"

namespace {

// The one script message handler of a web window; page scripts reach the
// host callbacks through the object wxWebKitHost that forwards to it.
const char kHostHandler[] = "nomyraHost";

// Offsets into the block of ids of the web view's context menu.
enum { ID_CONTEXT_PRINT, ID_CONTEXT_VIEWSOURCE, ID_CONTEXT_COPY, kHtmlContextIdCount };

const CControlIds& HtmlContextMenuIds() {
  static const CControlIds ids(kHtmlContextIdCount);
  return ids;
}
int HtmlContextMenuId(int offset) { return HtmlContextMenuIds().Id(offset); }

bool IsScriptName(const std::wstring& name) {
  if (name.empty()) return false;
  for (wchar_t c : name)
    if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_'))
      return false;
  return true;
}

std::wstring HostFunctionScript(const std::wstring& name) {
  return L"window.wxWebKitHost=window.wxWebKitHost||{};window.wxWebKitHost." + name +
         L"=function(){var a=['" + name +
         L"'];for(var i=0;i<arguments.length;i++)a.push(encodeURIComponent(String(arguments[i])));"
         L"window.webkit.messageHandlers." + tFromUTF8(kHostHandler) + L".postMessage(a.join('&'));return '';};";
}

// Program links ("plov://WORD:args") are not URLs: the web engine reads
// "WORD:args" as a host and a port, and drops a click on an invalid or
// blocked port ("L:15", "FILTER_CHILD:4,12") without asking the host. A
// script in every page takes a click on one before the engine does and
// navigates to the address wrapped in a scheme without host or port; the
// view hands the address, as the page wrote it, to the owner.
const char kLinkScheme[] = "nomyra-link:";

std::wstring LinkClickScript() {
  return L"document.addEventListener('click',function(e){if(e.defaultPrevented||e.button!==0)return;"
         L"var a=e.target&&e.target.closest?e.target.closest('a[href]'):null;if(!a)return;"
         L"var h=a.getAttribute('href');if(h.indexOf('plov://')!==0)return;e.preventDefault();"
         L"window.location.href='" +
         tFromUTF8(kLinkScheme) + L"'+encodeURIComponent(h);},true);";
}

}  // namespace

// ---------------------------------------------------------------------------
// CHtmlProvider
// ---------------------------------------------------------------------------
CHtmlProvider::CHtmlProvider(void* owner, tHtmlLinkCallback callback, void* userData) {
  if (owner && (callback || userData)) {
    m_pOwner = owner;
    m_pfnLinkCallback = callback;
    m_pUserData = userData;
  }
}

CHtmlProvider::~CHtmlProvider() {
  kwLog(L"~CHtmlProvider");
  m_Items.clear();
}

void CHtmlProvider::SetPage(const std::wstring& page) { SetPage8(tToUTF8(page)); }
std::wstring CHtmlProvider::RunScriptWithResult(const std::wstring&) { return std::wstring(); }
void CHtmlProvider::RunScript(const std::wstring&, const wchar_t*) {}
bool CHtmlProvider::CanRunScripts() { return false; }
bool CHtmlProvider::RegisterScriptCallback(const std::wstring&, void*, tHtmlScriptCallback) { return false; }
bool CHtmlProvider::RegisterScriptCallbackWithResult(const std::wstring&, void*, tHtmlScriptCallbackWithResult) {
  return false;
}

// ---------------------------------------------------------------------------
// wxHtmlWindow
// ---------------------------------------------------------------------------
void CHtmlWX::OnLinkClicked(const wxHtmlLinkInfo& link) {
  if (m_pOwner && m_pfnLinkCallback) {
    std::wstring href = link.GetHref().ToStdWstring();
    if (m_pfnLinkCallback(m_pOwner, href.c_str())) return;
  }
  wxHtmlWindow::OnLinkClicked(link);
}

void CHtmlWX::Detach() {
  m_pProvider = nullptr;
  m_pOwner = nullptr;
  m_pfnLinkCallback = nullptr;
}

CHtmlProvider* tHtmlProviderOf(wxWindow* window) {
  if (CHtmlWX* wx = dynamic_cast<CHtmlWX*>(window)) return wx->m_pProvider;
  if (CHtmlWXWebkit* web = dynamic_cast<CHtmlWXWebkit*>(window)) return web->GetProvider();
  return nullptr;
}

CHtmlProvider* CHtmlWXWebkit::GetProvider() const { return m_pProvider; }

namespace {

// The toolkit's messages while a view reads a page or runs a page's script,
// into the program's log under a name for the view, each at the level it
// was logged up to upTo; messages of a level above it (verbose, debug, trace)
// go on to the log target before. The toolkit would otherwise show each as
// a message box of its own, which is not the user's to answer.
class tcViewMessagesToLog : public wxLog {
 public:
  enum teAs { AsWarnings, AsLogLines };
  tcViewMessagesToLog(const wchar_t* name, teAs as, wxLogLevel upTo)
      : m_name(name), m_as(as), m_upTo(upTo), m_previous(wxLog::SetActiveTarget(this)) {}
  ~tcViewMessagesToLog() override { wxLog::SetActiveTarget(m_previous); }
  tcViewMessagesToLog(const tcViewMessagesToLog&) = delete;
  tcViewMessagesToLog& operator=(const tcViewMessagesToLog&) = delete;

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override {
    if (level > m_upTo) {
      if (m_previous) m_previous->LogRecord(level, msg, info);
    } else if (m_as == AsWarnings) {
      kwLogWarning(L"%ls: %ls", m_name, msg.wc_str());
    } else {
      kwLog(L"%ls: %ls", m_name, msg.wc_str());
    }
  }

 private:
  const wchar_t* m_name;
  teAs m_as;
  wxLogLevel m_upTo;
  wxLog* m_previous;
};

// wxHtmlWindow reads a page's pictures as it parses it; one it can't read
// (a file of a format no handler reads, a damaged one) is left out of the
// page with a warning in the log, and the page itself shows.
struct tsPageReadMessagesToLog : tcViewMessagesToLog {
  tsPageReadMessagesToLog() : tcViewMessagesToLog(L"HTML view", AsWarnings, wxLOG_Message) {}
};

// A script that failed in the web view's page.
struct tsScriptMessagesToLog : tcViewMessagesToLog {
  tsScriptMessagesToLog() : tcViewMessagesToLog(L"Web view script", AsLogLines, wxLOG_Max) {}
};

// The handler a view's parser has for a tag (null when none): the parser
// keeps its table of handlers to itself.
struct tcParserHandlers : wxHtmlWinParser {
  static wxHtmlTagHandler* For(wxHtmlParser& parser, const wxString& tag) {
    wxHtmlTagHandlersHash& handlers = parser.*(&tcParserHandlers::m_HandlersHash);
    const auto found = handlers.find(tag);
    return found == handlers.end() ? nullptr : found->second;
  }
};

// The name a picture's address gives it: the file's name, undone of
// escapes; "" for an address that names no file (a data: address).
wxString PictureName(const wxString& src) {
  if (src.Lower().StartsWith("data:")) return wxString();
  wxString name = src.BeforeFirst('?').AfterLast('/');
  if (name.Contains(':')) name = name.AfterLast(':');  // memory:picture.png
  return wxURI::Unescape(name);
}

// An <img> the view can't draw (no such file, a damaged one, a format no
// handler reads) shows its alt text in its place, else its file's name, as
// a browser shows it: wxHtmlWindow drew nothing there, or at most the
// toolkit's icon of a missing picture. Every picture it can read goes to
// the toolkit's own handler, which keeps the image maps (MAP, AREA) too.
// The picture is read once here to know; a file known readable (by its
// place and time) is not read again.
class tcAltTextImageHandler : public wxHtmlWinTagHandler {
 public:
  explicit tcAltTextImageHandler(wxHtmlTagHandler* drawn) : m_pDrawn(drawn) {}
  wxString GetSupportedTags() override { return wxT("IMG"); }

  bool HandleTag(const wxHtmlTag& tag) override {
    wxString src;
    int size = -1;
    bool percent = false;
    // A picture of no size is one a page leaves out on purpose.
    const bool none = (tag.GetParamAsIntOrPercent(wxT("WIDTH"), &size, percent) && size == 0) ||
                      (tag.GetParamAsInt(wxT("HEIGHT"), &size) && size == 0);
    if (!tag.GetParamAsString(wxT("SRC"), &src) || none || Readable(src))
      return m_pDrawn ? m_pDrawn->HandleTag(tag) : false;
    // alt="" marks a picture that says nothing: nothing stands for it.
    const wxString text = tag.HasParam(wxT("ALT")) ? tag.GetParam(wxT("ALT")) : PictureName(src);
    if (text.empty() && !tag.HasParam(wxT("ALT"))) return m_pDrawn ? m_pDrawn->HandleTag(tag) : false;
    InsertWords(text);
    return false;
  }

 private:
  bool Readable(const wxString& src) {
    std::unique_ptr<wxFSFile> file(m_WParser->OpenURL(wxHTML_URL_IMAGE, src));
    wxInputStream* stream = file ? file->GetStream() : nullptr;
    if (!stream) return false;
    const wxDateTime time = file->GetModificationTime();
    const wxString known = file->GetLocation() + wxT("|") + (time.IsValid() ? time.FormatISOCombined() : wxString());
    if (time.IsValid() && m_Readable.count(known)) return true;
    if (!wxImage(*stream, wxBITMAP_TYPE_ANY).IsOk()) return false;
    if (m_Readable.size() > 512) m_Readable.clear();
    if (time.IsValid()) m_Readable.insert(known);
    return true;
  }

  // The text as words of the page's text in its place, in the font and
  // link it stands in.
  void InsertWords(const wxString& text) {
    wxDC* dc = m_WParser->GetDC();
    if (!dc) return;
    wxStringTokenizer words(text, wxT(" \t\r\n"), wxTOKEN_STRTOK);
    while (words.HasMoreTokens()) {
      wxString word = words.GetNextToken();
      if (words.HasMoreTokens()) word += wxT(' ');
      auto* cell = new wxHtmlWordCell(word, *dc);
      m_WParser->ApplyStateToCell(cell);
      m_WParser->GetContainer()->InsertCell(cell);
    }
    m_WParser->StopCollapsingSpaces();
  }

  wxHtmlTagHandler* m_pDrawn;
  std::set<wxString> m_Readable;
};

}  // namespace

CHtmlWX::CHtmlWX(wxWindow* parent, void* owner, tHtmlLinkCallback callback)
    : wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_NO_SELECTION, "htmlWindow") {
  if (owner && callback) {
    m_pOwner = owner;
    m_pfnLinkCallback = callback;
  }
  // The parser owns the handlers it is given.
  m_Parser->AddTagHandler(new tcAltTextImageHandler(tcParserHandlers::For(*m_Parser, wxT("IMG"))));
}

void CHtmlWX::SetPage8(const std::string& page8) {
  tsPageReadMessagesToLog toLog;
  wxHtmlWindow::SetPage(wxString::FromUTF8(page8.data(), page8.size()));
}

void CHtmlWX::LoadPage(const std::wstring& target) {
  tsPageReadMessagesToLog toLog;
  wxHtmlWindow::LoadPage(wxString(target));
}

CHtmlProviderWX::CHtmlProviderWX(wxWindow* parent, void* owner, tHtmlLinkCallback callback, void* userData)
    : CHtmlProvider(owner, callback, userData) {
  tcLog::LogStr("CREATE_BROWSER: WXHTML");
  m_pHtml = new CHtmlWX(parent, owner, callback);
  m_pHtml->m_pProvider = this;
  m_pWindow = m_pHtml;
  tcLog::LogStr("CREATE_BROWSER: WXHTML: Done");
}

CHtmlProviderWX::~CHtmlProviderWX() {
  if (m_pHtml) m_pHtml->Detach();
}

void CHtmlProviderWX::SetPage8(const std::string& page8) { m_pHtml->SetPage8(page8); }
void CHtmlProviderWX::LoadPage(const std::wstring& target) { m_pHtml->LoadPage(target); }
void CHtmlProviderWX::SetSize(int x, int y, int width, int height) {
  m_pHtml->SetSize(x, y, width, height, wxSIZE_AUTO);
}

bool CHtmlProviderWX::ContentSize(int& width, int& height) {
  wxHtmlContainerCell* cell = m_pHtml ? m_pHtml->GetInternalRepresentation() : nullptr;
  if (!cell) return false;
  // Laid out as wide as it may ask, then again as it is shown.
  const int shown = m_pHtml->GetClientSize().x;
  cell->Layout(32000);
  width = cell->GetMaxTotalWidth();
  height = cell->GetHeight();
  cell->Layout(shown);
  return width > 0 && height > 0;
}

// ---------------------------------------------------------------------------
// Web view
// ---------------------------------------------------------------------------
CHtmlWXWebkit::CHtmlWXWebkit(CHtmlProviderWXWebkit* provider, wxWindow* parent, void* owner,
                             tHtmlLinkCallback callback, void* userData, bool makeViewWhenIdle)
    : wxWindow(parent, wxID_ANY), m_pProvider(provider) {
  kwLog(L"AllocWebkit");
  if (!parent) kwLog(L"NULL parent");
  Bind(wxEVT_MENU, &CHtmlWXWebkit::OnContextMenuCommand, this, HtmlContextMenuId(ID_CONTEXT_PRINT), HtmlContextMenuId(ID_CONTEXT_COPY));
  if (owner && (callback || userData)) {
    m_pOwner = owner;
    m_pfnLinkCallback = callback;
    m_pUserData = userData;
  }
  if (makeViewWhenIdle)
    Bind(wxEVT_IDLE, &CHtmlWXWebkit::OnIdleMakeEngine, this);
  else
    MakeEngine();
  kwLog(L"done_ctor");
}

void CHtmlWXWebkit::OnIdleMakeEngine(wxIdleEvent& event) {
  event.Skip();
  if (!m_bEngineTried) {
    kwLog(L"Browser: making the waiting web view");
    MakeEngine();
  }
}

tiWebEngineView* CHtmlWXWebkit::Engine() {
  if (!m_bEngineTried) MakeEngine();
  return m_pEngine.get();
}

namespace {
// The engine service whose failure the user was told of: one message for
// the run, however many views stay blank.
std::weak_ptr<tiService> g_ToldEngineMissing;
}  // namespace

void CHtmlWXWebkit::TellEngineMissing(const std::wstring& why) {
  const std::shared_ptr<tiService> engine = tNamedService(tiWebEngine::kServiceName);
  // Without an engine installed (the service's own bodies) nobody runs the
  // program's windows who could choose another: the log has it.
  if (!engine || std::string(engine->ImplementationName()) == "unattended") return;
  if (!g_ToldEngineMissing.owner_before(engine) && !engine.owner_before(g_ToldEngineMissing)) return;
  g_ToldEngineMissing = engine;
  const std::wstring text = loc::TrFill("HTML_PAGES_NOT_SHOWN", {why});
  // After the idle work that made the view, outside its event.
  CallAfter([text] { tMessagesReporter().Message(teReportSeverity::Warning, text, loc::Tr("HTML_PAGES_NOT_SHOWN_TITLE")); });
}

void CHtmlWXWebkit::MakeEngine() {
  if (m_bEngineTried) return;
  m_bEngineTried = true;
  Unbind(wxEVT_IDLE, &CHtmlWXWebkit::OnIdleMakeEngine, this);
  std::wstring why;
  if (tiWebEngineFactory* engine = tService<tiWebEngine>().Factory(why)) {
    m_pEngine.reset(engine->CreateView(this, this));
    if (m_pEngine)
      tService<tiWebEngine>().ViewMade();
    else
      why = loc::Tr("HTML_WEBKIT_VIEW_NOT_AVAILABLE");
  }
  if (m_pEngine) {
    kwLog(L"Browser: Created WebKit");
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pEngine->GetWindow(), 1, wxEXPAND);
    m_pEngine->AddUserScript(wxString(LinkClickScript()));
    kwLog(L"SetSizer");
    SetSizer(sizer);
    // A window already laid out gives the view its place at once.
    if (GetClientSize().x > 0) Layout();
  } else {
    kwLogVisibleWarning(L"Warning: %ls; HTML pages can't be shown in this view. Please select the other Web layout "
                        L"engine under the View menu",
                        why.c_str());
    TellEngineMissing(why);
  }
  if (m_bPagePending) {
    m_bPagePending = false;
    std::string page8;
    std::wstring target;
    page8.swap(m_sPendingPage8);
    target.swap(m_sPendingTarget);
    if (m_bPendingIsTarget)
      LoadPage(target);
    else
      SetPage8(page8);
  }
}

CHtmlWXWebkit::~CHtmlWXWebkit() {
  if (m_pEngine && m_bHostHandler) m_pEngine->RemoveScriptMessageHandler(kHostHandler);
}

void CHtmlWXWebkit::Detach() {
  m_pOwner = nullptr;
  m_pfnLinkCallback = nullptr;
  m_pUserData = nullptr;
  m_pProvider = nullptr;
  m_Callbacks.clear();
}

void CHtmlWXWebkit::FollowLink(const std::wstring& link) {
  if (m_pOwner && m_pfnLinkCallback && !link.empty()) m_pfnLinkCallback(m_pOwner, link.c_str());
}

bool CHtmlWXWebkit::OnEngineNavigating(const wxString& url) {
  if (url.empty()) return false;
  // The pages this window loads itself are not links the user followed.
  if (url == m_sLoadingURL) return false;
  wxString wrapped;
  if (url.StartsWith(kLinkScheme, &wrapped)) {
    std::string link;
    if (tURLDecode(wrapped.ToStdString(wxConvUTF8), link)) FollowLink(tFromUTF8(link));
    return true;
  }
  std::wstring link = url.ToStdWstring();
  if (tIsMailtoLink(link)) {
    tShellExecute(link, std::wstring());
    return true;
  }
  return m_pOwner && m_pfnLinkCallback && m_pfnLinkCallback(m_pOwner, link.c_str());
}


namespace {
// The web views' queries waiting for their result, across every view.
int g_nHtmlQueries = 0;  // queries of any web view now waiting for their result
}  // namespace

bool tHtmlViewQueryRunning() { return g_nHtmlQueries > 0; }

tcHtmlViewQuery::tcHtmlViewQuery() { ++g_nHtmlQueries; }

tcHtmlViewQuery::~tcHtmlViewQuery() {
  if (--g_nHtmlQueries == 0) wxWakeUpIdle();
}

void CHtmlWXWebkit::RunScript(const std::wstring& script) {
  if (!Engine()) return;
  // The engine runs the event loop until the script is done: the windows'
  // idle work waits (tHtmlViewQueryRunning), script messages are queued.
  // The window may be deleted while the loop runs (a dialog closed by an
  // event it handled): then the wait ends and nothing of it is touched.
  wxWeakRef<CHtmlWXWebkit> self(this);
  ++m_nQueryDepth;
  {
    tcHtmlViewQuery query;
    tsScriptMessagesToLog toLog;
    m_pEngine->RunScript(wxString(script), nullptr);
  }
  if (!self) return;
  --m_nQueryDepth;
  if (m_nQueryDepth == 0 && !m_Queued.empty()) CallAfter([this] { DispatchQueued(); });
}

bool CHtmlWXWebkit::RunScriptWithResult(const std::wstring& script, std::wstring& result) {
  result.clear();
  if (!Engine()) return false;
  // The engine may hand a result over one call late: the value is stored in
  // the page under a mark of this query, and read until the mark is ours.
  static unsigned s_nQuery = 0;
  const std::wstring mark = L"q" + std::to_wstring(++s_nQuery) + L"|";
  wxWeakRef<CHtmlWXWebkit> self(this);  // as in RunScript
  ++m_nQueryDepth;
  bool ok = false;
  {
    tcHtmlViewQuery query;
    wxString out;
    tsScriptMessagesToLog toLog;
    // Each query's value has a place of its own in the page: a query run
    // by an event handled while this one waits stores and reads its own.
    const std::wstring store = L"(window.__nomyraResults=window.__nomyraResults||{})['" + mark +
                               L"']=(function(){var r=(0,eval)('" + tEscapeScriptString(script) + L"');return '" +
                               mark + L"'+((r===undefined||r===null)?'':String(r));})();'';";
    const std::wstring read = L"(function(){var s=window.__nomyraResults||{},v=s['" + mark + L"'];delete s['" + mark +
                              L"'];return v===undefined?'':v;})()";
    if (m_pEngine->RunScript(wxString(store), &out)) {
      for (int attempt = 0; attempt < 4 && self; ++attempt) {
        if (!m_pEngine->RunScript(wxString(read), &out)) break;
        const std::wstring text = out.ToStdWstring();
        if (text.compare(0, mark.size(), mark) == 0) {
          result = text.substr(mark.size());
          ok = true;
          break;
        }
      }
    }
  }
  if (!self) return false;
  --m_nQueryDepth;
  // Script messages that came in meanwhile are handled now, in order.
  if (m_nQueryDepth == 0 && !m_Queued.empty()) CallAfter([this] { DispatchQueued(); });
  return ok;
}

void CHtmlWXWebkit::DispatchQueued() {
  if (m_nQueryDepth > 0) return;
  std::vector<std::string> queued;
  queued.swap(m_Queued);
  for (const std::string& m : queued) DispatchHostMessage(m);
}

void CHtmlWXWebkit::SetContextMenuCommands(const std::vector<tsHtmlMenuCommand>& commands, tiCommandTarget* chooser) {
  m_MenuCommands = commands;
  m_pMenuChooser = chooser;
}

void CHtmlWXWebkit::FillContextMenu(wxMenu& menu) {
  if (m_MenuCommands.empty()) {
    // The view's own menu, in the catalogue's words.
    for (const auto& entry : {std::make_pair(ID_CONTEXT_PRINT, "PREVIEW_CONTEXT_PRINT"),
                              std::make_pair(ID_CONTEXT_VIEWSOURCE, "PREVIEW_CONTEXT_VIEW_SOURCE"),
                              std::make_pair(ID_CONTEXT_COPY, "GENERIC_COPY")}) {
      const wxString label(loc::Tr(entry.second));
      menu.Append(HtmlContextMenuId(entry.first), label, label);
    }
    return;
  }
  tcCommandRegistry& registry = tCommands();
  // The registry asks whether the chooser still lives when it runs one.
  tiCommandTarget* chooser = m_pMenuChooser;
  tcCommandRegistry::tcTargetScope scope(registry, chooser);
  for (const tsHtmlMenuCommand& c : m_MenuCommands) {
    const tsCommand* command = registry.Find(c.command);
    if (!command) {
      kwLog(L"HTML view: no command %s for the context menu", c.command.c_str());
      continue;
    }
    menu.Append(command->id, wxString(c.label), wxString(c.label))->Enable(registry.Enabled(*command));
    menu.Bind(
        wxEVT_MENU,
        [chooser](wxCommandEvent& e) {
          if (tCommands().RunOn(e.GetId(), chooser) == teCommandRun::Unknown) e.Skip();
        },
        command->id);
  }
}

void CHtmlWXWebkit::OnEngineContextMenu() {
  wxMenu menu;
  FillContextMenu(menu);
  PopupMenu(&menu);
}

void CHtmlWXWebkit::OnContextMenuCommand(wxCommandEvent& event) {
  switch (HtmlContextMenuIds().Index(event.GetId())) {
    case ID_CONTEXT_PRINT: Print(); break;
    case ID_CONTEXT_VIEWSOURCE: ViewSource(); break;
    case ID_CONTEXT_COPY: Copy(); break;
  }
}

void CHtmlWXWebkit::Print() { RunScript(L"window.print()"); }

void CHtmlWXWebkit::ViewSource() {
  if (!Engine()) return;
  wxWeakRef<CHtmlWXWebkit> self(this);  // as in RunScript
  wxString source = m_pEngine->GetPageSource();
  if (!self) return;
  tShowViewSource(this, source.ToStdWstring(), [this](const std::string& page8) { SetPage8(page8); });
}

void CHtmlWXWebkit::Copy() {
  if (Engine()) m_pEngine->Copy();
}

bool CHtmlWXWebkit::FindInPage(const std::wstring& text, bool forward) {
  return Engine() && m_pEngine->Find(wxString(text), !forward);
}

void CHtmlWXWebkit::KeepPending(bool isTarget, const std::string& page8, const std::wstring& target) {
  m_bPagePending = true;
  m_bPendingIsTarget = isTarget;
  m_sPendingPage8 = page8;
  m_sPendingTarget = target;
}

void CHtmlWXWebkit::SetPage8(const std::string& page8) {
  m_sText.clear();
  if (!m_bEngineTried) return KeepPending(false, page8, std::wstring());
  if (!m_pEngine) return;
  std::wstring path;
  if (tPageFiles().Write(page8, path)) {
    LoadPage(path);
    return;
  }
  m_sLoadingURL = "file:///";
  m_pEngine->SetPage(wxString::FromUTF8(page8.data(), page8.size()), "file:///");
}

void CHtmlWXWebkit::LoadPage(const std::wstring& target) {
  if (!m_bEngineTried) return KeepPending(true, std::string(), target);
  if (!m_pEngine) return;
  m_sLoadingURL = wxString(tWebViewURLForTarget(target));
  m_pEngine->LoadURL(m_sLoadingURL);
}

bool CHtmlWXWebkit::AddHostCallback(const std::wstring& name, void* object, tHtmlScriptCallback function,
                                    tHtmlScriptCallbackWithResult functionWithResult) {
  if (!IsScriptName(name) || (!function && !functionWithResult) || !Engine()) return false;
  if (!m_bHostHandler) {
    wxWeakRef<CHtmlWXWebkit> self(this);  // as in RunScript
    if (!m_pEngine->AddScriptMessageHandler(kHostHandler) || !self) return false;
    m_bHostHandler = true;
  }
  HostCallback cb;
  cb.name = name;
  cb.object = object;
  cb.function = function;
  cb.functionWithResult = functionWithResult;
  for (HostCallback& existing : m_Callbacks)
    if (existing.name == name) {
      existing = cb;
      return true;
    }
  m_Callbacks.push_back(cb);
  // Later pages get the function from the start; the page shown now at once.
  std::wstring script = HostFunctionScript(name);
  m_pEngine->AddUserScript(wxString(script));
  tsScriptMessagesToLog toLog;
  m_pEngine->RunScript(wxString(script), nullptr);
  return true;
}

bool CHtmlWXWebkit::DispatchHostMessage(const std::string& message) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (true) {
    size_t amp = message.find('&', start);
    std::string part = message.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    std::string decoded;
    if (!tURLDecode(part, decoded)) return false;
    parts.push_back(tFromUTF8(decoded));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  std::wstring name = parts.front();
  parts.erase(parts.begin());
  for (const HostCallback& cb : m_Callbacks) {
    if (cb.name != name) continue;
    // Page scripts can't wait for the host: a result is not handed back.
    if (cb.function) cb.function(cb.object, parts);
    else if (cb.functionWithResult) cb.functionWithResult(cb.object, parts);
    return true;
  }
  return false;
}

bool CHtmlWXWebkit::ShowsOwnPage() const {
  return m_pEngine && !m_sLoadingURL.empty() && m_pEngine->GetCurrentURL() == m_sLoadingURL;
}

void CHtmlWXWebkit::OnEngineLoaded() {
  if (m_pProvider && ShowsOwnPage()) m_pProvider->m_DocumentLoaded.Emit();
}

void CHtmlWXWebkit::OnEngineScriptMessage(const wxString& handler, const wxString& message) {
  // WebKitGTK does not name the handler; this window registers only one.
  if (!handler.empty() && handler != kHostHandler) return;
  // Host functions are in every page, but only the program's own pages
  // may call them: a page the view navigated to itself reaches nothing.
  if (!ShowsOwnPage()) {
    ++m_nIgnoredMessages;
    kwLog(L"Script message from a page the program did not set: ignored");
    return;
  }
  // A query is waiting for its result: the message waits for it.
  if (m_nQueryDepth > 0) {
    m_Queued.push_back(message.ToStdString(wxConvUTF8));
    return;
  }
  DispatchHostMessage(message.ToStdString(wxConvUTF8));
}

CHtmlProviderWXWebkit::CHtmlProviderWXWebkit(wxWindow* parent, void* owner, tHtmlLinkCallback callback,
                                             void* userData, bool makeViewWhenIdle)
    : CHtmlProvider(owner, callback, userData) {
  tcLog::LogStr("CREATE_BROWSER: WEBKIT");
  m_pWeb = new CHtmlWXWebkit(this, parent, owner, callback, userData, makeViewWhenIdle);
  m_pWindow = m_pWeb;
  tcLog::LogStr("CREATE_BROWSER: WEBKIT: Done");
}

CHtmlProviderWXWebkit::~CHtmlProviderWXWebkit() {
  if (m_pWeb) m_pWeb->Detach();
}

void CHtmlProviderWXWebkit::SetPage8(const std::string& page8) { m_pWeb->SetPage8(page8); }
void CHtmlProviderWXWebkit::LoadPage(const std::wstring& target) { m_pWeb->LoadPage(target); }
void CHtmlProviderWXWebkit::SetSize(int x, int y, int width, int height) {
  m_pWeb->SetSize(x, y, width, height, wxSIZE_AUTO);
}

std::wstring CHtmlProviderWXWebkit::RunScriptWithResult(const std::wstring& script) {
  std::wstring result;
  m_pWeb->RunScriptWithResult(script, result);
  return result;
}

void CHtmlProviderWXWebkit::RunScript(const std::wstring& script, const wchar_t*) { m_pWeb->RunScript(script); }

bool CHtmlProviderWXWebkit::ContentSize(int& width, int& height) {
  // The body shrinks to its content with no line broken, is measured with
  // its margins, and is put back as it was.
  static const wchar_t kMeasure[] =
      L"(function(){var b=document.body;if(!b)return '';var s=b.getAttribute('style');"
      L"b.style.display='inline-block';b.style.whiteSpace='nowrap';"
      L"var r=b.getBoundingClientRect(),c=getComputedStyle(b);"
      L"var w=Math.ceil(r.width+parseFloat(c.marginLeft)+parseFloat(c.marginRight));"
      L"var h=Math.ceil(r.height+parseFloat(c.marginTop)+parseFloat(c.marginBottom));"
      L"if(s===null)b.removeAttribute('style');else b.setAttribute('style',s);return w+','+h;})()";
  const std::wstring size = RunScriptWithResult(kMeasure);
  const size_t comma = size.find(L',');
  if (comma == std::wstring::npos) return false;
  width = static_cast<int>(std::wcstol(size.c_str(), nullptr, 10));
  height = static_cast<int>(std::wcstol(size.c_str() + comma + 1, nullptr, 10));
  return width > 0 && height > 0;
}

bool CHtmlProviderWXWebkit::FindInPage(const std::wstring& text, bool forward) {
  return m_pWeb && m_pWeb->FindInPage(text, forward);
}

bool CHtmlProviderWXWebkit::RegisterScriptCallback(const std::wstring& name, void* object,
                                                   tHtmlScriptCallback function) {
  return m_pWeb->AddHostCallback(name, object, function, nullptr);
}

void CHtmlProviderWXWebkit::SetContextMenuCommands(const std::vector<tsHtmlMenuCommand>& commands,
                                                   tiCommandTarget* chooser) {
  if (m_pWeb) m_pWeb->SetContextMenuCommands(commands, chooser);
}

bool CHtmlProviderWXWebkit::RegisterScriptCallbackWithResult(const std::wstring& name, void* object,
                                                             tHtmlScriptCallbackWithResult function) {
  return m_pWeb->AddHostCallback(name, object, nullptr, function);
}

// ---------------------------------------------------------------------------
// Free functions
// ---------------------------------------------------------------------------
CHtmlProvider* CreateHTMLWindow(wxWindow* parent, void* owner, tHtmlLinkCallback callback, void* userData,
                                int kind, bool makeViewWhenIdle) {
  tcDebugInfo scope("CreateHTMLWindow");
  kwLog(L"CreateHTMLWindow");
  if (kind == 2 || tApp()->Switches().nWebLayoutEngine == 2)
    return new CHtmlProviderWXWebkit(parent, owner, callback, userData, makeViewWhenIdle);
  return new CHtmlProviderWX(parent, owner, callback, userData);
}

void DeleteHTMLWindow(CHtmlProvider*& provider) {
  tcDebugInfo scope("DeleteHTMLWindow");
  if (!provider) return;
  delete provider;
  provider = nullptr;
}

void tScriptSetElementContent(CHtmlProvider* view, const wchar_t* id, const std::string& html8) {
  if (!view || !id) return;
  view->RunScript(tScriptForSetElementContent(id, html8), L"SetElementContent");
}
