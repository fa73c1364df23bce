/*
 * Decides which input events count as activity, runs scripts bound to keys, and works off queued
 * server calls one at a time. For a key press, tRunScriptShortcut takes the script from
 * tMatchScriptShortcut and lends it the selected entry and node through two globals, which are set
 * just before the run and cleared after it.
 */
#include "app/IdleWork.h"

#include <memory>


#include "app/ControllerCommands.h"
#include "app/KeyboardShortcuts.h"
#include "app/Options.h"
#include "app/SectionWindowOps.h"
#include "app/ZVWindowList.h"
#include "common/CommandRegistry.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/model/Node.h"
#include "fendcore/script/Lua.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"

const wchar_t* const kScriptShortcutPrefix = L"$LUA$:";

bool tIsUserActivityEvent(teUiEventKind kind) {
  switch (kind) {
    case tUiEventSetFocus:
    case tUiEventKillFocus:
    case tUiEventKeyDown:
    case tUiEventMotion:
    case tUiEventLeftDown:
    case tUiEventRightDown:
    case tUiEventMiddleDown:
      return true;
    default:
      return false;
  }
}

bool tNoteUserActivity(teUiEventKind kind) {
  if (!tIsUserActivityEvent(kind)) return false;
  if (tcPlovAppContext* app = tApp()) app->SetLastActivity();
  return true;
}

bool tMatchScriptShortcut(const std::vector<KeyboardShortcut>& shortcuts, int keyCode, bool ctrl, bool alt,
                          bool shift, std::wstring& script) {
  script.clear();
  const std::wstring prefix = kScriptShortcutPrefix;
  for (const KeyboardShortcut& k : shortcuts) {
    if (k.nKeyCode != keyCode || k.bCtrl != ctrl || k.bAlt != alt || k.bShift != shift) continue;
    if (k.sText.compare(0, prefix.size(), prefix) != 0) continue;
    // The prefix itself ends in the first colon, so later ones stay in the script: "$LUA$:a:b"
    // gives "a:b".
    script = k.sText.substr(k.sText.find(L':') + 1);
    tcLog::LogStr("$LUA$ Script");
    return true;
  }
  return false;
}

bool tRunScriptShortcut(int keyCode, bool ctrl, bool alt, bool shift, CZVWindowBase* section) {
  tcDebugInfo scope("AppFE");
  std::wstring script;
  if (!tMatchScriptShortcut(tInterfaceOptions().m_aShortcuts, keyCode, ctrl, alt, shift, script)) return false;
  // The key press is consumed although nothing runs, and the globals are left untouched.
  if (script.empty()) return true;
  gCurrentNode = nullptr;
  gCurrentEntry = nullptr;
  tcSectionWindowOps* w = tSectionOps(section);
  if (w) {
    gCurrentEntry = w->GetSelectedEntry();
    tcNode* node = w->GetSelectedNode();
    // With no node selected, the selected entry takes its place; both stay null without a section
    // window.
    gCurrentNode = node ? node : gCurrentEntry;
  }
  {
    // The script works on the document of the window it was keyed in, and
    // runs for that window.
    std::unique_ptr<tcScriptDocumentScope> document(w && w->GetDocument() ? new tcScriptDocumentScope(w->GetDocument()) : nullptr);
    // The cast gives null for a null section or a window that is no command target.
    const tcScriptWindowScope window(dynamic_cast<tiCommandTarget*>(section));
    tcDebugInfo lua("LuaKey");
    std::wstring error;
    tLuaExecuteScriptFromString(script, error, "main", 0);
  }
  gCurrentNode = nullptr;
  gCurrentEntry = nullptr;
  return true;
}

bool tIdlePass(tcServerCallBuffer& buffer) {
  tcDebugInfo scope("i");
  buffer.RunOne();
  return buffer.HasPending();
}
