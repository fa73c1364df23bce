/*
 * Sorts wxWidgets events into activity kinds, records each one the filter receives and offers key
 * presses to the script shortcuts. A shortcut runs on the section selected in the frame around the
 * window that got the key. Separately, the idle pass works through buffered server calls.
 */
#include "app/ui/ControllerCommandsUI.h"

#include <wx/eventfilter.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include "app/ControllerCommands.h"
#include "app/DocController.h"
#include "app/IdleWork.h"
#include "app/ui/BrowserWindow.h"
#include "app/ui/HamburgerMenu.h"
#include "common/DocumentHelpers.h"
#include "fendcore/app/Progress.h"

int tUiEventKindOf(wxEventType type) {
  if (type == wxEVT_SET_FOCUS) return tUiEventSetFocus;
  if (type == wxEVT_KILL_FOCUS) return tUiEventKillFocus;
  if (type == wxEVT_KEY_DOWN) return tUiEventKeyDown;
  if (type == wxEVT_MOTION) return tUiEventMotion;
  if (type == wxEVT_LEFT_DOWN) return tUiEventLeftDown;
  if (type == wxEVT_RIGHT_DOWN) return tUiEventRightDown;
  if (type == wxEVT_MIDDLE_DOWN) return tUiEventMiddleDown;
  if (type == wxEVT_KEY_UP) return tUiEventKeyUp;
  if (type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_UP || type == wxEVT_MIDDLE_UP) return tUiEventButtonUp;
  if (type == wxEVT_MOUSEWHEEL) return tUiEventWheel;
  return tUiEventOther;
}

CZVWindowBase* tSelectedSectionWindowAround(wxWindow* window) {
  // A dialog's parent is the window that opened it.
  for (wxWindow* w = window; w; w = w->GetParent())
    if (CFrameWindowBase* frame = dynamic_cast<CFrameWindowBase*>(w)) return frame->GetSelectedSectionWindowBase();
  return nullptr;
}

int tFilterAppEvent(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  // Stands before the key test so that mouse, focus and other events are recorded too.
  tNoteUserActivity(static_cast<teUiEventKind>(tUiEventKindOf(type)));
  if (type != wxEVT_KEY_DOWN) return wxEventFilter::Event_Skip;
  const wxKeyEvent& key = static_cast<const wxKeyEvent&>(event);
  // An event object that is null or no window casts to null, and the shortcut then gets no
  // section.
  CZVWindowBase* section = tSelectedSectionWindowAround(dynamic_cast<wxWindow*>(key.GetEventObject()));
  if (tRunScriptShortcut(key.GetKeyCode(), key.ControlDown(), key.AltDown(), key.ShiftDown(), section))
    return wxEventFilter::Event_Processed;
  return wxEventFilter::Event_Skip;
}

void tAppIdlePass(wxIdleEvent& event) {
  if (!tIdlePass(tServerCallBuffer())) return;
  // Without this pause the repeated idle events would keep a processor core busy while calls wait.
  wxMilliSleep(1);
  event.RequestMore(true);
}
