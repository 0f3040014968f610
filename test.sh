#!/usr/bin/env bash
# Builds the workbench with address and undefined-behaviour sanitizers and runs every test
# headless (window tests on Qt's offscreen platform, end-to-end tests against the simulated
# board over pseudo-terminals). The optimised build, benchmarks included, is compiled too, so it
# cannot break unnoticed; the tests run on the sanitized one. Last, the Debian package of the
# "Installing" section is made from the optimised build and checked by lintian.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh build-test -DCMAKE_BUILD_TYPE=Debug -DKELPO_SANITIZE=ON -DKELPO_BENCH=OFF -DKELPO_WERROR=ON
scripts/setup.sh build-release -DCMAKE_BUILD_TYPE=Release -DKELPO_SANITIZE=OFF -DKELPO_TESTS=OFF -DKELPO_BENCH=ON \
    -DKELPO_WERROR=ON

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build-test
ctest --output-on-failure --parallel "$(nproc)" --timeout 300

cd ../build-release
rm -f kelpoterm_*.deb
cpack -G DEB >/dev/null
lintian --fail-on error,warning kelpoterm_*.deb
