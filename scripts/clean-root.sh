#!/usr/bin/env bash
# Builds the Debian package as a build daemon does, then tests it as Debian's
# CI does: in a minimal Debian 12 root that holds only build-essential,
# dpkg-dev and the package's declared Build-Depends (apt-get build-dep), so
# that anything the build or its unit tests need and the package does not
# declare fails here; built as an ordinary user, unit tests included; then
# the package's autopkgtest run in the same root (autopkgtest -- null), which
# installs the package there with nothing but its Depends and the test's.
#
# The root without the Build-Depends is made with debootstrap (minbase), from
# the Debian mirror of this machine's own apt sources, and kept as a tarball
# in VELQUORA_ROOT_CACHE (/var/cache/velquora unless set) for a week.
# Needs root (chroot, mount) and debootstrap; the network only to the mirror.
# Usage: scripts/clean-root.sh [OUTPUT_FOLDER]   (build/clean-root unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/clean-root}
suite=bookworm
arch=$(dpkg --print-architecture)
version=$(dpkg-parsechangelog -S Version)
cache=${VELQUORA_ROOT_CACHE:-/var/cache/velquora}
tarball=${cache}/${suite}-${arch}-build-essential.tar
say() { echo "clean-root: $*"; }

((EUID == 0)) || { say "needs root (chroot and mount)" >&2; exit 1; }
command -v debootstrap >/dev/null || { say "needs debootstrap (apt-get install debootstrap)" >&2; exit 1; }

# This machine's Debian repositories (the main one, its updates, security),
# as apt itself reads them from its sources; other origins are left out, as
# the root has no keys for them.
repositories=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
  'Identifier: Packages' 'Origin: Debian' | sort -u)
mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Label: Debian' 'Identifier: Packages' | head -n 1)
[[ -n ${mirror} ]] || { say "no Debian mirror in this machine's apt sources (apt-get update first?)" >&2; exit 1; }

mkdir -p "${out}"
out=$(cd "${out}" && pwd)
root=${out}/root
mounted=()
unmount_all() {
  local at
  for ((at = ${#mounted[@]} - 1; at >= 0; at--)); do
    umount "${mounted[at]}" || umount -l "${mounted[at]}" || true
  done
  mounted=()
}
trap unmount_all EXIT
# Never remove a root while anything is mounted in it (its /dev is the
# machine's own).
remove_root() {
  if findmnt -rn -o TARGET | grep -q "^${root}/"; then
    say "something is still mounted in ${root}: not removed" >&2
    exit 1
  fi
  rm -rf --one-file-system "${root}"
}
in_root() { chroot "${root}" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive "$@"; }
# Usage: mount_at FOLDER_IN_ROOT MOUNT_ARGUMENT...
mount_at() {
  local at=${root}/$1
  shift
  mount "$@" "${at}" || { say "cannot mount $* on ${at}" >&2; exit 1; }
  mounted+=("${at}")
}
mount_in_root() {
  mount_at proc -t proc proc
  mount_at dev --bind /dev
  mount_at dev/pts --bind /dev/pts
}

# The cached root: made when missing, older than a week or from another mirror.
if [[ ! -f ${tarball} || ! -f ${tarball}.mirror || $(cat "${tarball}.mirror") != "${mirror}" ||
  -n $(find "${tarball}" -mtime +7) ]]; then
  started=$(date +%s)
  say "debootstrap --variant=minbase ${suite} from ${mirror}"
  remove_root
  debootstrap --variant=minbase --include=build-essential,dpkg-dev --arch="${arch}" \
    "${suite}" "${root}" "${mirror}" >"${out}/debootstrap.log" 2>&1 ||
    { tail -n 30 "${out}/debootstrap.log"; say "debootstrap failed: ${out}/debootstrap.log"; exit 1; }
  while read -r uri release components; do
    echo "deb ${uri} ${release} ${components}"
  done <<<"${repositories}" >"${root}/etc/apt/sources.list"
  # The machine's own acquire settings (proxies, a frozen mirror's dates).
  apt-config dump Acquire | grep -v '^Acquire::IndexTargets' \
    >"${root}/etc/apt/apt.conf.d/90velquora-acquire"
  mount_in_root
  in_root apt-get -q update >"${out}/upgrade.log" 2>&1 &&
    in_root apt-get -q -y dist-upgrade >>"${out}/upgrade.log" 2>&1 &&
    in_root apt-get clean ||
    { tail -n 30 "${out}/upgrade.log"; say "apt-get failed in the new root"; exit 1; }
  unmount_all
  mkdir -p "${cache}"
  tar -C "${root}" --numeric-owner -cf "${tarball}.part" . && mv "${tarball}.part" "${tarball}"
  echo "${mirror}" >"${tarball}.mirror"
  say "root made and cached in $(($(date +%s) - started)) s: ${tarball}"
else
  remove_root
  mkdir -p "${root}"
  tar -C "${root}" --numeric-owner -xf "${tarball}"
  say "root from the cache ${tarball} ($(du -sh "${tarball}" | cut -f1))"
fi
mount_in_root

# The source, as dpkg-buildpackage sees it in a clean checkout, owned by an
# ordinary user who builds it (as buildds and sbuild do).
in_root useradd --create-home builder
bash scripts/copy-source.sh "${root}/build/velquora"
in_root chown -R builder:builder /build

started=$(date +%s)
log=${out}/build.log
{
  in_root apt-get -q update &&
    in_root apt-get -q -y --no-install-recommends build-dep /build/velquora &&
    chroot --userspec=builder:builder "${root}" env -i PATH=/usr/bin:/bin HOME=/home/builder \
      LANG=C.UTF-8 DEB_BUILD_OPTIONS="parallel=$(nproc)" \
      sh -c 'cd /build/velquora && dpkg-buildpackage -us -uc'
} >"${log}" 2>&1 || { tail -n 60 "${log}"; say "the build failed: ${log}"; exit 1; }
installed=$(grep -Eo '[0-9]+ newly installed' "${log}" | tail -n 1 || true)
tests=$(grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "${log}" | tail -n 1 || true)
say "built in $(($(date +%s) - started)) s with only the Build-Depends (${installed:-none} by build-dep); unit tests: ${tests:-none ran}"

started=$(date +%s)
log=${out}/autopkgtest.log
status=0
{
  in_root apt-get -q -y --no-install-recommends install autopkgtest &&
    in_root autopkgtest "/build/velquora_${version}.dsc" "/build/velquora_${version}_${arch}.deb" -- null
} >"${log}" 2>&1 || status=$?
# What the test said, and autopkgtest's verdict.
awk '/: test [^ ]+: \[-+$/ { said = 1; print; next }
  /: test [^ ]+: -+\]$/ { said = 0; print }
  /@@@@ summary$/ { verdict = 1; print; next }
  verdict && /^autopkgtest \[/ { verdict = 0 }
  said || verdict' "${log}"
if ((status)); then
  tail -n 40 "${log}"
  say "autopkgtest failed (status ${status}): ${log}"
  exit 1
fi
say "autopkgtest passed in $(($(date +%s) - started)) s"
cp "${root}"/build/*.deb "${root}"/build/*.dsc "${out}/"
unmount_all
remove_root
