#include "import/WorkbookToCSV.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <freexl.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "import/XMLReaderFactory.h"

XERCES_CPP_NAMESPACE_USE

namespace {

// ---------------------------------------------------------------------------
// Cell texts

std::string FromWide(const std::wstring& w) { return tToUTF8(w); }

std::wstring FromXMLCh(const XMLCh* s, size_t n = std::wstring::npos) {
  std::wstring out;
  if (!s) return out;
  for (size_t i = 0; i < n && s[i]; ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    out += (wchar_t)c;
  }
  return out;
}

// Days since 1970-01-01 to a civil date.
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = (unsigned)(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long yy = (long long)yoe + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = (int)(yy + (m <= 2));
}

std::string DateTimeText(double serial, bool date1904) {
  long long totalSeconds = (long long)std::llround(serial * 86400.0);
  long long days = totalSeconds / 86400;
  long long secs = totalSeconds % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  // Serial 0 is 1899-12-30 in the 1900 system (so 61 is 1900-03-01), and
  // 1904-01-01 in the 1904 system.
  long long epoch = date1904 ? -24107 : -25569;
  int y;
  unsigned m, d;
  CivilFromDays(days + epoch, y, m, d);
  char buf[64];
  snprintf(buf, sizeof buf, "%04d-%02u-%02u %02lld:%02lld:%02lld", y, m, d, secs / 3600, (secs / 60) % 60,
           secs % 60);
  return buf;
}

// A cell's text as a CSV field: its line breaks stay (as line feeds), the
// field quoted around them, since the CSV run reads a quoted field over
// lines.
std::string CellField(const std::string& text) {
  std::wstring w = tFromUTF8(text);
  std::wstring lines;
  lines.reserve(w.size());
  for (size_t i = 0; i < w.size(); ++i) {
    if (w[i] == L'\r') {
      lines += L'\n';
      if (i + 1 < w.size() && w[i + 1] == L'\n') ++i;
    } else {
      lines += w[i];
    }
  }
  return FromWide(tEscapeCSVString(lines, L','));
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// A string of the workbook as the characters it stands for: the format
// writes a character XML cannot carry (a carriage return, a control
// character) as "_x" four hex digits "_" ("_x000D_"), and a "_x" of the
// text itself as "_x005F_x".
std::wstring DecodeXString(const std::wstring& s) {
  if (s.find(L"_x") == std::wstring::npos) return s;
  std::wstring out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == L'_' && i + 6 < s.size() && s[i + 1] == L'x' && s[i + 6] == L'_') {
      int code = 0;
      bool hex = true;
      for (size_t k = i + 2; k < i + 6 && hex; ++k) {
        const int d = HexDigit(s[k]);
        hex = d >= 0;
        code = code * 16 + d;
      }
      if (hex) {
        out += (wchar_t)code;
        i += 6;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// Cells of one sheet: row -> column -> text (UTF-8).
typedef std::map<long, std::map<long, std::string>> tcSheetCells;

void WriteSheet(const tcSheetCells& cells, FILE* out) {
  if (cells.empty()) return;
  long minCol = LONG_MAX, maxCol = LONG_MIN;
  for (const auto& r : cells)
    for (const auto& c : r.second) {
      minCol = std::min(minCol, c.first);
      maxCol = std::max(maxCol, c.first);
    }
  long firstRow = cells.begin()->first, lastRow = cells.rbegin()->first;
  for (long r = firstRow; r <= lastRow; ++r) {
    auto row = cells.find(r);
    std::string line;
    // A row without cells is an empty line: a sheet's far corner does not
    // make every empty row a line of empty fields. The empty fields between
    // a row's cells are written as their separators at once (a cell far to
    // the right otherwise costs a look-up for every column of every row).
    if (row != cells.end()) {
      long at = minCol;  // the column the line has reached
      for (const auto& cell : row->second) {
        line.append(static_cast<size_t>(cell.first - at), ',');
        line += CellField(cell.second);
        at = cell.first;
      }
      line.append(static_cast<size_t>(maxCol - at), ',');
    }
    line += '\n';
    // A write not taken (memory or disk ran out) ends the sheet: the
    // stream's error tells the caller the copy is cut.
    if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) return;
  }
}

// ---------------------------------------------------------------------------
// XML parts of an .xlsx container

class tcPartHandler : public DefaultHandler {
 public:
  std::function<void(const std::wstring& name, const Attributes& attrs)> onStart;
  std::function<void(const std::wstring& name)> onEnd;
  std::function<void(const std::wstring& text)> onText;
  void startElement(const XMLCh* const, const XMLCh* const local, const XMLCh* const,
                    const Attributes& attrs) override {
    if (onStart) onStart(FromXMLCh(local), attrs);
  }
  void endElement(const XMLCh* const, const XMLCh* const local, const XMLCh* const) override {
    if (onEnd) onEnd(FromXMLCh(local));
  }
  void characters(const XMLCh* const chars, const XMLSize_t length) override {
    if (onText) onText(FromXMLCh(chars, length));
  }
  // Workbook parts never declare a document type; one that does is refused
  // before any of its entities is declared.
  void startDTD(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {
    throw SAXException("the part declares a document type (DTD), which workbook parts never do");
  }
};

std::wstring Attr(const Attributes& attrs, const wchar_t* local) {
  for (XMLSize_t i = 0; i < attrs.getLength(); ++i)
    if (FromXMLCh(attrs.getLocalName(i)) == local) return FromXMLCh(attrs.getValue(i));
  return std::wstring();
}

struct tsXercesScope {
  tsXercesScope() { XMLPlatformUtils::Initialize(); }
  ~tsXercesScope() { XMLPlatformUtils::Terminate(); }
};

// Parses one XML part of the container through the program's hardened
// parser (no external entities, bounded expansion, no DTD at all). An
// absent (empty) part reads as nothing. False with the reason otherwise.
bool ParsePart(const std::string& name, const std::string& bytes, tcPartHandler& handler, std::wstring* error) {
  if (bytes.empty()) return true;
  std::wstring reason;
  // The parser outlives the handlers below: what it threw lives in its memory.
  std::unique_ptr<tcXMLReader> reader;
  try {
    reader = std::make_unique<tcXMLReader>();
    (*reader)->setContentHandler(&handler);
    (*reader)->setErrorHandler(&handler);
    (*reader)->setLexicalHandler(&handler);
    MemBufInputSource src(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), "part", false);
    (*reader)->parse(src);
    return true;
  } catch (const SAXException& e) {
    reason = FromXMLCh(e.getMessage());
  } catch (const XMLException& e) {
    reason = FromXMLCh(e.getMessage());
  } catch (const std::bad_alloc&) {
    reason = loc::Tr("IMPORT_REASON_OUT_OF_MEMORY");
  }
  if (error) *error = loc::TrFill("IMPORT_WORKBOOK_PART_NOT_READ", {tFromUTF8(name), reason});
  return false;
}

// The size of a sheet in the format: rows 1..1048576, columns A..XFD.
constexpr long kSheetRows = 1048576;
constexpr long kSheetColumns = 16384;

[[noreturn]] void OutsideTheSheet(const std::wstring& ref) {
  throw SAXException(tToUTF8(L"the cell reference \"" + ref + L"\" lies outside a sheet (" +
                             std::to_wstring(kSheetRows) + L" rows, " + std::to_wstring(kSheetColumns) +
                             L" columns)")
                         .c_str());
}

// A row number as the format writes it (1..kSheetRows); refuses the part
// with the reason otherwise.
long RowNumber(const std::wstring& text, const std::wstring& ref) {
  if (text.empty() || text.size() > 7) OutsideTheSheet(ref);
  long row = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') OutsideTheSheet(ref);
    row = row * 10 + (c - L'0');
  }
  if (row < 1 || row > kSheetRows) OutsideTheSheet(ref);
  return row;
}

// "B12" -> row 12, column 2 (both from 1). False when it is not a reference
// (no column letters or no row); a reference beyond the sheet's rows or
// columns refuses the part.
bool CellRef(const std::wstring& ref, long& row, long& col) {
  size_t i = 0;
  col = 0;
  for (; i < ref.size() && ((ref[i] >= L'A' && ref[i] <= L'Z') || (ref[i] >= L'a' && ref[i] <= L'z')); ++i) {
    if (i == 3) OutsideTheSheet(ref);
    col = col * 26 + (towupper(ref[i]) - L'A' + 1);
  }
  if (i == 0 || i == ref.size()) return false;
  if (col > kSheetColumns) OutsideTheSheet(ref);
  row = RowNumber(ref.substr(i), ref);
  return true;
}

bool IsDateFormatCode(std::wstring code) {
  std::wstring plain;
  bool quoted = false;
  int bracket = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    wchar_t c = code[i];
    if (c == L'"') quoted = !quoted;
    else if (quoted) continue;
    else if (c == L'\\' || c == L'_' || c == L'*') ++i;
    else if (c == L'[') ++bracket;
    else if (c == L']') bracket = bracket > 0 ? bracket - 1 : 0;
    else if (bracket == 0) plain += (wchar_t)towlower(c);
  }
  if (plain.find(L"general") != std::wstring::npos) return false;
  return plain.find_first_of(L"dmyhs") != std::wstring::npos;
}

bool IsBuiltinDateFormat(long id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

bool ReadZipParts(const std::wstring& path, std::map<std::string, std::string>& parts) {
  wxFFileInputStream file(path);
  if (!file.IsOk()) return false;
  wxZipInputStream zip(file);
  if (!zip.IsOk()) return false;
  bool any = false;
  while (std::unique_ptr<wxZipEntry> entry{zip.GetNextEntry()}) {
    any = true;
    std::string name = entry->GetInternalName().ToStdString();
    if (name.compare(0, 3, "xl/") != 0 || name.size() < 5 || name.substr(name.size() - 4) != ".xml") {
      if (name.size() < 5 || name.substr(name.size() - 5) != ".rels") continue;
    }
    std::string data;
    char buf[65536];
    while (zip.CanRead()) {
      zip.Read(buf, sizeof buf);
      size_t n = zip.LastRead();
      if (n == 0) break;
      data.append(buf, n);
    }
    parts[name] = std::move(data);
  }
  return any;
}

// What the sheets of an .xlsx workbook are read with: the sheets in
// workbook order (name, relationship id), the date system, the parts the
// relationships name, the shared strings and which cell formats are dates.
struct tsXlsxBook {
  std::vector<std::pair<std::wstring, std::wstring>> sheets;
  bool date1904 = false;
  std::map<std::wstring, std::wstring> targets;
  std::vector<std::string> shared;
  std::vector<bool> dateStyle;  // by cell format index
};

bool ReadXlsxWorkbook(std::map<std::string, std::string>& parts, tsXlsxBook& book, std::wstring* error) {
  tcPartHandler h;
  h.onStart = [&](const std::wstring& name, const Attributes& a) {
    if (name == L"sheet") book.sheets.push_back({Attr(a, L"name"), Attr(a, L"id")});
    if (name == L"workbookPr") {
      std::wstring v = Attr(a, L"date1904");
      book.date1904 = v == L"1" || v == L"true";
    }
  };
  return ParsePart("xl/workbook.xml", parts["xl/workbook.xml"], h, error);
}

bool ReadXlsxRelationships(std::map<std::string, std::string>& parts, tsXlsxBook& book, std::wstring* error) {
  tcPartHandler h;
  h.onStart = [&](const std::wstring& name, const Attributes& a) {
    if (name == L"Relationship") book.targets[Attr(a, L"Id")] = Attr(a, L"Target");
  };
  return ParsePart("xl/_rels/workbook.xml.rels", parts["xl/_rels/workbook.xml.rels"], h, error);
}

// The shared strings: each item's text runs, its phonetic runs left out.
bool ReadXlsxSharedStrings(std::map<std::string, std::string>& parts, tsXlsxBook& book, std::wstring* error) {
  if (!parts.count("xl/sharedStrings.xml")) return true;
  tcPartHandler h;
  std::wstring current;
  bool inT = false, inSI = false;
  int phonetic = 0;
  h.onStart = [&](const std::wstring& name, const Attributes&) {
    if (name == L"si") {
      inSI = true;
      current.clear();
    } else if (name == L"rPh") {
      ++phonetic;
    } else if (name == L"t") {
      inT = true;
    }
  };
  h.onEnd = [&](const std::wstring& name) {
    if (name == L"si") {
      book.shared.push_back(tToUTF8(DecodeXString(current)));
      inSI = false;
    } else if (name == L"rPh") {
      --phonetic;
    } else if (name == L"t") {
      inT = false;
    }
  };
  h.onText = [&](const std::wstring& t) {
    if (inSI && inT && phonetic == 0) current += t;
  };
  return ParsePart("xl/sharedStrings.xml", parts["xl/sharedStrings.xml"], h, error);
}

// Which cell formats show dates: a built-in date format or a custom one
// whose code is a date's.
bool ReadXlsxDateStyles(std::map<std::string, std::string>& parts, tsXlsxBook& book, std::wstring* error) {
  if (!parts.count("xl/styles.xml")) return true;
  tcPartHandler h;
  std::set<long> customDates;
  bool inCellXfs = false;
  h.onStart = [&](const std::wstring& name, const Attributes& a) {
    if (name == L"numFmt" && IsDateFormatCode(Attr(a, L"formatCode")))
      customDates.insert(wcstol(Attr(a, L"numFmtId").c_str(), nullptr, 10));
    else if (name == L"cellXfs")
      inCellXfs = true;
    else if (name == L"xf" && inCellXfs) {
      long id = wcstol(Attr(a, L"numFmtId").c_str(), nullptr, 10);
      book.dateStyle.push_back(IsBuiltinDateFormat(id) || customDates.count(id) > 0);
    }
  };
  h.onEnd = [&](const std::wstring& name) {
    if (name == L"cellXfs") inCellXfs = false;
  };
  return ParsePart("xl/styles.xml", parts["xl/styles.xml"], h, error);
}

// A cell's text by its type: a shared string, a truth value, inline text,
// an error or date text as written, else a number (as a date in a date
// format).
std::string XlsxCellText(const tsXlsxBook& book, const std::wstring& type, const std::wstring& value, long style) {
  if (type == L"s") {
    size_t i = (size_t)wcstol(value.c_str(), nullptr, 10);
    return !value.empty() && i < book.shared.size() ? book.shared[i] : std::string();
  }
  if (type == L"b") return value == L"1" ? "true" : "false";
  if (type == L"inlineStr" || type == L"str") return tToUTF8(DecodeXString(value));
  if (type == L"e" || type == L"d") return tToUTF8(value);
  if (value.empty()) return std::string();
  double v = wcstod(value.c_str(), nullptr);
  bool isDate = style >= 0 && (size_t)style < book.dateStyle.size() && book.dateStyle[(size_t)style];
  return isDate ? DateTimeText(v, book.date1904) : tWorkbookNumberText(v);
}

// One sheet's cells, placed by their references (or after the previous
// cell of their row), written as CSV.
bool ConvertXlsxSheet(const tsXlsxBook& book, const std::string& name, const std::string& data, FILE* out,
                      std::wstring* error) {
  tcSheetCells cells;
  tcPartHandler h;
  long row = 0, col = 0, rowCounter = 0;
  std::wstring type, value;
  long style = 0;
  bool inValue = false, inCell = false;
  h.onStart = [&](const std::wstring& el, const Attributes& a) {
    if (el == L"row") {
      std::wstring r = Attr(a, L"r");
      rowCounter = r.empty() ? std::min(rowCounter + 1, kSheetRows) : RowNumber(r, r);
      col = 0;
    } else if (el == L"c") {
      inCell = true;
      long r = 0, c = 0;
      if (CellRef(Attr(a, L"r"), r, c)) {
        row = r;
        col = c;
      } else {
        row = rowCounter;
        ++col;
      }
      type = Attr(a, L"t");
      std::wstring s = Attr(a, L"s");
      style = s.empty() ? 0 : wcstol(s.c_str(), nullptr, 10);
      value.clear();
    } else if (inCell && (el == L"v" || el == L"t")) {
      inValue = true;
    }
  };
  h.onEnd = [&](const std::wstring& el) {
    if (el == L"v" || el == L"t") {
      inValue = false;
    } else if (el == L"c") {
      inCell = false;
      std::string text = XlsxCellText(book, type, value, style);
      if (!text.empty()) cells[row][col] = text;
    }
  };
  h.onText = [&](const std::wstring& t) {
    if (inValue) value += t;
  };
  if (!ParsePart(name, data, h, error)) return false;
  WriteSheet(cells, out);
  return true;
}

bool ConvertXlsx(const std::wstring& path, FILE* out, std::wstring* error) {
  std::map<std::string, std::string> parts;
  if (!ReadZipParts(path, parts) || !parts.count("xl/workbook.xml")) {
    if (error) *error = loc::Tr("IMPORT_WORKBOOK_NOT_XLSX");
    return false;
  }
  tsXercesScope xerces;
  tsXlsxBook book;
  if (!ReadXlsxWorkbook(parts, book, error) || !ReadXlsxRelationships(parts, book, error) ||
      !ReadXlsxSharedStrings(parts, book, error) || !ReadXlsxDateStyles(parts, book, error))
    return false;
  for (const auto& sheet : book.sheets) {
    auto target = book.targets.find(sheet.second);
    if (target == book.targets.end() || target->second.empty()) continue;
    std::string name = tToUTF8(target->second);
    name = name[0] == '/' ? name.substr(1) : "xl/" + name;
    auto part = parts.find(name);
    if (part == parts.end()) continue;
    if (!ConvertXlsxSheet(book, name, part->second, out, error)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// .xls through libfreexl

bool ConvertXls(const std::wstring& path, FILE* out, std::wstring* error) {
  const void* handle = nullptr;
  if (freexl_open(tToUTF8(path).c_str(), &handle) != FREEXL_OK) {
    if (handle) freexl_close(handle);
    if (error) *error = loc::Tr("IMPORT_WORKBOOK_NOT_XLS");
    return false;
  }
  unsigned int count = 0;
  freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
  for (unsigned int s = 0; s < count; ++s) {
    if (freexl_select_active_worksheet(handle, (unsigned short)s) != FREEXL_OK) continue;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) continue;
    tcSheetCells cells;
    for (unsigned int r = 0; r < rows; ++r)
      for (unsigned short c = 0; c < cols; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) continue;
        std::string text;
        switch (v.type) {
          case FREEXL_CELL_INT: text = tWorkbookNumberText(v.value.int_value); break;
          case FREEXL_CELL_DOUBLE: text = tWorkbookNumberText(v.value.double_value); break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME:
            if (v.value.text_value) text = v.value.text_value;
            break;
          case FREEXL_CELL_DATE:
            if (v.value.text_value) text = std::string(v.value.text_value) + " 00:00:00";
            break;
          default: break;
        }
        if (!text.empty()) cells[(long)r][(long)c] = text;
      }
    WriteSheet(cells, out);
  }
  freexl_close(handle);
  return true;
}

}  // namespace

std::string tWorkbookNumberText(double value) {
  char buf[512];
  snprintf(buf, sizeof buf, "%lf", value);
  return buf;
}

std::string tWorkbookDateTimeText(double serial) { return DateTimeText(serial, false); }

bool tConvertWorkbookToCSV(const std::wstring& path, FILE* out, std::wstring* error) {
  if (!out) return false;
  FILE* f = fopen(tToUTF8(path).c_str(), "rb");
  if (!f) {
    if (error) *error = loc::Tr("IMPORT_WORKBOOK_NOT_OPENED");
    return false;
  }
  unsigned char magic[8] = {0};
  size_t n = fread(magic, 1, sizeof magic, f);
  fclose(f);
  static const unsigned char kOle[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (n >= 4 && magic[0] == 'P' && magic[1] == 'K') return ConvertXlsx(path, out, error);
  if (n == 8 && memcmp(magic, kOle, 8) == 0) return ConvertXls(path, out, error);
  if (error) *error = loc::Tr("IMPORT_WORKBOOK_NOT_A_WORKBOOK");
  return false;
}
