#include "fendcore/io/InterchangeForm.h"

#include <vector>

#include <wx/stream.h>

#include "fendcore/base/Stream.h"
#include "fendcore/io/ExportXML.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"

namespace {

// The names the TBX, TMX and XLIFF imports keep (import/TBXImporter.h,
// import/XMLFileForm.h, import/XMLImporter.cpp, import/TMXXLIFFImporter.cpp,
// import/XMLLayout.h).
const std::vector<std::wstring>& FormNames() {
  static const std::vector<std::wstring> names = {
      // every format: the file's bytes and declaration
      L"XMLEncoding", L"XMLByteOrderMark", L"XMLLineEnd", L"XMLDeclaration", L"XMLDeclarationEndsLine", L"XMLVersion", L"XMLStandalone",
      // every format: before and after the root
      L"Prolog", L"Epilog", L"TrailingSpace",
      // TMX, XLIFF: the root's prefix; every format: its start tag as
      // written, how its empty elements end, the elements it writes empty
      // with an end tag, the quote of its values, the characters it writes
      // as references, a greater-than sign as it is and the texts and
      // tags it spells otherwise than most of it; XLIFF, TBX:
      // the layout between the root's tags; TMX: between two units; every
      // format: the layout inside the root, by place
      L"Prefix", L"RootStartTag", L"EmptyElementEnd", L"EmptyWithEndTag", L"AttributeQuote", L"CharacterReferences",
      L"GreaterThan", L"SpellingsAsWritten", L"EntityReferences", L"EntityReferencesKept", L"RootLayout", L"UnitLayout", L"ElementLayout",
      // TBX: the root, the text and body elements, header and back matter
      L"RootElement", L"RootAttributes", L"TextAttributes", L"BodyAttributes", L"Header", L"Back", L"BodyEnd"};
  return names;
}

// Per property at least its three lengths.
constexpr size_t kLeastBytesEach = 12;
constexpr int32_t kMostProperties = 256;

}  // namespace

bool tIsInterchangeFormProperty(const std::wstring& group, const std::wstring& name) {
  if (!tIsOwnXMLCarriedProperty(group)) return false;
  for (const std::wstring& n : FormNames())
    if (n == name) return true;
  return false;
}

bool tReadFromInterchangeFile(const tcDocument& doc, const wchar_t* group) {
  tcProperties* props = doc.GetProperties();
  return props && !props->GetValue(group, L"XMLEncoding", L"").empty();
}

bool tIsKeptSpellingsProperty(const std::wstring& group, const std::wstring& name) {
  return name == L"SpellingsAsWritten" && tIsInterchangeFormProperty(group, name);
}

bool tWriteInterchangeForm(wxOutputStream& out, const tcDocument& doc, bool spellings) {
  const tcProperties* props = doc.GetProperties();
  std::vector<uint32_t> carried;
  for (uint32_t i = 0; props && i < props->GetNumProperties(); ++i) {
    const tcVar v = props->GetPropertyVar(i);
    if (tIsInterchangeFormProperty(v.GetPath(), v.GetName()) &&
        (spellings || !tIsKeptSpellingsProperty(v.GetPath(), v.GetName())))
      carried.push_back(i);
  }
  bool ok = Str_WriteString(out, doc.GetDocumentType()) && Str_WriteInt32(out, (int32_t)carried.size());
  for (uint32_t i : carried) {
    const tcVar v = props->GetPropertyVar(i);
    ok = ok && Str_WriteString(out, v.GetPath()) && Str_WriteString(out, v.GetName()) &&
         Str_WriteString(out, props->GetPropertyValue(i));
  }
  return ok;
}

bool tReadInterchangeForm(wxInputStream& in, tcDocument& doc) {
  tcProperties* props = doc.GetProperties();
  if (!props) return false;
  std::wstring type;
  int32_t n = 0;
  if (!Str_ReadString(in, type) || !Str_ReadCount(in, n, kLeastBytesEach, kMostProperties)) return false;
  const bool changed = doc.m_bPropertiesChanged;
  if (!type.empty()) doc.SetDocumentType(type);
  props->SetLoading(true);
  bool ok = true;
  for (int32_t i = 0; i < n && ok; ++i) {
    std::wstring group, name, value;
    ok = Str_ReadString(in, group) && Str_ReadString(in, name) && Str_ReadString(in, value);
    if (ok && tIsInterchangeFormProperty(group, name)) props->SetString(group, name, value);
  }
  props->SetLoading(false);
  doc.m_bPropertiesChanged = changed;
  return ok;
}
