#pragma once
// The start page: the panel that fills the main window while no document is
// open, one HTML view with the tabs Tasks, Samples, Backups, Extensions and
// Help (page text and link table in frame/StartPage.h).
#include <string>

#include <wx/panel.h>

#include "frame/BackupsPage.h"

class CHtmlProvider;

class tcIORegistry;

class CStartPage : public wxPanel {
 public:
  // formats: those it offers to open (they outlive the page).
  CStartPage(wxWindow* parent, const tcIORegistry& formats, wxWindowID id, const wxSize& size);
  ~CStartPage() override;

  // Builds the page of the selected tab and shows it.
  void UpdateHTML();
  void SetHtml(const std::string& page8);
  void UpdateAndCentre();
  // The view fills the panel.
  void ResizeHTMLView();
  // The view's link callback: true when the link was handled.
  bool OnLinkClicked(const wchar_t* link);

  int GetSelectedPage() const { return m_nSelected; }
  const std::string& GetPage() const { return m_sPage; }
  CHtmlProvider* GetView() const { return m_pView; }
  tcBackupManager& GetBackupManager() { return m_BackupManager; }

 private:
  CHtmlProvider* m_pView = nullptr;
  int m_nSelected = 0;
  tcBackupManager m_BackupManager;
  const tcIORegistry& m_Formats;
  std::string m_sPage;

  wxDECLARE_EVENT_TABLE();
};
