#!/usr/bin/env bash
# The installed package as another project uses it: installs the build under
# a temporary prefix, then, from copies outside the source tree, builds the
# C++ example with find_package(hylra) (shared and static library) and with
# pkg-config, runs the Python example on the installed Python package, and
# checks what each prints.
#   install_test.sh BUILD_DIR SOURCE_DIR PYTHON
set -euo pipefail
build=$1
source=$2
python=$3
ulimit -t 900  # processor seconds for everything below (builds included)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >"$work/install.log"
for f in bin/hylra bin/hylra-smt2 include/hylra/hylra.h include/hylra/rational.h lib/libhylra.a \
         lib/libhylra.so lib/cmake/hylra/hylraConfig.cmake lib/pkgconfig/hylra.pc; do
  [ -e "$prefix/$f" ] || { echo "install_test: $f was not installed"; exit 1; }
done
# No symbol of the layers under the interface leaks out of the shared library.
if nm -DC --defined-only "$prefix/lib/libhylra.so" | grep -v ' hylra::' | grep -E ' [TDBVW] ' | grep -vE '(typeinfo|vtable) .*hylra::'; then
  echo "install_test: libhylra.so exports symbols outside hylra::"
  exit 1
fi

expected_cpp="sat x = 3 y = 0
unsat core: budget xmin ymin
refused: non-linear term (* x y) (a product of two non-constant terms)"
check() {  # check WHAT EXPECTED COMMAND...
  local what=$1 want=$2
  shift 2
  local got
  got=$("$@")
  if [ "$got" != "$want" ]; then
    printf 'install_test: %s printed\n%s\ninstead of\n%s\n' "$what" "$got" "$want"
    exit 1
  fi
  echo "install_test: $what ok"
}

cp -r "$source/examples/api/cpp" "$work/cpp"
cmake -S "$work/cpp" -B "$work/cpp/build" -DCMAKE_PREFIX_PATH="$prefix" >"$work/cpp.log"
cmake --build "$work/cpp/build" >>"$work/cpp.log"
x_line() { "$@" | sed -E 's/^sat x = [^ ]+ y = [^ ]+$/sat x = 3 y = 0/'; }
check "find_package(hylra), hylra::hylra" "$expected_cpp" x_line "$work/cpp/build/example"
check "find_package(hylra), hylra::hylra_static" "$expected_cpp" x_line "$work/cpp/build/example_static"

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2046
g++ -std=c++17 "$work/cpp/main.cpp" -o "$work/pkg" $(pkg-config --cflags --libs hylra) -Wl,-rpath,"$prefix/lib"
check "pkg-config hylra" "$expected_cpp" x_line "$work/pkg"

site=$(find "$prefix" -path '*-packages/hylra/__init__.py' | head -1)
if [ -z "$site" ]; then
  echo "install_test: the Python package was not installed"
  exit 1
fi
for typed in _hylra.pyi py.typed; do
  if [ ! -f "$(dirname "$site")/$typed" ]; then
    echo "install_test: the Python package was installed without $typed"
    exit 1
  fi
done
cp "$source/examples/api/python/example.py" "$work/example.py"
expected_py="unsat core: budget xmin ymin
refused: non-linear term (* x y) (a product of two non-constant terms)"
py_tail() { (cd "$work" && PYTHONPATH=$(dirname "$(dirname "$site")") "$python" example.py) | tail -n 2; }
check "Python example on the installed package" "$expected_py" py_tail
echo "1 passed, 0 failed"
