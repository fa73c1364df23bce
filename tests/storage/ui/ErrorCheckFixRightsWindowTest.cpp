// The error check's fixes of the structure on a shared termbase: the sample
// termbase in a SQLite database, open in the main window for bob, once with
// every right and once without the right to edit the structure (anna takes
// it in a session of her own). The report offers the fixes only in a
// document no other user shares; a script that follows their links by
// name anyway is refused with the reason, nothing asked and nothing of the
// structure changed, and the registry's rule, which the menus and the
// stress tester ask, says no as well.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/CommandRegistry.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "frame/ui/FrameTestFixture.h"
#include "lua/LuaAPI.h"
#include "lua/ScriptRun.h"
#include "lua/ui/LuaWindows.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/WxTestEnvironment.h"

namespace {
const auto* const g_envErrorCheckFixRightsWindowTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

class ErrorCheckFixRights : public FrameTestFixture {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    // The scripts reach the windows as the program's own do.
    tAddLuaAPIExtension(tlRegisterWindowAPI);
    ASSERT_EQ(1, tInitLuaAPI());
  }
  // Everything the user was told: the message boxes and the warnings.
  std::wstring Told() {
    std::wstring out;
    for (const auto& m : services->messages->shown) out += m.text + L"\n";
    for (const std::wstring& w : Warnings()) out += w + L"\n";
    return out;
  }
};

std::vector<const tcElement*> Children(const tcElement* parent) {
  std::vector<const tcElement*> out;
  for (int i = 0; i < parent->GetNumChildElements(); ++i) out.push_back(parent->GetChildElement(i).GetElement());
  return out;
}

TEST_F(ErrorCheckFixRights, AScriptFollowingTheStructureFixesOfASharedTermbaseIsRefusedWithTheReason) {
  for (const bool mayEditStructure : {true, false}) {
    SCOPED_TRACE(mayEditStructure ? "bob with every right" : "bob without the right to edit the structure");
    const std::wstring ds =
        L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/fix" + std::to_wstring(mayEditStructure) + L".sqlite";
    WriteSampleDatabase(ds);
    ASSERT_FALSE(HasFatalFailure());
    if (!mayEditStructure) SetRightsOf(ds, L"bob", {PRIV_STRUCTURE}, false);
    ASSERT_FALSE(HasFatalFailure());
    CSection* w = OpenDatabaseWindow(frame, ds, L"bob:pw");
    ASSERT_TRUE(w);
    tcDocument* doc = w->GetDocument();
    ASSERT_TRUE(doc);
    // A parent with two children or more, and an element it does not hold.
    tcDTD* dtd = doc->GetDTD();
    tcElement* parent = nullptr;
    tcElement* loose = nullptr;
    for (int i = 0; i < dtd->GetNumElements() && !parent; ++i)
      if (dtd->GetElement(i)->GetNumChildElements() >= 2) parent = dtd->GetElement(i);
    ASSERT_TRUE(parent) << "the sample's structure has no element with two children";
    for (int i = 0; i < dtd->GetNumElements() && !loose; ++i) {
      tcElement* e = dtd->GetElement(i);
      if (e != parent && parent->FindChildByID(e->GetID()) < 0) loose = e;
    }
    ASSERT_TRUE(loose);
    const std::vector<const tcElement*> before = Children(parent);
    const std::wstring id = std::to_wstring(parent->GetID());
    const std::wstring links[] = {
        L"plov://FIX_MISSINGCHILDRELATIONINDTD:" + id + L"," + std::to_wstring(loose->GetID()) + L"/",
        L"plov://FIX_ELEMENTORDERINDTD:" + id + L"-" + std::to_wstring(before[1]->GetID()) + L"," +
            std::to_wstring(before[0]->GetID()) + L"/",
    };
    services->messages->answer = wxYES;  // he would say yes
    for (const std::wstring& link : links) {
      SCOPED_TRACE(tToUTF8(link));
      services->messages->asked.clear();
      services->messages->shown.clear();
      Warnings().clear();
      EXPECT_EQ(L"true", scripttest::Run(L"return tostring(tFrameWindow():GetSelectedSectionWindow():OnLinkClicked('" +
                                         link + L"'))"));
      EXPECT_TRUE(services->messages->asked.empty()) << "he was asked to change the structure";
      EXPECT_NE(std::wstring::npos, Told().find(loc::Tr("ERRORCHECK_FIX_SHARED_STRUCTURE")))
          << "not told why: " << tToUTF8(Told());
    }
    EXPECT_EQ(before, Children(parent));
    EXPECT_LT(parent->FindChildByID(loose->GetID()), 0) << "the relation was added";
    EXPECT_EQ(0, doc->m_cStructureChanged + 0);
    // The rule every other route asks.
    for (const char* name : {"link.fix_missingchildrelationindtd", "link.fix_elementorderindtd"}) {
      const tsCommand* command = tCommands().Find(name);
      ASSERT_TRUE(command) << name;
      EXPECT_FALSE(tCommands().Enabled(*command)) << name;
    }
    doc->ClearDirty();
    services->messages->answer = wxNO;
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

}  // namespace
