# Shared by the packaging checks: every failed expectation is reported, and `finish` exits non-zero if any was.
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

expect_file() {
  [ -f "$1" ] || fail "missing file $1"
}

expect_executable() {
  [ -f "$1" ] && [ -x "$1" ] || fail "missing executable $1"
}

# expect_line FILE LINE: FILE holds LINE exactly, as a whole line.
expect_line() {
  grep -qxF -- "$2" "$1" 2>/dev/null || fail "$1 lacks the line: $2"
}

# Prints "WIDTH HEIGHT" of a PNG file from its header, or nothing when the file is not a PNG.
png_size() {
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || return 0
  od -An -tu1 -j 16 -N 8 "$1" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}

# expect_png FILE SIZE: FILE is a square PNG of SIZE pixels.
expect_png() {
  local actual
  actual=$(png_size "$1" 2>/dev/null)
  [ "$actual" = "$2 $2" ] || fail "$1 should be a ${2}x$2 PNG, found: ${actual:-not a PNG}"
}

finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
