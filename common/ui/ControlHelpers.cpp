/*
 * Puts pictures, tooltips and fonts on controls, holds a window's painting for the length of a
 * scope, and reads a grid's selection as row numbers. Both picture functions walk their list of
 * pictures, look up the control, load the file through LoadPicture and pass the bitmap to
 * SetPicture, whose result decides the count. No state is kept between calls, and an entry that
 * can't be applied is skipped without an error.
 */
#include "common/ui/ControlHelpers.h"

#include <algorithm>

#include <wx/anybutton.h>
#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/image.h>

#include "fendcore/misc/UIControlMap.h"

namespace {

// The picture of folder + file, or an invalid bitmap.
wxBitmap LoadPicture(const std::wstring& folder, const std::wstring& file) {
  if (file.empty()) return wxBitmap();
  const wxString path =
      folder.empty() ? wxString(file) : wxFileName(wxString(folder), wxString(file)).GetFullPath();
  if (!wxFileName::FileExists(path)) return wxBitmap();
  // wxImage takes ownership of the handler. Looking for one first keeps repeated calls from adding
  // another.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage image;
  {
    wxLogNull quiet;  // a damaged file leaves the button without a picture
    if (!image.LoadFile(path, wxBITMAP_TYPE_ANY) || !image.IsOk()) return wxBitmap();
  }
  return wxBitmap(image);
}

bool SetPicture(wxWindow* control, const wxBitmap& bitmap) {
  auto* button = dynamic_cast<wxAnyButton*>(control);
  // An invalid bitmap stops here, before SetBitmap could take away the picture the button already
  // has.
  if (!button || !bitmap.IsOk()) return false;
  button->SetBitmap(bitmap);
  return true;
}

}  // namespace

int tApplyButtonImages(const std::wstring& folder, const std::map<std::wstring, std::wstring>& imagesByName,
                       const tcUIControlMap& controls) {
  int applied = 0;
  for (const auto& image : imagesByName) {
    wxWindow* control = controls.GetControl(image.first);
    if (control && SetPicture(control, LoadPicture(folder, image.second))) ++applied;
  }
  return applied;
}

int tApplyButtonImages(const std::wstring& folder, const std::map<int, std::wstring>& imagesById,
                       const std::map<int, wxWindow*>& controlsById) {
  int applied = 0;
  for (const auto& image : imagesById) {
    const auto found = controlsById.find(image.first);
    if (found != controlsById.end() && found->second && SetPicture(found->second, LoadPicture(folder, image.second)))
      ++applied;
  }
  return applied;
}

int tApplyControlTooltipsByName(const tcUIControlMap& controls, const std::map<std::wstring, std::wstring>& tooltips) {
  int applied = 0;
  for (const auto& tip : tooltips) {
    if (wxWindow* control = controls.GetControl(tip.first)) {
      control->SetToolTip(wxString(tip.second));
      ++applied;
    }
  }
  return applied;
}

bool tTryAdjustFont(wxWindow* window, bool bold, int sizeDelta) {
  if (!window) return false;
  wxFont font = window->GetFont();
  if (!font.IsOk()) return false;
  if (bold) font.SetWeight(wxFONTWEIGHT_BOLD);
  if (sizeDelta != 0) {
    const int points = font.GetPointSize();
    // The floor keeps the size valid: 9 points with a delta of -12 gives 1, not -3. A font that
    // reports no positive point size keeps its size.
    if (points > 0) font.SetPointSize(std::max(1, points + sizeDelta));
  }
  window->SetFont(font);
  return true;
}

tcWindowPaintFreezer::tcWindowPaintFreezer(wxWindow* window) : m_pWindow(window) {
  if (m_pWindow) m_pWindow->Freeze();
}

tcWindowPaintFreezer::~tcWindowPaintFreezer() {
  // The weak reference is null once the window is destroyed. The IsFrozen test avoids a Thaw
  // without a matching Freeze, on which wxWidgets asserts.
  if (m_pWindow && m_pWindow->IsFrozen()) m_pWindow->Thaw();
}

std::vector<int> tGetGridSelectedRows(wxGrid* grid) {
  std::vector<int> rows;
  if (!grid) return rows;
  for (int r : grid->GetSelectedRows()) rows.push_back(r);
  // Entry i of both arrays holds opposite corners of the same block, so a block from row 2 to row
  // 4 adds 2, 3 and 4.
  const wxGridCellCoordsArray tl = grid->GetSelectionBlockTopLeft(), br = grid->GetSelectionBlockBottomRight();
  for (size_t i = 0; i < tl.size() && i < br.size(); ++i)
    for (int r = tl[i].GetRow(); r <= br[i].GetRow(); ++r) rows.push_back(r);
  const wxGridCellCoordsArray cells = grid->GetSelectedCells();
  for (size_t i = 0; i < cells.size(); ++i) rows.push_back(cells[i].GetRow());
  if (rows.empty() && grid->GetNumberRows() > 0 && grid->GetGridCursorRow() >= 0)
    rows.push_back(grid->GetGridCursorRow());
  std::sort(rows.begin(), rows.end());
  // std::unique drops only adjacent repeats, so the sort has to come first: 4, 2, 4 becomes 2, 4,
  // 4 and then 2, 4.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}
