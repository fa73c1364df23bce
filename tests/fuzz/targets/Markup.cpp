// Fuzz target of the HTML tokenizer that reads pages and corpus files into
// text and links. The tokenizer is fed in pieces of any size: the input
// fed whole and fed in pieces of a few characters gives the same text,
// links, images and values.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "FuzzTarget.h"
#include "common/HtmlParser.h"
#include "fendcore/base/Text.h"

namespace {

// The text and the links the parsers gather from the characters fed in
// pieces of at most piece characters (0: whole).
std::wstring Gathered(const std::wstring& chars, size_t piece) {
  tcHTMLToTextParser text;
  tcLinkParser links;
  for (size_t at = 0; at < chars.size();) {
    const size_t n = piece ? std::min(piece, chars.size() - at) : chars.size();
    text.Parse(chars.data() + at, (unsigned)n);
    links.Parse(chars.data() + at, (unsigned)n);
    at += n;
  }
  text.Flush();
  links.Flush();
  std::wstring out;
  text.TakeText(out);
  out += L"\n--links";
  for (const std::wstring& l : links.m_asLinks) out += L"\n" + l;
  out += L"\n--images";
  for (const std::wstring& l : links.m_asImages) out += L"\n" + l;
  for (const auto& kv : links.m_Values) out += L"\n" + kv.first + L"=" + kv.second;
  return out;
}

}  // namespace

NOMYRA_FUZZ_TARGET(HtmlText) {
  const std::wstring chars = tFromUTF8(std::string(reinterpret_cast<const char*>(data), size));
  const std::wstring whole = Gathered(chars, 0);
  for (size_t piece : {1, 3, 7}) {
    const std::wstring pieces = Gathered(chars, piece);
    if (pieces == whole) continue;
    std::fprintf(stderr, "Fed in pieces of %zu the HTML reads otherwise:\nwhole:  %s\npieces: %s\n", piece,
                 tToUTF8(whole).c_str(), tToUTF8(pieces).c_str());
    abort();
  }
}
NOMYRA_FUZZ_SEEDS(HtmlText) {
  return {"<html><head><title>A &amp; B</title><meta name=\"Author\" content=\"x\"></head>"
          "<body><p>one&nbsp;two &#x263A; &#9731;</p><!-- a <b>comment</b> --><a href='/x?a=1&amp;b=2'>link</a>"
          "<img src=\"i.png\"><script>if (a < b) x();</script><style>p{}</style>tail</body></html>",
          "text &unknown; &#99999999; &#x; <", "<a href=x>a</a><A HREF=\"y\">b</A><a href=x>again</a>"};
}
