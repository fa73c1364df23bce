#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (GUI tests on a virtual
# display): each test program whole, as one process, the longest first.
# Extra arguments go to ctest and select single tests instead, each in a
# process of its own, e.g. ./test.sh -R Utf8
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/install-deps"
"$here/scripts/build"
build="${NOMYRA_BUILD_DIR:-$here/build}"
cd "$build"
jobs="${NOMYRA_JOBS:-$(nproc)}"
# -noreset: the server would reset whenever its last client leaves, refusing
# the test programs that connect meanwhile.
if [ "$#" -eq 0 ]; then
  set -- -L '^whole$'
else
  set -- -LE '^whole$' "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j "$jobs" "$@"
