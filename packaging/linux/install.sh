#!/bin/sh
# Adds this portable copy of Stelvane Prompter to your applications menu, for
# you only (no root): the desktop entry and the icon under
# ${XDG_DATA_HOME:-~/.local/share}. Run it again after moving the folder.
#   ./install.sh            add
#   ./install.sh --remove   take them out again
set -eu

id=com.stelvane.prompter
here=$(cd "$(dirname "$0")" && pwd -P)
data=${XDG_DATA_HOME:-$HOME/.local/share}
case $data in /*) ;; *) data=$HOME/.local/share ;; esac
entry=$data/applications/$id.desktop

remove() {
  rm -f "$entry" "$data/icons/hicolor/scalable/apps/$id.svg"
  for size in 48 128 256; do rm -f "$data/icons/hicolor/${size}x$size/apps/$id.png"; done
}

case "${1:-}" in
  --remove) remove; echo "removed $entry"; exit 0 ;;
  "") ;;
  *) echo "usage: install.sh [--remove]" >&2; exit 2 ;;
esac

case $here in *"
"*) echo "install.sh: the folder's name holds a line break; rename it first" >&2; exit 1 ;; esac

# A desktop entry's Exec quotes its argument; inside the quotes " \` $ \ take a
# backslash, every backslash is then doubled, and % is written %%.
program=$(printf '%s' "$here/stelvane-prompter" |
  sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')

mkdir -p "$data/applications" "$data/icons"
cp -R "$here/share/icons/hicolor" "$data/icons/"
scratch=$entry.$$.tmp
while IFS= read -r line; do
  case $line in
    Exec=*) printf 'Exec="%s"\n' "$program" ;;
    *) printf '%s\n' "$line" ;;
  esac
done < "$here/share/applications/$id.desktop" > "$scratch"
mv -f "$scratch" "$entry"
touch "$data/icons/hicolor"  # icon themes notice new icons by the folder's time
echo "added $entry"
