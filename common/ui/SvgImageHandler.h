#pragma once
// Reading SVG pictures into a wxImage. The simple HTML view (wxHtmlWindow)
// loads a page's pictures through wxImage's handlers, which read no SVG:
// the icon theme's stand-ins for missing pictures are often SVG only, and
// an <img> the view can't read makes the toolkit warn in a message box.
// The handler draws the picture at the size its root element gives (else
// its viewBox, else 16 by 16) with the toolkit's own SVG renderer.
#include <wx/image.h>

class tcSvgImageHandler : public wxImageHandler {
 public:
  tcSvgImageHandler();
  bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true, int index = -1) override;
  bool SaveFile(wxImage*, wxOutputStream&, bool) override { return false; }

 protected:
  bool DoCanRead(wxInputStream& stream) override;
};

// Adds the handler to wxImage's list once; start-up calls it after
// wxInitAllImageHandlers.
void tInstallSvgImageHandler();
