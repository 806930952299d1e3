#!/usr/bin/env bash
# One iteration of the demo's fit of the hand model (modelsnap with all
# outputs, modeljacobian's normal equations) against forward differences of
# modelsnap and against Jacobians assembled or multiplied in Octave.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
octave-cli --no-history --no-gui --norc --quiet --eval \
  "addpath('$BUILD_DIR/mex'); addpath('$here'); addpath('$here/../demo'); fit_bench()"
