#pragma once
// A reporter for tests of IO calls: records what the call reported (as the
// unattended reporter does: messages with their severity, questions with the
// answer given) and every status text, and cancels the call at a chosen
// progress report. Given answers, it answers the dialog questions (log-on,
// password, form, choice, OK/Cancel) as a user would and records each
// question by its title or text; without them it answers as the unattended
// reporter does.
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fendcore/io/Reporter.h"

class tcTestReporter : public tcUnattendedReporter {
 public:
  // The progress report that cancels the call (1: the first); 0 never.
  // Cancel() before the call cancels it from the start.
  int cancelAtProgress = 0;
  std::vector<std::wstring> statusTexts;

  void Progress(int percent, const std::wstring& status) override {
    tcUnattendedReporter::Progress(percent, status);
    statusTexts.push_back(status);
    if (cancelAtProgress > 0 && (int)statusTexts.size() >= cancelAtProgress) Cancel();
  }
  // Log-ons given in turn (user, password); none left: cancelled.
  std::deque<std::pair<std::wstring, std::wstring>> logons;
  std::optional<std::wstring> password;
  // The values a form receives; none: cancelled.
  std::optional<std::vector<std::wstring>> form;
  std::optional<int> choice;
  std::optional<bool> okCancel;
  std::optional<bool> yesNo;
  // The dialog questions answered from the answers above, in order.
  std::vector<std::pair<teReportQuestion, std::wstring>> answered;

  bool Ask(const std::wstring& text, const std::wstring& caption, bool unattended) override {
    if (!yesNo) return tcUnattendedReporter::Ask(text, caption, unattended);
    answered.emplace_back(teReportQuestion::YesNo, text);
    return *yesNo;
  }
  bool AskOkCancel(const std::wstring& text, const std::wstring& caption, bool unattended) override {
    if (!okCancel) return tcUnattendedReporter::AskOkCancel(text, caption, unattended);
    answered.emplace_back(teReportQuestion::OkCancel, text);
    return *okCancel;
  }
  bool AskLogon(const std::wstring& title, std::wstring& user, std::wstring& pass) override {
    if (logons.empty()) return tcUnattendedReporter::AskLogon(title, user, pass);
    answered.emplace_back(teReportQuestion::Logon, title);
    user = logons.front().first;
    pass = logons.front().second;
    logons.pop_front();
    return true;
  }
  bool AskPassword(const std::wstring& prompt, const std::wstring& caption, std::wstring& pass) override {
    if (!password) return tcUnattendedReporter::AskPassword(prompt, caption, pass);
    answered.emplace_back(teReportQuestion::Password, prompt);
    pass = *password;
    return true;
  }
  bool AskForm(std::vector<tsReportField>& fields, const std::wstring& note, const std::wstring& title,
               const std::wstring& image) override {
    if (!form) return tcUnattendedReporter::AskForm(fields, note, title, image);
    answered.emplace_back(teReportQuestion::Form, title);
    for (size_t i = 0; i < fields.size() && i < form->size(); ++i) fields[i].value = (*form)[i];
    return true;
  }
  int AskChoice(const std::wstring& text, const std::wstring& caption,
                const std::vector<std::wstring>& choices) override {
    if (!choice) return tcUnattendedReporter::AskChoice(text, caption, choices);
    answered.emplace_back(teReportQuestion::Choice, text);
    return *choice;
  }
  // The questions of a kind it answered unattended, by their texts.
  std::vector<std::wstring> Unanswered(teReportQuestion kind) const {
    std::vector<std::wstring> out;
    for (const tsReport& r : Reports())
      if (r.question && r.kind == kind) out.push_back(r.text);
    return out;
  }
  // The texts reported with the given severity (questions excluded).
  std::vector<std::wstring> Texts(teReportSeverity severity) const {
    std::vector<std::wstring> out;
    for (const tsReport& r : Reports())
      if (!r.question && r.severity == severity) out.push_back(r.text);
    return out;
  }
};
