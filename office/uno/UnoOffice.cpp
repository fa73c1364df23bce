// The office layer's module over UNO, loaded by the program when the
// integration first reaches for the office (office/Office.cpp): one
// connection per call to the LibreOffice that accepts on the user's pipe,
// the word processor's automation model mapped onto Writer's text cursors,
// and Calc's active cell. It links UNO's runtime and nothing of the
// program: a program built with it still starts where LibreOffice is not
// installed, and then says so.
#include "office/Office.h"
#include "office/uno/UnoHeaders.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;

namespace {

// Texts across UNO: UTF-16 there, code points here.
std::wstring Wide(const rtl::OUString& s) {
  std::wstring out;
  out.reserve(static_cast<size_t>(s.getLength()));
  for (sal_Int32 i = 0; i < s.getLength();) out += static_cast<wchar_t>(s.iterateCodePoints(&i));
  return out;
}

rtl::OUString Uno(const std::wstring& s) {
  rtl::OUStringBuffer b(static_cast<sal_Int32>(s.size()));
  for (wchar_t c : s) b.appendUtf32(static_cast<sal_uInt32>(c));
  return b.makeStringAndClear();
}

std::string Narrow(const rtl::OUString& s) { return rtl::OUStringToOString(s, RTL_TEXTENCODING_UTF8).getStr(); }

std::wstring Wide(const std::string& utf8) { return Wide(rtl::OStringToOUString(utf8.c_str(), RTL_TEXTENCODING_UTF8)); }

// Every UNO exception becomes the layer's own.
[[noreturn]] void Rethrow() {
  try {
    throw;
  } catch (const lang::DisposedException& e) {
    throw tcOfficeError("the office closed (" + Narrow(e.Message) + ")");
  } catch (const uno::Exception& e) {
    throw tcOfficeError(e.Message.isEmpty() ? std::string("the office refused the call") : Narrow(e.Message));
  } catch (const tcOfficeError&) {
    throw;
  } catch (const std::exception& e) {
    throw tcOfficeError(e.what());
  }
}

// The UNO runtime of the installed office, started once (the module's
// Start) on the office's own type and service libraries, its bridge and
// connector among them; it stays until the process ends.
// Never destroyed, like the module: UNO's runtime ends with the process,
// not with static destructors.
Reference<uno::XComponentContext>& g_Local = *new Reference<uno::XComponentContext>;  // set once by Start

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool StartRuntime(std::wstring& why) {
  const std::string program = NOMYRA_OFFICE_PROGRAM_DIR;
  const std::string fundamental = program + "/fundamentalrc";
  if (!IsFile(fundamental) || !IsFile(program + "/unorc")) {
    why = L"LibreOffice is not installed here (" + Wide(program) +
          L" holds no UNO runtime): install libreoffice-writer and libreoffice-calc.";
    return false;
  }
  // The office's own ini names its type and service libraries; the runtime
  // reads it as the process's UNO bootstrap, as the office's own scripts do.
  if (!getenv("URE_BOOTSTRAP")) setenv("URE_BOOTSTRAP", ("vnd.sun.star.pathname:" + fundamental).c_str(), 0);
  try {
    g_Local = cppu::defaultBootstrap_InitialComponentContext();
  } catch (const uno::Exception& e) {
    why = L"LibreOffice's UNO runtime did not start: " + Wide(e.Message);
  } catch (const std::exception& e) {
    why = L"LibreOffice's UNO runtime did not start: " + Wide(std::string(e.what()));
  }
  if (!g_Local.is() && why.empty()) why = L"LibreOffice's UNO runtime did not start.";
  return g_Local.is();
}

// The connection to the office on one pipe. It is kept while the office
// answers and made anew when it does not: UNO's bridges share the proxies
// of the objects they hand out, so a bridge disposed after each call would
// take with it the proxies another bridge of the process still uses (a
// second connection to the same office, as the tests keep).
class tcUnoLink {
 public:
  // Whether the office still answers on it.
  bool Alive() {
    try {
      return m_Desktop.is() && m_Remote.is() && m_Remote->getServiceManager().is();
    } catch (const uno::Exception&) {
      return false;
    }
  }
  ~tcUnoLink() {
    try {
      if (m_Bridge.is()) m_Bridge->dispose();
    } catch (...) {
    }
  }
  // False with why empty when nobody listens on the pipe.
  bool Open(const std::wstring& pipe, std::wstring& why) {
    why.clear();
    if (!g_Local.is()) {
      why = L"LibreOffice's UNO runtime did not start.";
      return false;
    }
    try {
      const Reference<uno::XComponentContext>& local = g_Local;
      Reference<connection::XConnector> connector = connection::Connector::create(local);
      Reference<connection::XConnection> c = connector->connect(Uno(L"pipe,name=" + pipe));
      Reference<bridge::XBridgeFactory2> factory = bridge::BridgeFactory::create(local);
      Reference<bridge::XBridge> bridge = factory->createBridge(rtl::OUString(), "urp", c, nullptr);
      m_Bridge.set(bridge, UNO_QUERY);
      m_Remote.set(bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY);
      if (!m_Remote.is()) {
        why = L"LibreOffice answered on the pipe \"" + pipe + L"\" but gave no component context.";
        return false;
      }
      m_Desktop = frame::Desktop::create(m_Remote);
      return true;
    } catch (const connection::NoConnectException&) {
      why.clear();
    } catch (const uno::Exception& e) {
      why = L"LibreOffice did not answer on the pipe \"" + pipe + L"\": " + Wide(e.Message);
    }
    return false;
  }
  // The document the user last worked in when it supports service, else
  // the first open document that does.
  Reference<frame::XModel> Document(const char* service) {
    auto fits = [&](const Reference<uno::XInterface>& c) {
      Reference<lang::XServiceInfo> info(c, UNO_QUERY);
      return info.is() && info->supportsService(rtl::OUString::createFromAscii(service));
    };
    Reference<lang::XComponent> current = m_Desktop->getCurrentComponent();
    if (fits(current)) return Reference<frame::XModel>(current, UNO_QUERY);
    Reference<container::XEnumeration> all = m_Desktop->getComponents()->createEnumeration();
    while (all.is() && all->hasMoreElements()) {
      Reference<uno::XInterface> c(all->nextElement(), UNO_QUERY);
      if (fits(c)) return Reference<frame::XModel>(c, UNO_QUERY);
    }
    return nullptr;
  }

 private:
  Reference<lang::XComponent> m_Bridge;
  Reference<uno::XComponentContext> m_Remote;
  Reference<frame::XDesktop2> m_Desktop;
};

// ---------------------------------------------------------------- Writer

// Characters of a text as the layer counts them: code points, a paragraph
// break one.
long CountOf(const rtl::OUString& s) {
  long n = 0;
  for (sal_Int32 i = 0; i < s.getLength(); ++i)
    if (!rtl::isLowSurrogate(s[i])) ++n;
  return n;
}

bool IsBreakOrSpace(const rtl::OUString& s) {
  if (s.isEmpty()) return true;
  const sal_Unicode c = s[0];
  return c == '\n' || c == '\r' || c == 0x2029 || c == 0x2028 || rtl::isAsciiWhiteSpace(c) || c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
}

// A cursor as the range it is (the SDK's references do not convert up by
// themselves).
template <class T>
text::XTextRange* R(const Reference<T>& c) {
  return c.get();
}

class tcWriterRange : public tiWordRange {
 public:
  tcWriterRange(Reference<text::XText> text, const Reference<text::XTextRange>& range)
      : m_Text(std::move(text)),
        m_Compare(m_Text, UNO_QUERY_THROW),
        m_Start(m_Text->createTextCursorByRange(range->getStart())),
        m_End(m_Text->createTextCursorByRange(range->getEnd())) {}

  long Start() override {
    try {
      if (m_nStart < 0) m_nStart = Distance(m_Text->getStart(), R(m_Start));
      return m_nStart;
    } catch (...) {
      Rethrow();
    }
  }
  long End() override {
    try {
      if (m_nEnd < 0) m_nEnd = Start() + Distance(R(m_Start), R(m_End));
      return m_nEnd;
    } catch (...) {
      Rethrow();
    }
  }
  void SetStart(long position) override {
    try {
      position = std::max(0L, position);
      const long from = Start();
      // Where the text ends first, the position is counted again.
      m_nStart = Move(m_Start, position - from) ? position : -1;
      if (m_Compare->compareRegionStarts(R(m_Start), R(m_End)) < 0) {
        m_End->gotoRange(R(m_Start), false);
        m_nEnd = m_nStart;
      } else {
        m_nEnd = -1;
      }
    } catch (...) {
      Rethrow();
    }
  }
  std::wstring Text() override {
    try {
      return Wide(Between(R(m_Start), R(m_End)));
    } catch (...) {
      Rethrow();
    }
  }
  void Expand(teWordUnit unit) override {
    try {
      const long start = Start();
      Reference<text::XTextCursor> newStart, newEnd;
      if (unit == teWordUnit::Word) {
        const bool empty = m_Compare->compareRegionStarts(R(m_Start), R(m_End)) == 0;
        Reference<text::XTextCursor> unitEnd;
        WordUnit(R(m_Start), newStart, unitEnd);
        if (empty) {
          newEnd = unitEnd;
        } else {
          // The unit that holds the range's last character.
          Reference<text::XTextCursor> last = m_Text->createTextCursorByRange(R(m_End));
          last->goLeft(1, false);
          Reference<text::XTextCursor> lastStart;
          WordUnit(R(last), lastStart, newEnd);
          if (m_Compare->compareRegionStarts(R(newEnd), R(m_End)) > 0) newEnd = m_Text->createTextCursorByRange(R(m_End));
        }
      } else {
        Reference<text::XSentenceCursor> s(m_Text->createTextCursorByRange(R(m_Start)), UNO_QUERY_THROW);
        if (!s->isStartOfSentence()) s->gotoStartOfSentence(false);
        // The sentence that holds the range's last character: a range that
        // ends after a paragraph break keeps to the paragraph before it.
        Reference<text::XSentenceCursor> e(m_Text->createTextCursorByRange(R(m_End)), UNO_QUERY_THROW);
        if (m_Compare->compareRegionStarts(R(m_Start), R(m_End)) > 0) e->goLeft(1, false);
        if (!e->isEndOfSentence()) e->gotoEndOfSentence(false);
        if (m_Compare->compareRegionStarts(R(e), R(s)) > 0) e->gotoRange(R(s), false);
        newStart.set(s, UNO_QUERY_THROW);
        newEnd.set(R(e), UNO_QUERY_THROW);
      }
      // The start only moves back; the positions follow by the text between.
      const long back = Distance(R(newStart), R(m_Start));
      m_Start = newStart;
      m_End = newEnd;
      m_nStart = start - back;
      m_nEnd = -1;
    } catch (...) {
      Rethrow();
    }
  }
  void InsertAfter(const std::wstring& text) override {
    try {
      Reference<text::XTextCursor> at = m_Text->createTextCursorByRange(R(m_End));
      m_Text->insertString(R(at), Uno(text), false);
      m_End = m_Text->createTextCursorByRange(at->getEnd());
      m_nEnd = -1;
    } catch (...) {
      Rethrow();
    }
  }

 private:
  // The text between two points (from before to).
  rtl::OUString Between(const Reference<text::XTextRange>& from, const Reference<text::XTextRange>& to) {
    Reference<text::XTextCursor> c = m_Text->createTextCursorByRange(from);
    c->gotoRange(R(to), true);
    return c->getString();
  }
  // The characters from one point to a later one.
  long Distance(const Reference<text::XTextRange>& from, const Reference<text::XTextRange>& to) {
    if (m_Compare->compareRegionStarts(from, R(to)) < 0) return -CountOf(Between(R(to), from));
    return CountOf(Between(from, R(to)));
  }
  // A cursor moved by n characters (its count is a short: big moves go in
  // steps); false when the text ended first.
  static bool Move(const Reference<text::XTextCursor>& c, long n) {
    while (n != 0) {
      const long step = std::max(-30000L, std::min(30000L, n));
      const bool moved = step > 0 ? c->goRight(static_cast<sal_Int16>(step), false)
                                  : c->goLeft(static_cast<sal_Int16>(-step), false);
      if (!moved) return false;
      n -= step;
    }
    return true;
  }
  // The word unit that holds the character after point: [from, R(to)).
  void WordUnit(const Reference<text::XTextRange>& point, Reference<text::XTextCursor>& from,
                Reference<text::XTextCursor>& to) {
    from = m_Text->createTextCursorByRange(point);
    to = m_Text->createTextCursorByRange(point);
    if (!to->goRight(1, true)) return;  // the end of the text: the unit is empty
    const rtl::OUString ch = to->getString();
    to->collapseToEnd();
    if (IsBreakOrSpace(ch)) return;
    Reference<text::XWordCursor> w(m_Text->createTextCursorByRange(point), UNO_QUERY_THROW);
    if (!w->isStartOfWord()) w->gotoStartOfWord(false);
    Reference<text::XWordCursor> e(m_Text->createTextCursorByRange(w->getStart()), UNO_QUERY_THROW);
    e->gotoEndOfWord(false);
    // A character that no word holds (the word found ends before it) is a
    // unit of its own.
    if (m_Compare->compareRegionStarts(R(e), R(to)) > 0) return;
    if (m_Compare->compareRegionStarts(R(w), point) < 0) return;
    from.set(R(w), UNO_QUERY_THROW);
    to.set(R(e), UNO_QUERY_THROW);
  }

  Reference<text::XText> m_Text;
  Reference<text::XTextRangeCompare> m_Compare;
  Reference<text::XTextCursor> m_Start, m_End;  // collapsed cursors at the range's ends
  long m_nStart = -1, m_nEnd = -1;              // their positions, -1 until asked for
};

class tcWriterSelection : public tiWordSelection {
 public:
  explicit tcWriterSelection(Reference<text::XTextRange> range) : m_Range(std::move(range)) {}
  std::wstring Text() override {
    try {
      return m_Range.is() ? Wide(m_Range->getString()) : std::wstring();
    } catch (...) {
      Rethrow();
    }
  }
  std::unique_ptr<tiWordRange> Range() override {
    try {
      if (!m_Range.is()) return nullptr;
      Reference<text::XText> text = m_Range->getText();
      if (!text.is()) return nullptr;
      return std::make_unique<tcWriterRange>(text, m_Range);
    } catch (...) {
      Rethrow();
    }
  }

 private:
  Reference<text::XTextRange> m_Range;
};

class tcWriterApplication : public tiWordApplication {
 public:
  explicit tcWriterApplication(std::shared_ptr<tcUnoLink> link) : m_pLink(std::move(link)) {}
  std::unique_ptr<tiWordSelection> Selection(std::wstring& why) override {
    try {
      Reference<frame::XModel> doc = m_pLink->Document("com.sun.star.text.TextDocument");
      if (!doc.is()) {
        why = std::wstring(kWordProcessorName) + L" has no document open.";
        return nullptr;
      }
      Reference<view::XSelectionSupplier> view(doc->getCurrentController(), UNO_QUERY);
      if (!view.is()) {
        why = std::wstring(kWordProcessorName) + L" shows no view of its document.";
        return nullptr;
      }
      // The first of the selected ranges; a selection of objects holds no text.
      Reference<text::XTextRange> range;
      Reference<container::XIndexAccess> ranges(view->getSelection(), UNO_QUERY);
      if (ranges.is() && ranges->getCount() > 0) range.set(ranges->getByIndex(0), UNO_QUERY);
      return std::make_unique<tcWriterSelection>(range);
    } catch (...) {
      Rethrow();
    }
  }

 private:
  std::shared_ptr<tcUnoLink> m_pLink;
};

// ---------------------------------------------------------------- Calc

// Where Calc's view says its cell cursor is (column, row, sheet index), from
// the controller's view data: "zoom;active sheet;[tw:width;]sheet 0;sheet
// 1;...", each sheet's part beginning "column/row/" (or with "+" between
// its numbers). False when the text is not of that form.
bool CalcCursor(const rtl::OUString& viewData, long& column, long& row, long& sheet) {
  std::vector<std::wstring> parts;
  std::wstring text = Wide(viewData), part;
  for (wchar_t c : text + L";") {
    if (c == L';') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (parts.size() < 3) return false;
  sheet = std::wcstol(parts[1].c_str(), nullptr, 10);
  size_t first = 2;
  if (parts[2].rfind(L"tw:", 0) == 0) first = 3;
  if (sheet < 0 || first + sheet >= parts.size()) return false;
  const std::wstring& s = parts[first + sheet];
  const size_t sep = s.find_first_of(L"/+");
  if (sep == std::wstring::npos || sep == 0) return false;
  const size_t sep2 = s.find_first_of(L"/+", sep + 1);
  column = std::wcstol(s.substr(0, sep).c_str(), nullptr, 10);
  row = std::wcstol(s.substr(sep + 1, sep2 == std::wstring::npos ? std::wstring::npos : sep2 - sep - 1).c_str(),
                     nullptr, 10);
  return column >= 0 && row >= 0;
}

class tcCalcApplication : public tiSpreadsheetApplication {
 public:
  explicit tcCalcApplication(std::shared_ptr<tcUnoLink> link) : m_pLink(std::move(link)) {}
  bool ActiveCellText(std::wstring& text, std::wstring& why) override {
    try {
      Reference<text::XTextRange> cell = ActiveCell(why);
      if (!cell.is()) return false;
      text = Wide(cell->getString());
      return true;
    } catch (...) {
      Rethrow();
    }
  }
  bool SetActiveCellText(const std::wstring& text, std::wstring& why) override {
    try {
      // As text: a text that begins "=" stays a text, not a formula.
      Reference<text::XTextRange> cell = ActiveCell(why);
      if (!cell.is()) return false;
      cell->setString(Uno(text));
      return true;
    } catch (...) {
      Rethrow();
    }
  }

 private:
  Reference<text::XTextRange> ActiveCell(std::wstring& why) {
    Reference<frame::XModel> doc = m_pLink->Document("com.sun.star.sheet.SpreadsheetDocument");
    if (!doc.is()) {
      why = std::wstring(kSpreadsheetName) + L" has no spreadsheet open.";
      return nullptr;
    }
    Reference<frame::XController> controller = doc->getCurrentController();
    Reference<view::XSelectionSupplier> view(controller, UNO_QUERY);
    if (!view.is()) {
      why = std::wstring(kSpreadsheetName) + L" shows no view of its spreadsheet.";
      return nullptr;
    }
    const uno::Any selection = view->getSelection();
    Reference<table::XCell> single(selection, UNO_QUERY);
    if (single.is()) return Reference<text::XTextRange>(single, UNO_QUERY);
    // Several cells: the ranges they make, and the cursor's cell when it is
    // in one of them.
    std::vector<table::CellRangeAddress> ranges;
    Reference<sheet::XCellRangeAddressable> one(selection, UNO_QUERY);
    Reference<sheet::XSheetCellRanges> many(selection, UNO_QUERY);
    if (one.is()) ranges.push_back(one->getRangeAddress());
    if (many.is())
      for (const table::CellRangeAddress& a : many->getRangeAddresses()) ranges.push_back(a);
    if (ranges.empty()) {
      why = L"No cell is selected in " + std::wstring(kSpreadsheetName) + L".";
      return nullptr;
    }
    Reference<sheet::XSpreadsheetDocument> book(doc, UNO_QUERY_THROW);
    Reference<container::XIndexAccess> sheets(book->getSheets(), UNO_QUERY_THROW);
    long column = -1, row = -1, sheetIndex = -1;
    rtl::OUString viewData;
    if (controller.is() && (controller->getViewData() >>= viewData) && CalcCursor(viewData, column, row, sheetIndex))
      for (const table::CellRangeAddress& a : ranges)
        if (a.Sheet == sheetIndex && column >= a.StartColumn && column <= a.EndColumn && row >= a.StartRow &&
            row <= a.EndRow) {
          Reference<table::XCellRange> s(sheets->getByIndex(a.Sheet), UNO_QUERY_THROW);
          return Reference<text::XTextRange>(s->getCellByPosition(column, row), UNO_QUERY);
        }
    const table::CellRangeAddress& a = ranges.front();
    Reference<table::XCellRange> s(sheets->getByIndex(a.Sheet), UNO_QUERY_THROW);
    return Reference<text::XTextRange>(s->getCellByPosition(a.StartColumn, a.StartRow), UNO_QUERY);
  }

  std::shared_ptr<tcUnoLink> m_pLink;
};

// The module's face.
class tcUnoModule : public tiOfficeModule {
 public:
  bool Start(std::wstring& why) override { return StartRuntime(why); }
  std::unique_ptr<tiWordApplication> Word(const std::wstring& pipe, std::wstring& why) override {
    std::shared_ptr<tcUnoLink> link = Link(pipe, why);
    return link ? std::make_unique<tcWriterApplication>(link) : nullptr;
  }
  std::unique_ptr<tiSpreadsheetApplication> Spreadsheet(const std::wstring& pipe, std::wstring& why) override {
    std::shared_ptr<tcUnoLink> link = Link(pipe, why);
    return link ? std::make_unique<tcCalcApplication>(link) : nullptr;
  }

 private:
  // The pipe's connection: the kept one while the office answers on it,
  // else a new one (the GUI thread's alone).
  std::shared_ptr<tcUnoLink> Link(const std::wstring& pipe, std::wstring& why) {
    std::shared_ptr<tcUnoLink>& kept = m_Links[pipe];
    if (kept && kept->Alive()) return kept;
    kept.reset();
    auto link = std::make_shared<tcUnoLink>();
    if (!link->Open(pipe, why)) return nullptr;
    kept = link;
    return link;
  }
  std::map<std::wstring, std::shared_ptr<tcUnoLink>> m_Links;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) tiOfficeModule* NOMYRA_OFFICE_ENTRY_NAME() {
  static tcUnoModule* module = new tcUnoModule;  // never destroyed (see g_Local)
  return module;
}
