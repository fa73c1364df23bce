// The composition root's own questions come from the interface catalogue:
// the sort locale chooser's and the check-out question before an edit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main/CoreServices.h"
#include "common/Services.h"
#include "fendcore/app/Service.h"
#include "fendcore/collate/SortLocale.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"

// Runs the sort locale chooser against service doubles with four German texts loaded, then checks
// the check-out question. The messages double supplies the scripted answer through its choice
// field and records the text and caption it was asked with.
TEST(AppTexts, TheQuestionsComeOutInTheInterfaceLanguage) {
  tcServiceDoubles services;
  tInstallCoreServices();
  const testsupport::tcScopedTranslation german({
      {"SORT_LOCALE_CHOOSE_QUESTION", L"Nach den Regeln welcher Sprache sortieren?"},
      {"SORT_LOCALE_CHOOSE_NOW", L"(Jetzt: %ls)"},
      {"SORT_LOCALE_CHOOSE_TITLE", L"Sortierung"},
      {"CHECKOUT_ASK_TO_EDIT", L"Der Eintrag \u201e%ls\u201c ist nicht f\u00fcr Sie ausgecheckt."},
  });
  std::wstring now;
  // Taking the name from the list keeps the expected text independent of how ICU spells it.
  for (const tsSortLocale& l : tSortLocales())
    if (l.id == L"de") now = l.name;
  ASSERT_FALSE(now.empty()) << "ICU sorts by German";

  // An empty id means the system's locale, whose name is row 0 of the list.
  struct {
    const char* what;
    std::wstring locale;  // the sort method's now
    std::wstring text;
  } const cases[] = {
      {"a locale chosen before", L"de", L"Nach den Regeln welcher Sprache sortieren?\n(Jetzt: " + now + L")"},
      {"the system's locale", L"", L"Nach den Regeln welcher Sprache sortieren?\n(Jetzt: " + tSortLocales()[0].name + L")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    services.messages->choice = -1;  // cancelled
    // Choose may change its argument, so it gets a copy and c.locale stays for comparison.
    std::wstring locale = c.locale;
    EXPECT_FALSE(tService<tiSortLocaleChooser>().Choose(locale));
    EXPECT_EQ(c.locale, locale) << "left as it was";
    // Stops here when nothing was asked, since back() on an empty container is undefined.
    ASSERT_FALSE(services.messages->asked.empty());
    EXPECT_EQ(c.text, services.messages->asked.back().text);
    EXPECT_EQ(L"Sortierung", services.messages->asked.back().caption);
  }
  services.messages->choice = 0;
  // Starting from "de" makes the change to empty visible.
  std::wstring locale = L"de";
  EXPECT_TRUE(tService<tiSortLocaleChooser>().Choose(locale));
  EXPECT_EQ(L"", locale) << "the first row: the system's locale";

  EXPECT_EQ(L"Der Eintrag \u201eapple\u201c ist nicht f\u00fcr Sie ausgecheckt.", tCheckoutQuestion(L"apple"));
}
