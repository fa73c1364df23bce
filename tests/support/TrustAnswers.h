#pragma once
// The user's answers to the question whether a document's scripts may run
// (none set: nobody to ask), and the questions asked.
//
//   auto answers = std::make_shared<tcTrustAnswers>();
//   tcScopedService<tiScriptTrustQuestion> question(answers);
//   answers->ask = [](const std::wstring&) { return tcLuaTrust::ANSWER_NO; };
#include <functional>
#include <string>
#include <vector>

#include "fendcore/script/Trust.h"

class tcTrustAnswers : public tiScriptTrustQuestion {
 public:
  const char* ImplementationName() const override { return "test"; }
  int Ask(const tsTrustQuestion& q) override {
    asked.push_back(tcLuaTrust::QuestionText(q));
    questions.push_back(q);
    return ask ? ask(q.subject->source) : tcLuaTrust::ANSWER_UNKNOWN;
  }
  void TellNotKept(const std::wstring& warning) override { told.push_back(warning); }
  std::function<int(const std::wstring& source)> ask;
  std::vector<std::wstring> asked, told;
  std::vector<tsTrustQuestion> questions;  // their subjects point to the callers'
};
