#pragma once
// Reading JSON that comes from outside the program (requests to the
// servers, their replies, answers of AI servers) into a property tree,
// within limits checked while it is read, before anything large is built:
// the size of the text, the nesting depth, the number of values and the
// length of one string. Reading never recurses, so no nesting exhausts the
// stack.
//
// Objects become keyed children (in their order, repeated keys kept),
// arrays children with empty keys, scalars the node's text: strings as
// they are, numbers as written, "true", "false" and "null".
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

struct tsJSONLimits {
  size_t maxBytes = 16u << 20;       // the whole text
  unsigned maxDepth = 64;            // nested objects and arrays
  size_t maxValues = 200000;         // every value, members and elements included
  size_t maxStringBytes = 16u << 20; // one string or key
};

enum class teJSONRead {
  Ok,
  Malformed,
  TooLarge,     // the text, or one string in it
  TooDeep,
  TooManyValues,
};

// The tree is left empty unless the result is Ok.
teJSONRead tReadJSONTree(const std::string& utf8, boost::property_tree::wptree& tree,
                         const tsJSONLimits& limits = tsJSONLimits());

// The same reading, within the same limits, without a tree: sink is
// called with every scalar in document order, the keys of the containers
// it lies in (from the top container's member down; "" for an array's
// element), its own key ("" in an array or at the top) and its text (UTF-8,
// as tReadJSONTree would keep it). A sink returning false stops the
// reading (Malformed). For large replies of which only some values matter.
typedef std::function<bool(const std::vector<std::string>& path, const std::string& key, std::string&& value)>
    tJSONScalarSink;
teJSONRead tReadJSONScalars(const std::string& utf8, const tsJSONLimits& limits, const tJSONScalarSink& sink);

// A short English text for a result ("" for Ok), e.g. "JSON nested too deeply".
const wchar_t* tJSONReadProblem(teJSONRead result);
