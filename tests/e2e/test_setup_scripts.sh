# scripts/common.sh's package install: as root directly, through sudo where there is one,
# and without sudo the exact command to run as root and a stop. Runs against a copy of
# common.sh with a package list of its own, and stand-ins for id, sudo and apt-get that
# only note how they were called, so nothing is ever installed.
set -euo pipefail
source "$QV8_SOURCE/tests/e2e/lib.sh"

mkdir -p root/scripts tools
cp "$QV8_SOURCE/scripts/common.sh" root/scripts/
printf '[build]\nbash\nqv8-no-such-package\n[test]\nqv8-another-missing-one\n' >root/scripts/deps.txt

# Only these commands are on PATH: no sudo unless a case puts its stand-in there.
for tool in bash env dpkg-query grep tr dirname cat; do
    ln -s "$(command -v "$tool")" "tools/$tool"
done
stand_in() { # NAME BODY
    printf '#!%s\n%s\n' "$(command -v bash)" "$2" >"tools/$1"
    chmod +x "tools/$1"
}
stand_in apt-get 'echo "apt-get $*" >>"$CALLS"'
stand_in id '[ "$1" = -u ] && echo "$UID_SEEN"'

# install SECTIONS...: runs install_packages as the user UID_SEEN; its output in out.txt,
# what it called in calls.txt.
install() {
    rm -f calls.txt
    CALLS=$PWD/calls.txt PATH=$PWD/tools bash -c 'source root/scripts/common.sh; install_packages "$@"' \
        install "$@" >out.txt 2>&1
}

# A user without sudo: the exact su line for the missing packages of the sections asked
# for, nothing run, status 1.
export UID_SEEN=1000
if install build test; then fail "install without sudo succeeded: $(cat out.txt)"; fi
expected="    su -c 'apt-get update && apt-get install -y --no-install-recommends qv8-no-such-package qv8-another-missing-one'"
grep -qxF "$expected" out.txt || fail "no su line for the missing packages: $(cat out.txt)"
grep -q "There is no sudo here" out.txt || fail "the message does not say why: $(cat out.txt)"
[ ! -e calls.txt ] || fail "without sudo something was called: $(cat calls.txt)"

# Nothing missing: nothing asked, nothing run.
printf '[build]\nbash\n' >root/scripts/deps.txt
install build || fail "nothing to install failed: $(cat out.txt)"
[ ! -e calls.txt ] && [ ! -s out.txt ] || fail "nothing to install still did something: $(cat out.txt)"

# With sudo: apt-get through it.
printf '[build]\nqv8-no-such-package\n' >root/scripts/deps.txt
stand_in sudo 'echo "sudo $*" >>"$CALLS"'
install build || fail "install through sudo failed: $(cat out.txt)"
grep -q "^sudo env DEBIAN_FRONTEND=noninteractive apt-get install .*qv8-no-such-package$" calls.txt \
    || fail "not installed through sudo: $(cat calls.txt)"

# As root: apt-get directly, even where sudo exists.
UID_SEEN=0 install build || fail "install as root failed: $(cat out.txt)"
grep -q "^apt-get install .*qv8-no-such-package$" calls.txt || fail "root did not run apt-get: $(cat calls.txt)"
! grep -q "^sudo" calls.txt || fail "root went through sudo: $(cat calls.txt)"
echo "test_setup_scripts: ok"
