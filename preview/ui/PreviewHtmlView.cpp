#include "preview/ui/PreviewHtmlView.h"

CPreviewHtmlView::CPreviewHtmlView(wxWindow* parent, tLinkCallback onLink)
    : wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO),
      m_OnLink(std::move(onLink)) {}

void CPreviewHtmlView::SetPage8(const std::string& page) {
  m_sPage = page;
  SetPage(wxString::FromUTF8(page.data(), page.size()));
}

void CPreviewHtmlView::OnLinkClicked(const wxHtmlLinkInfo& link) {
  // Links go to the owner; the view never follows them itself.
  if (m_OnLink) m_OnLink(link.GetHref().ToStdWstring());
}
