#pragma once
// Showing a page's source for editing. The source viewer registers itself
// here; the web view's "View source" calls it with the page source and a
// function that shows an edited page (UTF-8) in the view.
#include <functional>
#include <string>

class wxWindow;

typedef std::function<void(const std::string& page8)> tViewSourceEdited;
typedef void (*tPROC_VIEWSOURCE)(wxWindow* parent, const std::wstring& source, tViewSourceEdited onEdited);

void tSetViewSourceHook(tPROC_VIEWSOURCE hook);
// Calls the hook; without one the request is only logged.
void tShowViewSource(wxWindow* parent, const std::wstring& source, tViewSourceEdited onEdited);
