#pragma once
// The program's toolbars: the base CZVToolbar (icon size, image folder, a
// pushed handler for tools bound to interfaces or callbacks), the main
// window's toolbar CZVMainToolbar with its sort-by choice, and the preview
// formatting toolbar CZVHTMLToolbar above each section's preview.
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/windowid.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/CommandRegistry.h"
#include "frame/ToolbarPlan.h"

class CHtmlProvider;
class tcDocument;
class tcEvent;
class tiCommandTarget;
class tcEvtHandlerTest;
class wxChoice;
class wxSearchCtrl;


class CZVToolbar : public wxToolBar {
 public:
  explicit CZVToolbar(wxWindow* parent);
  ~CZVToolbar() override;

  // Icon size from the container size, the scale factor and the preference
  // "/UserInterface" key; the image folder; the pushed handler.
  virtual void InitToolbar(int width, int height, const std::wstring& iconSizeKey);
  virtual void UpdateEnabledStates() {}
  virtual void PrepareTools() {}
  virtual void AddItem(int first, int second, const std::string& text1, const std::string& text2,
                       const std::wstring& image);
  virtual void AddSeparatorItem();
  virtual void OnEvent(tcEvent* evt, void* p1, void* p2);

  int GetIconSize() const { return m_nIconSize; }
  const std::wstring& GetImageFolder() const { return m_sImageFolder; }
  tcEvtHandlerTest* GetCommandHandler() const { return m_pEvtHandler; }

  struct tsItem {
    int first = 0, second = 0;
    std::string text1, text2;
    std::wstring image;
    int imageIndex = 0;
  };
  const std::vector<tsItem>& GetItems() const { return m_aItems; }

 protected:
  // The bitmap of a tool: the image of that number, or a drawn stand-in
  // with the label's first letter when the file could not be loaded.
  wxBitmap ToolBitmap(int imageIndex, const std::wstring& label, const std::wstring& image = L"") const;

  tcEvtHandlerTest* m_pEvtHandler = nullptr;
  std::wstring m_sImageFolder;
  std::vector<tsItem> m_aItems;
  int m_nIconSize = 16;
};

class CZVMainToolbar : public CZVToolbar {
 public:
  // document and state: the document the main window that owns it shows
  // and that window's command state, asked each time the toolbar builds
  // its choice, greys its tools or takes a choice.
  CZVMainToolbar(wxWindow* parent, std::function<tcDocument*()> document, std::function<tsCommandState()> state);
  ~CZVMainToolbar() override;

  void InitToolbar(int width, int height, const std::wstring& iconSizeKey) override;
  void UpdateEnabledStates() override;
  void OnEvent(tcEvent* evt, void* p1, void* p2) override;
  virtual void OnIndexBy(wxCommandEvent& e);

  // The sort-by choice (id 1), or null for documents without one.
  wxChoice* GetSortChoice() const { return m_pChoice; }

 private:
  static void OnCoreEvent(tcEvent* evt, void* owner, void* p1, void* p2);
  void OnPopupTool(wxCommandEvent& e);
  void BuildSortChoice();

  std::function<tcDocument*()> m_fnDocument;
  std::function<tsCommandState()> m_fnState;
  std::vector<int> m_aImages;  // per tool of the table, 0 until loaded
  wxChoice* m_pChoice = nullptr;
  std::vector<tsSortByItem> m_aSortItems;  // termbases: the choice's items
  std::vector<int> m_aToolIds;  // the ids of the commands the tools run

  wxDECLARE_EVENT_TABLE();
};

// The preview's formatting and search toolbar: each tool runs its command
// (a preview command of the section windows, tPreviewToolbarTools) through
// the registry on the window the preview is part of, the find tools with
// the search box's text; each is enabled as its command's rule says.
class CZVHTMLToolbar : public CZVToolbar {
 public:
  // target: what the commands run on (the preview's document window; null:
  // the host's).
  CZVHTMLToolbar(wxWindow* parent, tiCommandTarget* target);
  ~CZVHTMLToolbar() override;

  void InitToolbar(int width, int height, const std::wstring& iconSizeKey) override;
  // Each tool enabled where its command may run on the target now, the
  // check tool checked as its command is.
  void UpdateEnabledStates() override;

  wxSearchCtrl* GetSearchBox() const { return m_pSearch; }
  // The id of the tool that runs the command (the command's), 0 for none.
  int ToolIdOf(const std::string& command) const;
  // Runs the tool's command on the target as the user's choice: a command
  // that takes arguments with the search box's text.
  void RunTool(const std::string& command);

 private:
  void OnTool(wxCommandEvent& e);
  void OnToolUpdate(wxUpdateUIEvent& e);
  void OnSearchText(wxCommandEvent& e);
  void OnSearchEnter(wxCommandEvent& e);
  void OnSearchTimer(wxTimerEvent& e);
  // The command of the tool's id ("" for none).
  std::string CommandOfTool(int id) const;

  tiCommandTarget* m_pTarget = nullptr;
  std::vector<int> m_aImages;
  bool m_bImagesLoaded = false;
  wxSearchCtrl* m_pSearch = nullptr;
  wxTimer m_SearchTimer;
  // The tools' commands by their ids.
  std::vector<std::pair<int, std::string>> m_aTools;

  wxDECLARE_EVENT_TABLE();
};

// A preview toolbar for a section's preview, sized from the main window's
// client area with the "PreviewToolbarIconSize" preference; its tools run
// their commands on target. The section window owns it.
CZVHTMLToolbar* tCreatePreviewToolbar(wxWindow* parent, tiCommandTarget* target);
