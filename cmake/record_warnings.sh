#!/bin/sh
# The compiler launcher of every build folder: runs one compile (the rest of the command line) and keeps
# its warnings beside its object file, as <object>.warnings, so that CI can refuse a tree with warnings
# (tools/check_warnings.sh) without the setting being part of the build folder's configuration: a
# compiler flag there made each switch between CI's `make test` and `make play` compile everything
# again. The compiler's output still reaches the build's own.
object=
previous=
for argument; do
  [ "$previous" = -o ] && object=$argument
  previous=$argument
done
[ -n "$object" ] || exec "$@"

output="$object.output"
"$@" 2>"$output"
status=$?
cat "$output" >&2
if grep -q 'warning:' "$output"; then
  mv -f "$output" "$object.warnings"
else
  rm -f "$output" "$object.warnings"
fi
exit $status
