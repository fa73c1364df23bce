// The option that the warning about fonts a document uses and the system
// lacks declares, to stop showing it, is described in the interface
// language.
#include <gtest/gtest.h>

#include <string>

#include "common/PropertyDisplay.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/styles/StyleTools.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "app/Options.h"
#include "frame/DocumentReports.h"
#include "frame/ui/FrameWindow.h"
#include "support/ScopedTranslation.h"
#include "FrameTestFixture.h"

namespace {

using MissingFontsWarningTest = FrameTestFixture;

TEST_F(MissingFontsWarningTest, ItsOptionIsDescribedInTheInterfaceLanguage) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  const tcElement* english = doc->GetDTD()->FindElementByName(L"English");
  ASSERT_NE(english, nullptr);
  tsStyleValues v;
  v.sFont = L"No Such Font Nomyra";
  tAddStyleAttribute(doc, english, english->FindAttributeByName(L"Term"), v);
  ASSERT_FALSE(tMissingFontsMessage(doc).empty());

  testsupport::tcScopedTranslation german(
      {{"PREF_USERINTERFACE_DONTSHOWMISSINGFONTSWARNING", L"Warnung nicht jedes Mal zeigen"}});
  tApp()->SetNoUserInteraction(false);
  {
    // The warning's own box is closed as it comes.
    uitest::ModalAnswers close({});
    CheckFonts(doc, frame);
  }
  tApp()->SetNoUserInteraction(true);

  // The option it declared is described as the catalogue has it, and shown
  // in the interface language.
  tcProperties* options = tOptions();
  bool found = false;
  for (uint32_t i = 0; i < options->GetNumProperties(); ++i) {
    const tcVar var = options->GetPropertyVar(i);
    if (var.GetName() != L"DontShowMissingFontsWarning") continue;
    found = true;
    EXPECT_EQ(var.GetDescription(), g_LocEngine.FindEnglish("PREF_USERINTERFACE_DONTSHOWMISSINGFONTSWARNING"));
    EXPECT_EQ(tShownPropertyDescription(var), L"Warnung nicht jedes Mal zeigen");
  }
  EXPECT_TRUE(found) << "the option was not declared";
  doc->ClearDirty();
}

}  // namespace
