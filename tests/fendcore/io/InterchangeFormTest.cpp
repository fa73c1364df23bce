/*
 * Checks the interchange form, the small message that carries a document's type and some of its
 * file properties from one document to another. One test writes a form from a full document and
 * reads it into an empty one; the other builds forms by hand, as a peer could send them, and reads
 * those. The helpers turn stream output into byte strings and back, so a form can be cut or
 * patched between the two steps. Properties outside the form must never arrive, and damaged bytes
 * must be refused.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include <wx/mstream.h>

#include "fendcore/base/Stream.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/InterchangeForm.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"

namespace {

// Runs any writer against a memory stream and returns what it wrote. The callback's success is
// itself expected, so a failed write shows here and not as a puzzling read later.
std::string Bytes(const std::function<bool(wxOutputStream&)>& write) {
  wxMemoryOutputStream out;
  EXPECT_TRUE(write(out));
  std::string b(out.GetLength(), '\0');
  if (!b.empty()) out.CopyTo(&b[0], b.size());
  return b;
}

bool Read(const std::string& bytes, tcDocument& doc) {
  wxMemoryInputStream in(bytes.data(), bytes.size());
  return tReadInterchangeForm(in, doc);
}

// A form as a peer may send it: the type, then (group, name, value).
std::string Form(const std::wstring& type, const std::vector<std::array<std::wstring, 3>>& props) {
  // Lays out the type as a string, the number of properties as an int32, then three strings for
  // each. It filters nothing, so it can hold properties tWriteInterchangeForm would leave out.
  return Bytes([&](wxOutputStream& s) {
    bool ok = Str_WriteString(s, type) && Str_WriteInt32(s, (int32_t)props.size());
    for (const auto& p : props) ok = ok && Str_WriteString(s, p[0]) && Str_WriteString(s, p[1]) && Str_WriteString(s, p[2]);
    return ok;
  });
}

TEST(InterchangeForm, CarriesTheWritersPropertiesAndTheTypeAlone) {
  tcDocument served;
  tcProperties* props = served.GetProperties();
  served.SetDocumentType(L"XLIFF");
  props->SetString(L"/XLIFF", L"Prolog", L"<!-- review -->\n<!DOCTYPE xliff [\n<!ENTITY co \"Contoso\">\n]>\n");
  props->SetString(L"/XLIFF", L"XMLEncoding", L"UTF-16BE");
  props->SetString(L"/TBX", L"RootElement", L"tbx");
  props->SetString(L"/TBX", L"RootAttributes", L" type=\"TBX-Basic\" style=\"dct\"");
  // Not the file's form: no client gets these.
  props->SetString(L"/TBX", L"Unknown", L"x");
  props->SetString(L"/Scripts", L"OnOpen", L"os.exit()");
  props->SetString(L"Document", L"Trusted", L"1");

  tcDocument client;
  ASSERT_TRUE(Read(Bytes([&](wxOutputStream& s) { return tWriteInterchangeForm(s, served, true); }), client));
  tcProperties* got = client.GetProperties();
  EXPECT_EQ(L"XLIFF", client.GetDocumentType());
  // The two defaults differ, so a property missing on both sides fails as well: "" is not "?".
  for (const auto& [group, name] : std::vector<std::pair<const wchar_t*, const wchar_t*>>{
           {L"/XLIFF", L"Prolog"}, {L"/XLIFF", L"XMLEncoding"}, {L"/TBX", L"RootElement"}, {L"/TBX", L"RootAttributes"}})
    EXPECT_EQ(props->GetString(group, name, L""), got->GetString(group, name, L"?")) << tToUTF8(name);
  for (const auto& [group, name] : std::vector<std::pair<const wchar_t*, const wchar_t*>>{
           {L"/TBX", L"Unknown"}, {L"/Scripts", L"OnOpen"}, {L"Document", L"Trusted"}})
    EXPECT_FALSE(got->PropertyExists(group, name)) << tToUTF8(name);
  // Taking over a form is not an edit, so the receiving document must not ask to be saved.
  EXPECT_FALSE(client.m_bPropertiesChanged);
  EXPECT_FALSE(client.IsDirty());
}

// A peer's bytes set the writers' properties only, and bytes that are no
// form are refused.
TEST(InterchangeForm, ReadsNothingButTheFormFromAPeer) {
  tcDocument doc;
  // The foreign triples do not make the read fail; they are passed over and the third is still
  // applied. The type stays "TBX" from the form's head, whatever the Document/Type triple says.
  ASSERT_TRUE(Read(Form(L"TBX", {{L"/Scripts", L"OnOpen", L"os.exit()"},
                                 {L"Document", L"Type", L"Lua"},
                                 {L"/TMX", L"Prolog", L"<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n"}}),
                   doc));
  EXPECT_EQ(L"TBX", doc.GetDocumentType());
  EXPECT_FALSE(doc.GetProperties()->PropertyExists(L"/Scripts", L"OnOpen"));
  EXPECT_EQ(L"<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n", doc.GetProperties()->GetString(L"/TMX", L"Prolog", L""));

  const std::string whole = Form(L"TMX", {{L"/TMX", L"Prolog", L"<!-- a -->"}});
  struct tsCase {
    const char* what;
    std::string bytes;
  };
  // A form without properties ends in its four-byte count, so cutting 4 bytes and appending
  // another int32 gives a form that claims 1000 or -1 properties with none following. Cutting 3
  // bytes off the whole form ends it inside its last value.
  const std::vector<tsCase> refused = {
      {"empty", ""},
      {"cut in a value", whole.substr(0, whole.size() - 3)},
      {"more properties than follow", Form(L"TMX", {}).substr(0, Form(L"TMX", {}).size() - 4) +
                                           Bytes([](wxOutputStream& s) { return Str_WriteInt32(s, 1000); })},
      {"a negative count", Form(L"TMX", {}).substr(0, Form(L"TMX", {}).size() - 4) +
                               Bytes([](wxOutputStream& s) { return Str_WriteInt32(s, -1); })},
  };
  for (const tsCase& c : refused) {
    // A new document for each case, so a change left by one refused form cannot hide or cause a
    // failure in the next.
    tcDocument d;
    EXPECT_FALSE(Read(c.bytes, d)) << c.what;
    EXPECT_FALSE(d.m_bPropertiesChanged) << c.what;
  }
}

}  // namespace
