#pragma once
// The section windows part of the main window: what fills its client area
// (the open document's section windows, else the start page), their
// arrangement (side by side, tabbed or expanded), the tab strip, the
// selected window with its selection frames, stepping between the windows
// and the Window menu's commands
// (SectionWindowsPart.cpp). Reached as frame->SectionWindows().
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fendcore/app/AppContext.h"
#include "frame/ui/FramePart.h"

class CSectionWindowController;
class CStartPage;
class CTabs;
class CZVWindow;
class CZVWindowBase;
class tcDocument;
class tcInterface;
class tcIORegistry;
class tcNode;
class wxDC;
class wxWindow;

// Whether a document of that many sections, shown whole or not, has an
// expanded view: one of several section windows at full size (Window >
// Expanded view's rule, and where the settings' expanded view at opening
// applies).
bool tExpandedViewApplies(int sections, bool wholeDocumentView);

class CSectionWindowsPart : public CFramePart {
 public:
  CSectionWindowsPart(CFrameWindow& host, const tcIORegistry& formats);
  ~CSectionWindowsPart() override;

  // Reads the tabbed-mode preference, follows the window's size, paint,
  // idle and keys and declares the Window menu's commands (which scripts
  // also call as "WindowCommands").
  void Init();
  // Drops the window steps (the window goes).
  void Done();

  // ---- Selection
  // Makes the window at that position of its list the selected one, as
  // the application context tells the program (-1: none).
  void SetSelected(int index);
  // Tells the application context the window selected here last (another
  // main window had told it its own).
  void PublishSelection();
  // The index of this main window's selected section window, -1 for none:
  // the application context's selected section, or while another main
  // window's is that, the one selected here last.
  int SelectedIndex() const;
  // The section window at that ordinal among the section windows.
  CZVWindow* GetSelectedSectionWindow();
  // Its section; without one the document's first section; else null.
  tcNode* GetSelectedSection();
  // The shown document window containing the focused window.
  CZVWindowBase* GetSelectedWindow();
  // The section window that shows the node's section, or null.
  CZVWindowBase* GetSectionWindow(tcNode* node);
  // The section window of the document's section i, or null.
  CZVWindowBase* GetSectionWindowByIndex(int section);

  // ---- The windows of the open document
  // This main window's document windows, in their order. They are on the
  // program's list of document windows too (app/ZVWindowList.h), in the
  // same order, beside those of any other main window; what this window
  // does with its windows (make, close, rearrange, step through) it does
  // with its own only.
  int NumWindows() const { return static_cast<int>(m_aWindows.size()); }
  // Those of them that show a section or the whole document.
  int NumSectionWindows() const { return static_cast<int>(List().size()); }
  // Null when index is out of range.
  CZVWindowBase* WindowAt(int index) const;
  // The position of w among them, or -1.
  int IndexOf(const CZVWindowBase* w) const;
  // Puts one of them at that position (0 <= index < NumWindows()).
  void MoveWindow(CZVWindowBase* w, int index);
  // Makes the windows of the document, its section slots made afresh.
  void CreateSectionWindows(tcDocument* doc);
  void DestroySectionWindows();
  // Swaps two of this main window's section slots (two sections swapped
  // places in the document).
  void SwapSlots(int a, int b);
  // Tears the section windows and the tabs down and builds them again.
  // Makes the section windows again for the document's sections; false
  // without a document.
  bool OnSectionsChanged();
  void RepositionWindows();
  // Lays out the tab strip, the section windows or the start page in a
  // client area of that size.
  void PositionWindows(int width, int height);
  // Follows the focus to the selected window, publishes its section and
  // draws the selection frames (on context, else on a client context).
  void UpdateSelectedWindow(bool force, wxDC* context);
  // Gives the focus to the shown tab's window when it is in a window behind
  // another tab.
  void TakeBackStrayFocus();

  // ---- Arrangement: side by side, tabbed, expanded
  bool UsesTabs() const;
  void EnsureNotInExpandedView();
  void ToggleExpandedView();
  // Window > Tabbed: flips the preference and rearranges.
  void SetUseTabbedView();
  bool IsTabbedMode() const { return m_bTabbedMode; }
  CTabs* GetTabs() const { return m_pTabs; }
  bool HasTabStrip() const { return m_pTabs != nullptr; }
  void UpdateTabTitles();
  // Brings the tab of a section window forward.
  void SetSelectedTabBySectionWindow(CZVWindowBase* window);

  // ---- Start page
  // Creates the start page when there is none, rebuilds, centres and shows it.
  void ShowStartPage();
  // Shows the start page once what is queued before it has been handled
  // (the window has shown): where this main window then holds no document
  // and has no start page yet, and is not closing.
  void ShowStartPageOnceShown();
  void HideStartPage();
  CStartPage* GetStartPage() const;
  // Destroys it (the window goes).
  void CloseStartPage();

 private:
  // The formats the main window was handed: the start page offers those it
  // opens.
  const tcIORegistry& m_Formats;
  std::vector<CZVWindowBase*> List() const;
  std::vector<CZVWindow*> DocumentWindows() const;
  // Puts w into this window's list at index and into the program's list
  // in the same order; takes it out of both.
  void InsertWindow(int index, CZVWindowBase* w);
  void RemoveWindow(CZVWindowBase* w);
  // Places w on the program's list where its place in this window's list
  // puts it: before the next of this window's windows there, else after
  // the one before it, else at the end.
  void PlaceOnProgramList(CZVWindowBase* w);
  // Tells a document window it closes, takes it off the lists and destroys it.
  void CloseDocumentWindow(CZVWindowBase* w);
  void SwitchFromSideBySideToTabbed();
  void SwitchFromTabbedViewToSideBySide();
  void CreateTabs(int selected);
  void DeleteTabs();
  std::wstring GetTabTitle(int section) const;
  void OnSelectedTabChanged(int oldIndex, int newIndex);
  void ActivateNeighbourWindow(int step);
  void ToggleExpandedViewSteps();
  // Places the windows once the toolkit has sized the main window (see the
  // size handler in Init).
  void RepositionWindowsAfterSize();

  // This main window's document windows, in order.
  std::vector<CZVWindowBase*> m_aWindows;
  // This main window's section slots (each section's selected entry and
  // node, or one for the whole document): its section windows publish their
  // selection there, and the application context knows them as this main
  // window's. Made with the windows, emptied when they go; shared with the
  // windows, which publish in them until they go.
  std::shared_ptr<std::vector<tcSection>> m_pSlots;
  void ResetSlots(const tcDocument* doc);
  bool m_bTabbedMode = true;
  CTabs* m_pTabs = nullptr;
  std::shared_ptr<std::function<void(int, int)>> m_pTabChangedCallback;
  CZVWindowBase* m_pLastSelectedWindow = nullptr;
  wxWindow* m_pStartPage = nullptr;
  bool m_bRepositionPosted = false;
  // The window steps.
  std::unique_ptr<CSectionWindowController> m_pWindowSteps;
};
