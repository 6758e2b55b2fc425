# Debian source packages for the Windows cross-builds, fetched with apt-get
# source through a deb-src list and apt state of their own (the machine's
# apt set-up stays untouched). KALDO_DEBIAN_MIRROR=URL takes another mirror.
# Sourced; needs $cache, and say/die defined by the caller.

# deb-src lines for KALDO_DEBIAN_MIRROR when set, else for the machine's own
# Debian mirrors (deb822 and one-line files), else deb.debian.org bookworm.
debian_src_lines() {
  local found=0 file keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  if [[ -n "${KALDO_DEBIAN_MIRROR:-}" ]]; then
    local suite
    suite="$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")"
    echo "deb-src [signed-by=$keyring] $KALDO_DEBIAN_MIRROR ${suite:-bookworm} main"
    return 0
  fi
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$file" ]] || continue
    awk -v RS= '
      /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*debian/ {
        uris = suites = comps = signed = ""
        n = split($0, lines, "\n")
        for (i = 1; i <= n; i++) {
          if (lines[i] ~ /^URIs:/) uris = substr(lines[i], 6)
          if (lines[i] ~ /^Suites:/) suites = substr(lines[i], 8)
          if (lines[i] ~ /^Components:/) comps = substr(lines[i], 12)
          if (lines[i] ~ /^Signed-By:/) signed = substr(lines[i], 11)
        }
        gsub(/^ +| +$/, "", signed)
        nu = split(uris, u, " "); ns = split(suites, s, " ")
        for (a = 1; a <= nu; a++) for (b = 1; b <= ns; b++) {
          opt = signed != "" && signed !~ /\n/ ? " [signed-by=" signed "]" : ""
          print "deb-src" opt " " u[a] " " s[b] " " comps
        }
      }' "$file"
  done | grep -E '^deb-src' && found=1
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f "$file" ]] || continue
    sed -nE 's/^deb(\s+\[[^]]*\])?\s+(\S*debian\S*)\s+(\S+)\s+(.*)$/deb-src\1 \2 \3 \4/p' "$file"
  done | grep -E '^deb-src' && found=1
  if ((!found)); then
    echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main"
  fi
  return 0
}

# Unpacks Debian's source of package $1 at version $2 (the host's binary
# package's) into $cache/src/<package>-<version> and prints the tree; kept,
# so that a failed build does not fetch it again. When the mirror has moved
# on to a newer Debian revision (a security update), takes the newest version
# that contains $3 (default: the same major.minor series). The private apt
# state is $debian_apt (default $cache/apt-src); its lists are fetched once
# per run of the calling script.
debian_source() {
  local package="$1" debver="$2" srcdir="$cache/src/$1-$2"
  local series="${3:-$(sed -E 's/^([0-9]+\.[0-9]+)\..*/\1./' <<<"$2")}"
  if [[ -f "$srcdir/.kaldo-unpacked" ]]; then
    find "$srcdir" -mindepth 1 -maxdepth 1 -type d | head -1
    return
  fi
  local apt="${debian_apt:-$cache/apt-src}"
  mkdir -p "$apt/lists/partial" "$apt/parts" "$apt/cache/archives/partial"
  rm -rf "$srcdir"
  mkdir -p "$srcdir"
  debian_src_lines >"$apt/sources.list"
  local opts=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/parts"
              -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache"
              -o APT::Sandbox::User=root -o Debug::NoLocking=1)
  # $$ is the calling script's even inside $(...): one update per run, so
  # the lists are never older than the run that uses them.
  if [[ "$(cat "$apt/.updated" 2>/dev/null)" != "$$" ]]; then
    say "sources: apt-get update (private lists in $apt) of:"
    sed 's/^/     /' "$apt/sources.list" >&2
    apt-get "${opts[@]}" --error-on=any update -qq >&2 ||
      die "step 'sources': apt-get update of the deb-src list failed" \
        "check the network and the mirror in $apt/sources.list (or set KALDO_DEBIAN_MIRROR)"
    echo "$$" >"$apt/.updated"
  fi
  local want="$debver" versions
  versions="$(apt-cache "${opts[@]}" showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p')"
  if ! grep -qxF "$debver" <<<"$versions"; then
    want="$(grep -F "$series" <<<"$versions" | sort -V | tail -1 || true)"
    [[ -n "$want" ]] || die "step 'sources': no $package source of the $series series on the mirror" \
      "the host has $debver; see $apt/sources.list"
    say "sources: $package $debver is gone from the mirror, taking $want"
  fi
  say "sources: apt-get source $package=$want"
  (cd "$srcdir" && apt-get "${opts[@]}" source -qq "$package=$want" >&2) ||
    die "step 'sources': apt-get source $package=$want failed (its messages are above)" \
      "a 404: the mirror does not carry that source (set KALDO_DEBIAN_MIRROR to one that does)" \
      "apt-get source needs dpkg-dev and xz-utils: apt-get install dpkg-dev xz-utils"
  local tree
  tree="$(find "$srcdir" -mindepth 1 -maxdepth 1 -type d | head -1)"
  [[ -n "$tree" ]] || die "step 'sources': apt-get source left no unpacked $package tree in $srcdir"
  : >"$srcdir/.kaldo-unpacked"
  echo "$tree"
}
