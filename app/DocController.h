#pragma once
// The per-document controller: one for every document from its creation to
// its deletion (the application controller makes and deletes it on
// Evt_CreateDoc and Evt_DeleteDoc). It keeps the document's derived
// information, owns its duplicate finder, carries out document signals and
// commands, and sets the document up after loading (DocumentSetup.cpp).
//
// The main window is reached through CFrameWindowBase, which the main
// window derives from; the controllers never need its window class. The
// controller keeps none: it asks for the main window that holds its
// document each time it needs one (tiControllerWindows::MainWindowHolding),
// so that with two main windows it acts in its document's own, and never in
// one that has closed.
#include "statistics/StatisticsView.h"
#include <memory>
#include <string>
#include <vector>

class tcDocument;
class tcDocInfo;
class tcElement;
class tcEvent;
class tcNode;
class tcVariant;
class CZVWindowBase;
class tcModuleManager;

// What the controllers ask of the main window.
class CFrameWindowBase {
 public:
  virtual ~CFrameWindowBase();
  // The open document window that shows the node's section, or null.
  virtual CZVWindowBase* GetSectionWindow(tcNode* node) = 0;
  // The open document window of section i, or null.
  virtual CZVWindowBase* GetSectionWindowByIndex(int section) = 0;
  // Shows a statistics page of an element type in a document window (its
  // details, sibling patterns or children's values).
  virtual void SectionStatisticsPage(CZVWindowBase* window, const tsStatsLink& page) = 0;
  // Quick-filters a document window on an element type, or on a parent
  // element type with a child of the other.
  virtual void SectionElementFilter(CZVWindowBase* window, int elementId) = 0;
  virtual void SectionChildFilter(CZVWindowBase* window, int parentId, int childId) = 0;
  virtual void GetFrameSize(int& width, int& height) const = 0;
  // False when the main window shows no tab strip.
  virtual bool HasTabStrip() const = 0;
  // How many document windows the main window has open (not those of
  // another main window).
  virtual int NumSectionWindows() const { return 0; }
  // Its document window at that position (0 <= index < NumSectionWindows()),
  // or null.
  virtual CZVWindowBase* SectionWindowAt(int index) const {
    (void)index;
    return nullptr;
  }
  // Its document windows stand side by side: exactly two, no tab strip.
  bool IsSideBySideView() const { return NumSectionWindows() == 2 && !HasTabStrip(); }
  // Shows the styles dialog modally for the document.
  virtual void ShowStylesDialog(tcDocument* doc, tcElement* preselect, int width, int height) = 0;
  virtual void OpenMultiDocumentManager(int n) = 0;
  // Replaces any open character helper by a new one of that size.
  virtual void ShowCharacterTool(const std::wstring& text, int width, int height) = 0;

  // Used by the controller's window-level commands; the defaults stand for
  // a main window that lacks the part.
  // The document window of the selected section, or null.
  virtual CZVWindowBase* GetSelectedSectionWindowBase() { return nullptr; }
  // Recreates the main toolbar at the configured icon size.
  virtual void RecreateToolbar() {}
  // Recreates the section windows and tabs.
  virtual void RecreateSectionWindows() {}
  // The main window's module manager (its browser windows), or null.
  virtual tcModuleManager* GetFrameModuleManager() { return nullptr; }
  // Opens the help window on a topic.
  virtual void ShowHelpTopic(const std::wstring& topic) { (void)topic; }
  // Enables Edit > Restore as far as allowed and the document's IO can.
  virtual void UpdateRestoreMenuItem(bool allowed) { (void)allowed; }
  // Brings the tab of a document window forward.
  virtual void SetSelectedTabBySectionWindow(CZVWindowBase* window) { (void)window; }

  // The first idle passes of its document windows still to come: set to the
  // document's number of sections when it makes them; each pass of one of
  // its windows draws that window's list again and counts down, the first
  // putting the keyboard focus in its selected document window. Another
  // main window's windows count their own.
  int& SectionStartupCountdown() { return m_nSectionStartupCountdown; }

 private:
  int m_nSectionStartupCountdown = 0;
};

// The duplicate finder of one document (its dialog and filter).
class tcDupFinder {
 public:
  virtual ~tcDupFinder();
  // Opens the finder on the document and runs the search.
  virtual void InitDupFinder(CFrameWindowBase* frame, tcDocument* doc) = 0;
  // Closes the dialog and removes the filter.
  virtual void DoneDupFinder() = 0;
};
// The finder comes from the controller's windows service
// (tiControllerWindows::NewDupFinder); without one the finder command
// reports that it is not available.

// Document signal ids (the menu ids the senders use).
enum {
  DOCSIGNAL_STATS_DETAILS = 10279,
  DOCSIGNAL_STATS_SIBLING_PATTERNS = 10280,
  DOCSIGNAL_STATS_CHILD_VALUES = 10281,
  DOCSIGNAL_STATS_CHILD_VALUES_L = 10282,
  DOCSIGNAL_STATS_CHILD_VALUES_R = 10283,
  DOCSIGNAL_STATS_CHILD_VALUES_BETWEEN = 10284,
  DOCSIGNAL_ELEMENT_FILTER = 10285,
  DOCSIGNAL_QUERY = 10286,
};
// Document command of the preview's style-set links.
enum { DOCCMD_SET_STYLESET = 6 };

class tcDocController {
 public:
  tcDocController();
  virtual ~tcDocController();
  tcDocController(const tcDocController&) = delete;
  tcDocController& operator=(const tcDocController&) = delete;

  // Required. Starts listening to structure changes.
  void Init(tcDocument* doc);
  // Closes the finder, stops listening, forgets the document.
  void Cleanup();

  void CloseDupFinder();
  // Always restarts the finder (never only closes it), over the main
  // window that holds the document; without one it says it has no window.
  void ToggleDuplicateFinder();

  // Command 6: the style set (first argument) the preview uses; an index
  // that names no style set of the document is ignored.
  void DoDocCommand(int command, const std::vector<tcVariant>& args);
  // Runs a node command on the node in the document window that shows it
  // (tiEditingWindows::NodeCommand); logs a warning when no window does.
  void DoNodeCommand(tcNode* node, int id);
  // Filters the section (index = number of sections: every section) by a
  // parent/child element pair.
  void FilterChildParent(int section, tcElement* parent, tcElement* child);
  void OnSignal(int signal, tcNode* node);
  // Element to preselect; null: the element with ID 4.
  void OpenStylesDialog(tcElement* element);
  // The set-up after the document was loaded.
  void OnDocumentLoaded();

  tcDocument* GetDocument() const { return m_pDoc; }
  // The main window that holds the document now, or null.
  CFrameWindowBase* GetFrame() const;
  tcDocInfo& GetDocInfo() { return *m_pDocInfo; }
  bool HasDupFinder() const { return m_pDupFinder != nullptr; }

  // Handler of Evt_DTDStructureHasChanged.
  static void OnEvent_DTDChanged(tcEvent* evt, void* owner, void* p1, void* p2);

 private:

  tcDupFinder* m_pDupFinder = nullptr;
  tcDocument* m_pDoc = nullptr;
  std::unique_ptr<tcDocInfo> m_pDocInfo;
};

// Loads the spell checkers the document's languages need. Null: nothing.
void tSetupCheckersForDocHelper(tcDocument* doc);
// Size of the styles dialog for a main window of width x height.
void tStylesDialogSize(int frameWidth, int frameHeight, int& width, int& height);
// The title of the one document for which the set-up after loading presets
// "AllowRefsToAllSections" on (an exact, case-sensitive title match).
extern const wchar_t* const kRefsToAllSectionsPresetTitle;
