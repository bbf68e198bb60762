#!/usr/bin/env bash
# Builds the upload validator's libFuzzer target with clang in build/fuzz and runs it for a bounded
# time (FUZZ_SECONDS, default 60). Extra arguments go to the fuzzer; findings land in build/fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
build=build/fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DECHO_WERROR=OFF -DECHO_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" --target fuzz_upload_validator -j "${FUZZ_JOBS:-4}"
mkdir -p "$build/corpus" "$build/findings"
# A small seed: a real upload, so the fuzzer starts from the accepted shape.
printf '%s' '{"nick":"Ann","flag":"goFlag","mapname":"Level1","mapid":"Level1","type":"success","time":0,"len":1,"distance":5,"version":"0.1.0","ghost":"{\"nick\":\"Ann\",\"mapname\":\"Level1\",\"mapid\":\"Level1\",\"flag\":\"goFlag\",\"time\":0,\"len\":1,\"distance\":5,\"type\":\"success\",\"moves\":[{\"x\":1,\"y\":2,\"z\":3,\"ry\":0,\"rw\":1000}]}"}' \
    > "$build/corpus/seed_upload.json"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
    "$build/tests/server/fuzz_upload_validator" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -artifact_prefix="$build/findings/" "$@" "$build/corpus"
