// The main window's icon: "Images/Nomyra.png" of the user data folder or of
// the data folder when one is there, else a drawn one (a white N on blue)
// in the sizes the window manager asks for.
#include <wx/dcmemory.h>
#include <wx/iconbndl.h>
#include <wx/image.h>

#include "common/ui/DialogHelpers.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "frame/ui/FrameWindow.h"

namespace {
wxIcon DrawnIcon(int size) {
  wxBitmap bitmap(size, size, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(wxColour(0x1F, 0x4E, 0x8C)));
    dc.SetBrush(wxBrush(wxColour(0x2B, 0x6C, 0xB0)));
    dc.DrawRoundedRectangle(0, 0, size, size, size / 6.0);
    dc.SetFont(wxFont(wxFontInfo(wxSize(0, size * 3 / 4)).Bold().Family(wxFONTFAMILY_SWISS)));
    dc.SetTextForeground(*wxWHITE);
    const wxSize extent = dc.GetTextExtent("N");
    dc.DrawText("N", (size - extent.x) / 2, (size - extent.y) / 2);
  }
  wxIcon icon;
  icon.CopyFromBitmap(bitmap);
  return icon;
}
}  // namespace

wxIconBundle tMakeAppIcons() {
  wxIconBundle icons;
  for (int size : {16, 32, 48, 64}) icons.AddIcon(DrawnIcon(size));
  return icons;
}

void CFrameWindow::SetAppIcon() {
  for (const std::wstring& folder : {tGetUserDataFolder(), g_sDataPath}) {
    if (folder.empty()) continue;
    std::wstring path = folder;
    if (path.back() != L'/') path += L'/';
    path += L"Images/Nomyra.png";
    if (tFileExists(path) && tSetWindowIcon(this, path)) return;
  }
  SetIcons(tMakeAppIcons());
}
