#pragma once
// tiReporter: how an IO call (an import, an export, a save or load, a
// database or document-server call) tells whoever runs it what happens
// (tiReportMessages), asks what it cannot decide alone (tiReportQuestions)
// and says how far it is (tiReportProgress). The caller hands the three in
// together (tcIO::SetReporter, or a parameter of a call that is not made on
// an IO); each question carries the answer to give when nobody can be asked.
// A progress composes: a step's progress inside a whole's (tcStepsProgress,
// tcProgressPart in fendcore/app/Progress.h).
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

// What a call tells whoever runs it: messages, and the problems of a load
// or save.
class tiReportMessages {
 public:
  virtual ~tiReportMessages();
  // A message; an empty caption stands for the program's name.
  virtual void Message(teReportSeverity severity, const std::wstring& text,
                       const std::wstring& caption = std::wstring()) = 0;
  // A problem of a load or save, kept for the report at its end (the IO's
  // load and save error lists hold it too, in the same words). Nothing by
  // default: the caller shows the list when the call is over.
  virtual void Problem(teReportSeverity severity, const std::wstring& text);
};

// What a call asks. Each question carries its answer for when nobody can be
// asked, and the bodies here give that answer without asking anyone and log
// the question with it (Unasked): questions that reach a user override them.
class tiReportQuestions {
 public:
  virtual ~tiReportQuestions();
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

 protected:
  // A question answered without asking anyone: logged as a visible warning
  // "MSG:QUESTION:" + text + " => " + the answer's word (Yes, No, OK or
  // Cancel). Questions that keep what they were asked keep it here too.
  virtual void Unasked(teReportQuestion kind, const std::wstring& text, bool answer, const wchar_t* answerWord);
};

// How far a call is, and whether whoever runs it asked it to stop.
class tiReportProgress {
 public:
  virtual ~tiReportProgress();
  // How far the call is: percent from 0 to 100 (-1: not known) and a status
  // text. Nothing by default.
  virtual void Progress(int percent, const std::wstring& status);
  // Whether whoever runs the call asked it to stop. False by default.
  virtual bool IsCancelled() const;
  // The progress of a long part of the call: its title, first message and
  // maximum position (0: none known), and the style word of a progress
  // window (fendcore/app/Progress.h), passed through. It lasts until the
  // caller drops it; its Update and Pulse say false once the call is to
  // stop. The windows' progress shows it as a progress window where a user
  // watches (common/Reporters.h); inside a whole it is a part of the whole
  // (tcStepsProgress). The body here sends its positions to Progress, as a
  // percent of the maximum, with its message (trailing blanks left out),
  // and stops when IsCancelled says so.
  virtual std::unique_ptr<tcProgress> StartProgress(const std::wstring& title, const std::wstring& message,
                                                    int maximum, int style);
};

// The reporter of an IO call: its messages, its questions and its progress,
// which the caller hands in together (tcIO::SetReporter, or a parameter of a
// call that is not made on an IO). One object may be all three (the
// windows' reporter, the unattended one); tcJoinedReporter joins three that
// live apart. A part of a call that needs only one of them takes that one.
class tiReporter : public tiReportMessages, public tiReportQuestions, public tiReportProgress {
 public:
  ~tiReporter() override;
};

// Writes the bytes to path through the atomic write (fendcore/base/Files.h:
// the file is the old one or the whole new one). A file replaced that had
// other names (hard links), which keep leading to the old contents, is told
// of as a warning through messages (tHardLinksLeftNotice). False with the
// reason in error and nothing told: the caller says what failed.
bool tWriteFileTelling(const std::wstring& path, const void* data, size_t size, std::wstring& error,
                       tiReportMessages& messages, int mode = -1);
bool tWriteFileTelling(const std::wstring& path, const std::string& bytes, std::wstring& error,
                       tiReportMessages& messages, int mode = -1);
// Tells the atomic write's notice (empty: nothing) as a warning.
void tTellHardLinksLeft(tiReportMessages& messages, const std::wstring& notice);

// A reporter joined from three that live apart: for example a script's
// unattended messages and questions with the windows' progress, or a
// load's held messages with the load's progress. Each call goes to the one
// of its kind; none is owned.
class tcJoinedReporter : public tiReporter {
 public:
  tcJoinedReporter(tiReportMessages& messages, tiReportQuestions& questions, tiReportProgress& progress)
      : m_Messages(messages), m_Questions(questions), m_Progress(progress) {}
  tcJoinedReporter(const tcJoinedReporter&) = delete;
  tcJoinedReporter& operator=(const tcJoinedReporter&) = delete;
  // The reporter its questions go to.
  tiReportQuestions& Questions() const { return m_Questions; }

  void Message(teReportSeverity severity, const std::wstring& text,
               const std::wstring& caption = std::wstring()) override {
    m_Messages.Message(severity, text, caption);
  }
  void Problem(teReportSeverity severity, const std::wstring& text) override { m_Messages.Problem(severity, text); }
  bool Ask(const std::wstring& text, const std::wstring& caption, bool unattended) override {
    return m_Questions.Ask(text, caption, unattended);
  }
  bool AskOkCancel(const std::wstring& text, const std::wstring& caption, bool unattended) override {
    return m_Questions.AskOkCancel(text, caption, unattended);
  }
  bool AskLogon(const std::wstring& title, std::wstring& user, std::wstring& password) override {
    return m_Questions.AskLogon(title, user, password);
  }
  bool AskPassword(const std::wstring& prompt, const std::wstring& caption, std::wstring& password) override {
    return m_Questions.AskPassword(prompt, caption, password);
  }
  bool AskForm(std::vector<tsReportField>& fields, const std::wstring& note, const std::wstring& title,
               const std::wstring& image) override {
    return m_Questions.AskForm(fields, note, title, image);
  }
  int AskChoice(const std::wstring& text, const std::wstring& caption,
                const std::vector<std::wstring>& choices) override {
    return m_Questions.AskChoice(text, caption, choices);
  }
  void Progress(int percent, const std::wstring& status) override { m_Progress.Progress(percent, status); }
  bool IsCancelled() const override { return m_Progress.IsCancelled(); }
  std::unique_ptr<tcProgress> StartProgress(const std::wstring& title, const std::wstring& message, int maximum,
                                            int style) override {
    return m_Progress.StartProgress(title, message, maximum, style);
  }

 private:
  tiReportMessages& m_Messages;
  tiReportQuestions& m_Questions;
  tiReportProgress& m_Progress;
};

// The progress of a call that runs in steps, as one whole: each step takes a
// share of the whole's positions, and a progress the step starts
// (StartProgress) is a part of the whole over what is left of that share
// (tcProgressPart), not a progress of its own, so the user sees one bar that
// moves from the first step to the last. The whole is started through the progress the
// call was handed (a window where a user watches) and goes with this;
// status texts move it within the step's share, and the call is to stop
// when the whole or the progress it came from says so.
class tcStepsProgress : public tiReportProgress {
 public:
  tcStepsProgress(tiReportProgress& outer, const std::wstring& title, const std::wstring& message, int maximum,
                  int style)
      : m_Outer(outer), m_pWhole(outer.StartProgress(title, message, maximum, style)) {}
  tcStepsProgress(const tcStepsProgress&) = delete;
  tcStepsProgress& operator=(const tcStepsProgress&) = delete;
  // The next step: the whole's positions from where the last step's share
  // ended (the first: from the whole's position) to `share` further.
  void Step(int share);
  tcProgress& Whole() { return *m_pWhole; }

  // Moves the whole within the step's share (percent of it; -1 pulses).
  void Progress(int percent, const std::wstring& status) override;
  bool IsCancelled() const override { return m_pWhole->IsCancelled() || m_Outer.IsCancelled(); }
  std::unique_ptr<tcProgress> StartProgress(const std::wstring& title, const std::wstring& message, int maximum,
                                            int style) override;

 private:
  tiReportProgress& m_Outer;
  std::unique_ptr<tcProgress> m_pWhole;
  int m_nFrom = -1;  // where the step running starts; -1 before the first
  int m_nShare = 0;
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
