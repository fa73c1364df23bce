// This program's display runs no window manager (the daily program starts
// one): the windows of the tests that share the daily fixture are up once
// they are shown at their size.
#include <string>

namespace daily {
std::string g_noWindowManager = "test_frame_ui starts none";
}  // namespace daily
