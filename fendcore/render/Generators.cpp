// Output generators: HTML, plain text and RTF, and the escaping of document text.
#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/render/InlineMarkup.h"
#include "fendcore/render/Render.h"
#include "fendcore/render/ResultsHTML.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/Styles.h"

// Works in two passes: disallowed control characters first become U+FFFD one for one, so the
// length stays the same, then tEscapeHTMLChars handles the markup characters. "a", 0x01, "b" goes
// into the second pass as "a", U+FFFD, "b".
std::wstring tEscapeHTML(const std::wstring& s) {
  // Control characters other than tab and line breaks are not allowed in HTML text.
  std::wstring t(s);
  for (wchar_t& c : t)
    if ((c < 0x20 && c != L'\t' && c != L'\n' && c != L'\r') || c == 0x7f) c = L'\uFFFD';
  return tEscapeHTMLChars(t);
}

std::wstring tEscapeScriptString(const std::wstring& s) {
  std::wstring out;
  for (wchar_t c : s) {
    // Both quote kinds are escaped, so the result fits either. The characters <, > and & matter
    // when the script stands inside an HTML page, where "</script>" in a text would end the script
    // early. 0x2028 and 0x2029 count as line ends in older JavaScript string literals.
    if (c == L'\\' || c == L'"' || c == L'\'' || c < 0x20 || c == L'<' || c == L'>' || c == L'&' || c == 0x2028 ||
        c == 0x2029) {
      wchar_t buf[8];
      std::swprintf(buf, 8, L"\\u%04x", (unsigned)c);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

std::string tEscapeRTF(const std::wstring& s) {
  std::string out;
  auto unit = [&](unsigned u) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u%d?", (int)(int16_t)u);
    out += buf;
  };
  for (wchar_t c : s) {
    unsigned u = (unsigned)c;
    if (c == L'\\' || c == L'{' || c == L'}') {
      out += '\\';
      out += (char)c;
    } else if (c == L'\n') {
      // The trailing space ends the control word and is swallowed by the reader; it doesn't show
      // up in the text.
      out += "\\line ";
    } else if (c == L'\t') {
      out += "\\tab ";
    } else if (u < 0x20 || u == 0x7f) {
      // control characters are dropped
    } else if (u < 0x80) {
      out += (char)c;
    } else if (u < 0x10000) {
      unit(u);
    } else {
      u -= 0x10000;
      unit(0xD800 + (u >> 10));
      unit(0xDC00 + (u & 0x3FF));
    }
  }
  return out;
}

// ---- HTML ----

namespace {

// Indexed by a border's nStyle, so the order must follow the BORDER_ constants.
const char* kBorderNames[BORDER_MAX] = {"none",  "hidden", "dotted", "dashed", "solid",
                                        "double", "groove", "ridge",  "inset",  "outset"};
const char* kAlign[] = {"left", "center", "right", "justify"};
// Indexed by nTableWidthUnit; the range test in GenerateCSS admits 0 to 3 and has to grow with
// this table.
const char* kUnits[] = {"pt", "cm", "%", "px"};

// %g drops trailing zeros, so 12.0 gives "12" and 1.5 gives "1.5".
std::string Num(float f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", (double)f);
  return buf;
}

// A font name reduced to characters that cannot leave a quoted CSS string.
std::string SafeFontName(const std::wstring& s) {
  std::wstring t;
  for (wchar_t c : s)
    if (std::iswalnum(c) || c == L' ' || c == L'-' || c == L'_' || c == L'.') t += c;
  return tToUTF8(t);
}

// Appends one side's border. An unknown style or BORDER_NONE writes nothing, and the padding is
// then left out as well. Without a colour the declaration stays valid, and CSS falls back to the
// text colour.
void AddBorder(std::string& css, const char* side, const tcBorder& b) {
  if (b.nStyle < 0 || b.nStyle >= BORDER_MAX || b.nStyle == BORDER_NONE) return;
  css += std::string("border-") + side + ":" + Num(b.fWidth) + "px " + kBorderNames[b.nStyle];
  const std::wstring border = tStyleColourHex(b.sColour);
  if (!border.empty()) css += " #" + tToUTF8(border);
  css += ";";
  if (b.fPadding > 0) css += std::string("padding-") + side + ":" + Num(b.fPadding) + "px;";
}

}  // namespace

// Call this before writing and not between a begin and its end: the edit methods test
// m_bEditInPreview on both sides, and a change in between would leave a span unclosed or close one
// too many.
void tcHTMLGenerator::InitGenerator(int engine, bool showWhitespace, bool editInPreview, bool showEditTags) {
  m_nEngine = engine;
  m_bShowWhitespace = showWhitespace;
  m_bEditInPreview = editInPreview;
  m_bShowEditTags = showEditTags;
}

// Returns either the block half or the character half of a style as unescaped CSS, empty when
// there is nothing to say. Callers must escape it before putting it in an attribute. The character
// half ends with the style's own declarations, so these override generated ones for the same
// property.
std::string tcHTMLGenerator::GenerateCSS(const tcStyle& s, bool paragraph) {
  std::string css;
  if (paragraph) {
    // Block properties go on the paragraph; the character format on the span inside it.
    if (s.eAlignment >= ALIGN_LEFT && s.eAlignment <= ALIGN_JUSTIFY && s.eAlignment != ALIGN_LEFT)
      css += std::string("text-align:") + kAlign[s.eAlignment] + ";";
    // The two indents are added into one margin: 18 and 18 give "margin-left:36pt;". A sum of zero
    // writes nothing.
    if (s.fIndentL + s.fIndentNested != 0) css += "margin-left:" + Num(s.fIndentL + s.fIndentNested) + "pt;";
    if (s.fIndentR != 0) css += "margin-right:" + Num(s.fIndentR) + "pt;";
    if (s.fIndent != 0) css += "text-indent:" + Num(s.fIndent) + "pt;";
    if (s.fSpaceA != 0) css += "margin-top:" + Num(s.fSpaceA) + "pt;";
    if (s.fSpaceB != 0) css += "margin-bottom:" + Num(s.fSpaceB) + "pt;";
    if (s.bTable && s.fTableWidth > 0 && s.nTableWidthUnit >= 0 && s.nTableWidthUnit <= 3)
      css += "width:" + Num(s.fTableWidth) + kUnits[s.nTableWidthUnit] + ";";
    AddBorder(css, "top", s.BorderT);
    AddBorder(css, "bottom", s.BorderB);
    AddBorder(css, "left", s.BorderL);
    AddBorder(css, "right", s.BorderR);
    return css;
  }
  std::string font = SafeFontName(s.sFont);
  if (!font.empty()) css += "font-family:'" + font + "';";
  if (s.fSize > 0 && s.fSize < 1000) css += "font-size:" + Num(s.fSize) + "pt;";
  // On and off are both written because off must cancel a format inherited from an enclosing
  // element. A state matching none of the tests writes nothing and so inherits.
  if (s.nB == STYLE_ON) css += "font-weight:bold;";
  if (s.nB == STYLE_OFF) css += "font-weight:normal;";
  if (s.nB == STYLE_INVERT) css += "font-weight:bolder;";
  if (s.nI == STYLE_ON || s.nI == STYLE_INVERT) css += "font-style:italic;";
  if (s.nI == STYLE_OFF) css += "font-style:normal;";
  if (s.nU == STYLE_ON) css += "text-decoration:underline;";
  if (s.nU == STYLE_OFF) css += "text-decoration:none;";
  if (s.nSup == STYLE_ON) css += "vertical-align:super;font-size:smaller;";
  if (s.nSub == STYLE_ON) css += "vertical-align:sub;font-size:smaller;";
  if (s.nSC == STYLE_ON) css += "font-variant:small-caps;";
  if (s.nC == STYLE_ON) css += "text-transform:uppercase;";
  const std::wstring fore = tStyleColourHex(s.sColourF), back = tStyleColourHex(s.sColourB);
  if (!fore.empty()) css += "color:#" + tToUTF8(fore) + ";";
  if (!back.empty()) css += "background-color:#" + tToUTF8(back) + ";";
  // A paragraph style gets its borders from the block half; repeating them here would draw a
  // second frame around the span inside it.
  if (!s.bParagraph) {
    AddBorder(css, "top", s.BorderT);
    AddBorder(css, "bottom", s.BorderB);
    AddBorder(css, "left", s.BorderL);
    AddBorder(css, "right", s.BorderR);
  }
  // The style's own declarations go last; the caller escapes the whole text
  // for the attribute value, so they cannot leave it.
  css += tToUTF8(s.sHTMLStyle);
  return css;
}

// The title is escaped once and used twice, in the title element and in the visible heading. Body
// and html stay open until Footer.
void tcHTMLGenerator::Header(const std::wstring& title, bool rtl) {
  m_bRTL = rtl;
  const std::string t = tToUTF8(tEscapeHTML(title));
  m_sOut += "<!DOCTYPE html>\n<html dir=\"";
  m_sOut += rtl ? "rtl" : "ltr";
  // A page that reads as a glossary: a heading, and entries set apart.
  m_sOut += "\"><head><meta charset=\"utf-8\"><title>" + t +
            "</title>\n<style>\n"
            "body{font-family:sans-serif;line-height:1.45;color:#222;max-width:60em;margin:2em auto;padding:0 1em}\n"
            "h1{font-size:1.6em;font-weight:normal;border-bottom:1px solid #bbb;padding-bottom:.3em}\n"
            ".entry{padding:.5em 0;border-bottom:1px solid #e4e4e4}\n"
            ".section[dir=rtl] .entry{text-align:right}\n"
            "</style></head><body>\n<h1>" +
            t + "</h1>\n";
}

void tcHTMLGenerator::Footer() { m_sOut += "</body></html>\n"; }

void tcHTMLGenerator::ArticleBegin(const tcNode*) {
  // An entry written for editing in the page is editable as a whole, so
  // that typing and deleting across its parts reach the page's observers.
  m_sOut += m_bEditInPreview ? "<div class=\"entry\" contenteditable=\"true\">" : "<div class=\"entry\">";
}
void tcHTMLGenerator::ArticleEnd() { m_sOut += "</div>\n"; }

void tcHTMLGenerator::EditValueBegin(const std::string& id) {
  if (m_bEditInPreview) m_sOut += "<span id=\"" + id + "\">";
}
void tcHTMLGenerator::EditValueEnd() {
  if (m_bEditInPreview) m_sOut += "</span>";
}
// Leaves the outer span open for the element's content, while the inner marker span is closed at
// once. With id "e5" the ids are "Xe5", "e5" and, from EditElementEnd, "e5end".
void tcHTMLGenerator::EditElementBegin(const std::string& id, const std::wstring& name) {
  if (!m_bEditInPreview) return;
  // "X" + id carries the element's marks; the marker names the element
  // while edit tags are shown.
  m_sOut += "<span id=\"X" + id + "\"><span id=\"" + id +
            "\" class=\"editinpreviewelemmarker\" contenteditable=\"false\"";
  // The marker's start tag is still unfinished here, so both branches have to supply its ">" as
  // well as the closing tag.
  if (m_bShowEditTags)
    m_sOut += " style=\"font-size:0.7em;color:#8080a0;\">&lt;" + tToUTF8(tEscapeHTML(name)) + "&gt;</span>";
  else
    m_sOut += "></span>";
}
void tcHTMLGenerator::EditElementEnd(const std::string& id) {
  if (m_bEditInPreview) m_sOut += "<span id=\"" + id + "end\" class=\"editinpreviewelemmarkerend\"></span></span>";
}

void tcHTMLGenerator::SectionBegin(bool rtl) {
  m_sOut += rtl ? "<div class=\"section\" dir=\"rtl\">\n" : "<div class=\"section\" dir=\"ltr\">\n";
}

// The CSS is widened for tEscapeHTML and then turned back into UTF-8. Even without CSS a bare div
// is opened, because ParagraphEnd closes one unconditionally.
void tcHTMLGenerator::ParagraphBegin(const tcStyle& style) {
  std::string css = GenerateCSS(style, true);
  m_sOut += css.empty() ? "<div>" : "<div style=\"" + tToUTF8(tEscapeHTML(tFromUTF8(css))) + "\">";
}

void tcHTMLGenerator::ParagraphEnd() { m_sOut += "</div>"; }

void tcHTMLGenerator::BeginStyle(const tcStyle& style) {
  std::string css = GenerateCSS(style, false);
  m_sOut += css.empty() ? "<span>" : "<span style=\"" + tToUTF8(tEscapeHTML(tFromUTF8(css))) + "\">";
}

void tcHTMLGenerator::EndStyle(const tcStyle&) { m_sOut += "</span>"; }

// Returns the tag instead of writing it; HighlightBegin appends it. The class is present even when
// the style yields no CSS.
std::string tcHTMLGenerator::HighlightOpening(const tsHighlight& h) {
  std::string css = GenerateCSS(h.style, false);
  return css.empty() ? "<span class=\"highlight\">"
                     : "<span class=\"highlight\" style=\"" + tToUTF8(tEscapeHTML(tFromUTF8(css))) + "\">";
}

void tcHTMLGenerator::HighlightBegin(const tsHighlight& h) { m_sOut += HighlightOpening(h); }

void tcHTMLGenerator::HighlightEnd() { m_sOut += "</span>"; }

namespace {

// What an inline-markup toggle writes: its HTML tags and the RTF group it
// opens (a "}" closes it).
struct tsToggleOutput {
  const char* htmlOpen;
  const char* htmlClose;
  const char* rtfOpen;
};

const tsToggleOutput& ToggleOutput(wchar_t code) {
  // In the order of kInlineMarkupCodes ("iIbBurlk").
  static const tsToggleOutput kOutputs[] = {
      {"<i>", "</i>", "{\\i "},      {"<i>", "</i>", "{\\i "},          {"<b>", "</b>", "{\\b "},
      {"<b>", "</b>", "{\\b "},      {"<u>", "</u>", "{\\ul "},         {"<sup>", "</sup>", "{\\super "},
      {"<sub>", "</sub>", "{\\sub "}, {"<s>", "</s>", "{\\strike "},
  };
  // The position in kInlineMarkupCodes is the row: "B" is at 3, bold. Code 0 is tested first
  // because wcschr would find the string's terminator and give index 8, one past the table.
  const wchar_t* at = code ? std::wcschr(kInlineMarkupCodes, code) : nullptr;
  return kOutputs[at ? at - kInlineMarkupCodes : 7];  // anything else: strikeout
}

}  // namespace

void tcHTMLGenerator::Text(const std::wstring& s) {
  auto plain = [this](const std::wstring& t) {
    std::wstring e = tEscapeHTML(t);
    // Runs after escaping and swaps only ordinary spaces for a middle dot; tabs and line breaks
    // stay as they are.
    if (m_bShowWhitespace) {
      std::wstring w;
      for (wchar_t c : e) w += c == L' ' ? std::wstring(L"\u00B7") : std::wstring(1, c);
      e.swap(w);
    }
    m_sOut += tToUTF8(e);
  };
  // Text without a percent sign can't hold markup, so it skips the parser.
  if (s.find(L'%') == std::wstring::npos) return plain(s);
  for (const tsMarkupPiece& p : tParseInlineMarkup(s)) {
    switch (p.kind) {
      case tsMarkupPiece::TEXT: plain(p.text); break;
      case tsMarkupPiece::LINEBREAK: m_sOut += "<br>"; break;
      case tsMarkupPiece::OPEN: m_sOut += ToggleOutput(p.code).htmlOpen; break;
      case tsMarkupPiece::CLOSE: m_sOut += ToggleOutput(p.code).htmlClose; break;
    }
  }
}

// An isolate of its own direction (HTML's bdi): the value's runs go right
// to left, and the text around it keeps its order.
void tcHTMLGenerator::RightToLeftValueBegin() { m_sOut += "<bdi dir=\"rtl\">"; }
void tcHTMLGenerator::RightToLeftValueEnd() { m_sOut += "</bdi>"; }

void tcHTMLGenerator::CodeMarker(const std::wstring&, const std::wstring& label) {
  // The label goes through tCodeMarkerHTML, whose result is appended as finished HTML with no
  // further escaping here.
  m_sOut += tToUTF8(tCodeMarkerHTML(label));
}

// ---- text ----

void tcTextGenerator::ParagraphBegin(const tcStyle&) {
  // Starts a new line only when the output has text that doesn't already end in one, so there is
  // no leading blank line and empty paragraphs leave no gaps.
  if (!m_sOut.empty() && m_sOut.back() != '\n') m_sOut += "\n";
}

void tcTextGenerator::Text(const std::wstring& s) { m_sOut += tToUTF8(tPercentMarkupToText(s)); }

// ---- RTF ----

void tcRTFGenerator::Header(const std::wstring&, bool rtl) {
  m_bRTL = rtl;
  // The outer group stays open after this method; the document's text goes inside it. The title
  // isn't used.
  m_sOut += "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl{\\f0 Arial;}}";
  // The empty first entry is the automatic colour, which makes yellow number 1.
  m_sOut += "{\\colortbl;\\red255\\green255\\blue0;}\n";
  if (rtl) m_sOut += "\\rtlpar ";
}

void tcRTFGenerator::ParagraphBegin(const tcStyle& style) {
  // \par ends the paragraph before, so it comes ahead of the alignment word. RTF carries alignment
  // over to the next paragraph, which is why left is written out too, unlike in the CSS; a value
  // out of range keeps the previous alignment.
  m_sOut += "\\par ";
  static const char* align[] = {"\\ql ", "\\qc ", "\\qr ", "\\qj "};
  if (style.eAlignment >= ALIGN_LEFT && style.eAlignment <= ALIGN_JUSTIFY) m_sOut += align[style.eAlignment];
}

void tcRTFGenerator::BeginStyle(const tcStyle& s) {
  // The group keeps the settings below local: its closing brace restores the earlier format.
  // STYLE_INVERT writes nothing here.
  m_sOut += "{";
  size_t start = m_sOut.size();
  if (s.nB == STYLE_ON) m_sOut += "\\b";
  if (s.nB == STYLE_OFF) m_sOut += "\\b0";
  if (s.nI == STYLE_ON) m_sOut += "\\i";
  if (s.nI == STYLE_OFF) m_sOut += "\\i0";
  if (s.nU == STYLE_ON) m_sOut += "\\ul";
  if (s.nU == STYLE_OFF) m_sOut += "\\ul0";
  if (s.nSup == STYLE_ON) m_sOut += "\\super";
  if (s.nSub == STYLE_ON) m_sOut += "\\sub";
  if (s.nSC == STYLE_ON) m_sOut += "\\scaps";
  if (s.nC == STYLE_ON) m_sOut += "\\caps";
  // \fs counts half points, rounded to the nearest: 12 gives \fs24.
  if (s.fSize > 0 && s.fSize < 1000) m_sOut += "\\fs" + std::to_string((int)(s.fSize * 2 + 0.5f));
  // Without the space, \b followed by "old" would read as the word \bold. When no control word was
  // written, a space would show up as text, hence the size comparison.
  if (m_sOut.size() > start) m_sOut += " ";  // ends the last control word
}

void tcRTFGenerator::Text(const std::wstring& s) {
  if (s.find(L'%') == std::wstring::npos) {
    m_sOut += tEscapeRTF(s);
    return;
  }
  // Each toggle opens a group and "}" ends the innermost one, so pieces have to arrive properly
  // nested.
  for (const tsMarkupPiece& p : tParseInlineMarkup(s)) {
    if (p.kind == tsMarkupPiece::TEXT) {
      m_sOut += tEscapeRTF(p.text);
    } else if (p.kind == tsMarkupPiece::LINEBREAK) {
      m_sOut += "\\line ";
    } else if (p.kind == tsMarkupPiece::CLOSE) {
      m_sOut += "}";
    } else {
      m_sOut += ToggleOutput(p.code).rtfOpen;
    }
  }
}
