#pragma once
// The character helper: a modeless window in which the user types text,
// character codes or a search for character names, and sees one table row
// per character (code point, UTF-8 bytes, block, Han data, name, an "info"
// link and a "copy" link).
#include <wx/dialog.h>

#include <string>

class CHtmlProvider;
class wxTextCtrl;

class CDlgCharacterHelper : public wxDialog {
 public:
  // A left or top below 0 centres the window on the screen.
  CDlgCharacterHelper(wxWindow* parent, int left, int top, int width, int height, const std::wstring& initialText);
  ~CDlgCharacterHelper() override;

  // Builds the page for text (null: the empty page) and shows it.
  void UpdateHTML(const std::wstring* text);
  // A link clicked in the page; true when the window took it.
  bool OnLink(const std::wstring& link);
  CHtmlProvider* GetView() const { return m_pView; }

  wxTextCtrl* GetTextField() const { return m_pText; }
  wxTextCtrl* GetCodeField() const { return m_pCodes; }
  wxTextCtrl* GetSearchField() const { return m_pSearch; }
  // The last page set into the view (UTF-8).
  const std::string& GetPage() const { return m_sPage; }

 private:
  void OnTextText(wxCommandEvent& event);
  void OnTextCodes(wxCommandEvent& event);
  void OnTextSearch(wxCommandEvent& event);

  wxTextCtrl* m_pText = nullptr;
  wxTextCtrl* m_pCodes = nullptr;
  wxTextCtrl* m_pSearch = nullptr;
  CHtmlProvider* m_pView = nullptr;
  std::string m_sPage;
};

// Opens the character helper (replacing one already open) with text.
CDlgCharacterHelper* tShowCharacterHelper(wxWindow* parent, const std::wstring& text, int width, int height);
CDlgCharacterHelper* tGetCharacterHelper();
