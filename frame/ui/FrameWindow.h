#pragma once
// The application's one main window and the "frame" command interface. It
// owns its parts (each a CFramePart, frame/ui/FramePart.h): the life cycle
// of the one open document (open, load, set up, close, new, save, backups;
// Documents()), export, import and compare (ExportImport()), the Database
// menu (DatabaseMenu()), the title and status bar (Status()), the timers
// (Timers()), the section windows or start page with their arrangement and
// tab strip (SectionWindows()), the tool windows (ToolWindows()), help
// (Help()), the toolbar (Toolbar()) and the menu bar (Menus()). Itself it
// keeps the commands that act on the selected section window
// (FrameCommands.cpp), the core events it follows, closing and dropped
// files; the controllers below it see it as CFrameWindowBase.
//
// Created once by start-up (after the options, the formats' registry and
// the controller exist), which hands it the formats it opens, saves,
// imports and exports; the window hands them on to the parts that use them.
// Destroyed at exit. Other code reaches it through tFrameWindow(), or, for
// a document or a window, through tFrameWindowHolding and tFrameWindowOf: a
// second main window keeps its own document and document windows. GUI
// thread only.
#include <wx/frame.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/DocController.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Guid.h"
#include "fendcore/registry/Interface.h"
#include "frame/ui/DatabaseMenuPart.h"
#include "frame/ui/DocumentPart.h"
#include "frame/ui/ExportImportPart.h"
#include "frame/ui/HelpPart.h"
#include "frame/ui/MenusPart.h"
#include "frame/ui/SectionWindowsPart.h"
#include "frame/ui/ToolWindowsPart.h"
#include "frame/ui/ToolbarPart.h"
#include "frame/ui/StatusPart.h"
#include "frame/ui/TimersPart.h"

class tcConfig;
class tcMRU;
class CSection;
class CZVWindow;
class CZVWindowBase;
class tcDocument;
struct tsCommandContext;
class tcEvent;
class tcEvtHandlerTest;
class tcIO;
class tiReporter;
class tcIORegistry;
class tcLanguage;
class tcModuleManager;
class tcNode;
class tcProgressDialog;
class wxMenu;
class wxMenuBar;
class wxBoxSizer;
class wxPanel;
class CFrameWindow;
class CTabs;
class CStartPage;
class CZVMainToolbar;
class wxDC;

// How a main window is made.
struct tsFrameWindowOptions {
  // Whether it makes no start page as it is made: its maker asks for one
  // later (SectionWindows().ShowStartPageOnceShown()), once a document named
  // on the command line has opened or not (the page's web view would be
  // made and loaded for nothing).
  bool startPageLater = false;
};

class CFrameWindow : public wxFrame, public CFrameWindowBase {
 public:
  // formats: the registry of the formats the program knows (it outlives
  // the window).
  CFrameWindow(tcIORegistry& formats, const wxString& title, const wxPoint& pos, const wxSize& size,
               const tsFrameWindowOptions& options = tsFrameWindowOptions());
  ~CFrameWindow() override;

  // ---- CFrameWindowBase
  CZVWindowBase* GetSectionWindow(tcNode* node) override { return m_SectionWindows.GetSectionWindow(node); }
  CZVWindowBase* GetSectionWindowByIndex(int section) override {
    return m_SectionWindows.GetSectionWindowByIndex(section);
  }
  void SectionStatisticsPage(CZVWindowBase* window, const tsStatsLink& page) override;
  void SectionElementFilter(CZVWindowBase* window, int elementId) override;
  void SectionChildFilter(CZVWindowBase* window, int parentId, int childId) override;
  void GetFrameSize(int& width, int& height) const override;
  bool HasTabStrip() const override { return m_SectionWindows.HasTabStrip(); }
  int NumSectionWindows() const override { return m_SectionWindows.NumWindows(); }
  CZVWindowBase* SectionWindowAt(int index) const override { return m_SectionWindows.WindowAt(index); }
  void ShowStylesDialog(tcDocument* doc, tcElement* preselect, int width, int height) override {
    m_ToolWindows.ShowStylesDialog(doc, preselect, width, height);
  }
  void OpenMultiDocumentManager(int n) override { m_ToolWindows.OpenMultiDocumentManager(n); }
  void ShowCharacterTool(const std::wstring& text, int width, int height) override {
    m_ToolWindows.ShowCharacterTool(text, width, height);
  }
  CZVWindowBase* GetSelectedSectionWindowBase() override;
  tcModuleManager* GetFrameModuleManager() override;
  void ShowHelpTopic(const std::wstring& topic) override { m_Help.ShowHelp(topic); }
  void UpdateRestoreMenuItem(bool) override { m_Menus.UpdateMenuStates(); }
  void RecreateToolbar() override { m_Toolbar.Create(); }

  // ---- Parts
  // The open document's life cycle: opening, loading, closing, saving,
  // backups, the recent list.
  CDocumentPart& Documents() { return m_Documents; }
  const CDocumentPart& Documents() const { return m_Documents; }
  // Export, import and merge, compare.
  CExportImportPart& ExportImport() { return m_ExportImport; }
  CDatabaseMenuPart& DatabaseMenu() { return m_DatabaseMenu; }
  // The title and the status bar.
  CStatusPart& Status() { return m_Status; }
  // The section windows or the start page, their arrangement, the tab
  // strip and the selected window.
  CSectionWindowsPart& SectionWindows() { return m_SectionWindows; }
  const CSectionWindowsPart& SectionWindows() const { return m_SectionWindows; }
  // The tool windows (find, administration, multi-document search, ...),
  // statistics, error check and word counts.
  CToolWindowsPart& ToolWindows() { return m_ToolWindows; }
  // The Help menu, the help window and the About box.
  CHelpPart& Help() { return m_Help; }
  // The main toolbar.
  CToolbarPart& Toolbar() { return m_Toolbar; }
  // The menu bar, its states, the recent files and the plug-in items.
  CMenusPart& Menus() { return m_Menus; }
  // The main tick, user idle and edit queue timers, the power mode.
  CTimersPart& Timers() { return m_Timers; }
  // True while the window closes (the start page is then not shown again).
  bool IsClosing() const { return m_bClosing; }

  // ---- Windows of the open document
  void OnDocumentChanged(tcDocument* doc);

  // ---- The main window's commands in the command registry and dropped
  // files (FrameCommands.cpp)
  void BindCommandHandlers();
  // Whether this window declares the main windows' commands (the first
  // main window open: the others find them declared); its parts ask it.
  bool DeclaresCommands() const { return m_bDeclaresCommands; }
  // Makes the window the command registry's host: its state and context
  // are what commands are handed.
  void BecomeCommandHost();
  // Makes it the main window again once the main window made after it has
  // gone: the commands' host and the controller's window, its document the
  // open one and its selected section window the selected one.
  void TakeOver();
  // The first file is opened, or run when it is a script (after asking).
  void HandleDroppedFiles(const std::vector<std::wstring>& files);
  void RecreateSectionWindows() override { m_SectionWindows.OnSectionsChanged(); }
  void SetSelectedTabBySectionWindow(CZVWindowBase* w) override { m_SectionWindows.SetSelectedTabBySectionWindow(w); }
  // The tag of the window's entry the commands act on, flipped; the
  // window's selected entry as HTML on the clipboard (null: none).
  void ToggleTagOfCurrentNode(CSection* s);
  void CopyEntryHTML(CSection* s);
  // The colours of the document, from a file the user picks and into one.
  // Whether the scheme was loaded or saved (false: declined, cancelled, or
  // failed and told).
  bool LoadColourScheme(tcDocument* doc);
  bool SaveColourScheme(tcDocument* doc, tiReporter& to);
  void ToggleFullScreen();
  // Stores the HTML engine of the menu id in the settings (null: none).
  void SelectHtmlEngine(tcConfig* settings, int id);
  // Flips the spell checking of the switches; turned on, the document gets
  // its checkers.
  void ToggleSpellCheck(const tsCommandContext& context);
  // The one core-event handler.
  static void OnCoreEvent(tcEvent* evt, void* owner, void* p1, void* p2);

  // The window's icon: the icon file of the data folders when present, else
  // the drawn icon.
  void SetAppIcon();


 private:
  void RegisterEvents();
  void UnregisterEvents();
  void OnCoreEventImpl(tcEvent* evt, void* p1, void* p2);

  void OnClose(wxCloseEvent& e);
  void OnDropFiles(wxDropFilesEvent& e);

  tcEvtHandlerTest* m_pEvtHandler = nullptr;
  bool m_bFullScreen = false;

  std::unique_ptr<tcModuleManager> m_pModuleManager;
  bool m_bClosing = false;
  bool m_bDeclaresCommands = false;


  // The formats the window was handed; before the parts it is handed to.
  tcIORegistry& m_Formats;
  CDocumentPart m_Documents{*this, m_Formats};
  CExportImportPart m_ExportImport{*this, m_Formats};
  CDatabaseMenuPart m_DatabaseMenu{*this, m_Formats};
  CStatusPart m_Status{*this, m_Formats};
  CTimersPart m_Timers{*this};
  CSectionWindowsPart m_SectionWindows{*this, m_Formats};
  CToolWindowsPart m_ToolWindows{*this};
  CHelpPart m_Help{*this};
  CToolbarPart m_Toolbar{*this};
  CMenusPart m_Menus{*this, m_Formats};

  wxDECLARE_EVENT_TABLE();
};

// The main window, or null before it is made and after it is gone (of
// several, the last made that is still open).
CFrameWindow* tFrameWindow();
// Every main window still open (none that is closing), in the order made.
std::vector<CFrameWindow*> tFrameWindows();
// The main window that holds the document (null: none, or one closing);
// the main window a window is part of (itself, or its top-level parent;
// null: a window of no main window).
CFrameWindow* tFrameWindowHolding(const tcDocument* doc);
CFrameWindow* tFrameWindowOf(const wxWindow* window);
// The main window still open that is the host (the owner that named the
// command registry's context; null: none of them).
CFrameWindow* tFrameWindowOfHost(const void* host);
// The main window a command was run in: the one of the window it was run
// for, else the one it runs for (its context's host), else the one holding
// its document, else the main window it acts in (tCommandMainWindow).
CFrameWindow* tFrameWindowOfCommand(const tsCommandContext& context);
// The open document and its IO as the main window's document part names
// them (null without a main window), for the main window's dialogs, tools
// and services that are no part of it.
tcDocument* tFrameDocument();
tcIO* tFrameIO();
// Whether nobody can be asked (the context's one flag, tAppUnattended).
bool tNoUserInteraction();
// (ms - 1) / 10 + 1 rounds of: pending events, a 10 ms sleep, a safe yield
// and an idle event through the main window. Nothing for 0 or without one.
void tFakeIdleProcessMessageLoop(int milliseconds);
// Number of rounds tFakeIdleProcessMessageLoop runs for that time.
int tFakeIdleRounds(int milliseconds);
// The save-error report: nothing when result >= 0 and the IO holds no save
// errors; else the message, closing (when given) after it, in one message
// of the reporter (the window's: one box, logged without user interaction).
void tShowSaveErrors(tiReporter& to, int result, tcIO* io, const std::wstring& closing = std::wstring());
// The missing-fonts warning for a document's styles, over parent (the main
// window opening it).
void CheckFonts(tcDocument* doc, wxWindow* parent);

// The drawn application icon in its sizes.
class wxIconBundle;
wxIconBundle tMakeAppIcons();

