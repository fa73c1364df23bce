#pragma once
// The regular-expression importer window: a tool window over the current
// document with the rule editors (pre-process, segmentation, parse,
// post-process rules and the post-process script), a regular-expression
// tester, and one button per step. The steps themselves are
// tcXpressiveSteps (import/Xpressive.h).
#include <functional>
#include <optional>
#include <string>

#include <wx/dialog.h>
#include <wx/gdicmn.h>

#include "import/Xpressive.h"

class wxStyledTextCtrl;
class wxTextCtrl;

// A dialog holding one styled text control; it belongs to parent (the
// importer whose rules it edits), over which it stays.
class tcSTCDialog : public wxDialog {
 public:
  tcSTCDialog(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size);
  void SetText(std::wstring text);
  std::wstring GetText() const;
  wxStyledTextCtrl* m_pSTC = nullptr;
};

// Two styled text controls, one above the other; it belongs to parent as
// the editors do.
class tcRegexTester : public wxDialog {
 public:
  tcRegexTester(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size);
  wxStyledTextCtrl* m_pSTCTop = nullptr;
  wxStyledTextCtrl* m_pSTCBottom = nullptr;

 private:
  void OnTextChanged(wxEvent& e);
};

class tcDocument;
class tcNode;

// The window works on the document its opener names each time a step runs
// (the open one; null: none).
using tOpenDocumentSource = std::function<tcDocument*()>;
// What the document window the importer works for has selected when a step
// asks: its section's index in the document (-1: none) and its selected
// entry (null: none).
struct tsXpressiveSelection {
  int section = -1;
  tcNode* entry = nullptr;
};
using tXpressiveSelectionSource = std::function<tsXpressiveSelection()>;

// Where the editors stand around the importer (its frame's rectangle on
// the work area): one column below it (pre-process, post-process and Lua
// editors), one beside it (segmentation and parse editors and the tester)
// from rightTop down. With no room for an editor beside the importer both
// columns share the room below it, side by side; with none below it the
// column beside it holds both, one over the other; with room for neither,
// they share the work area's lower half side by side, over the importer.
// The two never overlap each other, and neither overlaps the importer
// where there is room around it.
struct tsXpressiveEditorPlaces {
  wxRect left, right;
};
tsXpressiveEditorPlaces tXpressiveEditorPlaces(const wxRect& workArea, const wxRect& importer, int rightTop);

class tcXpressiveImporter : public wxDialog {
 public:
  // It belongs to the main window that owns owner (the window whose
  // command opened it), which it lays out beside itself; null: none. Its
  // parse steps take the section and the entry selection names (none: the
  // first section, no entry).
  tcXpressiveImporter(wxWindow* owner, tOpenDocumentSource openDocument, tXpressiveSelectionSource selection = {});
  ~tcXpressiveImporter() override;

  void OnRegexTester(wxCommandEvent& e);
  void OnLoad(wxCommandEvent& e);
  void OnSave(wxCommandEvent& e);
  void OnSelectInputFiles(wxCommandEvent& e);
  void OnSelectPreprocess(wxCommandEvent& e);
  void OnDoPreprocess(wxCommandEvent& e);
  void OnSelectSegment(wxCommandEvent& e);
  void OnDoSegment(wxCommandEvent& e);
  void OnSelectParse(wxCommandEvent& e);
  void OnDoParse(wxCommandEvent& e);
  void OnDoParseCurrentEntry(wxCommandEvent& e);
  void OnSelectPostprocess(wxCommandEvent& e);
  void OnDoPostprocess(wxCommandEvent& e);
  void OnSelectPostprocessLua(wxCommandEvent& e);
  void OnDoPostprocessLua(wxCommandEvent& e);
  void OnDoMark(wxCommandEvent& e);

  // Sets the input pattern from a chosen folder ("<folder>/*.*").
  void SetInputFolder(const std::wstring& folder);

  tcSTCDialog* m_pPreProcessDlg = nullptr;
  tcSTCDialog* m_pPostProcessDlg = nullptr;
  tcSTCDialog* m_pPostProcessLuaDlg = nullptr;
  tcSTCDialog* m_pSegmentDlg = nullptr;
  tcSTCDialog* m_pParseDlg = nullptr;
  wxTextCtrl* m_pInputFiles = nullptr;
  tcRegexTester* m_pRegexTester = nullptr;
  tcXpressiveSteps m_Steps;  // the six rule texts and the working section

 private:
  tcDocument* Document() const { return m_OpenDocument ? m_OpenDocument() : nullptr; }
  // Tells the user through the reporter of the document it works on (its
  // IO's; without a document, the windows').
  void Tell(const std::wstring& text) const;
  tOpenDocumentSource m_OpenDocument;
  tXpressiveSelectionSource m_Selection;
  wxRect m_WorkArea;            // the work area the windows were laid out on
  int m_nRightEditorsTop = 0;   // how high the segmentation and parse editors and the tester were made
  bool m_bMainLaidOut = false;  // the main window stands beside this window, the right editors under its foot
  bool m_bFramed = false;       // the window manager has framed, placed and activated this window
  wxRect m_MainPlace;           // where the main window was laid out (m_bMainLaidOut)
  // Where the column beside this window begins: under the main window's
  // foot where it was laid out beside this window, else as high as made.
  int RightEditorsTop() const;
  // The editors' places around this window's frame as it stands now.
  tsXpressiveEditorPlaces EditorPlaces() const;
  // Every editor and the tester put at their places.
  void PlaceEditors();
  // This window moved, resized or activated while it comes up: until the
  // window manager has framed and placed it the editors follow it.
  void FollowFrame(wxEvent& e);
  void ShowEditor(tcSTCDialog* show, tcSTCDialog* hide1, tcSTCDialog* hide2, const wxRect& place);
  // The working section of the selection now; returns the selection.
  tsXpressiveSelection SelectWorkingSection();
};

// Where the main window stands beside the importer (importer: its size,
// frame included, at the work area's top-left corner): right of it to the
// work area's right edge and from the work area's top down to 400 pixels
// above its bottom, where the editors of segmentation and parse rules
// begin. None where that leaves the main window smaller than mainMinimum
// or than 640x400 (an 800x600 or 1024x768 screen): the main window then
// keeps its place and size.
std::optional<wxRect> tXpressiveMainWindowPlace(const wxRect& workArea, const wxSize& importer,
                                                const wxSize& mainMinimum);

// The window among the top-level windows that are not being destroyed, or
// null: the program has at most one.
tcXpressiveImporter* tFindXpressiveImporter();
// The Tools entry "[Experimental] Xpressive importer": shows the window
// once, over the main window of owner (the window whose command opened it)
// and working on the documents openDocument names, with the section and
// entry selection names; while it exists nothing happens.
void Init_Xpressive(wxWindow* owner, tOpenDocumentSource openDocument, tXpressiveSelectionSource selection = {});
// At shut-down.
void Done_Xpressive();
