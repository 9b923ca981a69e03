#!/usr/bin/env bash
# pip install of the source tree with no network (setuptools and CMake from
# Debian), into a temporary folder, then the Python example on what it
# installed, run from outside the source tree.
#   pip_test.sh SOURCE_DIR [PYTHON]
set -euo pipefail
source=$(cd "$1" && pwd)
python=${2:-/usr/bin/python3}
ulimit -t 1800  # processor seconds, the build included
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy without build folders, so that the build leaves nothing in the source tree.
mkdir "$work/src"
tar -C "$source" --exclude='./build*' --exclude='./.git' -cf - . | tar -C "$work/src" -xf -
"$python" -m pip install --no-build-isolation --no-index --no-deps --no-cache-dir --target "$work/site" "$work/src" >"$work/pip.log" 2>&1 ||
  { tail -30 "$work/pip.log"; exit 1; }
for typed in _hylra.pyi py.typed; do
  [ -f "$work/site/hylra/$typed" ] || { echo "pip_test: the package was installed without $typed"; exit 1; }
done
cp "$source/examples/api/python/example.py" "$work/example.py"
got=$(cd "$work" && PYTHONPATH="$work/site" "$python" example.py | tail -n 2)
want="unsat core: budget xmin ymin
refused: non-linear term (* x y) (a product of two non-constant terms)"
if [ "$got" != "$want" ]; then
  printf 'pip_test: the example printed\n%s\ninstead of\n%s\n' "$got" "$want"
  exit 1
fi
echo "pip_test: pip install --no-build-isolation --no-index . ok"
echo "1 passed, 0 failed"
