// Fuzz targets of the core's small text forms and files: a style's CSV
// record, the settings file, the node query paths, the inline markup of
// texts, and the structure-and-styles file. Where a form is written back,
// the target also checks that what it wrote reads back the same.
#include <wx/mstream.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "FuzzTarget.h"
#include "fendcore/base/Text.h"
#include "fendcore/docstyles/DTDAndStyles.h"
#include "fendcore/model/Query.h"
#include "fendcore/render/InlineMarkup.h"
#include "fendcore/settings/Config.h"
#include "fendcore/styles/Styles.h"
#include "tests/fendcore/io/IOFixture.h"

namespace {

std::wstring Text(const uint8_t* data, size_t size) {
  return tFromUTF8(std::string(reinterpret_cast<const char*>(data), size));
}

[[noreturn]] void Finding(const char* what, const std::wstring& a, const std::wstring& b) {
  std::fprintf(stderr, "%s\nfirst:  %s\nsecond: %s\n", what, tToUTF8(a).c_str(), tToUTF8(b).c_str());
  abort();
}

tsRichDoc& FormsRich() {
  static tsRichDoc* doc = new tsRichDoc;
  return *doc;
}

// Every value of the settings below the config's current path, by its
// whole key, read as text.
void Values(wxConfigBase& config, std::map<std::wstring, std::wstring>& out, int depth = 0) {
  if (depth > 64) return;
  wxString name;
  long index = 0;
  for (bool more = config.GetFirstEntry(name, index); more; more = config.GetNextEntry(name, index)) {
    wxString value;
    if (config.Read(name, &value)) out[(config.GetPath() + "/" + name).ToStdWstring()] = value.ToStdWstring();
    long l;
    double d;
    bool b;
    config.Read(name, &l);
    config.Read(name, &d);
    config.Read(name, &b);
  }
  std::vector<wxString> groups;
  for (bool more = config.GetFirstGroup(name, index); more; more = config.GetNextGroup(name, index))
    groups.push_back(name);
  for (const wxString& g : groups) {
    const wxString back = config.GetPath();
    config.SetPath(g);
    Values(config, out, depth + 1);
    config.SetPath(back.empty() ? wxString("/") : back);
  }
}

}  // namespace

// A style's CSV record: read, written and read again, the second text is
// the first (nothing a style keeps is lost or changed on the way).
NOMYRA_FUZZ_TARGET(StyleCSV) {
  const std::wstring text = Text(data, size);
  tcStyle style;
  if (!style.SetStyleFromCSVString(text)) return;
  const std::wstring written = style.GetStyleAsCSVString();
  tcStyle again;
  if (!again.SetStyleFromCSVString(written)) Finding("A style's written record does not read back:", text, written);
  if (!again.SameFormatting(style) || again.GetStyleAsCSVString() != written)
    Finding("A style's record reads back otherwise:", written, again.GetStyleAsCSVString());
}
NOMYRA_FUZZ_SEEDS(StyleCSV) {
  std::vector<std::string> seeds;
  tcStyle plain;
  seeds.push_back(tToUTF8(plain.GetStyleAsCSVString()));
  tcStyle rich;
  rich.SetLuaModifier(L"return \"x, \"\"y\"\"\"\n");
  rich.SetContentOverride(L"a,b");
  rich.SetHidden(true);
  seeds.push_back(tToUTF8(rich.GetStyleAsCSVString()));
  seeds.push_back(tToUTF8(rich.GetStyleAsCSVString()) + ",\"future\",7");
  return seeds;
}

// The settings file (user values over defaults): every value read in each
// type, one written, the file flushed and read again: every value it
// held reads the same.
NOMYRA_FUZZ_TARGET(Settings) {
  const std::string path = tFuzzTempFile("settings.ini");
  tFuzzWriteFile(path, data, size);
  std::map<std::wstring, std::wstring> before, after;
  {
    tcConfig config(tFromUTF8(path), std::wstring());
    Values(config, before);
    config.SetPath("/");
    config.Write("/Fuzz/Written", wxString("x"));
    if (!config.Flush() || !config.IsWritable()) return;
  }
  tcConfig config(tFromUTF8(path), std::wstring());
  Values(config, after);
  after.erase(L"/Fuzz/Written");
  before.erase(L"/Fuzz/Written");
  for (const auto& kv : before) {
    auto it = after.find(kv.first);
    if (it == after.end()) Finding("A setting was lost when the file was written again:", kv.first, L"");
    if (it->second != kv.second) Finding("A setting reads otherwise after the file was written again:", kv.second, it->second);
  }
  // The defaults layer, in memory.
  std::unique_ptr<tcConfig> memory = tcConfig::CreateInMemory(Text(data, size));
  std::map<std::wstring, std::wstring> defaults;
  Values(*memory, defaults);
}
NOMYRA_FUZZ_SEEDS(Settings) {
  return {"[General]\nLanguage=en\nCount=3\nRatio=1.5\nOn=true\n[Recent/Files]\nFile1=/tmp/a b.tbx\n",
          "# comment\n; other\nkey = value with spaces \n[a]\n[a/b/c]\nx=\"quoted\\ttab\"\ny=line\\nbreak\n",
          "[Group]\nempty=\nbin=AAECAw==\n[Group]\nempty=again\n"};
}

// The node query paths over every node of the rich document.
NOMYRA_FUZZ_TARGET(NodeQuery) {
  const std::wstring query = Text(data, size);
  std::vector<tcNode*> all;
  FormsRich().doc.GetDictionary()->GetAllDescendants(all);
  for (tcNode* n : all) {
    std::vector<tcNode*> out;
    tQueryNodes(n, query, out);
    tQuery(n, query);
  }
}
NOMYRA_FUZZ_SEEDS(NodeQuery) {
  return {"Sense[1]/Definition/text()", "/@POS", "../*[2]/..", "*[0]", "Lemma/Sense[99999999999]/@Domain", "./././."};
}

// The inline markup of texts: every format opened is closed, in the order
// opened (nested), whatever the text.
NOMYRA_FUZZ_TARGET(InlineMarkup) {
  const std::wstring text = Text(data, size);
  std::vector<wchar_t> open;
  for (const tsMarkupPiece& p : tParseInlineMarkup(text)) {
    if (p.kind == tsMarkupPiece::OPEN) open.push_back(p.code);
    if (p.kind == tsMarkupPiece::CLOSE) {
      if (open.empty() || open.back() != p.code) Finding("The markup closes a format not open innermost:", text, std::wstring(1, p.code));
      open.pop_back();
    }
  }
  if (!open.empty()) Finding("The markup leaves a format open:", text, std::wstring(open.begin(), open.end()));
}
NOMYRA_FUZZ_SEEDS(InlineMarkup) { return {"%bbold %iboth%b italic%i%n100%% %x", "%b%u%s%b%", "%%%"}; }

// The structure-and-styles file, loaded into a document that holds
// entries (its nodes are linked to the new types, or nothing changes).
NOMYRA_FUZZ_TARGET(StructureAndStyles) {
  const std::string path = tFuzzTempFile("file.zvdtd");
  tFuzzWriteFile(path, data, size);
  tsRichDoc rich;
  tLoadDTDAndStylesFile(&rich.doc, tFromUTF8(path));
  std::vector<tcNode*> all;
  rich.doc.GetDictionary()->GetAllDescendants(all);
  for (tcNode* n : all)
    if (const tcElement* e = n->GetElement()) (void)e->GetName();
}
NOMYRA_FUZZ_SEEDS(StructureAndStyles) {
  wxMemoryOutputStream out;
  Save_DTDAndStylesHeader(&FormsRich().doc, out);
  Save_DTDAndStyles(out, &FormsRich().doc);
  std::string bytes(out.GetLength(), '\0');
  if (!bytes.empty()) out.CopyTo(&bytes[0], bytes.size());
  return {bytes};
}
