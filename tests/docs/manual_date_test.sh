#!/bin/sh
# The manual page's date is that of the newest release in CHANGELOG.md, put
# in at build time: in the built page, and in a page made from a CHANGELOG.md
# whose newest release has another date.
# Usage: manual_date_test.sh SOURCE_DIR BUILT_PAGE_GZ VERSION CMAKE
set -eu
source_dir=$1 built=$2 version=$3 cmake=$4
newest=$(sed -n 's/^## [^ ]* (\([0-9]*-[0-9]*-[0-9]*\))$/\1/p' "$source_dir/CHANGELOG.md" | head -n 1)
header=$(gzip -dc "$built" | grep -m 1 '^\.TH ')
case $header in
  *"\"$newest\" \"tavelsetup $version\""*) ;;
  *) echo "built page: '$header', not the date $newest"; exit 1 ;;
esac

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/src/docs" "$scratch/out"
cp "$source_dir/LICENSE" "$scratch/src/"
cp "$source_dir/docs/tavelsetup.1" "$scratch/src/docs/"
sed "0,/^## [^ ]* ([0-9-]*)\$/s/^\(## [^ ]*\) ([0-9-]*)\$/\1 (1999-09-09)/" \
  "$source_dir/CHANGELOG.md" >"$scratch/src/CHANGELOG.md"
"$cmake" -DSOURCE_DIR="$scratch/src" -DOUT_DIR="$scratch/out" -DVERSION="$version" \
  -DMAINTAINER="test <test@example.org>" -P "$source_dir/cmake/docs.cmake"
header=$(grep -m 1 '^\.TH ' "$scratch/out/tavelsetup.1")
case $header in
  *"\"1999-09-09\" \"tavelsetup $version\""*) echo "manual page dates: ok" ;;
  *) echo "page from a changelog of 1999-09-09: '$header'"; exit 1 ;;
esac
