#pragma once
// The application's message prompt. On the GUI thread only. Without user
// interaction nothing is shown: the message goes to the log as a visible
// warning "MSG:" + a kind prefix + the text.
#include <string>

class wxWindow;

// Icon styles.
enum {
  tMB_ICON_WARNING = 0x100,
  tMB_ICON_ERROR = 0x200,
  tMB_ICON_QUESTION = 0x400,
  tMB_ICON_INFORMATION = 0x800,
  tMB_ICON_MASK = 0xF00,
};

// The icon part of a style: other bits (wxOK and the like) change nothing,
// so 0x804 is the information icon.
int tMessageBoxIconValue(int style);
// "WARNING:", "ERROR:", "QUESTION:" or "INFO:" for those four icon values,
// "" for any other.
const wchar_t* tMessageBoxPrefix(int style);
// The log line without user interaction: "MSG:" + prefix + message.
std::wstring tMessageBoxLogLine(const std::wstring& message, int style);

// Shows the dialog (the window layer sets it); null: messages are only logged.
typedef void (*tPROC_SHOWMESSAGEBOX)(const std::wstring& message, const std::wstring& caption, int style,
                                     wxWindow* parent);
void tSetMessageBoxShower(tPROC_SHOWMESSAGEBOX shower);

// An empty caption stands for the localised "APPLICATION_NAME".
void tMessageBox(const std::wstring& message, const std::wstring& caption = std::wstring(), int style = 0,
                 wxWindow* parent = nullptr);
