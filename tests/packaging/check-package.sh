#!/usr/bin/env bash
# The installed program as a user gets it: the menu entry and the AppStream description validate,
# the Debian package is built from this build, lintian finds no errors in it, and the program
# unpacked from it answers --version and --help; the menu entry starts that program.
#
#     check-package.sh BUILD_FOLDER SOURCE_FOLDER
set -euo pipefail
build=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FEIL: $*" >&2; exit 1; }

desktop-file-validate "$source/packaging/no.kodeskrin.Kodeskrin.desktop"
appstreamcli validate --no-net "$source/packaging/no.kodeskrin.Kodeskrin.metainfo.xml"

(cd "$build" && cpack -G DEB -B "$scratch/dist" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack"; }
deb=$(ls "$scratch"/dist/kodeskrin_*_*.deb)
lintian --fail-on error "$deb"
dpkg-deb -f "$deb" Depends | grep -q 'libcurl4' || fail "the package does not depend on libcurl4"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "dpkg-shlibdeps found no Qt"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for file in usr/bin/kodeskrin_2 usr/bin/kodeskrin usr/share/applications/no.kodeskrin.Kodeskrin.desktop \
    usr/share/metainfo/no.kodeskrin.Kodeskrin.metainfo.xml usr/share/icons/hicolor/scalable/apps/no.kodeskrin.Kodeskrin.svg \
    usr/share/icons/hicolor/48x48/apps/no.kodeskrin.Kodeskrin.png usr/share/man/man1/kodeskrin.1.gz \
    usr/share/doc/kodeskrin/copyright usr/share/doc/kodeskrin/changelog.gz; do
    [ -e "$root/$file" ] || fail "$file is not in the package"
done

# The menu entry's command, run from the unpacked tree; without a display, as --version needs none.
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/no.kodeskrin.Kodeskrin.desktop")
command=${exec_line%% *}
version=$(env -u DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/$command" --version)
[ "$version" = "Kodeskrin 1.2" ] || fail "--version printed: $version"
help=$(env -u DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/kodeskrin_2" --help)
for switch in --debug -install -ip --user --help --version; do
    grep -q -- "^  $switch " <<<"$help" || fail "--help does not name $switch"
done
grep -q '^Bruk: kodeskrin_2 ' <<<"$help" || fail "--help has no usage line"
echo "Pakken er i orden: $(basename "$deb")"
