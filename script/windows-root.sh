#!/usr/bin/env bash
# The steps script/windows runs inside its Debian 13 root, one per call:
#
#   windows-root.sh packages NAME...   installs them (with Debian's sources)
#   windows-root.sh key                what the kept Qt build depends on
#   windows-root.sh qt                 cross-builds Qt Base and GoogleTest
#   windows-root.sh program TESTS BENCH   the program, its installer and zip
#   windows-root.sh test               the suite and the installer under Wine
#   windows-root.sh bench [--smoke]    the window's benchmark under Wine
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
cd /root/pk4v_vorquat

# Qt Base for Windows: only what the program and its tests use.
# tabletevent is off because Debian's repacked source has no wintab.h;
# direct2d stays on, as the windows platform's DirectWrite font database
# needs it. Qt's own unity build (-unity-build) compiles its sources in
# batches, one compiler run for each: the same code, in far less time, and
# this build is the longest step of a first run.
qt_prefix=/opt/qt6-windows
qt_options=(
  -release -shared -prefix "$qt_prefix" -unity-build
  -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32-
  -qt-host-path /usr
  -nomake examples -nomake tests -nomake benchmarks
  -no-opengl -no-dbus -no-icu -no-libjpeg
  -qt-zlib -qt-pcre -qt-libpng -qt-freetype -qt-harfbuzz
  -no-feature-network -no-feature-sql -no-feature-xml -no-feature-printsupport
  -no-feature-concurrent -no-feature-vulkan -no-feature-tabletevent
  -- -G Ninja -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DCMAKE_TOOLCHAIN_FILE=/root/pk4v_vorquat/cmake/mingw-w64-x86_64.cmake
)
# The Qt modules and plugins the package carries (cmake/windows-release.cmake),
# by their names in Qt's bill of materials; one of the two style plugins.
qt_shipped=(Core Gui Widgets QWindowsIntegrationPlugin)
qt_styles=(QModernWindowsStylePlugin QWindowsVistaStylePlugin)

qt_upstream() { local v=${1#*:}; echo "${v%%[+-]*}"; }
qt_version() { dpkg-query -W -f '${source:Version}' qt6-base-dev-tools; }

# The compiler's runtime DLLs' folders, for Wine to find them.
runtime_path() {
  local runtime
  runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
  echo "$runtime;$(dirname "$(realpath "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")"
}

step_packages() {
  # Debian's own Qt source comes from the deb-src lines of the same archive.
  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >/etc/apt/sources.list.d/src.list
  apt-get update -q
  apt-get install -y -q --no-install-recommends "$@"
}

step_key() {
  # What the kept build depends on, one line each.
  dpkg-query -W -f '${source:Package} ${source:Version}\n' qt6-base-dev-tools \
    gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev googletest
  printf '%s\n' "${qt_options[@]}"
  cat cmake/mingw-w64-x86_64.cmake
}

step_qt() {
  mkdir -p /root/qt && cd /root/qt
  apt-get source -q --download-only "qt6-base=$(qt_version)"
  # Unpacked with Debian's own patches applied, as its package builds it.
  dpkg-source -x qt6-base_*.dsc src >/dev/null
  mkdir build && cd build
  ../src/configure "${qt_options[@]}"
  cmake --build . --parallel "$(nproc)"
  cmake --install .
  # The licence texts the installer carries.
  mkdir -p "$qt_prefix/licenses"
  cp ../src/LICENSES/LGPL-3.0-only.txt ../src/LICENSES/GPL-3.0-only.txt "$qt_prefix/licenses/"
  # GoogleTest for the flow's tests, from Debian's source package of it.
  cmake -S /usr/src/googletest -B /root/gtest -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=/root/pk4v_vorquat/cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_INSTALL_PREFIX="$qt_prefix" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF
  cmake --build /root/gtest --parallel "$(nproc)"
  cmake --install /root/gtest
  tar -C / -cf /root/qt6-windows.tar "${qt_prefix#/}"
}

# The licences of what the package carries besides the program, and where
# their exact source comes from, as the LGPL asks. What Qt's DLLs carry of
# others' code is what Qt's build recorded in its bill of materials; the
# licence texts are the ones in Qt's own source.
write_notices() {
  local dir=$1 qt gcc gcc_build mingw sbom style modules=("${qt_shipped[@]}")
  qt=$(qt_version)
  gcc=$(dpkg-query -W -f '${source:Version}' gcc-mingw-w64-x86-64-posix-runtime)
  gcc_build=$(dpkg-query -W -f '${Version}' gcc-mingw-w64-x86-64-posix-runtime)
  mingw=$(dpkg-query -W -f '${source:Version}' mingw-w64-x86-64-dev)
  sbom=$(echo "$qt_prefix"/sbom/qtbase-*.spdx)
  [ -f "$sbom" ] || { echo "windows: Qt's build left no bill of materials in $qt_prefix/sbom" >&2; return 1; }
  for style in "${qt_styles[@]}"; do
    if grep -qx "PackageName: $style" "$sbom"; then modules+=("$style"); break; fi
  done
  rm -rf "$dir" /root/qt-source
  mkdir -p "$dir/Qt" "$dir/gcc-runtime" "$dir/winpthreads" /root/qt-source
  (cd /root/qt-source && apt-get source -q --download-only "qt6-base=$qt" >/dev/null)
  python3 cmake/windows-notices.py "$sbom" "$(echo /root/qt-source/qt6-base_*.orig.tar.*)" "$dir/Qt" "${modules[@]}"
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$dir/gcc-runtime/copyright.txt"
  cp /usr/share/common-licenses/GPL-3 "$dir/gcc-runtime/GPL-3.txt"
  cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$dir/winpthreads/copyright.txt"
  # The toolchain file Qt was configured with, which the options below name.
  sed 's/$/\r/' cmake/mingw-w64-x86_64.cmake >"$dir/mingw-w64-x86_64.cmake"
  {
    echo "pk4v_vorquat for Windows is cross-built on Debian 13 (trixie) with"
    echo "Debian's own packages. Beside the program (LICENSE.txt) it carries:"
    echo
    echo "Qt Base $(qt_upstream "$qt"): Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll,"
    echo "  platforms\\qwindows.dll and the style plugin in styles\\."
    echo "  Licence: GNU LGPL version 3 (Qt\\LGPL-3.0-only.txt, which builds on"
    echo "  Qt\\GPL-3.0-only.txt). You may replace these DLLs with your own build."
    echo "  Qt's DLLs carry code of others too, each under its own licence:"
    echo "  Qt\\components.txt lists them (PCRE2, zlib, FreeType, HarfBuzz,"
    echo "  libpng and more) with their copyrights; their licence texts are in Qt\\."
    echo "  Source: Debian's source package qt6-base, version $qt, with Debian's"
    echo "  patches, configured with:"
    echo "${qt_options[*]}" | fold -s -w 70 | sed 's/^/    /'
    echo "  where the toolchain file is mingw-w64-x86_64.cmake, beside this file."
    echo
    echo "The GCC runtime of GCC ${gcc_build%%-*} (Debian build $gcc_build):"
    echo "  libstdc++-6.dll, libgcc_s_seh-1.dll."
    echo "  Licence: GNU GPL version 3 with the GCC Runtime Library Exception"
    echo "  (gcc-runtime\\GPL-3.txt; the exception's text is in"
    echo "  gcc-runtime\\copyright.txt, Debian's copyright file of the compiler)."
    echo "  Source: Debian's source package gcc-mingw-w64, version $gcc."
    echo
    echo "winpthreads, of mingw-w64: libwinpthread-1.dll."
    echo "  Licence: MIT and BSD-style terms (winpthreads\\copyright.txt, Debian's"
    echo "  copyright file of mingw-w64; see its winpthreads sections)."
    echo "  Source: Debian's source package mingw-w64, version $mingw."
    echo
    echo "Each source package is what \`apt-get source NAME=VERSION\` fetches on"
    echo "Debian 13; Debian's snapshot archive keeps every version of them."
  } | sed 's/$/\r/' >"$dir/SOURCES.txt"
}

step_program() {
  # With the tests or without them: a release build needs no QtTest.
  # The window's benchmark is built beside the tests, or for itself. Our
  # own build, so warnings are errors, as in script/test.
  local testing=$1 bench=${2:-OFF} notices=/root/windows-notices
  write_notices "$notices"
  cmake -S . -B build/windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORQUAT_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_PREFIX_PATH="$qt_prefix" -DBUILD_TESTING="$testing" -DVORQUAT_BENCH="$bench" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/tests/windows/wine.sh" \
    -DVORQUAT_WINDOWS_NOTICES="$notices"
  cmake --build build/windows --parallel "$(nproc)"
  (cd build/windows && cpack -G NSIS && cpack -G ZIP)
}

# The suite under Wine, in a prefix whose windows open in a virtual desktop,
# with Qt's and the compiler's DLLs found where they are; then the installer
# in fresh prefixes of its own.
step_test() {
  export WINEPREFIX=/root/wine-tests WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=
  tests/windows/prefix.sh "$WINEPREFIX" desktop
  WINEPATH="$qt_prefix/bin;$(runtime_path)" tests/window/on_desktop.sh env -u QT_QPA_PLATFORM \
    bash script/windows-root.sh suite
  local installer
  installer=$(echo build/windows/pk4v_vorquat-*-win64.exe)
  tests/window/on_desktop.sh env -u QT_QPA_PLATFORM \
    tests/windows/installer_test.sh "$installer" build/windows/installed.png
  tests/window/on_desktop.sh env -u QT_QPA_PLATFORM tests/windows/upgrade_test.sh "$installer"
}

# On the desktop step_test made: Wine's server, services and virtual desktop
# started here, away from ctest's pipes (started by a test, they would hold
# its output open after it has ended).
step_suite() {
  wineserver --persistent
  wine cmd /c exit >/dev/null 2>&1
  wine explorer /desktop=Default,1280x1024 >/dev/null 2>&1 &
  timeout 60 xdotool search --sync --name 'Wine desktop' >/dev/null
  local status=0
  ctest --test-dir build/windows --output-on-failure --parallel "$(nproc)" || status=$?
  wineserver --kill || true
  return "$status"
}

# The window's benchmark under Wine (script/bench --wine), its Qt and
# compiler DLLs found where they are; "--smoke" for a brief run.
step_bench() {
  WINEPATH="$qt_prefix/bin;$(runtime_path)" script/bench --wine build/windows/bin/window_bench.exe "$@"
}

step=${1:-}
shift || true
case "$step" in
  packages | key | qt | program | test | suite | bench) "step_$step" "$@" ;;
  *) echo "windows-root.sh: no step '$step'" >&2; exit 2 ;;
esac
