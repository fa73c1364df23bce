#pragma once
// The document's optional XSLT transforms of exported XML files. The
// export information that the XML exporters publish while they run is the
// core's (fendcore/render/ExportInfo.h).
//
// A document lists its transforms in the document property "/Exporters/XSLT"
// "Transforms": style sheet paths separated by ";" (relative paths count from
// the document's folder). The first transform of a file F writes
// F + "_transformed.xml", the next transforms that result into its name +
// "_transformed.xml", and so on. xsltproc runs with an argument vector, with
// network access, file writes and folder creation by the style sheet refused.
#include <string>
#include <vector>

#include "fendcore/render/ExportInfo.h"

class tcDocument;
class tiReporter;

// The style sheets the document lists, as full paths. None of a file's own
// that the user does not trust as it is now (asked when not answered yet);
// then untrusted, when given, is set, and answeredNo when the refusal is a
// "No" given before for the document as it is now.
std::vector<std::wstring> tGetDocumentXSLTransforms(tcDocument* doc, bool* untrusted = nullptr,
                                                    bool* answeredNo = nullptr);

// Runs the document's transforms over the file; the number of transforms
// that ran. A transform that fails, or whose result can't be written, stops
// the chain and is said to the reporter as a warning (the export itself is
// written), and so is a list of transforms with no xsltproc to run them.
// Results whose names are taken by files there already (outside the
// program's private temporary folder) are written only when the reporter's
// Yes/No question is answered Yes; else nothing runs and a warning says why.
// Transforms of a document the user does not trust do not run, and a
// warning says so and what to do; where the refusal is a "No" given before
// for the document as it is now, the trust question comes again instead,
// saying so (tcLuaTrust::AskAgain): Yes runs the transforms now, No stays
// remembered (without user interaction: not asked, the warning). An export
// of several files hands in refusalTold (false at its start), so that
// warning or question comes once for it.
int tOptionallyDoXSLTTransforms(tcDocument* doc, const std::wstring& path, tiReporter& reporter,
                                bool* refusalTold = nullptr);

// Runs one style sheet over an XML text (UTF-8) with the same limits; false
// with the reason in error when xsltproc is missing or fails.
bool tTransformXMLText(const std::wstring& sheet, const std::string& xml, std::string& result, std::wstring& error);
