#pragma once
// The pictures that pages and dialogs show live under a data folder's
// "Images/". A picture this installation lacks is replaced by the desktop
// icon theme's icon of the same meaning, so no page shows a broken image.
#include <string>

// The file to show for a picture of the data folder (relative: a path such
// as "Images/Menu/Help.png"): the folder's own file when it exists, else the
// icon theme's file for the picture's meaning, else "" (show none).
std::wstring tDataImageFile(const std::wstring& dataFolder, const std::wstring& relative);

// The icon theme's file for a freedesktop icon name (a colour picture of
// 48 or 32 pixels, else the scalable symbolic one); "" when the theme lacks
// it or isn't installed. The theme folder can be set for tests.
std::wstring tThemeIconFile(const std::wstring& iconName);
void tSetIconThemeFolder(const std::wstring& folder);
