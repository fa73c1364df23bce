// The settings pages a document window opens (its export settings, its
// conversion scripts' and its snapshots'): each titled in the interface's
// language, from the catalogue.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/CommandRegistry.h"
#include "fendcore/app/AppContext.h"
#include "section/ui/SampleInMainWindow.h"
#include "support/ScopedTranslation.h"
#include "support/WxTestEnvironment.h"

namespace {

TEST(SectionSettings, EachPageIsTitledInTheInterfacesLanguage) {
  tsSampleInMainWindow s;
  ASSERT_NE(s.window, nullptr);
  testsupport::tcScopedTranslation german({{"SECTION_SETTINGS_TITLE", L"Einstellungen"},
                                           {"SNAPSHOTS_SETTINGS_TITLE", L"Einstellungen der Schnappsch\u00fcsse"}});
  const std::pair<const char*, const wchar_t*> pages[] = {{"section.export_settings", L"Einstellungen"},
                                                          {"section.xslt_settings", L"Einstellungen"},
                                                          {"section.snapshots.settings", L"Einstellungen der Schnappsch\u00fcsse"}};
  // Asked as the user is asked, till the test ends (a failed assertion too).
  struct tsAsked {
    tsAsked() { tApp()->SetNoUserInteraction(false); }
    ~tsAsked() { tApp()->SetNoUserInteraction(true); }
  } asked;
  for (const auto& [command, title] : pages) {
    SCOPED_TRACE(command);
    uitest::ModalAnswers cancelled({});
    EXPECT_EQ(tCommands().Run(command), teCommandRun::Ran);
    ASSERT_EQ(cancelled.titles.size(), 1u) << "no settings page came up";
    EXPECT_EQ(cancelled.titles[0].ToStdWstring(), title);
  }
}

}  // namespace
