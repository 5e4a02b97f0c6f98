#!/usr/bin/env bash
# The Windows check on a small tree of its own: sources that compile only for Windows pass (with the
# project's version defines and moc's output for a source that includes it); a source whose Windows
# branch does not compile fails, named with its first error; a second run compiles only what changed.
# Exit 77 (skipped) where the Windows compiler is not installed.
set -uo pipefail
script="$1"
command -v x86_64-w64-mingw32-g++-posix >/dev/null || { echo "no mingw-w64 compiler: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
failures=0

check() {  # name, expected exit status, expected texts...
  local name=$1 want=$2 out status text
  shift 2
  out=$("$script" "$work/build" "$tree" 2>&1)
  status=$?
  if [ "$status" -ne "$want" ]; then
    echo "FAIL $name: exit $status, expected $want"; echo "$out"; failures=$((failures + 1)); return
  fi
  for text in "$@"; do
    if ! grep -qF -- "$text" <<<"$out"; then
      echo "FAIL $name: output lacks: $text"; echo "$out"; failures=$((failures + 1)); return
    fi
  done
  echo "ok   $name"
}

mkdir -p "$tree/cmake" "$tree/src/platform" "$tree/src/report"
printf 'cmake_minimum_required(VERSION 3.25)\nproject(Tree VERSION 7.8.9 LANGUAGES CXX)\n' >"$tree/CMakeLists.txt"
printf '#pragma once\n#include <QString>\n' >"$tree/cmake/PrecompiledWidgets.h"
cat >"$tree/src/platform/Ticks.cpp" <<'SRC'
#include <QString>
#ifndef _WIN32
#error "compiled for another system than Windows"
#endif
#include <windows.h>
static_assert(TORMELLE_VERSION_MAJOR == 7 && TORMELLE_VERSION_MINOR == 8 && TORMELLE_VERSION_PATCH == 9);
unsigned long Ticks() { return GetTickCount(); }
QString Name() { return QStringLiteral("Windows"); }
SRC
cat >"$tree/src/report/Engine.cpp" <<'SRC'
#include <QObject>
class Engine : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE int pages() const { return 1; }
};
int Pages() { return Engine::staticMetaObject.methodCount(); }
#include "Engine.moc"
SRC
check windows_only_sources_pass 0 "2 sources compile for Windows"

cat >"$tree/src/platform/Broken.cpp" <<'SRC'
#ifdef _WIN32
int Handle() { return notDeclaredOnWindows; }
#else
int Handle() { return 0; }
#endif
SRC
check windows_branch_that_fails 1 "src/platform/Broken.cpp:" "notDeclaredOnWindows" "1 source(s) do not compile for Windows"

rm "$tree/src/platform/Broken.cpp"
check again_after_the_fix 0 "2 sources compile for Windows"
if grep -q 'Ticks.cpp' <(tail -n 3 "$work/build/check-windows/ninja.log"); then
  echo "FAIL again_after_the_fix: an unchanged source was compiled again"; failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
