#!/usr/bin/env bash
# The installed program as a user gets it: the menu entry and the AppStream description validate,
# the Debian package is built from this build, lintian finds no errors in it, and the program
# unpacked from it answers --version and --help; the menu entry starts that program. The
# command-line program comes with it, with its manual page and its bash completion.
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
    usr/share/doc/kodeskrin/copyright usr/share/doc/kodeskrin/changelog.gz \
    usr/bin/kodeskrin-cli usr/share/man/man1/kodeskrin-cli.1.gz usr/share/bash-completion/completions/kodeskrin-cli; do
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

# The manual pages as man shows them: no warning from groff (man-db comes with lintian).
for page in kodeskrin kodeskrin-cli; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "the manual page $page.1 has warnings: $warnings"
done

# The command-line program, on a data folder of its own so that nothing of the user's is touched.
cli() { env -u DISPLAY -u QT_QPA_PLATFORM APPDATA="$scratch/appdata" "$root/usr/bin/kodeskrin-cli" "$@"; }
cli_version=$(cli --version | head -n 1)
[[ $cli_version == "kodeskrin-cli (Kodeskrin 1.2)"* ]] || fail "kodeskrin-cli --version printed: $cli_version"
cli_help=$(cli --help)
for command in vis liste ny endre slett reserver fonetisk styrke datamappe; do
    grep -q "^  $command\b" <<<"$cli_help" || fail "kodeskrin-cli --help does not name $command"
done

# The completion as bash-completion loads it: the function it registers for kodeskrin-cli
# completes the commands and switches the installed program lists.
completion=$root/usr/share/bash-completion/completions/kodeskrin-cli
complete_words() {
    PATH="$root/usr/bin:$PATH" APPDATA="$scratch/appdata" bash -c 'source "$1"; shift
        read -ra spec <<<"$(complete -p kodeskrin-cli)"
        COMP_WORDS=(kodeskrin-cli "$@"); COMP_CWORD=$#; "${spec[2]}"; echo "${COMPREPLY[*]}"' _ "$completion" "$@"
}
completed=$(complete_words s)
[ "$completed" = "slett styrke" ] || fail "the completion of \"kodeskrin-cli s\" gave: $completed"
completed=$(complete_words b)
[ "$completed" = "bytt-passfrase" ] || fail "the completion of \"kodeskrin-cli b\" gave: $completed"
completed=$(complete_words --vent 5 --n)
[ "$completed" = "--navn --ny-passfrase-fd" ] || fail "the completion of \"kodeskrin-cli --vent 5 --n\" gave: $completed"
completed=$(complete_words --passfrase-fd "")
[ -z "$completed" ] || fail "the value of --passfrase-fd was completed: $completed"
echo "Pakken er i orden: $(basename "$deb")"
