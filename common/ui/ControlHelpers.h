#pragma once
// Helpers every pane and dialog uses on its named controls: button pictures,
// tooltips, font adjustments and held painting.
#include <functional>
#include <map>
#include <vector>
#include <string>
#include <unordered_map>

#include <wx/font.h>
#include <wx/weakref.h>
#include <wx/window.h>

class tcUIControlMap;
class wxListCtrl;
class wxMenu;
class wxStaticText;

// Gives each named button of controls the picture folder + file (PNG). A
// missing or unreadable file, an unknown name or a control that is no button
// leaves that control as it was. Returns how many buttons got a picture.
int tApplyButtonImages(const std::wstring& folder, const std::map<std::wstring, std::wstring>& imagesByName,
                       const tcUIControlMap& controls);
// The same, with controls and pictures keyed by window id.
int tApplyButtonImages(const std::wstring& folder, const std::map<int, std::wstring>& imagesById,
                       const std::map<int, wxWindow*>& controlsById);

// Shows the help of the popup menu's rows (of its submenus too) in the
// status bar of owner's main window while a row is highlighted, as the
// main window does for its menu bar's rows (it finds no help of a popup's
// rows); the window puts its own text back as the menu closes.
void tShowMenuHelpInStatusBar(wxMenu& menu, wxWindow& owner);

// Sets the tooltip of each named control that exists; returns how many.
int tApplyControlTooltipsByName(const tcUIControlMap& controls, const std::map<std::wstring, std::wstring>& tooltips);

// Makes the window's font bold (when bold) and sizeDelta points larger
// (smaller when negative, never below 1 point). False, nothing changed, for a
// null window or one without a usable font.
bool tTryAdjustFont(wxWindow* window, bool bold, int sizeDelta);

// The background of a field that takes no typing: the system's menu colour,
// or, where the theme draws menus like a field that takes typing (GTK's
// give both white), the colour of a button's face.
wxColour tReadOnlyFieldColour();
// The tip of a field over an entry someone else has checked out (its
// background then the read-only look): who holds it, in the catalogue's
// words.
std::wstring tHeldByFieldTip(const std::wstring& holder);

// Holds a window's painting from construction to destruction. Nested holders
// on one window nest; a null window or one destroyed meanwhile is ignored.
class tcWindowPaintFreezer {
 public:
  explicit tcWindowPaintFreezer(wxWindow* window);
  ~tcWindowPaintFreezer();
  tcWindowPaintFreezer(const tcWindowPaintFreezer&) = delete;
  tcWindowPaintFreezer& operator=(const tcWindowPaintFreezer&) = delete;

 private:
  wxWeakRef<wxWindow> m_pWindow;
};

// GTK's overlay scroll bars show only while the pointer lies over a list,
// so a list that holds more than it shows must tell it otherwise: by a row
// cut at its foot. The height, at most room (room itself where that cuts a
// row already, or holds less than a row), of a list of rows rowHeight high
// inside a frame of frame pixels, at which the last row in sight shows
// about half; the list gives up at most a row to the room below it.
int tHeightCuttingLastRow(int rowHeight, int frame, int room);
// The height of a row as a list box, a check list or a multiline text shows
// it: measured on the control once it is shown and holds two rows, else the
// height its font's lines take; top (if given): where a list's first row
// begins inside it.
int tShownRowHeight(wxWindow* control, int* top = nullptr);
// Sizes a list box, a check list or a multiline text to cut its last row
// in sight (see tHeightCuttingLastRow) each time its sizer lays it out,
// within the room the sizer gives it (the list lies at the top of it).
void tCutLastRowInSight(wxWindow* control);

// Gives a scrolling control made at the default size room for its scroll
// bars until its parent's first layout, leaving its minimum to its sizer:
// GTK lays out a page's controls once before the page's sizer sizes them,
// and at the default size it gave the bars less than they need and printed
// a critical warning for each. A panel with a sizer (a book's page, a
// part of one) gets the size its sizer needs and is laid out in it: its
// controls then start at their minimum, never at what the panel's default
// size leaves them. A panel that scrolls is laid out in the least room the
// way it scrolls and its sizer's need the way it does not (its scroll rate
// there is 0), and then keeps the size it had the way it scrolls: a book's
// page asks the toolkit for the size it is given, and its book was held at
// that first room.
void tRoomForScrollBars(wxWindow* control);
// Lays the window's sizer out in no less room than it needs, each time the
// window is sized: a window given less (a dialog placed before the window
// manager tells its frame's height, a book's page whose tabs the toolkit
// draws taller than measured, a page lower than its wrapped row of
// controls) leaves its foot out of sight for the moment rather than
// squeezing each control below the height GTK draws it at, which GTK
// warned of. A window that lays itself out again of its own accord sends
// itself a size event (SendSizeEvent) for the same rule to hold.
void tLayOutInNoLessThanNeeded(wxWindow* window);
// Makes the scroll bars of a multiline text or another control that GTK
// shows in a scrolled window take their room and stay in sight, where GTK
// otherwise draws them over the content only while the pointer moves over
// it: a note longer than it shows then tells that it scrolls. False where
// the control is no scrolled window or the toolkit has no such bars.
bool tKeepScrollBarsInSight(wxWindow* control);
// Draws the toolkit's own frame around a list the program draws itself (a
// report list: wxWidgets' generic one has none under GTK, whatever border
// style it is given), as GTK frames its own lists and check lists. False
// where the control is no scrolled window.
bool tFrameAsTheToolkitsLists(wxWindow* control);
// Draws the simple one-pixel border of a window the program draws itself
// (a styled text made with wxBORDER_SIMPLE) in the theme's frame colour,
// as the toolkit's own text fields are framed, where it is otherwise
// black; the window's size and client area stay as they are. False where
// the window has no simple border or the toolkit has no such frames.
bool tFrameAsTheToolkitsFields(wxWindow* control);
// The least width the toolkit lays the window out in: GTK's own minimum of
// its widget, measured without the size request wxGTK keeps on some
// widgets (the size the program gave them). Allocated less, GTK draws the
// window wider than its place and prints a critical warning at each layout.
// 0 where the toolkit can't say.
int tToolkitLeastWidth(wxWindow* window);
// True where the control's scroll bars take their room and stay in sight
// (tKeepScrollBarsInSight), false where GTK draws them over the content or
// the control is no scrolled window.
bool tScrollBarsInSight(wxWindow* control);
// The best size of a page that scrolls both ways with its bars in sight
// (tKeepScrollBarsInSight) from the toolkit's (best): at least as wide as
// its sizer needs and the upright bar beside it, so that a window with room
// opens showing the page whole, its bar taking none of the controls' room.
wxSize tBestSizeBesideScrollBar(const wxWindow* page, wxSize best);
// Makes a page with a sizer scroll where it is given less room than its
// controls need (a dialog on a small screen), down and, if sideways, across,
// its scroll bars in sight, rather than squeezing them below their size;
// its least size stays what its sizer needs (and, where it scrolls only
// down, the bar beside it), so that a window with room still opens showing
// it whole. Call it once its sizer is set.
void tScrollWhereSmaller(wxWindow* page, bool sideways);
// Scrolls the area down or up to the control that takes the keyboard in
// it, so that the whole of the area's own child that holds the control
// (the control, or the box it stands in) is in sight. wxWidgets' own
// scrolling left a box of two controls cut at the area's top as Shift+Tab
// came back to it. Only the upright scrolling follows, by the area's scroll
// rate.
void tScrollToFocusedChild(wxWindow* area);
// Keeps each tab's picture beside its label, the two centred in the tab,
// on the book's pages now and those added later. Where the book shows its
// scroll arrows GTK widens the tabs in sight to fill the strip between
// them, and the toolkit's tab, its picture packed at one end and its label
// at the other, then showed them far apart. False where the book is no
// GTK notebook.
bool tKeepTabPicturesBesideLabels(wxWindow* book);
// Offers the control at pos on the toolbar in the bar's overflow menu, as
// an item of that label that runs chosen, for when the bar is too narrow
// to show the control: the toolkit lists the tools it hides there, a
// control only where it is given such an item, and without one it was out
// of reach. False where the bar has no such menu.
bool tOfferControlInOverflowMenu(wxWindow* toolbar, int pos, const wxString& label, std::function<void()> chosen);
// A text that goes on over as many lines as the width it is laid out in
// needs, and wraps again each time that width changes. It asks for no more
// width than about twenty characters, so that a long note (a page's
// explanation, longer in some languages than in others) takes the width
// of its column rather than setting the window's; its height follows its
// lines. Its label holds the lines as shown, broken where it wraps.
wxStaticText* tWrappingText(wxWindow* parent, const wxString& text, long style = 0);
// The least height of a multiline text that scrolls: three of its lines
// and its frame. GTK's scroll bar, shown only under the pointer, wants
// that much, and lower it printed a critical warning.
int tScrollingTextMinHeight(const wxWindow* text);

class wxGrid;
// The row numbers of a grid's selection: selected rows, rows of selected
// blocks and of single selected cells, and the cursor's row when nothing
// is selected; sorted, without repeats.
std::vector<int> tGetGridSelectedRows(wxGrid* grid);

// The text a report list paints in a cell: cut to the column, its ellipsis
// at the end, where it is wider. The toolkit's list cuts a text wider than
// its column itself, but places the cut text by the height of the whole: a
// text that goes on in a taller script (the other languages' terms of a
// concept) stood at the top of its row, the texts that fit in the middle of
// theirs. Cut here, it is placed by what it shows. The list asks for every
// cell in sight at each paint: a text is measured once for its room and
// font, the answers kept (at most 8192) as long as the list's font stays.
class tcColumnTextFitter {
 public:
  // font: the row's own (null: the list's).
  wxString Fit(const wxListCtrl& list, const wxString& text, long column, const wxFont* font = nullptr);

 private:
  struct tsFitted {
    bool bFits = false;
    wxString sCut;  // where it does not fit
  };
  static constexpr size_t kMaxFitted = 8192;
  std::unordered_map<std::wstring, tsFitted> m_Fitted;
  wxFont m_ListFont;  // the list's font the answers were measured in
};
