// A termbase opened from a TBX file and served: what a client saves is
// stored at the server as the termbase holds it, and the server's TBX
// written after the save is the file that was opened, language by language.
#include "network/ClientFixture.h"

#include <string>
#include <utility>
#include <vector>

#include "fendcore/model/Node.h"
#include "import/TBXImporter.h"
#include "network/ClientIO.h"
#include "network/DocServer.h"
#include "support/TestSupport.h"
#include "support/TranslateToolkit.h"

namespace {

// Two concepts in English, German and Hindi. English comes first with a
// highlighted text: the <hi> element takes the name "hi", and Hindi's
// language element is named otherwise than by its code.
std::string TermbaseTBX() {
  const std::string hindi =
      "<langSet xml:lang=\"hi\"><tig><term>\xE0\xA4\xAA\xE0\xA4\xBE\xE0\xA4\xA8\xE0\xA5\x80</term></tig></langSet>";
  const std::string english =
      "<langSet xml:lang=\"en\"><tig><term>water</term><descrip type=\"context\">Drink <hi "
      "type=\"bold\">clean</hi> water.</descrip></tig></langSet>";
  const std::string german = "<langSet xml:lang=\"de\"><tig><term>Wasser</term></tig></langSet>";
  return "<?xml version=\"1.0\"?>\n<martif type=\"TBX\" xml:lang=\"en\"><martifHeader><fileDesc>"
         "<sourceDesc><p>s</p></sourceDesc></fileDesc></martifHeader><text><body>\n"
         "<termEntry id=\"a1\">" + english + german + hindi + "</termEntry>\n<termEntry id=\"a2\">" + english + hindi +
         "</termEntry>\n</body></text></martif>\n";
}

// The language codes of a TBX file's language sets, in the file's order.
std::vector<std::string> LanguageCodes(const std::string& tbx) {
  std::vector<std::string> codes;
  const std::string open = "<langSet xml:lang=\"";
  for (size_t at = tbx.find(open); at != std::string::npos; at = tbx.find(open, at + 1)) {
    const size_t start = at + open.size();
    codes.push_back(tbx.substr(start, tbx.find('"', start) - start));
  }
  return codes;
}

// Each language line of the entry: its element's name and its language code.
std::vector<std::pair<std::wstring, std::wstring>> Languages(const tcNode* entry) {
  std::vector<std::pair<std::wstring, std::wstring>> lines;
  for (const tcNode* c : entry->GetChildren())
    if (c->GetElement() && c->GetElement()->FindAttributeByName(L"xml:lang"))
      lines.push_back({c->GetElementName(), c->GetAttributeSByName(L"xml:lang")});
  return lines;
}

class ServedTermbaseTest : public tcServedClientsTest {
 protected:
  void BuildDocument() override {
    SetupSettingsTBX(&m_store);
    m_file = m_dir.path() + "/termbase.tbx";
    testsupport::WriteFile(m_file, TermbaseTBX());
    tcTBXImporter importer;
    importer.AttachDoc(&m_doc);
    importer.OpenDatasource(tFromUTF8(m_file));
    int counter = 0;
    m_loaded = importer.LoadDictionary(counter);
    importer.DetachDoc();
    tcUserManager* users = m_doc.GetUserManager();
    m_ann = users->AddUser(L"ann", L"pw");
    users->SetEnabled(true);
  }
  std::wstring Source() const { return L"http://127.0.0.1:" + std::to_wstring(m_port) + L"/jsonrpc/"; }

  std::string m_file;
  int m_loaded = -1;
};

// A concept a client saves keeps the language code of each of its
// languages at the server: the entry's record carries a fixed field without
// its value, and the server stored the concept's language lines without
// their codes, so the TBX written back named Hindi's language set by its
// element's name. The server's stored concept is the concept as it was,
// and its TBX holds every language code and every term of the file.
TEST_F(ServedTermbaseTest, AConceptAClientSavesKeepsItsLanguageCodesAtTheServerAndInItsTBX) {
  ASSERT_EQ(0, m_loaded);
  ASSERT_NE(nullptr, m_doc.GetSection(0));
  ASSERT_EQ(2, m_doc.GetSection(0)->GetNumEntries());
  const uint32_t id = m_doc.GetSection(0)->GetEntry(0)->GetID();
  const auto before = Languages(tServerFindEntry(&m_doc, id));
  ASSERT_EQ(3u, before.size());
  EXPECT_EQ(L"hi", before[2].second);
  EXPECT_NE(L"hi", before[2].first) << "Hindi's element is named otherwise than by its code";

  tcDocument doc;
  {
    tcClientIO io;
    io.AttachDoc(&doc);
    m_logons.push_back({L"ann", L"pw"});
    ASSERT_EQ(1, io.OpenDatasource(Source()));
    int percent = 0;
    ASSERT_EQ(0, io.LoadDictionary(percent));
    tcEntry* e = tNodeCast<tcEntry>(doc.FindNodeInTree(id));
    ASSERT_NE(nullptr, e);
    bool invalidated = false;
    tcCheckout status;
    teChangedStatus what;
    ASSERT_TRUE(io.LoadEntry(e, invalidated));
    ASSERT_TRUE(io.RequestCheckout(e, status, what));
    EXPECT_EQ(before, Languages(e)) << "the client's copy";
    e->SetChanged(true, false);
    std::vector<tcEntry*> saved;
    ASSERT_EQ(1, io.Save(saved));
    io.LogOff();
    io.DetachDoc();
  }
  EXPECT_EQ(before, Languages(tServerFindEntry(&m_doc, id))) << "the server's stored concept";

  const std::string written = m_dir.path() + "/written.tbx";
  std::wstring why;
  ASSERT_GT(OutputTBX(&m_doc, tFromUTF8(written), nullptr, nullptr, &why), 0) << tToUTF8(why);
  const std::vector<std::string> codes{"en", "de", "hi", "en", "hi"};
  EXPECT_EQ(codes, LanguageCodes(testsupport::ReadFile(written)));
  if (testsupport::HaveTranslateToolkit())
    EXPECT_EQ(testsupport::TranslateToolkitUnitLines("tbx", m_file),
              testsupport::TranslateToolkitUnitLines("tbx", written));
}

}  // namespace
