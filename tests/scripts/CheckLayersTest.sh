#!/usr/bin/env bash
# The layer check on small trees of its own: a tree whose includes point down (or one way along a
# line) passes; an include that reaches up, two folders that include each other (also on one line),
# a folder the order does not name and an include of an unknown folder fail, each named with file,
# line and folders. Each folder's README.md names the folders it includes ("Uses:") and those above
# it in the order ("Never uses:"); a README that is missing, lacks either line, or whose lines differ
# from the includes or the order fails, named with the folder and the difference. Below the window
# folders a source that asks which window is open (IsFormLoaded, isFormLoaded of the window services,
# LoadedForm) fails, named with file and line.
set -uo pipefail
script="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checks=0

check() {  # name, expected exit status, expected text ("" for none)
  local name=$1 want=$2 text=$3 out status
  checks=$((checks + 1))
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

# The folders above link, above toolbox and graph, and above records in the order of the script.
above_link="shell, plottuner, relaydock, sheetwriter, protocols, reports, service, programeditor, paramxfer,
  measwindow, evaleditor, curveview, measmode, resultstore, cycledata, evaluation, devices"
above_toolbox="$above_link, link, settings"
above_records="$above_toolbox, toolbox, graph, reportengine"

readme() {  # tree, folder, "Uses:" text, "Never uses:" text
  printf '# src/%s\n- `modA`: what it holds.\nUses: %s\nNever uses: %s\n' "$2" "$3" "$(tr -s ' \n' ' ' <<<"$4")" \
    > "$work/$1/src/$2/README.md"
}

tree() {  # name: a tree whose includes all point down or one way sideways (toolbox uses graph)
  mkdir -p "$work/$1/src/link" "$work/$1/src/toolbox" "$work/$1/src/records" "$work/$1/src/graph"
  printf '#include "link/modA.h"\n#include "toolbox/modB.h"\n#include "records/C.h"\n#include <QString>\n' \
    > "$work/$1/src/link/modA.cpp"
  printf '#include "graph/CWGraph.h"\n#include "records/C.h"\n' > "$work/$1/src/toolbox/modB.cpp"
  printf '#include "records/C.h"\n' > "$work/$1/src/graph/CWGraph.cpp"
  printf '#pragma once\n#include <QString>\n' > "$work/$1/src/records/C.h"
  readme "$1" link "toolbox, records" "$above_link"
  readme "$1" toolbox "graph,records" "$above_toolbox"
  readme "$1" graph "records" "$above_toolbox"
  readme "$1" records "nothing" "$above_records"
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

# The READMEs' "Uses:" and "Never uses:" lines against the includes and the order.
tree readme_lacks_use
printf '#include "link/modA.h"\n\n#include "graph/CWGraph.h"\n' > "$work/readme_lacks_use/src/link/modD.cpp"
check readme_lacks_use 1 'src/link/README.md: "Uses:" lacks graph, included at src/link/modD.cpp:3'

tree readme_lists_unused
readme readme_lists_unused link "toolbox, graph, records, settings" "$above_link"
check readme_lists_unused 1 'src/link/README.md: "Uses:" lists graph, settings, not included by src/link'

tree readme_nothing_used
printf '#include "records/C.h"\n' > "$work/readme_nothing_used/src/link/modA.cpp"
readme readme_nothing_used link "nothing" "$above_link"
check readme_nothing_used 1 'src/link/README.md: "Uses:" lacks records, included at src/link/modA.cpp:1'

tree readme_free_text
readme readme_free_text link "toolbox (texts), records" "$above_link"
check readme_free_text 1 'src/link/README.md: "Uses:" lists toolbox (texts), not included by src/link'

tree readme_never_lacks
readme readme_never_lacks toolbox "graph, records" "${above_toolbox%, settings}"
check readme_never_lacks 1 'src/toolbox/README.md: "Never uses:" lacks settings, above toolbox in the layer order'

tree readme_never_lists_below
readme readme_never_lists_below graph "records" "$above_toolbox, reportengine, records"
check readme_never_lists_below 1 'src/graph/README.md: "Never uses:" lists reportengine, records, not above graph in the layer order'

tree readme_missing
rm "$work/readme_missing/src/records/README.md"
check readme_missing 1 'src/records: no README.md'

tree readme_without_lines
printf '# src/graph\nUses graph and records.\n' > "$work/readme_without_lines/src/graph/README.md"
check readme_without_lines 1 'src/graph/README.md: no line "Uses: <folders>" (or "Uses: nothing")'
check readme_without_lines 1 'src/graph/README.md: no line "Never uses: <folders>" (or "Never uses: nothing")'

tree readme_two_lines
printf 'Uses: records\n' >> "$work/readme_two_lines/src/graph/README.md"
check readme_two_lines 1 'src/graph/README.md: more than one line "Uses:"'

tree readme_crlf
sed -i 's/$/\r/' "$work/readme_crlf/src/link/README.md"
check readme_crlf 0 ""

# Below the window folders nothing asks which window is open: the windows hand over what applies.
# The window services of toolbox (modSystemUi, modServices) that answer it, and the windows above,
# may name it.
tree asks_window
printf '#include "records/C.h"\nbool f() { return IsFormLoaded(kFormMeas); }\n' > "$work/asks_window/src/link/modE.cpp"
check asks_window 1 'src/link/modE.cpp:2: link asks which window is open (IsFormLoaded)'

tree asks_loaded_form
printf '// A dialog.\nvoid g()\n{\n    if (QWidget* w = LoadedForm(name)) w->raise();\n}\n' > "$work/asks_loaded_form/src/toolbox/frmY.cpp"
printf 'int h() { return fkt_SystemIsFormLoaded(name); }\n' > "$work/asks_loaded_form/src/graph/Z.cpp"
check asks_loaded_form 1 'src/toolbox/frmY.cpp:4: toolbox asks which window is open (LoadedForm)'
check asks_loaded_form 1 'src/graph/Z.cpp:1: graph asks which window is open (fkt_SystemIsFormLoaded)'

# The window services' question reached through uiServices() is the same question.
tree asks_window_services
printf '#include "records/C.h"\n\nbool k() { return uiServices().isFormLoaded(QStringLiteral("frmW")); }\n' \
  > "$work/asks_window_services/src/link/modF.cpp"
printf 'void n(UiServices& ui) { if (ui.isFormLoaded(name)) return; }\n' > "$work/asks_window_services/src/records/D.cpp"
check asks_window_services 1 'src/link/modF.cpp:3: link asks which window is open (isFormLoaded)'
check asks_window_services 1 'src/records/D.cpp:1: records asks which window is open (isFormLoaded)'

tree window_services
printf '#include "records/C.h"\nQWidget* LoadedForm(const QString& name);\nint fkt_SystemIsFormLoaded(const QString& name);\n' \
  > "$work/window_services/src/toolbox/modSystemUi.h"
printf '#include "records/C.h"\nclass UiServices { virtual bool isFormLoaded(const QString& formName) = 0; };\n' \
  > "$work/window_services/src/toolbox/modServices.h"
printf '// Whether uiServices().isFormLoaded is asked; a name like LoadedForms or isFormLoadedLater is fine.\nbool k() { return LoadedForms() || isFormLoadedLater(); }\n' \
  > "$work/window_services/src/link/modF.cpp"
mkdir -p "$work/window_services/src/measwindow"
printf '#include "records/C.h"\nbool m() { return LoadedForm(name) != nullptr || uiServices().isFormLoaded(name); }\n' \
  > "$work/window_services/src/measwindow/frmW.cpp"
readme window_services measwindow "records" "shell, plottuner, relaydock, sheetwriter, protocols, reports, service, programeditor, paramxfer"
check window_services 0 ""

# Only src/ is checked: a README under tests/ in another form is left alone.
tree tests_readme
mkdir -p "$work/tests_readme/tests/link"
printf '# tests/link\nUses: the simulator\n' > "$work/tests_readme/tests/link/README.md"
check tests_readme 0 ""

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
