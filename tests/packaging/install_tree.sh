#!/usr/bin/env bash
# Installs the build into a fresh folder and checks what a desktop install needs there: the
# files in their places, the programs answering --version, a manual page for each, and a
# desktop entry and AppStream metadata that the freedesktop and AppStream tools accept.
#   install_tree.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
for tool in desktop-file-validate appstreamcli help2man; do
    if ! command -v $tool >/dev/null; then
        echo "$tool is not installed (scripts/setup.sh installs it)"
        exit 77
    fi
done
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cmake --install "$build" --prefix "$root" >/dev/null

id=org.kelpoterm.kelpoterm
failed=0
fail() {
    echo "$*"
    failed=1
}
for f in bin/kelpoterm bin/kpsend bin/kpboard share/kelpoterm/KPwordTypes.txt \
         share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$id.svg share/icons/hicolor/48x48/apps/$id.png \
         share/doc/kelpoterm/copyright share/doc/kelpoterm/changelog.gz; do
    [ -f "$root/$f" ] || fail "not installed: $f"
done
for program in kelpoterm kpsend kpboard; do
    said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/$program" --version 2>&1) ||
        fail "$program --version failed: $said"
    [ "$said" = "$program $version" ] || fail "$program --version said: $said"
    page=$root/share/man/man1/$program.1.gz
    if [ -f "$page" ]; then
        text=$(zcat "$page")
        grep -q "^$program \\\\- ." <<<"$text" && grep -q '^\.SH OPTIONS' <<<"$text" &&
            grep -qF '\-\-version' <<<"$text" || fail "$program.1 lacks its name line or its options"
    else
        fail "not installed: share/man/man1/$program.1.gz"
    fi
done
desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop entry refused"
appstreamcli validate --no-net --pedantic "$root/share/metainfo/$id.metainfo.xml" >/dev/null ||
    fail "metadata refused: $(appstreamcli validate --no-net --pedantic "$root/share/metainfo/$id.metainfo.xml")"
exit $failed
