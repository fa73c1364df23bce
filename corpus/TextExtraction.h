#pragma once
// Plain text of the documents a corpus holds: HTML pages, PDF files (by the
// pdftotext program) and word-processor documents (.docx and .odt read from
// their XML, .rtf by a small reader of our own, .doc by antiword when it is
// installed). Every converter writes a UTF-8 text file.
#include <string>

// The encoding a page declares in a meta tag (charset), else fallback.
int tDetectHTMLCharset(const std::wstring& htmlPath, int fallback);
bool tHTMLToText(const std::wstring& htmlPath, const std::wstring& textPath);

// Sets the pdftotext program to use (ignored when the file is missing).
void tInitPDFConverter(const std::wstring& path);
// The program set, else pdftotext on the PATH ("" when there is none).
std::wstring tGetPDFConverter();
bool tPDFConverterPresent();
// Runs the converter; on failure its output and error lines are logged and
// each error line is shown as a warning.
bool tPDFToText(const std::wstring& pdfPath, const std::wstring& textPath);

// formatted: 0 plain text (paragraphs as line breaks); otherwise bold,
// italic and underline as "<b>", "<i>", "<u>" and paragraphs as "<p>".
bool tWordToText(const std::wstring& documentPath, const std::wstring& textPath, int formatted);
bool tWordToTextDefault(const std::wstring& documentPath, const std::wstring& textPath);

// The text of a document's XML (.docx "word/document.xml", .odt
// "content.xml"), and of RTF text; exposed for tests.
std::wstring tDocxXMLToText(const std::string& xml, bool formatted);
std::wstring tODTXMLToText(const std::string& xml);
std::wstring tRTFToText(const std::string& rtf, bool formatted);
