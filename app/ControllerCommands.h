#pragma once
// The controller's window-level commands: tags, section commands, view
// toggles, the document-status refresh, deleting tagged entries and the
// view-settings dialogs (tcController members, ControllerCommands.cpp), with
// the switches they flip and the services of other windows they need.
// GUI thread only.
#include <functional>
#include <string>

#include "common/CommandIds.h"
#include "common/Services.h"

class CFrameWindowBase;
class CZVWindowBase;
class tcDocument;
struct tsCommandContext;
struct tsCommandState;
struct tsCoreSwitches;
class tcDupFinder;
class tcSectionWindowOps;

// Tag command codes of tcController::DoTagCommand (menu id - the first tag
// command's id).
enum { TAGCMD_COUNT = 10 };
constexpr int TAGCMD_FIRST_MENU_ID = frameid::kEditTagAllSections;
// Section command codes of tcController::DoSectionCommand.
enum teSectionCommand {
  SECTIONCMD_TAG_ALL = 0,
  SECTIONCMD_TAG_RANGE = 1,
  SECTIONCMD_CLEAR_TAGS = 2,
  SECTIONCMD_INVERT_TAGS = 3,
  SECTIONCMD_FILTER_TAGGED = 4,
};
// View toggles of tcController::DoCommand and their menu ids.
enum {
  tCMD_TOGGLE_LINKED_VIEW_TE = 2,
  tCMD_TOGGLE_PREVIEW_XML = 4,
};
constexpr int MENUID_TOGGLE_LINKED_VIEW_TE = frameid::kViewLinkedViewTE;
constexpr int MENUID_TOGGLE_PREVIEW_XML = frameid::kViewToggleXML;
// The document-status refresh of tcController::DoUICommand, and the
// quick-settings menu.
constexpr int UICMD_IOUPDATE = frameid::kUICommand;
constexpr int MENUID_HAMBURGER = frameid::kHamburgerMenu;


// The usage text of a tag command ("TAG_ALLSECTIONS_TAGALL" ...), "" when
// the code is none.
const char* tTagCommandName(int code);
// The section command a tag command runs.
teSectionCommand tTagCommandSectionCommand(int code);
// "[k/n]" followed by 42 blanks.
std::wstring tDeleteTaggedProgressText(int done, int total);
// The log line of each tagged entry skipped because it went meanwhile, and
// the one message of a deletion that skipped some another user deleted.
extern const wchar_t* const kRemotelyDeletedWarning;
std::wstring tTaggedSkippedText(int skipped);
// The warning of a failed refresh of the document status.
extern const wchar_t* const kStatusUpdateFailed;
// Records "cmd," + name as a usage event.
void tLogCommandUsage(const char* name);
// Whether the preview shows the hidden fields while a search steps through
// its results, in the switches; the previews show it at once.
void tSetShowAllFieldsDuringFind(bool on, tsCoreSwitches& switches);

// What the controllers' commands need of the main window and of the
// document server: a service of one subsystem (common/Services.h), which
// the composition root installs. Its own bodies are the answers without
// windows: no dialog, nothing posted, the server neither runs nor starts,
// low-power mode just flips, and there is no duplicate finder.
class tiControllerWindows : public tiService {
 public:
  static constexpr const char* kServiceName = "controller_windows";
  const char* ImplementationName() const override { return "unattended"; }
  // The generic properties dialog over the preference store, modal, over
  // the main window of the command asking (its context's host): title,
  // group, introductory text, picture path ("" for none).
  virtual void PropertiesDialog(const std::wstring& title, const std::wstring& group, const std::wstring& intro,
                                const std::wstring& picture, const tsCommandContext& asking);
  // The document server. Started for the main window of the command asking
  // (its context's host), whose document it serves.
  virtual bool ServerIsRunning();
  // Why the document server may not be started for the main window the
  // state is of, in a sentence for its user: the document open there is
  // one its user may not serve (tMayServe). Empty where it may; a server
  // that runs already is ServerIsRunning's.
  virtual std::wstring ServerStartRefusal(const tsCommandState& asking);
  // Refused, the user told why, for a main window whose document its user
  // may not serve.
  virtual void StartServer(bool withSettingsDialog, const tsCommandContext& asking);
  virtual void StopServer();
  // Flips low-power mode.
  virtual void ToggleLowPowerMode();
  // Makes the toolbars of every main window again at the icon sizes the
  // settings now hold: the section windows' (their preview toolbars), and
  // the main toolbar too when mainToolbar. The icon sizes are the
  // program's, so no main window keeps the old ones. Unattended: those of
  // the one main window the controller was handed.
  virtual void RecreateToolbars(bool mainToolbar);
  // The main window the command running now runs for (the command host's),
  // or null when no main window ran it; unattended: none.
  virtual CFrameWindowBase* CommandHostWindow();
  // Shows the help topic in the help window of tCommandMainWindow; false
  // when there is no main window to show it in.
  virtual bool ShowHelpTopic(const std::wstring& topic);
  // A new duplicate finder of a document controller (owned by the caller),
  // or null when there is none.
  virtual tcDupFinder* NewDupFinder();
  // The main window that holds the document now, asked at each use (a main
  // window may close, another open meanwhile); null when none does or for
  // no document. Unattended: the controller's main window.
  virtual CFrameWindowBase* MainWindowHolding(const tcDocument* doc);
};

// The main window a command acts in and stands its windows over: the one
// it runs for, else the controller's (the main window made or brought back
// last) when no main window ran it; null when there is none.
CFrameWindowBase* tCommandMainWindow();

class tcUserInterfaceController {
 public:
  // Every open section window rebuilds its preview settings, list order.
  static void RefreshAllPreviewWindows();
};

// Runs fn on the section side of every open window of type 0, reading the
// window count again on every pass.
void tForEachSectionWindow(const std::function<void(tcSectionWindowOps*)>& fn);
// The section window a command's context names: the document window its
// target is part of (the window, or the window of its entry tree); for a
// target part of no document window (a page of search results), the host's
// section window; null for none (no host, or a host without a section
// window): a command never acts on a window the context does not name.
CZVWindowBase* tSectionWindowOf(const tsCommandContext& context);
