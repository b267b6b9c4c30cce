#!/bin/sh
# The server kit as another team builds against it, in two ways:
#
#   sh check-sdk.sh unpacked SOURCES BUILD_DIR WORK_DIR OBJDUMP IMPORTS EMULATOR...
#     Makes the SDK's ZIP from the build (scripts/package-sdk.sh) and unpacks it
#     into an empty folder. There, with nothing but what it holds (its
#     toolchain file and CMake package), it builds the example server as an
#     outside CMake project, each header alone (tests/sdk/headers/), and the
#     example once more by the contract page's command line without CMake;
#     checks both servers' images; and runs the SDK's vqServerCheck.exe on the
#     example under the emulator (wine), and on a server that defines the
#     names the kit's libraries use inside (tests/sdk/clash/), built at -O0
#     and -O2.
#
#     The SDK's architecture (i686 or x86_64) is the one its name says: a
#     project of the other one is refused, saying which SDK to take. Then the
#     kit's sources in it (source/) build the example once more with MinGW's
#     GCC and with clang, each for the SDK's architecture and with -Wall
#     -Wextra -Wpedantic -Werror, and vqServerCheck passes it; the sources
#     hold none of the constructs that only GCC and clang take.
#
#   sh check-sdk.sh add-subdirectory SOURCES TOOLCHAIN WORK_DIR OBJDUMP IMPORTS
#     Configures tests/sdk/consumer/, which adds the repository by
#     add_subdirectory and checks that its own settings stay as they were,
#     builds its own vqPipeServer on vqServerKit::vqServerKit, checks the
#     image, and installs the consumer: the repository adds nothing to it.
#
# A server's image must be PE32 (PE32+ for x86_64), of the GUI subsystem, and import exactly the
# DLLs in IMPORTS (comma-separated): a DLL of the compiler's run-time among
# them means that it was not linked statically.
set -eu
mode="$1"
sources="$2"
work="$4"
objdump="$5"
imports="$(echo "$6" | tr , ';')"

fail() {
  echo "check-sdk ($mode): FAILED: $*" >&2
  exit 1
}

# run LOG WHAT COMMAND...: runs the command with its output in WORK/LOG, which
# is shown when it fails.
run() {
  log="$work/$1"
  what="$2"
  shift 2
  echo "==> $what"
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    fail "$what"
  fi
}

bits=32
check_image() {
  run image.log "the image of $1" cmake -DOBJDUMP="$objdump" -DIMAGE="$1" -DIMPORTS="$imports" -DSUBSYSTEM=2 -DBITS=$bits \
    -P "$sources/cmake/CheckProgramImage.cmake"
  tail -n 1 "$work/image.log"
}

rm -rf "$work"
mkdir -p "$work"

case "$mode" in
  unpacked)
    build_dir="$3"
    shift 6
    run package-sdk.log "the SDK's ZIP from $build_dir" sh "$sources/scripts/package-sdk.sh" "$build_dir" "$work/zip"
    zip="$(ls "$work"/zip/*.zip)"
    mkdir "$work/unpacked"
    (cd "$work/unpacked" && unzip -q "$zip")
    sdk="$(ls -d "$work"/unpacked/*)"
    (cd "$sdk" && sha256sum -c --quiet SHA256SUMS) || fail "the unpacked SDK's SHA256SUMS do not check"
    case "$(basename "$sdk")" in
      *-mingw-x86_64) processor=x86_64 other=i686 bits=64 ;;
      *-mingw-i686) processor=i686 other=x86_64 bits=32 ;;
      *) fail "$(basename "$sdk") names no architecture (-mingw-i686 or -mingw-x86_64)" ;;
    esac
    triple="$processor-w64-mingw32"
    toolchain="$sdk/toolchain/mingw-$processor.cmake"
    [ -f "$toolchain" ] || fail "the SDK for $processor holds no toolchain/mingw-$processor.cmake"

    run example-configure.log "configure the SDK's example as an outside project" \
      cmake -S "$sdk/examples/server" -B "$work/example" --toolchain "$toolchain" -DCMAKE_PREFIX_PATH="$sdk" \
      -DCMAKE_BUILD_TYPE=Release
    run example-build.log "build the SDK's example" cmake --build "$work/example"
    check_image "$work/example/vqPipeServer.exe"

    # A project of the other architecture: refused, with the SDK to take.
    echo "==> configure the SDK's example for $other: refused"
    if cmake -S "$sdk/examples/server" -B "$work/example-$other" --toolchain "$sources/cmake/mingw-$other.cmake" \
      -DCMAKE_PREFIX_PATH="$sdk" >"$work/other-configure.log" 2>&1; then
      fail "the SDK for $processor accepted a project for $other"
    fi
    grep -q "mingw-$other.zip" "$work/other-configure.log" ||
      { cat "$work/other-configure.log" >&2; fail "the refusal of a project for $other does not name its SDK"; }

    # Debian's default $triple-g++ is of the win32 thread model: the
    # package refuses it when the project is configured, saying what to use.
    # The -posix compiler named instead of the toolchain file builds the example.
    for model in win32 posix; do
      printf '%s\n' "set(CMAKE_SYSTEM_NAME Windows)" "set(CMAKE_SYSTEM_PROCESSOR $processor)" \
        "set(CMAKE_CXX_COMPILER $triple-g++-$model)" >"$work/$model-thread-model.cmake"
    done
    echo "==> configure the SDK's example with the win32 thread model's compiler: refused"
    if cmake -S "$sdk/examples/server" -B "$work/example-win32" --toolchain "$work/win32-thread-model.cmake" \
      -DCMAKE_PREFIX_PATH="$sdk" >"$work/win32-configure.log" 2>&1; then
      fail "the package accepted $triple-g++-win32, which cannot link the kit"
    fi
    grep -q "POSIX thread model" "$work/win32-configure.log" &&
      grep -q "toolchain/mingw-$processor.cmake" "$work/win32-configure.log" ||
      { cat "$work/win32-configure.log" >&2; fail "the refusal of the win32 thread model does not say what to use"; }
    run example-posix-configure.log "configure the SDK's example with $triple-g++-posix named alone" \
      cmake -S "$sdk/examples/server" -B "$work/example-posix" --toolchain "$work/posix-thread-model.cmake" \
      -DCMAKE_PREFIX_PATH="$sdk"
    run example-posix-build.log "build the SDK's example with $triple-g++-posix" \
      cmake --build "$work/example-posix"
    check_image "$work/example-posix/vqPipeServer.exe"

    run headers-configure.log "configure each header alone" \
      cmake -S "$sources/tests/sdk/headers" -B "$work/headers" --toolchain "$toolchain" -DCMAKE_PREFIX_PATH="$sdk"
    run headers-build.log "compile each header alone" cmake --build "$work/headers"

    # The page's line for building without CMake, run as it stands in the
    # SDK's folder, with the compiler of the SDK's architecture.
    line="$(sed -n 's/^    \(i686-w64-mingw32-g++-posix .*\)$/\1/p' "$sdk/docs/server-kit.md" |
      sed "s/^i686-w64-mingw32-/$triple-/")"
    [ -n "$line" ] || fail "docs/server-kit.md shows no command line that begins with i686-w64-mingw32-g++-posix"
    run by-hand.log "the page's command line: $line" sh -c "cd \"$sdk\" && $line"
    check_image "$sdk/vqPipeServer.exe"

    # The README's build, run as it stands in the SDK's folder, builds outside it.
    (cd "$sdk" && sed -n 's/^    \(cmake .*\)$/\1/p' README.md) >"$work/readme-commands.sh"
    [ "$(wc -l <"$work/readme-commands.sh")" -ge 2 ] || fail "the SDK's README shows no cmake lines"
    mkdir "$work/home"
    run readme.log "the README's build of the example" \
      env HOME="$work/home" sh -c "cd \"$sdk\" && . \"$work/readme-commands.sh\""
    [ -f "$work/home/example-server-build/vqPipeServer.exe" ] || fail "the README's build made no vqPipeServer.exe"
    rm -f "$sdk/vqPipeServer.exe"
    (cd "$sdk" && sha256sum -c --quiet SHA256SUMS) || fail "building as the README says changed the SDK's own files"

    # A linker error names the SDK's libraries, not this repository's sources.
    if (cd "$sdk" && "$triple-g++-posix" -std=c++17 -Iinclude -municode -mwindows -static \
      -o "$work/incomplete.exe" examples/server/example_server_win32.cpp -Llib -lvq_server_kit_win32 \
      -lvq_server_kit -lvq_protocol -lvq_core -lvq_support) >"$work/link-error.log" 2>&1; then
      fail "a server linked without vq_platform_win32 linked"
    fi
    grep -q "undefined reference" "$work/link-error.log" || fail "no undefined reference in $work/link-error.log"
    if grep -n -e "/vqPipeTools/" -e "$sources" "$work/link-error.log" >&2; then
      fail "the linker's errors name the repository's source files"
    fi

    # The SDK's contract page says that the kit is in the SDK.
    if grep -n "part of this package" "$sdk/docs/server-contract.md" >&2; then
      fail "the SDK's docs/server-contract.md says that the kit is not in it"
    fi
    grep -q "This SDK holds the server kit" "$sdk/docs/server-contract.md" ||
      fail "the SDK's docs/server-contract.md does not say that the SDK holds the kit"

    # vqServerCheck beside the server checks the server of its own folder.
    cp "$sdk/bin/vqServerCheck.exe" "$work/example/"
    echo "==> vqServerCheck on the example"
    "$@" "$work/example/vqServerCheck.exe" || fail "vqServerCheck did not pass the SDK's example (exit code $?)"

    # A server that defines the names the kit's libraries use inside builds,
    # runs its own code for them and passes the check, at -O0 and at -O2.
    for optimization in -O0 -O2; do
      clash="$work/clash$optimization"
      run clash-configure.log "configure a server with clashing names ($optimization)" \
        cmake -S "$sources/tests/sdk/clash" -B "$clash" --toolchain "$toolchain" -DCMAKE_PREFIX_PATH="$sdk" \
        -DOPTIMIZATION="$optimization"
      run clash-build.log "build the server with clashing names ($optimization)" cmake --build "$clash"
      cp "$sdk/bin/vqServerCheck.exe" "$clash/"
      echo "==> vqServerCheck on the server with clashing names ($optimization)"
      "$@" "$clash/vqServerCheck.exe" >"$work/clash-check.log" 2>&1 ||
        { cat "$work/clash-check.log" >&2; fail "the server with clashing names ($optimization) did not pass"; }
    done

    # The kit's sources hold nothing that only GCC and clang take: no
    # attributes, builtins, GCC pragmas, statement expressions or typeof, and
    # no header of MinGW's POSIX layer. (Variable-length arrays: -Wpedantic,
    # below, refuses them.)
    [ -f "$sdk/source/CMakeLists.txt" ] || fail "the SDK holds no source/CMakeLists.txt"
    if grep -rnE -e '__attribute__|__builtin_|__typeof__|\btypeof\b|__extension__|\(\{[^}]*;' \
      -e '#[[:space:]]*pragma[[:space:]]+GCC|#[[:space:]]*include[[:space:]]*<(pthread|unistd|cxxabi|x86intrin|dirent|sys/)' \
      "$sdk/source" >&2; then
      fail "the kit's sources hold a construct that only GCC and clang take (above)"
    fi
    # The sources form, built by MinGW's GCC and by clang for the SDK's
    # architecture, warning-free, and checked as the prebuilt form's server.
    for compiler in gcc clang; do
      case "$compiler" in
        gcc) compiler_toolchain="$sources/cmake/mingw-$processor.cmake" ;;
        clang) compiler_toolchain="$sources/cmake/clang-mingw-$processor.cmake" ;;
      esac
      from_source="$work/example-source-$compiler"
      # The warnings through CXXFLAGS, which CMake adds to the toolchain's
      # own flags (a CMAKE_CXX_FLAGS given would replace clang's header folders).
      run source-configure.log "configure the SDK's example on the kit's sources ($compiler, $processor)" \
        env CXXFLAGS="-Wall -Wextra -Wpedantic -Werror" \
        cmake -S "$sdk/examples/server" -B "$from_source" --toolchain "$compiler_toolchain" -DCMAKE_PREFIX_PATH="$sdk" \
        -DvqServerKit_FROM_SOURCE=ON -DCMAKE_BUILD_TYPE=Release
      grep -q -- "-Wpedantic -Werror" "$from_source/CMakeCache.txt" || fail "the warnings did not reach the build"
      run source-build.log "build the SDK's example on the kit's sources ($compiler, $processor)" \
        cmake --build "$from_source" -j4
      grep -q "vqServerKit-source" "$work/source-build.log" || fail "the example's build compiled none of the kit's sources"
      check_image "$from_source/vqPipeServer.exe"
      cp "$sdk/bin/vqServerCheck.exe" "$from_source/"
      echo "==> vqServerCheck on the example on the kit's sources ($compiler)"
      "$@" "$from_source/vqServerCheck.exe" >"$work/source-check.log" 2>&1 ||
        { cat "$work/source-check.log" >&2; fail "the example on the kit's sources ($compiler) did not pass"; }
    done
    ;;
  add-subdirectory)
    toolchain="$3"
    case "$toolchain" in *x86_64*) bits=64 ;; esac
    run consumer-configure.log "configure a consumer that adds the repository by add_subdirectory" \
      cmake -S "$sources/tests/sdk/consumer" -B "$work/build" --toolchain "$toolchain" -DVQ_REPOSITORY="$sources"
    grep "add_subdirectory left" "$work/consumer-configure.log"
    run consumer-build.log "build the consumer's own vqPipeServer" \
      cmake --build "$work/build" --target vqPipeServer -j4
    check_image "$work/build/consumer-bin/vqPipeServer.exe"
    run consumer-install.log "install the consumer" cmake --install "$work/build" --prefix "$work/prefix"
    if [ -e "$work/prefix" ]; then
      fail "installing the consumer installed the repository's files: $(cd "$work/prefix" && find . -type f | head)"
    fi
    ;;
  *)
    fail "unknown mode (unpacked or add-subdirectory)"
    ;;
esac
echo "check-sdk ($mode): passed"
