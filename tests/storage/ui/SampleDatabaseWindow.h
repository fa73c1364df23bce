#pragma once
// The sample termbase as a database document in the main window: written
// into a new database with the users anna ("secret") and bob ("pw"), each
// with every right, and opened there as one of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/SampleTermbase.h"
#include "frame/ui/FrameWindow.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "storage/DatabaseSupport.h"
#include "support/WxTestEnvironment.h"

// The first section window once the window's setup is over; null, with
// the failure told, when the database or the window did not come.
// logon: "user:password".
inline CSection* OpenSampleDatabase(CFrameWindow* frame, const std::wstring& ds, const std::wstring& logon) {
  dbtest::ExportNativeToDatabase(tSampleTermbasePath(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra")), ds,
                                 {{L"anna", L"secret"}, {L"bob", L"pw"}});
  if (::testing::Test::HasFatalFailure()) return nullptr;
  frame->Documents().OpenDocument(logon + L"?odbc|" + ds, true, true);
  auto* section = dynamic_cast<CSection*>(frame->GetSectionWindowByIndex(0));
  if (!section) {
    ADD_FAILURE() << "no section window";
    return nullptr;
  }
  if (!uitest::PumpUntil([&] { return !frame->Documents().IsSetupPending(); }, 20000)) {
    ADD_FAILURE() << "the window's setup did not end";
    return nullptr;
  }
  return section;
}

// The texts of the section window's entry list, first column.
inline std::vector<std::wstring> ListRows(CSection* section) {
  std::vector<std::wstring> shown;
  for (int r = 0; r < section->Model().List().NumRows(); ++r) shown.push_back(section->Entries().ShownText(r, 0));
  return shown;
}
