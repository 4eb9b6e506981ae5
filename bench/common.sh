# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by startup.sh and shell.sh, with their arguments [BUILD_DIR]
# [RECORDS]: the program and the message generator of that build, need TOOL...
# to end the run when a tool is missing, a work folder with an empty data
# folder that goes when the script ends, and the environment every run shares.

build=${1:-$(dirname "$0")/../build}
records=${2:-65535}

quillday="$build/src/app/quillday"
gen="$build/bench/quillday_genmessages"
for tool in "$quillday" "$gen"; do
    [[ -x $tool ]] || { echo "missing $tool: build first" >&2; exit 1; }
done

need() {
    for tool; do
        command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
    done
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data"

export QUILLDAY_DATA_DIR="$work/data"
export LC_ALL=C.UTF-8    # numeric dd/MM/yyyy dates, English names, as generated
# The shell's commands and the login start need no display: none is given.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
