#pragma once
// Web searches for a piece of text: the desktop browser opens a search
// page; the program itself fetches nothing.
//
// Each search has a name ("duckduckgo", "bing", "google", "bing_images",
// "google_images") and an address template, a setting of that name in
// "/Network/Endpoints". In the template every "%s" stands for the
// percent-encoded text; a template without "%s" gets the text appended.
// An unset setting means the engine's public search address; a setting the
// user emptied turns the search off: the command then says which setting to
// fill. Only http and https addresses are opened. GUI thread only.
#include <string>

// The search behind the Entry menu's "Web search" and "Image search".
extern const wchar_t* const kWebSearchName;       // "google"
extern const wchar_t* const kWebImageSearchName;  // "google_images"
// The search name that opens the text itself as an address.
extern const wchar_t* const kWebSearchWebsite;    // "generic_website"

// The built-in address template of a search name; "" for an unknown name.
std::wstring tWebSearchDefaultTemplate(const std::wstring& name);
// The template in force: the setting, or the built-in one when the setting
// does not exist.
std::wstring tWebSearchTemplate(const std::wstring& name);
// The address for a template and a text ("" when the template is empty).
std::wstring tWebSearchAddress(const std::wstring& templ, const std::wstring& text);

// Opens the search page of the named search for the text (for
// "generic_website", the text as an address). Empty text, an unknown name,
// an empty template or an address that is not http(s): nothing is opened,
// the user is told why (an empty template names its setting) and the
// result is false.
bool tWebSearchTestNew(const std::wstring& text, const std::wstring& name);
bool tWebSearch(const std::wstring& text);
bool tWebImageSearch(const std::wstring& text);
