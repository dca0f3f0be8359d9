#!/usr/bin/env bash
# scripts/install-deps against a table of machines: dpkg-query, apt-get, sudo
# and id are stubs on a PATH of their own, which log every call; nothing is
# installed. Usage: install_deps_test.sh PATH-TO-install-deps
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir "$bin"

# The few real tools the script and the stubs use; nothing else is on PATH,
# so a sudo or an apt-get of this machine never stands in for a stub.
for tool in bash env mktemp rm tail cat; do
  ln -s "$(command -v "$tool")" "$bin/$tool"
done

# dpkg-query -W -f=FORMAT PACKAGE...: one line "PACKAGE STATUS" for each
# package it knows (every one but those of STUB_MISSING installed, those of
# STUB_KNOWN known but not installed), "no packages found" on stderr and
# status 1 for the others, as dpkg-query.
cat >"$bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
echo "dpkg-query $*" >>"$STUB_LOG"
shift 2
rc=0
for p in "$@"; do
  if [[ " $STUB_KNOWN " == *" $p "* ]]; then echo "$p not-installed"
  elif [[ " $STUB_MISSING " != *" $p "* ]]; then echo "$p installed"
  else echo "dpkg-query: no packages found matching $p" >&2; rc=1; fi
done
exit $rc
EOF
cat >"$bin/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "apt-get $* (uid $STUB_UID${SUDO_USER:+, sudo}, $DEBIAN_FRONTEND)" >>"$STUB_LOG"
if [ "$1" = install ] && [ -n "$STUB_APT_FAILS" ]; then
  echo "E: Unable to locate package $STUB_APT_FAILS"
  exit 100
fi
EOF
cat >"$bin/sudo" <<'EOF'
#!/usr/bin/env bash
echo "sudo $1" >>"$STUB_LOG"
SUDO_USER=tester STUB_UID=0 exec "$@"
EOF
cat >"$bin/id" <<'EOF'
#!/usr/bin/env bash
[ "$1" = -u ] && echo "$STUB_UID"
EOF
chmod +x "$bin"/dpkg-query "$bin"/apt-get "$bin"/sudo "$bin"/id

failures=0 passes=0
# check NAME ARGS MISSING KNOWN UID LEAVE APT_FAILS STATUS OUTPUT CALLS
#   MISSING: packages dpkg does not know; KNOWN: known, not installed; every
#   other package is installed. LEAVE: stubs taken off PATH (sudo, apt-get,
#   dpkg-query). OUTPUT: a pattern the output must match ("" for none).
#   CALLS: one pattern a line for the stubs' calls, as many as there were.
check() {
  local name=$1 args=$2 missing=$3 known=$4 uid=$5 leave=$6 apt_fails=$7 status=$8 output=$9
  local calls=${10}
  local path=$work/path-$name
  rm -rf "$path"
  cp -a "$bin" "$path"
  for t in $leave; do rm "$path/$t"; done
  : >"$work/log"
  local out rc
  # shellcheck disable=SC2086
  out=$(env -i PATH="$path" STUB_LOG="$work/log" STUB_MISSING="$missing" \
    STUB_KNOWN="$known" STUB_UID="$uid" STUB_APT_FAILS="$apt_fails" \
    "$path/bash" "$script" $args 2>&1)
  rc=$?
  local log
  log=$(cat "$work/log")
  local bad=()
  [ "$rc" = "$status" ] || bad+=("status $rc, wanted $status")
  if [ -z "$output" ]; then
    [ -z "$out" ] || bad+=("output where none was wanted")
  else
    # shellcheck disable=SC2053
    [[ "$out" == $output ]] || bad+=("output does not match: $output")
  fi
  local -a got want
  mapfile -t got <<<"$log"
  mapfile -t want <<<"$calls"
  if [ ${#got[@]} -ne ${#want[@]} ]; then
    bad+=("${#got[@]} calls, wanted ${#want[@]}")
  else
    local i
    for i in "${!want[@]}"; do
      # shellcheck disable=SC2053
      [[ "${got[$i]}" == ${want[$i]} ]] || bad+=("call $((i + 1)) does not match: ${want[$i]}")
    done
  fi
  if [ ${#bad[@]} -eq 0 ]; then
    passes=$((passes + 1))
    echo "ok   $name"
  else
    failures=$((failures + 1))
    echo "FAIL $name"
    printf '     %s\n' "${bad[@]}" "output:" "$out" "calls:" "$log"
  fi
}

# The one query: for the build's packages alone, or with the test's and the
# package build's.
# shellcheck disable=SC2016
query='dpkg-query -W -f=${Package} ${db:Status-Status}\\n'  # a pattern: \\ is one backslash
q_build="$query cmake *nlohmann-json3-dev"
q_test="$query cmake *nlohmann-json3-dev *libgtest-dev *tmux *"
q_all="$q_test dpkg-dev *lintian*"
update="apt-get update -q (uid 0, noninteractive)"

check all-present-build "" "" "" 1000 "" "" 0 "" "$q_build"
check all-present-everything "test package" "" "" 1000 "" "" 0 "" "$q_all"
# A test package missing is not the build's business.
check build-ignores-test-packages "" "tmux" "" 0 "" "" 0 "" "$q_build"
check one-missing-as-root "test" "" "tmux" 0 "" "" 0 \
  "install-deps: installing tmux" \
  "$q_test
$update
apt-get install -y -q tmux (uid 0, noninteractive)"
# Unknown to dpkg (never installed, no status at all) is missing too.
check unknown-to-dpkg-through-sudo "test package" "nlohmann-json3-dev lintian" "" 1000 "" "" 0 \
  "install-deps: installing nlohmann-json3-dev lintian" \
  "$q_all
sudo env
apt-get update -q (uid 0, sudo, noninteractive)
sudo env
apt-get install -y -q nlohmann-json3-dev lintian (uid 0, sudo, noninteractive)"
check no-sudo "" "cmake" "" 1000 "sudo" "" 1 \
  "install-deps: cannot install cmake: not root and no sudo*" "$q_build"
check no-apt "test" "jq git" "" 0 "apt-get" "" 1 \
  "install-deps: cannot install jq git: no apt-get*" "$q_test"
check apt-fails "" "g++" "" 0 "" "g++" 1 \
  "install-deps: installing g++*Unable to locate package g++*install-deps: could not install g++ *" \
  "$q_build
$update
apt-get install -y -q g++ (uid 0, noninteractive)"
check unknown-group "tests" "" "" 0 "" "" 1 "install-deps: unknown group \"tests\"*" ""
check not-debian "" "" "" 0 "dpkg-query apt-get" "" 0 \
  "install-deps: no dpkg-query*needs cmake *nlohmann-json3-dev" ""

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
