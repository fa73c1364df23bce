/*
 * Loads, unloads and installs plug-ins in real folders, with a copy of a real shared library as
 * the working plug-in and plain text as the broken one. An install asks first, then copies the
 * file into the Plugins folder, loads the plug-ins again and tells the result. The tests follow
 * this through the questions and notices recorded by the service doubles, the files on disk, the
 * number of loaded plug-ins and the log. The loaded plug-ins, the log and the no-interaction flag
 * are shared by the process, so the fixture sets them up and clears them around each test.
 */
#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "common/Services.h"
#include "app/Plugins.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "support/RenameHook.h"
#include "support/ScopedTranslation.h"
#include "support/TestSupport.h"
#include "support/ServiceDoubles.h"

using namespace testsupport;

namespace {
// A real shared library to stand for a working plug-in: libcurl, which the
// program links anyway.
std::string SomeSharedLibrary() {
  Dl_info info{};
  // dladdr tells which loaded object holds the address of curl_version, and so the path of the
  // library without any guess at where it is installed. An empty result is caught in SetUp.
  if (!dladdr(reinterpret_cast<void*>(&curl_version), &info) || !info.dli_fname) return std::string();
  return info.dli_fname;
}

// Counts matches that don't overlap, since each search goes on behind the last match: "aa" is
// found once in "aaa". The part must not be empty, or the search would stay in one place and not
// end.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

class PluginsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(m_app.file("Plugins"));
    m_lib = SomeSharedLibrary();
    ASSERT_FALSE(m_lib.empty());
    kwLogInit(tFromUTF8(m_logs.file("Log64.txt")));
    tApp()->SetNoUserInteraction(true);
  }
  void TearDown() override {
    // Unloading writes to the log, so it has to come before kwLogDone.
    Plugins_Unload();
    tApp()->SetNoUserInteraction(false);
    kwLogDone();
  }
  // Closes the log so that its text is complete on disk, reads it, and opens a second file so that
  // later messages and the teardown still have a log. What is logged after the first call goes to
  // that second file, so call this once in a test, after the steps to be checked.
  std::string Log() {
    kwLogDone();
    std::string log = ReadFile(m_logs.file("Log64.txt"));
    kwLogInit(tFromUTF8(m_logs.file("Log64b.txt")));
    return log;
  }
  TempDir m_app, m_logs, m_src;
  std::string m_lib;
};
}  // namespace

TEST_F(PluginsFixture, OneBrokenPluginGivesOneFailureLineAndTheOthersLoad) {
  std::filesystem::copy_file(m_lib, m_app.file("Plugins/good.zvplugin"));
  WriteFile(m_app.file("Plugins/broken.zvplugin"), "not a library");
  WriteFile(m_app.file("Plugins/notes.txt"), "ignored: wrong extension");

  Plugins_Load(m_app.wpath());
  EXPECT_EQ(Plugins_Count(), 1u);
  std::string log = Log();
  EXPECT_EQ(Count(log, "Failed to load"), 1u) << log;
  EXPECT_NE(log.find("ERROR: Plugins_Load: Failed to load plugin: \"" + m_app.file("Plugins/broken.zvplugin") + "\""),
            std::string::npos)
      << log;
  // The line is written before the attempt, so the broken plug-in counts too. The .txt file isn't
  // tried at all.
  EXPECT_EQ(Count(log, "Plugins_Load: Loading plugin: "), 2u) << log;

  Plugins_Unload();
  EXPECT_EQ(Plugins_Count(), 0u);
}

TEST_F(PluginsFixture, MissingFolderMeansNoPlugins) {
  TempDir empty;
  Plugins_Load(empty.wpath());
  EXPECT_EQ(Plugins_Count(), 0u);
}

TEST_F(PluginsFixture, InstallAsksCopiesUnderItsOwnNameAndReloads) {
  std::filesystem::copy_file(m_lib, m_app.file("Plugins/other.zvplugin"));
  std::filesystem::create_directories(m_src.file("deep/folder"));
  std::filesystem::copy_file(m_lib, m_src.file("deep/folder/extra.zvplugin"));
  // The old file is text and can't be loaded, so just the other plug-in counts until the install
  // puts a real library in its place.
  WriteFile(m_app.file("Plugins/extra.zvplugin"), "old version");
  Plugins_Load(m_app.wpath());
  ASSERT_EQ(Plugins_Count(), 1u);

  // No: nothing changes.
  tcServiceDoubles services;
  services.messages->answer = wxNO;
  EXPECT_FALSE(Plugin_Install(tFromUTF8(m_src.file("deep/folder/extra.zvplugin")), m_app.wpath()));
  ASSERT_EQ(services.messages->asked.size(), 1u);
  // The question tells that the installed plug-in of that name goes.
  EXPECT_NE(services.messages->asked[0].text.find(
                L"A plug-in named \u201Cextra.zvplugin\u201D is installed already: installing this one replaces it."),
            std::wstring::npos)
      << tToUTF8(services.messages->asked[0].text);
  // No is the preselected button, so pressing Enter without reading replaces nothing.
  EXPECT_EQ(services.messages->asked[0].style & wxNO_DEFAULT, wxNO_DEFAULT);
  EXPECT_EQ(ReadFile(m_app.file("Plugins/extra.zvplugin")), "old version");
  EXPECT_EQ(Plugins_Count(), 1u);

  // Yes: the file replaces the old one, everything is loaded again.
  services.messages->answer = wxYES;
  EXPECT_TRUE(Plugin_Install(tFromUTF8(m_src.file("deep/folder/extra.zvplugin")), m_app.wpath()));
  // The copy lands directly in Plugins under its bare file name, without "deep/folder". Its size
  // tells it from the short text that was there.
  EXPECT_EQ(std::filesystem::file_size(m_app.file("Plugins/extra.zvplugin")), std::filesystem::file_size(m_lib));
  EXPECT_EQ(Plugins_Count(), 2u);
  std::string log = Log();
  // The teardown hasn't run yet, so this line comes from the calls above: the loaded plug-ins were
  // let go for the reload.
  EXPECT_NE(log.find("Plugins_Unload"), std::string::npos);
  ASSERT_EQ(services.messages->shown.size(), 1u);
  EXPECT_EQ(tMessageBoxIconValue(services.messages->shown[0].style), tMB_ICON_INFORMATION);
}

// No plug-in of the name was there to ask about: one another program
// installs there while the copy is made is kept, and the install fails.
TEST_F(PluginsFixture, APluginInstalledMeanwhileIsKept) {
  std::filesystem::copy_file(m_lib, m_src.file("extra.zvplugin"));
  const std::string at = m_app.file("Plugins/extra.zvplugin");
  tcServiceDoubles services;
  services.messages->answer = wxYES;
  bool installed;
  {
    // The hook runs when a file is about to be renamed to the plug-in's final name, which is after
    // the install found that name free. Writing the other file at that moment makes the race
    // happen on every run. The check for an existing file keeps the hook from writing twice.
    RenameHook meanwhile([&](const char* to) {
      if (to == at && !std::filesystem::exists(at)) WriteFile(at, "theirs");
    });
    installed = Plugin_Install(tFromUTF8(m_src.file("extra.zvplugin")), m_app.wpath());
  }
  EXPECT_FALSE(installed);
  EXPECT_TRUE(ReadFile(at) == "theirs") << "the plug-in installed meanwhile was replaced";
  ASSERT_EQ(services.messages->shown.size(), 1u);
  EXPECT_EQ(tMessageBoxIconValue(services.messages->shown[0].style), tMB_ICON_ERROR);
  // Which file and why.
  const std::wstring told = services.messages->shown[0].text;
  // The notice gives the full path on one line and the reason on the next.
  EXPECT_NE(told.find(tFromUTF8(at) + L"\na plug-in of that name was installed there meanwhile and is kept"),
            std::wstring::npos)
      << tToUTF8(told);
}

// The question and the notice in the words of a translation, the names
// filled in where its markers are and its "%%" one "%".
TEST_F(PluginsFixture, InstallTellsInTheTranslationsWords) {
  std::filesystem::copy_file(m_lib, m_src.file("extra.zvplugin"));
  WriteFile(m_app.file("Plugins/extra.zvplugin"), "old version");
  testsupport::tcScopedTranslation localised({
      {"PLUGIN_INSTALL_REPLACES", L"Das Plug-in \u201E%s\u201C ist schon da und wird ersetzt."},
      {"PLUGIN_INSTALLED", L"Installiert (100%%): %s neu starten."},
  });
  tcServiceDoubles services;
  services.messages->answer = wxYES;
  EXPECT_TRUE(Plugin_Install(tFromUTF8(m_src.file("extra.zvplugin")), m_app.wpath()));
  ASSERT_EQ(services.messages->asked.size(), 1u);
  // Searching backwards from position 0 can match just at the start, so a result of 0 means that
  // the text begins with these words.
  EXPECT_EQ(services.messages->asked[0].text.rfind(L"Das Plug-in \u201Eextra.zvplugin\u201C ist schon da und wird "
                                                   L"ersetzt.\n\n",
                                                   0),
            0u)
      << tToUTF8(services.messages->asked[0].text);
  ASSERT_EQ(services.messages->shown.size(), 1u);
  EXPECT_EQ(services.messages->shown[0].text, L"Installiert (100%): " + g_AppFolders.sAppName + L" neu starten.");

  // A plug-in installed meanwhile: the reason in the translation's words.
  localised.Set("PLUGIN_INSTALLED_MEANWHILE", L"inzwischen dort installiert, bleibt");
  std::filesystem::copy_file(m_lib, m_src.file("fresh.zvplugin"));
  // Another name than before, because the case needs a plug-in that isn't installed when the
  // question is asked.
  const std::string at = m_app.file("Plugins/fresh.zvplugin");
  // Drops the notice of the first install, so that the count of 1 below is the failed one's alone.
  services.messages->shown.clear();
  {
    RenameHook meanwhile([&](const char* to) {
      if (to == at && !std::filesystem::exists(at)) WriteFile(at, "theirs");
    });
    EXPECT_FALSE(Plugin_Install(tFromUTF8(m_src.file("fresh.zvplugin")), m_app.wpath()));
  }
  ASSERT_EQ(services.messages->shown.size(), 1u);
  EXPECT_NE(services.messages->shown[0].text.find(tFromUTF8(at) + L"\ninzwischen dort installiert, bleibt"),
            std::wstring::npos)
      << tToUTF8(services.messages->shown[0].text);
}

TEST_F(PluginsFixture, InstallIntoMissingFolderFailsAndReloadsWhatWasThere) {
  TempDir bare;  // no "Plugins" folder: the copy fails
  tcServiceDoubles services;
  services.messages->answer = wxYES;
  EXPECT_FALSE(Plugin_Install(tFromUTF8(m_lib), bare.wpath()));
  // The install doesn't make the folder itself. It reports the target folder together with the
  // system's own text for ENOENT.
  EXPECT_FALSE(std::filesystem::exists(bare.file("Plugins")));
  ASSERT_EQ(services.messages->shown.size(), 1u);
  EXPECT_EQ(tMessageBoxIconValue(services.messages->shown[0].style), tMB_ICON_ERROR);
  const std::wstring told = services.messages->shown[0].text;
  EXPECT_NE(told.find(bare.wpath() + L"/Plugins/"), std::wstring::npos) << tToUTF8(told);
  EXPECT_NE(told.find(tFromUTF8(strerror(ENOENT))), std::wstring::npos) << tToUTF8(told);
}

TEST_F(PluginsFixture, WithoutConfirmationNothingIsInstalled) {
  tcScopedServices unattended(tUnattendedServices());  // the question answers No
  EXPECT_FALSE(Plugin_Install(tFromUTF8(m_lib), m_app.wpath()));
  // Empty means that no half-made or temporary copy is left either.
  EXPECT_TRUE(std::filesystem::is_empty(m_app.file("Plugins")));
}

TEST_F(PluginsFixture, InstallAsksOfAReplacementOnlyWhereAnotherPluginOfThatNameIsInstalled) {
  // Not installed, or installed with the same bytes: nothing of another's
  // is replaced, and the question does not say so.
  std::filesystem::copy_file(m_lib, m_src.file("same.zvplugin"));
  std::filesystem::copy_file(m_lib, m_app.file("Plugins/same.zvplugin"));
  std::filesystem::copy_file(m_lib, m_src.file("fresh.zvplugin"));
  tcServiceDoubles services;
  services.messages->answer = wxYES;
  EXPECT_TRUE(Plugin_Install(tFromUTF8(m_src.file("same.zvplugin")), m_app.wpath()));
  EXPECT_TRUE(Plugin_Install(tFromUTF8(m_src.file("fresh.zvplugin")), m_app.wpath()));
  // Both installs still ask for consent. Just the sentence about replacing is left out, for the
  // same bytes as well as for a new name.
  ASSERT_EQ(services.messages->asked.size(), 2u);
  for (const auto& q : services.messages->asked)
    EXPECT_EQ(q.text.find(L"installed already"), std::wstring::npos) << tToUTF8(q.text);
  EXPECT_EQ(std::filesystem::file_size(m_app.file("Plugins/fresh.zvplugin")), std::filesystem::file_size(m_lib));
}
