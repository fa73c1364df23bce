#pragma once
// The start tags of an XML file as written, for the tests that compare an
// interchange file with what the program wrote back, attribute by
// attribute in the order of the file.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace starttags {

// An element's name and its attributes as written, in their order.
using tStartTag = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;

// The start tags of an XML text in order (an empty element's too), values
// in double quotes or single ones.
inline std::vector<tStartTag> StartTags(const std::string& xml) {
  static const std::regex tag(R"re(<([A-Za-z_][-\w.:]*)((?:\s+[-\w.:]+\s*=\s*(?:"[^"]*"|'[^']*'))*)\s*/?>)re");
  static const std::regex attribute(R"re(([-\w.:]+)\s*=\s*(?:"([^"]*)"|'([^']*)'))re");
  std::vector<tStartTag> tags;
  for (auto t = std::sregex_iterator(xml.begin(), xml.end(), tag); t != std::sregex_iterator(); ++t) {
    tags.push_back({(*t)[1].str(), {}});
    const std::string attributes = (*t)[2].str();
    for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), attribute); a != std::sregex_iterator();
         ++a)
      tags.back().second.push_back({(*a)[1].str(), (*a)[2].matched ? (*a)[2].str() : (*a)[3].str()});
  }
  return tags;
}

// A start tag as one text, its attributes in their order.
inline std::string Shown(const tStartTag& t) {
  std::string s = "<" + t.first;
  for (const auto& a : t.second) s += " " + a.first + "=\"" + a.second + "\"";
  return s + ">";
}

// Every start tag of xml as the one of want in its place; route names the
// way xml was written.
inline void ExpectSameStartTags(const std::vector<tStartTag>& want, const std::string& xml, const std::string& route) {
  const std::vector<tStartTag> got = StartTags(xml);
  ASSERT_EQ(want.size(), got.size()) << route << "\n" << xml;
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(Shown(want[i]), Shown(got[i])) << route << ", tag " << i;
}

}  // namespace starttags
