#!/usr/bin/env bash
# Builds the Debian package (source, binary and -dbgsym) with
# dpkg-buildpackage twice, from copies of the source in two folders of
# different names and at two different times, with the same SOURCE_DATE_EPOCH
# (dpkg takes it from debian/changelog), and fails unless the two builds'
# .deb files are byte for byte the same, lintian -I -E --pedantic finds no tag
# in the first build's .changes, and the binary package holds what it should.
# The first build runs the unit tests (dh_auto_test), the second does not:
# testing must not change what is shipped either.
# Usage: scripts/package.sh [OUTPUT_FOLDER]   (build/package unless given)
#   CXX chooses the compiler (clang++-16, say), as for any Debian build;
#   TOLERATED_TAGS lists lintian tags to let pass (a clang build's).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/package}
rm -rf "${out}"
mkdir -p "${out}"
out=$(cd "${out}" && pwd)
version=$(dpkg-parsechangelog -S Version)

# Usage: build FOLDER DEB_BUILD_OPTIONS
build() {
  local folder=$1 options=$2 started
  started=$(date +%s)
  bash scripts/copy-source.sh "${folder}"
  echo "== dpkg-buildpackage in ${folder} (DEB_BUILD_OPTIONS='${options}')"
  (cd "${folder}" && DEB_BUILD_OPTIONS=${options} dpkg-buildpackage -us -uc) \
    >"${folder}.log" 2>&1 || { tail -n 60 "${folder}.log"; echo "dpkg-buildpackage failed: ${folder}.log"; exit 1; }
  echo "   done in $(($(date +%s) - started)) s"
}

parallel=parallel=$(nproc)
build "${out}/first/velquora" "${parallel}"
build "${out}/second/a-folder-of-another-name/velquora-${version}" "nocheck ${parallel}"
first=${out}/first second=${out}/second/a-folder-of-another-name

failures=0
debs=$(cd "${first}" && ls ./*.deb)
echo "== the two builds' packages, byte for byte"
for deb in ${debs}; do
  if cmp "${first}/${deb}" "${second}/${deb}"; then
    echo "identical: ${deb#./} ($(sha256sum <"${first}/${deb}" | cut -c1-16))"
  else
    echo "FAIL: ${deb#./} differs between the two builds"
    failures=$((failures + 1))
  fi
done
[[ $(ls "${first}"/*-dbgsym_*.deb 2>/dev/null) ]] || { echo "FAIL: no -dbgsym package"; failures=$((failures + 1)); }
[[ $(ls "${first}"/*.dsc 2>/dev/null) ]] || { echo "FAIL: no source package"; failures=$((failures + 1)); }
# dpkg-source declares the autopkgtest of debian/tests/control.
grep -qx 'Testsuite: autopkgtest' "${first}"/*.dsc ||
  { echo "FAIL: the source package declares no autopkgtest"; failures=$((failures + 1)); }

echo "== lintian -I -E --pedantic on the .changes"
changes=$(ls "${first}"/*.changes)
lintian_status=0
# Its temporary folders are left behind when it is done, so they go here.
mkdir -p "${out}/lintian-tmp"
TMPDIR=${out}/lintian-tmp lintian -I -E --pedantic "${changes}" >"${out}/lintian" 2>"${out}/lintian.stderr" ||
  lintian_status=$?
cat "${out}/lintian"
# As root it warns on stderr that it need not run as root; any other line
# there is a fault of its own.
if ((lintian_status)) || grep -qv 'running with root privileges is not recommended' "${out}/lintian.stderr"; then
  cat "${out}/lintian.stderr"
  echo "FAIL: lintian exited with status ${lintian_status}"
  failures=$((failures + 1))
fi
kept=$(cat "${out}/lintian")
for tag in ${TOLERATED_TAGS:-}; do
  kept=$(grep -v ": ${tag}\( \|$\)" <<<"${kept}" || true)
done
if [[ -n ${kept} ]]; then
  echo "FAIL: lintian found tags"
  failures=$((failures + 1))
else
  echo "lintian: no tag${TOLERATED_TAGS:+ but the tolerated ${TOLERATED_TAGS}}"
fi

echo "== the binary package"
arch=$(dpkg --print-architecture)
bash tests/packaging/debian_package.sh "${first}/velquora_${version}_${arch}.deb" "${version}" ||
  failures=$((failures + 1))

((failures == 0)) || { echo "${failures} check(s) failed"; exit 1; }
echo "package: all checks passed (${out})"
