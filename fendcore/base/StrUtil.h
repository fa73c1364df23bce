#pragma once
// Text helpers: encodings, printf-style formatting, number parsing,
// tokenising, small edits, case mapping, escaping and entity expansion.
// Wide text is std::wstring (one code point per character); narrow text is
// UTF-8 unless an encoding number says otherwise.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <wx/fontenc.h>

class wxString;
class wxArrayString;
class wxOutputStream;

// ---------------------------------------------------------------------------
// Encodings
// ---------------------------------------------------------------------------

// Encoding numbers. Any value not listed here is treated as UTF-8.
enum {
  kwENCODING_LATIN1 = 22,   // one byte per character, ISO-8859-1
  kwENCODING_UTF8 = 29,
  kwENCODING_UTF16LE = 30,  // two bytes per unit, surrogate pairs above U+FFFF
  kwENCODING_UTF16BE = 31,  // only reported by the text-file reader
};

// The program's default encoding for text files without a byte-order mark
// (and of the fonts' 8-bit code page): UTF-8.
constexpr int kwDEFAULT_ENCODING = kwENCODING_UTF8;
// The wx font encoding that matches an encoding number.
wxFontEncoding kwGetEncoding(int encoding);

// Wide text to bytes in the given encoding. Latin-1 writes "?" for characters
// above U+00FF.
std::string kwWCToMB(const std::wstring& s, int encoding = kwENCODING_UTF8);
// Bytes in the given encoding to wide text. Malformed input decodes to
// U+FFFD; a trailing odd byte of UTF-16 is dropped.
std::wstring kwMBToWC(const std::string& s, int encoding = kwENCODING_UTF8);
std::wstring kwMBToWC(const char* p, size_t n, int encoding);
// Zero-terminated input: a 0 byte ends 8-bit text, a 0 unit ends UTF-16.
// Null gives "".
std::wstring kwMBToWC(const char* p, int encoding);
std::wstring kwMBToWC_C(const char* p, int encoding);
// The encoding number for a character-set name ("utf-8", "utf-16",
// "utf-16le", "utf-16be", "iso-8859-1", "latin1", "windows-1252", ...;
// letter case ignored); defaultEncoding for "" and unknown names.
int tGetEncodingByName(const std::wstring& name, int defaultEncoding);

// ---------------------------------------------------------------------------
// printf-style formatting
// ---------------------------------------------------------------------------
// Wide formats follow the C library's rules, like kwLog: "%ls" and "%lc"
// (or "%S", "%C") take wide arguments (const wchar_t*, wchar_t); "%s" and
// "%c" take narrow ones, and a narrow string is read as UTF-8 whatever the
// process locale. "%n" is refused (writes nothing). A null string argument
// prints "(null)". Narrow formats are the C library's.

std::wstring tStrFormat(const wchar_t* fmt, ...);
std::wstring tStrFormatV(const wchar_t* fmt, va_list args);
std::string tStrFormat8(const char* fmt, ...);
std::string tStrFormat8V(const char* fmt, va_list args);
// The arguments a wide format takes, in order, one letter each as
// tStrFormat reads them: 'i' an int (d, i, u, o, x, X, c, a '*' width or
// precision), 'l' a long, 'q' a long long, 'z' a size_t, 'j' an intmax_t,
// 't' a ptrdiff_t, 'f' a double, 'F' a long double, 'p' a pointer, 's' a
// narrow string, 'S' a wide one, 'w' a wide character, 'n' a %n. "%%"
// and a conversion not known take none.
std::string tFormatArgumentKinds(const wchar_t* fmt);
// Whether the text, used as a format in place of the reference (a
// translated catalogue text in place of the English one), reads the
// reference's arguments in their order, all of them or the first ones
// only (a form for one entry that leaves out the count), and holds no %n:
// given the reference's arguments it neither reads one of another kind
// nor one not given.
bool tFormatTakesTheArgumentsOf(const std::wstring& text, const std::wstring& reference);
// out := the formatted text.
void tStrPrintf(std::wstring& out, const wchar_t* fmt, ...);
// Append the formatted text to out.
void tStrAppend(std::string& out, const char* fmt, ...);
void tStrAppendW(std::wstring& out, const wchar_t* fmt, ...);
// Writes the formatted (narrow) text to a stream; false when the stream
// refused it.
bool tStreamAppend(wxOutputStream& out, const char* fmt, ...);

// Decimal digits grouped by "," in threes: 1234567 gives "1,234,567";
// negative numbers keep their sign in front.
std::wstring tCommafyInt(int64_t v);
std::wstring tCommafyIntC(uint64_t v);
std::wstring tIntToString(int v);
// Appends v's decimal digits to text (as tIntToString, without a text of
// its own for each number).
void tAppendDecimal(std::wstring& text, uint64_t v);

// ---------------------------------------------------------------------------
// Number and truth parsing
// ---------------------------------------------------------------------------
// wcstol-style: optional white space and sign, then the leading decimal
// digits; 0 when there are none. Results beyond the type's range saturate.
// Int and Long are 32-bit. Floating-point reading always uses "." as decimal
// point, whatever the process locale. Null reads as 0.
int tStringToInt(const wchar_t* s);
int tStringToInt(const std::wstring& s);
long tStringToLong(const wchar_t* s);
long tStringToLong(const std::wstring& s);
int64_t tStringToInt64(const wchar_t* s);
int64_t tStringToInt64(const std::wstring& s);
float tStringToFloat(const wchar_t* s);
float tStringToFloat(const std::wstring& s);
double tStringToDouble(const wchar_t* s);
double tStringToDouble(const std::wstring& s);
// A node, entry or other ID written as text: decimal digits alone, the
// number they spell, from 0 to 4294967295. Anything else (a sign, white
// space, other characters, a number past that range, an empty text or null)
// reads as 0, no ID.
uint32_t tStringToID(const wchar_t* s);
uint32_t tStringToID(const std::wstring& s);

// True exactly for "1", "y", "t", "T", and for "on", "yes" and "true" in any
// letter case. Everything else (null, "", "2", "yess", "-1", ...) is false.
bool tStrIsTrueHelper(const wchar_t* s);
bool tStrIsTrueHelper(const std::wstring& s);
bool tStrIsTrueHelper(const char* s);

// ---------------------------------------------------------------------------
// Tokenising
// ---------------------------------------------------------------------------
// Cuts text at every occurrence of the separator text (a whole text, such as
// "," or "{|}"). With a qualifier (quote) character, a field that begins with
// it runs to the next qualifier that is not doubled; a doubled qualifier
// stands for one, the qualifiers themselves are dropped, and separators
// inside the field are kept. Text after the closing qualifier up to the next
// separator is kept as it is. A qualifier elsewhere in a field is an
// ordinary character. Empty fields are kept; an empty text gives no fields.
// An empty separator gives the whole text as one field. out is replaced;
// returns the number of fields.
size_t tStrTok(const std::wstring& text, std::vector<std::wstring>& out, const std::wstring& sep,
               wchar_t quote = 0);
size_t tStrTok(const std::string& text, std::vector<std::string>& out, const std::string& sep,
               char quote = 0);
// The same, and for each field whether it began with the qualifier (a
// reader keeps the blanks at the edges of such a field: they are data).
size_t tStrTok(const std::wstring& text, std::vector<std::wstring>& out, const std::wstring& sep, wchar_t quote,
               std::vector<bool>& quoted);
// As tStrTok; the separator "%n" stands for a line break and cuts at "%n"
// (the line-break code of stored texts) as well as at CR LF, LF and CR.
size_t tStrTokW(const std::wstring& text, std::vector<std::wstring>& out, const std::wstring& sep,
                wchar_t quote = 0);

// Plain, fast splitting without qualifiers. Empty pieces are dropped.
class tcStrTok {
 public:
  static std::vector<std::wstring> StrTokFast(const std::wstring& text, wchar_t sep);
  static std::vector<std::wstring> StrTokFast(const std::wstring& text, const std::wstring& sep);
  static wxArrayString StrTokFastWX(const wxString& text, const wxString& sep);
};

// Cuts text at any of the separators (the longest one wins where several
// match at one place). trim: trim white space from each piece. dropEmpty:
// leave out pieces that are empty (after trimming).
std::vector<std::wstring> tSmartSplit(const std::wstring& text, const std::vector<std::wstring>& separators,
                                      bool trim, bool dropEmpty);

// ---------------------------------------------------------------------------
// Small edits and tests
// ---------------------------------------------------------------------------
// The first n characters (all of them when shorter).
std::wstring tStrLeft(const std::wstring& s, size_t n);
// Up to len characters from start; "" when start is past the end.
std::wstring tSubstr(const std::wstring& s, size_t start, size_t len = std::wstring::npos);
// Length of a zero-terminated text; 0 for null.
size_t tStrlen(const wchar_t* s);
// Replaces occurrences of find (every one, or the first only) in place;
// returns how many were replaced. An empty find text replaces nothing.
size_t tStrReplace(std::wstring& text, const std::wstring& find, const std::wstring& repl, bool all = true);
size_t tStrReplaceW(std::wstring& text, const std::wstring& find, const std::wstring& repl, bool all = true);
size_t tStrReplace8(std::string& text, const std::string& find, const std::string& repl, bool all = true);

// Case-sensitive prefix test where null on either side never matches and an
// empty prefix matches only the empty text.
bool tStrStartsWithC(const wchar_t* text, const wchar_t* prefix);
bool tStrStartsWithC(const char* text, const char* prefix);
// Plain prefix and suffix tests (an empty prefix or suffix always matches).
bool tStrStartsWithW(const std::wstring& text, const std::wstring& prefix);
bool tStrEndsWith(const std::wstring& text, const std::wstring& suffix);
// The text before the first sep (all of it when sep is missing) and after it
// ("" when sep is missing).
std::wstring tStrBeforeFirst(const std::wstring& text, wchar_t sep);
std::wstring tStrAfterFirst(const std::wstring& text, wchar_t sep);

// Trimming in place (white space: ASCII blanks and controls TAB, LF, VT, FF,
// CR, and the Unicode spaces U+2000..U+200A, U+2028, U+2029, U+3000; the
// no-break space is kept). They return text.
std::wstring& tStrTrim(std::wstring& text);
std::wstring& tStrTrimL(std::wstring& text);
std::wstring& tStrTrimR(std::wstring& text);
// Removes every trailing character that is one of chars.
std::wstring& tStrTrimCharsR(std::wstring& text, const wchar_t* chars);
bool tIsWhiteSpace(wchar_t c);

// Case mapping by code point (simple Unicode mappings), independent of the
// process locale.
std::wstring tMakeLower(const std::wstring& s);
std::wstring tMakeUpper(const std::wstring& s);
wxString tMakeLower(const wxString& s);
wxString tMakeUpper(const wxString& s);
std::wstring tMakeLower(const wchar_t* s);
std::wstring tMakeUpper(const wchar_t* s);
std::wstring tStrToLower(const std::wstring& s);
std::wstring tStrToUpper(const std::wstring& s);
wchar_t tToLowerChar(wchar_t c);
wchar_t tToUpperChar(wchar_t c);

// True for every character that is not a letter.
bool tIsNonLetter(wchar_t c);
// True for a UTF-16 high (leading) surrogate, U+D800..U+DBFF.
bool tIsSurrogateHi(wchar_t c);
// A code point as a one-character text; 0, surrogates and values above
// U+10FFFF give "".
std::wstring tUTF32ToStr(uint32_t c);
// Zero-terminated UTF-32 text; invalid code points are left out. Null gives "".
std::wstring tUTF32ToStr(const uint32_t* p);
std::wstring tUTF32CharToString(uint32_t c);
// The code point at index i (a surrogate pair that slipped into the text is
// joined); 0 past the end.
uint32_t tUTF16StringCharToUTF32(const std::wstring& s, size_t i = 0);
// The code point of a surrogate pair; U+FFFD when the two don't form one.
uint32_t tSurrogatePairToChar(wchar_t hi, wchar_t lo);

// ---------------------------------------------------------------------------
// Escaping and markup
// ---------------------------------------------------------------------------
// Percent-encodes every byte of the UTF-8 text except the unreserved ASCII
// characters A-Z a-z 0-9 "-" "." "_" "~" (so "/", "%", "?", "#", "+" and
// space are all encoded), with upper-case hex digits.
std::string tURLEscape(const std::string& utf8);
std::wstring tURLEscape(const std::wstring& text);
// Decodes "%XX" (two hex digits, either case) to that byte and "+" to a
// space. A "%" without two hex digits after it is an error: false, and out is
// left unchanged.
bool tURLDecode(const std::string& in, std::string& out);

// HTML: "&" "<" ">" "\"" "'" as "&amp;" "&lt;" "&gt;" "&quot;" "&#39;".
std::wstring tEscapeHTMLChars(const std::wstring& s);
// XML for files other programs read, through the one XML escaper
// (fendcore/base/XMLEscape.h) with characters XML cannot carry (other
// controls, lone surrogates, U+FFFE, U+FFFF) left out and carriage returns
// as "&#13;", so that any XML reader gets the rest back exactly:
// - tEscapeXMLCharacters: the five predefined entities ("'" as "&apos;"),
//   for a text that may stand anywhere, a quoted literal included;
// - tEscapeXMLText: "&", "<", ">" escaped; in an attribute value (attribute
//   true) also '"', line feeds and tabs (as "&#10;", "&#9;").
std::wstring tEscapeXMLCharacters(const std::wstring& s);
std::wstring tEscapeXMLText(const std::wstring& s, bool attribute);
// Every character of `chars` in s preceded by `prefix`, or (prefix 0)
// doubled: "'" doubled in an SQL string literal, "&" in a menu label, "/"
// after a backslash in a filter's path name.
std::wstring tEscapeCharsWith(const std::wstring& s, const wchar_t* chars, wchar_t prefix = 0);
// A CSV field: quoted when it holds sep, '"', CR or LF or begins or ends with
// a blank or tab, with '"' doubled.
std::wstring tEscapeCSVString(const std::wstring& s, wchar_t sep = L',');
// Formula guard of CSV cells: a cell that starts with "=", "+", "-" or "@"
// (after any number of "'") gets one more "'" in front, so a spreadsheet
// shows it as text; tCSVUnguardFormula takes exactly that "'" off again.
std::wstring tCSVGuardFormula(const std::wstring& cell);
std::wstring tCSVUnguardFormula(const std::wstring& cell);

// Entity names and their replacement texts.
typedef std::map<std::wstring, std::wstring> tcEntityMap;
// The default bound on the expanded size, in characters.
constexpr size_t kwMAX_ENTITY_EXPANSION = 16 * 1024 * 1024;
// Expands numeric references ("&#123;", "&#x1F600;"), the predefined XML
// entities and the named entities of the map (one level: replacement texts
// are not expanded again). References to 0, surrogates or values above
// U+10FFFF, unknown names and malformed references stay as they are. Once
// the result would grow past maxChars, the rest of the text is copied
// unexpanded and *truncated (when given) is set.
std::wstring tExpandEntities(const std::wstring& text, const tcEntityMap& entities,
                             size_t maxChars = kwMAX_ENTITY_EXPANSION, bool* truncated = nullptr);

// Removes tags ("<...>") and the inline style codes "%b", "%B", "%i", "%I",
// "%u", "%r", "%l", "%k"; "%n" becomes a space and "%%" a single "%".
std::wstring tStripMarkup(const std::wstring& s);

// The text rule of the node model: text nodes and text values hold plain
// text in the percent markup: "%%" is a literal "%", "%n" a line break, and
// "%b" "%B" "%i" "%I" "%u" "%r" "%l" "%k" are inline style codes. Tabs and
// every other character stand for themselves.
// Plain text (as read from an interchange file) in the model's form: "%"
// doubled, line breaks ("\r\n", "\n", "\r") as "%n".
std::wstring tTextToPercentMarkup(const std::wstring& plain);
// Model text as plain text for an interchange file: "%%" -> "%", "%n" -> a
// line feed, inline style codes dropped; a "%" before any other character
// (stored by older imports) stays as it is, and so do raw line breaks.
std::wstring tPercentMarkupToText(const std::wstring& markup);
// Model text as the own XML format writes it: the markup as it is, but a
// literal percent sign as one "%" wherever that cannot be read as a code
// (the "%%" of "50%%" or "%%s"; kept doubled before "%", "n" or a style
// code's letter). tPercentMarkupFromFile reads it back: a "%" before any
// other character (or at the end) is a literal one.
std::wstring tPercentMarkupForFile(const std::wstring& markup);
std::wstring tPercentMarkupFromFile(const std::wstring& text);
// A menu label without its accelerator marks ("&&" stays one "&") and
// without the tab and shortcut text after it.
std::wstring tStripMenuCodes(const std::wstring& s);
