#include "editing/ui/XMLEditorStyling.h"

#include <algorithm>
#include <set>
#include <string>

#include <wx/settings.h>
#include <wx/stc/stc.h>

#include "common/ui/ControlHelpers.h"
#include "editing/ui/XMLEditorNotes.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/log/Debug.h"
#include "fendcore/unicode/Fonts.h"

namespace {
wxColour Colour(const std::wstring& hash) { return wxColour(wxString(hash)); }

// Every printable ASCII character: the styled text control takes a style's
// ascent from these drawn in the style's font, and draws each run of text
// that far above the line's baseline. Text whose own ascent differs stands
// off the baseline by the difference.
const wchar_t kAsciiCharacters[] =
    L" `~!@#$%^&*()-_=+\\|[]{};:\"'<,>.?/1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
// A letter of each script a termbase often holds that fonts often lack:
// Han, Hangul, Arabic, Hebrew, Thai, Devanagari.
const uint32_t kOtherScriptLetters[] = {0x5F01, 0xBC38, 0x0635, 0x05E9, 0x0E01, 0x0915};

int Ascent(const wxStyledTextCtrl& control, const wxString& text, const wxFont& font) {
  int width = 0, height = 0, descent = 0;
  control.GetTextExtent(text, &width, &height, &descent, nullptr, &font);
  return height - descent;
}

// The page's font (its default style's size, weight and slant, from the
// control's own record of them) in the face. The toolkit's font object of
// a style stood at the toolkit's default size wherever the page had a font
// of its own, and text of other scripts was drawn smaller or larger than
// the rest of the page.
wxFont FontInFace(wxStyledTextCtrl& control, const std::wstring& face) {
  const int style = wxSTC_STYLE_DEFAULT;
  return wxFont(wxFontInfo(control.StyleGetSizeFractional(style) / double(wxSTC_FONT_SIZE_MULTIPLIER))
                    .FaceName(wxString(face))
                    .Weight(control.StyleGetWeight(style))
                    .Italic(control.StyleGetItalic(style)));
}

// Gives style number the font of style from the control's own record of
// it: face, size, weight, slant, underline and character set, as set. The
// toolkit's font object, taken from a style and set on another, came out in
// the toolkit's default face and size wherever the page had a font of its
// own, so that a style's twin looked unlike the style.
void CopyStyleFont(wxStyledTextCtrl& control, int number, int style) {
  control.StyleSetFaceName(number, control.StyleGetFaceName(style));
  control.StyleSetSizeFractional(number, control.StyleGetSizeFractional(style));
  control.StyleSetWeight(number, control.StyleGetWeight(style));
  control.StyleSetItalic(number, control.StyleGetItalic(style));
  control.StyleSetUnderline(number, control.StyleGetUnderline(style));
  control.StyleSetCharacterSet(number, control.StyleGetCharacterSet(style));
}
}  // namespace

void CXMLEditorStyling::Apply(bool held, bool readOnlyField) {
  if (m_bUseColours) m_Styles = tAllocateXMLElementStyles(m_pDoc);
  const wxColour fore = m_bUseColours && !m_Styles.entryFore.empty()
                            ? Colour(m_Styles.entryFore)
                            : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  // An entry someone else holds, or a field the user may not change: the
  // read-only look of a text field.
  const wxColour back = held            ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)
                        : readOnlyField ? tReadOnlyFieldColour()
                        : m_bUseColours && !m_Styles.entryBack.empty()
                            ? Colour(m_Styles.entryBack)
                            : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  m_Control.StyleSetForeground(wxSTC_STYLE_DEFAULT, fore);
  m_Control.StyleSetBackground(wxSTC_STYLE_DEFAULT, back);
  m_Control.StyleClearAll();
  m_Notes.Restyle();
  m_Control.SetCaretForeground(fore);
  m_Control.StyleSetVisible(kXMLStyleID, g_DebugSwitches.bShowIDs);
  m_Control.StyleSetChangeable(kXMLStyleID, true);
  for (const auto& f : m_Styles.foregrounds)
    if (f.first != kXMLStyleDefault) m_Control.StyleSetForeground(f.first, Colour(f.second));
  ApplyOtherScripts();
  for (const auto& twin : m_Twins) SetTwin(twin.second, twin.first);
}

void CXMLEditorStyling::ApplyOtherScripts() {
  if (!m_bOtherScripts) return;
  // Another font, or another style set whose colours took a number: the
  // styles of other scripts are made again.
  const std::wstring face = m_Control.StyleGetFont(wxSTC_STYLE_DEFAULT).GetFaceName().ToStdWstring();
  const bool another = face != m_sFace || m_sOwnFamily.empty();
  bool taken = another;
  for (const auto& in : m_InFace) taken = taken || m_Styles.foregrounds.count(in.second) != 0;
  if (taken) m_InFace.clear();
  if (another) {
    m_sFace = face;
    m_sOwnFamily = kwFaceDrawingChar(face, 'A');
    m_Faces.clear();
    m_FaceIndex.clear();
    m_FaceOfChar.clear();
  }
  for (const auto& in : m_InFace) SetStyleInFace(in.second, in.first.first, in.first.second);
  // Made before any text needs them, so that every line stands as high as
  // the tallest of them whatever it holds.
  for (uint32_t letter : kOtherScriptLetters) {
    const int inFace = FaceOf(letter);
    if (inFace >= 0) StyleInFace(wxSTC_STYLE_DEFAULT, inFace);
  }
}

int CXMLEditorStyling::FaceOf(uint32_t ch) {
  const auto known = m_FaceOfChar.find(ch);
  if (known != m_FaceOfChar.end()) return known->second;
  int face = -1;
  const std::wstring family = kwFaceDrawingChar(m_sFace, ch);
  if (!family.empty() && tMakeLower(family) != tMakeLower(m_sOwnFamily)) {
    auto it = m_FaceIndex.find(family);
    if (it == m_FaceIndex.end()) {
      // The family's text stands on the baseline when its own letters
      // reach as high as the ASCII characters drawn in it (its Latin
      // letters may be another font's).
      const wxFont font = FontInFace(m_Control, family);
      const wxString letter(std::wstring(1, static_cast<wchar_t>(ch)));
      const bool stands = Ascent(m_Control, wxString(kAsciiCharacters), font) == Ascent(m_Control, letter, font);
      int index = -1;
      if (stands) {
        index = static_cast<int>(m_Faces.size());
        m_Faces.push_back(family);
      }
      it = m_FaceIndex.emplace(family, index).first;
    }
    face = it->second;
  }
  m_FaceOfChar.emplace(ch, face);
  return face;
}

int CXMLEditorStyling::StyleInFace(int style, int face) {
  const auto known = m_InFace.find(std::make_pair(style, face));
  if (known != m_InFace.end()) return known->second;
  const int number = FreeStyleNumber();
  if (number < 0) return -1;
  SetStyleInFace(number, style, face);
  m_InFace.emplace(std::make_pair(style, face), number);
  return number;
}

int CXMLEditorStyling::FreeStyleNumber() const {
  // A number no colour, no ID run, no other style made here and none of
  // the control's own styles (32 to 39) has, from the top down: the colours
  // take theirs from the bottom up.
  std::set<int> taken = {kXMLStyleBase, kXMLStyleID};
  for (const auto& f : m_Styles.foregrounds) taken.insert(f.first);
  for (const auto& in : m_InFace) taken.insert(in.second);
  for (const auto& twin : m_Twins) taken.insert(twin.second);
  for (int n = wxSTC_STYLE_MAX; n >= 2; --n)
    if ((n < wxSTC_STYLE_DEFAULT || n > wxSTC_STYLE_LASTPREDEFINED) && !taken.count(n)) return n;
  return -1;
}

int CXMLEditorStyling::TwinOf(int style) {
  const auto known = m_Twins.find(style);
  if (known != m_Twins.end()) return known->second;
  const int number = FreeStyleNumber();
  if (number < 0) return -1;
  SetTwin(number, style);
  m_Twins.emplace(style, number);
  return number;
}

void CXMLEditorStyling::SetTwin(int number, int style) {
  CopyStyleFont(m_Control, number, style);
  m_Control.StyleSetForeground(number, m_Control.StyleGetForeground(style));
  m_Control.StyleSetBackground(number, m_Control.StyleGetBackground(style));
  m_Control.StyleSetVisible(number, m_Control.StyleGetVisible(style));
  m_Control.StyleSetChangeable(number, m_Control.StyleGetChangeable(style));
}

void CXMLEditorStyling::SetStyleInFace(int number, int style, int face) {
  SetTwin(number, style);
  m_Control.StyleSetFaceName(number, wxString(m_Faces[static_cast<size_t>(face)]));
}

void CXMLEditorStyling::StyleRuns(const std::vector<tsStyleRun>& given) {
  const std::vector<tsStyleRun> runs =
      m_bOtherScripts ? tRunsWithOtherScripts(
                            m_Control.GetText().ToStdWstring(), given, [this](uint32_t ch) { return FaceOf(ch); },
                            [this](int style, int face) { return StyleInFace(style, face); })
                      : given;
  const int length = m_Control.GetLength();
  // A font may join a letter after an "f" into one glyph with it (fi, fl,
  // ff); the toolkit then measures one width for the two characters and
  // places every later character of the run too far left, and the run that
  // follows was drawn over the end of this one. So a letter after an "f"
  // changes to the style's twin (the same look) or back: the control
  // measures and draws the two apart, and they never join.
  const wxCharBuffer bytes = m_Control.GetTextRaw();
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  for (size_t i = 0; i < runs.size(); ++i) {
    const int from = std::min(runs[i].pos, length);
    const int to = i + 1 < runs.size() ? std::min(runs[i + 1].pos, length) : length;
    if (to <= from) continue;
    const int twin = runs[i].style == kXMLStyleID ? -1 : TwinOf(runs[i].style);
    int start = from;
    bool twinned = false;
    for (int at = from + 1; at <= to; ++at) {
      if (at < to && (twin < 0 || bytes.data()[at - 1] != 'f' || !letter(bytes.data()[at]))) continue;
      m_Control.StartStyling(start);
      m_Control.SetStyling(at - start, twinned ? twin : runs[i].style);
      twinned = !twinned;
      start = at;
    }
  }
}
