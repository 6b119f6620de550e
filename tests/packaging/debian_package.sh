#!/usr/bin/env bash
# cpack -G DEB, into a temporary folder, gives a package with the right
# control fields and contents, in which lintian (when installed) finds no tag
# at all, pedantic and informational ones included, but for the TOLERATED
# tags given; a build that is not hardened (a sanitizer or debug build) is
# only held to no error.
# Usage: debian_package.sh BUILD_DIR EXPECTED_VERSION HARDENED(ON|OFF) [TOLERATED...]
source "$(dirname "$0")/lib.sh"
build=$1 version=$2 hardened=$3
tolerated=("${@:4}")
need_tool dpkg-deb
need_tool dpkg-shlibdeps

cpack -G DEB --config "${build}/CPackConfig.cmake" -B "${work}/out" >"${work}/cpack.log" 2>&1 ||
  { cat "${work}/cpack.log" >&2; fail "cpack failed"; finish; }
arch=$(dpkg --print-architecture)
deb=${work}/out/velquora_${version}_${arch}.deb
[[ -f ${deb} ]] || { fail "no ${deb##*/}; cpack made: $(ls "${work}/out")"; finish; }

field() { dpkg-deb -f "${deb}" "$1"; }
while IFS='|' read -r name value; do
  [[ $(field "${name}") == "${value}" ]] || fail "${name}: '$(field "${name}")', expected '${value}'"
done <<FIELDS
Package|velquora
Version|${version}
Architecture|${arch}
Section|games
Priority|optional
Maintainer|velquora developers <dev@velquora.invalid>
FIELDS
# The run-time libraries come from dpkg-shlibdeps, with versions: the C
# library always, the C++ runtime when the binary links it dynamically (all
# but a build with VELQUORA_STATIC_RUNTIME).
depends=$(field Depends)
libraries=(libc6)
if readelf -d "${build}/src/velquora" | grep -q 'NEEDED.*libstdc++'; then
  libraries+=(libstdc++6)
fi
for library in "${libraries[@]}"; do
  [[ ${depends} == *"${library} (>= "[0-9]* ]] || fail "Depends '${depends}' lacks a versioned ${library}"
done
description=$(field Description)
[[ $(head -n 1 <<<"${description}") == "biorhythm compatibility of two people" ]] ||
  fail "Description synopsis: '$(head -n 1 <<<"${description}")'"
(($(wc -l <<<"${description}") >= 3)) || fail "Description has no real extended text"

# Contents: owned by root, the binary executable in /usr/games as Debian
# wants for section games (and not also in /usr/bin), nothing outside /usr.
dpkg-deb -c "${deb}" >"${work}/contents"
while read -r path mode; do
  grep -qE "^${mode} root/root .* \./${path}\$" "${work}/contents" ||
    fail "package lacks ${path} with mode ${mode}"
done <<'CONTENTS'
usr/games/velquora -rwxr-xr-x
usr/share/man/man6/velquora.6.gz -rw-r--r--
usr/share/doc/velquora/copyright -rw-r--r--
usr/share/doc/velquora/changelog.gz -rw-r--r--
usr/share/bash-completion/completions/velquora -rw-r--r--
usr/share/zsh/vendor-completions/_velquora -rw-r--r--
usr/share/fish/vendor_completions.d/velquora.fish -rw-r--r--
CONTENTS
awk '$6 != "./" && $6 != "./usr/" && $6 !~ /^\.\/usr\// { print }' "${work}/contents" >"${work}/stray"
[[ -s ${work}/stray ]] && fail "files outside /usr: $(cat "${work}/stray")"
grep -q ' \./usr/bin/' "${work}/contents" && fail "the package also has /usr/bin"
awk '$2 != "root/root" { print }' "${work}/contents" >"${work}/owners"
[[ -s ${work}/owners ]] && fail "entries not owned by root: $(cat "${work}/owners")"

# The licence, in the machine-readable form, is LICENSE's.
copyright=$(dpkg-deb --fsys-tarfile "${deb}" | tar -xOf - ./usr/share/doc/velquora/copyright)
grep -qx 'License: Expat' <<<"${copyright}" || fail "the copyright file names no Expat (MIT) licence"
grep -qF 'THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR' <<<"${copyright}" ||
  fail "the copyright file lacks the licence text"

# The packaged binary is stripped and runs.
dpkg-deb -x "${deb}" "${work}/unpacked"
if command -v readelf >/dev/null 2>&1; then
  readelf -S "${work}/unpacked/usr/games/velquora" | grep -q '\.debug_info' &&
    fail "the packaged binary is not stripped"
fi
"${work}/unpacked/usr/games/velquora" --version </dev/null | grep -qx "velquora ${version%.*}" ||
  fail "the packaged binary does not answer --version"

if command -v lintian >/dev/null 2>&1; then
  if [[ ${hardened} == ON ]]; then
    lintian -I -E --pedantic "${deb}" >"${work}/lintian" || fail "lintian failed"
    cp "${work}/lintian" "${work}/tags"
    for tag in "${tolerated[@]}"; do
      grep -v ": ${tag}\( \|$\)" "${work}/tags" >"${work}/kept" || true
      mv "${work}/kept" "${work}/tags"
    done
    [[ -s ${work}/tags ]] && fail "lintian -I -E --pedantic found tags: $(cat "${work}/tags")"
  else
    lintian --fail-on error --display-info "${deb}" >"${work}/lintian" || fail "lintian found errors"
  fi
  cat "${work}/lintian"
else
  echo "note: lintian is not installed; the package was not linted"
fi

finish
