#!/usr/bin/env bash
# Builds the Debian package soruk_VERSION_ARCH.deb in the top directory, with
# Debian's own tools: the game alone in the games layout, hardened as Debian
# builds its packages, Depends computed by dpkg-shlibdeps from the binary and
# the window module, Recommends from the video module (FFmpeg: only captures need it)
# and the X fonts that SDL's error box is drawn in. Maintainer: "$DEBFULLNAME <$DEBEMAIL>" when both are set.
set -euo pipefail
cd "$(dirname "$0")/.."
umask 022
scripts/deps.sh package

build=build/package
# dpkg-shlibdeps wants the tree where a Debian source package would have it.
root=$build/debian/soruk
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake --preset package -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build --preset package

version=$("$build/soruk" --version | awk '{print $2}')
changelog_version=$(sed -n '1s/^soruk (\([^)]*\)).*/\1/p' dist/debian/changelog)
if [ "$version" != "$changelog_version" ]; then
  echo "package.sh: the game is $version but dist/debian/changelog starts with $changelog_version" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
maintainer="The SORUK developers <soruk@example.org>"
if [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then maintainer="$DEBFULLNAME <$DEBEMAIL>"; fi

rm -rf "$build/debian"
DESTDIR=$root cmake --install "$build" --strip >/dev/null
# Debian strips notes and comments too, and keeps a module's symbols needed for linking.
strip --remove-section=.comment --remove-section=.note "$root/usr/games/soruk"
for module in soruk-sdl.so soruk-capture.so; do
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/lib/games/soruk/$module"
  chmod 0644 "$root/usr/lib/games/soruk/$module"
done
gzip -9n "$root/usr/share/man/man6/soruk.6"
doc=$root/usr/share/doc/soruk
install -d "$doc"
install -m 0644 dist/debian/copyright "$doc/copyright"
gzip -9nc dist/debian/changelog >"$doc/changelog.gz"

install -d "$root/DEBIAN"
printf 'Source: soruk\n\nPackage: soruk\nArchitecture: any\n' >"$build/debian/control"
shlibs=$(cd "$build" && dpkg-shlibdeps -O debian/soruk/usr/games/soruk debian/soruk/usr/lib/games/soruk/soruk-sdl.so \
  -dRecommends debian/soruk/usr/lib/games/soruk/soruk-capture.so)
depends=$(sed -n 's/^shlibs:Depends=//p' <<<"$shlibs")
recommends=$(sed -n 's/^shlibs:Recommends=//p' <<<"$shlibs")
recommends="${recommends:+$recommends, }xfonts-base"
[ -n "$depends" ] || { echo "package.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/md5sums"
{
  echo "Package: soruk"
  echo "Version: $version"
  echo "Architecture: $arch"
  echo "Maintainer: $maintainer"
  echo "Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)"
  echo "Depends: $depends"
  [ -z "$recommends" ] || echo "Recommends: $recommends"
  echo "Section: games"
  echo "Priority: optional"
  echo "Description: $(cat dist/debian/description)"
} >"$root/DEBIAN/control"
chmod 0644 "$root/DEBIAN/control"

deb=soruk_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "Wrote $deb ($(du -k "$deb" | cut -f1) KiB): Depends: $depends${recommends:+; Recommends: $recommends}"
