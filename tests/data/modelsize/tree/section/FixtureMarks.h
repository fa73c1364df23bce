#pragma once
// A concern under the bound, whose inline bodies, members of function type,
// overloads, nested class and commented-out declarations add no method.
#include <functional>
#include <string>

class tcFixtureMarks {
 public:
  tcFixtureMarks() = default;
  tcFixtureMarks(const tcFixtureMarks&) = delete;
  tcFixtureMarks& operator=(const tcFixtureMarks&) = delete;
  void Tag(int entry) { if (entry > 0) Remember(entry); }
  void Tag(const std::wstring& name);
  // void Untag(int entry);
  /* void ClearTags(); */
  const char* Kind() const { return "Tag(1); Clear()"; }

 private:
  struct tsHeld {
    void One();
    void Two();
  };
  void Remember(int entry) { for (int i = 0; i < entry; ++i) m_f(i); }
  std::function<void(int)> m_f;
  std::function<std::function<void()>(int)> m_g;
};
