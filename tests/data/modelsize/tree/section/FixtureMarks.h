#pragma once
// A concern under the bound, whose inline bodies, members of function type,
// overloads, nested class and commented-out declarations add no method; it
// hands out its set to change (a fault) beside reading it (no fault).
#include <functional>
#include <string>
#include <vector>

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
  const std::vector<int>& Tagged() const { return m_tagged; }
  std::vector<int>& TaggedToChange() { return m_tagged; }

 private:
  struct tsHeld {
    void One();
    void Two();
  };
  void Remember(int entry) { for (int i = 0; i < entry; ++i) m_f(i); }
  std::function<void(int)> m_f;
  std::function<std::function<void()>(int)> m_g;
  std::vector<int> m_tagged;
};
