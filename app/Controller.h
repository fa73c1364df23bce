#pragma once
// The one application controller. It owns the named command interfaces of
// the application core, the document manager, and one document controller
// and one check-out controller (the document's modify gate) for every document
// that exists, created on Evt_CreateDoc and removed on Evt_DeleteDoc. GUI
// thread only.
#include <map>
#include <string>
#include <vector>

#include "app/SubtreeStats.h"
#include "common/ParserMatches.h"

class tcCheckoutController;
class tcDocument;
class tcInterface;
class tcIO;
struct tsCommandContext;
struct tsCoreSwitches;
class tcNode;
class tcProperties;
class tcDocController;
class tcDocumentManager;
class tcElement;
class CFrameWindowBase;
class CZVWindowBase;
class tcEvent;
class tcEvtHandlerTest;
class wxMenu;
class wxWindow;

class tcController {
 public:
  // Registers the controller's own interface as "controller".
  tcController();
  virtual ~tcController();
  tcController(const tcController&) = delete;
  tcController& operator=(const tcController&) = delete;

  // Declares the user preferences into the store.
  virtual void InitUserPreferenceProperties(tcProperties* store);

  // Once, before the main window exists: the document manager, the named
  // interfaces and the document events.
  void ControllerInit(bool flag);
  // Undoes ControllerInit in reverse order.
  void ControllerDone();
  void ControllerFrameInit(CFrameWindowBase* frame) { m_pFrame = frame; }

  tcDocumentManager* GetDocumentManager() const { return m_pDocManager; }
  // The controller's command interface ("controller"), between
  // ControllerInit and ControllerDone; null outside.
  tcInterface* GetInterface() const { return m_pDocManager ? m_pInterface : nullptr; }
  // The subtree statistics of the program and the shapes of their last run.
  tcSubtreeStats& SubtreeStats() { return m_SubtreeStats; }
  // The program's parser analyzer ("FilterParserMatches").
  tcParserAnalyzer& ParserAnalyzer() { return m_ParserAnalyzer; }
  // Null when the document has none.
  tcDocController* GetDocController(tcDocument* doc) const;
  int GetNumDocControllers() const { return (int)m_DocControllers.size(); }
  int GetNumCheckoutControllers() const { return (int)m_CheckoutControllers.size(); }
  // Passes a signal to the document's controller; nothing without one.
  void DocSignal(tcDocument* doc, int signal, tcNode* node);
  // The styles dialog of the document, the element preselected (null: the
  // element with ID 4), for a user who may edit its structure; nothing for
  // one who may not or a document without a controller.
  void OpenStylesDialog(tcDocument* doc, tcElement* element);
  // Appends the open section windows (type 0) in list order.
  void GetAllSectionWindows(std::vector<CZVWindowBase*>& out) const;
  // The character helper over the main window handed in (the one the
  // command ran for), sized to it; nothing without one.
  void OpenCharacterTool(CFrameWindowBase* frame, const std::wstring& text);
  void OpenMultiDocumentManager(int n);
  CFrameWindowBase* GetFrame() const { return m_pFrame; }

  // Window-level commands (ControllerCommands.cpp).
  // Section command 0-4 on one section window; nothing for none.
  void DoSectionCommand(CZVWindowBase* window, int code);
  // Tag command 0-9 (menu id - 26035): 0-4 on every section window, 5-9 on
  // the window the command acts on (null: none, nothing changes). Needs
  // the main window and the document the command works on (nothing for
  // none).
  void DoTagCommand(tcDocument* doc, int code, CZVWindowBase* window);
  // View toggles 2 (linked view of translation equivalents) and 4 (preview
  // as XML) of the switches; other codes do nothing.
  void DoCommand(int code, tsCoreSwitches& switches);
  // 26985 refreshes the document status from the IO of the document the
  // command works on (nothing without one, or one that brings no news); an
  // update that failed is told in a warning message, and the windows are
  // refreshed all the same: those of doc, the command's document, whose
  // selected entries are selected anew.
  void DoUICommand(int id, tcIO* io, tcDocument* doc);
  // Deletes the entries tagged in the document's section windows.
  // confirmed: the caller has confirmed already. Otherwise the user is
  // asked; without user interaction nothing is deleted unconfirmed. Tagged
  // entries another user deleted meanwhile are skipped, each a log line,
  // and told in one warning message.
  void DeleteTaggedEntries(tcDocument* doc, bool confirmed = false);
  // The view-settings dialogs, over the main window of the command asking;
  // afterwards every section window applies them.
  void AttributesWindowSettingsDialog(const tsCommandContext& asking);
  void Preview_SettingsDialog(const tsCommandContext& asking);
  void TreeViewSettingsDialog(const tsCommandContext& asking);
  // The hamburger menu (app/ui/HamburgerMenu.cpp): shown on owner, the
  // main window that opened it; its entries appended to menu, bound
  // through handler. section is that window's selected section window
  // (null for none): the configuration submenus are its, and the entries
  // run on it.
  void PopupHamburgerMenu(wxWindow* owner, CZVWindowBase* section);
  void PopulateHamburgerMenuItems(wxMenu* menu, tcEvtHandlerTest* handler, CZVWindowBase* section);

  // Handler of Evt_CreateDoc and Evt_DeleteDoc.
  static void OnDocEvent(tcEvent* evt, void* owner, void* p1, void* p2);

 private:
  void OnCreateDoc(tcDocument* doc);
  void OnDeleteDoc(tcDocument* doc);
  void RemoveDocController(tcDocument* doc);
  void RemoveCheckoutController(tcDocument* doc);

  tcInterface* m_pInterface = nullptr;
  tcSubtreeStats m_SubtreeStats;
  tcParserAnalyzer m_ParserAnalyzer;
  CFrameWindowBase* m_pFrame = nullptr;
  tcDocumentManager* m_pDocManager = nullptr;
  bool m_bFlag = false;
  std::map<tcDocument*, tcDocController*> m_DocControllers;
  // The check-out controllers made for the documents (owned).
  std::map<tcDocument*, tcCheckoutController*> m_CheckoutControllers;
};

tcController* tController();
void tSetController(tcController* controller);
// Copies the names of the document's sections to the clipboard, one per
// line ending in CR LF; nothing without a document.
void tCopySectionNames(const tcDocument* doc);
// The controller's parser analyzer filter, or null (no controller, or none
// loaded).
tcFilterParser* tControllerParserAnalyzer();

// The application's part: creates the controller, initialises it, declares
// the preferences into store and publishes it (tController). Returns it.
tcController* tStartController(tcProperties* store);
// Clears the global pointer, then ControllerDone and delete. Null: nothing.
void tStopController(tcController* controller);

// The character helper's requested size for a main window of that width.
void tCharacterToolSize(int frameWidth, int& width, int& height);
