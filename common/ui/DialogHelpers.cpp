#include "common/ui/DialogHelpers.h"

#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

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

std::wstring tLoc(const char* key) { return g_LocEngine.FindTranslation(key); }

std::wstring tLocLabel(const char* key) {
  return tStripMenuCodes(tProcessPlatformVariant(g_LocEngine.FindTranslation(key)));
}
