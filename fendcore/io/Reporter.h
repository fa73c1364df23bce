#pragma once
// tiReporter: how an IO call (an import, an export, a save or load, a
// database or document-server call) tells whoever runs it what happens, and
// asks what it cannot decide alone. The caller hands one in (tcIO::SetReporter,
// or a parameter of a call that is not made on an IO); each question carries
// the answer to give when nobody can be asked.
//
// The windows' reporter shows message boxes (common/Services.h,
// tcMessagesReporter); scripts, the document server and other runs without
// a user hand in a tcUnattendedReporter, which logs and answers every
// question with its unattended answer, with or without the program-wide
// no-user-interaction flag.
//
// Secrets: a password a question receives is never logged, kept or shown
// by a reporter; nobody to ask means no log-on, never a made-up password.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fendcore/app/Progress.h"

// The kind of a question, as a reporter keeps it.
enum class teReportQuestion {
  YesNo,
  OkCancel,
  Logon,
  Password,
  Form,
  Choice,
};

// A text field of a form question: its label, the value it starts with,
// which receives the answer, and whether it is typed hidden.
struct tsReportField {
  std::wstring label;
  std::wstring value;
  bool password = false;
};

enum class teReportSeverity {
  Plain,  // a note without an icon
  Info,
  Warning,
  Error,
};

class tiReporter {
 public:
  virtual ~tiReporter();
  // A message; an empty caption stands for the program's name.
  virtual void Message(teReportSeverity severity, const std::wstring& text,
                       const std::wstring& caption = std::wstring()) = 0;

  // The questions. Each carries its answer for when nobody can be asked, and
  // the bodies here give that answer without asking anyone and log the
  // question with it (Unasked): a reporter that asks a user overrides them.
  //
  // A Yes/No question (No being the default); true for Yes. `unattended` is
  // the answer when nobody can be asked.
  virtual bool Ask(const std::wstring& text, const std::wstring& caption, bool unattended);
  // An OK/Cancel question; true for OK. `unattended` is the answer when
  // nobody can be asked.
  virtual bool AskOkCancel(const std::wstring& text, const std::wstring& caption, bool unattended);
  // A user name (shown as given in user) and a password, typed hidden, to
  // log on with. False when cancelled; nobody to ask: false (no log-on, the
  // password left empty). The caller wipes the password.
  virtual bool AskLogon(const std::wstring& title, std::wstring& user, std::wstring& password);
  // A password, typed hidden, into password. False when cancelled; nobody
  // to ask: false.
  virtual bool AskPassword(const std::wstring& prompt, const std::wstring& caption, std::wstring& password);
  // A form of text fields under a note (with the picture at image beside it
  // when that file exists); each field's value receives its answer. False
  // when cancelled; nobody to ask: false.
  virtual bool AskForm(std::vector<tsReportField>& fields, const std::wstring& note, const std::wstring& title,
                       const std::wstring& image);
  // One of the choices: its index, or -1 when cancelled; nobody to ask: -1.
  virtual int AskChoice(const std::wstring& text, const std::wstring& caption,
                        const std::vector<std::wstring>& choices);

  // How far the call is: percent from 0 to 100 (-1: not known) and a status
  // text. Nothing by default.
  virtual void Progress(int percent, const std::wstring& status);
  // Whether whoever runs the call asked it to stop. False by default.
  virtual bool IsCancelled() const;
  // The progress of a long part of the call: its title, first message and
  // maximum position (0: none known), and the style word of a progress
  // window (fendcore/app/Progress.h), passed through. It lasts until the
  // caller drops it; its Update and Pulse say false once the call is to
  // stop. The windows' reporter shows it as a progress window where a user
  // watches (common/Reporters.h). The body here sends its positions to
  // Progress, as a percent of the maximum, with its message (trailing blanks
  // left out), and stops when IsCancelled says so.
  virtual std::unique_ptr<tcProgress> StartProgress(const std::wstring& title, const std::wstring& message,
                                                    int maximum, int style);
  // A problem of a load or save, kept for the report at its end (the IO's
  // load and save error lists hold it too, in the same words). Nothing by
  // default: the caller shows the list when the call is over.
  virtual void Problem(teReportSeverity severity, const std::wstring& text);

 protected:
  // A question answered without asking anyone: logged as a visible warning
  // "MSG:QUESTION:" + text + " => " + the answer's word (Yes, No, OK or
  // Cancel). A reporter that keeps what it reported keeps it here too.
  virtual void Unasked(teReportQuestion kind, const std::wstring& text, bool answer, const wchar_t* answerWord);
};

// "MSG:" + "INFO:", "WARNING:" or "ERROR:" (nothing for a plain note) +
// text: the log line of a message nobody sees.
std::wstring tReportLogLine(teReportSeverity severity, const std::wstring& text);

// The reporter of runs without a user. Every message is logged as a
// visible warning (tReportLogLine); every question as "MSG:QUESTION:" +
// text + " => Yes" (or " => No") and answered with its unattended answer;
// every problem is kept (and logged) for the caller's report.
// It keeps what it reported, and the last progress, for the caller to read,
// and can be cancelled from another thread. Safe to call from any thread.
class tcUnattendedReporter : public tiReporter {
 public:
  struct tsReport {
    teReportSeverity severity = teReportSeverity::Plain;
    std::wstring text;
    bool question = false;
    bool answer = false;  // the answer given to a question
    bool problem = false;  // a load or save problem
    teReportQuestion kind = teReportQuestion::YesNo;  // of a question
  };

  void Message(teReportSeverity severity, const std::wstring& text, const std::wstring& caption) override;
  void Progress(int percent, const std::wstring& status) override;
  bool IsCancelled() const override;
  void Problem(teReportSeverity severity, const std::wstring& text) override;

  // Asks the running call to stop at its next check.
  void Cancel();
  std::vector<tsReport> Reports() const;
  int LastPercent() const;
  std::wstring LastStatus() const;

 protected:
  // Logs and keeps a question answered without asking.
  void Unasked(teReportQuestion kind, const std::wstring& text, bool answer, const wchar_t* answerWord) override;

 private:
  mutable std::mutex m_lock;
  std::vector<tsReport> m_aReports;
  int m_nPercent = -1;
  std::wstring m_sStatus;
  bool m_bCancelled = false;

};
