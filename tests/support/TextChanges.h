#pragma once
// The text of a file as the user meant it after an edit: the file read
// with each change made once, at its first "before" after its anchor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

struct tsChange {
  std::string anchor, before, after;
};

inline std::string Changed(std::string text, const std::vector<tsChange>& changes) {
  for (const tsChange& c : changes) {
    const size_t from = text.find(c.anchor);
    const size_t at = from == std::string::npos ? from : text.find(c.before, from);
    if (at == std::string::npos) {
      ADD_FAILURE() << "not in the file: " << c.before << " after " << c.anchor;
      continue;
    }
    text.replace(at, c.before.size(), c.after);
  }
  return text;
}

}  // namespace testsupport
