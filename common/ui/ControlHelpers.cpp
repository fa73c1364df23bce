#include "common/ui/ControlHelpers.h"
#include "fendcore/loc/Localisation.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <wx/anybutton.h>
#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wrapsizer.h>

#if defined(__WXGTK3__)
#include <dlfcn.h>
#endif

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

// The toolkit puts a button's picture right against its label; a labelled
// button gets its picture with a clear strip after it.
wxBitmap WithRoomForLabel(const wxBitmap& bitmap) {
  const int room = std::max(4, bitmap.GetWidth() / 3);
  wxImage image = bitmap.ConvertToImage();
  if (!image.HasAlpha()) image.InitAlpha();
  image.Resize(wxSize(image.GetWidth() + room, image.GetHeight()), wxPoint(0, 0));
  return wxBitmap(image);
}

bool SetPicture(wxWindow* control, const wxBitmap& bitmap) {
  auto* button = dynamic_cast<wxAnyButton*>(control);
  if (!button || !bitmap.IsOk()) return false;
  button->SetBitmap(button->GetLabel().empty() ? bitmap : WithRoomForLabel(bitmap));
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

int tHeightCuttingLastRow(int rowHeight, int frame, int room) {
  const int r = rowHeight, inside = room - frame;
  if (r < 1) return room;
  const int whole = inside / r, rest = inside % r;
  if (whole < 1) return room;
  // Within the middle third of a row the cut already shows.
  if (3 * rest >= r && 3 * rest <= 2 * r) return room;
  return frame + (rest > r / 2 ? whole : whole - 1) * r + r / 2;
}

namespace {

// What lies at the client's row y of a list box or a multiline text: the
// item's or the character's index, -1 for nothing.
long RowAt(wxWindow* control, int y) {
  if (auto* list = dynamic_cast<wxListBox*>(control)) return list->HitTest(wxPoint(4, y));
  if (auto* text = dynamic_cast<wxTextCtrl*>(control)) {
    long pos = -1;
    return text->HitTest(wxPoint(2, y), &pos) == wxTE_HT_UNKNOWN ? -1 : pos;
  }
  return -1;
}

}  // namespace

int tShownRowHeight(wxWindow* control, int* top) {
  if (top) *top = 0;
  if (!control) return 1;
  // A list's row holds its text with a few pixels about it (and a check
  // list's box); a text's line is its font's.
  const int estimate = control->GetCharHeight() + (dynamic_cast<wxListBox*>(control) ? 6 : 0);
  if (!control->IsShownOnScreen()) return estimate;
  // The rows' pitch on average between the first and the last row that
  // begin in sight (a list may leave a pixel or two between rows that is
  // no row's, and round a row's place), and where the first row begins.
  const int high = control->GetClientSize().y;
  long last = RowAt(control, 0);
  int first = -1, latest = -1, rows = 0;
  long firstRow = -1, latestRow = -1;
  for (int y = 1; y < high; ++y) {
    const long at = RowAt(control, y);
    if (at < 0 || at == last) continue;
    last = at;
    if (first < 0) {
      first = y;
      firstRow = at;
    }
    latest = y;
    latestRow = at;
    ++rows;
  }
  if (rows < 2) return estimate;
  const int pitch = std::max(1, static_cast<int>(std::lround(static_cast<double>(latest - first) / (rows - 1))));
  // A list counts its items, a text its characters: the rows before the
  // first that begins in sight are the list's items above it.
  if (top && dynamic_cast<wxListBox*>(control) && firstRow >= 0 && latestRow > firstRow)
    *top = std::max(0, first - static_cast<int>(firstRow - static_cast<wxListBox*>(control)->GetTopItem()) * pitch);
  return pitch;
}

void tCutLastRowInSight(wxWindow* control) {
  if (!control) return;
  struct tsCut {
    int room = 0;      // the height the sizer last gave
    int row = 0;       // the row's height measured, 0 until shown
    int top = 0;       // where the first row begins inside the client
    bool own = false;  // the size being set is the cut's own
  };
  auto cut = std::make_shared<tsCut>();
  wxWeakRef<wxWindow> weak(control);
  auto apply = [weak, cut] {
    wxWindow* w = weak.get();
    if (!w || cut->room <= 0) return;
    int top = cut->top;
    const int row = cut->row > 0 ? cut->row : tShownRowHeight(w, &top);
    const int frame = std::max(0, w->GetSize().y - w->GetClientSize().y) + top;
    const int high = tHeightCuttingLastRow(row, frame, cut->room);
    if (high == w->GetSize().y) return;
    cut->own = true;
    w->SetSize(wxSize(w->GetSize().x, high));
    cut->own = false;
  };
  control->Bind(wxEVT_SIZE, [cut, apply](wxSizeEvent& event) {
    event.Skip();
    if (cut->own) return;
    cut->room = event.GetSize().y;
    apply();
  });
  // Laid out before it shows, the row's height is the font's estimate: on
  // its first paint it is measured and the cut set again.
  control->Bind(wxEVT_PAINT, [weak, cut, apply](wxPaintEvent& event) {
    event.Skip();
    wxWindow* w = weak.get();
    if (!w || cut->row > 0 || !w->IsShownOnScreen()) return;
    cut->row = tShownRowHeight(w, &cut->top);
    w->CallAfter(apply);
  });
}

void tRoomForScrollBars(wxWindow* control) {
  if (!control) return;
  // A panel of such controls as large as its sizer needs at least, and its
  // controls laid out in that room, each at its minimum; a panel that
  // scrolls keeps the least room the way it scrolls (its sizer's need is
  // what it scrolls over, larger than the book it may lie in), and the
  // sizer's need the way it does not.
  wxSize need;
  bool acrossScrolls = false, downScrolls = false;
  if (wxSizer* sizer = control->GetSizer()) {
    need = sizer->GetMinSize();
    if (const auto* scrolls = dynamic_cast<const wxScrollHelperBase*>(control)) {
      int stepX = 0, stepY = 0;
      scrolls->GetScrollPixelsPerUnit(&stepX, &stepY);
      // No steps set yet: it is taken to scroll both ways.
      acrossScrolls = stepX || !stepY;
      downScrolls = stepY || !stepX;
      if (acrossScrolls) need.x = 0;
      if (downScrolls) need.y = 0;
    }
  }
  const wxSize now = control->GetSize();
  const wxSize room(std::max({now.x, need.x, 200}), std::max({now.y, need.y, 120}));
  control->SetSize(room);
  if (!control->GetSizer()) return;
  control->Layout();
  // The size a book's page is given is also what it asks the toolkit for,
  // and the book is never laid out smaller than its largest page asks: a
  // panel laid out, that scrolls, asks for nothing the way it scrolls
  // (GTK keeps it no smaller than its bars), so that a low or narrow book
  // is not held at the room the panel had for its first layout.
  if (acrossScrolls || downScrolls) control->SetSize(wxSize(acrossScrolls ? now.x : room.x, downScrolls ? now.y : room.y));
}

namespace {

// A height no arrangement of the sizer's items needs more than: each
// shown item on a row of its own, at its least height and its borders.
int TallEnoughForAnyArrangement(const wxSizer* sizer) {
  int tall = 0;
  for (const wxSizerItem* item : sizer->GetChildren()) {
    if (!item->IsShown()) continue;
    const int borders = item->GetFlag() & (wxTOP | wxBOTTOM) ? 2 * item->GetBorder() : 0;
    if (const wxSizer* inner = item->GetSizer())
      tall += TallEnoughForAnyArrangement(inner);
    else if (const wxWindow* control = item->GetWindow())
      tall += control->GetEffectiveMinSize().y;
    else
      tall += item->GetMinSize().y;
    tall += borders;
  }
  return tall;
}

// Whether the sizer or one inside it wraps its row: its least size then
// follows the width it was last laid out at.
bool WrapsAnyRow(const wxSizer* sizer) {
  if (dynamic_cast<const wxWrapSizer*>(sizer)) return true;
  for (const wxSizerItem* item : sizer->GetChildren())
    if (item->GetSizer() && WrapsAnyRow(item->GetSizer())) return true;
  return false;
}

}  // namespace

void tLayOutInNoLessThanNeeded(wxWindow* window) {
  if (!window) return;
  wxWeakRef<wxWindow> weak(window);
  window->Bind(wxEVT_SIZE, [weak](wxSizeEvent& e) {
    e.Skip();
    wxWindow* w = weak.get();
    wxSizer* sizer = w ? w->GetSizer() : nullptr;
    if (!sizer) return;
    const wxSize have = w->GetClientSize();
    // A sizer whose least height follows its width (a row that wraps)
    // tells it only once laid out at that width, and measured before it
    // answered for the width it had (a narrowed page squeezed its
    // controls all the same). It is laid out at the width first (any
    // other sizer at no less than its least width), in a height no
    // arrangement of its items needs more than: laid out while GTK places
    // the window, its controls are placed at once, and placed in less
    // room than they need GTK warned of each.
    const int wide = WrapsAnyRow(sizer) ? have.x : std::max(have.x, sizer->GetMinSize().x);
    const int tall = std::min(30000, std::max(have.y, TallEnoughForAnyArrangement(sizer)));
    sizer->SetDimension(wxPoint(0, 0), wxSize(wide, tall));
    const wxSize need = sizer->GetMinSize();
    if (have.x >= need.x && have.y >= need.y) return;
    e.Skip(false);
    sizer->SetDimension(wxPoint(0, 0), wxSize(std::max(have.x, need.x), std::max(have.y, need.y)));
  });
}

#if defined(__WXGTK3__)
namespace {
// The control's GTK widget where it is a scrolled window (as a multiline
// text's is), null otherwise; GTK 3's own calls are looked up in the
// toolkit the program runs on (its headers are no part of the build).
void* ScrolledWidgetOf(wxWindow* control) {
  using tGetType = unsigned long (*)();
  using tIsA = int (*)(void*, unsigned long);
  static const auto type = reinterpret_cast<tGetType>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_type"));
  static const auto isA = reinterpret_cast<tIsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
  void* widget = control ? control->GetHandle() : nullptr;
  return widget && type && isA && isA(widget, type()) ? widget : nullptr;
}
// Sets one of the scrolled window's settings by GTK's call of that name;
// false where the control is no scrolled window or GTK has no such call.
bool SetOnScrolledWidget(wxWindow* control, const char* call, int value) {
  using tSet = void (*)(void*, int);
  const auto set = reinterpret_cast<tSet>(dlsym(RTLD_DEFAULT, call));
  void* widget = ScrolledWidgetOf(control);
  if (!widget || !set) return false;
  set(widget, value);
  return true;
}
}  // namespace
#endif

bool tKeepScrollBarsInSight(wxWindow* control) {
#if defined(__WXGTK3__)
  if (!SetOnScrolledWidget(control, "gtk_scrolled_window_set_overlay_scrolling", 0)) return false;
  // Measured once by GTK itself, its bars now taking their room: a list
  // wxWidgets had already given a size was laid out by a measure GTK had
  // not taken of its bars, and each bar given less than its least size
  // (GTK warned at the field list of the find and export dialogs' pages).
  tToolkitLeastWidth(control);
  return true;
#else
  (void)control;
  return false;
#endif
}

bool tFrameAsTheToolkitsLists(wxWindow* control) {
#if defined(__WXGTK3__)
  const int shadowIn = 1;  // GTK_SHADOW_IN, as GTK's own lists have it
  return SetOnScrolledWidget(control, "gtk_scrolled_window_set_shadow_type", shadowIn);
#else
  (void)control;
  return false;
#endif
}

bool tFrameAsTheToolkitsFields(wxWindow* control) {
#if defined(__WXGTK3__)
  // wxWidgets draws a simple border in the border colour of the window's
  // style, a plain window's being its text's (black): the theme's colour
  // of borders, the one its text fields and lists are framed in, takes its
  // place. Only the colour: the border keeps its width.
  using tContextOf = void* (*)(void*);
  using tNew = void* (*)();
  using tLoad = int (*)(void*, const char*, long, void**);
  using tAdd = void (*)(void*, void*, unsigned);
  static const auto contextOf = reinterpret_cast<tContextOf>(dlsym(RTLD_DEFAULT, "gtk_widget_get_style_context"));
  static void* const provider = [] {
    const auto make = reinterpret_cast<tNew>(dlsym(RTLD_DEFAULT, "gtk_css_provider_new"));
    const auto load = reinterpret_cast<tLoad>(dlsym(RTLD_DEFAULT, "gtk_css_provider_load_from_data"));
    void* made = make && load ? make() : nullptr;
    static const char css[] = "* { border-color: @borders; }";
    return made && load(made, css, -1, nullptr) ? made : nullptr;
  }();
  static const auto add = reinterpret_cast<tAdd>(dlsym(RTLD_DEFAULT, "gtk_style_context_add_provider"));
  // The border is drawn in the colour of the client area's widget (inside
  // the scrolled window where the window scrolls).
  void* widget = control && control->HasFlag(wxBORDER_SIMPLE) ? static_cast<void*>(control->m_wxwindow) : nullptr;
  void* context = widget && contextOf ? contextOf(widget) : nullptr;
  if (!context || !provider || !add) return false;
  const unsigned applicationPriority = 600;  // GTK_STYLE_PROVIDER_PRIORITY_APPLICATION
  add(context, provider, applicationPriority);
  control->Refresh();
  return true;
#else
  (void)control;
  return false;
#endif
}

wxStaticText* tWrappingText(wxWindow* parent, const wxString& text, long style) {
  // Sized by its sizer alone: sizing itself to each wrapping, it would wrap
  // again at the width it had just taken, narrower each time.
  wxStaticText* label =
      new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, style | wxST_NO_AUTORESIZE);
  const int least = 20 * label->GetCharWidth();
  auto wrappedAt = std::make_shared<int>(0);
  // Wraps at that width of text; true where the lines changed.
  auto wrap = [label, text, least, wrappedAt](int width) {
    width = std::max(least, width);
    if (width == *wrappedAt) return false;
    *wrappedAt = width;
    label->SetLabel(text);
    label->Wrap(width);
    // As high as its lines, measured here: the toolkit's own measure of a
    // label that wraps is taken at a width of its choosing.
    wxClientDC dc(label);
    dc.SetFont(label->GetFont());
    const wxSize lines = dc.GetMultiLineTextExtent(label->GetLabel());
    label->SetMinSize(wxSize(least, lines.y + label->GetSize().y - label->GetClientSize().y + 2));
    return true;
  };
  // Till its first layout it stands as about twice its least width: it then
  // asks the toolkit for no more than that.
  wrap(2 * least);
  label->Bind(wxEVT_SIZE, [label, wrap](wxSizeEvent& event) {
    event.Skip();
    // A few pixels short of its room, which the toolkit's label keeps.
    if (!wrap(label->GetClientSize().x - 4)) return;
    // Its height changed: its parent lays it out again, at the same width.
    label->CallAfter([label] {
      if (wxWindow* parent = label->GetParent()) parent->Layout();
    });
  });
  return label;
}

int tToolkitLeastWidth(wxWindow* window) {
#if defined(__WXGTK3__)
  using tSizeCall = void (*)(void*, int*, int*);
  using tSetRequest = void (*)(void*, int, int);
  static const auto getRequest = reinterpret_cast<tSizeCall>(dlsym(RTLD_DEFAULT, "gtk_widget_get_size_request"));
  static const auto setRequest = reinterpret_cast<tSetRequest>(dlsym(RTLD_DEFAULT, "gtk_widget_set_size_request"));
  static const auto preferred = reinterpret_cast<tSizeCall>(dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_width"));
  void* widget = window ? window->GetHandle() : nullptr;
  if (!widget || !getRequest || !setRequest || !preferred) return 0;
  // The request counts as the widget's minimum: it is set aside for the
  // measure, as wxWidgets does when it asks GTK for a best size.
  int requestW = -1, requestH = -1;
  getRequest(widget, &requestW, &requestH);
  if (requestW >= 0 || requestH >= 0) setRequest(widget, -1, -1);
  int least = 0, natural = 0;
  preferred(widget, &least, &natural);
  if (requestW >= 0 || requestH >= 0) setRequest(widget, requestW, requestH);
  return std::max(0, least);
#else
  (void)window;
  return 0;
#endif
}

bool tScrollBarsInSight(wxWindow* control) {
#if defined(__WXGTK3__)
  using tGetOverlay = int (*)(void*);
  static const auto overlay =
      reinterpret_cast<tGetOverlay>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_overlay_scrolling"));
  void* widget = ScrolledWidgetOf(control);
  return widget && overlay && !overlay(widget);
#else
  (void)control;
  return false;
#endif
}

#if defined(__WXGTK3__)
namespace {
// GTK's own calls for a notebook's tabs, looked up as above.
template <class tFunction>
tFunction ToolkitCall(const char* name) {
  return reinterpret_cast<tFunction>(dlsym(RTLD_DEFAULT, name));
}
struct tsTabCalls {
  unsigned long (*notebookType)() = ToolkitCall<unsigned long (*)()>("gtk_notebook_get_type");
  unsigned long (*boxType)() = ToolkitCall<unsigned long (*)()>("gtk_box_get_type");
  int (*isA)(void*, unsigned long) = ToolkitCall<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
  void* (*tabLabel)(void*, void*) = ToolkitCall<void* (*)(void*, void*)>("gtk_notebook_get_tab_label");
  int (*pages)(void*) = ToolkitCall<int (*)(void*)>("gtk_notebook_get_n_pages");
  void* (*nthPage)(void*, int) = ToolkitCall<void* (*)(void*, int)>("gtk_notebook_get_nth_page");
  void (*setHAlign)(void*, int) = ToolkitCall<void (*)(void*, int)>("gtk_widget_set_halign");
  void (*setSpacing)(void*, int) = ToolkitCall<void (*)(void*, int)>("gtk_box_set_spacing");
  unsigned long (*connect)(void*, const char*, void (*)(), void*, void*, int) =
      ToolkitCall<unsigned long (*)(void*, const char*, void (*)(), void*, void*, int)>("g_signal_connect_data");
  bool Ok() const {
    return notebookType && isA && tabLabel && pages && nthPage && setHAlign && connect && boxType && setSpacing;
  }
};

const tsTabCalls& TabCalls() {
  static const tsTabCalls calls;
  return calls;
}

// The space between a tab's picture and its label, as GTK leaves it between
// a button's (its "image-spacing"); wxWidgets packs them with none.
const int kTabPictureSpacing = 4;

// GTK_ALIGN_CENTER: the tab's picture and label at their own width in the
// middle of the room GTK gives the tab.
void CentreTabLabel(void* notebook, void* page) {
  const tsTabCalls& gtk = TabCalls();
  void* label = page ? gtk.tabLabel(notebook, page) : nullptr;
  if (!label) return;
  gtk.setHAlign(label, 3);
  if (gtk.isA(label, gtk.boxType())) gtk.setSpacing(label, kTabPictureSpacing);
}

// The notebook's "page-added" signal: (notebook, page, number, data).
void OnPageAdded(void* notebook, void* page, unsigned, void*) { CentreTabLabel(notebook, page); }
}  // namespace
#endif

bool tKeepTabPicturesBesideLabels(wxWindow* book) {
#if defined(__WXGTK3__)
  const tsTabCalls& gtk = TabCalls();
  void* widget = book ? book->GetHandle() : nullptr;
  if (!widget || !gtk.Ok() || !gtk.isA(widget, gtk.notebookType())) return false;
  for (int i = 0; i < gtk.pages(widget); ++i) CentreTabLabel(widget, gtk.nthPage(widget, i));
  // After wxWidgets has put the page's tab together (its picture, set
  // later, goes into the same tab).
  gtk.connect(widget, "page-added", reinterpret_cast<void (*)()>(&OnPageAdded), nullptr, nullptr, 1);
  return true;
#else
  (void)book;
  return false;
#endif
}

#if defined(__WXGTK3__)
namespace {
struct tsOverflowCalls {
  unsigned long (*toolbarType)() = ToolkitCall<unsigned long (*)()>("gtk_toolbar_get_type");
  int (*isA)(void*, unsigned long) = ToolkitCall<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
  int (*items)(void*) = ToolkitCall<int (*)(void*)>("gtk_toolbar_get_n_items");
  void* (*nthItem)(void*, int) = ToolkitCall<void* (*)(void*, int)>("gtk_toolbar_get_nth_item");
  void* (*menuItem)(const char*) = ToolkitCall<void* (*)(const char*)>("gtk_menu_item_new_with_label");
  void (*setProxy)(void*, const char*, void*) = ToolkitCall<void (*)(void*, const char*, void*)>(
      "gtk_tool_item_set_proxy_menu_item");
  unsigned long (*connect)(void*, const char*, void (*)(), void*, void (*)(void*, void*), int) =
      ToolkitCall<unsigned long (*)(void*, const char*, void (*)(), void*, void (*)(void*, void*), int)>(
          "g_signal_connect_data");
  unsigned long (*binType)() = ToolkitCall<unsigned long (*)()>("gtk_bin_get_type");
  void* (*binChild)(void*) = ToolkitCall<void* (*)(void*)>("gtk_bin_get_child");
  bool Ok() const {
    return toolbarType && isA && items && nthItem && menuItem && setProxy && connect && binType && binChild;
  }
};

// The menu item's "activate" signal: (item, data), and the data's release.
void OnProxyChosen(void*, void* data) { (*static_cast<std::function<void()>*>(data))(); }
void ReleaseChosen(void* data, void*) { delete static_cast<std::function<void()>*>(data); }
}  // namespace
#endif

bool tOfferControlInOverflowMenu(wxWindow* toolbar, int pos, const wxString& label, std::function<void()> chosen) {
#if defined(__WXGTK3__)
  static const tsOverflowCalls gtk;
  void* widget = toolbar ? toolbar->GetHandle() : nullptr;
  if (!widget || !gtk.Ok()) return false;
  // A dockable bar is the toolkit's toolbar inside a handle box.
  if (!gtk.isA(widget, gtk.toolbarType()) && gtk.isA(widget, gtk.binType())) widget = gtk.binChild(widget);
  if (!widget || !gtk.isA(widget, gtk.toolbarType())) return false;
  if (pos < 0 || pos >= gtk.items(widget)) return false;
  void* item = gtk.nthItem(widget, pos);
  void* proxy = item ? gtk.menuItem(label.utf8_str()) : nullptr;
  if (!proxy) return false;
  // The tool item keeps the menu item (it sinks its reference); the
  // toolbar asks for it each time it fills its overflow menu.
  gtk.connect(proxy, "activate", reinterpret_cast<void (*)()>(&OnProxyChosen),
              new std::function<void()>(std::move(chosen)), &ReleaseChosen, 0);
  gtk.setProxy(item, "nomyra-control", proxy);
  return true;
#else
  (void)toolbar, (void)pos, (void)label, (void)chosen;
  return false;
#endif
}

wxSize tBestSizeBesideScrollBar(const wxWindow* page, wxSize best) {
  if (wxSizer* sizer = page ? page->GetSizer() : nullptr)
    best.x = std::max(best.x, sizer->GetMinSize().x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, page));
  return best;
}

void tScrollWhereSmaller(wxWindow* page, bool sideways) {
  wxScrolledWindow* scrolled = dynamic_cast<wxScrolledWindow*>(page);
  if (!scrolled || !scrolled->GetSizer()) return;
  scrolled->SetScrollRate(sideways ? 10 : 0, 10);
  tKeepScrollBarsInSight(scrolled);
  // The upright bar, in sight, takes its room beside the controls: a page
  // that scrolls only down is as wide as both, or its right edge is cut.
  const wxSize need = scrolled->GetSizer()->GetMinSize();
  scrolled->SetMinSize(
      wxSize(sideways ? need.x : need.x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, scrolled), need.y));
  // The page lays itself out as it is sized before the scroll helper
  // measures the area it scrolls, in the area measured at the last sizing
  // or, at the first, in the page itself: a book's page first sized as its
  // dialog comes up (the toolkit holds the dialog at a strip of a pixel or
  // two till the window manager tells its frame), or one whose rows wrap
  // higher at a narrower width, had its controls squeezed for that moment,
  // and GTK warned of each button. The area is no less than its sizer's
  // need before that layout.
  scrolled->Bind(wxEVT_SIZE, [scrolled, sideways](wxSizeEvent& e) {
    e.Skip();
    wxSizer* sizer = scrolled->GetSizer();
    if (!sizer) return;
    // A row that wraps tells the height it takes only once laid out at its
    // width: a page that scrolls only down lays itself out at its width
    // first, in a height no arrangement of its items needs more than, so
    // that the area it scrolls holds the row as it wraps there (measured
    // before, the row counted as one line and the page squeezed its
    // controls to make room for the others).
    const int wide = scrolled->GetClientSize().x;
    if (!sideways && wide > 0 && WrapsAnyRow(sizer))
      sizer->SetDimension(wxPoint(0, 0), wxSize(std::max(wide, sizer->GetMinSize().x),
                                               std::min(30000, TallEnoughForAnyArrangement(sizer))));
    const wxSize need = sizer->GetMinSize(), area = scrolled->GetVirtualSize();
    if (area.x < need.x || area.y < need.y)
      scrolled->SetVirtualSize(wxSize(std::max(area.x, need.x), std::max(area.y, need.y)));
  });
}

void tScrollToFocusedChild(wxWindow* area) {
  wxScrolledWindow* scrolled = dynamic_cast<wxScrolledWindow*>(area);
  if (!scrolled) return;
  scrolled->Bind(wxEVT_CHILD_FOCUS, [scrolled](wxChildFocusEvent& event) {
    event.Skip();
    wxWindow* child = event.GetWindow();
    while (child && child->GetParent() != scrolled) child = child->GetParent();
    int unitX = 0, unit = 0;
    scrolled->GetScrollPixelsPerUnit(&unitX, &unit);
    if (!child || child->IsTopLevel() || unit <= 0) return;
    int startX = 0, start = 0, x = 0, top = 0;
    scrolled->GetViewStart(&startX, &start);
    scrolled->CalcUnscrolledPosition(0, child->GetPosition().y, &x, &top);
    const int bottom = top + child->GetSize().y, shown = scrolled->GetClientSize().y;
    int to = start;
    if (top < start * unit)
      to = top / unit;
    else if (bottom > start * unit + shown && bottom - top <= shown)
      to = (bottom - shown + unit - 1) / unit;
    if (to != start) scrolled->Scroll(-1, std::max(0, to));
  });
}

int tScrollingTextMinHeight(const wxWindow* text) { return text ? 3 * text->GetCharHeight() + 12 : 0; }

wxColour tReadOnlyFieldColour() {
  const wxColour menu = wxSystemSettings::GetColour(wxSYS_COLOUR_MENU);
  if (menu != wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)) return menu;
  return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
}

std::wstring tHeldByFieldTip(const std::wstring& holder) {
  return loc::TrFill("EDIT_FIELD_CHECKED_OUT_BY", {holder});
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

wxString tcColumnTextFitter::Fit(const wxListCtrl& list, const wxString& text, long column, const wxFont* font) {
  // The room is the column's but for the 8 px the toolkit keeps, and 2 px
  // more that its measure and this one may differ by.
  const int room = list.GetColumnWidth(static_cast<int>(column)) - 10;
  if (room <= 0 || text.empty()) return text;
  if (m_ListFont != list.GetFont()) {
    m_Fitted.clear();
    m_ListFont = list.GetFont();
  }
  std::wstring key = std::to_wstring(room);
  key += font ? L'+' : L'|';
  key += text.ToStdWstring();
  if (auto known = m_Fitted.find(key); known != m_Fitted.end()) return known->second.bFits ? text : known->second.sCut;
  if (m_Fitted.size() >= kMaxFitted) m_Fitted.clear();
  tsFitted& fitted = m_Fitted[key];
  const wxFont shown = font ? *font : m_ListFont;
  int width = 0;
  list.GetTextExtent(text, &width, nullptr, nullptr, nullptr, &shown);
  fitted.bFits = width <= room;
  if (fitted.bFits) return text;
  wxClientDC dc(const_cast<wxListCtrl*>(&list));
  dc.SetFont(shown);
  wxString oneLine(text);
  oneLine.Replace(wxT("\n"), wxT(" "));  // as the toolkit's list shows it
  fitted.sCut = wxControl::Ellipsize(oneLine, dc, wxELLIPSIZE_END, room, wxELLIPSIZE_FLAGS_NONE);
  return fitted.sCut;
}

void tShowMenuHelpInStatusBar(wxMenu& menu, wxWindow& owner) {
  wxWeakRef<wxWindow> window(&owner);
  menu.Bind(wxEVT_MENU_HIGHLIGHT, [window, &menu](wxMenuEvent& e) {
    wxFrame* frame = window ? wxDynamicCast(wxGetTopLevelParent(window.get()), wxFrame) : nullptr;
    // (The registry's commands have ids below zero.)
    const int id = e.GetMenuId();
    const wxMenuItem* item = id != wxID_NONE && id != wxID_SEPARATOR ? menu.FindItem(id) : nullptr;
    if (!frame || !item) {
      e.Skip();
      return;
    }
    frame->DoGiveHelp(item->GetHelp(), true);
  });
  for (wxMenuItem* item : menu.GetMenuItems())
    if (wxMenu* sub = item->GetSubMenu()) tShowMenuHelpInStatusBar(*sub, owner);
}
