/*
 * Turns each section that has entries into an XML file chosen by the user. Export_XMLF loops over
 * the sections and hands each to tExportXMLFSection, which joins a fresh tcXMLF to a fresh
 * tcXMLFGenerator. The traversal calls tcXMLF's begin and end methods, which send structure tags
 * through Raw as finished markup, while document text goes through the generator's Text, where it
 * is escaped. Opening and closing tags are computed separately from the same node and style, so
 * naming must give the same answer both times. Style variants are numbered afresh for each
 * section.
 */
#include "export/ExportXMLFormatted.h"
#include "common/PreferenceStore.h"
#include "common/Services.h"

#include <algorithm>

#include "common/DocumentHelpers.h"
#include "export/ExportCommon.h"
#include "export/XSLTTransforms.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/References.h"
#include "fendcore/props/Properties.h"
#include "fendcore/render/InlineMarkup.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/io/Reporter.h"

namespace {

// Indexed by the XMLF_ values and parallel to kCodes: a new inline code needs its entry at the
// same place in the enum and in both arrays.
const wchar_t* const kDefaultTags[XMLF_NUMTAGS] = {L"Italic",    L"AlwaysItalic", L"Bold",      L"AlwaysBold",
                                                   L"Underline", L"Superscript",  L"Subscript", L"Strikeout"};
const wchar_t kCodes[XMLF_NUMTAGS] = {L'i', L'I', L'b', L'B', L'u', L'r', L'l', L'k'};

// Equal in every formatting value; the texts around the value do not count.
bool SameFormatting(const tcStyle& a, const tcStyle& b) {
  // Works on copies, since the surrounding texts are cleared before the CSV forms are compared.
  tcStyle x(a), y(b);
  for (tcStyle* s : {&x, &y}) s->sBeforeI.clear(), s->sAfterI.clear(), s->sBeforeO.clear(), s->sAfterO.clear();
  return x.GetStyleAsCSVString() == y.GetStyleAsCSVString();
}

}  // namespace

// Starts from the default names and moves a tag on to a numbered one when an element already bears
// its current name. Without a document or a structure definition the defaults stand.
std::vector<std::wstring> tXMLFTagNames(const tcDocument* doc) {
  std::vector<std::wstring> tags(kDefaultTags, kDefaultTags + XMLF_NUMTAGS);
  const tcDTD* dtd = doc ? doc->GetDTD() : nullptr;
  for (int i = 0; dtd && i < dtd->GetNumElements(); ++i) {
    const std::wstring& name = dtd->GetElement(i)->GetName();
    for (int t = 0; t < XMLF_NUMTAGS; ++t) {
      if (tags[t] != name) continue;
      std::wstring rest = name;
      // A tag is its default name plus at most a number, so what is left here is empty or all
      // digits.
      tStrReplace(rest, kDefaultTags[t], L"");
      if (rest.empty()) {
        tags[t] += L"1";
      } else {
        long n = 0;
        // With "Bold" already moved to "Bold1", an element "Bold1" leaves "1", so n is 1 and the
        // tag becomes "Bold2". The bound keeps n below 1000000000, which fits a 32-bit long.
        for (size_t k = 0; k < rest.size() && iswdigit(rest[k]) && n < 100000000; ++k) n = n * 10 + (rest[k] - L'0');
        tags[t] = kDefaultTags[t] + std::to_wstring(n + 1);
      }
      break;
    }
  }
  return tags;
}

// ---------------------------------------------------------------- generator

void tcXMLFGenerator::ParagraphBegin(const tcStyle&) {
  // The flag starts true and ArticleEnd sets it again, so the first paragraph of an article gets
  // no line feed in front; later ones do.
  if (!m_bAfterArticle) m_sOut += "\n";
  m_bAfterArticle = false;
}

void tcXMLFGenerator::Text(const std::wstring& s) {
  // Escaping comes before the codes are parsed; done afterwards it would also escape the tags
  // added below.
  const std::wstring t = tEscapeXMLCharacters(s);
  // Inline codes: each toggle becomes its tag (kept nested, closed at the
  // end of the piece), "%n" a line feed, "%%" a percent sign.
  std::wstring codes;
  // A code without a name in m_asTags is not offered to the parser, which keeps the index used by
  // tag within the list.
  for (int k = 0; k < XMLF_NUMTAGS && k < (int)m_asTags.size(); ++k) codes += kCodes[k];
  auto tag = [this](wchar_t code, bool close) {
    // Has no end test: it relies on the code being one of kCodes.
    int k = 0;
    while (kCodes[k] != code) ++k;
    return (close ? L"</" : L"<") + m_asTags[k] + L">";
  };
  std::wstring out;
  for (const tsMarkupPiece& p : tParseInlineMarkup(t, codes.c_str())) {
    switch (p.kind) {
      case tsMarkupPiece::TEXT: out += p.text; break;
      case tsMarkupPiece::LINEBREAK: out += L'\n'; break;
      case tsMarkupPiece::OPEN: out += tag(p.code, false); break;
      case tsMarkupPiece::CLOSE: out += tag(p.code, true); break;
    }
  }
  m_sOut += tToUTF8(out);
}

// ---------------------------------------------------------------- traversal

void tcXMLF::Raw(const std::wstring& markup) { m_pGen->WriteStr(tToUTF8(markup)); }

// Numbers start at 1 for each name, in the order the styles are first met. If a script gives
// "Sense" two different formattings, they become "Sense__1" and "Sense__2", and a later style with
// the first one's CSV gets "Sense__1" again. A style that differs from the configured one only in
// its surrounding texts keeps the plain name.
std::wstring tcXMLF::Variant(const std::wstring& name, const tcStyle* style, const tcStyle* configured) {
  if (!style || !style->HasLuaModifier() || !configured || SameFormatting(*style, *configured)) return name;
  std::vector<std::wstring>& list = m_StyleVariants[name];
  std::wstring csv = style->GetStyleAsCSVString();
  size_t i = 0;
  while (i < list.size() && list[i] != csv) ++i;
  if (i == list.size()) list.push_back(csv);
  return name + L"__" + std::to_wstring(i + 1);
}

// Called for the opening and again for the closing tag. They match because Variant finds the CSV
// it stored the first time; the style must not change in between.
std::wstring tcXMLF::ElementTag(const tcNode* node, const tcStyle* style) {
  const tcElement* e = node->GetElement();
  std::wstring name = tMakeValidXMLName(e ? e->GetName() : std::wstring(L"node"));
  const tcStyle* configured = m_pStyles ? m_pStyles->FindElementStyle((int32_t)node->GetElementTypeID()) : nullptr;
  return Variant(name, style, configured);
}

std::wstring tcXMLF::AttributeTag(const tcNode* node, const tcAttribute* a, const tcStyle* style) {
  const tcElement* e = node->GetElement();
  // Element and attribute are joined with a dot before the name is made valid: "Sense" and "Gloss"
  // go in as "Sense.Gloss".
  std::wstring name = tMakeValidXMLName((e ? e->GetName() : std::wstring(L"node")) + L"." + a->GetName());
  const tcStyle* configured =
      m_pStyles ? m_pStyles->FindAttributeStyle((int32_t)node->GetElementTypeID(), (int32_t)a->GetID()) : nullptr;
  return Variant(name, style, configured);
}

void tcXMLF::BeginElement(const tcNode* node, const tcStyle* style) {
  // EndElement repeats this condition, type 4 included; change both together, or paragraph begins
  // and ends no longer pair up.
  if (style && style->bParagraph && node->GetElementTypeID() != 4) {
    const tcStyle* configured = m_pStyles ? m_pStyles->FindElementStyle((int32_t)node->GetElementTypeID()) : nullptr;
    m_pGen->ParagraphBegin(configured ? *configured : *style);
  }
  // The outer text goes before the tag and the inner text after it; EndElement mirrors this.
  if (style) Outs(style->sBeforeO);
  std::wstring tag = ElementTag(node, style);
  // Attribute names are the user's settings; made valid so the file stays XML.
  if (!m_sEntryIDAttribute.empty() && node->IsClass(NODE_ENTRY)) {
    Raw(L"<" + tag + L" " + tMakeValidXMLName(m_sEntryIDAttribute) + L"='" + std::to_wstring(node->GetID()) + L"'>");
  } else if (!m_sRefTargetAttribute.empty() && node->IsClass(NODE_REFERENCES) &&
             static_cast<const tcReferences*>(node)->GetNumRefEntries() > 0) {
    // Only the first reference's target is written, however many the node holds. The count test
    // above guards front() against an empty list.
    uint32_t target = static_cast<const tcReferences*>(node)->GetRefs().front().idEntry;
    Raw(L"<" + tag + L" " + tMakeValidXMLName(m_sRefTargetAttribute) + L"='" + std::to_wstring(target) + L"'>");
  } else {
    Raw(L"<" + tag + L">");
  }
  if (style) Outs(style->sBeforeI);
}

void tcXMLF::EndElement(const tcNode* node, const tcStyle* style) {
  if (style) Outs(style->sAfterI);
  Raw(L"</" + ElementTag(node, style) + L">");
  if (style) Outs(style->sAfterO);
  if (style && style->bParagraph && node->GetElementTypeID() != 4) m_pGen->ParagraphEnd();
}

void tcXMLF::BeginAttribute(const tcNode* node, const tcAttribute* a, const tcStyle* style) {
  if (style && style->bParagraph) {
    const tcStyle* own = m_pStyles ? m_pStyles->FindElementStyle((int32_t)node->GetElementTypeID()) : nullptr;
    m_pGen->ParagraphBegin(own ? *own : *style);
  }
  if (style) Outs(style->sBeforeO);
  Raw(L"<" + AttributeTag(node, a, style) + L">");
  if (style) Outs(style->sBeforeI);
}

void tcXMLF::EndAttribute(const tcNode* node, const tcAttribute* a, const tcStyle* style) {
  if (style) Outs(style->sAfterI);
  Raw(L"</" + AttributeTag(node, a, style) + L">");
  if (style) Outs(style->sAfterO);
  if (style && style->bParagraph) m_pGen->ParagraphEnd();
}

bool tcXMLF::IncludeArticle(const tcEntry* entry) {
  return tcExportFormatted::IncludeArticle(entry) &&
         tExportEntryPassesDataOptions(m_pDoc, m_nSection, entry, m_Options);
}

// ---------------------------------------------------------------- driver

bool tExportXMLFSection(tcDocument* doc, int section, const std::wstring& path, const SExportOptions& options,
                        std::wstring* error, std::wstring* linksLeft) {
  tcProperties* prefs = tPreferenceStore();
  // Both settings default to empty, which makes BeginElement write plain tags without attributes.
  tcXMLF x(prefs->GetString(L"/Exporters/XMLFormatted", L"ExportEntryID", L""),
          prefs->GetString(L"/Exporters/XMLFormatted", L"ExportReferenceTargets", L""));
  tcXMLFGenerator gen(tXMLFTagNames(doc));
  tcDebugContext ctx("XMLFGenerator");
  if (!x.Init(doc, path, options, &gen)) {
    if (error) *error = loc::Tr("EXPORT_XMLF_NO_FILE");
    return false;
  }
  x.Export(section);
  // Done comes before the write error and the link notice are read, and its result decides
  // success.
  const bool ok = x.Done();
  if (error) *error = x.GetWriteError();
  if (linksLeft) *linksLeft = x.GetLinksLeft();
  return ok;
}

int Export_XMLF(tcDocument* doc, const SExportOptions& options, void*, tiReporter& reporter) {
  tcDebugInfo scope("Export_XMLF");
  kwLog(L"Export_XMLF");
  if (!doc || !doc->GetDictionary()) return -1;
  int total = 0;
  for (int s = 0; s < doc->GetNumSections(); ++s) total += doc->GetSection(s)->GetNumEntries();
  if (total == 0) {
    reporter.Message(teReportSeverity::Plain, g_LocEngine.FindTranslation("MESSAGE_NOTHING_TO_DO"),
                     g_LocEngine.FindTranslation("MESSAGE_NOTHING_TO_DO"));
    return 1;
  }
  std::wstring docName = doc->GetDictionary()->GetName();
  // Kept outside the loop so that all sections share one flag.
  bool transformsRefusalTold = false;
  for (int s = 0; s < doc->GetNumSections(); ++s) {
    tcLanguage* sec = doc->GetSection(s);
    if (sec->GetNumEntries() == 0) continue;
    std::wstring secName = sec->GetName();
    // Number and total count empty sections too: if the first of three is empty, the first
    // question is for 2 of 3.
    std::wstring title = loc::TrFill("EXPORT_CHOOSE_FILE",
                                     {secName, std::to_wstring(s + 1), std::to_wstring(doc->GetNumSections())});
    // "Lexicon" and "English" suggest "Lexicon - English.xml"; if either name is empty, the second
    // section suggests "2.xml".
    std::wstring name = !docName.empty() && !secName.empty() ? docName + L" - " + secName : std::to_wstring(s + 1);
    name = tMakeValidFilename(name + L".xml");
    std::wstring wildcard = tExportWildcard({{"FILETYPE_XML", L"xml"}, {"FILETYPE_TEXT", L"txt"}});
    std::wstring path;
    const teExportResult chosen = tExportChooseSaveFile(doc, title, name, wildcard, path, &reporter);
    // Ends the whole export; files of earlier sections stay written.
    if (chosen != teExportResult::Done) return tExportResultCode(chosen);
    kwLog(L"Export_XMLF: Export section START");
    std::wstring error, linksLeft;
    if (!tExportXMLFSection(doc, s, path, options, &error, &linksLeft)) {
      const std::wstring told = error.empty() ? loc::TrFill("EXPORT_XMLF_NOT_WRITTEN", {path})
                                              : loc::TrFill("EXPORT_XMLF_NOT_WRITTEN_BECAUSE", {path, error});
      reporter.Message(teReportSeverity::Error, told,
                       g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"));
      return -1;
    }
    tTellHardLinksLeft(reporter, linksLeft);
    kwLog(L"Export_XMLF: tOptionallyDoXSLTTransforms");
    // Runs only after the section's file was written successfully, as the transforms are given its
    // path.
    tOptionallyDoXSLTTransforms(doc, path, reporter, &transformsRefusalTold);
    kwLog(L"Export_XMLF: Export section DONE");
  }
  kwLog(L"Export_XMLF: Done");
  return 1;
}
