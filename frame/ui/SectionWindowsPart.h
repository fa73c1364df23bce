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
  // The section window whose ordinal among the section windows equals the
  // application context's selected-section index.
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
  void CreateSectionWindows(tcDocument* doc);
  void DestroySectionWindows();
  // Tears the section windows and the tabs down and builds them again.
  void OnSectionsChanged();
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
  void HideStartPage();
  CStartPage* GetStartPage() const;
  // Destroys it (the window goes).
  void CloseStartPage();

 private:
  // The formats the main window was handed: the start page offers those it
  // opens.
  const tcIORegistry& m_Formats;
  std::vector<CZVWindowBase*> List() const;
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

  bool m_bTabbedMode = true;
  CTabs* m_pTabs = nullptr;
  std::shared_ptr<std::function<void(int, int)>> m_pTabChangedCallback;
  CZVWindowBase* m_pLastSelectedWindow = nullptr;
  wxWindow* m_pStartPage = nullptr;
  bool m_bRepositionPosted = false;
  // The window steps.
  std::unique_ptr<CSectionWindowController> m_pWindowSteps;
};
