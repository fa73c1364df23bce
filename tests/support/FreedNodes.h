#pragma once
// The node store overwrites the blocks freed in a scope (a test's): a node
// read after it was freed reads none of its fields, so that the test fails
// as it does in the sanitizer's build.
#include "fendcore/model/NodeCompact.h"

struct tsOverwriteFreedNodes {
  tsOverwriteFreedNodes() : was(tNodeStoreOverwritesFreedBlocks()) { tNodeStoreOverwriteFreedBlocks(true); }
  ~tsOverwriteFreedNodes() { tNodeStoreOverwriteFreedBlocks(was); }
  tsOverwriteFreedNodes(const tsOverwriteFreedNodes&) = delete;
  tsOverwriteFreedNodes& operator=(const tsOverwriteFreedNodes&) = delete;
  bool was;
};
