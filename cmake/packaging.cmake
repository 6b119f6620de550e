# Install layout and the Debian package. Included last from the top-level
# CMakeLists.txt, once the velquora target exists.

# --version and the package take the version from project() alone.
target_compile_definitions(
  velquora PRIVATE VELQUORA_VERSION="${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
