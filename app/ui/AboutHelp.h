#pragma once
// The About box and the help window: modeless dialogs around one HTML view.
// OK and Close only hide them; the owner keeps one of each and destroys the
// old one before it makes a new one.
#include <string>

#include <wx/dialog.h>

class CHtmlProvider;

class CDlgAbout : public wxDialog {
 public:
  CDlgAbout(wxWindow* parent, int width, int height);
  ~CDlgAbout() override;
  CHtmlProvider* GetView() const { return m_pView; }
  const std::string& GetPage() const { return m_sPage; }

 private:
  CHtmlProvider* m_pView = nullptr;
  std::string m_sPage;
};

class CDlgHelp : public wxDialog {
 public:
  // title null: the text of "HELP_TITLE"; x or y negative: centred on the
  // parent.
  CDlgHelp(wxWindow* parent, const wchar_t* title, int x, int y, int width, int height);
  ~CDlgHelp() override;
  // A file path or an address; null does nothing.
  void LoadPage(const wchar_t* page);
  void SetHtml(const std::string& page8);
  CHtmlProvider* GetView() const { return m_pView; }

 private:
  CHtmlProvider* m_pView = nullptr;
};
