#include "common/ui/SvgImageHandler.h"

#include <wx/bmpbndl.h>
#include <wx/log.h>
#include <wx/stream.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A picture's longer side is drawn this long at most, so that a file naming
// a huge size does not take the memory of one.
const int kLargestSide = 2048;

// The number an attribute of the root element starts with ("16", "16px",
// "16.5"); 0 when it has none or it is a relative length.
double Attribute(const std::string& root, const char* name) {
  const std::string key = std::string(" ") + name + "=";
  size_t at = root.find(key);
  if (at == std::string::npos) return 0;
  at += key.size();
  if (at >= root.size() || (root[at] != '"' && root[at] != '\'')) return 0;
  const char* start = root.c_str() + at + 1;
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  if (end == start || *end == '%') return 0;
  return value;
}

// The viewBox's width and height (its third and fourth numbers).
bool ViewBox(const std::string& root, double& width, double& height) {
  size_t at = root.find(" viewBox=");
  if (at == std::string::npos) return false;
  at += 10;
  const char* p = root.c_str() + at;
  double numbers[4];
  for (double& n : numbers) {
    while (*p == ' ' || *p == ',') ++p;
    char* end = nullptr;
    n = std::strtod(p, &end);
    if (end == p) return false;
    p = end;
  }
  width = numbers[2];
  height = numbers[3];
  return width > 0 && height > 0;
}


wxSize DrawnSize(const std::string& text) {
  const size_t open = text.find("<svg");
  const size_t close = open == std::string::npos ? open : text.find('>', open);
  std::string root = open == std::string::npos ? std::string() : text.substr(open, close - open);
  for (char& c : root)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  double width = Attribute(root, "width"), height = Attribute(root, "height");
  double boxWidth = 0, boxHeight = 0;
  if (ViewBox(root, boxWidth, boxHeight)) {
    if (width <= 0 && height <= 0) {
      width = boxWidth;
      height = boxHeight;
    } else if (width <= 0) {
      width = height * boxWidth / boxHeight;
    } else if (height <= 0) {
      height = width * boxHeight / boxWidth;
    }
  }
  if (width <= 0) width = 16;
  if (height <= 0) height = width;
  const double scale = std::min(1.0, kLargestSide / std::max(width, height));
  return wxSize(std::max(1, static_cast<int>(width * scale + 0.5)), std::max(1, static_cast<int>(height * scale + 0.5)));
}

}  // namespace

tcSvgImageHandler::tcSvgImageHandler() {
  SetName(wxS("SVG file"));
  SetExtension(wxS("svg"));
  SetType(static_cast<wxBitmapType>(wxBITMAP_TYPE_MAX + 1));
  SetMimeType(wxS("image/svg+xml"));
}

bool tcSvgImageHandler::DoCanRead(wxInputStream& stream) {
  // The root element comes after an XML declaration, comments or a
  // doctype, all short in files that drawing programs and icon themes write.
  char head[1024];
  stream.Read(head, sizeof(head) - 1);
  const size_t read = stream.LastRead();
  head[read] = 0;
  for (size_t i = 0; i < read; ++i)
    if (head[i] == 0) return false;
  std::string text(head, read);
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  const size_t first = text.find_first_not_of(" \t\r\n");
  // Markup from its first character: a picture of another format (whose
  // own handler failed on it) is not read again as SVG.
  return first != std::string::npos && text[first] == '<' && text.find("<svg", first) != std::string::npos;
}

bool tcSvgImageHandler::LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int /*index*/) {
  std::vector<char> data;
  char buffer[8192];
  while (true) {
    stream.Read(buffer, sizeof(buffer));
    const size_t read = stream.LastRead();
    if (read == 0) break;
    data.insert(data.end(), buffer, buffer + read);
    if (data.size() > 16 * 1024 * 1024) return false;
  }
  data.push_back(0);
  const wxSize size = DrawnSize(std::string(data.data()));
  // The renderer parses the text in place.
  const wxBitmapBundle bundle = wxBitmapBundle::FromSVG(data.data(), size);
  if (!bundle.IsOk()) {
    if (verbose) wxLogDebug("SVG picture not drawn: its text does not parse");
    return false;
  }
  const wxBitmap bitmap = bundle.GetBitmap(size);
  if (!bitmap.IsOk()) return false;
  *image = bitmap.ConvertToImage();
  return image->IsOk();
}

void tInstallSvgImageHandler() {
  if (!wxImage::FindHandler(wxS("SVG file"))) wxImage::AddHandler(new tcSvgImageHandler);
}
