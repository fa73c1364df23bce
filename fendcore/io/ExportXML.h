#pragma once
// The exporter of the program's own XML format (document element
// "halvorlexicon"; IO tag "xml"): a document type declaration with the
// element and attribute declarations (attribute details in "ATTDATA"
// comments), a "dtd" block (per-section special types, lists with items and
// label sets, cross-reference types and labels, and the document properties
// interchange imports keep as "docproperty" elements), one "styleset" block per
// style set (output order, styles, numbering levels), then the dictionary
// element with the sections, entries and nodes; cross-references as
// "reflemma"/"refsense" groups naming node IDs.
//
// Texts and attribute values are the model's text escaped once, a percent
// sign written once where no code can be read into it ("50%", "%s";
// tPercentMarkupForFile); the comment
// "PlainTextEscaping: ON" before the declarations says so (files without it,
// from earlier versions, escaped "&" twice for a second unescaping in the
// reader). Style texts (a style's CSV text and Lua modifier) are written as
// they are, and the comment "PlainStyleTexts: ON" says so (files without it
// wrote their line feeds and tabs as backslash-n and -t). The comment
// "DocumentType: ..." carries the document type.
// Element and attribute names with a namespace prefix (extension elements
// of interchange files) have the prefix declared on the document element.
//
// The choices of the export dialog's XML page (tsXMLExportOptions, all off
// by default) change the file so that the reader still takes it back:
// - cross-references as text: each "reflemma" also holds the target
//   entry's headword as its text (the IDs stay);
// - list attributes as text: list values are the items' texts, not their
//   IDs, marked by the comment "ExportListValuesByText: ON";
// - XSL style sheet: an "xml-stylesheet" instruction names "<file>.xsl",
//   written beside the file (a readable HTML view of the entries) as a new
//   file: one there already, or made there while the export ran, is kept;
// - hidden characters for text content: every text of an element is
//   enclosed in zero-width spaces (U+200B), so that no reader takes it for
//   layout, marked by the comment
//   "UseZeroWidthSpacesToPreventConversionOfPCDataToElements: ON";
// - export empty attributes: every attribute the element type declares
//   goes out, those without a value as name="".
#include <string>

#include "fendcore/base/Guid.h"
#include "fendcore/io/IORegistry.h"

#include "fendcore/app/Service.h"

class tcDocument;
class tiReportMessages;
class tiReporter;
struct SExportOptions;

struct tsXMLExportOptions {
  bool bCrossReferencesAsText = false;
  bool bListAttributesAsText = false;
  bool bXSLStyleSheet = false;
  bool bHiddenCharactersForText = false;
  bool bExportEmptyAttributes = false;
};

extern const tGUID kGuidExportXML;  // {BD21346A-D449-4E96-B4A9-E1E1D9F12D97}
#define EXPORTXML_TAG L"xml"

// "id" is the node ID in this format: an attribute the model calls "id" (the
// ids of interchange files) is written under this name, and read back as "id"
// (tNodeXMLAttributeName and tDocumentAttributeName, fendcore/model/Node.h,
// keep every other such name apart the same way).
extern const wchar_t* const kOwnXMLIDAttributeName;  // "id-attribute"

// The groups of document properties the file carries: those in which the
// TBX, TMX and XLIFF imports keep what their formats hold beyond the tree
// ("/TBX", "/TMX", "/XLIFF").
bool tIsOwnXMLCarriedProperty(const std::wstring& group);

// The whole file as UTF-8; styleSheet is the address the style sheet
// instruction names (with bXSLStyleSheet).
std::string tGenerateOwnXML(const tcDocument& doc, const tsXMLExportOptions& options = tsXMLExportOptions(),
                            const std::wstring& styleSheet = std::wstring());
// Writes the file safely (temporary file, sync, rename), and with
// bXSLStyleSheet the style sheet beside it. False with a reason. A file
// replaced that had other names (hard links), which keep the old contents,
// is told of through messages, when given.
bool tExportOwnXML(const tcDocument& doc, const std::wstring& path, std::wstring& error,
                   const tsXMLExportOptions& options = tsXMLExportOptions(), tiReportMessages* messages = nullptr);

// The output file of Export_XML: the composition root installs the export
// file chooser. The body here is the answer without one: nowhere to write.
class tiOwnXMLExportFile : public tiService {
 public:
  static constexpr const char* kServiceName = "own_xml_export_file";
  const char* ImplementationName() const override { return "unattended"; }
  // The path to write the export of doc to; "" when cancelled, or when the
  // file chosen is one the export must not replace (doc's own file, a
  // document open here or elsewhere), which is told through reporter.
  virtual std::wstring Choose(const tcDocument& /*doc*/, tiReporter& /*reporter*/) { return std::wstring(); }
};
// The registered export procedure: 0 on success, -1 on failure or when no
// file was chosen. The context is the XML page's tsXMLExportOptions (null:
// all off). What went wrong, and what the user must know of the file
// written, goes to reporter.
int Export_XML(tcDocument* doc, const SExportOptions& options, void* context, tiReporter& reporter);
