# SPDX-License-Identifier: GPL-3.0-or-later
# For the test scripts, as support/Patience.h is for the test programs:
# `patience SECONDS` prints the bound of a wait on another process, SECONDS
# on an ordinary machine stretched by the suite's time factor (the larger of
# QUILLDAY_TEST_TIME_FACTOR and QUILLDAY_CONFIGURED_TIME_FACTOR), rounded up.
patience() {
  awk -v base="$1" -v a="${QUILLDAY_TEST_TIME_FACTOR:-1}" -v b="${QUILLDAY_CONFIGURED_TIME_FACTOR:-1}" 'BEGIN {
    for (i = 1; i <= 2; i++) {
      f = i == 1 ? a : b
      if (f !~ /^[0-9]+(\.[0-9]*)?$/ || f + 0 < 1) {
        printf "the time factor must be a number of at least 1, not \"%s\"\n", f > "/dev/stderr"
        exit 2
      }
    }
    f = a + 0 > b + 0 ? a : b
    s = base * f
    printf "%d\n", s == int(s) ? s : int(s) + 1
  }'
}
