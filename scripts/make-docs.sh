#!/usr/bin/env bash
# Regenerates the pictures under docs/ from a Release build: the plots measured on the built plug-in
# (corvalis-plots) and the editor as the real window shows it under Xvfb, at scale 1 and at a host's
# content scale of 2, and the agreement panel (the window tests save these screenshots).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release
cmake --build --preset release --target corvalis-plots corvalis_x11_tests

build/tools/plots/corvalis-plots docs
build/tests/corvalis_x11_tests
cp build/test-artefacts/editor-window.png docs/editor.png
cp build/test-artefacts/editor-window-2x.png docs/editor-2x.png
cp build/test-artefacts/agreement-window.png docs/agreement.png
echo "docs/ regenerated"
