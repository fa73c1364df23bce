// A translation memory with multi-line segments, opened as a TMX file: it
// opens without a message box for its missing "tmx14.dtd" and its line
// breaks read as line breaks.
#include "DailyFixture.h"

namespace daily {
namespace {

class MemoryTest : public DailyFixture {};

TEST_F(MemoryTest, OpensQuietlyWithoutItsDocumentTypeFile) {
  OpenFile(Write("pumps.tmx", MemoryTMX()));
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Told(), "") << "a document type file that is not at hand is no message";
  EXPECT_FALSE(WarnedAbout(L"tmx14.dtd"));
  const std::vector<std::wstring> rows = Column(0);
  ASSERT_EQ(rows.size(), 4u) << Joined(rows);
  EXPECT_EQ(Joined(rows).find("%n"), std::string::npos) << Joined(rows);
  EXPECT_GE(RowOf(L"Check the pressure gauge"), 0) << Joined(rows);
  uitest::Screenshot(frame, "daily-tmx-open.png");
}

}  // namespace
}  // namespace daily
