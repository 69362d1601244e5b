#!/usr/bin/env bash
# Takes away what scripts/install-desktop.sh put under $XDG_DATA_HOME (default
# ~/.local/share). The program folder and the shop's data are not touched.
set -euo pipefail
data=${XDG_DATA_HOME:-$HOME/.local/share}

. "$(dirname "$0")/desktop-common.sh"
refuse_foreign_root "$data"

rm -f "$data/mime/packages/tavolinex-ricami.xml" \
  "$data/applications/tavolinex.desktop" \
  "$data/thumbnailers/tavolinex.thumbnailer"
for size in 48 64 128 256; do
  rm -f "$data/icons/hicolor/${size}x${size}/apps/tavolinex.png"
done
# The link to a program whose own path the launchers cannot take.
if [ -L "$data/tavolinex/tavolinex" ]; then rm -f "$data/tavolinex/tavolinex"; fi
rmdir "$data/tavolinex" 2>/dev/null || true
if command -v update-mime-database >/dev/null && [ -d "$data/mime/packages" ]; then update-mime-database "$data/mime"; fi
if command -v update-desktop-database >/dev/null && [ -d "$data/applications" ]; then
  update-desktop-database "$data/applications"
fi
# Thumbnails made so far stay in the file manager's cache until it cleans it.
echo "TAVOLINEX is off the desktop."
