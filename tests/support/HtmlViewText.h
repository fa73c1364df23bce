#pragma once
// The text a page shows in an HTML view, for GUI tests: read at once from
// the wxHtmlWindow view; from the web view once the page it loaded last has
// finished loading (empty when it doesn't within the time).
#include <wx/html/htmlwin.h>
#include <wx/webview.h>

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

}  // namespace uitest
