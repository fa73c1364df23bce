#include "common/JsonRead.h"

#include <vector>

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "fendcore/base/Text.h"

namespace {

typedef boost::property_tree::wptree tcTree;

// The reader's events within the limits, for a handler tDerived that takes
// every scalar (Emit, its text as UTF-8), every container opened (Enter)
// and closed (Leave); the containers open and the key of the value being
// read are kept here. Returning false stops the reader (which itself runs
// iteratively).
template <class tDerived>
class tcLimitedHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, tcLimitedHandler<tDerived>> {
 public:
  explicit tcLimitedHandler(const tsJSONLimits& limits) : m_Limits(limits) {}

  bool Default() { return Scalar(std::string()); }  // every number arrives as RawNumber
  bool Null() { return Scalar("null"); }
  bool Bool(bool b) { return Scalar(b ? "true" : "false"); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) { return Scalar(std::string(s, n)); }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    if (n > m_Limits.maxStringBytes) return Fail(teJSONRead::TooLarge);
    return Scalar(std::string(s, n));
  }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    if (n > m_Limits.maxStringBytes) return Fail(teJSONRead::TooLarge);
    m_sKey.assign(s, n);
    return true;
  }
  bool StartObject() { return Open(false); }
  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool StartArray() { return Open(true); }
  bool EndArray(rapidjson::SizeType) { return Close(); }

  teJSONRead Fault() const { return m_Fault; }

 protected:
  // The key of the value being read: its member's; none in an array or at
  // the top.
  const std::string& OwnKey() const {
    static const std::string none;
    return m_Open.empty() || m_Open.back() ? none : m_sKey;
  }
  bool InArray() const { return !m_Open.empty() && m_Open.back(); }
  bool AtTop() const { return m_Open.empty(); }

 private:
  tDerived& Self() { return static_cast<tDerived&>(*this); }
  bool Fail(teJSONRead why) {
    m_Fault = why;
    return false;
  }
  bool Count() {
    if (++m_nValues > m_Limits.maxValues) return Fail(teJSONRead::TooManyValues);
    return true;
  }
  bool Scalar(std::string&& text) { return Count() && Self().Emit(std::move(text)); }
  bool Open(bool array) {
    if (!Count()) return false;
    if (m_Open.size() >= m_Limits.maxDepth) return Fail(teJSONRead::TooDeep);
    if (!Self().Enter(array)) return false;
    m_Open.push_back(array);
    return true;
  }
  bool Close() {
    m_Open.pop_back();
    return Self().Leave();
  }

  const tsJSONLimits& m_Limits;
  std::vector<bool> m_Open;  // the containers open: an array (true) or an object
  std::string m_sKey;
  size_t m_nValues = 0;
  teJSONRead m_Fault = teJSONRead::Ok;
};

// Builds the tree, one container open per level.
class tcTreeBuilder : public tcLimitedHandler<tcTreeBuilder> {
 public:
  tcTreeBuilder(tcTree& root, const tsJSONLimits& limits) : tcLimitedHandler(limits), m_Root(root) {}

  bool Emit(std::string&& text) {
    Place()->data() = tFromUTF8(text);
    return true;
  }
  bool Enter(bool) {
    m_Nodes.push_back(Place());
    return true;
  }
  bool Leave() {
    m_Nodes.pop_back();
    return true;
  }

 private:
  // The node the next value goes into: the root, or a new child.
  tcTree* Place() {
    if (m_Nodes.empty()) return &m_Root;
    auto it = m_Nodes.back()->push_back(std::make_pair(InArray() ? std::wstring() : tFromUTF8(OwnKey()), tcTree()));
    return &it->second;
  }

  tcTree& m_Root;
  std::vector<tcTree*> m_Nodes;  // the containers open
};

// Hands every scalar to the sink with the keys of the containers above it.
class tcScalarReader : public tcLimitedHandler<tcScalarReader> {
 public:
  tcScalarReader(const tJSONScalarSink& sink, const tsJSONLimits& limits) : tcLimitedHandler(limits), m_Sink(sink) {}

  bool Emit(std::string&& text) { return m_Sink(m_Path, OwnKey(), std::move(text)); }
  bool Enter(bool) {
    if (!AtTop()) m_Path.push_back(OwnKey());
    ++m_nOpen;
    return true;
  }
  bool Leave() {
    if (--m_nOpen > 0) m_Path.pop_back();
    return true;
  }

 private:
  const tJSONScalarSink& m_Sink;
  std::vector<std::string> m_Path;
  size_t m_nOpen = 0;
};

// Runs the reader over the text with the handler.
template <class tHandler>
teJSONRead Read(const std::string& utf8, tHandler& handler) {
  rapidjson::Reader reader;
  rapidjson::MemoryStream bytes(utf8.data(), utf8.size());
  rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(bytes);
  if (reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(in, handler))
    return teJSONRead::Ok;
  return handler.Fault() != teJSONRead::Ok ? handler.Fault() : teJSONRead::Malformed;
}

}  // namespace

teJSONRead tReadJSONScalars(const std::string& utf8, const tsJSONLimits& limits, const tJSONScalarSink& sink) {
  if (utf8.size() > limits.maxBytes) return teJSONRead::TooLarge;
  tcScalarReader handler(sink, limits);
  return Read(utf8, handler);
}

teJSONRead tReadJSONTree(const std::string& utf8, boost::property_tree::wptree& tree, const tsJSONLimits& limits) {
  tree.clear();
  tree.data().clear();
  if (utf8.size() > limits.maxBytes) return teJSONRead::TooLarge;
  tcTreeBuilder builder(tree, limits);
  const teJSONRead read = Read(utf8, builder);
  if (read != teJSONRead::Ok) {
    tree.clear();
    tree.data().clear();
  }
  return read;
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
