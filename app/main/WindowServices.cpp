#include "app/main/WindowServices.h"

#include <wx/app.h>
#include <wx/busyinfo.h>
#include <wx/choicdlg.h>
#include <wx/clipbrd.h>
#include <wx/dirdlg.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>
// The generic box leans on the toolkit's one above.
#include <wx/generic/msgdlgg.h>
#include <wx/progdlg.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <memory>

#include "app/Controller.h"
#include "app/ControllerCommands.h"
#include "app/ui/BrowserWindow.h"
#include "app/ui/HamburgerMenu.h"
#include "app/ui/MessageBoxDialog.h"
#include "common/TextInput.h"
#include "common/ui/TypeAhead.h"
#include "common/ui/MessageBoxDontShowAgain.h"
#include "common/ui/PropertiesDialogs.h"
#include "app/Preferences.h"
#include "app/ui/TextCommandMenus.h"
#include "fendcore/app/AppContext.h"
#include "common/CommandRegistry.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/TermbaseDialogs.h"
#include "common/ui/SmallDialogs.h"
#include "common/ui/TextInputDialogs.h"
#include "docconfig/SortMethods.h"
#include "fendcore/io/IO.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/script/Trust.h"
#include "export/ui/DlgQueueProgress.h"

namespace {

// The main window the command acts in (tCommandMainWindow); before there
// is one, the application's top window.
wxWindow* CommandWindow() {
  if (wxWindow* w = dynamic_cast<wxWindow*>(tCommandMainWindow())) return w;
  return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// A box without a window of its own goes in front of the floating HTML
// window when that is open (it stays on top of the main window), else in
// front of the main window the command acts in.
wxWindow* Parent(wxWindow* parent) {
  if (parent) return parent;
  if (tcPopup* popup = tGetHTMLPopup())
    if (popup->IsShown()) return popup;
  return CommandWindow();
}

// A question's buttons in the interface's language, the catalogue's words:
// the toolkit's own are in the language of the system's locale.
void LabelButtons(wxMessageDialogBase& dialog, long style) {
  auto word = [](const char* key) { return wxString(g_LocEngine.FindTranslation(key)); };
  if (style & wxYES_NO) {
    if (style & wxCANCEL)
      dialog.SetYesNoCancelLabels(word("BUTTON_YES"), word("BUTTON_NO"), word("DIALOG_CANCEL"));
    else
      dialog.SetYesNoLabels(word("BUTTON_YES"), word("BUTTON_NO"));
  } else if (style & wxCANCEL) {
    dialog.SetOKCancelLabels(word("DIALOG_OK"), word("DIALOG_CANCEL"));
  } else {
    dialog.SetOKLabel(word("DIALOG_OK"));
  }
}

// The OK and Cancel buttons of a dialog the toolkit makes (the password
// prompt, the choice among several) in the catalogue's words likewise.
void LabelOkCancel(wxDialog& dialog) {
  if (wxWindow* ok = dialog.FindWindow(wxID_OK)) ok->SetLabel(wxString(g_LocEngine.FindTranslation("DIALOG_OK")));
  if (wxWindow* cancel = dialog.FindWindow(wxID_CANCEL))
    cancel->SetLabel(wxString(g_LocEngine.FindTranslation("DIALOG_CANCEL")));
}

// Without user interaction the windows stay shut and the unattended
// implementation answers.
bool NoUser() { return tApp()->GetNoUserInteraction(); }

// The working folder is put back whatever a dialog did to it.
class tcKeepWorkingFolder {
 public:
  tcKeepWorkingFolder() : m_sFolder(wxGetCwd()) {}
  ~tcKeepWorkingFolder() { wxSetWorkingDirectory(m_sFolder); }

 private:
  wxString m_sFolder;
};

class tcWindowMessages : public tiMessages {
 public:
  const char* ImplementationName() const override { return "window"; }
  void Message(const std::wstring& text, const std::wstring& caption, int style, wxWindow* parent) override {
    if (NoUser()) return tUnattended().messages->Message(text, caption, style, parent);
    // Typed while it is up, text goes to the field typed in, not to OK.
    tcTypeAheadHold typing;
    tcMessageBox box(text, caption, style, Parent(parent));
    box.ShowModal();
  }
  int Ask(const std::wstring& text, const std::wstring& caption, long style, wxWindow* parent) override {
    if (NoUser()) return tUnattended().messages->Ask(text, caption, style, parent);
    // Asked while the user types into a field (the check-out of the entry
    // typed in): a dialog of the program's own, whose keys the program
    // sees, so that the text typed meanwhile goes to the field (after Yes)
    // and a space does not answer; Enter, Escape and the mouse do.
    tcTypeAheadHold typing;
    // The question's icon where the caller gave none, as the toolkit's
    // message box puts it.
    if (!(style & wxICON_NONE) && !(style & wxICON_MASK)) style |= (style & wxYES) ? wxICON_QUESTION : wxICON_INFORMATION;
    std::unique_ptr<wxMessageDialogBase> dialog;
    if (typing.Active())
      dialog = std::make_unique<wxGenericMessageDialog>(Parent(parent), wxString(text), wxString(caption), style);
    else
      dialog = std::make_unique<wxMessageDialog>(Parent(parent), wxString(text), wxString(caption), style);
    LabelButtons(*dialog, style);
    switch (dialog->ShowModal()) {
      case wxID_YES: return wxYES;
      case wxID_NO: return wxNO;
      case wxID_OK: return wxOK;
      case wxID_HELP: return wxHELP;
      default: return wxCANCEL;
    }
  }
  int AskLabelled(const std::wstring& text, const std::wstring& caption, long style, const std::wstring& yes,
                  const std::wstring& no, const std::wstring& cancel, wxWindow* parent) override {
    if (NoUser()) return tUnattended().messages->AskLabelled(text, caption, style, yes, no, cancel, parent);
    tcTypeAheadHold typing;
    const long buttons = (style & ~(long)(wxOK | wxYES_NO | wxCANCEL)) | wxYES_NO | wxCANCEL;
    std::unique_ptr<wxMessageDialogBase> dialog;
    if (typing.Active())
      dialog = std::make_unique<wxGenericMessageDialog>(Parent(parent), wxString(text), wxString(caption), buttons);
    else
      dialog = std::make_unique<wxMessageDialog>(Parent(parent), wxString(text), wxString(caption), buttons);
    dialog->SetYesNoCancelLabels(wxString(yes), wxString(no), wxString(cancel));
    switch (dialog->ShowModal()) {
      case wxID_YES: return wxYES;
      case wxID_NO: return wxNO;
      default: return wxCANCEL;
    }
  }
  int AskWithDetails(const std::wstring& text, const std::wstring& details, const std::wstring& caption,
                     long style, wxWindow* parent) override {
    if (NoUser()) return tUnattended().messages->AskWithDetails(text, details, caption, style, parent);
    tcTypeAheadHold typing;
    tcDetailedQuestion dialog(text, details, caption, static_cast<int>(style), Parent(parent));
    return dialog.ShowModal() == wxID_YES ? wxYES : wxNO;
  }
  int AskDontShowAgain(tcProperties* store, const std::wstring& group, const std::wstring& key,
                       const std::wstring& text, const std::wstring& caption, int style, wxWindow* parent,
                       bool noIsCancel) override {
    if (NoUser())
      return tUnattended().messages->AskDontShowAgain(store, group, key, text, caption, style, parent, noIsCancel);
    tcTypeAheadHold typing;
    return tMessageBoxDontShowAgain(store, group, key, text, caption, style, Parent(parent), noIsCancel);
  }
  bool AskText(const std::wstring& prompt, const std::wstring& caption, std::wstring& value,
               wxWindow* parent) override {
    if (NoUser()) return tUnattended().messages->AskText(prompt, caption, value, parent);
    wxString result;
    if (!kwGetTextFromUser(result, wxString(prompt), wxString(caption), wxString(value), Parent(parent)))
      return false;
    value = result.ToStdWstring();
    return true;
  }
  bool AskPassword(const std::wstring& prompt, const std::wstring& caption, std::wstring& value,
                   wxWindow* parent) override {
    if (NoUser()) return tUnattended().messages->AskPassword(prompt, caption, value, parent);
    wxPasswordEntryDialog dlg(Parent(parent), wxString(prompt), wxString(caption));
    LabelOkCancel(dlg);
    dlg.Centre();
    if (dlg.ShowModal() != wxID_OK) return false;
    value = dlg.GetValue().ToStdWstring();
    return true;
  }
  bool AskForm(std::vector<tcTextInputField>& fields, const std::wstring& note, const std::wstring& title,
               const std::wstring& image, wxWindow* parent) override {
    if (NoUser()) return tUnattended().messages->AskForm(fields, note, title, image, parent);
    return tGetTextInputFromUser(parent, fields, note.c_str(), title.c_str(),
                                 !image.empty() && wxFileExists(image) ? wxString(image) : wxString());
  }
  bool AskLogon(const std::wstring& title, std::wstring& user, std::wstring& password, wxWindow* parent) override {
    if (NoUser()) return tUnattended().messages->AskLogon(title, user, password, parent);
    wxString u = user, p = password;
    const bool ok = GetUserNameAndPassword(parent, u, p, title.c_str());
    user = u.ToStdWstring();
    password = p.ToStdWstring();
    for (size_t i = 0; i < p.length(); ++i) p[i] = 'D';
    return ok;
  }
  int AskChoice(const std::wstring& text, const std::wstring& caption, const std::vector<std::wstring>& choices,
                wxWindow* parent) override {
    if (NoUser()) return tUnattended().messages->AskChoice(text, caption, choices, parent);
    wxArrayString items;
    for (const std::wstring& c : choices) items.Add(wxString(c));
    wxSingleChoiceDialog dlg(Parent(parent), wxString(text), wxString(caption), items, nullptr,
                             wxCHOICEDLG_STYLE | wxRESIZE_BORDER);
    LabelOkCancel(dlg);
    dlg.Centre();
    return dlg.ShowModal() == wxID_OK ? dlg.GetSelection() : -1;
  }
};

class tcWxProgressWindow : public tcProgressWindow {
 public:
  ~tcWxProgressWindow() override {
    if (m_pDialog) {
      // Shown where no event loop was active (before the main loop runs),
      // the dialog made one of its own and must go while that loop is
      // still the active one: left to the idle time's deletions, it would
      // go inside whatever modal loop comes next (a question), and take
      // that loop's place away from it.
      if (m_bOwnLoop)
        delete m_pDialog;
      else
        m_pDialog->Destroy();
    }
    m_pTyping.reset();
  }
  void Show(const std::wstring& title, const std::wstring& message, int maximum, int style) override {
    // The window always goes when the work reaches its end. Left up, the
    // work's last update would wait in a modal loop for the user's Close,
    // with whatever the work holds (a save holds the document's write
    // lock) still held; the caller reports how the work ended. Nor has it
    // a Skip button: no work can be told of a skip (Update answers only
    // whether to go on), so the button would do nothing.
    const int shown = (style ? style : (wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_SMOOTH)) | wxPD_AUTO_HIDE;
    // Up while the user types into a field (a load for the entry typed
    // in): the text typed meanwhile goes to the field once the work is
    // done.
    m_pTyping = std::make_unique<tcTypeAheadHold>();
    // The hold keeps the window typed in from clicks and commands itself; a
    // window disabled would lose the keys typed into it.
    const bool typing = m_pTyping->Active();
    m_bOwnLoop = wxEventLoopBase::GetActive() == nullptr;
    m_pDialog = new wxProgressDialog(wxString(title), wxString(message), maximum > 0 ? maximum : 100,
                                     typing ? nullptr : CommandWindow(),
                                     (typing ? shown & ~wxPD_APP_MODAL : shown) & ~wxPD_CAN_SKIP);
  }
  bool Update(int position, const std::wstring& message) override {
    if (!m_pDialog) return true;
    if (position > m_pDialog->GetRange()) position = m_pDialog->GetRange();
    return message.empty() ? m_pDialog->Update(position) : m_pDialog->Update(position, wxString(message));
  }
  bool Pulse(const std::wstring& message) override {
    if (!m_pDialog) return true;
    return message.empty() ? m_pDialog->Pulse() : m_pDialog->Pulse(wxString(message));
  }

 private:
  wxProgressDialog* m_pDialog = nullptr;
  bool m_bOwnLoop = false;  // no event loop was active when it was made
  std::unique_ptr<tcTypeAheadHold> m_pTyping;
};

// The busy notice: an hourglass cursor and a small window with the text.
struct tsBusyNotice {
  wxBusyCursor cursor;
  wxBusyInfo info;
  explicit tsBusyNotice(const std::wstring& text) : info(wxString(text), CommandWindow()) {}
};

class tcWindowProgress : public tiProgress {
 public:
  const char* ImplementationName() const override { return "window"; }
  void* BusyBegin(const std::wstring& text) override { return NoUser() ? nullptr : new tsBusyNotice(text); }
  void BusyEnd(void* notice) override { delete static_cast<tsBusyNotice*>(notice); }
  tcProgressWindow* MakeProgressWindow() override { return NoUser() ? nullptr : new tcWxProgressWindow; }
};

class tcWindowClipboard : public tiClipboard {
 public:
  const char* ImplementationName() const override { return "window"; }
  bool SetText(const std::wstring& text) override {
    if (NoUser()) return tUnattended().clipboard->SetText(text);
    if (!wxTheClipboard->Open()) return false;
    const bool ok = wxTheClipboard->SetData(new wxTextDataObject(wxString(text)));
    wxTheClipboard->Close();
    return ok;
  }
  bool GetText(std::wstring& text) override {
    text.clear();
    if (NoUser()) return tUnattended().clipboard->GetText(text);
    if (!wxTheClipboard->Open()) return false;
    wxTextDataObject data;
    const bool ok = wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    if (ok) text = data.GetText().ToStdWstring();
    return ok;
  }
};

// The popup and the browser windows open over the main window the command
// acts in (tCommandMainWindow).
class tcWindowHtmlWindows : public tiHtmlWindows {
 public:
  const char* ImplementationName() const override { return "window"; }
  void Popup(const std::wstring& html, const std::wstring& title, int width, int height) override {
    if (NoUser()) return tUnattended().html->Popup(html, title, width, height);
    tHTMLPopup(dynamic_cast<wxWindow*>(tCommandMainWindow()), title, html, -1, -1, width, height);
  }
  void OpenBrowser(const std::string& address) override {
    if (NoUser()) return tUnattended().html->OpenBrowser(address);
    tOpenBrowser(tCommandMainWindow(), address);
  }
};

class tcWindowFileChoosers : public tiFileChoosers {
 public:
  const char* ImplementationName() const override { return "window"; }
  std::wstring OpenFile(const std::wstring& title, const std::wstring& folder, const std::wstring& name,
                        const std::wstring& wildcard, wxWindow* parent) override {
    return Ask(false, title, folder, name, wildcard, parent);
  }
  std::vector<std::wstring> OpenFiles(const std::wstring& title, const std::wstring& folder,
                                      const std::wstring& wildcard, wxWindow* parent) override {
    if (NoUser()) return tUnattended().files->OpenFiles(title, folder, wildcard, parent);
    tcKeepWorkingFolder keep;
    wxFileDialog dlg(Parent(parent), title.empty() ? wxString(wxFileSelectorPromptStr) : wxString(title),
                     wxString(folder), wxEmptyString,
                     wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wxString(wildcard),
                     wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
    if (dlg.ShowModal() != wxID_OK) return {};
    wxArrayString chosen;
    dlg.GetPaths(chosen);
    std::vector<std::wstring> paths;
    for (const wxString& p : chosen) paths.push_back(p.ToStdWstring());
    return paths;
  }
  std::wstring SaveFile(const std::wstring& title, const std::wstring& folder, const std::wstring& name,
                        const std::wstring& wildcard, wxWindow* parent) override {
    return Ask(true, title, folder, name, wildcard, parent);
  }
  std::wstring Folder(const std::wstring& message, const std::wstring& start, wxWindow* parent) override {
    if (NoUser()) return tUnattended().files->Folder(message, start, parent);
    tcKeepWorkingFolder keep;
    wxDirDialog dlg(Parent(parent), message.empty() ? wxString(wxDirSelectorPromptStr) : wxString(message),
                    wxString(start), wxDD_DEFAULT_STYLE);
    return dlg.ShowModal() == wxID_OK ? dlg.GetPath().ToStdWstring() : std::wstring();
  }

 private:
  static std::wstring Ask(bool save, const std::wstring& title, const std::wstring& folder,
                          const std::wstring& name, const std::wstring& wildcard, wxWindow* parent) {
    if (NoUser())
      return save ? tUnattended().files->SaveFile(title, folder, name, wildcard, parent)
                  : tUnattended().files->OpenFile(title, folder, name, wildcard, parent);
    tcKeepWorkingFolder keep;
    wxFileDialog dlg(Parent(parent), title.empty() ? wxString(wxFileSelectorPromptStr) : wxString(title),
                     wxString(folder), wxString(name),
                     wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wxString(wildcard),
                     save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST));
    if (dlg.ShowModal() != wxID_OK) return std::wstring();
    const std::wstring path = dlg.GetPath().ToStdWstring();
    if (!save) return path;
    return tSettleSaveChoice(path, dlg.GetWildcard().ToStdWstring(), Parent(parent));
  }
};

}  // namespace

tsServices tWindowServices() {
  tsServices s;
  s.messages = std::make_shared<tcWindowMessages>();
  s.progress = std::make_shared<tcWindowProgress>();
  s.clipboard = std::make_shared<tcWindowClipboard>();
  s.html = std::make_shared<tcWindowHtmlWindows>();
  s.files = std::make_shared<tcWindowFileChoosers>();
  auto windows = std::make_shared<tcWindowOpeners>();
  // Each opener is a window of the program; the stand-in answers the rest.
  windows->Add(tWindow::OnlineUploadProgress,
               [](const std::vector<std::wstring>&) { return tOpenOnlineUploadProgress(); });
  windows->Add(tWindow::ServerSettings, [](const std::vector<std::wstring>&) {
    CDlgProperties dialog(nullptr, tOptions(), wxString(loc::Tr("SERVER_SETTINGS_TITLE")), L"/Server");
    dialog.ShowModal();
    return true;
  });
  windows->Add(tWindow::TextCommandsMenu, [](const std::vector<std::wstring>& args) {
    // Over the window the command was run for (its handle the second
    // argument); for none, the main window the command runs for.
    wxWindow* parent = args.size() > 1 ? dynamic_cast<wxWindow*>(tCommandTargetOfHandle(args[1])) : nullptr;
    if (!parent) parent = tCommandFrame();
    if (!parent || args.empty()) return false;
    DoGeneralTextCommandMenuHelper(parent, args[0], L"");
    return true;
  });
  windows->Add(tWindow::TermbaseAddLanguages, [](const std::vector<std::wstring>& args) {
    tcDocument* doc =
        args.empty() ? nullptr : static_cast<tcDocument*>(tcStringConv::StringDecToPointer(args[0], tLiveDocument));
    if (!doc) return false;
    // Over the window whose command asks (the properties dialog's button),
    // else the main window that holds the document.
    wxWindow* parent = dynamic_cast<wxWindow*>(tCommands().ChosenTarget());
    if (!parent) parent = tFrameWindowHolding(doc);
    TermbaseAddAdditionalLanguages(doc, parent ? parent : tCommandFrame());
    return true;
  });
  s.windows = windows;
  return s;
}

void tInstallStartupServices(bool noUserInteraction) {
  tInstallServices(noUserInteraction ? tUnattendedServices() : tWindowServices());
}
