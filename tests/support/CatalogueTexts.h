#pragma once
// Whether the texts declared commands show the user come from the
// catalogue (Data/Nomyra/Languages/English.lang): a label key and its help
// key ("2") are in it, a label or help looked up is a key of it, a tool's
// label and tooltips are keys of it; a label or help given as a text of its
// own is a fault, and so is a command without a label (a refusal, the
// stress tester and the scripts' lists name it to the user). A label made
// each time (MakeLabel) is the maker's.
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/CommandRegistry.h"
#include "fendcore/base/Text.h"

namespace testsupport {

// The keys of the shipped catalogue (empty: it could not be read).
inline std::set<std::string> CatalogueKeys() {
  std::set<std::string> keys;
  std::ifstream catalogue(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang");
  for (std::string line; std::getline(catalogue, line);)
    if (const size_t tab = line.find('\t'); tab != std::string::npos && tab > 0) keys.insert(line.substr(0, tab));
  return keys;
}

// One line for each text of the commands that bypasses the catalogue:
// "<command>: <what>".
inline std::vector<std::string> CommandTextsOutsideTheCatalogue(const std::vector<const tsCommand*>& commands,
                                                                const std::set<std::string>& keys) {
  const auto key = [&keys](const std::wstring& text) { return keys.count(tToUTF8(text)) == 1; };
  std::vector<std::string> faults;
  const auto fault = [&faults](const tsCommand& c, const std::string& what) { faults.push_back(c.name + ": " + what); };
  for (const tsCommand* c : commands) {
    if (c->makeLabel) continue;
    if (!c->labelKey.empty()) {
      if (!keys.count(c->labelKey)) fault(*c, "label key " + c->labelKey);
      if (c->help.empty() && !keys.count(c->labelKey + "2")) fault(*c, "help key " + c->labelKey + "2");
    } else if (!c->label.empty() && !c->lookUp) {
      fault(*c, "a label of its own, not the catalogue's: \"" + tToUTF8(c->label) + "\"");
    } else if (c->label.empty()) {
      fault(*c, "no label");
    } else if (!key(c->label)) {
      fault(*c, "label looked up is no key: \"" + tToUTF8(c->label) + "\"");
    }
    // A blank help is none (a row whose status line says nothing).
    if (c->help.find_first_not_of(L' ') != std::wstring::npos) {
      if (!c->lookUp)
        fault(*c, "a help of its own: \"" + tToUTF8(c->help) + "\"");
      else if (!key(c->help))
        fault(*c, "help looked up is no key: \"" + tToUTF8(c->help) + "\"");
    }
    for (const std::wstring& tool : {c->toolLabel, c->toolTipWithout, c->toolLabelWithout})
      if (!tool.empty() && !key(tool)) fault(*c, "tool text is no key: \"" + tToUTF8(tool) + "\"");
  }
  return faults;
}

inline std::string Lines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += "  " + l + "\n";
  return all;
}

}  // namespace testsupport
