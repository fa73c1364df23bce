/*
 * Turns the SAX callbacks it overrides into lines of text, so that one string comparison tells
 * whether two parses gave the same events. The callbacks build a label and pass it to Note, which
 * adds the locator's current position and ends the line; parser strings go through Utf16ToLog
 * first, so the log stays printable ASCII. Beside the log, a few counters tell how far a parse got
 * and whether elements followed a fatal error. Nothing is reset between parses, so a log to be
 * compared needs a fresh handler.
 */
#pragma once
// A SAX handler that writes every event it gets, with the locator's
// position, into one log: a parse's events compared as text (the
// two-thread parse's tests and its fuzz target compare it with a direct
// parse's).
#include <string>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

XERCES_CPP_NAMESPACE_USE

inline std::string Utf16ToLog(const XMLCh* s, size_t n = std::string::npos) {
  if (!s) return "<null>";
  std::string out;
  for (size_t i = 0; n == std::string::npos ? s[i] != 0 : i < n; ++i) {
    const unsigned c = s[i];
    if (c >= 0x20 && c < 0x7F)
      out += (char)c;
    else
      out += "\\u" + std::to_string(c) + ";";
  }
  return out;
}

// Writes every event it gets, with the locator's position, into one log.
class tcLogHandler : public DefaultHandler {
 public:
  std::string log;
  int startTags = 0;
  int startTagsAfterError = 0;
  bool sawFatal = false;
  XMLFileLoc fatalLine = 0;
  // Borrowed from the parser, not owned. While it is null, Note leaves the position out.
  const Locator* locator = nullptr;

  void Note(const std::string& what) {
    log += what;
    // The position is read when the event arrives, so a replayed event matches only if the locator
    // then reports the place it was recorded at.
    if (locator)
      log += " @" + std::to_string(locator->getLineNumber()) + ":" + std::to_string(locator->getColumnNumber()) +
             " " + Utf16ToLog(locator->getSystemId());
    log += "\n";
  }
  static std::string T(const XMLCh* s) { return "[" + Utf16ToLog(s) + "]"; }

  void setDocumentLocator(const Locator* const l) override {
    locator = l;
    Note("locator");
  }
  void startDocument() override { Note("startDocument"); }
  void endDocument() override { Note("endDocument"); }
  void startElement(const XMLCh* const uri, const XMLCh* const local, const XMLCh* const qname,
                    const Attributes& attrs) override {
    ++startTags;
    if (sawFatal) ++startTagsAfterError;
    std::string s = "start" + T(uri) + T(local) + T(qname);
    for (XMLSize_t i = 0; i < attrs.getLength(); ++i) {
      s += " {" + T(attrs.getURI(i)) + T(attrs.getLocalName(i)) + T(attrs.getQName(i)) + T(attrs.getType(i)) +
           T(attrs.getValue(i));
      // The look-ups by name answer as the list does.
      s += " byQName=" + T(attrs.getValue(attrs.getQName(i)));
      s += " index=" + std::to_string(attrs.getIndex(attrs.getURI(i), attrs.getLocalName(i))) + "}";
    }
    // Look-ups that must miss, by an unknown name and by an index one past the last, so the
    // answers for absent attributes are compared too.
    s += " missing=" + T(attrs.getValue(u"nothing-here")) + std::to_string(attrs.getIndex(u"nothing-here")) +
         T(attrs.getValue(attrs.getLength()));
    Note(s);
  }
  void endElement(const XMLCh* const uri, const XMLCh* const local, const XMLCh* const qname) override {
    Note("end" + T(uri) + T(local) + T(qname));
  }
  void characters(const XMLCh* const c, const XMLSize_t n) override { Note("chars[" + Utf16ToLog(c, n) + "]"); }
  void ignorableWhitespace(const XMLCh* const c, const XMLSize_t n) override {
    Note("ignorable[" + Utf16ToLog(c, n) + "]");
  }
  void processingInstruction(const XMLCh* const target, const XMLCh* const data) override {
    Note("pi" + T(target) + T(data));
  }
  void comment(const XMLCh* const c, const XMLSize_t n) override { Note("comment[" + Utf16ToLog(c, n) + "]"); }
  void startCDATA() override { Note("startCDATA"); }
  void endCDATA() override { Note("endCDATA"); }
  void startDTD(const XMLCh* const name, const XMLCh* const pub, const XMLCh* const sys) override {
    Note("startDTD" + T(name) + T(pub) + T(sys));
  }
  void endDTD() override { Note("endDTD"); }
  void startEntity(const XMLCh* const name) override { Note("startEntity" + T(name)); }
  void endEntity(const XMLCh* const name) override { Note("endEntity" + T(name)); }
  void elementDecl(const XMLCh* const name, const XMLCh* const model) override {
    Note("elementDecl" + T(name) + T(model));
  }
  void attributeDecl(const XMLCh* const e, const XMLCh* const a, const XMLCh* const type, const XMLCh* const mode,
                     const XMLCh* const value) override {
    Note("attributeDecl" + T(e) + T(a) + T(type) + T(mode) + T(value));
  }
  void internalEntityDecl(const XMLCh* const name, const XMLCh* const value) override {
    Note("internalEntityDecl" + T(name) + T(value));
  }
  void externalEntityDecl(const XMLCh* const name, const XMLCh* const pub, const XMLCh* const sys) override {
    Note("externalEntityDecl" + T(name) + T(pub) + T(sys));
  }
  void warning(const SAXParseException& e) override { NoteError("warning", e); }
  void error(const SAXParseException& e) override { NoteError("error", e); }
  // DefaultHandler's own version throws the exception. This one only records it, so the handler
  // itself does not end the parse by throwing.
  void fatalError(const SAXParseException& e) override {
    sawFatal = true;
    fatalLine = e.getLineNumber();
    NoteError("fatal", e);
  }
  void NoteError(const char* kind, const SAXParseException& e) {
    Note(std::string(kind) + " line " + std::to_string(e.getLineNumber()) + ":" +
         std::to_string(e.getColumnNumber()) + " " + Utf16ToLog(e.getMessage()));
  }
};
