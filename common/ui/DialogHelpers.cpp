#include "common/ui/DialogHelpers.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include <wx/app.h>
#include <wx/colordlg.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/eventfilter.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/loc/Localisation.h"

namespace {
// Whether a window manager frames the program's windows. On X11 one runs
// where it says so on the screen's root (GDK names it, "unknown" where
// none does); a bare display (a virtual one, a kiosk) has none, and there
// a window never gets a frame. Elsewhere (another display system, or the
// calls not found) windows are taken to be framed.
bool WindowManagerFrames() {
#if defined(__WXGTK3__)
  using tScreen = void* (*)();
  using tType = unsigned long (*)();
  using tIsA = int (*)(void*, unsigned long);
  using tName = const char* (*)(void*);
  static const auto screen = reinterpret_cast<tScreen>(dlsym(RTLD_DEFAULT, "gdk_screen_get_default"));
  static const auto x11 = reinterpret_cast<tType>(dlsym(RTLD_DEFAULT, "gdk_x11_screen_get_type"));
  static const auto isA = reinterpret_cast<tIsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
  static const auto name = reinterpret_cast<tName>(dlsym(RTLD_DEFAULT, "gdk_x11_screen_get_window_manager_name"));
  void* shown = screen ? screen() : nullptr;
  if (!shown || !x11 || !isA || !name || !isA(shown, x11())) return true;
  const char* manager = name(shown);
  return !manager || std::strcmp(manager, "unknown") != 0;
#else
  return true;
#endif
}
}  // namespace

wxSizer* tDialogButtonRow(std::initializer_list<wxButton*> buttons) {
  auto* row = new wxStdDialogButtonSizer();
  for (wxButton* b : buttons) row->AddButton(b);
  row->Realize();
  return row;
}

void tFitToMinSize(wxWindow* window, int width, int height) {
  if (!window) return;
  // The least size is the client area's: a window manager's frame comes on
  // top of it. Taken as the whole window's least size, the frame took its
  // height from the controls, and a form's last field was left with none.
  const wxSize need = window->GetSizer() ? window->GetSizer()->ComputeFittingClientSize(window)
                                         : window->GetBestSize() - (window->GetSize() - window->GetClientSize());
  const wxSize frame = window->GetSize() - window->GetClientSize();
  window->SetMinClientSize(need);
  // The size asked for is a wish: on a small screen it is cut to the
  // screen's usable area (with room for the window manager's frame that
  // comes later), never below what the controls need. An 800x700 wish on
  // an 800x600 screen left the window's buttons below the screen's edge.
  const int display = wxDisplay::GetFromWindow(window->GetParent() ? window->GetParent() : window);
  const wxRect area = wxDisplay(static_cast<unsigned>(display == wxNOT_FOUND ? 0 : display)).GetClientArea();
  const bool framed = frame.y > 0;
  const int decoration = framed ? 0 : WindowManagerFrames() ? 40 : 0;
  width = std::min(width, area.width - (framed ? 0 : decoration / 4));
  height = std::min(height, area.height - decoration);
  window->SetSize(std::max(width, need.x + frame.x), std::max(height, need.y + frame.y));
  // The toolkit learns the frame only once the window is up: from then on
  // the least window size is the controls' area and the frame.
  wxWeakRef<wxWindow> weak(window);
  window->Bind(wxEVT_SIZE, [weak, need](wxSizeEvent& event) {
    event.Skip();
    wxWindow* w = weak.get();
    if (!w || !w->IsShown()) return;
    const wxSize frame = w->GetSize() - w->GetClientSize();
    if (frame.x < 0 || frame.y < 0 || w->GetMinSize() == need + frame) return;
    w->CallAfter([weak, need] {
      wxWindow* again = weak.get();
      if (!again) return;
      const wxSize least = need + (again->GetSize() - again->GetClientSize());
      if (again->GetMinSize() != least) again->SetMinSize(least);
    });
  });
}

void tGrowToContent(wxWindow* window) {
  if (!window || !window->GetSizer()) return;
  // The toolkit's notebooks count a page's frame a few pixels short: a
  // window grown to just what its sizer asks left the edge of a page's
  // controls cut off.
  const wxSize slack(8, 8);
  const wxSize frame = window->GetSize() - window->GetClientSize();
  const wxSize need = window->GetSizer()->GetMinSize() + frame + slack;
  int display = wxDisplay::GetFromWindow(window->GetParent() ? window->GetParent() : window);
  const wxRect area = wxDisplay(static_cast<unsigned>(display == wxNOT_FOUND ? 0 : display)).GetClientArea();
  const wxSize now = window->GetSize();
  const wxSize size(now.x < need.x - slack.x ? std::min(need.x, area.width) : now.x,
                    now.y < need.y - slack.y ? std::min(need.y, area.height) : now.y);
  if (size != now) window->SetSize(size);
}


bool tFitHeightToScreen(wxWindow* window, wxWindow* part, int least) {
  if (!window || !part) return false;
  const int display = wxDisplay::GetFromWindow(window->GetParent() ? window->GetParent() : window);
  const wxRect area = wxDisplay(static_cast<unsigned>(display == wxNOT_FOUND ? 0 : display)).GetClientArea();
  window->InvalidateBestSize();
  // A window not yet framed by the window manager is measured with room
  // for a title bar, and one framed with a few pixels more: till the
  // window manager tells its frame, the toolkit's is a guess, and the
  // window came up that much taller than the screen. Where no window
  // manager runs no frame comes: room for one left the window that much
  // shorter than the screen, its part lowered for nothing.
  const bool framed = window->GetSize().y > window->GetClientSize().y;
  const int frame = framed ? 10 : WindowManagerFrames() ? 40 : 0;
  const int over = window->GetBestSize().y + frame - area.height;
  const wxSize min = part->GetMinSize();
  const bool lowered = over > 0 && min.y > least;
  if (lowered) {
    part->SetMinSize(wxSize(min.x, std::max(least, min.y - over)));
    window->InvalidateBestSize();
  }
  if (window->IsShown()) {
    const wxRect at = window->GetScreenRect();
    const wxPoint to(std::max(area.x, std::min(at.x, area.GetRight() + 1 - at.width)),
                     std::max(area.y, std::min(at.y, area.GetBottom() + 1 - at.height)));
    if (to != at.GetPosition()) window->Move(to);
  }
  return lowered;
}

void tKeepColumnsInSight(wxListCtrl* list, int widest) {
  if (!list) return;
  auto fit = [list, widest] {
    const int n = list->GetColumnCount();
    if (n == 0) return;
    int others = 0;
    for (int c = 1; c + 1 < n; ++c) others += list->GetColumnWidth(c);
    // Of the last column its start at least, as much as a heading needs.
    if (n > 1) others += std::min(list->GetColumnWidth(n - 1), 100);
    const int width = std::max(60, std::min(widest, list->GetClientSize().x - others));
    if (list->GetColumnWidth(0) != width) list->SetColumnWidth(0, width);
  };
  fit();
  list->Bind(wxEVT_SIZE, [fit](wxSizeEvent& event) {
    event.Skip();
    fit();
  });
}

namespace {
// The least widths a list's columns were last fitted with, kept on the
// list for its later sizes.
struct tsColumnLeast : wxClientData {
  std::vector<int> least;
  int fittedFor = -1;  // the client width the columns were last fitted to
  int rows = -1;       // and the rows the list then held
};

// The width a column needs for its heading and its rows' texts, with the
// margins the list draws beside them.
int ColumnNeed(wxListCtrl* list, int column, int least) {
  const int margin = 16;
  wxListItem heading;
  heading.SetMask(wxLIST_MASK_TEXT);
  list->GetColumn(column, heading);
  int need = std::max(least, list->GetTextExtent(heading.GetText()).x + margin);
  for (long row = 0; row < list->GetItemCount(); ++row)
    need = std::max(need, list->GetTextExtent(list->GetItemText(row, column)).x + margin);
  return need;
}

void FitColumns(wxListCtrl* list, tsColumnLeast& kept) {
  const int n = list->GetColumnCount();
  kept.fittedFor = list->GetClientSize().x;
  kept.rows = list->GetItemCount();
  if (n == 0) return;
  const std::vector<int>& least = kept.least;
  auto leastOf = [&least](int c) { return c < static_cast<int>(least.size()) ? least[c] : 0; };
  int used = 0;
  for (int c = 0; c + 1 < n; ++c) {
    const int width = ColumnNeed(list, c, leastOf(c));
    if (list->GetColumnWidth(c) != width) list->SetColumnWidth(c, width);
    used += width;
  }
  const int last = std::max(ColumnNeed(list, n - 1, leastOf(n - 1)), list->GetClientSize().x - used);
  if (list->GetColumnWidth(n - 1) != last) list->SetColumnWidth(n - 1, last);
}
}  // namespace

void tFitColumnsToClientWidth(wxListCtrl* list, const std::vector<int>& least) {
  if (!list) return;
  tsColumnLeast* kept = dynamic_cast<tsColumnLeast*>(list->GetClientObject());
  if (!kept) {
    kept = new tsColumnLeast;
    list->SetClientObject(kept);
    list->Bind(wxEVT_SIZE, [list](wxSizeEvent& event) {
      event.Skip();
      if (tsColumnLeast* k = dynamic_cast<tsColumnLeast*>(list->GetClientObject())) FitColumns(list, *k);
    });
    // The list lays its rows out when idle, and an upright scroll bar it
    // then shows (or hides) narrows (or widens) its client area without a
    // size event: the columns follow, as they do rows added or deleted.
    list->Bind(wxEVT_IDLE, [list](wxIdleEvent& event) {
      event.Skip();
      tsColumnLeast* k = dynamic_cast<tsColumnLeast*>(list->GetClientObject());
      if (k && (k->fittedFor != list->GetClientSize().x || k->rows != list->GetItemCount())) FitColumns(list, *k);
    });
  }
  kept->least = least;
  FitColumns(list, *kept);
}

int tColumnsNeedWidth(wxListCtrl* list) {
  if (!list) return 0;
  const tsColumnLeast* kept = dynamic_cast<tsColumnLeast*>(list->GetClientObject());
  int need = 0;
  for (int c = 0; c < list->GetColumnCount(); ++c) {
    const int least = kept && c < static_cast<int>(kept->least.size()) ? kept->least[c] : 0;
    need += ColumnNeed(list, c, least);
  }
  return need + std::max(0, list->GetSize().x - list->GetClientSize().x);
}

int tFitColumnToTexts(wxListCtrl* list, int column, int least) {
  if (!list || column < 0 || column >= list->GetColumnCount()) return 0;
  list->SetColumnWidth(column, wxLIST_AUTOSIZE);
  const int content = list->GetColumnWidth(column);
  list->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
  const int width = std::max({content, list->GetColumnWidth(column), least}) + 8;
  list->SetColumnWidth(column, width);
  return width;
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

namespace {

// Where a window of the program's own was put as it opened, kept until the
// window manager has had its say: a window manager may place a new window
// by its own rule (at the screen's corner, over the menu bar) instead of
// where the program asked, and only honours a move once the window is up.
struct tsOpening {
  wxWeakRef<wxTopLevelWindow> window;
  wxPoint wanted;
  wxSize size;  // as it was placed (the toolkit may report another while the window comes up)
};

std::vector<tsOpening>& Openings() {
  static std::vector<tsOpening> openings;
  return openings;
}

tsOpening* FindOpening(wxTopLevelWindow* window) {
  auto& openings = Openings();
  openings.erase(std::remove_if(openings.begin(), openings.end(), [](const tsOpening& o) { return !o.window; }),
                 openings.end());
  for (tsOpening& o : openings)
    if (o.window.get() == window) return &o;
  return nullptr;
}

void RememberOpening(wxTopLevelWindow* window, const wxPoint& wanted, const wxSize& size) {
  if (tsOpening* o = FindOpening(window)) {
    o->wanted = wanted;
    o->size = size;
    return;
  }
  Openings().push_back({wxWeakRef<wxTopLevelWindow>(window), wanted, size});
}

void ForgetOpening(wxTopLevelWindow* window) {
  auto& openings = Openings();
  openings.erase(std::remove_if(openings.begin(), openings.end(),
                                [window](const tsOpening& o) { return !o.window || o.window.get() == window; }),
                 openings.end());
}

// The window is put back where the program wanted it when something else
// moved it farther than a window frame's width.
void KeepOpeningPlace(wxTopLevelWindow* window) {
  const tsOpening* o = FindOpening(window);
  if (!o || !window->IsShown()) return;
  const wxPoint at = window->GetPosition();
  if (std::abs(at.x - o->wanted.x) > 32 || std::abs(at.y - o->wanted.y) > 32) window->Move(o->wanted);
  // A window that came up smaller than it was made gets that size back: the
  // window manager may map it at its least size before it takes the size
  // asked for, and a form then opened with its title and fields cut short.
  const wxSize now = window->GetSize();
  if (now.x < o->size.x - 32 || now.y < o->size.y - 32)
    window->SetSize(std::max(now.x, o->size.x), std::max(now.y, o->size.y));
}

// The screen's usable area where the window is, or where its owner is.
wxRect AreaOf(wxWindow* window) {
  int display = wxDisplay::GetFromWindow(window);
  if (display == wxNOT_FOUND) display = 0;
  return wxDisplay(static_cast<unsigned>(display)).GetClientArea();
}

wxWindow* OwnerOf(wxTopLevelWindow* window) {
  wxWindow* owner = window->GetParent() ? wxGetTopLevelParent(window->GetParent()) : nullptr;
  if (!owner && wxTheApp) owner = wxTheApp->GetTopWindow();
  if (!owner || owner == window || !owner->IsShown()) return nullptr;
  return owner;
}

// Where a window of this size is centred on its owner (or the screen when
// it has none), kept on that window's display.
wxPoint CentredOnOwner(wxTopLevelWindow* window, const wxSize& size) {
  wxWindow* owner = OwnerOf(window);
  const wxRect area = AreaOf(owner ? owner : window);
  const wxRect over = owner ? owner->GetScreenRect() : area;
  wxPoint at(over.x + (over.width - size.x) / 2, over.y + (over.height - size.y) / 2);
  at.x = std::max(area.x, std::min(at.x, area.GetRight() + 1 - size.x));
  at.y = std::max(area.y, std::min(at.y, area.GetBottom() + 1 - size.y));
  return at;
}

// At the screen's corner: where nobody puts a window on purpose, and where
// a window manager puts one it places by its own rule (the frame's width
// off the corner).
// The windows placed at the corner on purpose (tKeepAtTheCorner), while
// they exist.
std::set<wxWindow*>& KeptAtTheCorner() {
  static std::set<wxWindow*> windows;
  return windows;
}

bool AtTheCorner(wxTopLevelWindow* window, const wxPoint& at) {
  if (KeptAtTheCorner().count(window)) return false;
  const wxRect area = AreaOf(window);
  return at.x <= area.x + 32 && at.y <= area.y + 32;
}

}  // namespace

void tKeepAtTheCorner(wxTopLevelWindow* window) {
  if (!window || !KeptAtTheCorner().insert(window).second) return;
  window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& e) {
    if (e.GetWindow() == window) KeptAtTheCorner().erase(window);
    e.Skip();
  });
}

void tPlaceWindow(wxTopLevelWindow* window, const wxRect& rect) {
  if (!window) return;
  if (window->GetScreenRect() != rect) window->SetSize(rect);
  if (FindOpening(window)) RememberOpening(window, rect.GetPosition(), rect.GetSize());
}

void tCentreWindowOnOwner(wxTopLevelWindow* window) {
  if (!window) return;
  const wxPoint at = CentredOnOwner(window, window->GetSize());
  window->SetPosition(at);
  if (!window->IsShown()) RememberOpening(window, at, window->GetSize());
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

// Where the dialog opens: where its code put it (else where it is), or
// centred on its owner when nobody placed it (still at the screen's
// corner). Kept through the window manager's placement.
void PlaceOpeningDialog(wxDialog* dialog) {
  const tsOpening* placed = FindOpening(dialog);
  wxPoint at = placed ? placed->wanted : dialog->GetPosition();
  const wxSize size = placed ? placed->size : dialog->GetSize();
  if (AtTheCorner(dialog, at)) at = CentredOnOwner(dialog, size);
  if (dialog->GetPosition() != at) dialog->SetPosition(at);
  RememberOpening(dialog, at, size);
}

// A modal dialog is placed as it opens, before it shows.
class tcDialogCentring : public wxModalDialogHook {
 protected:
  int Enter(wxDialog* dialog) override {
    if (dialog && !SystemDialog(dialog)) PlaceOpeningDialog(dialog);
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}
};

// A dialog shown without a modal loop (About, Find, the styles) is placed
// as it shows. A window of the program's own is put back where it was
// placed when the window manager moved it as it came up (seen at its first
// activation, which follows the window manager's placement).
class tcShownDialogCentring : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_INIT_DIALOG) {
      // Where its code put it, at the size it has, as it starts to show:
      // before the window manager sees it (while the window comes up the
      // toolkit reports the window manager's place and passing sizes).
      wxDialog* dialog = dynamic_cast<wxDialog*>(event.GetEventObject());
      if (dialog && !SystemDialog(dialog)) RememberOpening(dialog, dialog->GetPosition(), dialog->GetSize());
      return Event_Skip;
    }
    if (type == wxEVT_ACTIVATE) {
      if (!static_cast<wxActivateEvent&>(event).GetActive()) return Event_Skip;
      wxTopLevelWindow* window = dynamic_cast<wxTopLevelWindow*>(event.GetEventObject());
      if (window && FindOpening(window)) {
        KeepOpeningPlace(window);
        ForgetOpening(window);
      }
      return Event_Skip;
    }
    if (type != wxEVT_SHOW) return Event_Skip;
    wxTopLevelWindow* window = dynamic_cast<wxTopLevelWindow*>(event.GetEventObject());
    if (!window) return Event_Skip;
    if (!static_cast<wxShowEvent&>(event).IsShown()) {
      ForgetOpening(window);
      return Event_Skip;
    }
    wxDialog* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog && !dialog->IsModal() && !SystemDialog(dialog)) PlaceOpeningDialog(dialog);
    if (FindOpening(window)) {
      // Once the window is up (the toolkit places it as it shows).
      wxWeakRef<wxTopLevelWindow> shown(window);
      window->CallAfter([shown] {
        if (shown) KeepOpeningPlace(shown.get());
      });
    }
    return Event_Skip;
  }
};

// The modal dialogs running, counted as the toolkit opens and ends each
// (the toolkit calls the hooks of every modal dialog it shows, its native
// message boxes and choosers too).
class tcModalDialogCount : public wxModalDialogHook {
 public:
  int running = 0;

 protected:
  int Enter(wxDialog*) override {
    ++running;
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {
    if (running > 0) --running;
  }
};

tcModalDialogCount& ModalDialogCount() {
  // Kept for the rest of the process.
  static tcModalDialogCount* count = [] {
    tcModalDialogCount* c = new tcModalDialogCount;
    c->Register();
    return c;
  }();
  return *count;
}

// Counting from the program's start, before any dialog can open: a hook
// registered at the first question would miss the dialog open then.
const bool g_modalDialogsCounted = (ModalDialogCount(), true);

}  // namespace

bool tModalDialogRunning() { return ModalDialogCount().running > 0; }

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
