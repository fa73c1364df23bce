#include "fendcore/base/TextWrap.h"

#include "fendcore/base/StrUtil.h"

std::vector<std::wstring> tWrapToRoom(const std::wstring& text, int room,
                                      const std::function<int(const std::wstring&)>& width) {
  std::vector<std::wstring> lines;
  for (const std::wstring& paragraph : tcStrTok::StrTokFast(text, L'\n')) {
    std::wstring line;
    for (std::wstring word : tcStrTok::StrTokFast(paragraph, L' ')) {
      if (word.empty()) continue;
      const std::wstring longer = line.empty() ? word : line + L" " + word;
      if (width(longer) <= room) {
        line = longer;
        continue;
      }
      if (!line.empty()) lines.push_back(line);
      line.clear();
      // A word wider than the room: as much of it as fits on each line, a
      // path broken after its last "/" that fits (a part of it longer than
      // the room where it must).
      while (width(word) > room && word.size() > 1) {
        size_t fits = 1;
        while (fits < word.size() && width(word.substr(0, fits + 1)) <= room) ++fits;
        const size_t slash = word.find_last_of(L'/', fits - 1);
        if (slash != std::wstring::npos && slash > 0) fits = slash + 1;
        lines.push_back(word.substr(0, fits));
        word.erase(0, fits);
      }
      line = word;
    }
    lines.push_back(line);
  }
  return lines;
}
