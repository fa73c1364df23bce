/*
 * Turns HTML, PDF and word-processor documents into UTF-8 text files; the converting functions
 * return false when no text could be made. HTML is decoded to wide characters and fed piecewise to
 * a parser, while PDF goes to an external program that is given the target path. The
 * word-processor formats meet in tWordToText, which picks a scanner or an external program by file
 * extension, cleans the result and writes it. The scanners work on strings in memory and share the
 * mark handling of tsMarks for formatted output. The remembered PDF program is shared between
 * threads and guarded by a mutex.
 */
#include "corpus/TextExtraction.h"

#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cstdio>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "common/HtmlParser.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Regex.h"
#include "fendcore/misc/Shell.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/Converters.h"
#include "fendcore/misc/ExternalTools.h"

namespace {

// The PDF converter found for the run, read by extraction threads.
std::mutex g_pdfMutex;
// Guarded by g_pdfMutex. Empty until tInitPDFConverter has accepted a path, and while it is empty
// tGetPDFConverter searches for a program on each call.
std::wstring g_sPDFConverter;

// Binary mode keeps byte-order marks and line ends as they are in the file, which the callers rely
// on when they compare leading bytes. An empty file counts as read and gives an empty string.
bool ReadBytes(const std::wstring& path, std::string& out) {
  std::ifstream in(tToUTF8(path), std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Written whole through the atomic write: a text cut short by a full disk
// (or a write the file's close reports failed) is never taken as the text.
bool WriteUTF8(const std::wstring& path, const std::string& bytes) {
  std::wstring error;
  if (tWriteFileAtomically(path, bytes, error)) return true;
  kwLogError(L"The text %ls was not written: %ls", path.c_str(), error.c_str());
  return false;
}
bool WriteUTF8(const std::wstring& path, const std::wstring& text) { return WriteUTF8(path, tToUTF8(text)); }

// The bytes become wide characters first and the references are resolved afterwards, so a
// reference such as "&lt;" turns into text after the tags have been found and can't be mistaken
// for markup.
std::wstring Decode(const std::string& xmlText) {
  return tUnescapeHTMLCharacters(nullptr, tFromUTF8(xmlText).c_str());
}

// The value of attribute name in a tag's text, or "".
std::string Attr(const std::string& tag, const std::string& name) {
  // The search includes the equals sign and the opening double quote, so a value in single quotes
  // is not found. The value comes back raw, with its character references unresolved. A missing
  // attribute and an empty one look the same to the caller.
  const std::string key = name + "=\"";
  size_t p = tag.find(key);
  if (p == std::string::npos) return std::string();
  p += key.size();
  const size_t e = tag.find('"', p);
  return e == std::string::npos ? std::string() : tag.substr(p, e - p);
}

// The element name of a tag's text ("w:t" of "w:t xml:space=...", "/w:p").
std::string TagName(const std::string& tag) {
  size_t e = 0;
  while (e < tag.size() && tag[e] != ' ' && tag[e] != '/' && tag[e] != '\t' && tag[e] != '\n') ++e;
  // A closing tag begins with the slash that would end the name at once in the loop above, so it
  // is scanned again from the second character. The slash stays in the name, which lets callers
  // tell "/w:p" from "w:p".
  if (!tag.empty() && tag[0] == '/') {
    e = 1;
    while (e < tag.size() && tag[e] != ' ' && tag[e] != '>') ++e;
  }
  return tag.substr(0, e);
}

// Whether a formatting element switches its property on. Its mere presence does, as in "w:b/", and
// so does a value such as "single" for an underline; "0", "false" and "none" switch it off.
bool OnValue(const std::string& tag) {
  const std::string v = Attr(tag, "w:val");
  return v.empty() || (v != "0" && v != "false" && v != "none");
}

// Formatting marks of the formatted output: tags opened before a piece of
// text whose flags turned on, closed after the first character whose flag
// turned off. The output is HTML, so document text is escaped.
struct tsMarks {
  // The marks open in the output so far, in the order bold, italic, underlined. They carry over
  // from one piece to the next, so one tsMarks must serve a whole document.
  bool on[3] = {false, false, false};
  void AppendText(std::wstring& out, const std::wstring& text, const bool now[3]) {
    // Escaping comes before Append, so a piece that still begins with "<" there is markup passed
    // to Append directly and not document text.
    Append(out, tEscapeXMLText(text, false), now);
  }
  // A markup piece ("<p>") and a character reference ("&amp;") count as one
  // character.
  void Append(std::wstring& out, const std::wstring& text, const bool now[3]) {
    static const wchar_t* const kOpen[] = {L"<b>", L"<i>", L"<u>"};
    static const wchar_t* const kClose[] = {L"</b>", L"</i>", L"</u>"};
    if (text.empty()) return;
    // Length of the first character as it stands in the output, after which closing tags go. Bold
    // "ab" followed by plain "cd" gives "<b>abc</b>d". When the plain piece is "&amp;d", the
    // semicolon is at index 4 and first becomes 5, so the closing tag doesn't split the reference.
    size_t first = 1;
    if (text[0] == L'<') {
      first = text.size();
    } else if (text[0] == L'&') {
      const size_t semi = text.find(L';');
      if (semi != std::wstring::npos) first = semi + 1;
    }
    for (int k = 0; k < 3; ++k)
      if (now[k] && !on[k]) out += kOpen[k];
    out.append(text, 0, first);
    for (int k = 0; k < 3; ++k)
      if (!now[k] && on[k]) out += kClose[k];
    out.append(text, first, std::wstring::npos);
    for (int k = 0; k < 3; ++k) on[k] = now[k];
  }
};

// Walks the archive entry by entry until the internal name matches, and reads that entry in blocks
// of 64 KiB. Internal names use forward slashes on every platform, so callers pass names like
// "word/document.xml". wxLogNull keeps wxWidgets from reporting a broken archive itself; the
// caller logs the failure.
bool ReadZipEntry(const std::wstring& zipPath, const wxString& name, std::string& out) {
  wxLogNull quiet;
  wxFFileInputStream file(zipPath, wxT("rb"));
  if (!file.IsOk()) return false;
  wxZipInputStream zip(file);
  std::unique_ptr<wxZipEntry> entry;
  // The caller owns the entry GetNextEntry returns, so the unique_ptr frees the previous one at
  // each step. A null entry ends the walk.
  while (entry.reset(zip.GetNextEntry()), entry) {
    if (entry->GetInternalName() != name) continue;
    char buf[65536];
    out.clear();
    for (;;) {
      zip.Read(buf, sizeof buf);
      const size_t n = zip.LastRead();
      if (n == 0) break;
      out.append(buf, n);
      if (out.size() > 512u * 1024 * 1024) return false;  // not a document we can hold
    }
    return true;
  }
  return false;
}

// The character an RTF symbol word stands for, or null.
const wchar_t* RTFSymbol(const std::string& word) {
  static const struct {
    const char* word;
    const wchar_t* text;
  } kSymbols[] = {{"emdash", L"\u2014"},    {"endash", L"\u2013"},    {"lquote", L"\u2018"}, {"rquote", L"\u2019"},
                  {"ldblquote", L"\u201C"}, {"rdblquote", L"\u201D"}, {"bullet", L"\u2022"}};
  for (const auto& s : kSymbols)
    if (word == s.word) return s.text;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// HTML
// ---------------------------------------------------------------------------

int tDetectHTMLCharset(const std::wstring& path, int fallback) {
  std::string bytes;
  if (!ReadBytes(path, bytes)) return fallback;
  // Without a declaration the name stays "utf-8" and is looked up like a declared one. The
  // fallback serves for a file that can't be read and is handed to the name lookup as its default.
  std::string charset = "utf-8";
  bool found = false;
  size_t start = 0;
  for (int lines = 0; start < bytes.size() && lines < 1000 && !found; ++lines) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::wstring line = tFromUTF8(bytes.substr(start, end - start));
    // The patterns below are in lower case, so the line is lowered before matching; the charset
    // name found is therefore lower case too, "ISO-8859-1" becoming "iso-8859-1".
    for (wchar_t& c : line) c = static_cast<wchar_t>(std::towlower(c));
    start = end + 1;
    // Each pair holds a plain substring and the full expression. The substring test spares most
    // lines the costlier regular expression. The first two pairs cover the two orders of the
    // http-equiv and content attributes. Matching goes line by line, so a declaration spread over
    // several lines is not recognized.
    const wchar_t* const kPatterns[][2] = {
        {L"<meta http-equiv",
         L"<meta +http-equiv *= *[\"']?content-type[\"']? +content *= *[\"'][^;]+; *charset=([a-z0-9\\-]+)[\"']? */?>"},
        {L"<meta content=",
         L"<meta +content *= *[\"'][^;]+; *charset=([a-z0-9\\-]+)[\"']? +http-equiv *= *[\"']?content-type[\"']? */?>"},
        {L"<meta charset", L"<meta +charset *= *[\"']?([a-z0-9\\-]+)[\"']? */?>"},
    };
    for (const auto& p : kPatterns) {
      if (line.find(p[0]) == std::wstring::npos) continue;
      const std::vector<tcMatch> m = tRegSearch(line, p[1], false);
      if (!m.empty() && m[0].GetNumSubmatches() >= 2 && !m[0].GetSubmatch(1).GetStrW().empty()) {
        charset = tToUTF8(m[0].GetSubmatch(1).GetStrW());
        found = true;
        break;
      }
    }
  }
  if (found) kwLog(L"HTMLCHARSET=%s", charset.c_str());
  kwLog(L"HTMLcharset=%s", charset.c_str());
  return tGetEncodingByName(tFromUTF8(charset), fallback);
}

bool tHTMLToText(const std::wstring& htmlPath, const std::wstring& textPath) {
  std::string bytes;
  if (!ReadBytes(htmlPath, bytes)) {
    kwLogError(L"tHTMLToText tOpenTextFile");
    return false;
  }
  // A byte-order mark decides before any declaration in the page, and is removed so that it
  // doesn't become the first character of the text. The comparisons also hold for files shorter
  // than the mark: they simply don't match.
  int enc = kwENCODING_UTF8;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    bytes.erase(0, 3);
  } else if (bytes.compare(0, 2, "\xFF\xFE") == 0) {
    bytes.erase(0, 2);
    enc = kwENCODING_UTF16LE;
  } else {
    enc = tDetectHTMLCharset(htmlPath, kwENCODING_UTF8);
  }
  const std::wstring html = kwMBToWC(bytes, enc);
  tcHTMLToTextParser parser;
  parser.Reset();
  std::string text;
  std::wstring piece;
  // The parser keeps its state between calls, so a tag may straddle two pieces. Text is taken
  // after each piece; for 10000 characters the pieces are 4096, 4096 and 1808 long.
  for (size_t pos = 0; pos < html.size(); pos += 4096) {
    const size_t n = std::min<size_t>(4096, html.size() - pos);
    parser.Parse(html.data() + pos, static_cast<unsigned>(n));
    parser.TakeText(piece);
    text += tToUTF8(piece);
  }
  // Whatever the parser still holds at the end of the input comes out with Flush, so the text has
  // to be taken once more after it.
  parser.Flush();
  parser.TakeText(piece);
  text += tToUTF8(piece);
  return WriteUTF8(textPath, text);
}

// ---------------------------------------------------------------------------
// PDF
// ---------------------------------------------------------------------------

void tInitPDFConverter(const std::wstring& path) {
  kwLog(L"tInitPDFConverter");
  // A path that doesn't exist is ignored, and a converter set earlier stays in use.
  if (!tFileExists(path)) return;
  std::lock_guard<std::mutex> lock(g_pdfMutex);
  g_sPDFConverter = path;
}

// The block ends the lock before the search, so other threads don't wait for it. The program found
// by the search is not remembered here.
std::wstring tGetPDFConverter() {
  {
    std::lock_guard<std::mutex> lock(g_pdfMutex);
    if (!g_sPDFConverter.empty()) return g_sPDFConverter;
  }
  return tFindPDFToTextProgram();
}

bool tPDFConverterPresent() { return !tGetPDFConverter().empty(); }

bool tPDFToText(const std::wstring& pdfPath, const std::wstring& textPath) {
  wxLogNull quiet;
  kwLog(L"----------------------------------------------");
  kwLog(L"tPDFToText(%ls,%ls)", pdfPath.c_str(), textPath.c_str());
  const std::wstring program = tGetPDFConverter();
  if (program.empty()) return false;
  // The remembered program was checked when it was set, but may have been removed since.
  if (!tFileExists(program)) {
    kwLog(L"PDFToText convertor not present");
    return false;
  }
  // This string serves the log alone; the program is run by tConvertPDFToText, which gets the
  // paths separately.
  const std::wstring command = L"\"" + program + L"\" -enc UTF-8 \"" + pdfPath + L"\" \"" + textPath + L"\"";
  kwLog(L"EXEC:%ls", command.c_str());
  std::string out, err;
  int rc = -1;
  // Both are needed: the program must have been run and must have ended with exit code 0. The
  // initial -1 keeps an unset code from looking like success.
  const bool ok = tConvertPDFToText(pdfPath, textPath, program, out, err, rc) && rc == 0;
  if (!ok) {
    kwLog(L"tPDFToText: Error");
    // Splits output into lines for the log, with or without carriage returns; a last line without
    // a line end is kept. "a\r\nb" gives "a" and "b".
    auto lines = [](const std::string& s) {
      std::vector<std::wstring> v;
      size_t start = 0;
      while (start < s.size()) {
        size_t end = s.find('\n', start);
        if (end == std::string::npos) end = s.size();
        std::string l = s.substr(start, end - start);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        v.push_back(tFromUTF8(l));
        start = end + 1;
      }
      return v;
    };
    if (!out.empty()) {
      kwLog(L"OUTPUT:");
      for (const std::wstring& l : lines(out)) kwLog(L"%ls", l.c_str());
    }
    if (!err.empty()) {
      kwLog(L"ERRORS:");
      for (const std::wstring& l : lines(err)) {
        kwLog(L"%ls", l.c_str());
        kwLogVisibleWarning(L"PDFToText:[%ls]%ls", pdfPath.c_str(), l.c_str());
      }
    }
  }
  kwLog(L"EXEC_DONE:%ls", command.c_str());
  return ok;
}

// ---------------------------------------------------------------------------
// Word-processor documents
// ---------------------------------------------------------------------------

std::wstring tDocxXMLToText(const std::string& xml, bool formatted) {
  // A single pass over the tags, without a parse tree. Text counts between an opening w:t and the
  // next tag, whatever that is, and other character data is ignored. An unclosed tag at the end
  // stops the scan and keeps the text gathered so far.
  std::wstring out;
  tsMarks marks;
  bool flags[3] = {false, false, false};
  bool inRunProps = false, inText = false;
  size_t textStart = 0;
  for (size_t i = 0; i < xml.size();) {
    if (xml[i] != '<') {
      ++i;
      continue;
    }
    const size_t close = xml.find('>', i);
    if (close == std::string::npos) break;
    if (inText) {
      const std::wstring text = Decode(xml.substr(textStart, i - textStart));
      if (formatted)
        marks.AppendText(out, text, flags);
      else
        out += text;
      inText = false;
    }
    const std::string tag = xml.substr(i + 1, close - i - 1);
    const std::string name = TagName(tag);
    const bool empty = !tag.empty() && tag.back() == '/';
    if (name == "w:r") {
      // Each run starts without formatting. This also clears flags set by a w:rPr outside a run,
      // such as the one for a paragraph's mark.
      flags[0] = flags[1] = flags[2] = false;
    } else if (name == "w:rPr") {
      inRunProps = !empty;
    } else if (name == "/w:rPr") {
      inRunProps = false;
    } else if (inRunProps && name == "w:b") {
      flags[0] = OnValue(tag);
    } else if (inRunProps && name == "w:i") {
      flags[1] = OnValue(tag);
    } else if (inRunProps && name == "w:u") {
      flags[2] = OnValue(tag);
    } else if (name == "w:t" && !empty) {
      inText = true;
      textStart = close + 1;
    } else if (name == "w:tab") {
      out += L'\t';
    } else if (name == "w:br" || name == "w:cr") {
      out += formatted ? L"<br>" : L"\n";
    } else if (name == "/w:p") {
      out += formatted ? L"<p>" : L"\n";
    }
    i = close + 1;
  }
  return out;
}

std::wstring tODTXMLToText(const std::string& xml) {
  std::wstring out;
  // A counter rather than a flag, because paragraphs can nest, as with a note inside a paragraph:
  // after the inner one closes, the rest of the outer one must still be read.
  int depth = 0;  // inside a text:p or text:h
  size_t textStart = std::string::npos;
  for (size_t i = 0; i < xml.size();) {
    if (xml[i] != '<') {
      ++i;
      continue;
    }
    const size_t close = xml.find('>', i);
    if (close == std::string::npos) break;
    // Text before a tag is written before the tag changes the depth, so the words ahead of a
    // closing text:p still count as inside it. Unlike the docx scan, this takes all character data
    // in a paragraph, including that in spans.
    if (depth > 0 && textStart != std::string::npos && i > textStart)
      out += Decode(xml.substr(textStart, i - textStart));
    const std::string tag = xml.substr(i + 1, close - i - 1);
    const std::string name = TagName(tag);
    const bool empty = !tag.empty() && tag.back() == '/';
    if ((name == "text:p" || name == "text:h") && !empty) {
      ++depth;
    } else if (name == "/text:p" || name == "/text:h") {
      if (depth > 0) --depth;
      out += L'\n';
    } else if (name == "text:p" || name == "text:h") {
      out += L'\n';  // an empty paragraph
    } else if (depth > 0 && name == "text:tab") {
      out += L'\t';
    } else if (depth > 0 && name == "text:line-break") {
      out += L'\n';
    } else if (depth > 0 && name == "text:s") {
      const std::string c = Attr(tag, "text:c");
      // A run of blanks is stored as a count. A missing count means 1, and others are held to
      // 1..1000: "3" gives three blanks, "0" or an unreadable value one, "5000" a thousand.
      const int n = c.empty() ? 1 : std::max(1, std::min(1000, std::atoi(c.c_str())));
      out.append(static_cast<size_t>(n), L' ');
    }
    textStart = close + 1;
    i = close + 1;
  }
  return out;
}

namespace {

// Reads RTF as text: groups keep their own formatting and may be skipped
// whole (the destinations that hold no document text), control words give
// breaks, tabs, symbols and characters, and \ucN says how many characters
// after each \uN stand in for it.
class tcRTFReader {
 public:
  tcRTFReader(const std::string& rtf, bool formatted) : m_rtf(rtf), m_formatted(formatted) {}

  // Meant for one call per reader, as the output, marks and group stack are not reset.
  std::wstring Read() {
    for (size_t i = 0; i < m_rtf.size();) {
      const char c = m_rtf[i];
      if (c == '{') {
        m_stack.push_back(m_stack.back());
        ++i;
        if (m_rtf.compare(i, 2, "\\*") == 0) m_stack.back().skip = true;
      } else if (c == '}') {
        // The outermost entry stays even when there are more closing braces than opening ones,
        // since the other methods use m_stack.back() unchecked.
        if (m_stack.size() > 1) m_stack.pop_back();
        ++i;
      } else if (c == '\r' || c == '\n') {
        // Line ends in the source are mere layout; breaks in the text come from control words such
        // as \par.
        ++i;
      } else if (c != '\\') {
        Character(static_cast<wchar_t>(static_cast<unsigned char>(c)));
        ++i;
      } else if (i + 1 < m_rtf.size()) {
        i = Control(i + 1);
      } else {
        break;
      }
    }
    return m_out;
  }

 private:
  struct tsGroup {
    bool skip = false;
    bool flags[3] = {false, false, false};  // bold, italic, underlined
    int uc = 1;
  };

  // Markup is told from document text by comparing the whole string. That works because Character
  // passes one character at a time, so a "<p>" typed in the document arrives as three pieces and
  // is escaped. Joining characters before this call would break it.
  void Emit(const std::wstring& s) {
    if (m_stack.back().skip || s.empty()) return;
    if (!m_formatted)
      m_out += s;
    else if (s == L"<p>" || s == L"<br>")
      m_marks.Append(m_out, s, m_stack.back().flags);
    else
      m_marks.AppendText(m_out, s, m_stack.back().flags);
  }
  // A character of the text, unless it stands in for the \uN before it.
  void Character(wchar_t c) {
    if (m_skipChars > 0)
      --m_skipChars;
    else
      Emit(std::wstring(1, c));
  }

  // \'hh: a character of Windows-1252 (the 0x80..0x9F block mapped) for
  // the usual documents. Without two hex digits nothing is written, and
  // what follows is read as it stands. Returns where reading goes on.
  size_t HexCharacter(size_t i) {
    static const wchar_t k1252[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                      0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
    int v = 0, digits = 0;
    for (; digits < 2 && i < m_rtf.size() && std::isxdigit(static_cast<unsigned char>(m_rtf[i])); ++digits, ++i) {
      const char h = m_rtf[i];
      v = v * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
    }
    if (digits == 2) Character(v >= 0x80 && v < 0xA0 ? k1252[v - 0x80] : static_cast<wchar_t>(v));
    return i;
  }

  // A control symbol or word after the backslash at i; returns where
  // reading goes on.
  size_t Control(size_t i) {
    const char s = m_rtf[i];
    if (s == '\\' || s == '{' || s == '}') {
      Character(static_cast<wchar_t>(s));
      return i + 1;
    }
    if (s == '\'') return HexCharacter(i + 1);
    if (!std::isalpha(static_cast<unsigned char>(s))) {
      if (s == '~') Emit(L"\u00A0");
      return i + 1;
    }
    size_t e = i;
    while (e < m_rtf.size() && std::isalpha(static_cast<unsigned char>(m_rtf[e]))) ++e;
    const std::string word = m_rtf.substr(i, e - i);
    bool hasParam = false;
    long param = 0;
    size_t p = e;
    if (p < m_rtf.size() && (m_rtf[p] == '-' || std::isdigit(static_cast<unsigned char>(m_rtf[p])))) {
      // The number has at most ten characters, the sign included; further digits are read as text.
      size_t q = p + 1;
      while (q < m_rtf.size() && std::isdigit(static_cast<unsigned char>(m_rtf[q])) && q - p < 10) ++q;
      param = std::strtol(m_rtf.substr(p, q - p).c_str(), nullptr, 10);
      hasParam = true;
      p = q;
    }
    // One blank after a control word only ends it and is not text: "\b word" gives "word", while a
    // second blank would be kept.
    if (p < m_rtf.size() && m_rtf[p] == ' ') ++p;
    ControlWord(word, hasParam, param);
    return p;
  }

  void ControlWord(const std::string& word, bool hasParam, long param) {
    static const char* const kSkipped[] = {
        "fonttbl", "colortbl",  "stylesheet", "info",         "pict",      "header",           "footer",
        "headerl", "headerr",   "footerl",    "footerr",      "object",    "themedata",        "datastore",
        "latentstyles", "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "filetbl", "revtbl"};
    tsGroup& g = m_stack.back();
    // A toggle without a number switches on, as does any number but 0: "\b" and "\b1" start bold,
    // "\b0" ends it.
    const bool on = !hasParam || param != 0;
    if (word == "par" || word == "line" || word == "sect" || word == "page") {
      Emit(m_formatted ? (word == "par" ? L"<p>" : L"<br>") : L"\n");
    } else if (word == "tab") {
      Emit(L"\t");
    } else if (word == "u") {
      // The number is a signed 16-bit value, so codes above 32767 are written negative: -3913
      // stands for 61623.
      const long v = param < 0 ? param + 65536 : param;
      if (!g.skip) Emit(std::wstring(1, static_cast<wchar_t>(v)));
      m_skipChars = g.uc;
    } else if (word == "uc") {
      g.uc = static_cast<int>(std::max(0L, std::min(param, 10L)));
    } else if (word == "b") {
      g.flags[0] = on;
    } else if (word == "i") {
      g.flags[1] = on;
    } else if (word == "ul") {
      g.flags[2] = on;
    } else if (word == "ulnone") {
      g.flags[2] = false;
    } else if (word == "plain") {
      g.flags[0] = g.flags[1] = g.flags[2] = false;
    } else if (const wchar_t* symbol = RTFSymbol(word)) {
      Emit(symbol);
    } else {
      // Marks the current group, so everything up to its closing brace is dropped, nested groups
      // included. Unknown words have no effect, and the text after them is kept.
      for (const char* k : kSkipped)
        if (word == k) g.skip = true;
    }
  }

  // A reference, so the string must outlive the reader.
  const std::string& m_rtf;
  const bool m_formatted;
  // Starts with one default group, so that back() is valid before the first brace.
  std::vector<tsGroup> m_stack = std::vector<tsGroup>(1);
  std::wstring m_out;
  tsMarks m_marks;
  int m_skipChars = 0;  // characters after \uN that stand in for it
};

}  // namespace

std::wstring tRTFToText(const std::string& rtf, bool formatted) { return tcRTFReader(rtf, formatted).Read(); }

// The extension alone picks the way to read, in any letter case; an unknown one gives false. A
// nonzero formatted gives HTML with marks for docx and rtf, whereas odt and doc come out as plain
// text either way.
bool tWordToText(const std::wstring& documentPath, const std::wstring& textPath, int formatted) {
  wxLogNull quiet;
  const std::wstring ext = [&] {
    std::wstring e = tFilenameGetExt(documentPath);
    for (wchar_t& c : e) c = static_cast<wchar_t>(std::towlower(c));
    return e;
  }();
  std::wstring text;
  if (ext == L"docx") {
    std::string xml;
    if (!ReadZipEntry(documentPath, wxT("word/document.xml"), xml)) {
      kwLog(L"tWordToText: not a readable document (%ls)", documentPath.c_str());
      return false;
    }
    text = tDocxXMLToText(xml, formatted != 0);
  } else if (ext == L"odt") {
    std::string xml;
    if (!ReadZipEntry(documentPath, wxT("content.xml"), xml)) {
      kwLog(L"tWordToText: not a readable document (%ls)", documentPath.c_str());
      return false;
    }
    text = tODTXMLToText(xml);
  } else if (ext == L"rtf") {
    std::string rtf;
    if (!ReadBytes(documentPath, rtf) || rtf.compare(0, 5, "{\\rtf") != 0) {
      kwLog(L"tWordToText: not an RTF document (%ls)", documentPath.c_str());
      return false;
    }
    text = tRTFToText(rtf, formatted != 0);
  } else if (ext == L"doc") {
    // The warning about the missing program appears once per run, so converting many documents
    // doesn't repeat it; each such call still returns false.
    static std::once_flag warned;
    const std::wstring antiword = tFindProgramOnPath(L"antiword");
    if (antiword.empty()) {
      std::call_once(warned, [] {
        kwLogVisibleWarning(L"Word documents (.doc) can't be converted: install the antiword package.");
      });
      return false;
    }
    std::string out;
    int rc = -1;
    std::string path = tToUTF8(documentPath);
    // A relative path beginning with a dash would be taken by antiword as an option; "-a.doc" is
    // passed as "./-a.doc".
    if (!path.empty() && path[0] == '-') path = "./" + path;
    if (!tRunProcess({tToUTF8(antiword), "-m", "UTF-8.txt", path}, out, 120000, &rc)) {
      kwLog(L"tWordToText: antiword failed (%d) for %ls", rc, documentPath.c_str());
      return false;
    }
    text = tFromUTF8(out);
  } else {
    return false;
  }
  // Paragraph marks as line breaks, table cell marks dropped.
  std::wstring clean;
  clean.reserve(text.size());
  for (wchar_t c : text) {
    // Character 7 is the cell mark and 13 the paragraph mark. The clean-up runs for all formats,
    // just before the file is written.
    if (c == 7) continue;
    clean += c == 13 ? L'\n' : c;
  }
  return WriteUTF8(textPath, clean);
}

// Asks for formatted output, so a docx or rtf text is written with its HTML marks.
bool tWordToTextDefault(const std::wstring& documentPath, const std::wstring& textPath) {
  return tWordToText(documentPath, textPath, 1);
}
