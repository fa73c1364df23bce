#pragma once
// The office suite beside the program: LibreOffice Writer and Calc, reached
// over UNO through a named pipe of the user's. This layer speaks to them in
// the terms of the word processor's automation model that the integration
// window and the text commands are written against (an application with a
// selection; ranges with a start, an end and a text, that expand to a word
// or a sentence and take a text after them), and of the spreadsheet's
// active cell. Nothing here ever starts the office: every call looks for a
// running instance that accepts connections, and a call that finds none
// says so and how to start one.
//
// No UNO type appears in this header: the UNO runtime, the interface
// headers made from the office's type library, and the bridge stay inside
// the module libnomyra_office.so (office/UnoOffice.cpp), which the program
// loads when it first reaches for the office; the interfaces below are all
// it shares with the program. A build without LibreOffice's SDK, or a
// machine without LibreOffice, keeps the same interface and answers that
// the integration is not there, and why.
#include <memory>
#include <stdexcept>
#include <string>

// The names this build gives the programs it drives, for texts the user
// reads.
inline constexpr const wchar_t* kWordProcessorName = L"LibreOffice Writer";
inline constexpr const wchar_t* kSpreadsheetName = L"LibreOffice Calc";

// The pipe the program connects through, "nomyra". LibreOffice puts the
// user's id into the pipe's path (/tmp/OSL_PIPE_<uid>_nomyra), so each user
// has a pipe of their own under the one name, and the program uses only a
// pipe that the user owns and nobody else may write.
std::wstring tOfficePipeName();
// What LibreOffice is told to accept: "pipe,name=<pipe>;urp;StarOffice.ComponentContext".
std::wstring tOfficeAcceptString(const std::wstring& pipe);
// In words, for a user whose office does not answer: the command line that
// starts LibreOffice so that it accepts this program, and the setting that
// makes every start accept.
std::wstring tOfficeHowToStart(const std::wstring& pipe);
// The pipe's file (/tmp/OSL_PIPE_<uid>_<pipe>, as LibreOffice names it),
// and whether it may be used: a socket the user owns that no other user
// may write. why tells what is wrong otherwise ("" for a pipe that is not
// there: nobody listens).
std::string tOfficePipePath(const std::wstring& pipe);
bool tOfficePipeUsable(const std::string& path, std::wstring& why);

// Whether this build has the UNO integration, and whether its module loads
// and the UNO runtime of the installed LibreOffice starts in this process
// (once per process: both stay). why says what is missing.
bool tOfficeBuiltWithUno();
bool tOfficeRuntimeReady(std::wstring& why);

// An error of a call into the office (the office went away, refused the
// call or threw); the layer turns every UNO exception into one.
// The classes below cross into the module: their type information is the
// program's and the module's alike.
#define NOMYRA_OFFICE_SHARED __attribute__((visibility("default")))

class NOMYRA_OFFICE_SHARED tcOfficeError : public std::runtime_error {
 public:
  explicit tcOfficeError(const std::string& what) : std::runtime_error(what) {}
};

// The units a range expands to.
enum class teWordUnit { Word = 2, Sentence = 3 };

// A range of the word processor's text. Positions are characters from the
// start of the text that holds the range (the document's body, or the table
// cell, frame or header it lies in), a paragraph break counting as one.
// Every call may throw tcOfficeError.
class NOMYRA_OFFICE_SHARED tiWordRange {
 public:
  virtual ~tiWordRange() = default;
  virtual long Start() = 0;
  virtual long End() = 0;
  // Moves the start (the end follows when it would lie before it).
  virtual void SetStart(long position) = 0;
  virtual std::wstring Text() = 0;
  // Grows the range to whole units: a word is the word that holds the
  // character after the start (and after the end's last character); a
  // white-space character, a paragraph break or a character that belongs
  // to no word is a unit of its own, and at the end of the text the range
  // stays empty. A sentence is the sentence that holds the range.
  virtual void Expand(teWordUnit unit) = 0;
  // Puts text after the range and makes it part of the range.
  virtual void InsertAfter(const std::wstring& text) = 0;
};

// The selection of the word processor's front document: the first selected
// range, or the caret when nothing is selected.
class NOMYRA_OFFICE_SHARED tiWordSelection {
 public:
  virtual ~tiWordSelection() = default;
  virtual std::wstring Text() = 0;
  // Null when the selection holds no text (a picture or a shape).
  virtual std::unique_ptr<tiWordRange> Range() = 0;
};

// The running word processor, for the length of one call: made by
// tGetActiveWordApplication, its connection ends with it.
class NOMYRA_OFFICE_SHARED tiWordApplication {
 public:
  virtual ~tiWordApplication() = default;
  // The selection of the Writer document the user last worked in; null when
  // LibreOffice has no text document open (why says so).
  virtual std::unique_ptr<tiWordSelection> Selection(std::wstring& why) = 0;
};

// The word processor that runs and accepts on pipe; null when none answers,
// with why in words (how to start it, or what keeps the program from it).
std::unique_ptr<tiWordApplication> tGetActiveWordApplication(const std::wstring& pipe, std::wstring& why);

// The running spreadsheet program, for the length of one call: the active
// cell of the spreadsheet the user last worked in. With several cells
// selected, the cell the sheet's cursor is on when that lies in the
// selection, else the selection's first (top left) cell.
class NOMYRA_OFFICE_SHARED tiSpreadsheetApplication {
 public:
  virtual ~tiSpreadsheetApplication() = default;
  // False when LibreOffice has no spreadsheet open (why says so). Every
  // call may throw tcOfficeError.
  virtual bool ActiveCellText(std::wstring& text, std::wstring& why) = 0;
  // Makes text the active cell's content (a text cell).
  virtual bool SetActiveCellText(const std::wstring& text, std::wstring& why) = 0;
};

std::unique_ptr<tiSpreadsheetApplication> tGetActiveSpreadsheet(const std::wstring& pipe, std::wstring& why);

// What the module offers (its entry NOMYRA_OFFICE_ENTRY_NAME returns it).
// Word and Spreadsheet give null with why empty when nobody listens on the
// pipe; the program has checked the pipe before it asks.
class NOMYRA_OFFICE_SHARED tiOfficeModule {
 public:
  virtual ~tiOfficeModule() = default;
  virtual bool Start(std::wstring& why) = 0;
  virtual std::unique_ptr<tiWordApplication> Word(const std::wstring& pipe, std::wstring& why) = 0;
  virtual std::unique_ptr<tiSpreadsheetApplication> Spreadsheet(const std::wstring& pipe, std::wstring& why) = 0;
};
#define NOMYRA_OFFICE_ENTRY_NAME nomyra_office_module
#define NOMYRA_OFFICE_ENTRY_STRING "nomyra_office_module"
