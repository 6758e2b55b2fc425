# Sourced by the Windows scripts. The caller defines say MESSAGE and
# die MESSAGE [HINT...]; apt-get's output goes to standard error, so that a
# script's standard output stays its answer.

# install_missing STEP PACKAGE...: apt-get installs those that are missing
# (through sudo when not root).
install_missing() {
  local step="$1" missing=() pkg
  shift
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  ((${#missing[@]})) || return 0
  local sudo=""
  if [[ "$(id -u)" -ne 0 ]]; then
    command -v sudo >/dev/null ||
      die "step '$step': ${missing[*]} missing, and no sudo to install them" \
        "install them: apt-get install ${missing[*]}"
    sudo=sudo
  fi
  say "installing ${missing[*]}"
  { $sudo apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
      "${missing[@]}"; } >&2 ||
    die "step '$step': apt-get could not install ${missing[*]}" \
      "install them by hand: apt-get install ${missing[*]}"
}
