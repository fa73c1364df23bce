#pragma once
// The end of an import timed on its own: the default styles an import gives
// its style set, which learn from the imported document which element types
// hold text of their own. Shared by the TBX and TMX import benchmarks.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "BenchSupport.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/styles/Styles.h"

namespace bench {

// What an order says of one element type: its items as (kind, id, shown),
// sorted, so that two sets made in different steps compare item by item.
inline std::vector<std::tuple<int, int32_t, bool>> OrderItems(const tcStyles& set, int32_t element) {
  std::vector<std::tuple<int, int32_t, bool>> items;
  const tcElementOrderItems* o = set.GetOrder().GetOrderElement(element);
  for (int k = 0; o && k < o->GetNumOrderItems(); ++k) {
    const tcOrderItem* item = o->GetOrderItem(k);
    int32_t id = 0;
    if (item->GetType() == ORDER_ELEMENT) id = static_cast<const tcOrderElement*>(item)->GetElementID();
    if (item->GetType() == ORDER_ATTRIBUTE) id = static_cast<const tcOrderAttribute*>(item)->GetAttributeID();
    items.emplace_back(item->GetType(), id, item->IsVisible());
  }
  std::sort(items.begin(), items.end());
  return items;
}

// The first element type whose order differs between the two sets, empty
// when every one is the same.
inline std::wstring FirstOrderDifference(const tcDTD& dtd, const tcStyles& a, const tcStyles& b) {
  for (int i = 0; i < dtd.GetNumElements(); ++i) {
    const int32_t id = (int32_t)dtd.GetElement(i)->GetID();
    if (OrderItems(a, id) != OrderItems(b, id)) return dtd.GetElement(i)->GetName();
  }
  return {};
}

// Each round imports the file (import(), the reference; the document it
// made is its style set's first) and then gives a fresh style set what the
// import's end gives its own (styles(document, set)), timed alone; the set
// must come out as the import's did, element type by element type, or the
// round is an error. Counters: import_s, styles_s, styles_x_import (median
// of the rounds' ratios, _min, _max), import_peak_MiB (the import's peak,
// its own end included), styles_added_MiB (the fresh set's peak above what
// the process held once the import was done), styles_over_import_peak_MiB
// (how far that comes above the import's peak: more than zero where the
// end's walk alone raises it). The styles alone are what a profiler told
// by NOMYRA_BENCH_PERF_CTL samples (bench::Profiled).
inline void DefaultStylesBesideImport(benchmark::State& state, const std::function<std::unique_ptr<tcDocument>()>& import,
                                      const std::function<void(tcDocument&, tcStyles&)>& styles, bool sameAsImport = true) {
  std::vector<double> imports, ends, ratio;
  double importPeak = 0, stylesAdded = 0, over = 0;
  static std::wstring why;
  static std::string whyUtf8;
  for (auto _ : state) {
    tcPeakMemory mem;
    mem.Start();
    std::unique_ptr<tcDocument> doc;
    const double i = Seconds([&] { doc = import(); });
    const double peak = (double)mem.PeakBytes();
    if (!doc || doc->GetNumStyleSets() == 0) {
      state.SkipWithError("the import failed");
      break;
    }
    tcStyles fresh(doc->GetStyleSet(0)->GetName());
    tcPeakMemory endMem;
    endMem.Start();
    const double e = Profiled([&] { styles(*doc, fresh); });
    const double endPeak = (double)endMem.PeakBytes();
    why = sameAsImport ? FirstOrderDifference(*doc->GetDTD(), *doc->GetStyleSet(0), fresh) : std::wstring();
    if (!why.empty()) {
      whyUtf8 = "the styles made after the import differ from the import's for <" + std::string(why.begin(), why.end()) + ">";
      state.SkipWithError(whyUtf8.c_str());
      break;
    }
    imports.push_back(i);
    ends.push_back(e);
    ratio.push_back(e / i);
    importPeak = std::max(importPeak, peak);
    stylesAdded = std::max(stylesAdded, (double)endMem.AddedBytes());
    over = std::max(over, endPeak - peak);
    doc.reset();
  }
  const double mib = 1048576.0;
  state.counters["import_s"] = Median(imports);
  state.counters["styles_s"] = Median(ends);
  state.counters["styles_x_import"] = Median(ratio);
  state.counters["styles_x_import_min"] = ratio.empty() ? 0 : *std::min_element(ratio.begin(), ratio.end());
  state.counters["styles_x_import_max"] = ratio.empty() ? 0 : *std::max_element(ratio.begin(), ratio.end());
  state.counters["import_peak_MiB"] = importPeak / mib;
  state.counters["styles_added_MiB"] = stylesAdded / mib;
  state.counters["styles_over_import_peak_MiB"] = over / mib;
}

}  // namespace bench
