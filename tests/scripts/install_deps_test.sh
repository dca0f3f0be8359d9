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
# package it knows (STUB_INSTALLED installed, STUB_KNOWN not installed),
# "no packages found" on stderr and status 1 for the others, as dpkg-query.
cat >"$bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
echo "dpkg-query $*" >>"$STUB_LOG"
shift 2
rc=0
for p in "$@"; do
  if [[ " $STUB_INSTALLED " == *" $p "* ]]; then echo "$p installed"
  elif [[ " $STUB_KNOWN " == *" $p "* ]]; then echo "$p not-installed"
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

build="cmake g++ make libncurses-dev nlohmann-json3-dev"
test_="libgtest-dev tmux jq python3 clang libclang-rt-14-dev git acl attr"
package="dpkg-dev file lintian"
without() {  # $1 less the words of $2
  local out=() w
  for w in $1; do [[ " $2 " == *" $w "* ]] || out+=("$w"); done
  echo "${out[*]}"
}

failures=0 passes=0
# case NAME ARGS INSTALLED KNOWN UID LEAVE APT_FAILS STATUS OUTPUT CALLS
#   LEAVE: stubs taken off PATH (sudo, apt-get, dpkg-query);
#   OUTPUT: a pattern the script's output must match ("" for no output);
#   CALLS: the log of the stubs' calls, one per line, exactly.
check() {
  local name=$1 args=$2 installed=$3 known=$4 uid=$5 leave=$6 apt_fails=$7 status=$8 output=$9
  local calls=${10}
  local path=$work/path-$name
  rm -rf "$path"
  cp -a "$bin" "$path"
  for t in $leave; do rm "$path/$t"; done
  : >"$work/log"
  local out rc
  # shellcheck disable=SC2086
  out=$(env -i PATH="$path" STUB_LOG="$work/log" STUB_INSTALLED="$installed" \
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
  [ "$log" = "$calls" ] || bad+=("calls differ; wanted:" "$calls")
  if [ ${#bad[@]} -eq 0 ]; then
    passes=$((passes + 1))
    echo "ok   $name"
  else
    failures=$((failures + 1))
    echo "FAIL $name"
    printf '     %s\n' "${bad[@]}" "output:" "$out" "calls:" "$log"
  fi
}

all="$build $test_ $package"
q_build="dpkg-query -W -f=\${Package} \${db:Status-Status}\\n $build"
q_test="dpkg-query -W -f=\${Package} \${db:Status-Status}\\n $build $test_"
q_all="dpkg-query -W -f=\${Package} \${db:Status-Status}\\n $all"
update="apt-get update -q (uid 0, noninteractive)"

check all-present-build "" "$all" "" 1000 "" "" 0 "" "$q_build"
check all-present-everything "test package" "$all" "" 1000 "" "" 0 "" "$q_all"
# A test package missing is not the build's business.
check build-ignores-test-packages "" "$(without "$all" tmux)" "" 0 "" "" 0 "" "$q_build"
check one-missing-as-root "test" "$(without "$all" tmux)" "tmux" 0 "" "" 0 \
  "install-deps: installing tmux" \
  "$q_test
$update
apt-get install -y -q tmux (uid 0, noninteractive)"
# Unknown to dpkg (never installed, no status at all) is missing too.
check unknown-to-dpkg-through-sudo "test package" "$(without "$all" "nlohmann-json3-dev lintian")" \
  "" 1000 "" "" 0 "install-deps: installing nlohmann-json3-dev lintian" \
  "$q_all
sudo env
apt-get update -q (uid 0, sudo, noninteractive)
sudo env
apt-get install -y -q nlohmann-json3-dev lintian (uid 0, sudo, noninteractive)"
check no-sudo "" "$(without "$all" cmake)" "" 1000 "sudo" "" 1 \
  "install-deps: cannot install cmake: not root and no sudo*" "$q_build"
check no-apt "test" "$(without "$all" "jq git")" "" 0 "apt-get" "" 1 \
  "install-deps: cannot install jq git: no apt-get*" "$q_test"
check apt-fails "" "$(without "$all" g++)" "" 0 "" "g++" 1 \
  "install-deps: installing g++*Unable to locate package g++*install-deps: could not install g++ *" \
  "$q_build
$update
apt-get install -y -q g++ (uid 0, noninteractive)"
check unknown-group "tests" "$all" "" 0 "" "" 1 "install-deps: unknown group \"tests\"*" ""
check not-debian "" "" "" 0 "dpkg-query apt-get" "" 0 "install-deps: no dpkg-query*needs $build" ""

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
