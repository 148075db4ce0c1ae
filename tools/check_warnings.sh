#!/bin/sh
# CI's rule that every compiler warning is an error: prints the warnings that cmake/record_warnings.sh
# kept for the objects of the build folders named (those compiled by this build or an earlier one) and
# fails when there is any.
found=0
for folder; do
  [ -d "$folder" ] || continue
  list=$(find "$folder" -name '*.warnings' -type f)
  [ -n "$list" ] || continue
  while IFS= read -r kept; do
    [ -e "${kept%.warnings}" ] || continue
    cat "$kept"
    found=1
  done <<LIST
$list
LIST
done
if [ "$found" != 0 ]; then
  echo "check_warnings: the compiler warnings above are errors in CI (fix them, or build without CI set)"
  exit 1
fi
