/*
 * Keeps one program-wide bitmap list and scrolls list controls. Nothing here removes a bitmap, so
 * a number from tLoadBitmap stays good for tGetBitmap.
 */
#include "frame/ui/AppBitmaps.h"

#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/log.h>

#include <vector>

#include "fendcore/base/StrUtil.h"
#include "fendcore/log/Assert.h"

namespace {
std::vector<wxBitmap>& Bitmaps() {
  static std::vector<wxBitmap> list;
  return list;
}
}  // namespace

int tLoadBitmap(const std::wstring& path) {
  const int number = (int)Bitmaps().size() + 1;
  if (!tStrEndsWith(path, L".png")) {
    tAssert(__FILE__, __LINE__, "0");
    return number;
  }
  wxImage image;
  {
    wxLogNull quiet;
    image.LoadFile(wxString(path), wxBITMAP_TYPE_PNG);
  }
  // A failed load still takes a slot, so the number returned matches the list.
  Bitmaps().push_back(image.IsOk() ? wxBitmap(image) : wxBitmap());
  return number;
}

wxBitmap tGetBitmap(int number) {
  if (number == 0) return wxNullBitmap;
  if (number < 0 || number > (int)Bitmaps().size()) {
    tAssert(__FILE__, __LINE__, "nIndex<g_aBitmaps.size()");
    return wxNullBitmap;
  }
  return Bitmaps()[number - 1];
}

int tGetNumBitmaps() { return (int)Bitmaps().size(); }

void tListCtrlEnsureVisible(wxListCtrl* list, long item) {
  if (!list || item < 0 || item >= list->GetItemCount()) return;
  const long top = list->GetTopItem();
  if (item >= top && item < top + list->GetCountPerPage()) return;
  list->Freeze();
  // Jumping to the end first makes the next calls scroll upwards, which puts the context row on
  // top: item 50 is reached by way of 48.
  list->EnsureVisible(list->GetItemCount() - 1);
  const long context = item >= 2 ? item - 2 : 0;
  if (context != item) list->EnsureVisible(context);
  list->EnsureVisible(item);
  list->Thaw();
}
