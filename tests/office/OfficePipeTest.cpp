// The office's pipe as the program finds it, and what it tells a user whose
// office does not answer; no office runs here.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "fendcore/base/Text.h"
#include "office/ControlExcel.h"
#include "office/Office.h"
#include "support/OfficeFullUnwinder.h"

namespace {

// A socket at path with the given mode (and owner, when set).
int MakeSocket(const std::string& path, mode_t mode) {
  unlink(path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << path;
  EXPECT_EQ(chmod(path.c_str(), mode), 0);
  return fd;
}

}  // namespace

TEST(OfficePipe, TheUsersPipeIsTheOnlyOneUsed) {
  const std::wstring pipe = L"nomyra-pipetest-" + std::to_wstring(getpid());
  const std::string path = tOfficePipePath(pipe);
  EXPECT_EQ(path, "/tmp/OSL_PIPE_" + std::to_string(getuid()) + "_" + tToUTF8(pipe));
  std::wstring why;
  // Nobody listens: not usable, and nothing wrong to report.
  EXPECT_FALSE(tOfficePipeUsable(path, why));
  EXPECT_EQ(why, L"");

  struct tsCase {
    const char* what;
    mode_t mode;
    uid_t owner;  // -1: the user's own
    bool usable;
    const wchar_t* says;
  };
  const tsCase cases[] = {
      {"the user's own, as LibreOffice makes it", 0755, static_cast<uid_t>(-1), true, L""},
      {"others may write", 0777, static_cast<uid_t>(-1), false, L"Other users may write"},
      {"another user's", 0755, getuid() + 4321, false, L"belongs to another user"},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.owner != static_cast<uid_t>(-1) && getuid() != 0) continue;  // only root can give it away
    const int fd = MakeSocket(path, c.mode);
    if (c.owner != static_cast<uid_t>(-1)) ASSERT_EQ(chown(path.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(tOfficePipeUsable(path, why), c.usable);
    EXPECT_NE(why.find(c.says), std::wstring::npos) << tToUTF8(why);
    close(fd);
    unlink(path.c_str());
  }
  // Not a socket at all.
  FILE* f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_FALSE(tOfficePipeUsable(path, why));
  EXPECT_NE(why.find(L"not a socket"), std::wstring::npos);
  unlink(path.c_str());

  // A pipe of another user's is not connected to, and the reason reaches
  // the user instead of the words on starting the office.
  if (getuid() == 0) {
    const int fd = MakeSocket(path, 0755);
    ASSERT_EQ(chown(path.c_str(), 4321, static_cast<gid_t>(-1)), 0);
    if (tOfficeRuntimeReady(why)) {
      EXPECT_EQ(tGetActiveWordApplication(pipe, why), nullptr);
      EXPECT_NE(why.find(L"belongs to another user"), std::wstring::npos) << tToUTF8(why);
    }
    close(fd);
    unlink(path.c_str());
  }
}

TEST(OfficePipe, TheUserIsToldHowToStartTheOffice) {
  EXPECT_EQ(tOfficePipeName(), L"nomyra");
  EXPECT_EQ(tOfficeAcceptString(L"nomyra"), L"pipe,name=nomyra;urp;StarOffice.ComponentContext");
  const std::wstring how = tOfficeHowToStart(L"nomyra");
  EXPECT_NE(how.find(L"soffice --accept=\"pipe,name=nomyra;urp;StarOffice.ComponentContext\""), std::wstring::npos)
      << tToUTF8(how);
  EXPECT_NE(how.find(L"ooSetupConnectionURL"), std::wstring::npos);
  // Without an office (or without the integration) every call says why.
  std::wstring why;
  const bool ready = tOfficeRuntimeReady(why);
  EXPECT_EQ(tGetActiveWordApplication(L"nomyra-pipetest-none-" + std::to_wstring(getpid()), why), nullptr);
  if (ready) EXPECT_NE(why.find(L"soffice --accept="), std::wstring::npos) << tToUTF8(why);
  else EXPECT_NE(why.find(L"LibreOffice"), std::wstring::npos) << tToUTF8(why);
  tcControlExcel excel(L"nomyra-pipetest-none-" + std::to_wstring(getpid()));
  EXPECT_FALSE(excel.Init());
  EXPECT_FALSE(excel.IsReady());
  EXPECT_NE(excel.GetProblem().find(L"LibreOffice"), std::wstring::npos);
}
