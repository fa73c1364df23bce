#pragma once
// Progress reporting. tcProgress is what long operations report to;
// ShouldUpdate() throttles how often they bother; tcProgressPart is a step's
// progress inside a whole's. tcProgressDialog adds the
// dialog: headless it never shows anything; the composition root installs
// the window maker (tiProgressWindows) that puts a real dialog up.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "fendcore/app/Service.h"

// The style word of a progress shown as a busy notice: a short note that
// something runs, without a bar, times or Cancel (the windows' reporter;
// elsewhere it is a progress like any other).
constexpr int kBusyNoticeStyle = -1;

class tcProgress {
 public:
  tcProgress() = default;
  virtual ~tcProgress();
  tcProgress(const tcProgress&) = delete;
  tcProgress& operator=(const tcProgress&) = delete;

  // Starts a new run: keeps the texts and maximum, clears the cancel mark.
  virtual bool Init(const std::wstring& title, const std::wstring& message, int maximum,
                    int style);
  // Reports a position (and a message; empty keeps the last one). False once
  // the operation was cancelled.
  virtual bool Update(int position, const std::wstring& message = std::wstring());
  // Activity without a position (an empty message keeps the last one).
  // False once the operation was cancelled.
  virtual bool Pulse(const std::wstring& message = std::wstring());
  // Whether a window shows it, where a user can cancel it. None here.
  virtual bool HasWindow() const { return false; }

  // True when enough time passed since it last said true (the first call
  // says true), so that a loop updates its display a few times a second.
  bool ShouldUpdate();
  void SetUpdateInterval(uint32_t milliseconds) { m_nIntervalMs = milliseconds; }
  static constexpr uint32_t kDefaultUpdateIntervalMs = 100;

  // Cancels the operation: every later Update returns false.
  void Cancel() { m_bCancelled.store(true); }
  bool IsCancelled() const { return m_bCancelled.load(); }

  int GetPosition() const { return m_nPosition; }
  int GetMaximum() const { return m_nMaximum; }
  int GetStyle() const { return m_nStyle; }
  const std::wstring& GetTitle() const { return m_sTitle; }
  const std::wstring& GetMessage() const { return m_sMessage; }

 protected:
  std::wstring m_sTitle;
  std::wstring m_sMessage;
  int m_nPosition = 0;
  int m_nMaximum = 0;
  int m_nStyle = 0;

 private:
  std::atomic<bool> m_bCancelled{false};
  uint32_t m_nIntervalMs = kDefaultUpdateIntervalMs;
  bool m_bUpdatedOnce = false;
  std::chrono::steady_clock::time_point m_lastUpdate;
};

// A step's progress inside a whole's: its positions from 0 to its maximum
// move the whole over `share` of the whole's positions from `from`, so a
// call made of steps shows one bar that moves from the first step to the
// last. Its messages are the whole's, its Update and Pulse say false once
// the whole's do, and a user can cancel it where the whole has a window.
// Init sets the part's maximum and hands its message to the whole; the
// whole keeps its title and window.
class tcProgressPart : public tcProgress {
 public:
  tcProgressPart(tcProgress& whole, int from, int share) : m_Whole(whole), m_nFrom(from), m_nShare(share) {}
  bool Init(const std::wstring& title, const std::wstring& message, int maximum, int style) override;
  bool Update(int position, const std::wstring& message = std::wstring()) override;
  bool Pulse(const std::wstring& message = std::wstring()) override;
  bool HasWindow() const override { return m_Whole.HasWindow(); }
  // The whole's position that a position of this part stands for (the
  // part's start while it has no maximum).
  int WholePosition(int position) const;

 private:
  bool Passed(bool whole);
  tcProgress& m_Whole;
  const int m_nFrom;
  const int m_nShare;
};

// The window behind a progress dialog, made by the GUI.
class tcProgressWindow {
 public:
  virtual ~tcProgressWindow();  // closes the window
  // style is a progress-dialog style word, passed through as given.
  virtual void Show(const std::wstring& title, const std::wstring& message, int maximum,
                    int style) = 0;
  // False when the user has cancelled.
  virtual bool Update(int position, const std::wstring& message) = 0;
  // Shows activity without a position (the elapsed time goes on); an empty
  // message keeps the last one. False when the user has cancelled.
  virtual bool Pulse(const std::wstring& message) { return Update(0, message); }
};

// Makes the window of a progress dialog. The body here is the answer
// without windows: none.
class tiProgressWindows : public tiService {
 public:
  static constexpr const char* kServiceName = "progress_windows";
  const char* ImplementationName() const override { return "unattended"; }
  // A new window (owned by the caller), or null for none.
  virtual tcProgressWindow* Make() { return nullptr; }
};

class tcProgressDialog : public tcProgress {
 public:
  tcProgressDialog();
  ~tcProgressDialog() override;  // closes the window, if one is up

  // Puts a window up when the program has a window factory and user
  // interaction is allowed, and only on the GUI thread.
  bool Init(const std::wstring& title, const std::wstring& message, int maximum,
            int style) override;
  // False once cancelled (by the user in the window, or by Cancel()). The
  // window is updated on the GUI thread only.
  bool Update(int position, const std::wstring& message = std::wstring()) override;
  // Activity without a position: the window's elapsed time counts on.
  bool Pulse(const std::wstring& message = std::wstring()) override;

  bool HasWindow() const override { return m_pWindow != nullptr; }

 private:
  std::unique_ptr<tcProgressWindow> m_pWindow;
};
