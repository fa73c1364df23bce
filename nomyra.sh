#!/usr/bin/env bash
# Installs what is needed, builds the program optimised (-O2, without tests
# and benchmarks, into build-release/), and starts Nomyra. Arguments go to
# the program.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/install-deps"
export NOMYRA_BUILD_DIR="${NOMYRA_BUILD_DIR:-$here/build-release}"
NOMYRA_CXX_FLAGS="${NOMYRA_CXX_FLAGS:--O2 -g0}" \
  "$here/scripts/build" -DNOMYRA_BUILD_TESTS=OFF -DNOMYRA_BUILD_BENCH=OFF
# Without arguments the shipped sample termbase opens.
if [ "$#" -eq 0 ]; then
  set -- "$here/Data/Nomyra/Projects/Samples/SampleTermbase.nomyra"
fi
exec "$NOMYRA_BUILD_DIR/bin/nomyra" "$@"
