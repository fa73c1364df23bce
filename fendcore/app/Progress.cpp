#include "fendcore/app/Progress.h"

#include "fendcore/app/AppContext.h"
#include "fendcore/base/Threads.h"

tcProgress::~tcProgress() = default;

bool tcProgress::Init(const std::wstring& title, const std::wstring& message, int maximum,
                      int style) {
  m_sTitle = title;
  m_sMessage = message;
  m_nMaximum = maximum;
  m_nStyle = style;
  m_nPosition = 0;
  m_bUpdatedOnce = false;
  m_bCancelled.store(false);
  return true;
}

bool tcProgress::Update(int position, const std::wstring& message) {
  m_nPosition = position;
  if (!message.empty())
    m_sMessage = message;
  return !IsCancelled();
}

bool tcProgress::Pulse(const std::wstring& message) {
  if (!message.empty()) m_sMessage = message;
  return !IsCancelled();
}

bool tcProgress::ShouldUpdate() {
  const auto now = std::chrono::steady_clock::now();
  if (m_bUpdatedOnce && now - m_lastUpdate < std::chrono::milliseconds(m_nIntervalMs))
    return false;
  m_bUpdatedOnce = true;
  m_lastUpdate = now;
  return true;
}

tcProgressWindow::~tcProgressWindow() = default;

tcProgressDialog::tcProgressDialog() = default;

tcProgressDialog::~tcProgressDialog() = default;

bool tcProgressDialog::Init(const std::wstring& title, const std::wstring& message, int maximum,
                            int style) {
  m_pWindow.reset();
  tcProgress::Init(title, message, maximum, style);
  if (!tApp()->GetNoUserInteraction() && tcThreads::IsMainThread()) {
    m_pWindow.reset(tService<tiProgressWindows>().Make());
    if (m_pWindow)
      m_pWindow->Show(title, message, maximum, style);
  }
  return true;
}

bool tcProgressDialog::Update(int position, const std::wstring& message) {
  tcProgress::Update(position, message);
  if (m_pWindow && !IsCancelled() && tcThreads::IsMainThread() &&
      !m_pWindow->Update(position, m_sMessage))
    Cancel();
  return !IsCancelled();
}

bool tcProgressDialog::Pulse(const std::wstring& message) {
  if (!message.empty()) m_sMessage = message;
  if (m_pWindow && !IsCancelled() && tcThreads::IsMainThread() && !m_pWindow->Pulse(message)) Cancel();
  return !IsCancelled();
}
