#pragma once
// A recording double of the stress tester's service (common/StressTester.h),
// installed for the life of the object: it notes each call by name and
// answers as the test sets it.
#include <memory>
#include <string>
#include <vector>

#include "common/StressTester.h"

class tcRecordingStressTester : public tiStressTester {
 public:
  const char* ImplementationName() const override { return "test"; }
  bool Start() override { return Note(L"start"); }
  bool Stop() override { return Note(L"stop"); }
  bool Options() override { return Note(L"options"); }
  bool AddProgrammedAction(uint32_t dueMs, const std::wstring& name, const std::wstring& parameter) override {
    return Note(std::to_wstring(dueMs) + L"," + name + L"," + parameter);
  }
  bool LogonUser(std::wstring& user, std::wstring& password) override {
    Note(L"logon");
    user = logonUser;
    password = logonPassword;
    return !logonUser.empty();
  }

  std::vector<std::wstring> calls;
  // What the controls answer (false: no stress tester).
  bool available = true;
  std::wstring logonUser, logonPassword;

 private:
  bool Note(const std::wstring& call) {
    calls.push_back(call);
    return available;
  }
};

// Installs a tcRecordingStressTester for its lifetime.
struct tsScopedStressTester {
  std::shared_ptr<tcRecordingStressTester> stress = std::make_shared<tcRecordingStressTester>();
  tcScopedService<tiStressTester> scope{stress};
};
