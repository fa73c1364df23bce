#pragma once
// The script methods the declaration files (lua/decl) name as changing what
// a shared termbase stores, each as one call on a part of the storage
// tests' fixture document (storage/LoadFixture.h) its class names, with an
// argument of each kind it takes; and what a session holds of its
// document, to tell whether a call changed it. The tables that call them
// for users of given rights, on a database (tests/lua/SharedStoreRightsTest)
// and in a client of the document server (tests/app/privileges), share
// them: a method declared later, or of a class no part stands for here,
// fails each until it is placed or judged.
#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/Privileges.h"
#include "fendcore/base/Text.h"
#include "fendcore/collate/SortMethod.h"
#include "fendcore/docstyles/DTDAndStyles.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "fendcore/styles/Styles.h"
#include "storage/ODBCUsers.h"
#include "support/TestSupport.h"

namespace declaredchanges {

// What a session holds of its document beside the entries that a call of
// a script may change: whether its structure is marked changed, every
// style set's name, styles and output order, its plug-in blocks, and every
// property's value.
inline std::wstring DescsText(const std::vector<tcAttributeDesc>& descs) {
  std::wstring out;
  for (const tcAttributeDesc& d : descs) out += L" " + std::to_wstring(d.element_id) + L":" + std::to_wstring(d.attr_id);
  return out + L"\n";
}

inline std::wstring StructureStylesAndProperties(const tcDocument& doc) {
  std::wstring out = L"structure changed " + std::to_wstring(doc.m_cStructureChanged) + L"\n";
  // The special types and the sections' special fields, stored with the
  // structure.
  for (int i = 0; i < doc.GetDTD()->GetNumSpecials(); ++i) {
    const tcSpecialType* special = doc.GetDTD()->GetSpecial(i);
    out += L"special " + std::to_wstring(special->eID) + DescsText(special->aDesc);
  }
  for (int i = 0; i < doc.GetNumSections(); ++i) {
    const tcLanguage* section = doc.GetSection(i);
    out += L"section" + DescsText(section->m_aTEFields) + DescsText({section->m_FreqDesc}) +
           DescsText(section->m_aSenseDesc) + DescsText(section->m_aDisplayTermDesc) + DescsText(section->m_aNotesDesc);
  }
  for (int i = 0; i < doc.GetNumStyleSets(); ++i) {
    const tcStyles* set = doc.GetStyleSet(i);
    out += L"set " + set->GetName() + L"\n";
    for (int k = 0; k < set->GetNumStyles(); ++k) out += set->GetStyle(k)->GetStyleAsCSVString() + L"\n";
    const tcOrder& order = set->GetOrder();
    for (int e = 0; e < order.GetNumElements(); ++e) {
      const tcElementOrderItems* items = order.GetOrderElementByIndex(e);
      out += L"order " + std::to_wstring(items->GetElementID()) + L":";
      for (int k = 0; k < items->GetNumOrderItems(); ++k)
        out += std::to_wstring(items->GetOrderItem(k)->GetType()) + (items->GetOrderItem(k)->IsVisible() ? L"+" : L"-");
      out += L"\n";
    }
  }
  for (int i = 0; i < doc.GetNumBlocks(); ++i)
    out += L"block " + doc.GetBlock(i)->name + L" " + std::to_wstring(doc.GetBlock(i)->GetSize()) + L"\n";
  const tcProperties* props = doc.GetProperties();
  for (uint32_t i = 0; props && i < props->GetNumProperties(); ++i) {
    const tcVar v = props->GetPropertyVar(i);
    out += v.GetPath() + L"/" + v.GetName() + L"=" + props->GetPropertyValue(i) + L"\n";
  }
  return out;
}

struct tsDeclaredChange {
  std::string where;  // file: class or function group
  std::string call;   // the script's call
  bool structure;     // refused for the right to edit the structure alone
};

// The document's parts a call is made on, by class (every entry loaded).
inline const char kParts[] =
    "local doc = g_pDoc local dtd = doc:GetDTD() local el = dtd:GetElementByID(5) local attr = el:GetAttribute(0)"
    " local list = dtd:GetAttrList(0) local labels = list:GetLabelSet(0) local te"
    " for _, k in ipairs({SPECIAL_TE, SPECIAL_FREQ, SPECIAL_SENSE, SPECIAL_NOTES, SPECIAL_REFTARGET,"
    " SPECIAL_REFDISPLAY, SPECIAL_TERM_LANGUAGE, SPECIAL_TERM_TERM, SPECIAL_LEX_LEMMASIGN, SPECIAL_OUTPUTLEMMASIGN})"
    " do te = te or doc:FindSpecial(k, false) end"
    " local set = doc:GetCurrentStyles() local st = set:GetStyle(0) local order = set:GetOrder()"
    " local items = order:GetOrderElement(dtd:GetElementByID(4)) local item = items:GetOrderItem(0)"
    " local entry = E(100) local node = entry:GetChild(0)"
    " local txt = tolua.cast(node:GetChild(0), 'tcText') local cdata = tolua.cast(E(101):GetChild(0):GetChild(1), 'tcCDATA')"
    " local err = tolua.cast(E(102):GetChild(0):GetChild(0), 'tcErrorNode') local refs = tolua.cast(entry:GetChild(2), 'tcReferences')"
    " local P = {tcDocument = doc, tcDTD = dtd, tcElement = el, tcAttribute = attr, tcAttrList = list, tcLabelSet = labels,"
    " tcSpecialType = te, tcStyles = set, tcStyle = st, tcBorder = st:TableBorder(), tcOrder = order,"
    " tcElementOrderItems = items, tcOrderItem = item, tcProperties = doc:GetProperties(), tcDictionary = doc:GetDictionary(),"
    " tcLanguage = doc:GetSection(0), tcEntry = entry, tcNode = node, tcText = txt, tcCDATA = cdata, tcErrorNode = err,"
    " tcReferences = refs, tcCloneContext = tcCloneContext(), tcSortMethod = doc:GetSortMethod(0),"
    " tcRefType = dtd:GetCrossRefTypeByIndex(0), tcRefLabelSet = dtd:GetRefLabelSet(0), tcChildRelation = tcChildRelation(),"
    " vector_tcEntry__ = vector_tcEntry__(), vector_wxString_ = vector_wxString_(), vector_tcField_ = vector_tcField_(),"
    " vector_tcAttribute__ = vector_tcAttribute__(), wxDateTime = doc:GetTimestamp(), tcIO = tApp():GetCurrentIO(),"
    " vector_tcFieldsList_ = vector_tcFieldsList_(), vector_tcReferences__ = vector_tcReferences__(),"
    " vector_tcAttributeDesc_ = vector_tcAttributeDesc_(), tGUID = g_pIORegistry:GetIOType(0), tcFilter = tcFilter('[Text:bank]'),"
    " tcSort = doc:GetSortMethod(0):GetSort()}\n";

// Rows whose arguments are their own (custom), by where they are declared.
inline const std::map<std::string, const char*> kOwnCalls = {
    {"document.decl: tcDocument:SetBlock", "P.tcDocument:SetBlock(g_pIORegistry:GetIOType(0), 7, 'bobs', nil, 0)"},
    {"document.decl: tcDocument:SetBlockLoad", "P.tcDocument:SetBlockLoad(g_pIORegistry:GetIOType(0), 7, 'bobs', nil, 0)"},
};

// Rows not called, each with the reason.
inline const std::map<std::string, const char*> kNotCalled = {
    {"fieldlists.decl: fields:tRequestModify", "the request itself (its overload with a flag is called); a script "
                                               "makes no change status of its own to hand the other"},
    {"node.decl: tcNode:CompareNode", "compares two nodes, changes nothing (a script makes no compare context)"},
    {"node.decl: tcNode:CompareTree", "compares two trees, changes nothing"},
    {"nodetext.decl: tcText:CompareNode", "compares two nodes, changes nothing"},
    {"nodetext.decl: tcCDATA:CompareNode", "compares two nodes, changes nothing"},
    {"nodetext.decl: tcErrorNode:CompareNode", "compares two nodes, changes nothing"},
    {"nodes.decl: nodes:tRemoveDesc", "changes a list the script holds"},
    {"sorting.decl: tcSort:ReadCfgBlock", "a stream takes native code to make; it takes the structure right "
                                          "(structure=0) as InitializeSort does"},
    {"sorting.decl: tcSort:SaveCfgBlock", "writes the sort's configuration to a stream the script holds"},
    {"sorting.decl: tcSortMethod:SetSort", "the fixture's sort method has no sort to hand another; it takes the "
                                           "structure right as the method's other setters do (structure=0)"},
};

// Classes no stored part of which a script can reach: its methods change
// only what the script made.
inline const std::map<std::string, const char*> kUnreached = {
    {"tcEntity", "the structure hands out no entity of its own (AddEntity and DeleteEntity take the right)"},
    {"CCorpus", "no call hands a script a document's corpus (its AddText and removals take the structure right: "
                "ScriptAppFunctions.CorpusTextsChangeWithTheRightToEditTheStructure)"},
};

// The groups of functions that work on a document's parts.
inline const std::set<std::string> kPartFunctions = {"fields", "nodes", "structure", "styles"};

inline std::vector<tsDeclaredChange> DeclaredChanges(std::vector<std::string>& unplaced) {
  const std::set<std::string> parts = {"tcDocument", "tcDTD", "tcElement", "tcAttribute", "tcAttrList", "tcLabelSet",
                                       "tcSpecialType", "tcStyles", "tcStyle", "tcBorder", "tcOrder",
                                       "tcElementOrderItems", "tcOrderItem", "tcProperties", "tcDictionary",
                                       "tcLanguage", "tcEntry", "tcNode", "tcText", "tcCDATA", "tcErrorNode",
                                       "tcReferences", "tcCloneContext", "tcSortMethod", "tcRefType",
                                       "tcRefLabelSet", "tcChildRelation", "vector_tcEntry__", "vector_wxString_",
                                       "vector_tcField_", "vector_tcAttribute__", "wxDateTime", "tcIO",
                                       "vector_tcFieldsList_", "vector_tcReferences__", "vector_tcAttributeDesc_",
                                       "tGUID", "tcFilter", "tcSort"};
  const std::regex flagged(R"(\b(structure=|modify|field=|fieldat=|child=))");
  const std::regex asks(R"(\btl(Require|Request)[A-Za-z]*(Right|ModifyOf)\b)");
  std::vector<std::string> files;
  for (const auto& f : std::filesystem::directory_iterator(NOMYRA_SOURCE_DIR "/lua/decl"))
    if (f.path().extension() == ".decl") files.push_back(f.path().string());
  std::sort(files.begin(), files.end());
  std::vector<tsDeclaredChange> out;
  for (const std::string& file : files) {
    std::istringstream decl(testsupport::ReadFile(file));
    std::string group;
    bool functions = false;
    for (std::string line; std::getline(decl, line);) {
      if (line.rfind("class ", 0) == 0 || line.rfind("functions ", 0) == 0) {
        functions = line.rfind("functions ", 0) == 0;
        group = line.substr(line.find(' ') + 1);
        continue;
      }
      if (line.empty() || !std::isalpha(static_cast<unsigned char>(line[0])) || line.rfind("field ", 0) == 0) continue;
      std::vector<std::string> cols;
      for (size_t at = 0;;) {
        const size_t bar = line.find('|', at);
        std::string c = line.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        c.erase(0, c.find_first_not_of(' '));
        c.erase(c.find_last_not_of(' ') + 1);
        cols.push_back(c);
        if (bar == std::string::npos) break;
        at = bar + 1;
      }
      // Flagged with a right, or a call that asks for one itself, or any
      // other that is no reader (by its name, or const) of a part's class
      // or of the functions on the document's parts.
      if (cols.size() < 4) continue;
      const std::string flags = cols.size() > 4 ? cols[4] : std::string();
      const std::string name = cols[0].substr(0, cols[0].find(' '));
      bool reads = cols[0].find(" const") != std::string::npos || name == "ctor";
      for (const char* prefix : {"Get", "Find", "Is", "Has", "Check", "Cmp", "tFind", "tGet", "tIs", "tHas"})
        reads = reads || name.rfind(prefix, 0) == 0;
      // (The IO's other methods are judged one by one, by
      // SharedStoreRightsOfTheIO.EveryScriptMethodOfTheIOIsJudged.)
      // (A filter is the script's own, made by it: only an argument here.)
      const bool onParts = functions ? kPartFunctions.count(group) != 0
                                     : parts.count(group) != 0 && group != "tcIO" && group != "tcFilter";
      if (!std::regex_search(flags, flagged) && !std::regex_search(cols[3], asks) && (reads || !onParts)) continue;
      const std::string where = file.substr(file.rfind('/') + 1) + ": " + group + ":" + name;
      if (!functions && (!parts.count(group) || group == "tcFilter")) {
        if (!kUnreached.count(group)) unplaced.push_back(where + " (no part of class " + group + ")");
        continue;
      }
      if (kNotCalled.count(where)) continue;
      const bool structure = flags.find("structure=") != std::string::npos ||
                             cols[3].find("tlRequireStructureRight") != std::string::npos ||
                             cols[3].find("tlRequirePropertyRight") != std::string::npos;
      if (kOwnCalls.count(where)) {
        out.push_back({where, kOwnCalls.at(where), structure});
        continue;
      }
      // An argument of each kind the row takes; optional ones left out.
      std::string args;
      bool placed = true;
      std::istringstream kinds(cols[1]);
      for (std::string k; std::getline(kinds, k, ',');) {
        k.erase(0, k.find_first_not_of(' '));
        k.erase(k.find_last_not_of(' ') + 1);
        if (k.empty() || k.find('=') != std::string::npos) continue;
        for (const char* drop : {"const ", "ref "})
          if (k.rfind(drop, 0) == 0) k.erase(0, std::strlen(drop));
        if (k.rfind("const ", 0) == 0) k.erase(0, 6);
        std::string v;
        if (k == "integer" || k == "unsigned" || k == "integer64" || k == "real" || k == "real32")
          v = "0";
        else if (k == "boolean")
          v = "true";
        else if (k == "text" || k == "bytes")
          v = "'bobs'";
        else if (k == "userdata")
          v = "doc";
        else if (parts.count(k))
          v = "P." + k;
        else {
          unplaced.push_back(where + " (an argument of kind " + k + ")");
          placed = false;
          break;
        }
        args += (args.empty() ? "" : ", ") + v;
      }
      if (!placed) continue;
      out.push_back({where, functions ? name + "(" + args + ")" : "P." + group + ":" + name + "(" + args + ")", structure});
    }
  }
  return out;
}

// What a session holds of its document that a save may store: the
// structure and styles as the structure file writes them, the style sets,
// blocks and properties, the tree, the sort methods and the users' rights.
// (The first three, with the sort methods' names: StructureText.)
inline std::wstring StructureText(tcDocument& doc) {
  wxMemoryOutputStream out;
  Save_DTDAndStyles(out, &doc);
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  std::wstring text(bytes.begin(), bytes.end());
  text += StructureStylesAndProperties(doc);
  for (int i = 0; i < doc.GetNumSortMethods(); ++i) text += L"sort " + doc.GetSortMethod(i)->GetName() + L"\n";
  return text;
}

inline std::wstring DocumentText(tcDocument& doc) {
  std::wstring text = StructureText(doc);
  if (doc.GetDocumentRoot()) text += doc.GetDocumentRoot()->GenerateXML();
  for (int i = 0; i < doc.GetUserManager()->GetNumUsers(); ++i)
    text += L"user " + tPrivilegesToText(&doc, doc.GetUserManager()->GetUser(i)) + L"\n";
  return text;
}

// The lines of one text not in the other ("-" before, "+" after).
inline std::wstring LinesChanged(const std::wstring& before, const std::wstring& after) {
  auto lines = [](const std::wstring& t) {
    std::multiset<std::wstring> out;
    std::wistringstream in(t);
    for (std::wstring l; std::getline(in, l);) out.insert(l);
    return out;
  };
  const std::multiset<std::wstring> a = lines(before), b = lines(after);
  std::wstring out;
  for (const std::wstring& l : a)
    if (!b.count(l)) out += L"\n- " + l;
  for (const std::wstring& l : b)
    if (!a.count(l)) out += L"\n+ " + l;
  return out;
}

// The declared changes there are calls for; one without fails the test.
inline std::vector<tsDeclaredChange> CalledChanges() {
  std::vector<std::string> unplaced;
  std::vector<tsDeclaredChange> changes = DeclaredChanges(unplaced);
  for (const std::string& u : unplaced) ADD_FAILURE() << u << ": a declared change with no call here";
  return changes;
}

}  // namespace declaredchanges
