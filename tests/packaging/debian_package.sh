#!/usr/bin/env bash
# The binary package that dpkg-buildpackage made (scripts/package.sh) has the
# right control fields and contents: the game in /usr/games, its manual in
# section 6, the documents debhelper installs, the licence in the
# machine-readable form, a stripped binary that runs and names no folder it
# was built in.
# Usage: debian_package.sh DEB EXPECTED_VERSION
source "$(dirname "$0")/lib.sh"
deb=$1 version=$2
need_tool dpkg-deb
[[ -f ${deb} ]] || { fail "no package ${deb}"; finish; }
arch=$(dpkg --print-architecture)

field() { dpkg-deb -f "${deb}" "$1"; }
while IFS='|' read -r name value; do
  [[ $(field "${name}") == "${value}" ]] || fail "${name}: '$(field "${name}")', expected '${value}'"
done <<FIELDS
Package|velquora
Version|${version}
Architecture|${arch}
Section|games
Priority|optional
Multi-Arch|foreign
Maintainer|velquora developers <dev@velquora.invalid>
FIELDS
# The run-time libraries come from dpkg-shlibdeps, with versions.
depends=$(field Depends)
for library in libc6 libstdc++6 libtinfo6; do
  [[ ${depends} == *"${library} (>= "[0-9]* ]] || fail "Depends '${depends}' lacks a versioned ${library}"
done
description=$(field Description)
[[ $(head -n 1 <<<"${description}") == "biorhythm compatibility of two people" ]] ||
  fail "Description synopsis: '$(head -n 1 <<<"${description}")'"
for command in compare chart cycles; do
  grep -qw "${command}" <<<"${description}" || fail "the description does not mention ${command}"
done

# Contents: owned by root, the game in /usr/games as Debian wants for section
# games (and not also in /usr/bin), nothing outside /usr.
dpkg-deb -c "${deb}" >"${work}/contents"
while read -r path mode; do
  grep -qE "^${mode} root/root .* \./${path}\$" "${work}/contents" ||
    fail "package lacks ${path} with mode ${mode}"
done <<'CONTENTS'
usr/games/velquora -rwxr-xr-x
usr/share/man/man6/velquora.6.gz -rw-r--r--
usr/share/doc/velquora/copyright -rw-r--r--
usr/share/doc/velquora/changelog.gz -rw-r--r--
usr/share/doc/velquora/NEWS.gz -rw-r--r--
usr/share/bash-completion/completions/velquora -rw-r--r--
usr/share/zsh/vendor-completions/_velquora -rw-r--r--
usr/share/fish/vendor_completions.d/velquora.fish -rw-r--r--
CONTENTS
awk '$6 != "./" && $6 != "./usr/" && $6 !~ /^\.\/usr\// { print }' "${work}/contents" >"${work}/stray"
[[ -s ${work}/stray ]] && fail "files outside /usr: $(cat "${work}/stray")"
grep -q ' \./usr/bin/' "${work}/contents" && fail "the package also has /usr/bin"
awk '$2 != "root/root" { print }' "${work}/contents" >"${work}/owners"
[[ -s ${work}/owners ]] && fail "entries not owned by root: $(cat "${work}/owners")"

dpkg-deb -x "${deb}" "${work}/unpacked"
doc=${work}/unpacked/usr/share/doc/velquora
grep -qx 'License: Expat' "${doc}/copyright" || fail "the copyright file names no Expat (MIT) licence"
grep -qF 'THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR' "${doc}/copyright" ||
  fail "the copyright file lacks the licence text"
# The changelog and NEWS both begin with the version being packaged.
gzip -dc "${doc}/changelog.gz" | head -n 1 | grep -qF "velquora (${version})" ||
  fail "the changelog's first entry is not version ${version}"
gzip -dc "${doc}/NEWS.gz" | head -n 1 | grep -q "^velquora ${version} " ||
  fail "NEWS does not begin with version ${version}"

binary=${work}/unpacked/usr/games/velquora
if command -v readelf >/dev/null 2>&1; then
  readelf -S "${binary}" | grep -q '\.debug_info' && fail "the packaged binary is not stripped"
fi
[[ $("${binary}" --version </dev/null | head -n 1) == "velquora ${version}" ]] ||
  fail "the packaged binary does not answer --version with ${version}"
# Built in a folder whose name it must not keep (dpkg builds in the source).
grep -aq -e '/obj-' -e '/build/' -e '/tmp/' "${binary}" &&
  fail "the packaged binary names a build folder: $(grep -ao '/[^ ]*\(obj-\|build/\|tmp/\)[^ ]*' "${binary}" | head -n 3)"

finish
