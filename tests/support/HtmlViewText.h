#pragma once
// The text a page shows in an HTML view, for GUI tests: read at once from
// the wxHtmlWindow view; from the web view once the page it loaded last has
// finished loading (empty when it doesn't within the time). And what of a
// page stands past the view's right edge where the user cannot scroll to it.
#include <wx/html/htmlwin.h>
#include <wx/webview.h>

#include <cstdlib>
#include <string>

#include "common/ui/HtmlProvider.h"
#include "support/WxTestEnvironment.h"

namespace uitest {

inline wxString HtmlViewText(CHtmlProvider* view, long ms = 20000) {
  if (auto* wx = dynamic_cast<CHtmlProviderWX*>(view)) return wx->GetHtmlWindow()->ToText();
  auto* provider = dynamic_cast<CHtmlProviderWXWebkit*>(view);
  CHtmlWXWebkit* web = provider ? provider->GetWebWindow() : nullptr;
  if (!web || !web->GetWebView()) return wxString();
  const std::wstring want = web->GetLoadedURL().ToStdWstring();
  if (!PumpUntil([&] {
        return view->RunScriptWithResult(L"document.readyState == 'complete' ? location.href : ''") == want;
      }, ms))
    return wxString();
  // A script's result can come back one call late after scripts without
  // results: read until the answer is the text, not the address.
  std::wstring text;
  PumpUntil([&] {
    text = view->RunScriptWithResult(L"document.body.innerText");
    return !text.empty() && text != want;
  }, ms);
  return wxString(text);
}

// What the page shows past the view's right edge that the user cannot
// scroll to: "" when nothing, else what stands out. The web view's page is
// no wider than the view (its text wraps; what is wider scrolls in a box of
// its own); a wxHtmlWindow page wider than the view scrolls sideways. The
// web view is read once its page has the view's width (within a scroll
// bar's); "" also when it does not take it within the time.
inline std::string HtmlPageCut(CHtmlProvider* view, long ms = 20000) {
  wxWindow* window = view->GetWindow();
  const int shown = window->GetClientSize().x;
  if (!view->CanRunScripts()) {
    const int wide = window->GetVirtualSize().x;
    if (wide <= shown || window->GetScrollRange(wxHORIZONTAL) > window->GetScrollThumb(wxHORIZONTAL)) return "";
    return "a page " + std::to_string(wide) + " wide in a view of " + std::to_string(shown) + " that does not scroll";
  }
  int client = 0, scroll = 0;
  std::wstring read;
  const bool placed = PumpUntil([&] {
    read = view->RunScriptWithResult(
        L"(function(){var d=document.documentElement;return d.clientWidth+':'+d.scrollWidth;})()");
    const size_t colon = read.find(L':');
    if (colon == std::wstring::npos) return false;
    client = wxAtoi(wxString(read.substr(0, colon)));
    scroll = wxAtoi(wxString(read.substr(colon + 1)));
    return std::abs(client - shown) < 40;
  }, ms);
  if (!placed)
    return "the page did not take the view's width " + std::to_string(shown) + ": " +
           wxString(read).ToStdString(wxConvUTF8);
  if (scroll <= client) return "";
  return "the page " + std::to_string(scroll) + " wide in a view of " + std::to_string(client);
}

}  // namespace uitest
