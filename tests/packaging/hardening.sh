#!/usr/bin/env bash
# The installed binary is hardened: hardening-check (devscripts) finds every
# feature it looks for, and the C++ runtime is the system's shared one unless
# the build asked for its own copy.
# Usage: hardening.sh BUILD_DIR STATIC_RUNTIME(ON|OFF) BINDIR COMPILER_ID
source "$(dirname "$0")/lib.sh"
build=$1 static_runtime=$2 bindir=$3 compiler_id=$4
need_tool hardening-check
need_tool readelf

install_into "${build}" "${work}/root" --strip || { fail "cmake --install --strip failed"; finish; }
binary=${work}/root/usr/${bindir}/velquora

# Every source file of the program was compiled with FLAG.
compiled_with() {
  local flag=$1
  awk -v flag=" ${flag} " '/"command":/ && / -c [^ ]*\/src\// && index($0, flag) == 0 { bad = 1 }
                           END { exit bad }' "${build}/compile_commands.json"
}

# Whether the build's flags fortify: a probe with a call that glibc checks
# whenever fortification is on (a copy of a length known only at run time
# into a buffer of known size), compiled as the build compiles main.cpp.
fortify_in_force() {
  cat >"${work}/probe.cpp" <<'PROBE'
#include <cstring>
int main(int argc, char** argv) {
  char buffer[16];
  std::memcpy(buffer, argv[0], std::strlen(argv[0]) % 32);
  return buffer[argc];
}
PROBE
  local command
  command=$(sed -n 's|^ *"command": "\(.* -c [^ ]*/src/main\.cpp\)",\?$|\1|p' "${build}/compile_commands.json")
  command=$(sed "s| -o [^ ]* -c [^ ]*$| -o ${work}/probe.o -c ${work}/probe.cpp|; s|\\\\\"|\"|g" <<<"${command}")
  [[ -n ${command} ]] && eval "${command}" && nm "${work}/probe.o" | grep -q ' U __memcpy_chk'
}

hardening-check "${binary}" >"${work}/report" 2>&1 || true
cat "${work}/report"
while IFS=: read -r feature verdict; do
  feature=${feature# } verdict=${verdict# }
  [[ ${verdict} == yes* ]] && continue
  case "${feature}|${verdict}" in
    # The check can see the probes only in a function whose frame is over
    # 16 KiB or of a variable size, which the program has none of; the flag
    # itself is checked where it is given.
    "Stack clash protection|unknown, no -fstack-clash-protection instructions found")
      if compiled_with -fstack-clash-protection; then
        echo "note: no frame needs stack clash probes; every source has -fstack-clash-protection"
      else
        fail "a source file was compiled without -fstack-clash-protection"
      fi ;;
    # The linker marks a binary for IBT and SHSTK only when every object in it
    # is marked, the C library's start files included; where those lack the
    # mark (Debian 12), only the program's own objects can be checked.
    "Control flow integrity|no, not found!")
      compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "${build}/CMakeCache.txt")
      start_file=$("${compiler}" -print-file-name=Scrt1.o)
      if readelf -n "${start_file}" | grep -q 'x86 feature: IBT, SHSTK'; then
        fail "control flow integrity: ${start_file} is marked, the binary should be too"
      fi
      unmarked=$(find "${build}/src" -name '*.o' -exec sh -c \
        'readelf -n "$1" | grep -q "x86 feature: IBT, SHSTK" || echo "$1"' sh {} \;)
      if [[ -z ${unmarked} ]]; then
        echo "note: the C library's start files lack the IBT and SHSTK marks; the program's objects have them"
      else
        fail "objects without IBT and SHSTK: ${unmarked}"
      fi ;;
    # clang 16 checks no C++ call of the printf family (glibc's fortified
    # forms need a GCC builtin), and the program's other libc calls have
    # sizes known at compile time, which need no check at run time, or
    # reach memory through pointers whose size it cannot see: so a clang
    # build imports no checked function, though its flags fortify.
    "Fortify Source functions|no, only unprotected functions found!")
      if [[ ${compiler_id} != Clang ]]; then
        fail "fortify: a ${compiler_id} build should import checked functions"
      elif fortify_in_force; then
        echo "note: clang keeps no checked call in this program; its flags fortify (a probe compiled with them keeps __memcpy_chk)"
      else
        fail "fortify: a probe compiled as main.cpp is, keeps no __memcpy_chk: the flags do not fortify"
      fi ;;
    *)
      [[ -n ${feature} ]] && fail "hardening-check: ${feature}: ${verdict}" ;;
  esac
done < <(tail -n +2 "${work}/report")
grep -q 'Position Independent Executable: yes' "${work}/report" || fail "hardening-check reported nothing"

# The system's shared C++ runtime, or none at all when the build carries its own.
ldd "${binary}" >"${work}/ldd" || fail "ldd failed"
cat "${work}/ldd"
runtime=$(awk '$1 ~ /^libstdc\+\+\.so/ { print $3 }' "${work}/ldd")
if [[ ${static_runtime} == ON ]]; then
  [[ -z ${runtime} ]] || fail "a static C++ runtime was asked for, but the binary loads ${runtime}"
else
  [[ ${runtime} == /lib/* || ${runtime} == /usr/lib/* ]] ||
    fail "libstdc++ is not the system's: '${runtime}'"
fi

finish
