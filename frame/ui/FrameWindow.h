#pragma once
// The application's one main window: menus, the hosting of the document
// windows, and the "frame" command interface. It owns its parts (each a
// CFramePart, frame/ui/FramePart.h): the life cycle of the one open document
// (open, load, set up, close, new, save, backups; Documents()), export,
// import and compare (ExportImport()), the Database menu (DatabaseMenu()),
// the title and status bar (Status()) and the timers (Timers()).
//
// Created once by start-up (after the options, the IO registry and the
// controller exist) and destroyed at exit. Other code reaches it through
// tFrameWindow(). GUI thread only.
#include <wx/frame.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/DocController.h"
#include "fendcore/base/Guid.h"
#include "fendcore/registry/Interface.h"
#include "frame/ui/DatabaseMenuPart.h"
#include "frame/ui/DocumentPart.h"
#include "frame/ui/ExportImportPart.h"
#include "frame/ui/StatusPart.h"
#include "frame/ui/TimersPart.h"

class tcMRU;
class CSection;
class CZVWindow;
class CZVWindowBase;
class tcDocument;
class tcEvent;
class tcEvtHandlerTest;
class tcIO;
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

// The named interface "frame": "SetStatusText" [text].
class tcInterfaceFrame : public tcInterface {
 public:
  explicit tcInterfaceFrame(CFrameWindow* frame) : m_pFrame(frame) {}
  bool ICallMethod(const char* method, const std::vector<std::wstring>& params) override;

 private:
  CFrameWindow* m_pFrame;
};

class CFrameWindow : public wxFrame, public CFrameWindowBase {
 public:
  CFrameWindow(const wxString& title, const wxPoint& pos, const wxSize& size);
  ~CFrameWindow() override;

  // ---- Selection and windows
  // The section window whose ordinal among the section windows equals the
  // application context's selected-section index.
  CZVWindow* GetSelectedSectionWindow();
  // Its section; without one the document's first section; else null.
  tcNode* GetSelectedSection();
  // The document window containing the focused window.
  CZVWindowBase* GetSelectedWindow();
  CZVWindowBase* GetLanguageWindow(tcNode* section);
  void CloseOpenDialogs();
  void DeleteTabs();

  // ---- CFrameWindowBase
  CZVWindowBase* GetSectionWindow(tcNode* node) override;
  CZVWindowBase* GetSectionWindowByIndex(int section) override;
  void SectionLinkClicked(CZVWindowBase* window, const std::wstring& link) override;
  void SectionCommand(CZVWindowBase* window, int id) override;
  void GetFrameSize(int& width, int& height) const override;
  bool HasTabStrip() const override { return m_pTabs != nullptr; }
  void ShowStylesDialog(tcDocument* doc, tcElement* preselect, int width, int height) override;
  void OpenMultiDocumentManager(int n) override;
  void ShowCharacterTool(const std::wstring& text, int width, int height) override;
  CZVWindowBase* GetSelectedSectionWindowBase() override;
  tcModuleManager* GetFrameModuleManager() override;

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
  // The main tick, user idle and edit queue timers, the power mode.
  CTimersPart& Timers() { return m_Timers; }
  // Closes the dialogs that work on the open document (administration,
  // compare, find), before it changes or goes.
  void CloseDocumentDialogs();
  // True while the window closes (the start page is then not shown again).
  bool IsClosing() const { return m_bClosing; }

  // ---- Windows of the open document
  void OnDocumentChanged(tcDocument* doc);
  void CreateSectionWindows(tcDocument* doc);
  // Tears the section windows and the tabs down and builds them again.
  void OnSectionsChanged();
  void RepositionWindows();
  // Lays out the tab strip, the section windows or the start page in a
  // client area of that size.
  void PositionWindows(int width, int height);
  // Follows the focus to the selected window, publishes its section and
  // draws the selection frames (on context, else on a client context).
  void UpdateSelectedWindow(bool force, wxDC* context);
  void UpdateWindowMenuStates();

  // ---- Arrangement: side by side, tabbed, expanded
  bool UsesTabs() const;
  void EnsureNotInExpandedView();
  void ToggleExpandedView();
  void SwitchFromSideBySideToTabbed();
  void SwitchFromTabbedViewToSideBySide();
  void SetUseTabbedView();
  bool IsTabbedMode() const { return m_bTabbedMode; }
  CTabs* GetTabs() const { return m_pTabs; }
  void CreateTabs(int selected);
  std::wstring GetTabTitle(int section) const;
  void UpdateTabTitles();
  void SetSelectedTabBySectionWindow(CZVWindowBase* w) override;
  void OnSelectedTabChanged(int oldIndex, int newIndex);

  // ---- Menus
  void InitMenus();
  void UILangChanged();
  void RelabelMenuItem(wxMenu* menu, int id, const wxString& label, const wxString& help);
  void UpdateMenuStates(bool documentOpen);
  void UpdateEntryMenuStates();
  void UpdatePrivilegeMenuStates();
  void UpdateRestoreMenuItem(bool allowed) override;
  void UpdateDatasourceName();
  void UpdateRecentFilesMenu();
  void UpdateToolsPluginsMenu();
  const std::map<std::wstring, bool>& GetImportMergeOnly() const { return m_mapImportMergeOnly; }
  wxMenu* GetFileMenu() const { return m_pFileMenu; }
  wxMenu* GetToolsMenu() const { return m_pToolsMenu; }
  wxMenu* GetRecentMenu() const { return m_pRecentMenu; }

  // ---- The open document's data source, as the title shows it
  const std::wstring& GetDatasourceName() const { return m_sDataSourceName; }

  // ---- The main window's commands in the command registry, dropped files,
  // and the tool windows (FrameCommands.cpp, ToolWindows.cpp)
  void BindCommandHandlers();
  // The first file is opened, or run when it is a script (after asking).
  void HandleDroppedFiles(const std::vector<std::wstring>& files);
  void OpenFindDialog(int mode);
  void OpenLocalisationEditor(bool newCatalog);
  void ShowStatistics(bool full);
  void ErrorCheck();
  void ToggleWordIntegration();
  void OpenAdministration();
  void RecreateSectionWindows() override;
  wxWindow* GetFindDialog() const { return m_pFindDialog; }
  wxWindow* GetAdminDialog() const { return m_pAdminDialog; }
  wxWindow* GetLocaliseDialog() const { return m_pLocaliseDialog; }
  wxWindow* GetMultiDocumentManager() const { return m_pMultiDocumentManager; }
  wxWindow* GetWordWindow() const { return m_pWordWindow; }
  void ToggleTagOfCurrentNode();
  void CopyEntryHTML();
  void LoadColourScheme();
  void SaveColourScheme();
  void ToggleFullScreen();
  void SelectHtmlEngine(int id);
  void ToggleSpellCheck();
  void SetMenuCheck(int id, bool on);
  // Keeps a tool window in member until the window is destroyed.
  void KeepToolWindow(wxWindow*& member, wxWindow* window);

  // The one core-event handler.
  static void OnCoreEvent(tcEvent* evt, void* owner, void* p1, void* p2);

  // ---- Pages: start page, backups page, help, word counts, replace-as-you-type
  // Creates the start page when there is none, rebuilds, centres and shows it.
  void ShowStartPage();
  void HideStartPage();
  CStartPage* GetStartPage() const;
  // The help window on a page (an address or a file path), replacing any
  // open one; ShowHelpTopic is the controller's way in.
  void ShowHelp(const std::wstring& page);
  void ShowHelpTopic(const std::wstring& topic) override;
  wxWindow* GetHelpWindow() const { return m_pHelpWindow; }
  wxWindow* GetAboutBox() const { return m_pAboutBox; }
  void BindPagesHandlers();
  void OnHelpAbout(wxCommandEvent& e);
  void OnHelpUserGuide(wxCommandEvent& e);
  void OnHelpFAQ(wxCommandEvent& e);
  void OnHelpVideos(wxCommandEvent& e);
  void OnHelpWeb(wxCommandEvent& e);
  void OnHelpSupport(wxCommandEvent& e);
  void OnHelpCheckForUpdates(wxCommandEvent& e);
  void OnToolsWordCount(wxCommandEvent& e);
  void DoWordCountToolTagged();
  void OnToolsToggleRAYT(wxCommandEvent& e);
  void OnToolsShowRAYTHelp(wxCommandEvent& e);

  // ---- frame13: window icon
  // The icon file of the data folders when present, else the drawn icon.
  void SetAppIcon();

  // ---- Toolbars, timers, power mode and quitting (FrameTimers.cpp, ToolbarFrame.cpp)
  // The main toolbar: built while a document is open (or when the icon
  // size is changed from the quick-settings menu), rebuilt, never updated.
  void TBCreate();
  void TBDestroy();
  void RecreateToolbar() override { TBCreate(); }
  CZVMainToolbar* GetMainToolbar() const { return m_pMainToolbar; }

 private:
  CZVMainToolbar* m_pMainToolbar = nullptr;

 private:
  void BuildFileMenu();
  void BuildViewMenu();
  void BuildEditMenu();
  void BuildOtherMenus();
  void RegisterEvents();
  void UnregisterEvents();
  void OnCoreEventImpl(tcEvent* evt, void* p1, void* p2);
  std::vector<CZVWindowBase*> SectionWindows() const;
  void BindArrangementHandlers();
  void ActivateNeighbourWindow(int step);
  // The window steps and their named interface "WindowCommands".
  std::unique_ptr<class CSectionWindowController> m_pWindowSteps;
  std::unique_ptr<tcInterface> m_pWindowCommands;
  void DestroySectionWindows();
  void ToggleExpandedViewSteps();

  // Menu and timer handlers.
  void OnFileIO_Open(wxCommandEvent& e);
  void OnFileMRU(wxCommandEvent& e);
  void OnToolsPlugin(wxCommandEvent& e);
  void OnQuit(wxCommandEvent& e);
  void OnCommand(wxCommandEvent& e);
  void OnClose(wxCloseEvent& e);
  void OnDropFiles(wxDropFilesEvent& e);

  tcInterfaceFrame* m_pInterface = nullptr;
  tcEvtHandlerTest* m_pEvtHandler = nullptr;
  bool m_bTabbedMode = true;
  bool m_bFullScreen = false;

  wxMenu* m_pFileMenu = nullptr;
  wxMenu* m_pEditMenu = nullptr;
  wxMenu* m_pViewMenu = nullptr;
  wxMenu* m_pEntryMenu = nullptr;
  wxMenu* m_pDatabaseMenu = nullptr;
  wxMenu* m_pFormatMenu = nullptr;
  wxMenu* m_pToolsMenu = nullptr;
  wxMenu* m_pWindowMenu = nullptr;
  wxMenu* m_pHelpMenu = nullptr;
  wxMenu* m_pEngineMenu = nullptr;
  wxMenu* m_pHighlightMenu = nullptr;  // never built
  wxMenu* m_pRecentMenu = nullptr;
  wxMenu* m_pSaveACopyMenu = nullptr;
  wxMenu* m_pImportMenu = nullptr;
  wxMenu* m_pExportMenu = nullptr;
  wxMenu* m_pExportEntryMenu = nullptr;
  std::vector<int> m_aOpenIDs, m_aSaveAsIDs, m_aCopyAndExportIDs, m_aImportIDs, m_aExportEntryIDs;
  std::vector<int> m_aPluginIDs;
  std::map<std::wstring, bool> m_mapImportMergeOnly;

  int m_nRecentMaximum = 12;
  CZVWindowBase* m_pLastSelectedWindow = nullptr;
  std::unique_ptr<tcModuleManager> m_pModuleManager;
  wxWindow* m_pHelpWindow = nullptr;
  wxWindow* m_pLocaliseDialog = nullptr;
  wxWindow* m_pAboutBox = nullptr;
  wxWindow* m_pWordWindow = nullptr;
  wxWindow* m_pAdminDialog = nullptr;
  wxWindow* m_pStartPage = nullptr;
  wxWindow* m_pFindDialog = nullptr;
  wxWindow* m_pMultiDocumentManager = nullptr;
  std::wstring m_sDataSourceName;
  bool m_bClosing = false;

  CTabs* m_pTabs = nullptr;
  std::shared_ptr<std::function<void(int, int)>> m_pTabChangedCallback;

  CDocumentPart m_Documents{*this};
  CExportImportPart m_ExportImport{*this};
  CDatabaseMenuPart m_DatabaseMenu{*this};
  CStatusPart m_Status{*this};
  CTimersPart m_Timers{*this};

  wxDECLARE_EVENT_TABLE();
};

// The main window, or null before it is made and after it is gone.
CFrameWindow* tFrameWindow();
// The open document (null when none).
extern tcDocument* g_pDoc;
// Whether nobody can be asked (the context's one flag, tAppUnattended).
bool tNoUserInteraction();
// Queues a menu command on the main window (handled later, as if chosen).
void tPostFrameCommand(int id);
// (ms - 1) / 10 + 1 rounds of: pending events, a 10 ms sleep, a safe yield
// and an idle event through the main window. Nothing for 0 or without one.
void tFakeIdleProcessMessageLoop(int milliseconds);
// Number of rounds tFakeIdleProcessMessageLoop runs for that time.
int tFakeIdleRounds(int milliseconds);
// The save-error report: nothing when result >= 0 and the IO holds no save
// errors; else the message (logged without user interaction).
void tShowSaveErrors(wxWindow* parent, int result, tcIO* io);
// The missing-fonts warning for a document's styles.
void CheckFonts(tcDocument* doc);

// The drawn application icon in its sizes.
class wxIconBundle;
wxIconBundle tMakeAppIcons();

