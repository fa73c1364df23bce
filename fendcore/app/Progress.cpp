/*
 * Keeps the state of a running operation and passes it on to whoever displays it. The base class
 * only records position, text and the cancel mark; a part converts its positions and forwards them
 * to its whole, and a dialog forwards to a window. A refusal from the whole or the window becomes
 * the reporter's own cancel mark, which stays until the next Init.
 */
#include "fendcore/app/Progress.h"

#include <algorithm>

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
  // Makes the first ShouldUpdate() of the new run say true, however recently the previous run
  // updated.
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

int tcProgressPart::WholePosition(int position) const {
  // Without a maximum nothing tells how far the part is.
  if (m_nMaximum <= 0) return m_nFrom;
  const int within = std::clamp(position, 0, m_nMaximum);
  // With from 20, share 30 and maximum 200, position 50 gives 20 + 7.5 cut to 7, so 27. The
  // product is taken in double because share times position could overflow an int.
  return m_nFrom + static_cast<int>(static_cast<double>(m_nShare) * within / m_nMaximum);
}

bool tcProgressPart::Passed(bool whole) {
  // Cancelling passes from the whole to the part only; a part cancelled by itself leaves the
  // whole's mark alone.
  if (!whole) Cancel();
  return !IsCancelled();
}

bool tcProgressPart::Init(const std::wstring& title, const std::wstring& message, int maximum, int style) {
  tcProgress::Init(title, message, maximum, style);
  // With no new text and the whole already at the part's start there is nothing to change, so the
  // whole is not called.
  if (message.empty() && m_Whole.GetPosition() == m_nFrom) return !IsCancelled();
  return Passed(m_Whole.Update(m_nFrom, message));
}

bool tcProgressPart::Update(int position, const std::wstring& message) {
  tcProgress::Update(position, message);
  return Passed(m_Whole.Update(WholePosition(position), message));
}

bool tcProgressPart::Pulse(const std::wstring& message) {
  tcProgress::Pulse(message);
  return Passed(m_Whole.Pulse(message));
}

tcProgressWindow::~tcProgressWindow() = default;

tcProgressDialog::tcProgressDialog() = default;

tcProgressDialog::~tcProgressDialog() = default;

bool tcProgressDialog::Init(const std::wstring& title, const std::wstring& message, int maximum,
                            int style) {
  // Closes the window of an earlier run first; without this it would stay up when the new run may
  // not show one.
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
  // The window gets the stored message, so an empty one repeats the last text. Once cancelled, or
  // off the main thread, the window is not called.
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
