#pragma once
// Termbases shaped like the ones users bring, beside the generated and
// collection files of BenchSupport.h: a TBX of the older form written by a
// vendor's export (martif, every term in ntig/termGrp, definitions in
// descripGrp, no whitespace between elements) and a many-language termbase
// (code lists translated into every language: over a hundred languages,
// most concepts with ten to a hundred language sections of one short term
// each). Each file says what it holds (concepts, language sections, terms),
// so a benchmark checks an import's counts against it, and a counting parse
// tells its element and attribute density.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "BenchSupport.h"
#include "bench/ManyLanguages.h"
#include "fendcore/base/Text.h"

namespace bench {

// What a generated termbase holds: what its import must make.
struct tsShapeCounts {
  long long concepts = 0;
  long long languageSections = 0;
  long long terms = 0;
  long long languages = 0;  // distinct language codes
  // The terms of the file's first language (that of the first language
  // section): the rows of the entry list a window opens on the file, which
  // is indexed by that language's terms.
  long long firstLanguageTerms = 0;
};

// A generated file with its counts.
struct tsShapedFile {
  std::unique_ptr<tsTempFile> file;
  tsShapeCounts counts;
};


// A TBX of the older form as a vendor's terminology export writes it: the
// martif root with its header, no whitespace between elements (one long
// line), every concept with an id, its definition in a descripGrp, two
// language sections (US English and German), each term in an
// ntig/termGrp with its id and part of speech; about 1.3 million elements
// and 0.8 million attributes per 54 MiB, as in such exports.
// With inlineEvery, every inlineEvery-th concept's definition highlights a
// word (a hi element, bold or italic in turn), as the strings of a help
// authoring tool reach such an export; with commented, each of those
// definitions holds a reviewer's comment inside its hi or a checking tool's
// processing instruction beside it, and every fourth of those concepts a
// comment in its English term: fields and terms the import keeps as
// written. The words are the same with and without them. rootDeclarations
// stands in the root's start tag after its own attributes.
inline void WriteVendorTbx(FILE* f, int concepts, int inlineEvery = 0, bool commented = false,
                           const std::string& rootDeclarations = {}) {
  fputs("<?xml version=\"1.0\" encoding=\"utf-8\"?><martif type=\"TBX\" xml:lang=\"en-US\"", f);
  fputs(rootDeclarations.c_str(), f);
  fputs(
      "><martifHeader><fileDesc>"
      "<sourceDesc><p>Terminology of a software vendor, exported with its definitions</p></sourceDesc></fileDesc>"
      "<encodingDesc><p type=\"XCSURI\">TBXXCSV02.xcs</p></encodingDesc></martifHeader><text><body>",
      f);
  tcWordPicker pick(1310805);
  const char* const pos[] = {"Noun", "Noun", "Noun", "Verb", "Adjective", "Noun", "Proper Noun", "Other"};
  std::string en, de, d;
  for (int i = 0; i < concepts; ++i) {
    const int id = 100000 + i * 3;
    const int words = 1 + (pick.Next(10) < 4 ? 0 : 1 + (int)pick.Next(2));
    en.clear();
    de.clear();
    for (int w = 0; w < words; ++w) {
      if (w) en += ' ', de += (pick.Next(3) ? "" : " ");
      en += pick.From(shaped::kEnglish);
      de += pick.From(shaped::kGerman);
    }
    if (i % 9 == 0) en += ' ' + std::to_string(i), de += ' ' + std::to_string(i);
    const char* p = pos[pick.Next(8)];
    const int inlined = inlineEvery > 0 && i % inlineEvery == 0 ? i / inlineEvery : -1;
    d = "A";
    const int n = 17 + (int)pick.Next(14);
    for (int w = 0; w < n; ++w) {
      const char* word = pick.From(shaped::kEnglish);
      if (w != 2 || inlined < 0) {
        d += std::string(" ") + word;
      } else if (inlined % 2 == 0) {
        d += std::string(" <hi type=\"bold\">") + word + (commented ? "<!-- as in the style guide -->" : "") + "</hi>";
      } else {
        d += std::string(" <hi type=\"italics\">") + word + "</hi>" +
             (commented ? "<?qa-tool checked=\"yes\"?>" : "");
      }
    }
    if (commented && inlined >= 0 && inlined % 4 == 0) en += "<!-- approved -->";
    fprintf(f,
            "<termEntry id=\"%d\"><descripGrp><descrip type=\"definition\">%s.</descrip></descripGrp>"
            "<langSet xml:lang=\"en-US\"><ntig><termGrp><term id=\"%d_1\">%s</term>"
            "<termNote type=\"partOfSpeech\">%s</termNote></termGrp></ntig></langSet>"
            "<langSet xml:lang=\"de-DE\"><ntig><termGrp><term id=\"%d_%d\">%s</term>"
            "<termNote type=\"partOfSpeech\">%s</termNote></termGrp></ntig></langSet></termEntry>",
            id, d.c_str(), id, en.c_str(), p, id, 1000 + (int)pick.Next(9000), de.c_str(), p);
  }
  fputs("</body></text></martif>", f);
}

// What a vendor's export of concepts holds: two language sections of one
// term each.
inline tsShapeCounts VendorCounts(int concepts) {
  tsShapeCounts c;
  c.concepts = concepts;
  c.languageSections = 2LL * concepts;
  c.terms = 2LL * concepts;
  c.languages = 2;
  c.firstLanguageTerms = concepts;
  return c;
}

inline const tsShapedFile& VendorTbxFile(int concepts) {
  static tsShapedFile made;
  static int size = -1;
  if (made.file && size == concepts) return made;
  made.file.reset(new tsTempFile("vendor-" + std::to_string(concepts) + ".tbx", {}));
  size = concepts;
  FILE* f = fopen(made.file->path.c_str(), "wb");
  WriteVendorTbx(f, concepts);
  fclose(f);
  made.counts = VendorCounts(concepts);
  return made;
}

// The vendor's export with a highlighted word in every inlineEvery-th
// concept's definition (WriteVendorTbx), with the comments and instructions
// kept as written or (commented false) without them.
inline const tsShapedFile& VendorTbxFileWithInline(int concepts, int inlineEvery, bool commented) {
  static tsShapedFile made[2];
  static int size[2] = {-1, -1}, every[2] = {-1, -1};
  tsShapedFile& m = made[commented];
  if (m.file && size[commented] == concepts && every[commented] == inlineEvery) return m;
  m.file.reset(new tsTempFile(std::string(commented ? "vendor-kept-" : "vendor-inline-") + std::to_string(concepts) +
                                  ".tbx",
                              {}));
  size[commented] = concepts;
  every[commented] = inlineEvery;
  FILE* f = fopen(m.file->path.c_str(), "wb");
  WriteVendorTbx(f, concepts, inlineEvery, commented);
  fclose(f);
  m.counts = VendorCounts(concepts);
  return m;
}

// The namespace declarations of a root as a tool writes them that declares
// a prefix for every extension it knows of, whether the file uses it or not:
// declarations times " xmlns:extN=\"urn:x-ext:N:1.0\"".
inline std::string ExtensionDeclarations(int declarations) {
  std::string decls;
  for (int i = 0; i < declarations; ++i)
    decls += " xmlns:ext" + std::to_string(i) + "=\"urn:x-ext:" + std::to_string(i) + ":1.0\"";
  return decls;
}

// The vendor's export (WriteVendorTbx) whose root declares declarations
// namespace prefixes (ExtensionDeclarations), none of them used below it.
inline const tsShapedFile& NamespacedVendorTbxFile(int concepts, int declarations) {
  static tsShapedFile made;
  static int size = -1, declared = -1;
  if (made.file && size == concepts && declared == declarations) return made;
  made.file.reset(new tsTempFile(
      "vendor-ns" + std::to_string(declarations) + "-" + std::to_string(concepts) + ".tbx", {}));
  size = concepts;
  declared = declarations;
  FILE* f = fopen(made.file->path.c_str(), "wb");
  WriteVendorTbx(f, concepts, 0, false, ExtensionDeclarations(declarations));
  fclose(f);
  made.counts = VendorCounts(concepts);
  return made;
}

// A many-language termbase: code lists (countries, currencies, units,
// office names) translated into every language, as a TBX of the older
// form, each language section indented on lines of its own: over a hundred
// languages, most concepts with ten to twelve language sections and some
// with up to a hundred, a few with only two to nine; one short term each,
// in the language's script; a subject field on every concept. 13,649
// concepts make about 160,000 language sections in 15 MB.
inline const tsShapedFile& ManyLanguageTbxFile(int concepts) {
  static tsShapedFile made;
  static int size = -1;
  if (made.file && size == concepts) return made;
  made.file.reset(new tsTempFile("languages-" + std::to_string(concepts) + ".tbx", {}));
  made.counts = tsShapeCounts{};
  size = concepts;
  FILE* f = fopen(made.file->path.c_str(), "wb");
  long long sections = 0;
  shaped::WriteManyLanguageTbx(f, concepts, sections);
  made.counts.languageSections = sections;
  made.counts.terms = sections;
  fclose(f);
  made.counts.concepts = concepts;
  made.counts.languages = shaped::kLanguageCount;
  made.counts.firstLanguageTerms = concepts;  // every concept has its one English term
  return made;
}

// The element and attribute counts of a file (a bare parse that counts):
// the density a shaped file is checked against.
struct tsDensity {
  long long elements = 0;
  long long attributes = 0;
};

// A bare parse of the file into handler (its content and error handler),
// without the external DTD a DOCTYPE names.
inline void ParseWith(const std::string& path, xercesc::DefaultHandler& handler) {
  SaxParse(path);  // initialises Xerces
  std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
  reader->setContentHandler(&handler);
  reader->setErrorHandler(&handler);
  reader->setFeature(xercesc::XMLUni::fgXercesLoadExternalDTD, false);
  reader->parse(path.c_str());
}

inline tsDensity CountElements(const std::string& path) {
  struct tcCounter : xercesc::DefaultHandler {
    tsDensity d;
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                      const xercesc::Attributes& attrs) override {
      d.elements++;
      d.attributes += (long long)attrs.getLength();
    }
  } counter;
  ParseWith(path, counter);
  return counter.d;
}

// The shapes a termbase benchmark runs on, by number (a benchmark's
// argument): 0 the generated TBX (TbxFile), 1 the collection in the
// current form (Tbx3File), 2 the vendor's export (VendorTbxFile), 3 the
// many-language termbase (ManyLanguageTbxFile).
enum { kShapeGenerated = 0, kShapeCollection = 1, kShapeVendor = 2, kShapeManyLanguages = 3, kShapes = 4 };

inline const char* ShapeName(int shape) {
  static const char* const names[] = {"generated", "collection", "vendor", "languages"};
  return shape >= 0 && shape < kShapes ? names[shape] : "?";
}

// The counts of the generated TBX (TbxFile), by the rules it is written
// by: two language sets a concept and a third in every third, a second term
// in every tenth language set.
inline tsShapeCounts GeneratedTbxCounts(int concepts) {
  tsShapeCounts c;
  c.concepts = concepts;
  for (int i = 0; i < concepts; ++i) {
    const int sets = i % 3 == 0 ? 3 : 2;
    c.languageSections += sets;
    for (int l = 0; l < sets; ++l) c.terms += (i + l) % 10 == 0 ? 2 : 1;
    c.firstLanguageTerms += i % 10 == 0 ? 2 : 1;
  }
  c.languages = concepts ? 3 : 0;
  return c;
}

// The counts of the collection (Tbx3File): an English and a German
// section of one term each in every concept.
inline tsShapeCounts CollectionCounts(int concepts) {
  tsShapeCounts c;
  c.concepts = concepts;
  c.languageSections = c.terms = 2LL * concepts;
  c.languages = concepts ? 2 : 0;
  c.firstLanguageTerms = concepts;
  return c;
}

// The file of a shape with the concepts, language sections, terms and
// languages it holds.
inline const tsTempFile& ShapedTermbase(int shape, int concepts, tsShapeCounts* counts = nullptr) {
  tsShapeCounts c;
  c.concepts = concepts;
  const tsTempFile* file = nullptr;
  switch (shape) {
    case kShapeCollection:
      file = &Tbx3File(concepts);
      c = CollectionCounts(concepts);
      break;
    case kShapeVendor: {
      const tsShapedFile& s = VendorTbxFile(concepts);
      file = s.file.get();
      c = s.counts;
      break;
    }
    case kShapeManyLanguages: {
      const tsShapedFile& s = ManyLanguageTbxFile(concepts);
      file = s.file.get();
      c = s.counts;
      break;
    }
    default:
      file = &TbxFile(concepts);
      c = GeneratedTbxCounts(concepts);
      break;
  }
  if (counts) *counts = c;
  return *file;
}

// The arguments of a benchmark on every shape, at the sizes the rows are
// measured at: the shapes that grow at 100,000 concepts, the many-language
// termbase at its own size ({concepts, shape}, then the extra ones).
inline void EveryShapeWith(benchmark::internal::Benchmark* b, const std::vector<int64_t>& extra) {
  for (int shape = 0; shape < kShapes; ++shape) {
    std::vector<int64_t> args = {shape == kShapeManyLanguages ? 13649 : 100000, shape};
    args.insert(args.end(), extra.begin(), extra.end());
    b->Args(args);
  }
}
inline void EveryShape(benchmark::internal::Benchmark* b) { EveryShapeWith(b, {}); }

}  // namespace bench
