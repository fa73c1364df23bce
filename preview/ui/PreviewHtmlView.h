#pragma once
// The HTML view a section window shows its preview in. A thin seam over
// wxHtmlWindow until the shared HTML views (CHtmlProvider) take its place:
// callers use only SetPage8, the window and the link callback.
#include <functional>
#include <string>

#include <wx/html/htmlwin.h>

class CPreviewHtmlView : public wxHtmlWindow {
 public:
  typedef std::function<void(const std::wstring& link)> tLinkCallback;
  CPreviewHtmlView(wxWindow* parent, tLinkCallback onLink);
  // Shows a UTF-8 page.
  void SetPage8(const std::string& page);
  const std::string& GetPage8() const { return m_sPage; }
  wxWindow* GetWindow() { return this; }

 protected:
  void OnLinkClicked(const wxHtmlLinkInfo& link) override;

 private:
  tLinkCallback m_OnLink;
  std::string m_sPage;
};
