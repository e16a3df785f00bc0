#!/usr/bin/env bash
# Installs what is missing, makes a Release build in build-package/ and the Debian packages
# from it with CPack: quvarin (the program) and quvarin-demo (the demo service). Prints their paths.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUVARIN_GUI=ON -DQUVARIN_TESTS=OFF \
    -DQUVARIN_BENCH=OFF -DQUVARIN_SANITIZE=OFF >/dev/null
cmake --build build-package -j "$(nproc)"
rm -f build-package/*.deb
(cd build-package && cpack -G DEB >/dev/null)
ls "$PWD"/build-package/*.deb
