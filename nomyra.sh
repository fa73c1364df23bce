#!/usr/bin/env bash
# Installs what is needed, builds, and starts Nomyra. Arguments go to the program.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/install-deps"
"$here/scripts/build"
# Without arguments the shipped sample termbase opens.
if [ "$#" -eq 0 ]; then
  set -- "$here/Data/Nomyra/Projects/Samples/SampleTermbase.nomyra"
fi
exec "${NOMYRA_BUILD_DIR:-$here/build}/bin/nomyra" "$@"
