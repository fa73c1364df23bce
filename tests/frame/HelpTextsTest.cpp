// A help page without an address is told in the interface's language, the
// page named in the translation's words.
#include <gtest/gtest.h>

#include "fendcore/base/Text.h"
#include "fendcore/misc/Shell.h"
#include "frame/Help.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/TestContext.h"
#include "support/TestSupport.h"

namespace {

TEST(HelpTexts, APageWithoutAnAddressIsNamedInTheTranslationsWords) {
  tcTestContext context;
  context.UseSettings();
  testsupport::ScopedEnv configHome{"XDG_CONFIG_HOME", "/nonexistent-nomyra-test"};
  tcServiceDoubles services;
  tSetShellNoUserInteraction(true);
  const struct {
    const wchar_t* page;
    const char* key;
    const wchar_t* translation;
  } cases[] = {{kHelpPageFAQ, "HELP_PAGE_FAQ", L"<die Fragen und Antworten>"},
               {kHelpPageChangeLog, "HELP_PAGE_CHANGELOG", L"<die Liste der \u00C4nderungen>"},
               {L"NoSuchPage", "HELP_PAGE_THIS", L"<diese Seite>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const testsupport::tcScopedTranslation localised({{c.key, c.translation}, {"HTTP_NO_ADDRESS_SET", L"%ls: ?"}});
    services.messages->shown.clear();
    EXPECT_FALSE(tOpenHelpPage(c.page));
    ASSERT_EQ(services.messages->shown.size(), 1u);
    EXPECT_EQ(services.messages->shown[0].text, std::wstring(c.translation) + L": ?");
  }
  tSetShellNoUserInteraction(false);
}

}  // namespace
