// The main window's icon: "Images/Nomyra.png" of the user data folder or of
// the data folder when one is there, else a drawn one (a white N on blue)
// in the sizes the window manager asks for.
#include <algorithm>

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
    // The N drawn as shapes, not as text: no font is loaded for it while
    // the program starts.
    const int left = size / 4, right = size - size / 4, top = size / 5, bottom = size - size / 5;
    const int stroke = std::max(2, size * 2 / 13);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(left, top, stroke, bottom - top);
    dc.DrawRectangle(right - stroke, top, stroke, bottom - top);
    const wxPoint diagonal[] = {{left, top}, {left + stroke, top}, {right, bottom}, {right - stroke, bottom}};
    dc.DrawPolygon(4, diagonal);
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
  for (const std::wstring& folder : {tGetUserDataFolder(), g_AppFolders.sDataPath}) {
    if (folder.empty()) continue;
    std::wstring path = folder;
    if (path.back() != L'/') path += L'/';
    path += L"Images/Nomyra.png";
    if (tFileExists(path) && tSetWindowIcon(this, path)) return;
  }
  SetIcons(tMakeAppIcons());
}
