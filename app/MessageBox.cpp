/*
 * Passes messages to the dialog function set by the window layer, or writes them to the log when
 * there is none or user interaction is off.
 */
#include "app/MessageBox.h"

#include "fendcore/app/AppContext.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/work/Threads.h"

namespace {
tPROC_SHOWMESSAGEBOX g_pfnShowMessageBox = nullptr;
}

// Negative styles count as no icon; masked directly, -1 would give 0xF00.
int tMessageBoxIconValue(int style) { return style > 0 ? (style & tMB_ICON_MASK) : 0; }

const wchar_t* tMessageBoxPrefix(int style) {
  // Compares whole values, so two icon bits together, such as 0x300, get no prefix.
  switch (tMessageBoxIconValue(style)) {
    case tMB_ICON_WARNING: return L"WARNING:";
    case tMB_ICON_ERROR: return L"ERROR:";
    case tMB_ICON_QUESTION: return L"QUESTION:";
    case tMB_ICON_INFORMATION: return L"INFO:";
    default: return L"";
  }
}

std::wstring tMessageBoxLogLine(const std::wstring& message, int style) {
  return std::wstring(L"MSG:") + tMessageBoxPrefix(style) + message;
}

void tSetMessageBoxShower(tPROC_SHOWMESSAGEBOX shower) { g_pfnShowMessageBox = shower; }

void tMessageBox(const std::wstring& message, const std::wstring& caption, int style, wxWindow* parent) {
  tcDebugInfo scope("tMessageBox");
  // A call from another thread ends here, without a dialog or a log line.
  if (!tcThreads::IsMainThread()) return;
  if (tApp()->GetNoUserInteraction() || !g_pfnShowMessageBox) {
    kwLogVisibleWarning(L"%ls", tMessageBoxLogLine(message, style).c_str());
    return;
  }
  g_pfnShowMessageBox(message, caption.empty() ? g_LocEngine.FindTranslation("APPLICATION_NAME") : caption, style,
                      parent);
}
