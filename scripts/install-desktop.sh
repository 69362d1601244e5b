#!/usr/bin/env bash
# Puts TAVOLINEX into the desktop of the current user: MIME types for the 37 design
# extensions, design thumbnails in file managers (through `tavolinex --miniatura`), a menu
# entry with its icon and "Open with" for design files. Everything goes under
# $XDG_DATA_HOME (default ~/.local/share); scripts/uninstall-desktop.sh takes it away.
#
# The program is built and installed first as scripts/run.sh does; with TAVOLINEX_EXE set
# to an existing executable, that one is used instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}

. "$(dirname "$0")/desktop-common.sh"
refuse_foreign_root "$data"


if [ -n "${TAVOLINEX_EXE:-}" ]; then
  exe=$(realpath -m "$TAVOLINEX_EXE")
else
  exe="$(bash "$root/scripts/install-app.sh")/tavolinex"
fi
if [ ! -x "$exe" ]; then
  echo "Error: $exe is not an executable" >&2
  exit 1
fi

# A path holding a line break cannot be written into these files at all.
case "$exe" in
  *$'\n'*) echo "Error: the program's path holds a line break" >&2; exit 1 ;;
esac
# GLib's launchers (file managers, gio) look the program up by the Exec line's first word
# before they turn "%%" back into "%", so a '%' in that path names a program that does not
# exist; and a path that is not UTF-8 cannot be read from these files at all. Such a program
# is started through a link of a plain name, which the install makes and the uninstall takes
# away.
plain_path() {
  case "$1" in *%*) return 1 ;; esac
  printf '%s' "$1" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1
}
link="$data/tavolinex/tavolinex"
launch=$exe
if ! plain_path "$exe"; then
  if ! plain_path "$link"; then
    echo "Error: the program's path holds '%' or is not UTF-8, and so does $data: set XDG_DATA_HOME to a" \
      "folder without them, or move the program" >&2
    exit 1
  fi
  mkdir -p "$data/tavolinex"
  ln -sfn "$exe" "$link"
  launch=$link
elif [ -L "$link" ]; then
  rm -f "$link"
  rmdir "$data/tavolinex" 2>/dev/null || true
fi
# Values are strings of the desktop entry format, where a backslash starts an escape ("\s" is
# a blank), so every backslash is doubled. Exec lines in addition quote the path as an
# argument: inside double quotes, backslash before '"', '`', '$' and '\'; and '%' doubled, as
# a lone '%' starts a field code. TryExec is a plain string.
string_escaped() { printf '%s' "$1" | sed -e 's/\\/\\\\/g'; }
quoted=$(printf '%s' "$launch" | sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g')
exec_line=$(string_escaped "\"$quoted\"")
try_line=$(string_escaped "$launch")
fill() {
  local pattern_exec pattern_try
  pattern_exec=$(printf '%s' "$exec_line" | sed -e 's/[&|\\]/\\&/g')
  pattern_try=$(printf '%s' "$try_line" | sed -e 's/[&|\\]/\\&/g')
  sed -e "s|@EXEC@|$pattern_exec|" -e "s|@TRYEXEC@|$pattern_try|" "$1"
}

mkdir -p "$data/mime/packages" "$data/applications" "$data/thumbnailers"
install -m 644 "$root/desktop/tavolinex-ricami.xml" "$data/mime/packages/tavolinex-ricami.xml"
fill "$root/desktop/tavolinex.desktop.in" > "$data/applications/tavolinex.desktop"
fill "$root/desktop/tavolinex.thumbnailer.in" > "$data/thumbnailers/tavolinex.thumbnailer"
for size in 48 64 128 256; do
  mkdir -p "$data/icons/hicolor/${size}x${size}/apps"
  install -m 644 "$root/assets/icons/tavolinex-$size.png" "$data/icons/hicolor/${size}x${size}/apps/tavolinex.png"
done

if command -v update-mime-database >/dev/null; then update-mime-database "$data/mime"; fi
if command -v update-desktop-database >/dev/null; then update-desktop-database "$data/applications"; fi
if command -v gtk-update-icon-cache >/dev/null && [ -f "$data/icons/hicolor/index.theme" ]; then
  gtk-update-icon-cache -q -t "$data/icons/hicolor" || true
fi
echo "TAVOLINEX is on the desktop: $exe"
