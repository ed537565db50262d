#!/usr/bin/env bash
# Builds the Debian package vintor_<version>_amd64.deb with CPack from a build tree (configured
# here when it is not yet), checks that it holds what it must and runs lintian on it: an error
# fails. Prints the package's path and size and lintian's findings.
# usage: tools/package.sh [BUILD_DIR]   (default build/ci, the tree tools/test.sh makes)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build/ci}")"
"$root/tools/deps.sh"
if [ ! -f "$build/CPackConfig.cmake" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
# Only what the package holds; a tree already built has nothing to do here.
cmake --build "$build" --target vintor vintor-cli manual packagefiles
rm -rf "$build/package"
(cd "$build" && umask 022 && cpack -G DEB >/dev/null)
debs=("$build"/package/vintor_*_amd64.deb)
deb="${debs[0]}"
[ -f "$deb" ] || { echo "package.sh: no package made" >&2; exit 1; }

# What the package must hold.
contents="$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\./#/#')"
missing=0
for path in /usr/bin/vintor /usr/bin/vintor-cli /usr/libexec/vintor/vintor-desktop \
  /usr/share/vintor/Kavero_manual.pdf /usr/share/applications/vintor.desktop \
  /usr/share/icons/hicolor/48x48/apps/vintor.png /usr/share/icons/hicolor/256x256/apps/vintor.png \
  /usr/share/doc/vintor/copyright /usr/share/doc/vintor/changelog.gz \
  /usr/share/man/man1/vintor.1.gz /usr/share/man/man1/vintor-cli.1.gz; do
  grep -qx "$path" <<<"$contents" || { echo "package.sh: $path missing" >&2; missing=1; }
done
depends="$(dpkg-deb -f "$deb" Depends)"
for dep in libc6 libqt6widgets6 libqt6charts6 libqt6sql6-sqlite qt6-qpa-plugins; do
  grep -q "$dep" <<<"$depends" || { echo "package.sh: no dependency on $dep" >&2; missing=1; }
done
[ "$missing" -eq 0 ] || exit 1

echo "$deb: $(stat -c %s "$deb") bytes"
echo "Depends: $depends"
# lintian's findings are shown; errors fail (warnings and notes do not).
lintian --display-info --fail-on error "$deb"
echo "lintian: no errors"
