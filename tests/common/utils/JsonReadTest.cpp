// Reading outside JSON into a tree within limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/JsonRead.h"

namespace {

typedef boost::property_tree::wptree tcTree;

std::string Nested(size_t depth, char open = '[', char close = ']') {
  return std::string(depth, open) + std::string(depth, close);
}

TEST(JsonRead, TreeShapeOfObjectsArraysAndScalars) {
  tcTree t;
  ASSERT_EQ(teJSONRead::Ok,
            tReadJSONTree(R"({"b":"x","a":[1,true,null,"\u00e9"],"o":{"k":-2.5e3},"b":"y","e":{}})", t));
  // Members in their order, a repeated key kept twice.
  std::vector<std::wstring> keys;
  for (const auto& kv : t) keys.push_back(kv.first);
  EXPECT_EQ((std::vector<std::wstring>{L"b", L"a", L"o", L"b", L"e"}), keys);
  const tcTree& a = t.get_child(L"a");
  std::vector<std::wstring> items;
  for (const auto& kv : a) {
    EXPECT_EQ(L"", kv.first);
    items.push_back(kv.second.data());
  }
  // Numbers as written, the literals as words.
  EXPECT_EQ((std::vector<std::wstring>{L"1", L"true", L"null", L"\u00e9"}), items);
  EXPECT_EQ(L"-2.5e3", t.get_child(L"o").get<std::wstring>(L"k"));
  EXPECT_TRUE(t.get_child(L"e").empty());
  // A bare scalar is the root's text.
  ASSERT_EQ(teJSONRead::Ok, tReadJSONTree("\"just text\"", t));
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(L"just text", t.data());
}

TEST(JsonRead, LimitsAndMalformedTextLeaveNoTree) {
  tsJSONLimits small;
  small.maxBytes = 64;
  small.maxDepth = 3;
  small.maxValues = 6;
  small.maxStringBytes = 8;
  const struct {
    std::string text;
    teJSONRead expected;
  } cases[] = {
      {Nested(3), teJSONRead::Ok},
      {Nested(4), teJSONRead::TooDeep},
      {"[1,2,3,4,5]", teJSONRead::Ok},  // six values with the array
      {"[1,2,3,4,5,6]", teJSONRead::TooManyValues},
      {"{\"a\":{\"b\":1},\"c\":2,\"d\":3,\"e\":4}", teJSONRead::Ok},  // members count as values
      {"{\"a\":{\"b\":1},\"c\":2,\"d\":3,\"e\":4,\"f\":5}", teJSONRead::TooManyValues},
      {"\"12345678\"", teJSONRead::Ok},
      {"\"123456789\"", teJSONRead::TooLarge},
      {"{\"123456789\":1}", teJSONRead::TooLarge},
      {"[\"" + std::string(70, 'x') + "\"]", teJSONRead::TooLarge},
      {"{\"a\":1", teJSONRead::Malformed},
      {"[1] x", teJSONRead::Malformed},
      {"", teJSONRead::Malformed},
      {std::string("[\"a\0b\"]", 7), teJSONRead::Malformed},
  };
  for (const auto& c : cases) {
    tcTree t;
    t.put(L"left", L"over");
    EXPECT_EQ(c.expected, tReadJSONTree(c.text, t, small)) << c.text;
    if (c.expected != teJSONRead::Ok) EXPECT_TRUE(t.empty() && t.data().empty()) << c.text;
    // Read without a tree, the same text meets the same limits.
    EXPECT_EQ(c.expected, tReadJSONScalars(c.text, small, [](const std::vector<std::string>&, const std::string&,
                                                              std::string&&) { return true; }))
        << c.text;
  }
  EXPECT_EQ(std::wstring(L"JSON nested too deeply"), tJSONReadProblem(teJSONRead::TooDeep));
}

// Without a tree: every scalar in order, with the keys of the containers
// above it, its own key and its text as the tree would keep it.
TEST(JsonRead, ScalarsComeWithTheirPathsInOrder) {
  std::vector<std::string> seen;
  auto sink = [&](const std::vector<std::string>& path, const std::string& key, std::string&& value) {
    std::string line;
    for (const std::string& p : path) line += p + "/";
    seen.push_back(line + key + "=" + value);
    return true;
  };
  ASSERT_EQ(teJSONRead::Ok,
            tReadJSONScalars(R"({"result":{"entries":{"12":"apple","7":"péar"},"entries1":"",)"
                             R"("x":[1,{"k":true},null]},"id":"unused"})",
                             tsJSONLimits(), sink));
  EXPECT_EQ((std::vector<std::string>{"result/entries/12=apple", "result/entries/7=p\xc3\xa9" "ar",
                                      "result/entries1=", "result/x/=1", "result/x//k=true", "result/x/=null",
                                      "id=unused"}),
            seen);
  // A bare scalar has neither path nor key; a sink that says no stops.
  seen.clear();
  ASSERT_EQ(teJSONRead::Ok, tReadJSONScalars("\"text\"", tsJSONLimits(), sink));
  EXPECT_EQ(std::vector<std::string>{"=text"}, seen);
  int calls = 0;
  EXPECT_EQ(teJSONRead::Malformed, tReadJSONScalars("[1,2,3]", tsJSONLimits(), [&](const std::vector<std::string>&,
                                                                                   const std::string&, std::string&&) {
              return ++calls < 2;
            }));
  EXPECT_EQ(2, calls);
}

TEST(JsonRead, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  // Far deeper than a recursive reader survives; refused at the limit.
  for (const char* pair : {"[]", "{}"}) {
    std::string text;
    if (pair[0] == '[')
      text = Nested(1000000);
    else
      for (int i = 0; i < 1000000; ++i) text += "{\"a\":";
    tcTree t;
    EXPECT_EQ(teJSONRead::TooDeep, tReadJSONTree(text, t)) << pair;
  }
}

}  // namespace
