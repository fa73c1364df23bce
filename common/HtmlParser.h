#pragma once
// A small HTML tokenizer fed in pieces of any size: it reports comments,
// text and start and end tags through virtual callbacks. It knows no element
// names, attributes or quoting; derived classes read the tag text.
// tcHTMLToTextParser turns HTML into plain text; tcLinkParser collects a
// page's links, image sources, title and meta values.
#include <map>
#include <string>
#include <vector>

class tcHTMLParser {
 public:
  virtual ~tcHTMLParser();
  virtual void CommentBegin() {}
  virtual void Comment(const std::wstring&) {}
  // Text between tags, character references decoded.
  virtual void Content(const std::wstring&) {}
  // Everything between "<" and ">", trimmed, attributes included.
  virtual void Element(const std::wstring&) {}
  // End tags are reported without their name.
  virtual void EndTag(const std::wstring&) {}

  void Reset();
  void Parse(const wchar_t* chars, unsigned count);
  void Flush();

 private:
  void EmitText();
  enum teState { kText, kStartTag, kComment, kEndTag };
  teState m_state = kText;
  std::wstring m_sPending;
};

class tcHTMLToTextParser : public tcHTMLParser {
 public:
  void Content(const std::wstring& text) override;
  void Element(const std::wstring& tag) override;
  void EndTag(const std::wstring&) override { m_bSkipping = false; }
  // The text gathered so far, tabs as blanks and runs of blanks as one;
  // the gathered text is emptied.
  void TakeText(std::wstring& out);

 private:
  std::wstring m_sOutput;
  bool m_bSkipping = false;
};

class tcLinkParser : public tcHTMLParser {
 public:
  void Content(const std::wstring& text) override;
  void Element(const std::wstring& tag) override;

  std::vector<std::wstring> m_asLinks;   // in order of first appearance
  std::vector<std::wstring> m_asImages;
  std::map<std::wstring, std::wstring> m_Values;  // "title" and lower-cased meta names

 private:
  std::wstring m_sPendingKey;
};
