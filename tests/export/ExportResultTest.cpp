#include <gtest/gtest.h>

#include <functional>

#include "ExportFixture.h"
#include "common/PreferenceStore.h"
#include "export/ExportCommon.h"
#include "export/ExportRawXML.h"
#include "export/ExportXMLFormatted.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/props/Properties.h"
#include "fendcore/script/Trust.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"
#include "support/TrustAnswers.h"
#include "support/UnloadableIO.h"

namespace {

void UseEnglish() {
  ASSERT_TRUE(
      g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
}

using tExportFunction = int (*)(tcDocument*, const SExportOptions&, void*, tiReporter&);

std::wstring AllTold(const tcTestReporter& r) {
  std::wstring all;
  for (const auto& report : r.Reports()) all += L"[" + report.text + L"] ";
  return all;
}

// An export that could not write what it was asked to fails (-1) and tells
// the user why, as an error; one the user cancelled (no file or folder
// chosen, the progress cancelled) returns 0 and says no error or warning;
// one that wrote returns 1. The unwritable places are real: a folder that
// is a plain file (refused also to root), a file over the size the process
// may write (a full disk as the program meets it).
TEST(ExportResult, AFailureIsToldAndACancelIsNot) {
  UseEnglish();
  tsTermbaseFixture f;
  f.Add(f.en, L"bank", L"noun", L"money");
  f.Add(f.en, L"bond");
  f.Add(f.de, L"Bank");
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("plain-file"), "not a folder");
  const std::wstring underAFile = tFromUTF8(dir.file("plain-file"));
  tcServiceDoubles services;
  enum class teStop { None, NoChoice, CancelProgress, DiskFull };
  struct {
    const char* name;
    tExportFunction fn;
    std::wstring chosen;  // the folder or file the user chooses
    teStop stop;
    int result;
    std::wstring error;  // the start of the error told; empty: none
  } cases[] = {
      {"entries into a folder", tExport_RawXML, tFromUTF8(dir.file("entries")), teStop::None, 1, L""},
      {"entries, no folder chosen", tExport_RawXML, L"", teStop::NoChoice, 0, L""},
      {"entries, progress cancelled", tExport_RawXML, tFromUTF8(dir.file("cancelled")), teStop::CancelProgress, 0,
       L""},
      {"entries into a plain file", tExport_RawXML, underAFile, teStop::None, -1, L"There were 3 errors"},
      {"one file", tExport_RawXMLAsOneFile, tFromUTF8(dir.file("one.xml")), teStop::None, 1, L""},
      {"one file, none chosen", tExport_RawXMLAsOneFile, L"", teStop::NoChoice, 0, L""},
      {"one file, progress cancelled", tExport_RawXMLAsOneFile, tFromUTF8(dir.file("one-cancelled.xml")),
       teStop::CancelProgress, 0, L""},
      {"one file under a plain file", tExport_RawXMLAsOneFile, underAFile + L"/x.xml", teStop::None, -1,
       L"The export could not be written: "},
      {"one file, disk full", tExport_RawXMLAsOneFile, tFromUTF8(dir.file("full.xml")), teStop::DiskFull, -1,
       L"The export could not be written: "},
      {"formatted XML", Export_XMLF, tFromUTF8(dir.file("f.xml")), teStop::None, 1, L""},
      {"formatted XML, none chosen", Export_XMLF, L"", teStop::NoChoice, 0, L""},
      {"formatted XML under a plain file", Export_XMLF, underAFile + L"/f.xml", teStop::None, -1,
       L"The formatted XML export could not be written to " + underAFile + L"/f.xml: "},
      {"formatted XML, disk full", Export_XMLF, tFromUTF8(dir.file("f-full.xml")), teStop::DiskFull, -1,
       L"The formatted XML export could not be written to " + tFromUTF8(dir.file("f-full.xml")) + L": "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring chosen = c.chosen;
    services.files->answerWith = [chosen](const std::wstring&, const std::wstring&) { return chosen; };
    services.messages->shown.clear();
    tcTestReporter reporter;
    if (c.stop == teStop::CancelProgress) reporter.Cancel();
    int result = 99;
    {
      std::unique_ptr<testsupport::FileSizeLimit> limit;
      if (c.stop == teStop::DiskFull) {
        limit = std::make_unique<testsupport::FileSizeLimit>(16);
        ASSERT_TRUE(limit->ok());
      }
      result = c.fn(&f.doc, SExportOptions(), nullptr, reporter);
    }
    EXPECT_EQ(result, c.result) << tToUTF8(AllTold(reporter));
    const std::vector<std::wstring> errors = reporter.Texts(teReportSeverity::Error);
    if (c.error.empty()) {
      EXPECT_TRUE(errors.empty()) << tToUTF8(AllTold(reporter));
      EXPECT_TRUE(reporter.Texts(teReportSeverity::Warning).empty()) << tToUTF8(AllTold(reporter));
    } else {
      ASSERT_EQ(errors.size(), 1u) << tToUTF8(AllTold(reporter));
      EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << tToUTF8(errors[0]);
    }
    if (c.stop == teStop::NoChoice) EXPECT_TRUE(reporter.Reports().empty()) << tToUTF8(AllTold(reporter));
    EXPECT_TRUE(services.messages->shown.empty()) << "told past the reporter handed in";
  }
  // A file chosen that an export may not replace (here the document's own)
  // is refused with a reason: a failure, not the user's cancel.
  {
    class tcFileIO : public tcIO {
     public:
      explicit tcFileIO(const std::wstring& path) { m_sDatasource = path; }
    };
    testsupport::WriteFile(dir.file("own.nomyra"), "the document's own file");
    tcFileIO io(tFromUTF8(dir.file("own.nomyra")));
    tcCheckoutControllerIO keeper(&f.doc, &io);
    for (const tExportFunction fn : {tExport_RawXMLAsOneFile, Export_XMLF}) {
      SCOPED_TRACE(fn == Export_XMLF ? "formatted XML onto its own file" : "one file onto its own file");
      services.files->answerWith = [&](const std::wstring&, const std::wstring&) {
        return tFromUTF8(dir.file("own.nomyra"));
      };
      tcTestReporter reporter;
      EXPECT_EQ(fn(&f.doc, SExportOptions(), nullptr, reporter), -1);
      const std::vector<std::wstring> errors = reporter.Texts(teReportSeverity::Error);
      ASSERT_EQ(errors.size(), 1u) << tToUTF8(AllTold(reporter));
      EXPECT_NE(errors[0].find(L"is the exported document's own file"), std::wstring::npos) << tToUTF8(errors[0]);
    }
    EXPECT_EQ(testsupport::ReadFile(dir.file("own.nomyra")), "the document's own file");
  }
  // Nothing of a failed or cancelled export is left.
  EXPECT_FALSE(tFileExists(tFromUTF8(dir.file("full.xml"))));
  EXPECT_FALSE(tFileExists(tFromUTF8(dir.file("one-cancelled.xml"))));
  EXPECT_FALSE(tFolderExists(tFromUTF8(dir.file("cancelled"))));
  EXPECT_EQ(testsupport::ReadFile(dir.file("plain-file")), "not a folder");
}

// A document whose entries its store cannot load (a database gone away)
// exports nothing and says so; a load the user cancels says nothing.
TEST(ExportResult, EntriesThatCannotBeLoadedAreToldACancelledLoadIsNot) {
  tsTermbaseFixture f;
  f.Add(f.en, L"bank");
  tcUnloadableIO io(&f.doc);
  testsupport::TempDir dir;
  tcServiceDoubles services;
  const std::wstring chosen = tFromUTF8(dir.file("out"));
  services.files->answerWith = [chosen](const std::wstring&, const std::wstring&) { return chosen; };
  for (const tExportFunction fn : {tExport_RawXML, tExport_RawXMLAsOneFile})
    for (const bool cancel : {false, true}) {
      SCOPED_TRACE(std::string(fn == tExport_RawXML ? "file per entry" : "one file") +
                   (cancel ? ", load cancelled" : ", load failed"));
      io.cancel = cancel;
      tcTestReporter reporter;
      EXPECT_EQ(fn(&f.doc, SExportOptions(), nullptr, reporter), cancel ? 0 : -1);
      EXPECT_EQ(reporter.Texts(teReportSeverity::Error),
                cancel ? std::vector<std::wstring>{}
                       : std::vector<std::wstring>{L"The document's entries could not all be loaded. Nothing was exported."});
      EXPECT_FALSE(tFileExists(chosen)) << "nothing written";
    }
}

// The document's own XSLT transforms do not run while the user does not
// trust it; the user who exports is told so, with what to do, once for the
// export however many files it writes.
TEST(ExportResult, TransformsOfADocumentNotTrustedAreToldOncePerExport) {
  UseEnglish();
  tsTermbaseFixture f;
  f.Add(f.en, L"bank");
  f.Add(f.de, L"Bank");
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("copy.xsl"),
                         "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:template match=\"/\"><copied/></xsl:template></xsl:stylesheet>");
  f.doc.GetProperties()->SetString(L"/Exporters/XSLT", L"Transforms", tFromUTF8(dir.file("copy.xsl")));
  tcServiceDoubles services;
  tcQueuedFileChoosers& files = *services.files;
  files.answerWith = [&](const std::wstring&, const std::wstring&) {
    return tFromUTF8(dir.file("out" + std::to_string(files.names.size()) + ".xml"));
  };
  auto refusals = [](const tcTestReporter& r) {
    int n = 0;
    for (const std::wstring& w : r.Texts(teReportSeverity::Warning))
      if (w.find(L"the document is not trusted. To have them run, trust the document") != std::wstring::npos) ++n;
    return n;
  };
  struct {
    const char* name;
    tExportFunction fn;
    int files;
  } cases[] = {{"formatted XML, a file per section", Export_XMLF, 2}, {"raw XML in one file", tExport_RawXMLAsOneFile, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    files.names.clear();
    tcTestReporter untrusted;
    EXPECT_EQ(1, c.fn(&f.doc, SExportOptions(), nullptr, untrusted));
    EXPECT_EQ(files.names.size(), static_cast<size_t>(c.files));
    EXPECT_EQ(1, refusals(untrusted)) << tToUTF8(AllTold(untrusted));
    EXPECT_TRUE(untrusted.Texts(teReportSeverity::Error).empty());
    EXPECT_FALSE(tFileExists(tFromUTF8(dir.file("out1.xml_transformed.xml"))));

    tcLuaTrust::SetTrustAllDocuments(true);
    files.names.clear();
    tcTestReporter trusted;
    trusted.yesNo = true;  // results of the run before may be replaced
    EXPECT_EQ(1, c.fn(&f.doc, SExportOptions(), nullptr, trusted));
    tcLuaTrust::SetTrustAllDocuments(false);
    EXPECT_EQ(0, refusals(trusted)) << tToUTF8(AllTold(trusted));
    EXPECT_NE(testsupport::ReadFile(dir.file("out1.xml_transformed.xml")).find("<copied"), std::string::npos);
    std::remove(dir.file("out1.xml_transformed.xml").c_str());
  }
}

// A document kept in a file of the user's own.
class tcFileKeptIO : public tcIO {
 public:
  tcFileKeptIO(tcDocument* doc, const std::wstring& path)
      : m_doc(doc), m_gate(doc->GetModifyGate()), m_path(path), m_keeper(doc, this) {}
  ~tcFileKeptIO() override { m_doc->SetModifyGate(m_gate); }
  std::wstring GetDatasource() const override { return m_path; }

 private:
  tcDocument* m_doc;
  tiModifyGate* m_gate;
  std::wstring m_path;
  tcCheckoutControllerIO m_keeper;
};

// A "No" remembered for the document as it is is never asked about by
// itself again, so the export that meets it asks whether to change it,
// once however many files it writes: Yes runs the transforms on this
// export and is remembered, No stays remembered and says nothing more;
// without user interaction nobody is asked and the warning tells it,
// without advice to answer a question nobody is there for. The
// first question, answered No, is not followed by a second one.
TEST(ExportResult, TransformsRefusedByAnEarlierNoAskAgain) {
  UseEnglish();
  testsupport::TempDir dir;
  tcLuaTrust::SetStorePath(tFromUTF8(dir.file("trust.txt")));
  tcLuaTrust::SetTrustAllDocuments(false);
  testsupport::WriteFile(dir.file("copy.xsl"),
                         "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:template match=\"/\"><copied/></xsl:template></xsl:stylesheet>");
  tcServiceDoubles services;
  tcQueuedFileChoosers& files = *services.files;
  files.answerWith = [&](const std::wstring&, const std::wstring&) {
    return tFromUTF8(dir.file("out" + std::to_string(files.names.size()) + ".xml"));
  };
  auto answers = std::make_shared<tcTrustAnswers>();
  tcScopedService<tiScriptTrustQuestion> question(answers);
  struct {
    const char* name;
    bool noBefore;  // a "No" remembered before the export
    int answer;
    bool unattended;
    tcLuaTrust::teAnswer remembered;  // after the export
    bool transformed;
  } cases[] = {
      {"answered No again", true, tcLuaTrust::ANSWER_NO, false, tcLuaTrust::ANSWER_NO, false},
      {"answered Yes", true, tcLuaTrust::ANSWER_YES, false, tcLuaTrust::ANSWER_YES, true},
      {"without user interaction", true, tcLuaTrust::ANSWER_YES, true, tcLuaTrust::ANSWER_NO, false},
      {"asked the first time, answered No", false, tcLuaTrust::ANSWER_NO, false, tcLuaTrust::ANSWER_NO, false},
      {"never asked, without user interaction", false, tcLuaTrust::ANSWER_YES, true, tcLuaTrust::ANSWER_UNKNOWN,
       false},
  };
  for (const auto& c : cases)
    for (const tExportFunction fn : {Export_XMLF, tExport_RawXMLAsOneFile}) {
      SCOPED_TRACE(std::string(c.name) + (fn == Export_XMLF ? ", formatted XML of two files" : ", raw XML"));
      tsTermbaseFixture f;
      f.Add(f.en, L"bank");
      f.Add(f.de, L"Bank");
      f.doc.GetProperties()->SetString(L"/Exporters/XSLT", L"Transforms", tFromUTF8(dir.file("copy.xsl")));
      tcFileKeptIO io(&f.doc, tFromUTF8(dir.file("terms.nomyra")));
      const tsTrustSubject subject = tDocumentTrustSubject(&f.doc);
      ASSERT_FALSE(subject.items.empty());
      if (c.noBefore)
        ASSERT_TRUE(tcLuaTrust::Remember(subject, false));
      else
        tcLuaTrust::Forget(subject.source);
      for (const char* result : {"out1.xml_transformed.xml", "out2.xml_transformed.xml"})
        std::remove(dir.file(result).c_str());
      files.names.clear();
      answers->asked.clear();
      answers->ask = [answer = c.answer](const std::wstring&) { return answer; };
      tApp()->SetNoUserInteraction(c.unattended);
      tcTestReporter reporter;
      const int written = fn(&f.doc, SExportOptions(), nullptr, reporter);
      tApp()->SetNoUserInteraction(false);
      EXPECT_EQ(1, written);
      EXPECT_TRUE(reporter.Texts(teReportSeverity::Error).empty()) << tToUTF8(AllTold(reporter));
      if (c.unattended) {
        EXPECT_TRUE(answers->asked.empty());
      } else {
        ASSERT_EQ(1u, answers->asked.size()) << "asked once for the export";
        const std::wstring& q = answers->asked[0];
        EXPECT_EQ(c.noBefore, q.find(L"you answered No when asked whether to run its scripts, and that answer is "
                                     L"remembered for the document as it is now") != std::wstring::npos)
            << tToUTF8(q);
        EXPECT_EQ(c.noBefore, q.find(tFromUTF8(dir.file("out1.xml"))) != std::wstring::npos) << tToUTF8(q);
        EXPECT_NE(q.find(L"Document property Exporters/XSLT/Transforms"), std::wstring::npos) << "what can run is shown: " << tToUTF8(q);
      }
      // The advice to answer the question only where somebody can answer it.
      int advised = 0, nobodyAsked = 0;
      for (const std::wstring& w : reporter.Texts(teReportSeverity::Warning)) {
        if (w.find(L"the document is not trusted. To have them run") != std::wstring::npos) ++advised;
        if (w.find(L"the document is not trusted, and a run without user interaction asks nobody whether to trust "
                   L"it.") != std::wstring::npos)
          ++nobodyAsked;
      }
      EXPECT_EQ(!c.unattended && !c.noBefore ? 1 : 0, advised) << tToUTF8(AllTold(reporter));
      EXPECT_EQ(c.unattended ? 1 : 0, nobodyAsked) << tToUTF8(AllTold(reporter));
      EXPECT_EQ(c.remembered, tcLuaTrust::GetRemembered(subject));
      for (size_t i = 1; i <= files.names.size(); ++i) {
        const std::string result = dir.file("out" + std::to_string(i) + ".xml_transformed.xml");
        EXPECT_EQ(c.transformed, tFileExists(tFromUTF8(result))) << result;
        if (c.transformed) EXPECT_NE(testsupport::ReadFile(result).find("<copied"), std::string::npos);
      }
    }
  tcLuaTrust::SetStorePath(L"");
}

}  // namespace
