#include "common/ui/DialogHelpers.h"

#include <wx/app.h>
#include <wx/colordlg.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/eventfilter.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/loc/Localisation.h"

void tFitToMinSize(wxWindow* window, int width, int height) {
  if (!window) return;
  wxSize need = window->GetSizer() ? window->GetSizer()->ComputeFittingWindowSize(window) : window->GetBestSize();
  window->SetSize(std::max(width, need.x), std::max(height, need.y));
  window->SetMinSize(need);
}

bool tSetWindowIcon(wxTopLevelWindow* window, const std::wstring& path) {
  if (!window || path.empty() || !tFileExists(path)) return false;
  wxImage image;
  {
    wxLogNull quiet;
    if (!image.LoadFile(wxString(path))) return false;
  }
  wxIcon icon;
  icon.CopyFromBitmap(wxBitmap(image));
  window->SetIcon(icon);
  return true;
}

void tSetRTLReading(wxWindow* window) {
  if (window && window->GetLayoutDirection() != wxLayout_RightToLeft) {
    window->SetLayoutDirection(wxLayout_RightToLeft);
    window->Refresh();
  }
}

void tEndDialog(wxDialog* dialog, int code) {
  if (!dialog) return;
  if (dialog->IsModal()) {
    dialog->EndModal(code);
  } else {
    dialog->SetReturnCode(code);
    dialog->Hide();
  }
}

void tCentreDialogOnOwner(wxDialog* dialog) { tCentreWindowOnOwner(dialog); }

void tCloseOnEscape(wxTopLevelWindow* window) {
  if (!window) return;
  window->Bind(wxEVT_CHAR_HOOK, [window](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
      window->Close();
      return;
    }
    event.Skip();
  });
}

void tCentreWindowOnOwner(wxTopLevelWindow* dialog) {
  if (!dialog) return;
  wxWindow* owner = dialog->GetParent() ? wxGetTopLevelParent(dialog->GetParent()) : nullptr;
  if (!owner && wxTheApp) owner = wxTheApp->GetTopWindow();
  if (!owner || owner == dialog || !owner->IsShown()) {
    dialog->CentreOnScreen();
    return;
  }
  const wxRect over = owner->GetScreenRect();
  const wxSize size = dialog->GetSize();
  wxPoint at(over.x + (over.width - size.x) / 2, over.y + (over.height - size.y) / 2);
  const int display = wxDisplay::GetFromWindow(owner);
  if (display != wxNOT_FOUND) {
    const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
    at.x = std::max(area.x, std::min(at.x, area.GetRight() + 1 - size.x));
    at.y = std::max(area.y, std::min(at.y, area.GetBottom() + 1 - size.y));
  }
  dialog->SetPosition(at);
}

namespace {

// The system's own choosers place themselves. Asked through the language's
// own type information: the toolkit's message, folder and font chooser bases
// declare no class information of their own, so asking theirs asks whether
// the window is a dialog at all.
bool SystemDialog(wxDialog* d) {
  return dynamic_cast<wxMessageDialogBase*>(d) || dynamic_cast<wxFileDialogBase*>(d) ||
         dynamic_cast<wxDirDialogBase*>(d) || dynamic_cast<wxColourDialog*>(d) || dynamic_cast<wxFontDialogBase*>(d);
}

// A dialog that nobody placed (still at the screen's corner) is centred on
// its owner as it opens; one centred or placed by its own code keeps its
// place.
class tcDialogCentring : public wxModalDialogHook {
 protected:
  int Enter(wxDialog* dialog) override {
    if (dialog && !SystemDialog(dialog)) {
      const wxPoint at = dialog->GetPosition();
      if (at.x <= 0 && at.y <= 0) tCentreDialogOnOwner(dialog);
    }
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}
};

// A dialog shown without a modal loop (About, Find, the styles) gets the
// same treatment when it shows.
class tcShownDialogCentring : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() != wxEVT_SHOW || !static_cast<wxShowEvent&>(event).IsShown()) return Event_Skip;
    wxDialog* dialog = wxDynamicCast(event.GetEventObject(), wxDialog);
    if (dialog && !dialog->IsModal() && !SystemDialog(dialog)) {
      // Once the window is up (the toolkit places it as it shows).
      wxWeakRef<wxDialog> shown(dialog);
      dialog->CallAfter([shown] {
        if (!shown || !shown->IsShown()) return;
        const wxPoint at = shown->GetPosition();
        if (at.x <= 0 && at.y <= 0) tCentreDialogOnOwner(shown.get());
      });
    }
    return Event_Skip;
  }
};

}  // namespace

void tInstallDialogCentring() {
  static tcDialogCentring* hook = nullptr;
  if (hook) return;
  hook = new tcDialogCentring;
  hook->Register();
  // Kept for the rest of the process, like the hook.
  wxEvtHandler::AddFilter(new tcShownDialogCentring);
}

std::wstring tLoc(const char* key) { return g_LocEngine.FindTranslation(key); }

std::wstring tLocLabel(const char* key) {
  return tStripMenuCodes(tProcessPlatformVariant(g_LocEngine.FindTranslation(key)));
}
