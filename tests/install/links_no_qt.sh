#!/bin/sh
# quorvale-cli and the Python module run on a machine without a desktop: neither may need a Qt
# library (only the window does). Fails naming each program that links one.
status=0
for program in "$@"; do
  libraries=$(ldd "$program") || { echo "ldd cannot read $program" >&2; exit 1; }
  qt=$(printf '%s\n' "$libraries" | grep -i 'libQt')
  if [ -n "$qt" ]; then
    printf '%s links Qt:\n%s\n' "$program" "$qt" >&2
    status=1
  fi
done
exit $status
