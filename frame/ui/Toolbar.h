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

#include "frame/ToolbarPlan.h"
#include "preview/ui/PreviewToolbarSlots.h"

class CHtmlProvider;
class tcEvent;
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
  explicit CZVMainToolbar(wxWindow* parent);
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

  std::vector<int> m_aImages;  // per tool of the table, 0 until loaded
  wxChoice* m_pChoice = nullptr;
  std::vector<tsSortByItem> m_aSortItems;  // termbases: the choice's items
  std::vector<int> m_aToolIds;  // the ids of the commands the tools run

  wxDECLARE_EVENT_TABLE();
};

class CZVHTMLToolbar : public CZVToolbar {
 public:
  typedef std::shared_ptr<std::function<void(const std::wstring& text, int forward)>> tSearchCallback;
  typedef std::shared_ptr<std::function<void()>> tCallback;

  CZVHTMLToolbar(wxWindow* parent, CHtmlProvider* view);
  // The same for a preview view that is a plain window: the formatting
  // shortcuts are installed on it.
  CZVHTMLToolbar(wxWindow* parent, wxWindow* viewWindow);
  ~CZVHTMLToolbar() override;

  void InitToolbar(int width, int height, const std::wstring& iconSizeKey) override;
  void UpdateEnabledStates() override;
  void OnShowTags(wxCommandEvent& e);

  // Whether the formatting and show-tags tools work now.
  static bool IsEditMode();
  wxSearchCtrl* GetSearchBox() const { return m_pSearch; }
  // The control id the toolbar gave the tool (the toolkit's own).
  int ToolId(tePreviewTool tool) const { return m_aToolIds[static_cast<int>(tool)].GetValue(); }
  // Runs the search callbacks with the search box's text at once.
  void SearchNow(int forward);

  std::vector<tSearchCallback> m_SearchCallbacks;
  std::vector<tCallback> m_BoldCallbacks;
  std::vector<tCallback> m_ItalicsCallbacks;
  std::vector<tCallback> m_UnderlineCallbacks;
  std::vector<tCallback> m_StrikethroughCallbacks;
  std::vector<tCallback> m_SuperscriptCallbacks;
  std::vector<tCallback> m_SubscriptCallbacks;
  std::vector<tCallback> m_ShowTagsCallbacks;

 private:
  void OnSearchText(wxCommandEvent& e);
  void OnSearchEnter(wxCommandEvent& e);
  void OnSearchTimer(wxTimerEvent& e);
  void OnFindNext(wxCommandEvent& e);
  void OnFindPrevious(wxCommandEvent& e);
  void OnFormat(wxCommandEvent& e);
  std::vector<tCallback>* FormatCallbacks(int id);
  // The id the tool with that descriptor id has here (the descriptor's own
  // for a tool that is not one of the preview's).
  int ControlIdOfPlanId(int planId) const;
  void AttachToView();
  void DetachFromView();
  void OnViewDestroyed(wxWindowDestroyEvent& e);

  CHtmlProvider* m_pView = nullptr;
  std::vector<int> m_aImages;
  bool m_bImagesLoaded = false;
  wxSearchCtrl* m_pSearch = nullptr;
  wxWindow* m_pViewWindow = nullptr;
  wxTimer m_SearchTimer;
  // One id a tool, by tePreviewTool; each given back with the toolbar.
  wxWindowIDRef m_aToolIds[kPreviewToolCount];

  wxDECLARE_EVENT_TABLE();
};

// A preview toolbar for a section's preview, sized from the main window's
// client area with the "PreviewToolbarIconSize" preference; its show-tags,
// search and styling buttons call the slots given (each may be empty). The section window owns it and destroys it
// before the view.
CZVHTMLToolbar* tCreatePreviewToolbar(wxWindow* parent, wxWindow* viewWindow, const tsPreviewToolbarSlots& slots);
