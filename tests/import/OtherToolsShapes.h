#pragma once
// Small interchange files shaped as other tools write them today, one shape
// each (tests/data/interchange/shape-*): the interchange tests read each,
// write it back in its format (directly, and through a database document)
// and compare what went in with what came out.
#include <string>

namespace othertools {

struct tsShape {
  const char* file;  // in tests/data/interchange/
  const char* ttk;   // translate-toolkit's reader of it ("tbx", "tmx", "xliff"), none for XLIFF 2
};

// TBX in the older form as a termbase server writes it (a byte order mark,
// Windows line ends, standalone, a style sheet's instruction, a DOCTYPE
// with comments and an entity, a header with publication, encoding and
// revision notes, grouped fields, ntig, xml:space, a term beyond the BMP,
// a CDATA note, a back matter's refObjectList); TBX in the ISO form, DCT
// with a dialect's and a tool's namespace (an instruction between the
// concepts) and DCA with ref, xref and notes at every level, grouped admin
// and transactions and a refObjectSec; a DOCTYPE that extends the DTD's
// elements with attributes of a tool's namespace, in all three formats;
// XLIFF 2.0 with its modules, nested groups, a skeleton by reference and
// one inline, an ignorable, CDATA split around "]]>"; XLIFF 1.2 segmented
// (seg-source and mrk), with phases, tools, counts, a context group, an
// alternative translation, a bin-unit, and with xml:space on a unit, a
// non-ASCII extension element, character references; TMX 1.4b with its
// header's prop, note and ude, a unit's usage attributes, a sub in a bpt,
// hi, tabs in preserved segments, and character references and CDATA
// beside characters a reader could take for marks (U+FEFF, U+FFFD, U+0085);
// TBX-Basic in the ISO form's DCA style with schema instructions, a
// definition's entailed term, cross-references and a back matter of
// people and binary data, and TBX-Min's DCT style; XLIFF 1.2 as CAT tools
// write it: one line with the root on the declaration's line, a tool's
// elements in a default namespace of their own, nested segment and comment
// marks, segment definitions (sdl:); a memory's statuses, minor versions,
// an inserted match and an empty attribute (mq:); segment metadata and
// state qualifiers beside alternative translations (iws:); XLIFF 2.1 with
// change tracking, matches, a glossary, size restriction profiles,
// resource data, sm/em, isolated sc/ec, cp and an empty equiv; TMX 1.4b as
// a memory server exports it (header props and ude, a unit's usage
// attributes, it, ut, a sub in a ph, an empty seg); language tags as tools
// spell them (a memory's tuvs in every case beside its header's, two
// variants of one language in a unit, TMX 1.1's lang, TBX region and
// script subtags in either case, two language sets of one language in
// two cases); a TMX in a namespace of its own; XLIFF 1.2 with a glossary,
// a reference, counts and prop groups, untranslatable and preserved
// units, a sub in a ph, bx/ex, it and term marks with ITS attributes;
// XLIFF 1.1 as a PO converter writes it; TBX's
// older form mixing tig and ntig (a term's components, its own grouped
// fields and transactions); TBX with a tool's attributes on concepts and
// language sets and its element in a term, the fields of each level in
// an order of the tool's; XLIFF 2.0 with its languages in another case on
// the root and on a target, targets in another order than their
// segments, an ignorable between them, notes that apply to a source or a
// target, metadata, validation, format style, sc/ec, sm/em and a tool's
// attributes and element on a unit; and the files of
// TodaysToolsFilesComeBackByteForByteAroundAChangedTarget (XLIFF 1.2 with
// phases, alternative translations and a bin-unit target, XLIFF 1.2 with
// namespaces bound on inner elements and again, XLIFF 2.1 with its modules
// and its root's namespaces on lines of their own, TMX 1.4b with a ude's
// maps and codes nested in hi); current TBX with notes, links and
// cross-references at the concept's, the language's and the term's level,
// a byte order mark and Windows line ends; the older TBX on one line
// with ntig, termGrp, descripGrp and a term's components beyond the BMP
// and a byte order mark; XLIFF 1.2 and 2.0 with tools' elements and
// attributes under prefixes of their own and every kind of inline code;
// TMX 1.4b with bpt, ept, ph, hi and it, a byte order mark and Windows
// line ends; current TBX indented with tabs; XLIFF 1.2 with a preserved
// unit holding a carriage return as a reference, g around mrk, a sub in a
// ph and a tool's element in a default namespace of its own; TMX with
// every value in single quotes, a sub in a bpt and ut; the older TBX in
// UTF-16 with a byte order mark, Windows line ends, a DOCTYPE's entity,
// hi and ref in a term note and a back matter; TMX whose segments write a
// carriage return "&#xD;"; TMX that writes a greater-than sign as it is;
// XLIFF 1.2 as a PO filter writes it (gettext groups by restype, notes
// from and annotating, ITS and a tool's attributes on units and targets, a
// ph whose sub holds another ph, a bpt whose sub holds an it, a tool's
// elements in the header and a unit); XLIFF 2.0 with matches, a glossary,
// metadata, format style and originalData referred to by pc and ph; the
// older TBX with grouped definitions in their languages, admin,
// transactions and hi at every level; current TBX-Basic likewise; TMX 1.4b
// as CAT tools write it (o-tmf and segtype on a unit, props and notes on
// units and variants, an empty prop, ut, a sub in a bpt holding a ph);
// the older TBX whose DOCTYPE names its products as entities, referred to
// in the header, fields, terms and a link's target; XLIFF 1.2 referring to
// an entity in texts and a file's attribute and to another that holds a
// character reference; TMX as catalogue converters write it, the HTML of
// its messages escaped in the segments (a greater-than sign as it is in
// one, the markup characters by number in another); XLIFF 2.0 with matches, format
// style and validation at file and unit level, preserved spaces and
// originalData; XLIFF 1.2 segmented by mrk with state qualifiers, two
// alternative translations, a count group, a preserved unit with tabs and
// a bin-unit; TMX 1.4b with a ude's maps, props and notes at the header,
// unit and variant, subs inside ph and bpt, it, hi and ut; current TBX in
// a dialect of its own (DCT, three modules' namespaces) and TBX-Basic in
// the DCA style with termSec, transactions and a preserved context; XLIFF
// 1.2 behind a DOCTYPE, a style sheet's instruction and a comment, with g,
// x, bx/ex and ph of a ctype, a tool's attributes on them and on units, a
// header's phases, tool (with an element of its own) and counts, context
// and count groups, CDATA in a source and a target, comments and
// instructions between units and inside a target; TMX 1.4 behind a DOCTYPE
// with the header's and units' tool attributes (creationtool, o-tmf,
// segtype), hi (nested too), it and ut; the older TBX behind a DOCTYPE and
// TBX-Basic in the ISO form with hi, foreign, xref, ref, dated
// transactions and language sets of region and script variants (pt-BR
// beside pt-PT, zh-Hant-TW beside zh-Hans-CN, one in lower case); XLIFF
// 1.2 as a framework's filter writes it (its attributes on the file, units,
// g and alt-trans, ITS on a ph, references for a tab and a line feed in
// values, protected marks, bx/ex, CDATA split around "]]>" inside g, a
// target in zh-Hant-TW); TMX from a CAT tool with preserved variants
// holding a line break and a tab, a sub in a ph holding hi, it, ut, an
// empty segment and es-419, sr-Latn-RS; the older TBX from a termbase
// server with ntig, ref and xref in a note, dated transactions at the
// concept's and the term's level, foreign and hi in a grouped context, a
// term holding hi and pt-BR, pt-PT, zh-Hant-TW, zh-Hans-CN; TMX 1.4b of
// every inline code (bpt/ept with i and x, ph with type and assoc and a
// sub, it of both positions, hi holding bpt/ept, ut), props and notes at
// the header, unit and variant with o-encoding, creationid/changedate,
// srclang "*all*", units of three languages, a character beyond the BMP as
// a reference and "<" in segments; TMX whose notes and props alternate,
// with empty ph, ut and note, a sub holding hi in a bpt, an empty and a
// blank segment and a character spelt both as it is and as a reference;
// XLIFF 1.2 with groups nested by restype, a skeleton, phases, a tool,
// segmented units, alternative translations of a match quality, notes
// with from, priority and annotates, approved, translate="no", context
// and count groups and a bin-unit; XLIFF 1.2 of two files with every
// attribute a unit, target and alt-trans may carry, a glossary, a
// reference, prop groups, a segmented alt-trans, a unit without a target
// and an empty target; XLIFF 2.0 with nested groups, notes at the file's,
// a group's and a unit's level, originalData, pc, ph, mrk, an ignorable
// and a preserved segment; current TBX-Basic in DCA and DCT with a
// header's encoding and revision descriptions, transactions, notes, links
// and a back matter's refObjectSec; TBX-Basic's older form with ref,
// xref, admin, transactions, hi in notes, a term's components and a back
// matter; the older TBX with adminGrp, descripNote, termNoteGrp, a
// termCompGrp, empty xref and ref, foreign, hi in a term and an itemSet in
// its back matter; XLIFF 2.0 with a mark from sm to em across two
// segments, cp in a source and in originalData, srcDir and trgDir, an
// isolated sc and a target's order; XLIFF 1.2 whose ph, bpt and ept hold
// their codes as CDATA sections, with a comment in a sub and a source
// wholly in CDATA; and the files of
// InterchangeEdits.TodaysFilesTakeAChangedTargetAndNothingElse (today-*:
// current TBX-Basic with a tool's namespace on a concept, a term and an
// element of its own, notes at three levels, xref, ref to another concept,
// hi, language tags in mixed case with regions and a script, a back
// matter's refObjectSec; the older TBX with ntig, termGrp, descripGrp, tig,
// a term's components and a refObjectList; TMX 1.4b with props and notes
// at the header, unit and variant, usage attributes, bpt/ept, ph with a
// sub, it, hi, ut, preserved segments, letters beyond the BMP as they are
// and the line mark U+21B5 as a character; XLIFF 1.2 of two files with
// groups of a resname, approved, translate="no", states, alt-trans, notes,
// a context group, g, x, bx/ex, ph, bpt/ept, mrk and two tools'
// namespaces; XLIFF 2.1 with metadata, a glossary, notes, originalData,
// pc, sc/ec, ph, mrk, an ignorable and a tool's namespace);
// XLIFF 1.2 as a framework writes Markdown: ITS and its XLIFF mapping on
// units and marks, a tool's attributes on g, ph, sub, bx/ex and notes,
// phases with a note, a tool with an element of its own, notes with
// xml:lang and quotes, a preserved unit, it of both positions, nested g,
// bpt/ept with rid, a signed-off target of a phase, an alternative
// translation with a note and a tool's element after it; XLIFF 2.0 with a
// tool's elements in the file and unit (one binding a second prefix),
// metadata at both levels, notes of each kind with a tool's attribute,
// originalData with a preserved datum, pc with fs and canCopy, ph with
// dataRef, sc/ec and an isolated sc with a tool's attribute, mrk of a term
// and of ITS, subState, an ignorable and a target's order; TMX 1.4b with
// every attribute of the header, a unit and a variant, notes and props
// interleaved at the unit, props with xml:lang and o-encoding, a ude with
// a map without unicode, hi three deep around bpt/ept, ph with assoc, ut
// and it holding a sub; TBX-Basic in the ISO form (DCA) with adminGrp,
// descripGrp holding admin, note and ref, transacGrp with a note, an empty
// xref, grouped fields of a language, a term's notes, xref, ref,
// transactions and a tool's attribute on admin, foreign and hi in a note,
// and its older form with the same in tig; XLIFF 1.2 as a CAT tool writes
// it (a schema location, its file references and segment definitions, mrk
// segments, a comment mark) with namespaces bound on units (one declared
// and unused, one URI under a second prefix), the XLIFF namespace bound
// again under a prefix of a note's own, a tool's element in a default
// namespace of its own holding one in none, and notes and segments that
// begin and end with blanks or hold a line break and a tab; TMX whose
// header note and props begin and end with blanks or are empty, a prop
// of two lines, a tool's attributes on a unit and a variant, hi nested
// around it and ut, and a sub holding hi in a bpt; TBX-Basic in the DCT
// style with TBX-Min's and TBX-Basic's module elements, an empty graphic,
// a cross-reference, a definition's entailed term and hi in foreign;
// XLIFF 1.2 with xml:base and xml:id, a preserved target of its own
// language, notes, context, count and prop groups and an alternative
// translation interleaved, and a ph whose sub holds g holding x; TMX whose
// header interleaves props, udes and a note and whose unit and variant
// interleave notes and props, with hi three deep and a reference beyond
// the BMP; TBX-Basic in the DCA style with two subject fields, an empty
// ref, admin grouped in a language section, hi in a term, a termNoteGrp
// holding a note, a term's grouped context and an xref whose target and
// text hold markup characters; TBX-Basic in the DCA style written through
// a DOM that puts namespace declarations first, a concept's id after them
// or after a tool's attribute; TBX-Basic in the DCA style whose language
// sections and terms give their language after other attributes; TBX in
// the ISO form whose concept, language section, term group and term are
// under a prefix of their own beside ones without it; TBX-Basic in the DCA
// style and in its older form whose transactions at the concept's, the
// language's and the term's level hold an admin beside the transaction's
// note and date, with ref and xref at each level, notes and a back matter
// of the people the transactions name; TBX-Core in the ISO form with a
// byte order mark, Windows line ends, a lower-case encoding name, a schema
// instruction, comments and an instruction between and inside concepts,
// a tool's namespace on elements and attributes at the header's, the
// concept's and the term's level (one empty), a preserved note, entities
// and references beyond the BMP, language tags in mixed case; TMX 1.4b as
// a memory server exports it with Windows line ends, a DOCTYPE, comments
// and an instruction between units and in a variant, three variants of a
// unit, props and notes at the header, unit and variant, every inline code
// (a sub in a ph); XLIFF 1.2 as a CAT tool writes it with Windows line
// ends, standalone, a style sheet's instruction, its namespace's elements
// in the header and a unit and its attributes on the file, unit, target,
// mrk and alt-trans, seg-source, g and x, protected marks, notes, states
// and a qualifier, a comment in a target, a preserved unit and an empty
// target; XLIFF 2.0 as an editor writes it with Windows line ends,
// metadata at file and unit level, a tool's elements and attributes on
// file, unit, pc and mrk, originalData, pc, ph, a term mark, a subState,
// an instruction and an ignorable between segments and preserved tabs;
// TBX-Basic's older form on the declaration's line without a blank
// between its elements or a line end at its end, a concept of twelve
// languages, grouped definitions, transactions with a date, notes, ref
// and xref, hi in term notes and a back matter; current TBX-Min in the
// DCA style and TBX-Core, each named by the root's type; TMX 1.4b of four
// datatypes with every attribute of the header, its note, props and a
// ude's maps, props and notes of units and variants, bpt/ept, it, ph with
// a sub, hi, doubled blanks and a tab; XLIFF 1.2 with nested groups, a
// tool's namespace on elements and attributes, alt-trans, mrk of two
// types, g, x, bx/ex, ph, states and qualifiers, context groups, a
// preserved unit and a bin-unit; XLIFF 2.0 with an inline skeleton, the
// metadata and glossary modules, notes, originalData, pc, ph, sc/ec, mrk,
// an ignorable and a preserved segment; TBX-Basic in the ISO form's DCT
// style with single-quoted root attributes, two schema instructions, the
// Basic module's data categories as elements (hi in a definition and a
// context, an empty external reference), a tool's element and attribute
// and a back matter; TBX-Basic's older form with a DOCTYPE on the
// declaration's line, without white space, tig beside ntig, a header with
// its revisions and a back matter; XLIFF 1.2 with a single-quoted
// declaration and two namespaces of tools' own on the file, a group, a
// unit, a target and an alternative and a mark, a context group, a
// preserved unit with g, x and a tab, nested bpt/ept, ph and references
// beyond the BMP, a bin-unit with an internal source and an external
// target; TMX 1.4b of RTF with a DOCTYPE, every header attribute with an
// o-encoding on the header, units and variants, ut, bpt/ept inside hi, a
// sub holding hi in a ph, it, a tab and escaped markup as references.
inline const tsShape kShapes[] = {
    {"shape-martif-back.tbx", "tbx"},      {"shape-dct-namespaces.tbx", "tbx"}, {"shape-dca-refs.tbx", "tbx"},
    {"shape-attlist.tbx", "tbx"},          {"shape-modules20-crlf.xlf", nullptr}, {"shape-skeleton20.xlf", nullptr},
    {"shape-segmented12.xlf", "xliff"},    {"shape-space12-crlf.xlf", "xliff"},  {"shape-attlist12.xlf", "xliff"},
    {"shape-header14b-crlf.tmx", "tmx"},   {"shape-references.tmx", "tmx"},      {"shape-attlist.tmx", "tmx"},
    {"shape-iso-basic-dca.tbx", "tbx"},    {"shape-iso-min-dct.tbx", "tbx"},
    {"shape-segments-comments12.xlf", "xliff"}, {"shape-minor-versions12.xlf", "xliff"},
    {"shape-segment-metadata12.xlf", "xliff"}, {"shape-modules21.xlf", nullptr},
    {"shape-props-ude14b.tmx", "tmx"},     {"shape-langcase14b.tmx", "tmx"},     {"shape-lang11.tmx", "tmx"},
    {"shape-namespaced14.tmx", "tmx"},     {"shape-reference12.xlf", "xliff"},   {"shape-old11.xlf", "xliff"},
    {"shape-langtags-dca.tbx", "tbx"},     {"shape-langtags-martif.tbx", "tbx"}, {"shape-late-fields.tbx", "tbx"},
    {"shape-langcase20.xlf", nullptr},     {"shape-alttrans-phases12.xlf", "xliff"}, {"shape-namespaces12.xlf", "xliff"},
    {"shape-module-lines21.xlf", nullptr}, {"shape-usage-codes14b.tmx", "tmx"},
    {"shape-notes-refs-crlf.tbx", "tbx"},
    {"shape-martif-ntig-nowhite.tbx", "tbx"}, {"shape-extensions12-crlf.xlf", "xliff"},
    {"shape-extensions20-bom.xlf", nullptr}, {"shape-inline14b-bom-crlf.tmx", "tmx"}, {"shape-basic3-tabs.tbx", "tbx"},
    {"shape-preserved-sub12.xlf", "xliff"}, {"shape-single-quotes-ut.tmx", "tmx"}, {"shape-utf16-entity-martif.tbx", "tbx"},
    {"shape-cr-references14.tmx", "tmx"}, {"shape-greater-than14.tmx", "tmx"},
    {"shape-gettext-groups12.xlf", "xliff"}, {"shape-glossary-fs20.xlf", nullptr}, {"shape-descripgrp-lang.tbx", "tbx"},
    {"shape-tool-props14b.tmx", "tmx"}, {"shape-basic3-descripgrp.tbx", "tbx"},
    {"shape-entities-martif.tbx", "tbx"}, {"shape-entities12.xlf", "xliff"},
    {"shape-escaped-markup-po.tmx", "tmx"}, {"shape-escaped-markup-gt.tmx", "tmx"},
    {"shape-escaped-markup-refs.tmx", "tmx"},
    {"shape-mtc-fs-val20.xlf", nullptr},
    {"shape-segs-alttrans-bin12.xlf", "xliff"}, {"shape-ude-sub14b.tmx", "tmx"},
    {"shape-tbx2019-dialects.tbx", "tbx"},  {"shape-tbx2019-basic-dca.tbx", "tbx"},
    {"shape-inline-doctype12.xlf", "xliff"}, {"shape-tool-doctype14.tmx", "tmx"},
    {"shape-fields-regions-martif.tbx", "tbx"}, {"shape-fields-regions-dca.tbx", "tbx"},
    {"shape-inline-extensions12.xlf", "xliff"}, {"shape-preserve-sub14.tmx", "tmx"},
    {"shape-ref-foreign-ntig.tbx", "tbx"},
    {"shape-all-inline14b.tmx", "tmx"},    {"shape-groups-skl12.xlf", "xliff"},   {"shape-groups-notes20.xlf", nullptr},
    {"shape-tbx2019-header-dca.tbx", "tbx"}, {"shape-tbx2019-header-dct.tbx", "tbx"},
    {"shape-basic2-termcomp.tbx", "tbx"},  {"shape-codes-empty14b.tmx", "tmx"},   {"shape-attributes-files12.xlf", "xliff"},
    {"shape-groups-itemset-martif.tbx", "tbx"}, {"shape-spans-cp20.xlf", nullptr},
    {"shape-cdata-codes12.xlf", "xliff"},
    {"today-tbx3-basic.tbx", "tbx"},       {"today-martif-ntig.tbx", "tbx"},     {"today-memory14b.tmx", "tmx"},
    {"today-two-files12.xlf", "xliff"},    {"today-modules21.xlf", nullptr},
    {"shape-foreign-codes12.xlf", "xliff"}, {"shape-foreign-units20.xlf", nullptr},
    {"shape-nested-hi-props14b.tmx", "tmx"}, {"shape-grouped-termsec-dca.tbx", "tbx"},
    {"shape-grouped-tig-martif.tbx", "tbx"},
    {"shape-rebound-prefixes12.xlf", "xliff"}, {"shape-spaced-notes14.tmx", "tmx"},
    {"shape-basic-dct-graphic.tbx", "tbx"},
    {"shape-interleaved12.xlf", "xliff"}, {"shape-interleaved-header14.tmx", "tmx"},
    {"shape-notegrp-dca.tbx", "tbx"},     {"shape-dom-attribute-order-dca.tbx", "tbx"},
    {"shape-dom-langsec-order-dca.tbx", "tbx"}, {"shape-own-prefixes-iso.tbx", "tbx"},
    {"shape-transac-admin-dca.tbx", "tbx"}, {"shape-transac-admin-martif.tbx", "tbx"},
    {"shape-tbx2019-core-ext-bom-crlf.tbx", "tbx"}, {"shape-server-memory-crlf14b.tmx", "tmx"},
    {"shape-cat-namespace-crlf12.xlf", "xliff"}, {"shape-editor-modules-crlf20.xlf", nullptr},
    {"shape-basic2-nowhite-langs.tbx", "tbx"}, {"shape-tbx2019-min-dca.tbx", "tbx"},
    {"shape-tbx2019-core-dialect.tbx", "tbx"}, {"shape-datatypes14b.tmx", "tmx"},
    {"shape-groups-ext12.xlf", "xliff"},    {"shape-modules-skl20.xlf", nullptr},
    {"shape-tbx2019-basic-dct-tool.tbx", "tbx"}, {"shape-martif-v2-nowhite-back.tbx", "tbx"},
    {"shape-own-prefixes-alt-bin12.xlf", "xliff"}, {"shape-ut-hi-nested14b.tmx", "tmx"},
};

inline std::string ShapePath(const tsShape& s) { return std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + s.file; }
inline bool IsTBX(const tsShape& s) { return std::string(s.file).find(".tbx") != std::string::npos; }
inline bool IsTMX(const tsShape& s) { return std::string(s.file).find(".tmx") != std::string::npos; }

}  // namespace othertools
