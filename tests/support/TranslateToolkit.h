#pragma once
// translate-toolkit's reading of a TBX, TMX or XLIFF file, the way another
// tool reads what Nomyra writes: one JSON line per translation unit (id,
// source, target, notes), sorted (tests/data/interop/ttk_units.py). Tests
// that compare files unit by unit through it skip without it
// (NOMYRA_SKIP_WITHOUT("translate-toolkit")).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

inline bool HaveTranslateToolkit() {
  return std::system("/usr/bin/python3 -c 'import translate.storage.tmx' >/dev/null 2>&1") == 0;
}

// What a shell command prints on its standard output.
inline std::string CommandOutput(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// kind: "tbx", "tmx" or "xliff". What the script printed (its error output
// too, so that a file it cannot read shows why).
inline std::string TranslateToolkitUnits(const char* kind, const std::string& path) {
  return CommandOutput("/usr/bin/python3 '" NOMYRA_TESTDATA_DIR "/interop/ttk_units.py' " + std::string(kind) + " '" +
                       path + "' 2>&1");
}

// The lines of such a reading: one per unit.
inline std::vector<std::string> TranslateToolkitUnitLines(const char* kind, const std::string& path) {
  std::vector<std::string> lines;
  const std::string all = TranslateToolkitUnits(kind, path);
  size_t at = 0;
  while (at < all.size()) {
    const size_t end = all.find('\n', at);
    lines.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

}  // namespace testsupport
