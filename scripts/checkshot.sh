#!/usr/bin/env bash
# Checks that a screenshot shows texts, as a person reads them: the picture
# is enlarged and read with tesseract three times (in grey; dark text alone,
# in black on white; light text alone, such as a caption in white on grey,
# turned black on white), and each PHRASE must stand in one of the readings
# (compared without case and blanks, with O/0 and l/I/1 taken as one, since
# small screen fonts make them alike).
#
#   checkshot.sh PNG PHRASE...
#
# Exit status 1 names each phrase that is missing and prints what was read.
set -euo pipefail
(($# >= 2)) || { echo "usage: $0 PNG PHRASE..." >&2; exit 2; }
png=$1
shift
[[ -s $png ]] || { echo "checkshot: $png is missing" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert "$png" -colorspace Gray -resize 300% "$work/grey.png"
convert "$work/grey.png" -threshold 45% "$work/dark.png"
convert "$work/grey.png" -threshold 80% -negate "$work/light.png"
: >"$work/text.txt"
for v in grey dark light; do
  tesseract "$work/$v.png" "$work/$v" --psm 11 >/dev/null 2>&1
  { cat "$work/$v.txt"; echo; } >>"$work/text.txt"
done
fold() { tr '[:upper:]' '[:lower:]' | tr 'oli|' '0111' | tr -d ' \n\t'; }
read_text=$(fold <"$work/text.txt")
status=0
for phrase in "$@"; do
  want=$(printf '%s' "$phrase" | fold)
  if [[ $read_text != *"$want"* ]]; then
    echo "checkshot: \"$phrase\" is not in $png" >&2
    status=1
  fi
done
if ((status)); then
  echo "checkshot: $png reads:" >&2
  tr '\n' ' ' <"$work/text.txt" >&2
  echo >&2
fi
exit "$status"
