#pragma once
// The program's one JSON writer: RapidJSON's writer behind a small
// interface, for every JSON text the program writes itself (the document
// server's replies and the client's requests, the JSON form of node trees).
// Reading JSON from outside is common/JsonRead.h.
//
// Strings are escaped as JSON requires ('"', '\', the control characters
// as \b \f \n \r \t or \u00XX); a character that no text may hold (a lone
// surrogate, a value above U+10FFFF) is written as U+FFFD.
#include <cstdint>
#include <memory>
#include <string>

class tcJSONWriter {
 public:
  enum class teOutput {
    Unicode,  // characters above U+007F as they are
    ASCII,    // characters above U+007F as \uXXXX (a surrogate pair above U+FFFF)
  };
  explicit tcJSONWriter(teOutput output = teOutput::Unicode);
  ~tcJSONWriter();
  tcJSONWriter(const tcJSONWriter&) = delete;
  tcJSONWriter& operator=(const tcJSONWriter&) = delete;

  void StartObject();
  void EndObject();
  void StartArray();
  void EndArray();
  // A member's name; the value follows.
  void Key(const std::wstring& name);
  void String(const std::wstring& value);
  void Int(int64_t value);
  void Bool(bool value);

  // The text written so far (a whole JSON text once the outermost value
  // is closed).
  std::wstring WideText() const;
  // The same as UTF-8 (ASCII with teOutput::ASCII).
  std::string Utf8Text() const;

 private:
  class tcImpl;
  std::unique_ptr<tcImpl> m_pImpl;
};

// The JSON string of text, quotes included, appended to out (characters
// above U+007F as they are).
void tAppendJSONString(const std::wstring& text, std::wstring& out);
