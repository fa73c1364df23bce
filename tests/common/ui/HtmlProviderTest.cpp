// Both HTML engines on a real display: pages, links, scripts and page files.
#include <functional>
#include <memory>

#include <wx/frame.h>
#include <wx/html/htmlcell.h>
#include <wx/webview.h>
#include <wx/weakref.h>

#include "support/WxTestEnvironment.h"
#include "common/ui/SvgImageHandler.h"
#include "common/HtmlPages.h"
#include "common/ui/HtmlProvider.h"
#include "common/ui/WebEngine.h"
#include "fendcore/base/Text.h"
#include "support/HtmlViewText.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "fendcore/app/AppContext.h"

namespace {

struct LinkLog {
  std::vector<std::wstring> links;
  bool answer = false;
};

bool RecordLink(void* owner, const wchar_t* link) {
  LinkLog* log = static_cast<LinkLog*>(owner);
  log->links.push_back(link ? link : L"");
  return log->answer;
}

class HtmlViewTest : public ::testing::Test {
 protected:
  void SetUp() override { frame = new wxFrame(nullptr, wxID_ANY, "views", wxDefaultPosition, wxSize(400, 300)); }
  void TearDown() override {
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    tApp()->Switches().nWebLayoutEngine = 2;
  }
  wxFrame* frame = nullptr;
  LinkLog log;
};

TEST_F(HtmlViewTest, CreateFollowsTheEngineSelection) {
  tApp()->Switches().nWebLayoutEngine = 0;
  CHtmlProvider* view = CreateHTMLWindow(frame, &log, &RecordLink, nullptr);
  ASSERT_NE(dynamic_cast<CHtmlProviderWX*>(view), nullptr);
  EXPECT_EQ(view->GetWindow()->GetName(), "htmlWindow");
  EXPECT_FALSE(view->CanRunScripts());
  EXPECT_EQ(view->RunScriptWithResult(L"1+2"), L"");
  EXPECT_FALSE(view->RegisterScriptCallback(L"X", nullptr, [](void*, const std::vector<std::wstring>&) {}));
  DeleteHTMLWindow(view);
  EXPECT_EQ(view, nullptr);
  DeleteHTMLWindow(view);  // null: nothing

  view = CreateHTMLWindow(frame, &log, &RecordLink, nullptr, 2);
  EXPECT_NE(dynamic_cast<CHtmlProviderWXWebkit*>(view), nullptr) << "kind 2 asks for the web view";
  DeleteHTMLWindow(view);
  tApp()->Switches().nWebLayoutEngine = 2;
  view = CreateHTMLWindow(frame, &log, &RecordLink, nullptr);
  EXPECT_NE(dynamic_cast<CHtmlProviderWXWebkit*>(view), nullptr);
  EXPECT_TRUE(view->CanRunScripts());
  DeleteHTMLWindow(view);
}

TEST_F(HtmlViewTest, OwnerAndCallbackAreKeptOnlyTogether) {
  tApp()->Switches().nWebLayoutEngine = 0;
  int data = 0;
  CHtmlProvider* a = CreateHTMLWindow(frame, nullptr, &RecordLink, &data);
  EXPECT_EQ(a->GetLinkCallback(), nullptr);
  EXPECT_EQ(a->GetUserData(), nullptr);
  CHtmlProvider* b = CreateHTMLWindow(frame, &log, nullptr, &data);
  EXPECT_EQ(b->GetOwner(), &log);
  EXPECT_EQ(b->GetUserData(), &data);
  DeleteHTMLWindow(a);
  DeleteHTMLWindow(b);
}

TEST_F(HtmlViewTest, WxHtmlWindowShowsPagesAndAsksTheOwnerAboutLinks) {
  tApp()->Switches().nWebLayoutEngine = 0;
  CHtmlProvider* view = CreateHTMLWindow(frame, &log, &RecordLink, nullptr);
  auto* html = static_cast<CHtmlProviderWX*>(view)->GetHtmlWindow();
  view->SetPage(L"<html><body><p>Gr\u00fc\u00dfe</p><a href=\"mailto:a@b.example\">m</a></body></html>");
  EXPECT_NE(html->ToText().Find(wxString(L"Gr\u00fc\u00dfe")), wxNOT_FOUND);

  log.answer = true;
  html->OnLinkClicked(wxHtmlLinkInfo("plov://FILTERED"));
  html->OnLinkClicked(wxHtmlLinkInfo("mailto:a@b.example"));
  ASSERT_EQ(log.links.size(), 2u);
  EXPECT_EQ(log.links[1], L"mailto:a@b.example") << "the html window hands mail links to the owner";
  view->RunScript(L"document.title='x'", L"label");  // no effect, no failure
  DeleteHTMLWindow(view);
}

TEST_F(HtmlViewTest, WebViewLoadsPagesFromPrivatePageFiles) {
  testsupport::ScopedEnv noShell("NOMYRA_NO_SHELL", "1");
  CHtmlProvider* view = CreateHTMLWindow(frame, &log, &RecordLink, nullptr, 2);
  CHtmlWXWebkit* web = static_cast<CHtmlProviderWXWebkit*>(view)->GetWebWindow();
  ASSERT_NE(web->GetWebView(), nullptr) << "WebKitGTK must be available";
  frame->Show();

  // The view outlives the test's frame of stack (its window goes with the
  // frame, later): the handler holds nothing of the stack.
  auto loaded = std::make_shared<bool>(false);
  web->GetWebView()->Bind(wxEVT_WEBVIEW_LOADED,
                          [loaded, web](wxWebViewEvent& e) { *loaded = e.GetURL() == web->GetLoadedURL(); });
  size_t before = tPageFiles().Files().size();
  view->SetPage8("<html><head><title>T1</title></head><body><p id=\"p\">one</p></body></html>");
  ASSERT_EQ(tPageFiles().Files().size(), std::min<size_t>(before + 1, tcPageFileStore::kMaxFiles));
  std::wstring file = tPageFiles().Files().back();
  EXPECT_EQ(web->GetLoadedURL(), wxString(L"file://" + file));
  ASSERT_TRUE(uitest::PumpUntil([&] { return *loaded; }));
  EXPECT_EQ(view->RunScriptWithResult(L"document.title"), L"T1");

  EXPECT_EQ(view->RunScriptWithResult(L"1+2"), L"3");
  tScriptSetElementContent(view, L"p", "it's <b>two</b>\nlines");
  EXPECT_EQ(view->RunScriptWithResult(L"document.getElementById('p').textContent"), L"it's two\nlines");

  // Links: mail links go to the mail handler and never to the owner; the
  // owner's answer decides for the others; the page being loaded is no link.
  wxWebViewEvent mail(wxEVT_WEBVIEW_NAVIGATING, web->GetWebView()->GetId(), "mailto:a@b.example", "");
  web->GetWebView()->GetEventHandler()->ProcessEvent(mail);
  EXPECT_FALSE(mail.IsAllowed());
  EXPECT_TRUE(log.links.empty());
  log.answer = true;
  wxWebViewEvent internal(wxEVT_WEBVIEW_NAVIGATING, web->GetWebView()->GetId(), "plov://FILTERED", "");
  web->GetWebView()->GetEventHandler()->ProcessEvent(internal);
  EXPECT_FALSE(internal.IsAllowed());
  log.answer = false;
  wxWebViewEvent outside(wxEVT_WEBVIEW_NAVIGATING, web->GetWebView()->GetId(), "https://example.org/", "");
  web->GetWebView()->GetEventHandler()->ProcessEvent(outside);
  EXPECT_TRUE(outside.IsAllowed());
  wxWebViewEvent own(wxEVT_WEBVIEW_NAVIGATING, web->GetWebView()->GetId(), web->GetLoadedURL(), "");
  web->GetWebView()->GetEventHandler()->ProcessEvent(own);
  EXPECT_EQ(log.links, (std::vector<std::wstring>{L"plov://FILTERED", L"https://example.org/"}));

  // The 32 newest page files stay.
  for (int i = 0; i < 40; ++i) view->SetPage8("<p>" + std::to_string(i) + "</p>");
  EXPECT_EQ(tPageFiles().Files().size(), tcPageFileStore::kMaxFiles);
  EXPECT_FALSE(wxFileExists(wxString(file)));
  DeleteHTMLWindow(view);
}

// A web view asked to wait is made at the window's first idle time, or at
// once by whatever needs it first; a page or an address set before shows
// once it is made, the last one set winning.
TEST_F(HtmlViewTest, WebViewMadeWhenIdleShowsWhatWasSetBefore) {
  testsupport::TempDir dir;
  const std::string file = dir.file("page.html");
  testsupport::WriteFile(file, "<html><body><p>from the file</p></body></html>");
  struct Case {
    const char* what;
    std::function<void(CHtmlProvider*)> set;
    std::function<void(CHtmlProvider*)> make;
    const wchar_t* text;  // the page's text once made; null: no page
  };
  auto idle = [this](CHtmlProvider*) {
    wxIdleEvent event;
    frame->SendIdleEvents(event);
  };
  const Case cases[] = {
      {"a page, then idle", [](CHtmlProvider* v) { v->SetPage8("<html><body><p>text page</p></body></html>"); }, idle,
       L"text page"},
      {"an address, then idle", [&](CHtmlProvider* v) { v->LoadPage(tFromUTF8(file)); }, idle, L"from the file"},
      {"a page, then an address", [&](CHtmlProvider* v) {
         v->SetPage8("<p>first</p>");
         v->LoadPage(tFromUTF8(file));
       }, idle, L"from the file"},
      {"an address, then a page", [&](CHtmlProvider* v) {
         v->LoadPage(tFromUTF8(file));
         v->SetPage8("<html><body><p>second</p></body></html>");
       }, idle, L"second"},
      {"a page, then a script", [](CHtmlProvider* v) { v->SetPage8("<html><body><p>scripted</p></body></html>"); },
       // (a script's result while the page still loads is the engine's to lose)
       [](CHtmlProvider* v) { v->RunScript(L"void 0", L"test"); }, L"scripted"},
      {"nothing, then idle", [](CHtmlProvider*) {}, idle, nullptr},
  };
  frame->Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CHtmlProvider* view = CreateHTMLWindow(frame, &log, &RecordLink, nullptr, 2, true);
    CHtmlWXWebkit* web = static_cast<CHtmlProviderWXWebkit*>(view)->GetWebWindow();
    c.set(view);
    EXPECT_FALSE(web->HasMadeView()) << "made before it was needed";
    c.make(view);
    EXPECT_TRUE(web->HasMadeView());
    ASSERT_NE(web->GetWebView(), nullptr) << "WebKitGTK must be available";
    if (c.text)
      EXPECT_NE(uitest::HtmlViewText(view).Find(wxString(c.text)), wxNOT_FOUND);
    else
      EXPECT_TRUE(web->GetLoadedURL().empty());
    DeleteHTMLWindow(view);
  }
}

// A query after scripts without results gets its own value, and an
// undefined or null value reads as empty text.
TEST_F(HtmlViewTest, WebViewQueriesGetTheirOwnResult) {
  CHtmlProvider* view = CreateHTMLWindow(frame, &log, &RecordLink, nullptr, 2);
  auto* web = static_cast<CHtmlProviderWXWebkit*>(view)->GetWebWindow();
  ASSERT_NE(web->GetWebView(), nullptr);
  frame->Show();
  // The view outlives the test's frame of stack (its window goes with the
  // frame, later): the handler holds nothing of the stack.
  auto loaded = std::make_shared<bool>(false);
  web->GetWebView()->Bind(wxEVT_WEBVIEW_LOADED,
                          [loaded, web](wxWebViewEvent& e) { *loaded = e.GetURL() == web->GetLoadedURL(); });
  view->SetPage8("<html><body><p id=\"p\">x</p></body></html>");
  ASSERT_TRUE(uitest::PumpUntil([&] { return *loaded; }));
  for (int i = 0; i < 10; ++i) {
    view->RunScript(L"document.getElementById('p').textContent='" + std::to_wstring(i) + L"'", L"test");
    EXPECT_EQ(view->RunScriptWithResult(L"40+" + std::to_wstring(i)), std::to_wstring(40 + i));
    EXPECT_EQ(view->RunScriptWithResult(L"document.getElementById('p').textContent"), std::to_wstring(i));
  }
  EXPECT_EQ(view->RunScriptWithResult(L"var declared = 5; declared"), L"5");
  EXPECT_EQ(view->RunScriptWithResult(L"declared + 1"), L"6") << "declarations stay in the page";
  EXPECT_EQ(view->RunScriptWithResult(L"undefined"), L"");
  EXPECT_EQ(view->RunScriptWithResult(L"null"), L"");
  EXPECT_FALSE(tHtmlViewQueryRunning());
  DeleteHTMLWindow(view);
}

// A web view filling frame, shown, with a page loaded.
CHtmlProvider* LoadedWebView(wxFrame* frame, LinkLog* log) {
  CHtmlProvider* view = CreateHTMLWindow(frame, log, &RecordLink, nullptr, 2);
  CHtmlWXWebkit* web = static_cast<CHtmlProviderWXWebkit*>(view)->GetWebWindow();
  frame->Show();
  auto loaded = std::make_shared<bool>(false);
  web->GetWebView()->Bind(wxEVT_WEBVIEW_LOADED,
                          [loaded, web](wxWebViewEvent& e) { *loaded = e.GetURL() == web->GetLoadedURL(); });
  view->SetPage8("<html><body><p>x</p></body></html>");
  EXPECT_TRUE(uitest::PumpUntil([&] { return *loaded; })) << "the page did not load";
  return view;
}

// A window holding a web view deleted while a script of the view waits for
// its result (a dialog closed by an event handled in the wait): the wait
// ends at once and touches nothing of the window; the view stays, parked,
// until the script's result has come, and then goes; other views go on.
TEST_F(HtmlViewTest, WebViewDeletedWhileAScriptWaitsTakesItsResultAfterwards) {
  const char* kParked = "nomyraParkedWebViews";
  // The script runs long enough in the page for its result to be owed when
  // the window goes, which happens at the wait's first turn of the loop.
  const std::wstring kBusy = L"var t=Date.now();while(Date.now()-t<300){};'done'";
  struct Case {
    const char* name;
    std::function<bool(CHtmlWXWebkit*)> run;
  };
  const std::vector<Case> cases = {
      {"a script", [&](CHtmlWXWebkit* w) { w->RunScript(kBusy); return true; }},
      {"a query", [&](CHtmlWXWebkit* w) { std::wstring out; return w->RunScriptWithResult(kBusy, out) || !out.empty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* dialog = new wxFrame(frame, wxID_ANY, "dialog", wxDefaultPosition, wxSize(300, 200));
    CHtmlProvider* view = LoadedWebView(dialog, &log);
    CHtmlWXWebkit* web = static_cast<CHtmlProviderWXWebkit*>(view)->GetWebWindow();
    ASSERT_FALSE(HasFailure());

    wxWeakRef<wxWindow> gone(web);
    wxTheApp->CallAfter([&view, dialog] {
      DeleteHTMLWindow(view);
      delete dialog;
    });
    const bool answered = c.run(web);
    EXPECT_FALSE(gone) << "the window was deleted during the wait";
    if (std::string(c.name) == "a query") EXPECT_FALSE(answered) << "a view gone has no result to give";
    EXPECT_FALSE(tHtmlViewQueryRunning());
    EXPECT_NE(wxWindow::FindWindowByName(kParked), nullptr) << "the view waits, parked, for its result";
    ASSERT_TRUE(uitest::PumpUntil([&] { return wxWindow::FindWindowByName(kParked) == nullptr; }, 20000))
        << "the parked view was not released within 20 s of its script's result being due";
  }

  // The engine goes on: a new view answers.
  CHtmlProvider* again = CreateHTMLWindow(frame, &log, &RecordLink, nullptr, 2);
  frame->Show();
  EXPECT_EQ(again->RunScriptWithResult(L"6*7"), L"42");
  DeleteHTMLWindow(again);
}

// A script run by an event handled while another script waits (a timer, a
// link, another view's idle work) waits inside that wait for its own
// result; then the first gets its own, and both end.
TEST_F(HtmlViewTest, WebViewScriptRunInsideAnotherScriptsWaitGetsItsResult) {
  CHtmlProvider* view = LoadedWebView(frame, &log);
  CHtmlProvider* other = LoadedWebView(frame, &log);
  const std::wstring kBusy = L"var t=Date.now();while(Date.now()-t<300){};'outer'";
  struct Case {
    const char* name;
    CHtmlProvider* inner;  // the view the script inside the wait runs in
  };
  for (const Case& c : {Case{"in the same view", view}, Case{"in another view", other}}) {
    SCOPED_TRACE(c.name);
    auto inner = std::make_shared<std::wstring>(L"not run");
    CHtmlProvider* innerView = c.inner;
    wxTheApp->CallAfter([inner, innerView] { *inner = innerView->RunScriptWithResult(L"6*7"); });
    EXPECT_EQ(view->RunScriptWithResult(kBusy), L"outer");
    EXPECT_EQ(*inner, L"42") << "the script run inside the wait did not get its result";
    EXPECT_FALSE(tHtmlViewQueryRunning());
  }
  EXPECT_EQ(view->RunScriptWithResult(L"1+1"), L"2");
  DeleteHTMLWindow(other);
  DeleteHTMLWindow(view);
}

// A script that gives no result within the wait's limit ends the wait: the
// call answers as a failed script does, with a line in the log; its result,
// when it comes, is dropped, and the next script gets its own.
TEST_F(HtmlViewTest, WebViewScriptWaitEndsAtItsLimit) {
  CHtmlProvider* view = LoadedWebView(frame, &log);
  std::wstring why;
  tiWebEngineFactory* engine = tService<tiWebEngine>().Factory(why);
  ASSERT_NE(engine, nullptr) << tToUTF8(why);
  tcLogCapture logged;
  engine->SetScriptWaitLimit(50);
  std::wstring out = L"before";
  // The page is busy far longer than the limit: the wait ends first.
  const bool answered =
      static_cast<CHtmlProviderWXWebkit*>(view)->GetWebWindow()->RunScriptWithResult(
          L"var t=Date.now();while(Date.now()-t<3000){};'late'", out);
  engine->SetScriptWaitLimit(60000);
  EXPECT_FALSE(answered);
  EXPECT_EQ(out, L"");
  EXPECT_TRUE(logged.Has(L"gave no result within 50 ms")) << logged.Text();
  EXPECT_FALSE(tHtmlViewQueryRunning());
  EXPECT_EQ(view->RunScriptWithResult(L"'next'"), L"next") << "the late result was taken for the next script's";
  DeleteHTMLWindow(view);
}

// A script that never answers (a page busy for good) in a view whose window
// goes, during the wait or after the wait ended at its limit: the parked
// view is kept no longer than the limit from the script's start; then its
// page is ended and the view goes. Another view goes on.
TEST_F(HtmlViewTest, WebViewParkedForAScriptThatNeverAnswersGoesAtTheLimit) {
  std::wstring why;
  tiWebEngineFactory* engine = tService<tiWebEngine>().Factory(why);
  ASSERT_NE(engine, nullptr) << tToUTF8(why);
  struct tsLimit {
    tiWebEngineFactory* engine;
    explicit tsLimit(tiWebEngineFactory* e) : engine(e) { engine->SetScriptWaitLimit(300); }
    ~tsLimit() { engine->SetScriptWaitLimit(60000); }
  } limit(engine);
  CHtmlProvider* other = LoadedWebView(frame, &log);
  const std::wstring kNever = L"while(true){};'never'";
  struct Case {
    const char* name;
    bool goesDuringTheWait;
  };
  for (const Case& c : {Case{"the window goes during the wait", true}, Case{"the window goes after the wait", false}}) {
    SCOPED_TRACE(c.name);
    auto* dialog = new wxFrame(frame, wxID_ANY, "dialog", wxDefaultPosition, wxSize(300, 200));
    CHtmlProvider* view = LoadedWebView(dialog, &log);
    CHtmlWXWebkit* web = static_cast<CHtmlProviderWXWebkit*>(view)->GetWebWindow();
    ASSERT_FALSE(HasFailure());
    const int live = engine->LiveViewCount();
    const auto close = [&view, dialog] {
      DeleteHTMLWindow(view);
      delete dialog;
    };
    if (c.goesDuringTheWait) wxTheApp->CallAfter(close);
    std::wstring out;
    EXPECT_FALSE(web->RunScriptWithResult(kNever, out));
    if (!c.goesDuringTheWait) close();
    EXPECT_EQ(engine->LiveViewCount(), live) << "the view owes a result: it stays, parked";
    ASSERT_TRUE(uitest::PumpUntil([&] { return engine->LiveViewCount() == live - 1; }, 20000))
        << "the parked view was still there 20 s after its script's limit";
    EXPECT_TRUE(uitest::PumpUntil([] { return wxWindow::FindWindowByName("nomyraParkedWebViews") == nullptr; }))
        << "the parking window stayed after its last view";
  }
  EXPECT_EQ(other->RunScriptWithResult(L"6*7"), L"42");
  DeleteHTMLWindow(other);
}

struct HostCalls {
  std::vector<std::vector<std::wstring>> calls;
};

TEST_F(HtmlViewTest, WebViewDeliversHostCallbacks) {
  CHtmlProvider* view = CreateHTMLWindow(frame, &log, &RecordLink, nullptr, 2);
  frame->Show();
  HostCalls host;
  auto* web = static_cast<CHtmlProviderWXWebkit*>(view)->GetWebWindow();
  // The view outlives the test's frame of stack (its window goes with the
  // frame, later): the handler holds nothing of the stack.
  auto loaded = std::make_shared<bool>(false);
  web->GetWebView()->Bind(wxEVT_WEBVIEW_LOADED,
                          [loaded, web](wxWebViewEvent& e) { *loaded = e.GetURL() == web->GetLoadedURL(); });
  view->SetPage8("<html><head><title>H</title></head><body>x</body></html>");
  ASSERT_TRUE(uitest::PumpUntil([&] { return *loaded; }));
  ASSERT_TRUE(view->RegisterScriptCallback(L"OnDOMNodeDeleted", &host,
                                           [](void* o, const std::vector<std::wstring>& args) {
                                             static_cast<HostCalls*>(o)->calls.push_back(args);
                                           }));
  EXPECT_FALSE(view->RegisterScriptCallback(L"bad name()", &host, [](void*, const std::vector<std::wstring>&) {}));
  EXPECT_EQ(view->RunScriptWithResult(L"typeof wxWebKitHost.OnDOMNodeDeleted"), L"function");
  EXPECT_EQ(view->RunScriptWithResult(L"typeof window.webkit.messageHandlers.nomyraHost"), L"object");
  view->RunScript(L"wxWebKitHost.OnDOMNodeDeleted('a b&c', 42)", L"test");
  ASSERT_TRUE(uitest::PumpUntil([&] { return !host.calls.empty(); }));
  EXPECT_EQ(host.calls[0], (std::vector<std::wstring>{L"a b&c", L"42"}));

  EXPECT_FALSE(web->DispatchHostMessage("Unknown&x"));
  EXPECT_FALSE(web->DispatchHostMessage("OnDOMNodeDeleted&%zz"));
  DeleteHTMLWindow(view);
}

// Program links are no URLs to the web engine ("L:15" reads as a blocked
// port, "4,12" as no port at all): a click on one reaches the owner with the
// address as the page wrote it, and the view stays on its page.
TEST_F(HtmlViewTest, WebViewHandsProgramLinksToTheOwnerAsWritten) {
  CHtmlProvider* view = CreateHTMLWindow(frame, &log, &RecordLink, nullptr, 2);
  frame->Show();
  auto* web = static_cast<CHtmlProviderWXWebkit*>(view)->GetWebWindow();
  log.answer = true;
  const std::vector<std::wstring> links = {L"plov://L:15/", L"plov://FILTER_CHILD:4,12/", L"plov://A:two words/"};
  std::string page = "<html><body>";
  for (size_t i = 0; i < links.size(); ++i)
    page += "<a id=\"l" + std::to_string(i) + "\" href=\"" + tToUTF8(links[i]) + "\"><span>link</span></a> ";
  view->SetPage8(page + "</body></html>");
  const wxString loaded = web->GetLoadedURL();
  ASSERT_FALSE(uitest::HtmlViewText(view).empty()) << "the page did not load";
  for (size_t i = 0; i < links.size(); ++i) {
    // A click on the link's text, as the pointer gives it.
    view->RunScript(L"document.querySelector('#l" + std::to_wstring(i) + L" span').click()", L"test");
    ASSERT_TRUE(uitest::PumpUntil([&] { return log.links.size() == i + 1; }, 30000))
        << "the click on " << tToUTF8(links[i]) << " did not reach the owner";
  }
  EXPECT_EQ(log.links, links);
  EXPECT_EQ(web->GetWebView()->GetCurrentURL(), loaded) << "the view stayed on its page";
  DeleteHTMLWindow(view);
}

// A red square of SVG, its root element's attributes given.
std::string RedSvg(const std::string& attributes) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- drawn by hand -->\n<svg xmlns=\"http://www.w3.org/2000/svg\" " +
         attributes + "><rect x=\"0\" y=\"0\" width=\"5000\" height=\"5000\" fill=\"#ff0000\"/></svg>\n";
}

TEST(SvgImageHandlerTest, PicturesDrawAtTheSizeTheirRootGives) {
  tInstallSvgImageHandler();
  tInstallSvgImageHandler();  // once only
  int handlers = 0;
  for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext())
    if (static_cast<wxImageHandler*>(node->GetData())->GetName() == "SVG file") ++handlers;
  EXPECT_EQ(handlers, 1);
  const struct {
    std::string attributes;
    int width, height;
  } cases[] = {
      {"width=\"16\" height=\"16\"", 16, 16},
      {"width=\"24px\" height=\"12px\" viewBox=\"0 0 48 24\"", 24, 12},
      {"viewBox=\"0 0 32 20\"", 32, 20},
      {"\n  width=\"40\"\n  viewBox=\"0,0,20,10\"", 40, 20},
      {"width=\"100%\" height=\"100%\" viewBox=\"0 0 30 30\"", 30, 30},
      {"width=\"900000\" height=\"450000\" viewBox=\"0 0 20 10\"", 2048, 1024},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    const std::string path = dir.path() + "/picture.svg";
    testsupport::WriteFile(path, RedSvg(c.attributes));
    uitest::ToolkitMessages messages;
    wxImage image;
    ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_ANY)) << messages.Text();
    EXPECT_EQ(image.GetWidth(), c.width);
    EXPECT_EQ(image.GetHeight(), c.height);
    EXPECT_EQ(image.GetRed(c.width / 2, c.height / 2), 255);
    EXPECT_EQ(image.GetGreen(c.width / 2, c.height / 2), 0);
  }
  // Not SVG: neither a text that names the element only past its start nor a
  // picture of another format that holds the name.
  for (const std::string& text : {std::string(2000, ' ') + "<svg>", std::string("\x89PNG\r\n\x1a\n<svg", 12)}) {
    const std::string path = dir.path() + "/other.svg";
    testsupport::WriteFile(path, text);
    wxLogNull quiet;
    wxImage image;
    EXPECT_FALSE(image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_ANY));
  }
}

// The simple view draws the pictures of every format pages show, the icon
// theme's SVG stand-ins among them, without a message.
TEST_F(HtmlViewTest, SimpleViewDrawsPicturesOfEachFormatWithoutAMessage) {
  tInstallSvgImageHandler();
  testsupport::TempDir dir;
  wxImage red(8, 8);
  red.SetRGB(wxRect(0, 0, 8, 8), 255, 0, 0);
  std::string page = "<html><body>";
  const struct {
    const char* file;
    wxBitmapType type;
  } rasters[] = {{"p.png", wxBITMAP_TYPE_PNG}, {"p.gif", wxBITMAP_TYPE_GIF}, {"p.jpg", wxBITMAP_TYPE_JPEG},
                 {"p.bmp", wxBITMAP_TYPE_BMP}};
  // A GIF as drawing programs write it: one red pixel of a two-colour palette.
  static const char kGif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                             ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
  for (const auto& r : rasters) {
    const std::string path = dir.path() + "/" + r.file;
    if (r.type == wxBITMAP_TYPE_GIF)
      testsupport::WriteFile(path, std::string(kGif, sizeof(kGif) - 1));
    else
      ASSERT_TRUE(red.SaveFile(wxString::FromUTF8(path), r.type)) << r.file;
    page += "<img src=\"" + tToUTF8(tMakeHTMLFileURL(tFromUTF8(path))) + "\" alt=\"" + r.file + "\">";
  }
  testsupport::WriteFile(dir.path() + "/p.svg", RedSvg("width=\"16\" height=\"16\""));
  page += "<img src=\"" + tToUTF8(tMakeHTMLFileURL(tFromUTF8(dir.path() + "/p.svg"))) + "\" width=16 height=16>";
  page += "</body></html>";
  tApp()->Switches().nWebLayoutEngine = 0;
  CHtmlProvider* view = CreateHTMLWindow(frame, &log, &RecordLink, nullptr);
  frame->Show();
  {
    uitest::ToolkitMessages messages;
    view->SetPage8(page);
    wxYield();
    EXPECT_TRUE(messages.Text().empty()) << messages.Text();
  }
  DeleteHTMLWindow(view);
}

// A damaged picture, or one of a format nothing reads, is left out of the
// simple view's page with a line in the program's log, not a message box of
// its own; the rest of the page shows.
TEST_F(HtmlViewTest, SimpleViewLeavesOutPicturesItCannotReadWithoutAMessage) {
  testsupport::TempDir dir;
  const struct {
    const char* file;
    std::string content;
  } damaged[] = {
      {"text.png", "not a picture at all"},
      {"cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0", 18)},
      {"cut.gif", "GIF89a\x01\x00"},
      {"picture.webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)},
  };
  std::string page = "<html><body><p>before</p>";
  for (const auto& d : damaged) {
    testsupport::WriteFile(dir.file(d.file), d.content);
    page += "<img src=\"" + tToUTF8(tMakeHTMLFileURL(tFromUTF8(dir.file(d.file)))) + "\" alt=\"" + d.file + "\">";
  }
  page += "<p>after</p></body></html>";
  tApp()->Switches().nWebLayoutEngine = 0;
  CHtmlProvider* view = CreateHTMLWindow(frame, &log, &RecordLink, nullptr);
  frame->Show();
  tcLogCapture programLog;
  {
    uitest::ToolkitMessages messages;
    view->SetPage8(page);
    wxYield();
    EXPECT_TRUE(messages.Text().empty()) << messages.Text();
  }
  uitest::Screenshot(frame, "html-view-damaged-pictures.png", 300);
  const wxString shown = uitest::HtmlViewText(view);
  EXPECT_NE(shown.Find("before"), wxNOT_FOUND) << shown;
  EXPECT_NE(shown.Find("after"), wxNOT_FOUND) << shown;
  EXPECT_TRUE(programLog.Has(L"HTML view: Unknown image data format")) << programLog.Text();
  DeleteHTMLWindow(view);
}

}  // namespace

namespace {

// The words the simple view's page draws (its word cells, runs of spaces
// as one), and whether it draws a picture (or the toolkit's icon of a
// missing one) in some room.
struct DrawnPage {
  wxString words;
  bool picture = false;
};

void ReadCells(const wxHtmlCell* cell, DrawnPage& page) {
  for (; cell; cell = cell->GetNext()) {
    if (auto* container = dynamic_cast<const wxHtmlContainerCell*>(cell))
      ReadCells(container->GetFirstChild(), page);
    else if (dynamic_cast<const wxHtmlWordCell*>(cell))
      page.words += cell->ConvertToText(nullptr);
    else if (cell->Dump().StartsWith("wxHtmlImageCell") && cell->GetWidth() > 0)
      page.picture = true;
  }
}

// The page's word cell of the text, or null.
const wxHtmlCell* FindWord(const wxHtmlCell* cell, const wxString& text) {
  for (; cell; cell = cell->GetNext()) {
    if (auto* container = dynamic_cast<const wxHtmlContainerCell*>(cell)) {
      if (const wxHtmlCell* found = FindWord(container->GetFirstChild(), text)) return found;
    } else if (dynamic_cast<const wxHtmlWordCell*>(cell) && cell->ConvertToText(nullptr) == text) {
      return cell;
    }
  }
  return nullptr;
}

DrawnPage ReadDrawnPage(CHtmlProvider* view) {
  DrawnPage page;
  ReadCells(dynamic_cast<CHtmlProviderWX*>(view)->GetHtmlWindow()->GetInternalRepresentation(), page);
  wxString words;
  for (const wxString& w : wxSplit(page.words, ' ', '\0'))
    if (!w.empty()) words += (words.empty() ? "" : " ") + w;
  page.words = words;
  return page;
}

}  // namespace

// A picture the simple view can't draw (no such file, a damaged one, one of
// a format nothing reads) shows its alt text in its place, else its file's
// name, as a browser shows it; alt="" and a picture of no size show
// nothing; a picture it reads is drawn, its alt text not shown.
TEST_F(HtmlViewTest, SimpleViewShowsTheAltTextOfAPictureItCannotDraw) {
  testsupport::TempDir dir;
  wxImage red(8, 8);
  red.SetRGB(wxRect(0, 0, 8, 8), 255, 0, 0);
  ASSERT_TRUE(red.SaveFile(wxString::FromUTF8(dir.file("red.png")), wxBITMAP_TYPE_PNG));
  testsupport::WriteFile(dir.file("text.png"), "not a picture at all");
  testsupport::WriteFile(dir.file("cut.png"), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0", 18));
  testsupport::WriteFile(dir.file("picture.webp"), std::string("RIFF\x10\0\0\0WEBPVP8 ", 16));
  const struct {
    const char* file;  // in the folder, or missing
    const char* attributes;
    const char* shown;  // the words in the picture's place
    bool picture;
  } cases[] = {
      {"harbour.jpg", "alt=\"Harbour at dusk\"", "Harbour at dusk", false},
      {"quay map.png", "", "quay map.png", false},
      {"quay map.png", "width=\"120\" height=\"80\"", "quay map.png", false},
      {"text.png", "alt=\"Map &amp; legend\"", "Map & legend", false},
      {"cut.png", "", "cut.png", false},
      {"picture.webp", "alt=\"\"", "", false},
      {"harbour.jpg", "width=\"0\" alt=\"tracker\"", "", false},
      {"red.png", "alt=\"Red square\"", "", true},
  };
  tApp()->Switches().nWebLayoutEngine = 0;
  CHtmlProvider* view = CreateHTMLWindow(frame, &log, &RecordLink, nullptr);
  frame->Show();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " " << c.attributes);
    const std::string src = tToUTF8(tMakeHTMLFileURL(tFromUTF8(dir.file(c.file))));
    view->SetPage8("<html><body><p>before <a href=\"#x\"><img src=\"" + src + "\" " + c.attributes +
                   "></a> after</p></body></html>");
    const DrawnPage page = ReadDrawnPage(view);
    EXPECT_EQ(page.words, wxString::FromUTF8(std::string("before ") + (*c.shown ? c.shown + std::string(" ") : "") + "after"));
    EXPECT_EQ(page.picture, c.picture);
  }
  // The alt text stands where the picture stood: in its link.
  view->SetPage8("<html><body><a href=\"#quay\"><img src=\"" + tToUTF8(tMakeHTMLFileURL(tFromUTF8(dir.file("no.png")))) +
                 "\" alt=\"Quay\"></a></body></html>");
  const wxHtmlCell* word = FindWord(dynamic_cast<CHtmlProviderWX*>(view)->GetHtmlWindow()->GetInternalRepresentation(), "Quay");
  ASSERT_NE(word, nullptr) << "the alt text is not a word of the page";
  ASSERT_NE(word->GetLink(), nullptr);
  EXPECT_EQ(word->GetLink()->GetHref(), "#quay");
  frame->SetSize(420, 200);
  view->SetPage8("<html><body><h3>quay</h3><p>A <img src=\"" + tToUTF8(tMakeHTMLFileURL(tFromUTF8(dir.file("quay.png")))) +
                 "\" alt=\"plan of the quay\"> and <img src=\"" + tToUTF8(tMakeHTMLFileURL(tFromUTF8(dir.file("red.png")))) +
                 "\" alt=\"red\"> <img src=\"" + tToUTF8(tMakeHTMLFileURL(tFromUTF8(dir.file("cut.png")))) +
                 "\"></p></body></html>");
  uitest::Screenshot(frame, "html-view-alt-text.png", 300);
  DeleteHTMLWindow(view);
}
