#!/usr/bin/env bash
# Builds the Debian package with CPack and checks it as dpkg would see it: its control fields,
# that it carries no maintainer scripts, that its dependencies name every package whose files the
# programs load, that its recommendations name the packages of what it uses with a fallback, that
# both are met by what scripts/install-deps installs, and that, unpacked, every file is where the
# desktop entry, the metainfo and the systemd unit say.
#
#   test-debian-package.sh BUILD_DIR "ICON_SIZES" [--font FAMILY=FILE] [--theme-icon THEME/NAME]...
#                          [--portal INTERFACE]... RUNTIME_FILE...
# RUNTIME_FILEs are files the programs load that no linker sees (Qt's plugins). FAMILY is a font
# the widgets ask fontconfig for and FILE, under /usr/share/fonts, the font it is to give them;
# THEME/NAME is an icon they ask an icon theme for. The packages that hold them must be depended
# on or recommended. INTERFACE is a desktop portal the program
# asks in a Wayland session (Screenshot): the package that starts the portal must be recommended,
# and so must, in one relation, backends of which each one installed here provides it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/installed-layout.sh"
build="${1:?usage: test-debian-package.sh BUILD_DIR ICON_SIZES [--font FAMILY=FILE] [--theme-icon THEME/NAME]... RUNTIME_FILE...}"
sizes="$2"
shift 2
fonts=()
theme_icons=()
portals=()
while [ $# -gt 0 ]; do
  case "$1" in
    --font) fonts+=("$2"); shift 2 ;;
    --theme-icon) theme_icons+=("$2"); shift 2 ;;
    --portal) portals+=("$2"); shift 2 ;;
    *) break ;;
  esac
done
runtime_files=("$@")

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made not one .deb: ${debs[*]}"
deb="${debs[0]}"
version="$(about_version "$build/generated/Info.json")"

dpkg-deb -I "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = lumeno-ocr ] || fail "the package is called '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "the package's version '$(field Version)' is not the About window's '$version'"
[ "$(basename "$deb")" = "lumeno-ocr_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "the file is named $(basename "$deb"), not as Debian names packages"

# The triggers of hicolor-icon-theme and desktop-file-utils already refresh the icon cache and
# the menu; a script of ours would only repeat them.
members="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')"
[ "$members" = "control md5sums " ] || fail "the control archive holds more than control and md5sums: $members"

# Each relation of FIELD (any one of its alternatives) is installed here at a version it
# accepts, so a machine set up by scripts/install-deps installs the package with all it asks
# for; every package named is added to the associative array NAMES.
#   check_relations FIELD NAMES
check_relations() {
  local -n names="$2"
  local relations group alternative name op wanted status current met
  local -a groups alternatives
  relations="$(field "$1")"
  IFS=',' read -r -a groups <<<"$relations"
  for group in "${groups[@]}"; do
    met=""
    IFS='|' read -r -a alternatives <<<"$group"
    for alternative in "${alternatives[@]}"; do
      read -r name op wanted <<<"$(echo "$alternative" | tr -d '()')"
      names[$name]=1
      while read -r status current; do
        if [ "$status" = ii ] && { [ -z "$op" ] || dpkg --compare-versions "$current" "$op" "$wanted"; }; then
          met=1
        fi
      done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Version}\n' "$name" 2>/dev/null || true)
    done
    [ -n "$met" ] || fail "the relation '$group' of $1 is not met by the packages installed here"
  done
}
depends="$(field Depends)"
[ -n "$depends" ] || fail "the package has no dependencies"
declare -A depended=()
check_relations Depends depended
declare -A recommended=()
check_relations Recommends recommended

# The package that owns PATH, looking under the other name too where /lib and /usr/lib are one.
owner() {
  local path candidates
  path="$(readlink -f "$1")"
  candidates=("$path" "${path#/usr}" "/usr$path")
  for candidate in "${candidates[@]}"; do
    dpkg -S "$candidate" 2>/dev/null | sed -n 's/^\([^:,]*\).*: .*/\1/p' | head -n 1 | grep . && return 0
  done
  return 1
}

root="$work/root"
dpkg-deb -x "$deb" "$root"

# Every library the programs link directly, every runtime file and the English model belong to
# packages the package depends on.
needed=()
for program in "$root/usr/bin/lumeno-ocr" "$root/usr/bin/lumeno-ocr-server"; do
  [ -x "$program" ] || fail "$program is missing"
  libraries="$(ldd "$program")"
  for soname in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path="$(echo "$libraries" | awk -v so="$soname" '$1 == so && $2 == "=>" { print $3 }')"
    [ -f "$path" ] || fail "$(basename "$program") needs $soname, which is not found here"
    needed+=("$path")
  done
done
model="$({ dpkg -S '*/tessdata/eng.traineddata' || true; } | sed -n 's/^\([^:]*\): .*/\1/p' | head -n 1)"
[ -n "$model" ] || fail "no installed package holds the English model"
[ -n "${depended[$model]:-}" ] || fail "the package does not depend on $model, which holds the English model"
for file in "${needed[@]}" "${runtime_files[@]}"; do
  [ -f "$file" ] || fail "$file is missing here"
  package="$(owner "$file")" || fail "no installed package holds $file"
  [ -n "${depended[$package]:-}" ] || fail "the package does not depend on $package, which holds $file"
done

# What the widgets use with a fallback: each named font and each theme icon, as the theme holds
# it at any size. Without the package that holds it the program still runs, so a recommendation
# is enough. The fonts are named, not asked of this machine's fontconfig, whose answer depends on
# what else the builder installed (with fonts-noto-core "Sans Serif" is Noto Sans); instead a
# fontconfig that sees only the fonts of the packages this one asks for must give each font for
# its family.
font_dirs="$(for package in "${!depended[@]}" "${!recommended[@]}"; do dpkg -L "$package" 2>/dev/null || true; done |
  grep -E '\.(ttf|otf|ttc|pfb|pcf\.gz)$' | xargs -r -n 1 dirname | sort -u)"
{
  echo '<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd"><fontconfig>'
  for dir in $font_dirs; do echo "<dir>$dir</dir>"; done
  echo "<cachedir>$work/fontconfig-cache</cachedir><include ignore_missing=\"yes\">/etc/fonts/conf.d</include></fontconfig>"
} >"$work/fonts.conf"
wanted_files=()
for font in "${fonts[@]}"; do
  family="${font%%=*}" file="/usr/share/fonts/${font#*=}"
  [ -f "$file" ] || fail "$file, the font for '$family', is missing here"
  # HOME and the XDG folders keep the user's own fonts and settings out.
  given="$(HOME="$work" XDG_CONFIG_HOME="$work" XDG_DATA_HOME="$work" FONTCONFIG_FILE="$work/fonts.conf" \
    fc-match -f '%{file}' "$family")"
  [ "$given" = "$file" ] ||
    fail "with only the fonts of the packages it asks for, fontconfig gives '$given' for '$family', not $file"
  wanted_files+=("$file")
done
for theme_icon in "${theme_icons[@]}"; do
  theme="${theme_icon%%/*}" name="${theme_icon#*/}"
  icon_file="$(find "/usr/share/icons/$theme" \( -name "$name.png" -o -name "$name.svg" \) -print -quit 2>/dev/null)"
  [ -n "$icon_file" ] || fail "the $theme icon theme installed here has no $name"
  wanted_files+=("$icon_file")
done
for file in "${wanted_files[@]}"; do
  package="$(owner "$file")" || fail "no installed package holds $file"
  [ -n "${depended[$package]:-}${recommended[$package]:-}" ] ||
    fail "the package neither depends on nor recommends $package, which holds $file"
done

# The portals the program asks over D-Bus, which no linker sees either: xdg-desktop-portal, and
# for each portal a relation whose alternatives installed here all ship a backend for it (one of
# them is installed: check_relations saw to that).
provides_portal() {
  local package="$1" interface="$2" file
  for file in $(dpkg -L "$package" 2>/dev/null | grep '/xdg-desktop-portal/portals/.*\.portal$'); do
    grep -q "^Interfaces=.*org\.freedesktop\.impl\.portal\.$interface;" <(sed 's/$/;/' "$file") &&
      return 0
  done
  return 1
}
if [ ${#portals[@]} -gt 0 ]; then
  service="$(grep -l '^Name=org\.freedesktop\.portal\.Desktop$' /usr/share/dbus-1/services/*.service | head -n 1)"
  [ -n "$service" ] || fail "no D-Bus service here starts the desktop portal"
  package="$(owner "$service")" || fail "no installed package holds $service"
  [ -n "${recommended[$package]:-}" ] || fail "the package does not recommend $package, which starts the desktop portal"
  IFS=',' read -r -a groups <<<"$(field Recommends)"
fi
for interface in "${portals[@]}"; do
  offered=""
  for group in "${groups[@]}"; do
    all=1 any=""
    IFS='|' read -r -a alternatives <<<"$group"
    for alternative in "${alternatives[@]}"; do
      read -r name _ <<<"$alternative"
      dpkg-query -W -f='${db:Status-Abbrev}' "$name" 2>/dev/null | grep -q '^ii' || continue
      if provides_portal "$name" "$interface"; then any=1; else all=""; fi
    done
    [ -n "$all" ] && [ -n "$any" ] && offered="$group"
  done
  [ -n "$offered" ] || fail "no relation of Recommends is a choice of backends for the $interface portal"
done

# Nothing outside the prefix, everything owned by root, and no path from the build or CPack's
# staging folder left in a file.
outside="$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '^\./usr/' | grep -v '^\./$' || true)"
[ -z "$outside" ] || fail "files outside /usr: $outside"
owners="$(dpkg-deb -c "$deb" | awk '{ print $2 }' | sort -u)"
[ "$owners" = root/root ] || fail "files owned by $owners"
leaks="$(grep -rlF -e "$work" -e "$build" "$root/usr/share" "$root/usr/lib" || true)"
[ -z "$leaks" ] || fail "build paths left in: $leaks"

check_installed_layout "$root" /usr "$version" "$sizes"
echo "package $(basename "$deb"): depends on $depends; recommends $(field Recommends)"
