#!/usr/bin/env bash
# Writes src/quenmoor-startup.order: the executable's functions that a start from the saved
# copies runs (the benchmark's first start and one ordinary start, under callgrind), which the
# app's link lays out together. Run it after the start-up path changed much, then rebuild.
#   bench/startup-order.sh            (QM_BUILD_DIR picks the build folder)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/wrap.sh" <<WRAP
#!/bin/sh
exec valgrind -q --tool=callgrind --dump-line=no --callgrind-out-file=$work/cg.%p.out "\$@"
WRAP
chmod +x "$work/wrap.sh"
QM_STARTUP_WRAPPER="$work/wrap.sh" "$root/bench/startup.sh" 1 >/dev/null 2>&1
nm --defined-only "$build/bin/quenmoor" >"$work/mangled"
nm --defined-only -C "$build/bin/quenmoor" >"$work/demangled"
python3 - "$work" "$root/src/quenmoor-startup.order" <<'PY'
import glob, re, sys
work, out = sys.argv[1], sys.argv[2]
ran = set()
for path in glob.glob(work + '/cg.*.out'):
    objects, functions, current = {}, {}, None
    for line in open(path, errors='replace'):
        m = re.match(r'^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$', line.rstrip('\n'))
        if not m:
            continue
        key, ident, name = m.groups()
        if key.endswith('ob'):
            if name:
                objects[ident] = name
            if key == 'ob':
                current = objects.get(ident, '')
        else:
            if name:
                functions[ident] = name
            if key == 'fn' and current.endswith('/bin/quenmoor'):
                ran.add(re.sub(r"'\d+$", '', functions[ident]))
def names(path):
    for line in open(path):
        parts = line.rstrip('\n').split(' ', 2)
        if len(parts) == 3 and parts[1] in 'tTwW':
            yield parts[2]
order, seen = [], set()
for mangled, demangled in zip(names(work + '/mangled'), names(work + '/demangled')):
    if (demangled in ran or mangled in ran) and mangled not in seen:
        order.append(mangled)
        seen.add(mangled)
open(out, 'w').write('\n'.join(order) + '\n')
print(f'{len(order)} functions written to {out}')
PY
