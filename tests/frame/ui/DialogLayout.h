#pragma once
// What a user would see wrong in a window's layout, found from the
// controls' own rectangles: a control that sticks out of the area its parent
// shows (cut off), two shown controls of one parent on top of each other,
// a label, box or button narrower or lower than its text needs, a choice
// too narrow for the entry it shows, a report list without a frame. Returns one
// line per fault (empty: none).
#include <wx/splitter.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/toplevel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

namespace uitest {

inline std::string Describe(wxWindow* w) {
  std::string name = w->GetClassInfo() ? std::string(wxString(w->GetClassInfo()->GetClassName()).utf8_str()) : "?";
  const wxString label = w->GetLabel();
  if (!label.empty()) name += " \"" + std::string(label.Left(60).utf8_str()) + "\"";
  return name;
}

// Windows whose children are laid out by the program (not a control's own
// parts).
inline bool IsContainer(wxWindow* w) {
  return dynamic_cast<wxPanel*>(w) || dynamic_cast<wxBookCtrlBase*>(w) || dynamic_cast<wxTopLevelWindow*>(w) ||
         dynamic_cast<wxSplitterWindow*>(w);
}

// False where the report list has no frame of GTK's around it (the generic
// list has none whatever border style it is given, and floats on its
// window); true where it has one or the toolkit cannot tell.
inline bool ListFramed(wxWindow* list) {
#if defined(__WXGTK3__)
  using tGetType = unsigned long (*)();
  using tIsA = int (*)(void*, unsigned long);
  using tShadow = int (*)(void*);
  static const auto type = reinterpret_cast<tGetType>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_type"));
  static const auto isA = reinterpret_cast<tIsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
  static const auto shadow = reinterpret_cast<tShadow>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_shadow_type"));
  void* widget = list->GetHandle();
  if (!widget || !type || !isA || !shadow || !isA(widget, type())) return true;
  return shadow(widget) != 0;  // GTK_SHADOW_NONE
#else
  (void)list;
  return true;
#endif
}

inline void CollectLayoutFaults(wxWindow* parent, std::vector<std::string>& faults) {
  const wxSize client = parent->GetClientSize();
  wxScrolledWindow* scrolled = dynamic_cast<wxScrolledWindow*>(parent);
  const bool scrolls = scrolled != nullptr;
  const bool book = dynamic_cast<wxBookCtrlBase*>(parent) != nullptr;
  // A scrolled window shows its whole virtual area, each way it scrolls.
  const wxSize area = scrolls ? wxSize(std::max(client.x, parent->GetVirtualSize().x),
                                       std::max(client.y, parent->GetVirtualSize().y))
                              : client;
  std::vector<wxWindow*> shown;
  for (wxWindow* c : parent->GetChildren()) {
    if (!c->IsShown() || c->IsTopLevel()) continue;
    shown.push_back(c);
    wxRect r = c->GetRect();
    if (scrolled) r.Offset(scrolled->CalcUnscrolledPosition(wxPoint(0, 0)));
    // A book's pages are placed by the toolkit beside the tabs; only what
    // lies inside a page is checked.
    if (!book && (r.x < 0 || r.y < 0 || r.GetRight() >= area.x || r.GetBottom() >= area.y))
      faults.push_back(Describe(c) + " is cut off: " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
                       std::to_string(r.width) + "x" + std::to_string(r.height) + " in " + Describe(parent) + " of " +
                       std::to_string(area.x) + "x" + std::to_string(area.y));
    const bool text = dynamic_cast<wxStaticText*>(c) || dynamic_cast<wxCheckBox*>(c) || dynamic_cast<wxButton*>(c) ||
                      dynamic_cast<wxRadioButton*>(c);
    const bool ellipsized = (c->GetWindowStyle() & (wxST_ELLIPSIZE_START | wxST_ELLIPSIZE_MIDDLE | wxST_ELLIPSIZE_END)) &&
                            dynamic_cast<wxStaticText*>(c);
    if (dynamic_cast<wxButton*>(c)) {
      // The toolkit's best size of a button has a minimum width; the text
      // itself is what must fit.
      const wxSize need = c->GetTextExtent(wxStripMenuCodes(c->GetLabel()));
      if (c->GetSize().x < need.x + 8 || c->GetSize().y < need.y)
        faults.push_back(Describe(c) + " is smaller than its text: " + std::to_string(c->GetSize().x) + "x" +
                         std::to_string(c->GetSize().y) + " of " + std::to_string(need.x + 8) + "x" +
                         std::to_string(need.y));
    } else if (wxChoice* choice = dynamic_cast<wxChoice*>(c); choice && choice->GetSelection() != wxNOT_FOUND) {
      // The toolkit shortens a chosen entry wider than the choice ("<Inheri…"):
      // the choice needs the entry's text and what its best size adds to its
      // widest entry (the arrow, the margins).
      int widest = 0;
      for (unsigned i = 0; i < choice->GetCount(); ++i)
        widest = std::max(widest, choice->GetTextExtent(choice->GetString(i)).x);
      const int frame = choice->GetBestSize().x - widest;
      const int need = choice->GetTextExtent(choice->GetStringSelection()).x + frame;
      if (c->GetSize().x + 2 < need)
        faults.push_back(Describe(c) + " is narrower than its entry \"" +
                         std::string(choice->GetStringSelection().Left(40).utf8_str()) + "\": " +
                         std::to_string(c->GetSize().x) + " of " + std::to_string(need));
    } else if (text && !ellipsized) {
      const wxSize best = c->GetBestSize();
      // A label the toolkit wrapped shows whole on the lines its height
      // holds (its best width is its text on one line).
      const int lines =
          dynamic_cast<wxStaticText*>(c) ? std::max(1, c->GetSize().y / std::max(1, c->GetCharHeight())) : 1;
      if (c->GetSize().x * lines + 1 < best.x || c->GetSize().y + 1 < best.y)
        faults.push_back(Describe(c) + " is smaller than its text: " + std::to_string(c->GetSize().x) + "x" +
                         std::to_string(c->GetSize().y) + " of " + std::to_string(best.x) + "x" +
                         std::to_string(best.y));
    }
    if (dynamic_cast<wxListCtrl*>(c) && !ListFramed(c)) faults.push_back(Describe(c) + " has no frame");
    if (IsContainer(c)) CollectLayoutFaults(c, faults);
  }
  // A static box holds its controls as its siblings: it is left out.
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t k = i + 1; k < shown.size(); ++k) {
      if (dynamic_cast<wxStaticBox*>(shown[i]) || dynamic_cast<wxStaticBox*>(shown[k])) continue;
      if (shown[i]->GetRect().Intersects(shown[k]->GetRect()))
        faults.push_back(Describe(shown[i]) + " overlaps " + Describe(shown[k]));
    }
#if defined(__WXGTK__)
  // The answer buttons of one row in the order of GTK's standard row (as
  // wxStdDialogButtonSizer lays them out): No, Cancel, Apply, then OK or
  // Yes at the right.
  const auto button = [&shown](int id) -> wxWindow* {
    for (wxWindow* c : shown)
      if (c->GetId() == id && dynamic_cast<wxButton*>(c)) return c;
    return nullptr;
  };
  wxWindow* affirmative = button(wxID_OK) ? button(wxID_OK) : button(wxID_YES);
  const std::vector<wxWindow*> row = {button(wxID_NO), button(wxID_CANCEL), button(wxID_APPLY), affirmative};
  for (size_t i = 0; i < row.size(); ++i)
    for (size_t k = i + 1; k < row.size(); ++k) {
      if (!row[i] || !row[k]) continue;
      const wxRect a = row[i]->GetRect(), b = row[k]->GetRect();
      const bool oneRow = a.GetTop() <= b.GetBottom() && b.GetTop() <= a.GetBottom();
      if (oneRow && a.GetLeft() > b.GetLeft())
        faults.push_back(Describe(row[i]) + " stands right of " + Describe(row[k]) +
                         " (the platform's order: No, Cancel, Apply, OK)");
    }
#endif
}

inline std::vector<std::string> LayoutFaults(wxWindow* top) {
  std::vector<std::string> faults;
  CollectLayoutFaults(top, faults);
  return faults;
}

inline std::string Lines(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& line : v) s += line + "\n";
  return s;
}

// Whether a shown list box or multiline text that holds more rows than it
// shows tells so while GTK's overlay scroll bars hide: its row at the foot
// shows cut, a quarter of it at least and three quarters at most. Empty
// when so (or when the rows end above the foot); else what the foot shows.
inline std::string RowCutAtFoot(wxWindow* control) {
  auto at = [control](int y) -> long {
    if (auto* list = dynamic_cast<wxListBox*>(control)) return list->HitTest(wxPoint(4, y));
    long pos = -1;
    auto* text = dynamic_cast<wxTextCtrl*>(control);
    return text && text->HitTest(wxPoint(2, y), &pos) != wxTE_HT_UNKNOWN ? pos : -1;
  };
  const int high = control->GetClientSize().y;
  const long foot = at(high - 1);
  // Nothing at the foot, or nothing below it.
  if (foot < 0 && at(high + 3 * control->GetCharHeight()) < 0) return "";
  if (foot >= 0 && at(high + 3 * control->GetCharHeight()) == foot) return "";
  // Where the rows in sight begin (a list may leave a pixel or two between
  // rows that is no row's): the first and the foot's.
  int first = -1, start = -1, rows = 0;
  long row = at(0);
  for (int y = 1; y < high; ++y) {
    const long here = at(y);
    if (here < 0 || here == row) continue;
    if (first < 0) first = y;
    start = y;
    row = here;
    ++rows;
  }
  if (rows < 2) return "fewer than two rows in sight";
  // The rows' pitch on average (the toolkit rounds a row's place).
  const int height = (start - first + (rows - 1) / 2) / (rows - 1), shown = high - start;
  if (4 * shown >= height && 4 * shown <= 3 * height) return "";
  return "the row at the foot shows " + std::to_string(shown) + " px of " + std::to_string(height);
}

// How many pixels a report list's rows run past the width it shows: the
// width its columns and its rows' window span less its client width. Zero
// or less: the columns fit, and the list shows no sideways scroll bar.
inline int ListPastItsWidth(wxListCtrl* list) {
  int columns = 0;
  for (int c = 0; c < list->GetColumnCount(); ++c) columns += list->GetColumnWidth(c);
  wxWindow* rows = list->GetTargetWindow();
  const int spanned = std::max(columns, rows ? rows->GetVirtualSize().x : 0);
  return spanned - list->GetClientSize().x;
}

// How far each tab's picture stands from its label, as GTK placed them
// (the toolkit's own allocations: the pixels between the picture's right
// edge and the label's left one), for the tabs in sight of a GTK notebook
// that have a picture; empty where the book is none or GTK's calls are not
// found.
struct tsTabGap {
  size_t page;
  int gap;
};
inline std::vector<tsTabGap> TabPictureGaps(wxBookCtrlBase* book) {
  struct tsAllocation {
    int x, y, width, height;
  };
  struct tsList {
    void* data;
    tsList* next;
    tsList* prev;
  };
  using tGetType = unsigned long (*)();
  using tIsA = int (*)(void*, unsigned long);
  using tTabLabel = void* (*)(void*, void*);
  using tNthPage = void* (*)(void*, int);
  using tChildren = tsList* (*)(void*);
  using tFree = void (*)(tsList*);
  using tAllocationOf = void (*)(void*, tsAllocation*);
  using tMapped = int (*)(void*);
  auto call = [](const char* name) { return dlsym(RTLD_DEFAULT, name); };
  const auto notebookType = reinterpret_cast<tGetType>(call("gtk_notebook_get_type"));
  const auto imageType = reinterpret_cast<tGetType>(call("gtk_image_get_type"));
  const auto labelType = reinterpret_cast<tGetType>(call("gtk_label_get_type"));
  const auto containerType = reinterpret_cast<tGetType>(call("gtk_container_get_type"));
  const auto isA = reinterpret_cast<tIsA>(call("g_type_check_instance_is_a"));
  const auto tabLabel = reinterpret_cast<tTabLabel>(call("gtk_notebook_get_tab_label"));
  const auto nthPage = reinterpret_cast<tNthPage>(call("gtk_notebook_get_nth_page"));
  const auto children = reinterpret_cast<tChildren>(call("gtk_container_get_children"));
  const auto freeList = reinterpret_cast<tFree>(call("g_list_free"));
  const auto allocation = reinterpret_cast<tAllocationOf>(call("gtk_widget_get_allocation"));
  const auto mapped = reinterpret_cast<tMapped>(call("gtk_widget_get_mapped"));
  std::vector<tsTabGap> gaps;
  void* widget = book ? book->GetHandle() : nullptr;
  if (!widget || !notebookType || !imageType || !labelType || !containerType || !isA || !tabLabel || !nthPage ||
      !children || !freeList || !allocation || !mapped || !isA(widget, notebookType()))
    return gaps;
  for (size_t i = 0; i < book->GetPageCount(); ++i) {
    void* tab = tabLabel(widget, nthPage(widget, static_cast<int>(i)));
    // A tab scrolled out of sight has no place on the screen.
    if (!tab || !isA(tab, containerType()) || !mapped(tab)) continue;
    tsList* list = children(tab);
    tsAllocation image{}, label{};
    bool hasImage = false, hasLabel = false;
    for (tsList* c = list; c; c = c->next) {
      if (isA(c->data, imageType())) {
        allocation(c->data, &image);
        hasImage = true;
      } else if (isA(c->data, labelType())) {
        allocation(c->data, &label);
        hasLabel = true;
      }
    }
    freeList(list);
    if (hasImage && hasLabel) gaps.push_back({i, label.x - (image.x + image.width)});
  }
  return gaps;
}

}  // namespace uitest

