#pragma once
// The strip of section tabs across the top of the main window: owner-drawn,
// one tab per label, listeners told of every change of the selected tab.
#include <wx/control.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "section/SectionLayout.h"

class wxDC;

class CTabs : public wxControl {
 public:
  // Called with (old index, new index).
  using tCallback = std::function<void(int, int)>;
  using tCallbackHandle = std::shared_ptr<tCallback>;

  CTabs(wxWindow* parent, const wxPoint& pos, const wxSize& size);

  // Takes the labels; the selection becomes index when it names a label,
  // else 0. Listeners are not called and nothing is redrawn.
  void InitTabs(const std::vector<std::wstring>& labels, int selected);
  // New labels; a selection beyond them becomes 0 (without listener calls).
  void UpdateTabLabels(const std::vector<std::wstring>& labels);
  // Selects a tab, telling the listeners when notify is set; an index equal
  // to the selection or naming no label does nothing.
  void SetSelectedTab(int index, bool notify);
  int GetSelectedTab() const { return m_nSelected; }
  const std::vector<std::wstring>& GetLabels() const { return m_asLabels; }

  tCallbackHandle AddCallback(tCallback callback);
  void RemoveCallback(const tCallbackHandle& handle);

  void Draw(wxDC& dc);
  // The tab under a point of the control (as last drawn), -1 for none.
  int HitTest(int x, int y) const;

 private:
  void OnLeftDown(wxMouseEvent& event);
  void OnPaint(wxPaintEvent& event);
  void Notify(int oldIndex, int newIndex);
  void RedrawNow();

  std::vector<tCallbackHandle> m_aCallbacks;
  std::vector<std::wstring> m_asLabels;
  std::map<unsigned, tsRect> m_mapTabRects;
  int m_nSelected = 0;
};
