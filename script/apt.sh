# Debian's apt, as the scripts on the host call it. Source it, then:
#
#   apt_update [SUDO...]             apt-get update
#   apt_install [SUDO...] -- ARGS... apt-get install (or build-dep) ARGS
#
# Two of our scripts may ask apt for something at the same moment (the two
# lanes of .ci/run on a fresh machine: one installs the tests' packages while
# the other installs what makes a Debian root). apt-get install waits for the
# other's lock when told to, but apt-get update never waits for the lists'
# lock and fails at once, so it is tried again while another apt holds it.

apt_lock_wait=600

apt_update() {
  local waited=0 log
  log=$(mktemp)
  until "$@" apt-get -q update >"$log" 2>&1; do
    if ! grep -q 'Could not get lock' "$log" || [ "$waited" -ge "$apt_lock_wait" ]; then
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
    [ "$waited" -gt 0 ] || echo "apt: another apt holds its lists' lock; waiting for it" >&2
    sleep 2
    waited=$((waited + 2))
  done
  cat "$log"
  rm -f "$log"
}

apt_install() {
  local as_root=()
  while [ "$1" != -- ]; do
    as_root+=("$1")
    shift
  done
  shift
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get -o DPkg::Lock::Timeout="$apt_lock_wait" \
    -y -q --no-install-recommends "$@"
}
