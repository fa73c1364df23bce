// A database document whose properties still hold a publishing profile's
// password (as an older program left it there), saved in the main window
// by bob, whose account may not edit the structure and styles, and so not
// the properties: he changed no property, and his save says nothing of
// properties refused, stores all he did and leaves the document unchanged.
// anna, who may, moves the password out of the database at her save.
#include <gtest/gtest.h>

#include "fendcore/app/AppContext.h"
#include "fendcore/props/Properties.h"
#include "frame/ExportImport.h"
#include "frame/ui/FrameTestFixture.h"
#include "storage/LoadFixture.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

const wchar_t kProfile[] = L"OnlinePublishing/1";

// anna's session of her own stores the password into the properties as
// they are, as an older program did.
void StorePasswordInTheDatabase(const std::wstring& ds) {
  tcDocument doc;
  tcODBC io;
  ASSERT_TRUE(dbtest::OpenSession(io, doc, ds, L"anna", L"secret"));
  tcProperties* props = doc.GetProperties();
  ASSERT_TRUE(props);
  props->SetString(L"OnlinePublishing", L"NumProfiles", L"1");
  props->SetString(kProfile, L"PublishURLPassword", L"s3cret");
  doc.m_bPropertiesChanged = true;
  std::vector<tcEntry*> saved;
  EXPECT_EQ(0, io.Save(saved));
  io.DetachDoc();
}

std::wstring StoredPassword(const std::wstring& ds) {
  tcDocument doc;
  tcODBC io;
  if (!dbtest::OpenSession(io, doc, ds, L"anna", L"secret")) return L"(not opened)";
  const std::wstring value = doc.GetProperties()->GetString(kProfile, L"PublishURLPassword", L"");
  io.DetachDoc();
  return value;
}

class PublishingPasswordWindow : public FrameTestFixture {};

TEST_F(PublishingPasswordWindow, ASaveWithoutThePropertiesRightRefusesNoProperty) {
  for (const dbtest::tsAccount& c : dbtest::kBobThenAnna) {
    SCOPED_TRACE(std::wstring(c.user));
    const std::wstring ds =
        L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/publish.sqlite|pp_" + c.user + L"_";
    ASSERT_NO_FATAL_FAILURE(WriteSampleDatabase(ds));
    ASSERT_NO_FATAL_FAILURE(StorePasswordInTheDatabase(ds));
    ASSERT_EQ(L"s3cret", StoredPassword(ds));
    if (!c.everyRight) ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", {PRIV_STRUCTURE}, false));
    ASSERT_TRUE(OpenDatabaseWindow(frame, ds, std::wstring(c.user) + L":" + c.password));
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_TRUE(doc);
    services->messages->shown.clear();
    doc->SetDirty();
    EXPECT_TRUE(frame->Documents().Save());
    for (const auto& m : services->messages->shown)
      EXPECT_EQ(std::wstring::npos, m.text.find(L"properties")) << wxString(m.text);
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_EQ(0u, frame->GetStatusBar()->GetStatusText(0).find("Saved: ")) << frame->GetStatusBar()->GetStatusText(0);
    EXPECT_EQ(c.everyRight ? L"" : L"s3cret", StoredPassword(ds)) << "moved out of the database by the right";
    EXPECT_EQ(L"s3cret", tGetOnlineProfilePassword(doc->GetProperties(), tApp()->GetCurrentIO()->GetDatasource(), 1))
        << "publishing still has it";
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

}  // namespace
