#!/usr/bin/env bash
# Builds one commit twice, in two places, and compares the Debian packages the two builds make.
#
#   scripts/reproducible.sh [COMMIT]        (default: HEAD; JOBS=n sets the build's jobs, 2 by
#                                            default; KEEP=1 keeps the folders)
#
# The commit's files are taken out of git into two folders of different names and depths, one
# built in a folder inside its sources, the other in a folder beside them, each in its own time
# zone, without the compiler cache (which hands back what another build compiled and so hides
# what this one would make). Each build makes the packages with cpack; then, package by package,
# the control files, the list of the data's members (names, modes, owners, dates, link targets)
# and every member's bytes are compared, and the package files themselves. It says "identical"
# and exits 0, or names each difference (with the build IDs of programs that differ) and exits 1.
# It takes two full builds.
set -euo pipefail

repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}")
jobs=${JOBS:-2}
work=$(mktemp -d "${TMPDIR:-/tmp}/vantor-reproducible.XXXXXX")
if [ "${KEEP:-0}" != 1 ]; then
  trap 'rm -rf "$work"' EXIT
fi

# No compiler cache, whatever the environment sets up.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER SOURCE_DATE_EPOCH
export CCACHE_DISABLE=1
PATH=$(printf '%s' "$PATH" | tr ':' '\n' | grep -v ccache | paste -sd: -)
umask 022

# build NAME SOURCE_DIR BUILD_DIR TZ: the commit's files into SOURCE_DIR, built in BUILD_DIR,
# packages in BUILD_DIR/packages.
build() {
  local name=$1 src=$2 bld=$3 zone=$4
  mkdir -p "$src"
  git -C "$repo" archive "$commit" | tar -x -C "$src"
  echo "== build $name: sources $src, build $bld (TZ=$zone)"
  local started=$SECONDS
  (
    export TZ=$zone
    cmake -S "$src" -B "$bld" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >"$work/$name.log" 2>&1
    cmake --build "$bld" -j "$jobs" >>"$work/$name.log" 2>&1
    cpack --config "$bld/CPackConfig.cmake" -G DEB -B "$bld/packages" >>"$work/$name.log" 2>&1
  ) || { echo "build $name failed; its log:"; tail -n 40 "$work/$name.log"; exit 2; }
  echo "   built in $((SECONDS - started)) s"
}

# unpack DEB DIR: its control files in DIR/control, its data in DIR/data, and the data's members
# as tar lists them (mode, owner, size, date, name, link target) in DIR/members.
unpack() {
  local deb=$1 dir=$2
  mkdir -p "$dir/control" "$dir/data"
  dpkg-deb --ctrl-tarfile "$deb" | tar -x -C "$dir/control"
  dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$dir/data"
  dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time --numeric-owner >"$dir/members"
  dpkg-deb --ctrl-tarfile "$deb" | TZ=UTC tar -tv --full-time --numeric-owner >"$dir/control-members"
}

build first "$work/first/vantor" "$work/first/vantor/build" UTC
build second "$work/second-place/deeper/src-of-vantor" "$work/second-place/deeper/out" Asia/Kolkata

first=$work/first/vantor/build/packages
second=$work/second-place/deeper/out/packages
differences=0
differs() {
  echo "DIFFERS: $*"
  differences=$((differences + 1))
}

packages=$( (cd "$first" && ls -- *.deb; cd "$second" && ls -- *.deb) | sort -u)
for deb in $packages; do
  echo "== $deb"
  if [ ! -f "$first/$deb" ] || [ ! -f "$second/$deb" ]; then
    differs "$deb is made by one build only"
    continue
  fi
  a=$work/compare/first/$deb
  b=$work/compare/second/$deb
  unpack "$first/$deb" "$a"
  unpack "$second/$deb" "$b"
  diff -u "$a/control-members" "$b/control-members" || differs "$deb: the control files' list"
  diff -ru "$a/control" "$b/control" || differs "$deb: the control files"
  diff -u "$a/members" "$b/members" || differs "$deb: the data's members (names, modes, owners, dates)"
  while IFS= read -r -d '' member; do
    member=${member#./}
    if [ -L "$a/data/$member" ] || [ -L "$b/data/$member" ]; then
      [ "$(readlink "$a/data/$member")" = "$(readlink "$b/data/$member" 2>/dev/null)" ] ||
        differs "$deb: the link $member"
    elif [ -f "$a/data/$member" ]; then
      if ! cmp -s "$a/data/$member" "$b/data/$member"; then
        differs "$deb: the bytes of $member"
        if [ "$(head -c 4 "$a/data/$member" | od -An -c | tr -d ' ')" = "177ELF" ]; then
          echo "   build IDs: $(readelf -n "$a/data/$member" | awk '/Build ID/ {print $3}')" \
               "and $(readelf -n "$b/data/$member" 2>/dev/null | awk '/Build ID/ {print $3}')"
        fi
      fi
    fi
  done < <(cd "$a/data" && find . ! -type d -print0 | sort -z)
  members=$(wc -l <"$a/members")
  if cmp -s "$first/$deb" "$second/$deb"; then
    echo "   $members members; the package files are identical to the byte"
  else
    differs "$deb: the package files as archives ($(stat -c %s "$first/$deb") and $(stat -c %s "$second/$deb") bytes, $members members)"
  fi
done

if [ "$differences" -eq 0 ]; then
  echo "identical: the packages of $commit are the same from both builds"
  exit 0
fi
echo "not reproducible: $differences difference(s) between the two builds of $commit"
exit 1
