#include "common/JsonRead.h"

#include <vector>

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "fendcore/base/Text.h"

namespace {

typedef boost::property_tree::wptree tcTree;

// Builds the tree from the reader's events, one container open per level
// (the reader itself runs iteratively). Returning false stops the reader.
class tcTreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, tcTreeBuilder> {
 public:
  tcTreeBuilder(tcTree& root, const tsJSONLimits& limits) : m_Root(root), m_Limits(limits) {}

  bool Default() { return Scalar(std::wstring()); }  // every number arrives as RawNumber
  bool Null() { return Scalar(L"null"); }
  bool Bool(bool b) { return Scalar(b ? L"true" : L"false"); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) { return Scalar(tFromUTF8(std::string(s, n))); }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    if (n > m_Limits.maxStringBytes) return Fail(teJSONRead::TooLarge);
    return Scalar(tFromUTF8(std::string(s, n)));
  }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    if (n > m_Limits.maxStringBytes) return Fail(teJSONRead::TooLarge);
    m_sKey = tFromUTF8(std::string(s, n));
    return true;
  }
  bool StartObject() { return Open(false); }
  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool StartArray() { return Open(true); }
  bool EndArray(rapidjson::SizeType) { return Close(); }

  teJSONRead Fault() const { return m_Fault; }

 private:
  struct tsLevel {
    tcTree* node;
    bool array;
  };

  bool Fail(teJSONRead why) {
    m_Fault = why;
    return false;
  }
  bool Count() {
    if (++m_nValues > m_Limits.maxValues) return Fail(teJSONRead::TooManyValues);
    return true;
  }
  // The node the next value goes into: the root, or a new child.
  tcTree* Place() {
    if (m_Open.empty()) return &m_Root;
    tsLevel& parent = m_Open.back();
    auto it = parent.node->push_back(std::make_pair(parent.array ? std::wstring() : m_sKey, tcTree()));
    return &it->second;
  }
  bool Scalar(std::wstring&& text) {
    if (!Count()) return false;
    Place()->data() = std::move(text);
    return true;
  }
  bool Open(bool array) {
    if (!Count()) return false;
    if (m_Open.size() >= m_Limits.maxDepth) return Fail(teJSONRead::TooDeep);
    tcTree* node = Place();
    m_Open.push_back(tsLevel{node, array});
    return true;
  }
  bool Close() {
    m_Open.pop_back();
    return true;
  }

 private:
  tcTree& m_Root;
  const tsJSONLimits& m_Limits;
  std::vector<tsLevel> m_Open;
  std::wstring m_sKey;
  size_t m_nValues = 0;
  teJSONRead m_Fault = teJSONRead::Ok;
};

}  // namespace

teJSONRead tReadJSONTree(const std::string& utf8, boost::property_tree::wptree& tree, const tsJSONLimits& limits) {
  tree.clear();
  tree.data().clear();
  if (utf8.size() > limits.maxBytes) return teJSONRead::TooLarge;
  tcTreeBuilder builder(tree, limits);
  rapidjson::Reader reader;
  rapidjson::MemoryStream bytes(utf8.data(), utf8.size());
  rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(bytes);
  rapidjson::ParseResult ok =
      reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(in, builder);
  if (ok) return teJSONRead::Ok;
  tree.clear();
  tree.data().clear();
  return builder.Fault() != teJSONRead::Ok ? builder.Fault() : teJSONRead::Malformed;
}

const wchar_t* tJSONReadProblem(teJSONRead result) {
  switch (result) {
    case teJSONRead::Ok: return L"";
    case teJSONRead::Malformed: return L"Malformed JSON";
    case teJSONRead::TooLarge: return L"JSON text too large";
    case teJSONRead::TooDeep: return L"JSON nested too deeply";
    case teJSONRead::TooManyValues: return L"JSON with too many values";
  }
  return L"Malformed JSON";
}
