#!/usr/bin/env bash
# Takes away what scripts/install-desktop.sh put under $XDG_DATA_HOME (default
# ~/.local/share). The program folder and the shop's data are not touched.
set -euo pipefail
data=${XDG_DATA_HOME:-$HOME/.local/share}

# Run as root on somebody else's folder (sudo -E keeps the user's HOME), every file and
# cache written there would belong to root, and the user could no longer change or remove
# them: refused. The nearest existing folder on the way to $data tells whose it is.
refuse_foreign_root() {
  [ "$(id -u)" -eq 0 ] || return 0
  local probe=$1 owner
  while [ ! -e "$probe" ]; do probe=$(dirname "$probe"); done
  owner=$(stat -c %u "$probe")
  if [ "$owner" != 0 ]; then
    echo "Error: $probe belongs to $(id -nu "$owner" 2>/dev/null || echo "user $owner"), not to root:" \
      "run this script as that user, without sudo" >&2
    exit 1
  fi
}
refuse_foreign_root "$data"

rm -f "$data/mime/packages/tavolinex-ricami.xml" \
  "$data/applications/tavolinex.desktop" \
  "$data/thumbnailers/tavolinex.thumbnailer"
for size in 48 64 128 256; do
  rm -f "$data/icons/hicolor/${size}x${size}/apps/tavolinex.png"
done
if command -v update-mime-database >/dev/null && [ -d "$data/mime/packages" ]; then update-mime-database "$data/mime"; fi
if command -v update-desktop-database >/dev/null && [ -d "$data/applications" ]; then
  update-desktop-database "$data/applications"
fi
# Thumbnails made so far stay in the file manager's cache until it cleans it.
echo "TAVOLINEX is off the desktop."
