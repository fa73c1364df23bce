#pragma once
// What the toolbars hold, decided without a window: the icon size rule, the
// tools of the main toolbar and of the preview formatting toolbar with their
// texts and images, which tools are enabled, and the sort-by choice items.
#include <cstdint>
#include <string>
#include <vector>

#include "common/CommandIds.h"
#include "frame/MenuPlan.h"

class tcAttribute;
class tcDocument;
struct tsCommand;

// ---- Icon size

struct tsToolbarIconSizing {
  int iconSize = 16;         // 16 or 32
  int largeIconFlag = 0;     // the program-wide large-icon flag
  int toolBitmapSize = 20;   // the icon size, at least 20
  std::wstring imageFolder;  // "Images/Toolbar/16/" or "Images/Toolbar/32/"
};

// From the container width, the window's content scale factor and the
// stored preference (16 or 32 force that size, 16 also clears the flag;
// anything else, 0 included, means automatic).
tsToolbarIconSizing tToolbarIconSizing(int containerWidth, double scaleFactor, long preference);

// ---- Tools

enum class teToolKind { Normal, Check, Separator, Control };

// How a tool's text is made: looked up in the catalog (the key may be an
// English text), passed through ProcessMenuString and stripped of mnemonics
// and accelerators; or only some of that.
enum class teToolText {
  Menu,       // translated, platform form, stripped
  Translate,  // translated and stripped
  AsFound,    // translated only
  Literal,    // used as written
};

// A tool of the preview formatting toolbar: the command it runs, which
// gives it its image, texts, shortcut and enabled rule (a preview command
// of the section windows); a separator, or the search box, whose texts are
// its own.
struct tsToolDesc {
  std::string command;  // "" for a separator and the search box
  teToolKind kind = teToolKind::Normal;
  // The search box's tooltip and descriptive text: catalogue keys.
  std::string tooltipKey;
  std::string labelKey;
};

// The main toolbar's tools in order (the sort-by choice, when there is one,
// comes before them): the names of the commands they run, "" for a
// separator. Each tool takes its image, texts, check state and enabled rule
// from its command's declaration (tsCommand::toolImage, ...).
const std::vector<std::string>& tMainToolbarCommands();
// The preview formatting toolbar's tools in order.
const std::vector<tsToolDesc>& tPreviewToolbarTools();

// The freedesktop icon-theme name that stands for a tool image (by its file
// name), used when the image folder has no such file; "" when none fits.
std::wstring tToolThemeIconName(const std::wstring& image);

// The tool text for display: a catalog lookup and the form the rule asks.
std::wstring tToolText(const std::wstring& keyOrText, teToolText rule);

// The tooltip and label of a main-toolbar tool, from its command: the
// command's label and its tool label, or, for a user without the rights
// the tool names (tsCommand::toolRights, of the teCommandRight bits held),
// the texts it shows then.
std::wstring tToolTooltip(const tsCommand& command, unsigned rights);
std::wstring tToolLabel(const tsCommand& command, unsigned rights);

// ---- Enabled states
// A main tool is on while its command may run (the command's rule: its
// needs, rights and enabled rule; frame/ui/Toolbar.cpp).

// Typing in the preview search box searches after this pause.
constexpr int kPreviewSearchDelayMs = 300;

// ---- Sort-by choice

// The distinct language texts of a TMX document's "tuv" elements ("lang",
// else "xml:lang"), in ascending order of their character codes.
std::vector<std::wstring> tTMXSortLanguages(const tcDocument* doc);

// The termbase's sort-by items: "-" first, then one per pair of the term
// special type whose element and attribute exist (the element's name, and
// " (friendly name)" when one is known), with the pair's attribute.
struct tsSortByItem {
  std::wstring text;
  tcAttribute* attribute = nullptr;  // null for "-"
};
std::vector<tsSortByItem> tTermbaseSortItems(tcDocument* doc);

// The attribute of the termbase item at that position of the term special
// type (the choice's selection - 1), or null when its pair no longer
// resolves. Logs "IndexBy: element::attribute" or the NOT FOUND line.
tcAttribute* tTermbaseSortAttribute(tcDocument* doc, int position);

// The item of the attribute (0, the "-" item, for none); -1 when no item
// has it.
int tSortItemForIndexBy(const std::vector<tsSortByItem>& items, const tcAttribute* indexBy);
