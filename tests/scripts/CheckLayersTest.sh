#!/usr/bin/env bash
# The layer check on small trees of its own: a tree whose includes point down (or one way along a
# line) passes; an include that reaches up, two folders that include each other (also on one line),
# a folder the order does not name and an include of an unknown folder fail, each named with file,
# line and folders.
set -uo pipefail
script="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # name, expected exit status, expected text ("" for none)
  local name=$1 want=$2 text=$3 out status
  out=$("$script" "$work/$name" 2>&1)
  status=$?
  if [ "$status" -ne "$want" ]; then
    echo "FAIL $name: exit $status, expected $want"; echo "$out"; failures=$((failures + 1)); return
  fi
  if [ -n "$text" ] && ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL $name: output lacks: $text"; echo "$out"; failures=$((failures + 1)); return
  fi
  echo "ok   $name"
}

tree() {  # name: a tree whose includes all point down or one way sideways (toolbox uses graph)
  mkdir -p "$work/$1/src/link" "$work/$1/src/toolbox" "$work/$1/src/records" "$work/$1/src/graph"
  printf '#include "link/modA.h"\n#include "toolbox/modB.h"\n#include "records/C.h"\n#include <QString>\n' \
    > "$work/$1/src/link/modA.cpp"
  printf '#include "graph/CWGraph.h"\n#include "records/C.h"\n' > "$work/$1/src/toolbox/modB.cpp"
  printf '#include "records/C.h"\n' > "$work/$1/src/graph/CWGraph.cpp"
  printf '#pragma once\n#include <QString>\n' > "$work/$1/src/records/C.h"
}

tree down
check down 0 ""

tree up
printf '// channel test\n  #  include "link/modA.h"\n' > "$work/up/src/toolbox/frmX.cpp"
check up 1 'src/toolbox/frmX.cpp:2: toolbox includes link, which lies above it in the layer order'

tree records_up
printf '#include "toolbox/modB.h"\n' >> "$work/records_up/src/records/C.h"
check records_up 1 'src/records/C.h:3: records includes toolbox'

tree both_ways
printf '#include "records/C.h"\n\n#include "toolbox/modB.h"\n' > "$work/both_ways/src/graph/CWGraph.cpp"
check both_ways 1 'src/graph/CWGraph.cpp:3: graph includes toolbox, and src/toolbox/modB.cpp:1: toolbox includes graph; two folders may not include each other'

tree new_folder
mkdir -p "$work/new_folder/src/widgets"
printf '#include "records/C.h"\n' > "$work/new_folder/src/widgets/W.cpp"
check new_folder 1 'src/widgets: the folder is not in the layer order'

tree unknown_include
printf '#include "../link/modA.h"\n' > "$work/unknown_include/src/toolbox/modC.cpp"
check unknown_include 1 'src/toolbox/modC.cpp:1: toolbox includes "../…", a folder that the layer order does not name'

echo "$((6 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
