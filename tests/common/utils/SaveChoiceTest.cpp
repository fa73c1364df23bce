// What a save chooser answers once a name typed over its offered one doubled
// the extension: the doubled one goes, every other name stays as chosen.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/Services.h"
#include "fendcore/base/AtomicFileWrite.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"

namespace {

TEST(SaveChoice, ADoubledExtensionOfTheWildcardGoesAndOtherNamesStay) {
  const std::wstring html = L"HTML files (*.html;*.htm)|*.html;*.htm|All files (*.*)|*.*";
  struct tsCase {
    const wchar_t* chosen;
    const wchar_t* wildcard;
    const wchar_t* expected;
  } const cases[] = {
      {L"/home/u/report_full.html.html", html.c_str(), L"/home/u/report_full.html"},
      {L"/home/u/report.HTML.html", html.c_str(), L"/home/u/report.HTML"},
      {L"/home/u/report.htm.html", html.c_str(), L"/home/u/report.htm"},
      {L"/home/u/report.html", html.c_str(), L"/home/u/report.html"},
      {L"/home/u/notes.txt.html", html.c_str(), L"/home/u/notes.txt.html"},  // another kind of name
      {L"/home/u/.html.html", html.c_str(), L"/home/u/.html.html"},          // nothing before them
      {L"/home/u.html.d/report", html.c_str(), L"/home/u.html.d/report"},    // a folder's dots
      {L"/tmp/t.tmx.tmx", L"TMX (*.tmx)|*.tmx", L"/tmp/t.tmx"},
      {L"/tmp/t.tmx.tmx", L"All files (*.*)|*.*", L"/tmp/t.tmx.tmx"},  // no extension of its own
      {L"/tmp/t.tmx.tmx", L"", L"/tmp/t.tmx.tmx"},
  };
  for (const tsCase& c : cases)
    EXPECT_EQ(tSaveChoiceWithoutDoubledExtension(c.chosen, c.wildcard), std::wstring(c.expected)) << c.chosen;
}

// The writers a save's path goes to.
struct tsWriter {
  const char* name;
  std::function<bool(const std::wstring& path, std::wstring& error)> write;
};
std::vector<tsWriter> Writers() {
  return {
      {"atomic write", [](const std::wstring& p, std::wstring& e) { return tWriteFileAtomically(p, std::string("new"), e); }},
      {"atomic write piece by piece",
       [](const std::wstring& p, std::wstring& e) {
         return tWriteFileAtomicallyWith(p, [](int fd) { return tWriteAllToFd(fd, "new", 3); }, e);
       }},
      {"set of files",
       [](const std::wstring& p, std::wstring& e) {
         tcAtomicFileSet set;
         return set.Add(p, "new", 3, e) && set.Commit(e);
       }},
      {"copy",
       [](const std::wstring& p, std::wstring& e) {
         const std::wstring from = p + L".source";
         std::wstring ignored;
         tWriteFileAtomically(from, std::string("new"), ignored);
         const bool ok = tCopyFileAtomically(from, p, e);
         tRmFile(from);
         return ok;
       }},
  };
}

// A save chooser's answer replaces a file only where the user was asked
// about that file and said yes: a name nobody was asked about (nothing was
// there, or the name was put right after the dialog) is written as a new
// file, so one another program makes there between the choice and the
// write is kept, whichever writer writes it; the writer fails and says so.
TEST(SaveChoice, AFileMadeAfterTheChoiceIsReplacedOnlyWhereTheUserSaidSo) {
  const std::wstring html = L"HTML files (*.html)|*.html";
  const std::vector<tsWriter> writers = Writers();
  struct tsCase {
    const char* what;
    const char* answered;  // the dialog's answer
    const char* written;   // the name written
    bool thereBefore;      // a file at it when the dialog was answered
    int answer;            // to the question about a name put right
    bool replaced;         // the other program's file, made before the write, is replaced
  } const cases[] = {
      {"a free name", "a.html", "a.html", false, wxNO, false},
      {"a free name put right", "b.html.html", "b.html", false, wxNO, false},
      {"a taken name the dialog asked about", "c.html", "c.html", true, wxNO, true},
      {"a taken name put right, let replace", "d.html.html", "d.html", true, wxYES, true},
  };
  for (const tsWriter& writer : writers) {
    for (const tsCase& c : cases) {
      SCOPED_TRACE(std::string(writer.name) + ": " + c.what);
      testsupport::TempDir dir;
      tcServiceDoubles doubles;
      doubles.messages->answer = c.answer;
      const std::wstring written = tFromUTF8(dir.file(c.written));
      if (c.thereBefore) testsupport::WriteFile(dir.file(c.written), "the user's");
      const std::wstring chosen = tSettleSaveChoice(tFromUTF8(dir.file(c.answered)), html, nullptr);
      ASSERT_EQ(chosen, written);
      EXPECT_EQ(doubles.messages->asked.size(), c.thereBefore && std::string(c.answered) != c.written ? 1u : 0u);
      // Another program's file, made there after the choice.
      testsupport::WriteFile(dir.file(c.written), "another program's");
      std::wstring error;
      const bool ok = writer.write(chosen, error);
      EXPECT_EQ(ok, c.replaced) << tToUTF8(error);
      EXPECT_EQ(testsupport::ReadFile(dir.file(c.written)), c.replaced ? "new" : "another program's");
      if (!c.replaced) EXPECT_NE(error.find(L"was made after its name was chosen"), std::wstring::npos) << tToUTF8(error);
      // Chosen again, the file there now asked about: it is replaced.
      if (!c.replaced) {
        tRecordSaveChoice(chosen, true);
        EXPECT_TRUE(writer.write(chosen, error)) << tToUTF8(error);
        EXPECT_EQ(testsupport::ReadFile(dir.file(c.written)), "new");
      }
    }
  }
}

// A name that is a symbolic link leading nowhere reads as free, so nobody
// was asked: each writer leaves the link as it is and makes nothing where
// it leads, and says what is there (not that a file was made since).
TEST(SaveChoice, ALinkLeadingNowhereAtTheChosenNameIsToldAsOne) {
  for (const tsWriter& writer : Writers()) {
    SCOPED_TRACE(writer.name);
    testsupport::TempDir dir;
    tcServiceDoubles doubles;
    ASSERT_EQ(0, ::symlink(dir.file("elsewhere.html").c_str(), dir.file("a.html").c_str()));
    const std::wstring chosen = tSettleSaveChoice(tFromUTF8(dir.file("a.html")), L"HTML files (*.html)|*.html", nullptr);
    ASSERT_EQ(chosen, tFromUTF8(dir.file("a.html")));
    EXPECT_TRUE(doubles.messages->asked.empty());
    std::wstring error;
    EXPECT_FALSE(writer.write(chosen, error));
    EXPECT_EQ(error.find(L"The name " + chosen + L" is a symbolic link to " + tFromUTF8(dir.file("elsewhere.html")) +
                         L", which is not there"),
              0u)
        << tToUTF8(error);
    EXPECT_EQ(error.find(L"was made after"), std::wstring::npos) << tToUTF8(error);
    EXPECT_FALSE(tFileExists(tFromUTF8(dir.file("elsewhere.html"))));
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("a.html"), ec));
    tRecordSaveChoice(chosen, true);
  }
}

// A free name the user chose is made new once; the program's own later
// saves of it replace it as any save does, and a taken name put right that
// the user would not let replace is no answer.
TEST(SaveChoice, TheChosenFileOnceMadeIsTheProgramsAndARefusalIsNoAnswer) {
  testsupport::TempDir dir;
  tcServiceDoubles doubles;
  const std::wstring html = L"HTML files (*.html)|*.html";
  const std::wstring path = tSettleSaveChoice(tFromUTF8(dir.file("r.html")), html, nullptr);
  EXPECT_TRUE(tIsChosenAsNewFile(path));
  std::wstring error;
  ASSERT_TRUE(tWriteFileAtomically(path, std::string("first"), error)) << tToUTF8(error);
  EXPECT_FALSE(tIsChosenAsNewFile(path));
  ASSERT_TRUE(tWriteFileAtomically(path, std::string("second"), error)) << tToUTF8(error);
  EXPECT_EQ(testsupport::ReadFile(dir.file("r.html")), "second");

  doubles.messages->answer = wxNO;
  EXPECT_EQ(tSettleSaveChoice(tFromUTF8(dir.file("r.html.html")), html, nullptr), L"");
  ASSERT_EQ(doubles.messages->asked.size(), 1u);
  EXPECT_NE(doubles.messages->asked[0].text.find(L"\u201Cr.html\u201D already exists"), std::wstring::npos);
  EXPECT_EQ(testsupport::ReadFile(dir.file("r.html")), "second");
  // The question is the catalogue's.
  testsupport::tcScopedTranslation localised("SAVE_CHOICE_REPLACE_QUESTION", L"\u00ABr\u00BB: %ls ersetzen?");
  EXPECT_EQ(tSettleSaveChoice(tFromUTF8(dir.file("r.html.html")), html, nullptr), L"");
  ASSERT_EQ(doubles.messages->asked.size(), 2u);
  EXPECT_EQ(doubles.messages->asked[1].text, L"\u00ABr\u00BB: r.html ersetzen?");
}

}  // namespace
