#!/usr/bin/env bash
# modelsnap against the Octave loops over the parts it replaces, on hand-like
# models of about 30, 300 and 3000 parts and points near their surface.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
octave-cli --no-history --no-gui --norc --quiet --eval \
  "addpath('$BUILD_DIR/mex'); addpath('$here'); addpath('$here/../tests/fixtures'); addpath('$here/../tests/oracles'); modelsnap_bench()"
