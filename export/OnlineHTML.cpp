/*
 * Turns one entry into the HTML of its page on the site. tcOnlineExport follows the core's walk
 * over the entry's nodes and tells tcOnlineGenerator what to add, and the generator appends the
 * markup to m_sOut. The two share the pending class name: the exporter sets it just before the
 * base class may open a style, and BeginStyle uses it up. Gen() casts m_pGen without a check, so
 * the exporter has to be set up with a tcOnlineGenerator. StyleSheet and the spans both take their
 * names from ClassName, which is what makes the rules match the entries.
 */
#include "export/OnlineHTML.h"

#include <cwchar>
#include <cwctype>

#include "fendcore/base/Files.h"
#include "fendcore/render/Headword.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/References.h"
#include "fendcore/styles/Styles.h"

namespace {
// A value inside a double-quoted HTML attribute.
std::string Attr(const std::wstring& s) { return tToUTF8(tEscapeHTMLChars(s)); }
}  // namespace

tcOnlineGenerator::tcOnlineGenerator(const SOnlineExportOptions& settings)
    : m_Settings(settings), m_bClassNames(settings.bAlwaysOutputClassNames) {}

// An element "Sense 1" with an attribute "Gloss" gives "Sense_1_Gloss". The test for c below 128
// comes first because iswalnum may accept other letters, depending on the locale.
std::string tcOnlineGenerator::ClassName(const tcElement* e, const tcAttribute* a) {
  std::wstring name = e ? e->GetName() : std::wstring();
  if (a) name += L"_" + a->GetName();
  std::string out;
  for (wchar_t c : name)
    out += (c < 128 && (std::iswalnum((wint_t)c) || c == L'-' || c == L'_')) ? (char)c : '_';
  // An unescaped CSS class selector can't begin with a digit, so "2nd" becomes "_2nd". An empty
  // name, as from a null element, becomes "_".
  if (out.empty() || (out[0] >= '0' && out[0] <= '9') || out[0] == '-') out = "_" + out;
  return out;
}

// With a pending name there are two forms: the class alone when the style sheet carries the look,
// or the class plus inline CSS when names are only added. Without a name, or with both modes off,
// the base class writes its usual span.
void tcOnlineGenerator::BeginStyle(const tcStyle& style) {
  std::string cls;
  // The swap empties the member, so a span nested in this one can't inherit the name.
  cls.swap(m_sPendingClass);
  if (cls.empty() || (!m_bCSSClasses && !m_bClassNames)) return tcHTMLGenerator::BeginStyle(style);
  if (m_bCSSClasses) {
    m_sOut += "<span class=\"" + cls + "\">";
    return;
  }
  const std::string css = GenerateCSS(style, false);
  m_sOut += "<span class=\"" + cls + "\"";
  if (!css.empty()) m_sOut += " style=\"" + Attr(tFromUTF8(css)) + "\"";
  m_sOut += ">";
}

void tcOnlineGenerator::BeginHyperlinkAttr(const tcNode* node, const tcAttribute* a) {
  if (!node) return;
  for (const SLinkRule& r : m_LinkRules)
    if (r.nElementID == (int)node->GetElementTypeID() && (!a || r.nAttributeID == (int)a->GetID()))
      m_sOut += "<a href=\"" + Attr(r.sHref) + "\" class=\"" + Attr(r.sClass) + "\"><span class=\"" +
                Attr(r.sClass) + "\">";
}

// Repeats the test of BeginHyperlinkAttr, so as many links are closed as were opened. Change both
// together, and add no rule between the two calls.
void tcOnlineGenerator::EndHyperlinkAttr(const tcNode* node, const tcAttribute* a) {
  if (!node) return;
  for (const SLinkRule& r : m_LinkRules)
    if (r.nElementID == (int)node->GetElementTypeID() && (!a || r.nAttributeID == (int)a->GetID()))
      m_sOut += "</span></a>";
}

// Without a map the node ID itself is the answer. With a map of 57 to 3, entry 57 gives 3, and an
// entry not in the map gives false; id then holds the node ID and must not be used.
bool tcOnlineGenerator::PublishedID(const tcEntry* target, uint32_t& id) const {
  if (!target) return false;
  id = target->GetID();
  if (!m_pEntryIDMap) return true;
  auto it = m_pEntryIDMap->find(id);
  if (it == m_pEntryIDMap->end()) return false;
  id = it->second;
  return true;
}

bool tcOnlineGenerator::BeginHyperlink(const tcEntry* target) {
  uint32_t id = 0;
  if (!PublishedID(target, id)) return false;
  wchar_t href[64];
  // ID 12 gives "index.php?qi=12". Ten digits at most follow the 13 fixed characters, so the
  // buffer has room to spare.
  std::swprintf(href, 64, m_sLinkFormat.c_str(), id);
  m_sOut += "<a href=\"" + Attr(href) + "\">";
  return true;
}

void tcOnlineGenerator::EndHyperlink() { m_sOut += "</a>"; }

void tcOnlineGenerator::WriteImageFile(const std::wstring& file) {
  // The override replaces the document's media folder and is not joined to it. With neither set,
  // the bare file name is written.
  const std::wstring folder = m_Settings.sOverridePathImages.empty() ? m_sMediaFolder : m_Settings.sOverridePathImages;
  const std::wstring path = folder.empty() ? file : tPathCombineW(folder, file);
  m_sOut += "<img class=\"plov\" src=\"" + Attr(path) + "\" border=\"0\">";
}

void tcOnlineGenerator::WriteSoundFile(const std::wstring& file) {
  const std::wstring path =
      m_Settings.sOverridePathSounds.empty() ? file : tPathCombineW(m_Settings.sOverridePathSounds, file);
  if (m_Settings.bAudioTag) {
    m_sOut += "<audio";
    if (m_Settings.bAudioTagControls) m_sOut += " controls";
    if (m_Settings.bAudioTagNoDownload) m_sOut += " controlsList=\"nodownload\"";
    m_sOut += "><source src=\"" + Attr(path) + "\" type=\"audio/mpeg\"></audio>";
    return;
  }
  // The address is URL-encoded, then made safe as a script string inside
  // the attribute, so no file name can end the string or the attribute.
  const std::wstring url = L"sound.php?file=" + tURLEscape(path);
  // The page that shows the entry has to define the script function tPlaySound.
  m_sOut += "<img onclick=\"tPlaySound(this,'tSndElem','" + Attr(tEscapeScriptString(url)) +
            "');\" class=\"snd_normal\" border=0 src=\"/shared/speaker.gif\" width=16 height=14>";
}

void tcOnlineGenerator::WriteVideoFile(const std::wstring& file) {
  m_sOut += "<video controls><source src=\"" + Attr(file) + "\" type=\"" + Attr(tGetMIMEType(file)) +
            "\"></video>";
}

// Rules come in DTD order, each element before its attributes. Styles that yield no CSS get no
// rule, though spans may still carry their class name.
std::string tcOnlineGenerator::StyleSheet(const tcDocument* doc, const tcStyles* styles) const {
  std::string out;
  if (!doc || !styles) return out;
  const tcDTD* dtd = doc->GetDTD();
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    const tcElement* e = dtd->GetElement(i);
    if (const tcStyle* s = styles->FindElementStyle((int32_t)e->GetID())) {
      const std::string css = GenerateCSS(*s, false);
      if (!css.empty()) out += "." + ClassName(e, nullptr) + "{" + css + "}\n";
    }
    for (int k = 0; k < e->GetNumAttributes(); ++k) {
      const tcAttribute* a = e->GetAttribute(k);
      if (const tcStyle* s = styles->FindAttributeStyle((int32_t)e->GetID(), (int32_t)a->GetID())) {
        const std::string css = GenerateCSS(*s, false);
        if (!css.empty()) out += "." + ClassName(e, a) + "{" + css + "}\n";
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------- exporter

void tcOnlineExport::BeginElement(const tcNode* node, const tcStyle* style) {
  if (node) Gen()->SetPendingClass(tcOnlineGenerator::ClassName(node->GetElement(), nullptr));
  tcExportFormatted::BeginElement(node, style);
  // The base class may have opened no style. The name is cleared here so that it can't stick to
  // some later span.
  Gen()->SetPendingClass(std::string());
  Gen()->BeginHyperlinkAttr(node, nullptr);
}

void tcOnlineExport::EndElement(const tcNode* node, const tcStyle* style) {
  tcExportFormatted::EndElement(node, style);
  Gen()->EndHyperlinkAttr(node, nullptr);
}

void tcOnlineExport::BeginAttribute(const tcNode* node, const tcAttribute* a, const tcStyle* style) {
  if (node) Gen()->SetPendingClass(tcOnlineGenerator::ClassName(node->GetElement(), a));
  tcExportFormatted::BeginAttribute(node, a, style);
  Gen()->SetPendingClass(std::string());
  Gen()->BeginHyperlinkAttr(node, a);
}

void tcOnlineExport::EndAttribute(const tcNode* node, const tcAttribute* a, const tcStyle* style) {
  // The link was opened after the base class began the attribute, so it is closed before the base
  // class ends it.
  Gen()->EndHyperlinkAttr(node, a);
  tcExportFormatted::EndAttribute(node, a, style);
}

void tcOnlineExport::WriteAttributeValue(const tcNode* node, const tcAttribute* a, const std::wstring& value) {
  // A null attribute gives -1, which matches no media type and falls through to plain text.
  switch (a ? a->GetDefType() : -1) {
    case ATTRDEF_SOUNDFILE: return Gen()->WriteSoundFile(value);
    case ATTRDEF_IMAGEFILE: return Gen()->WriteImageFile(value);
    case ATTRDEF_VIDEOFILE: return Gen()->WriteVideoFile(value);
    default: return tcExportFormatted::WriteAttributeValue(node, a, value);
  }
}

void tcOnlineExport::WriteReferencesBegin(const tcNode* node) {
  if (!node || !GetOptions().bHyperlink) return;
  const tcReferences* refs = static_cast<const tcReferences*>(node);
  bool first = true;
  for (int i = 0; i < refs->GetNumRefEntries(); ++i) {
    const tcEntry* target = refs->GetRefEntry(i);
    uint32_t id = 0;
    // Tested before the separator is written, so a target without a published ID leaves no stray
    // comma: of A, B and C with B unpublished, "A, C" remains. It also means that BeginHyperlink
    // below can't fail, and its result need not be looked at.
    if (!Gen()->PublishedID(target, id)) continue;
    if (!first) Outs(L", ");
    first = false;
    Gen()->BeginHyperlink(target);
    // By what the publisher may see of it, as every output names a target.
    Outs(tEntryHeadwordText(m_pDoc, target, GetOptions().apHiddenFromReader));
    Gen()->EndHyperlink();
  }
}
