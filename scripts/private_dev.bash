# A private /dev for everything that looks for serial ports: the logger, the
# probe, Wine. On these machines /dev/ttyS0 is the kernel console and must
# never be opened, and two runs side by side must never find each other's
# simulated instrument. So such runs happen in a mount namespace of their own
# whose /dev holds only null, zero, full, random, urandom, a new devpts
# instance (with ptmx) and a private shm: no serial device, console or
# virtual terminal exists there, only the pseudo-terminals made inside.
# Sourced by scripts/wine_prefix.bash (every Wine run) and
# tests/e2e/harness.bash.

# Sets PRIVATE_NAMESPACE to the command that runs what follows it in a new
# mount namespace (and, when not root, a new user namespace where the caller
# is root), and exports the machine's own namespace for private_dev to check
# against. Mounts made there never reach the machine's namespace.
#   private_namespace; exec "${PRIVATE_NAMESPACE[@]}" COMMAND...
private_namespace() {
  PRIVATE_NAMESPACE=(unshare --mount --propagation private --)
  if [[ $(id -u) -ne 0 ]]; then
    PRIVATE_NAMESPACE=(unshare --user --map-root-user --mount --propagation private --)
  fi
  KALDO_OUTER_MOUNT_NS=$(readlink /proc/self/ns/mnt)
  export KALDO_OUTER_MOUNT_NS
}

# in_private_namespace COMMAND...: runs the command there.
in_private_namespace() {
  private_namespace
  "${PRIVATE_NAMESPACE[@]}" "$@"
}

# True in a namespace made as above: not the one recorded before, and not
# the parent process's. Where the parent's can't be read (it belongs to
# another user), only a user namespace that maps one user (--map-root-user)
# counts: from there no namespace of the machine's can be changed.
in_private_dev_namespace() {
  local here parent map
  here=$(readlink /proc/self/ns/mnt) || return 1
  [[ -n $here && -n ${KALDO_OUTER_MOUNT_NS:-} && $here != "$KALDO_OUTER_MOUNT_NS" ]] || return 1
  if parent=$(readlink "/proc/$PPID/ns/mnt" 2>/dev/null) && [[ -n $parent ]]; then
    [[ $here != "$parent" ]]
  else
    map=$(cat /proc/self/uid_map) || return 1
    [[ $(wc -l <<<"$map") -eq 1 && $(awk '{ print $3 }' <<<"$map") -eq 1 ]]
  fi
}

# Replaces /dev, in this mount namespace only, by a tmpfs with the few nodes
# that programs and pseudo-terminals need. Refuses (status 1) outside a
# namespace made as above, and when anything else is found in the new /dev.
private_dev() {
  if ! in_private_dev_namespace; then
    echo "private_dev: not in a private mount namespace; /dev left alone" >&2
    return 1
  fi
  local dev node
  dev=$(mktemp -d "${TMPDIR:-/tmp}/kaldo-dev.XXXXXX") || return 1
  mount -t tmpfs -o mode=755,nosuid,noexec tmpfs "$dev" || return 1
  for node in null zero full random urandom; do
    : >"$dev/$node" && mount --bind "/dev/$node" "$dev/$node" || return 1
  done
  mkdir "$dev/pts" "$dev/shm" || return 1
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$dev/pts" || return 1
  ln -s pts/ptmx "$dev/ptmx" || return 1
  mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$dev/shm" || return 1
  ln -s /proc/self/fd "$dev/fd" &&
    ln -s /proc/self/fd/0 "$dev/stdin" &&
    ln -s /proc/self/fd/1 "$dev/stdout" &&
    ln -s /proc/self/fd/2 "$dev/stderr" || return 1
  mount --rbind "$dev" /dev || return 1
  umount --lazy "$dev"
  rmdir "$dev"

  for node in /dev/*; do
    case ${node#/dev/} in
      null | zero | full | random | urandom | ptmx | pts | shm | fd | stdin | stdout | stderr) ;;
      *)
        echo "private_dev: unexpected $node in the private /dev" >&2
        return 1
        ;;
    esac
  done
}
