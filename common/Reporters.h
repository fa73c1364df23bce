#pragma once
// The reporters that logic hands to IO calls (fendcore/io/Reporter.h) when
// it has none of its own: the windows' one, and the choice between the one
// handed to a back-end and the windows' one.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fendcore/io/Reporter.h"

class tcIO;
class wxWindow;

// The windows' reporter of IO calls: messages go to tMessageBox (common/
// Services.h) with the severity's icon; the questions are the message
// service's dialogs (a Yes/No question with No as the default, an OK/Cancel
// question with the warning icon, log-on, password, form and choice), and
// while the program runs without user interaction (tAppUnattended) each is
// answered without asking, as the unattended reporter does (never with a
// password). A progress is a progress window (tcProgressDialog), which
// shows where a user watches, on the GUI thread; one of the busy-notice style
// (kBusyNoticeStyle) is the busy notice (tcBusyNoticeScope) with its message.
// A window's own reporter is one made with the window as its parent: its
// message boxes and its questions (Yes/No, OK/Cancel, log-on, password,
// form, choice) are shown over that window; the program's one names none.
class tcMessagesReporter : public tiReporter {
 public:
  explicit tcMessagesReporter(wxWindow* parent = nullptr) : m_pParent(parent) {}
  wxWindow* Parent() const { return m_pParent; }
  void Message(teReportSeverity severity, const std::wstring& text, const std::wstring& caption) override;
  bool Ask(const std::wstring& text, const std::wstring& caption, bool unattended) override;
  bool AskOkCancel(const std::wstring& text, const std::wstring& caption, bool unattended) override;
  bool AskLogon(const std::wstring& title, std::wstring& user, std::wstring& password) override;
  bool AskPassword(const std::wstring& prompt, const std::wstring& caption, std::wstring& password) override;
  bool AskForm(std::vector<tsReportField>& fields, const std::wstring& note, const std::wstring& title,
               const std::wstring& image) override;
  int AskChoice(const std::wstring& text, const std::wstring& caption,
                const std::vector<std::wstring>& choices) override;
  std::unique_ptr<tcProgress> StartProgress(const std::wstring& title, const std::wstring& message, int maximum,
                                            int style) override;
  // Problems are shown with the load or save report at the end of the call.

 private:
  wxWindow* m_pParent;
};
// The program's tcMessagesReporter, of no window: what belongs to no
// document and no window (a command run while no window owns a document,
// the help file that is missing, the server's log).
tiReporter& tMessagesReporter();
// The window a reporter asks its questions over: a window's own reporter's
// window, also as the questions' part of a joined reporter
// (tcJoinedReporter); null for any other reporter (the program's one, an
// unattended one). A dialog a call shows for its reporter's caller belongs
// to that window.
wxWindow* tReporterWindow(tiReportQuestions& questions);
// The reporter an IO call reports to: the one handed to io, else the
// windows' one (also for a null io).
tiReporter& tReporterOf(const tcIO* io);

// Warnings that the user's work was not saved, was refused or was taken over
// (an IO's "lost work" warnings), and the other warnings an IO's calls give
// while they may hold a transaction or the document's lock. Each is logged
// at once as a visible warning and reaches the user as a warning message
// through the IO's reporter (tReporterOf): at once, or, while a call that
// holds a transaction or the document's lock has a tcHold open, when the
// outermost hold ends, so that no message waits for the user with a lock
// held; a warning given again before then is told once. An unattended
// reporter logs the message and keeps it for the caller.
class tcLostWorkWarnings {
 public:
  explicit tcLostWorkWarnings(const tcIO* io) : m_pIO(io) {}
  tcLostWorkWarnings(const tcLostWorkWarnings&) = delete;
  tcLostWorkWarnings& operator=(const tcLostWorkWarnings&) = delete;
  void Warn(const std::wstring& text);
  // The messages still held (those of the holds open now).
  size_t NumHeld() const;

  // Holds the warnings of its scope; the outermost one passes them on.
  class tcHold {
   public:
    explicit tcHold(tcLostWorkWarnings& owner);
    ~tcHold();
    tcHold(const tcHold&) = delete;
    tcHold& operator=(const tcHold&) = delete;

   private:
    tcLostWorkWarnings& m_Owner;
  };
  // While one lives, the warnings given are the window's user's: they go
  // to the program's messages once the call is over (after the event the
  // call runs in, where an application runs), not to the call's reporter,
  // held as the others are. A call run for someone
  // else (a document server's client's save) that finds what concerns the
  // window's own work (its changes taken over elsewhere) tells it so.
  class tcForWindowsUser {
   public:
    explicit tcForWindowsUser(tcLostWorkWarnings& owner);
    ~tcForWindowsUser();
    tcForWindowsUser(const tcForWindowsUser&) = delete;
    tcForWindowsUser& operator=(const tcForWindowsUser&) = delete;

   private:
    tcLostWorkWarnings& m_Owner;
  };

 private:
  void Deliver();
  const tcIO* m_pIO;
  mutable std::mutex m_Lock;
  int m_nHolds = 0;
  int m_nForWindowsUser = 0;
  std::vector<std::wstring> m_aHeld;
  std::vector<std::wstring> m_aForWindowsUser;
};
