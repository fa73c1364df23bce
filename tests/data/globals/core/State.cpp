// The state of one file.
namespace {
int g_nNoReason = 0;
// The window this file keeps, one per process.
Window* g_pKept = nullptr;
bool g_bKeptToo = false;

std::mutex g_alsoNoReason;
}  // namespace
int tUse(int g_nParameter) { return g_nParameter; }
void Set() {
  g_nNoReason = 1;
}
