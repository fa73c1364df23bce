/*
 * Looks after a window, the event handler pushed onto it and a map of named controls. SetWindow
 * releases the previous pair before taking a new one, and CleanupGenericPanel leaves the control
 * map alone, which lasts until the destructor.
 */
#include "common/ui/GenericPanel.h"

#include "fendcore/log/Debug.h"
#include "fendcore/misc/UIControlMap.h"

CGenericPanel::CGenericPanel(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER) {}

CGenericPanel::~CGenericPanel() {
  tcDebugInfo scope("CGenericPanel::~CGenericPanel");
  CleanupGenericPanel();
  delete m_pControlMap;
  m_pControlMap = nullptr;
  m_IDs.clear();
}

void CGenericPanel::SetWindow(wxWindow* window, wxEvtHandler* handler) {
  CleanupGenericPanel();
  m_pWindow = window;
  m_pHandler = handler;
  if (m_pWindow && m_pHandler) {
    m_pWindow->PushEventHandler(m_pHandler);
    m_bHandlerPushed = true;
  } else {
    // The handler is owned even when there is no window to push it onto, so it is deleted here.
    delete m_pHandler;
    m_pHandler = nullptr;
  }
}

tcUIControlMap* CGenericPanel::GetControlMap() {
  if (!m_pControlMap) m_pControlMap = new tcUIControlMap;
  return m_pControlMap;
}

void CGenericPanel::CleanupGenericPanel() {
  tcDebugInfo scope("CGenericPanel::CleanupGenericPanel");
  if (m_pWindow) {
    if (m_bHandlerPushed && m_pHandler) {
      // The handler must come off before Destroy(), because wxWidgets asserts when a window dies
      // with handlers still pushed.
      m_pWindow->RemoveEventHandler(m_pHandler);
      delete m_pHandler;
    }
    m_pHandler = nullptr;
    m_bHandlerPushed = false;
    m_pWindow->Destroy();
    m_pWindow = nullptr;
  }
  m_bHandlerPushed = false;
}

CMinibar::CMinibar(wxWindow* parent, wxWindowID id) : CGenericPanel(parent, id) {}

CMinibar::~CMinibar() {
  tcDebugInfo scope("CMinibar::~CMinibar");
  CleanupMinibar();
}

void CMinibar::SetConfigButton(wxWindow* button, int id) {
  m_pButton = button;
  GetControlMap()->AddControl(L"button_miniconfig", button, id);
}

void CMinibar::CleanupMinibar() {
  tcDebugInfo scope("CMinibar::CleanupMinibar");
  // Tests the member directly, since GetControlMap() would create a map just to empty it. The
  // button leaves the map before the window is destroyed.
  if (m_pControlMap) {
    m_pControlMap->RemoveWindow(m_pButton);
    m_pControlMap->RemoveControl(L"button_miniconfig");
  }
  CleanupGenericPanel();
  m_pButton = nullptr;
}
