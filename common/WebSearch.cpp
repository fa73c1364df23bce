/*
 * Turns a search name and a text into a web address and hands it to the desktop. tWebSearchTestNew
 * is the path both shorthands take: it chooses a template, fills in the text, checks the scheme
 * and only then opens the address. The built-in table serves both as the list of known names and
 * as the fallback for templates missing from the settings.
 */
#include "common/WebSearch.h"

#include <wx/string.h>

#include "common/Http.h"
#include "common/Services.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/misc/Shell.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/log/Log.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/settings/Config.h"

const wchar_t* const kWebSearchName = L"google";
const wchar_t* const kWebImageSearchName = L"google_images";
const wchar_t* const kWebSearchWebsite = L"generic_website";

namespace {

struct tsSearch {
  const wchar_t* name;
  const wchar_t* address;
};

const tsSearch kSearches[] = {
    {L"duckduckgo", L"https://duckduckgo.com/?q=%s"},
    {L"bing", L"https://www.bing.com/search?q=%s"},
    {L"google", L"https://www.google.com/search?q=%s"},
    {L"bing_images", L"https://www.bing.com/images/search?q=%s"},
    {L"google_images", L"https://www.google.com/search?tbm=isch&q=%s"},
};

// Only s is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(const std::wstring& s, const wchar_t* prefix) {
  const std::wstring p(prefix);
  return s.size() >= p.size() && tStrToLower(s.substr(0, p.size())) == p;
}

bool IsWebAddress(const std::wstring& address) {
  return StartsWithNoCase(address, L"http://") || StartsWithNoCase(address, L"https://");
}

}  // namespace

std::wstring tWebSearchDefaultTemplate(const std::wstring& name) {
  for (const tsSearch& s : kSearches)
    if (name == s.name) return s.address;
  return std::wstring();
}

std::wstring tWebSearchTemplate(const std::wstring& name) {
  tcConfig* cfg = tApp()->Settings();
  const std::wstring builtIn = tWebSearchDefaultTemplate(name);
  if (!cfg || name.empty()) return builtIn;
  wxString value;
  // The built-in address is the default for a missing setting only; one that exists but is empty
  // stays empty, which turns the search off.
  cfg->Read(wxString(kEndpointGroup) + L"/" + wxString(name), &value, wxString(builtIn));
  // Trimming makes a setting of blanks count as empty too.
  return value.Trim(true).Trim(false).ToStdWstring();
}

std::wstring tWebSearchAddress(const std::wstring& templ, const std::wstring& text) {
  if (templ.empty()) return std::wstring();
  // Escaping keeps the text inside its parameter: "a&b" in "?q=%s" becomes "?q=a%26b" and starts
  // no second parameter.
  const std::wstring encoded = tURLEscape(text);
  std::wstring address = templ;
  if (address.find(L"%s") == std::wstring::npos) return address + encoded;
  tStrReplace(address, L"%s", encoded);
  return address;
}

bool tWebSearchTestNew(const std::wstring& text, const std::wstring& name) {
  kwLog(L"tWebSearchTestNew(%ls)", name.c_str());
  if (text.empty()) return false;
  std::wstring address;
  if (name == kWebSearchWebsite) {
    address = text;
  } else {
    // Known names are those of the built-in table; a setting alone doesn't add a search.
    if (tWebSearchDefaultTemplate(name).empty()) {
      tMessageBox(loc::TrFill("WEBSEARCH_UNKNOWN", {name}), std::wstring(), tMB_ICON_ERROR);
      return false;
    }
    const std::wstring templ = tWebSearchTemplate(name);
    if (templ.empty()) {
      tMessageBox(loc::TrFill("WEBSEARCH_NO_ADDRESS", {name, kEndpointGroup}),
                  std::wstring(), tMB_ICON_INFORMATION);
      return false;
    }
    address = tWebSearchAddress(templ, text);
  }
  // Checked on the finished address, since it can come from a user's setting or straight from the
  // text.
  if (!IsWebAddress(address)) {
    tMessageBox(loc::TrFill("WEBSEARCH_ONLY_HTTP", {address}), std::wstring(), tMB_ICON_ERROR);
    return false;
  }
  return tShellExecute(address);
}

bool tWebSearch(const std::wstring& text) { return tWebSearchTestNew(text, kWebSearchName); }

bool tWebImageSearch(const std::wstring& text) { return tWebSearchTestNew(text, kWebImageSearchName); }
