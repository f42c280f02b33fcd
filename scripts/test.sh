#!/bin/sh
# Installs what is missing, builds the program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-tests/, and runs the whole suite.
set -eu
cd "$(dirname "$0")/.."

sh scripts/deps.sh
echo "Building the program and its tests into build-tests/ (a minute or two the first time)."
cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEL_SANITIZE=ON >/dev/null
cmake --build build-tests
echo "Running the tests."
ctest --test-dir build-tests --output-on-failure -j "$(nproc)"
