#pragma once
// Converters to plain text: the e-book converter (calibre's ebook-convert
// when it is installed), the PDF converter pdftotext when it is installed,
// SRT subtitles, and the decoding of character references.
#include <string>

class tcDocument;

class tcConverterCalibre {
 public:
  // False: no e-book converter (ebook-convert) is installed.
  bool InitConverterCalibre();
  // Each writes the book's text as a UTF-8 text file at target, replacing
  // it whole through the atomic write; false when the converter is not set
  // up, fails, writes nothing or runs longer than five minutes, and target
  // is then as it was. The converter itself writes only into the private
  // temporary folder, never beside target.
  bool MobiToText(const std::wstring& source, const std::wstring& target);
  bool CHMToText(const std::wstring& source, const std::wstring& target);
  bool EPUBToText(const std::wstring& source, const std::wstring& target);
  bool FB2ToText(const std::wstring& source, const std::wstring& target);
  // The converter's own options follow the two paths, split at blanks.
  bool Convert(const std::wstring& source, const std::wstring& target, const std::wstring& options);

 private:
  std::wstring m_sProgram;
};

// The pdftotext program on the PATH, or "" when it is not installed.
std::wstring tFindPDFToTextProgram();
// Converts a PDF file to a UTF-8 text file with pdftotext (argument vector,
// time-limited). The program writes a file of the private temporary folder
// and the text then replaces textPath whole (the atomic write). False when
// the program is missing, fails or writes nothing: textPath is then as it
// was.
bool tConvertPDFToText(const std::wstring& pdfPath, const std::wstring& textPath);
// The same with a given program (empty: the one on the PATH), its messages
// kept: standard output and error, and the exit code (-1 when it could not
// run or was stopped at the time limit).
bool tConvertPDFToText(const std::wstring& pdfPath, const std::wstring& textPath, const std::wstring& program,
                       std::string& out, std::string& err, int& exitCode);

// Writes the text lines of an SRT subtitle file (without cue numbers and
// times; a blank line between cues) to a UTF-8 text file, through the
// atomic write (a failure leaves a file at textPath as it was). notice, when
// given: as tWriteFileAtomically's, for the caller's reporter.
bool tSRTToText(const std::wstring& srtPath, const std::wstring& textPath, std::wstring* notice = nullptr);

// Decodes numeric character references and the named references of HTML
// (the XML five, Latin-1 and common punctuation); unknown or malformed
// references stay as they are. The document's own entity declarations are
// not consulted.
std::wstring tUnescapeHTMLCharacters(const tcDocument* doc, const wchar_t* text);
