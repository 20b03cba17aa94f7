#!/usr/bin/env bash
# Builds the Debian package qentra-translator_<version>_amd64.deb in
# build-package/package/ and prints its path on the last line. The programs
# are built with Debian's usual compiler and linker flags (dpkg-buildflags,
# all hardening on); the package's library dependencies come from
# dpkg-shlibdeps.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# Only packaging needs these.
"$root/scripts/install-deps.sh" dpkg-dev file
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
build="$root/build-package"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DQENTRA_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j"$(nproc)" --target qentra-translator qentra-lang qentra-packaging-files
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=("$build"/package/qentra-translator_*_amd64.deb)
[ ${#deb[@]} -eq 1 ] && [ -f "${deb[0]}" ] || { echo "package.sh: no package was made" >&2; exit 1; }
echo "${deb[0]}"
