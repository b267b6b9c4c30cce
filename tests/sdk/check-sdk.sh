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
#     example under the emulator (wine), then the SDK's vq_run --load with its
#     vqPipeClient.exe: 20 clients of 4 sessions, each answered 0.
#
#   sh check-sdk.sh add-subdirectory SOURCES TOOLCHAIN WORK_DIR OBJDUMP IMPORTS
#     Configures tests/sdk/consumer/, which adds the repository by
#     add_subdirectory and checks that its own settings stay as they were,
#     builds its own vqPipeServer on vqServerKit::vqServerKit, checks the
#     image, and installs the consumer: the repository adds nothing to it.
#
# A server's image must be PE32, of the GUI subsystem, and import exactly the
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

check_image() {
  run image.log "the image of $1" cmake -DOBJDUMP="$objdump" -DIMAGE="$1" -DIMPORTS="$imports" -DSUBSYSTEM=2 \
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
    toolchain="$sdk/toolchain/mingw-i686.cmake"

    run example-configure.log "configure the SDK's example as an outside project" \
      cmake -S "$sdk/examples/server" -B "$work/example" --toolchain "$toolchain" -DCMAKE_PREFIX_PATH="$sdk" \
      -DCMAKE_BUILD_TYPE=Release
    run example-build.log "build the SDK's example" cmake --build "$work/example"
    check_image "$work/example/vqPipeServer.exe"

    run headers-configure.log "configure each header alone" \
      cmake -S "$sources/tests/sdk/headers" -B "$work/headers" --toolchain "$toolchain" -DCMAKE_PREFIX_PATH="$sdk"
    run headers-build.log "compile each header alone" cmake --build "$work/headers"

    # The page's line for building without CMake, run as it stands in the SDK's folder.
    line="$(sed -n 's/^    \(i686-w64-mingw32-g++-posix .*\)$/\1/p' "$sdk/docs/server-kit.md")"
    [ -n "$line" ] || fail "docs/server-kit.md shows no command line that begins with i686-w64-mingw32-g++-posix"
    run by-hand.log "the page's command line: $line" sh -c "cd \"$sdk\" && $line"
    check_image "$sdk/vqPipeServer.exe"

    # vqServerCheck beside the server checks the server of its own folder.
    cp "$sdk/bin/vqServerCheck.exe" "$work/example/"
    echo "==> vqServerCheck on the example"
    "$@" "$work/example/vqServerCheck.exe" || fail "vqServerCheck did not pass the SDK's example (exit code $?)"

    # The SDK's client beside the server starts it; vq_run runs the client beside it.
    cp "$sdk/bin/vqPipeClient.exe" "$sdk/bin/vq_run.exe" "$work/example/"
    echo "==> vq_run --load on the example"
    # Into a file: under Wine a server that a client starts holds the output it inherits.
    status=0
    "$@" "$work/example/vq_run.exe" --load --clients 20 --sessions 4 --session-prefix "SDKLOAD$$-" -- \
      /COMMAND:NO_OP >"$work/load.log" 2>&1 </dev/null || status=$?
    if [ "$status" -ne 0 ] || ! grep -q "^  20 calls: exit code 0 (0): " "$work/load.log"; then
      cat "$work/load.log" >&2
      fail "vq_run --load did not get 0 from the SDK's example for each of 20 clients (exit code $status)"
    fi
    tail -n 2 "$work/load.log"
    ;;
  add-subdirectory)
    toolchain="$3"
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
