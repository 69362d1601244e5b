# Sourced by install-desktop.sh and uninstall-desktop.sh.

# Run as root on somebody else's folder (sudo -E keeps the user's HOME), every file and
# cache written there would belong to root, and the user could no longer change or remove
# them: refused. The nearest existing folder on the way to $1 tells whose it is.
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
