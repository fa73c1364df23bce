#pragma once
// The panels that carry a document window's small toolbars. A generic panel
// holds one window with an event handler pushed onto it, a map of its
// controls by name and the set of its own ids; a mini toolbar adds the mini
// configuration button ("button_miniconfig" in the control map).
#include <wx/panel.h>

#include <set>

class tcUIControlMap;

class CGenericPanel : public wxPanel {
 public:
  CGenericPanel(wxWindow* parent, wxWindowID id = wxID_ANY);
  ~CGenericPanel() override;

  // Places window in the panel and pushes handler (owned from now on) onto it.
  void SetWindow(wxWindow* window, wxEvtHandler* handler);
  wxWindow* GetWindow() const { return m_pWindow; }
  tcUIControlMap* GetControlMap();
  std::set<int>& GetIDs() { return m_IDs; }
  bool HasHandler() const { return m_bHandlerPushed; }

  // Pops and deletes the handler, destroys the window and forgets both.
  // Running it twice is harmless.
  void CleanupGenericPanel();

 protected:
  wxWindow* m_pWindow = nullptr;
  wxEvtHandler* m_pHandler = nullptr;
  bool m_bHandlerPushed = false;
  tcUIControlMap* m_pControlMap = nullptr;
  std::set<int> m_IDs;
};

class CMinibar : public CGenericPanel {
 public:
  CMinibar(wxWindow* parent, wxWindowID id = wxID_ANY);
  ~CMinibar() override;
  // Registers the mini configuration button.
  void SetConfigButton(wxWindow* button, int id);
  wxWindow* GetConfigButton() const { return m_pButton; }
  // Takes the button out of the control map, then cleans up the panel.
  void CleanupMinibar();

 private:
  wxWindow* m_pButton = nullptr;
};
