#!/usr/bin/env bash
# Builds every fuzz target (tests/fuzz/<Name>Target.cpp) with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, then runs each one for
# FUZZ_SECONDS (600 by default) from its corpus and regression inputs.
# Installs Debian's clang and its libFuzzer runtime when they are missing.
# Every input that fails joins tests/fuzz/<name>/regressions/.
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_SECONDS=${FUZZ_SECONDS:-600}
FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-4096}
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
JOBS=${JOBS:-$(nproc)}

# The clang of this Debian release: the version that its unversioned clang package names.
clang_version() {
  apt-cache policy clang 2>/dev/null | awk '/Candidate:/ {print $2}' | sed -E 's/^[0-9]+://; s/^([0-9]+).*/\1/'
}

version=$(clang_version)
[[ -n "$version" && "$version" != "(none)" ]] || { echo "fuzz: no clang package known to apt" >&2; exit 1; }
CLANG=clang++-$version
if ! command -v "$CLANG" >/dev/null || ! dpkg-query -W -f='${Status}' "libclang-rt-$version-dev" 2>/dev/null | grep -q "install ok installed"; then
  echo "fuzz: installing clang-$version and libclang-rt-$version-dev"
  SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "clang-$version" "libclang-rt-$version-dev" >/dev/null
fi

SANITIZE="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
CXXFLAGS="-std=c++20 -O1 -g $SANITIZE -Iinclude -Itests/fuzz -I/usr/include/eigen3"
# The rest of the library (gates, circuits, programs), which the program
# target reaches, comes from the regular build's core library, uninstrumented;
# the instrumented compiler objects are linked before it and take precedence.
CORE_BUILD=${BUILD_DIR:-build}
cmake --build "$CORE_BUILD" --target vexil3_core -j "$JOBS" >/dev/null
LIBS="$CORE_BUILD/libvexil3_core.a -lfmt -lpthread"
mkdir -p "$BUILD/objects"

# The compiler sources once, instrumented for the fuzzer (all again when a
# header changed); then one binary per target.
newest_header=$(ls -t include/Compiler/*.h src/Compiler/*.h tests/fuzz/*.h | head -n 1)
objects=()
commands=()
for source in src/Compiler/*.cpp; do
  object="$BUILD/objects/$(basename "${source%.cpp}").o"
  objects+=("$object")
  if [[ ! -f "$object" || "$source" -nt "$object" || "$newest_header" -nt "$object" ]]; then
    commands+=("$CLANG $CXXFLAGS -fsanitize=fuzzer-no-link -c $source -o $object")
  fi
done
((${#commands[@]} == 0)) || printf '%s\n' "${commands[@]}" | xargs -P "$JOBS" -I{} sh -c '{}'

status=0
for target in tests/fuzz/*Target.cpp; do
  name=$(basename "$target" Target.cpp | tr '[:upper:]' '[:lower:]')
  binary="$BUILD/${name}_fuzzer"
  $CLANG $CXXFLAGS -fsanitize=fuzzer "$target" "${objects[@]}" $LIBS -o "$binary"
  # A target may cap its input length (tests/fuzz/<name>/max_len).
  max_len=$(cat "tests/fuzz/$name/max_len" 2>/dev/null || echo "$FUZZ_MAX_LEN")

  work="$BUILD/corpus/$name"
  artifacts="$BUILD/artifacts/$name"
  mkdir -p "$work" "$artifacts"
  echo "fuzz: $name for $FUZZ_SECONDS seconds"
  if ! "$binary" "$work" "tests/fuzz/$name/corpus" "tests/fuzz/$name/regressions" \
      -dict=tests/fuzz/tessarir.dict -max_total_time="$FUZZ_SECONDS" -max_len="$max_len" \
      -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/" \
      >"$BUILD/$name.log" 2>&1; then
    status=1
    tail -n 60 "$BUILD/$name.log"
  fi
  for found in "$artifacts"/*; do
    [[ -f "$found" ]] || continue
    mkdir -p "tests/fuzz/$name/regressions"
    cp "$found" "tests/fuzz/$name/regressions/$(basename "$found")"
    echo "fuzz: $name found $(basename "$found"); it joins tests/fuzz/$name/regressions/"
    status=1
  done
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$BUILD/$name.log" | sed "s/^/fuzz: $name /" || true
done
exit $status
