/*
 * Draws a row of equally wide tabs and keeps track of the selected one. Painting and clicking are
 * linked: Draw records the rectangle of each tab, and a click is looked up in those records, so
 * hits follow the last drawn layout. A click and SetSelectedTab both store the new index first,
 * then call the listeners and redraw last, so a listener that asks for the selection gets the new
 * tab.
 */
#include "frame/ui/Tabs.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "frame/FrameLayout.h"

CTabs::CTabs(wxWindow* parent, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, wxID_ANY, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE | wxCLIP_CHILDREN) {
  // Keeps the toolkit from erasing the background before a paint event, which would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_LEFT_DOWN, &CTabs::OnLeftDown, this);
  Bind(wxEVT_PAINT, &CTabs::OnPaint, this);
}

void CTabs::InitTabs(const std::vector<std::wstring>& labels, int selected) {
  tcDebugInfo scope("CTabs::InitTabs");
  kwLog(L"CTabs::InitTabs");
  m_asLabels = labels;
  // The sign is tested before the cast, since -1 as size_t would be huge. With three labels, 3
  // gives 0; without labels the result is 0 too, so 0 does not prove that a tab exists.
  m_nSelected = selected >= 0 && static_cast<size_t>(selected) < m_asLabels.size() ? selected : 0;
}

void CTabs::UpdateTabLabels(const std::vector<std::wstring>& labels) {
  tcDebugInfo scope("CTabs::UpdateTabLabels");
  m_asLabels = labels;
  if (m_nSelected < 0 || static_cast<size_t>(m_nSelected) >= m_asLabels.size()) m_nSelected = 0;
  Refresh(true);
}

void CTabs::SetSelectedTab(int index, bool notify) {
  if (index == m_nSelected || index < 0 || static_cast<size_t>(index) >= m_asLabels.size()) return;
  const int old = m_nSelected;
  m_nSelected = index;
  if (notify) Notify(old, index);
  RedrawNow();
}

// The shared pointer gives the callback an identity, as std::function objects cannot be compared;
// RemoveCallback finds it by that.
CTabs::tCallbackHandle CTabs::AddCallback(tCallback callback) {
  auto handle = std::make_shared<tCallback>(std::move(callback));
  m_aCallbacks.push_back(handle);
  return handle;
}

void CTabs::RemoveCallback(const tCallbackHandle& handle) {
  m_aCallbacks.erase(std::remove(m_aCallbacks.begin(), m_aCallbacks.end(), handle), m_aCallbacks.end());
}

void CTabs::Notify(int oldIndex, int newIndex) {
  // A listener may remove itself or others: call a copy of the list.
  const auto callbacks = m_aCallbacks;
  // The copied handles keep a callback alive while it runs; one removed during the round is still
  // called in it.
  for (const auto& c : callbacks)
    if (c && *c) (*c)(oldIndex, newIndex);
}

void CTabs::RedrawNow() {
  if (!IsShownOnScreen()) {
    Refresh(false);
    return;
  }
  wxClientDC dc(this);
  Draw(dc);
}

void CTabs::Draw(wxDC& dc) {
  if (m_asLabels.empty()) {
    dc.Clear();
    return;
  }
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  int cw = 0, ch = 0;
  GetClientSize(&cw, &ch);
  const int d = tTabWidth(cw, m_asLabels.size());
  for (size_t i = 0; i < m_asLabels.size(); ++i) {
    const int x = static_cast<int>(i) * d;
    dc.SetPen(*wxGREY_PEN);
    // With d = 100, tab 1 starts at x = 100: side lines at 101 and 199, fill from 102 to 198.
    dc.DrawRectangle(x + 1, 1, 1, ch - 1);
    dc.DrawRectangle(x + d - 1, 1, 1, ch - 1);
    dc.DrawRectangle(x + 2, 0, d - 3, 1);
    const bool selected = static_cast<int>(i) == m_nSelected;
    dc.SetPen(selected ? *wxWHITE_PEN : *wxLIGHT_GREY_PEN);
    dc.SetBrush(selected ? *wxWHITE_BRUSH : *wxLIGHT_GREY_BRUSH);
    dc.DrawRectangle(x + 2, 1, d - 3, ch - 1);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetFont(GetFont());
    const wxString label(m_asLabels[i]);
    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(label, &tw, &th);
    int y = th > 0 ? ch / 2 - th / 2 : 4;
    if (y < 0) y = 0;
    dc.SetPen(*wxBLACK_PEN);
    dc.SetTextForeground(*wxBLACK);
    // Clipping keeps a long label from running into the next tab.
    dc.SetClippingRegion(x + 4, 1, d - 8, ch - 2);
    dc.DrawText(label, x + 6, y);
    dc.DestroyClippingRegion();
    m_mapTabRects[static_cast<unsigned>(i)] = tsRect(x, 0, d - 1, ch - 1);
  }
}

int CTabs::HitTest(int x, int y) const { return tTabHitTest(m_mapTabRects, x, y, m_asLabels.size()); }

void CTabs::OnLeftDown(wxMouseEvent& event) {
  const int hit = HitTest(event.GetX(), event.GetY());
  if (hit < 0 || hit == m_nSelected) return;
  const int old = m_nSelected;
  m_nSelected = hit;
  Notify(old, hit);
  RedrawNow();
  // The click is not passed on.
}

void CTabs::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  Draw(dc);
}
