#pragma once
// Small helpers shared by the program's dialogs.
#include <climits>
#include <initializer_list>
#include <string>
#include <vector>
#include <wx/gdicmn.h>

class wxButton;
class wxSizer;
class wxWindow;
class wxTopLevelWindow;
class wxDialog;
class wxListCtrl;

// A dialog's answer buttons (OK, Cancel, Yes, No, Apply, Help: ids
// wxID_OK...) in one row laid out as the platform's standard row orders
// them (on GTK: Help at the left, Cancel then OK at the right).
wxSizer* tDialogButtonRow(std::initializer_list<wxButton*> buttons);
// Sizes the window to at least width x height and never smaller than what
// its sizer needs.
void tFitToMinSize(wxWindow* window, int width, int height);
// Widens and heightens the window to what its sizer needs, as far as the
// usable area of its screen allows; never makes it smaller.
void tGrowToContent(wxWindow* window);
// Lowers the least height of the window's part that scrolls (a book whose
// page scrolls, a body that scrolls) by what the window, its frame
// included, needs more than the usable area of its screen, down to least
// pixels: on a small screen the window is then no taller than the screen,
// the part scrolling over what it lacks. A window shown is then moved up
// and left as far as it runs off that area. False where the window fits.
bool tFitHeightToScreen(wxWindow* window, wxWindow* part, int least = 160);
// Keeps the later columns of a report list in sight: its first column is
// at most widest pixels, and narrower (down to 60) while the list is too
// narrow for it beside the others and the start of its last column. The
// one column of a list of one ends at the list's right edge likewise, so
// that a row longer than it shows is ellipsized rather than cut.
void tKeepColumnsInSight(wxListCtrl* list, int widest = INT_MAX);
// Makes a report list's column as wide as the widest of its rows' texts,
// its heading and least, and a margin, so that no text of it is cut or
// ellipsized; returns that width.
int tFitColumnToTexts(wxListCtrl* list, int column, int least = 0);
// Sizes a report list's columns to the list's client width, now and each
// time the list is sized: every column as wide as its widest text and its
// heading, no narrower than its least width (least[c], 0 past the end of
// least), the last taking what the others leave of the client width. A
// list whose texts fit then shows no sideways scroll bar (the columns'
// widths as made by hand ran past its edge and showed one), and one whose
// texts are wider than it scrolls to them. The columns follow rows added
// or deleted when the program is next idle; call it again where a row's
// text changes (a rename).
void tFitColumnsToClientWidth(wxListCtrl* list, const std::vector<int>& least);
// The width the list needs, its frame and scroll bars included, for its
// columns as tFitColumnsToClientWidth fits them to show whole, with no
// sideways scroll bar: what a page asks for it where it has the room.
int tColumnsNeedWidth(wxListCtrl* list);
// Sets the window icon from an image file; false (icon unchanged) when the
// path is empty, names no file or the image doesn't load.
bool tSetWindowIcon(wxTopLevelWindow* window, const std::wstring& path);
// Right-to-left reading for a text control.
void tSetRTLReading(wxWindow* window);
// Ends a dialog with code: EndModal while it runs modally, else it hides
// with that return code (a modeless dialog or one never shown).
void tEndDialog(wxDialog* dialog, int code);
// Centres the dialog on the window it belongs to: its parent's top-level
// window, or the program's main window for a dialog without a parent; kept
// on that window's display.
void tCentreDialogOnOwner(wxDialog* dialog);
// The same for a tool window (a frame of its own that belongs to the main
// window): centred on its parent's top-level window, else the main window.
void tCentreWindowOnOwner(wxTopLevelWindow* window);
// Esc closes the window as its close box does (a tool window that is no
// dialog has no Cancel button to take the key).
void tCloseOnEscape(wxTopLevelWindow* window);
// From now on every dialog of the program's own (not the system's file,
// message, colour or font choosers) that nobody placed opens centred on the
// window it belongs to, and one placed by its code opens there, also when a
// window manager would place it elsewhere (the composition root installs
// it once).
void tInstallDialogCentring();
// Whether a modal dialog runs now: any the toolkit shows modally, the
// program's message boxes and questions, the system's choosers and
// message boxes. A window that would take the keyboard of its own accord
// meanwhile (not at the user's doing) waits till it is over: taking it
// brings its top-level window up, over the dialog the user must answer.
bool tModalDialogRunning();
// Marks a window that its code puts at the screen's corner on purpose (a
// tool that lays its windows out over the screen around the main window):
// the placement above leaves it there.
void tKeepAtTheCorner(wxTopLevelWindow* window);
// Puts the window at the rectangle (its frame's, on the screen). Where a
// window that is coming up is being kept at its opening place through the
// window manager's placement (tInstallDialogCentring), this becomes that
// place.
void tPlaceWindow(wxTopLevelWindow* window, const wxRect& rect);
// The text of a localisation key.
std::wstring tLoc(const char* key);
// The same as a control label: this platform's variant, without the menu
// accelerator marks and shortcut.
std::wstring tLocLabel(const char* key);
