# The binary names the files it was compiled from (assertions, and the fatal
# report's module, which comes from the caller's file name) relative to the
# source and build folders, never by where they stood: two builds from two
# folders give the same bytes. Only the macros are mapped, so that the debug
# information still leads a debugger to the sources. The build folder's map
# comes last, since it may lie inside the source folder and GCC tries the
# last map given first (clang the longest).
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fmacro-prefix-map=/old=new VELQUORA_CXX_HAS_MACRO_PREFIX_MAP)
if(VELQUORA_CXX_HAS_MACRO_PREFIX_MAP)
  add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=
                      -fmacro-prefix-map=${PROJECT_BINARY_DIR}/=)
endif()
