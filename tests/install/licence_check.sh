#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the repository says its licence in its first lines,
# as the SPDX line "SPDX-License-Identifier: GPL-3.0-or-later".
#   licence_check.sh SOURCE_DIR
set -uo pipefail
source_dir=${1:?usage: licence_check.sh SOURCE_DIR}
# The list of source files is the repository's; a tree without one
# (an unpacked archive) cannot be checked.
files=$(git -C "$source_dir" ls-files 2>/dev/null) || { echo "not a git checkout: skipped"; exit 77; }
missing=0
while IFS= read -r f; do
  case "$f" in
    src/*|tests/*|bench/*|scripts/*|.ci/*|CMakeLists.txt) ;;
    *) continue ;;
  esac
  case "$f" in
    *.cpp|*.h|*.h.in|*.cpp.in|*.c|*CMakeLists.txt|*.cmake|*.sh|*.py|.ci/run) ;;
    *) continue ;;
  esac
  if ! head -n 3 "$source_dir/$f" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later'; then
    echo "no licence line: $f"
    missing=1
  fi
done <<<"$files"
exit $missing
