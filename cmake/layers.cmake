# Layering that the compiler checks. Each layer is a folder of src/ and gets
# an include root in the build tree holding links to its own folder and to
# the folders of the layers it may use, nothing else; its libraries have that
# root on their include path, never src/ itself. Includes keep their
# folder-qualified form ("common/real.h"), and one that names a layer out of
# reach ("platform/terminal.h" in dates/) is simply not found. A library
# gives its root to whoever links it, so its tests see what it may see.
#
# Layers without SYSTEM also find an #error in place of the system's
# terminal, descriptor and process headers: only the platform touches those.
# (unistd.h, signal.h and pthread.h cannot be refused this way: the standard
# library's own headers include them.)

set(VELQUORA_LAYERS_DIR ${PROJECT_BINARY_DIR}/layers)
set(VELQUORA_SYSTEM_GUARD_DIR ${VELQUORA_LAYERS_DIR}/platform_only)
set(VELQUORA_PLATFORM_ONLY_HEADERS
    termios.h sys/ioctl.h poll.h sys/poll.h fcntl.h sys/stat.h sys/wait.h spawn.h dirent.h
    linux/lp.h term.h curses.h ncurses.h)

foreach(header IN LISTS VELQUORA_PLATFORM_ONLY_HEADERS)
  file(CONFIGURE OUTPUT ${VELQUORA_SYSTEM_GUARD_DIR}/${header}
       CONTENT "#error \"<${header}> is for src/platform only: the program logic never touches \
the terminal, a descriptor or a process\"\n")
endforeach()

# Makes `link` a symbolic link to `folder`.
function(velquora_link_folder folder link)
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
    if(current STREQUAL folder)
      return()
    endif()
    file(REMOVE ${link})
  endif()
  file(CREATE_LINK ${folder} ${link} SYMBOLIC RESULT failure)
  if(failure)
    message(FATAL_ERROR "cannot link ${link} to ${folder}: ${failure}")
  endif()
endfunction()

# Removes from the folder `dir` of an include root what `kept` does not
# name, so that a layer that no longer sees a folder loses its link in an
# existing build tree too. Links are removed as links, never followed.
function(velquora_prune_root dir kept)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  foreach(entry IN LISTS entries)
    if(NOT entry IN_LIST kept)
      if(IS_SYMLINK ${dir}/${entry} OR NOT IS_DIRECTORY ${dir}/${entry})
        file(REMOVE ${dir}/${entry})
      else()
        velquora_prune_root(${dir}/${entry} "")
        file(REMOVE_RECURSE ${dir}/${entry})
      endif()
    endif()
  endforeach()
endfunction()

# velquora_layer(NAME [SEES LAYER...] [SYSTEM]): the layer of src/NAME, which
# may include the headers of the layers named after SEES, each declared
# before it (so the graph has no cycle) and with all it sees in turn (a
# header of a layer seen includes what that layer sees). SYSTEM: the layer
# may include the system's terminal, descriptor and process headers.
# NAME may be a subfolder (frontend/keyboard): its include root then holds
# a folder frontend with links to that subfolder and to the other
# subfolders it sees, and no others, so that the parts of one folder are
# kept apart as the folders are.
function(velquora_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SYSTEM" "" "SEES")
  foreach(lower IN LISTS arg_SEES)
    get_property(declared GLOBAL PROPERTY velquora_layer_${lower}_root)
    if(NOT declared)
      message(FATAL_ERROR "layer ${name} sees ${lower}, which is not a layer declared before it")
    endif()
    get_property(lower_sees GLOBAL PROPERTY velquora_layer_${lower}_sees)
    foreach(needed IN LISTS lower_sees)
      if(NOT needed IN_LIST arg_SEES)
        message(FATAL_ERROR "layer ${name} sees ${lower}, so it must see ${needed} too")
      endif()
    endforeach()
  endforeach()

  string(REPLACE "/" "_" root_name ${name})
  set(root ${VELQUORA_LAYERS_DIR}/${root_name})
  set(folders ${name} ${arg_SEES})
  file(MAKE_DIRECTORY ${root})
  set(top_entries)
  foreach(folder IN LISTS folders)
    string(REGEX REPLACE "/.*" "" top ${folder})
    list(APPEND top_entries ${top})
  endforeach()
  velquora_prune_root(${root} "${top_entries}")
  foreach(top IN LISTS top_entries)
    set(parts)
    foreach(folder IN LISTS folders)
      if(folder MATCHES "^${top}/(.*)$")
        list(APPEND parts ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(NOT parts)
      if(IS_DIRECTORY ${root}/${top} AND NOT IS_SYMLINK ${root}/${top})
        velquora_prune_root(${root}/${top} "")
        file(REMOVE_RECURSE ${root}/${top})
      endif()
      velquora_link_folder(${PROJECT_SOURCE_DIR}/src/${top} ${root}/${top})
      continue()
    endif()
    if(IS_SYMLINK ${root}/${top})
      file(REMOVE ${root}/${top})
    endif()
    file(MAKE_DIRECTORY ${root}/${top})
    velquora_prune_root(${root}/${top} "${parts}")
    foreach(part IN LISTS parts)
      velquora_link_folder(${PROJECT_SOURCE_DIR}/src/${top}/${part} ${root}/${top}/${part})
    endforeach()
  endforeach()

  set_property(GLOBAL PROPERTY velquora_layer_${name}_sees "${arg_SEES}")
  set_property(GLOBAL PROPERTY velquora_layer_${name}_root ${root})
  set_property(GLOBAL PROPERTY velquora_layer_${name}_system ${arg_SYSTEM})
endfunction()

# velquora_layer_target(TARGET LAYER): TARGET compiles as a part of LAYER,
# with its include path and nothing more.
function(velquora_layer_target target layer)
  get_property(root GLOBAL PROPERTY velquora_layer_${layer}_root)
  get_property(system GLOBAL PROPERTY velquora_layer_${layer}_system)
  if(NOT root)
    message(FATAL_ERROR "${layer} is not a layer")
  endif()
  target_include_directories(${target} PUBLIC ${root})
  if(NOT system)
    target_include_directories(${target} PRIVATE ${VELQUORA_SYSTEM_GUARD_DIR})
  endif()
endfunction()

# velquora_layer_library(TARGET SOURCE...): a static library of the layer
# whose folder calls it, named after that folder (velquora_FOLDER or
# velquora_FOLDER_PART). Where FOLDER/PART is a layer of its own, the
# library is that layer, and its sources sit in that subfolder.
function(velquora_layer_library target)
  get_filename_component(layer ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(NOT target MATCHES "^velquora_${layer}(_([a-z]+))?$")
    message(FATAL_ERROR "${target} is in src/${layer}: its name is velquora_${layer}[_PART]")
  endif()
  set(part ${CMAKE_MATCH_2})
  get_property(part_is_layer GLOBAL PROPERTY velquora_layer_${layer}/${part}_root SET)
  if(part AND part_is_layer)
    foreach(source IN LISTS ARGN)
      if(NOT source MATCHES "^${part}/")
        message(FATAL_ERROR "${target} is the layer ${layer}/${part}: ${source} is not in its folder")
      endif()
    endforeach()
    set(layer ${layer}/${part})
  endif()
  add_library(${target} STATIC ${ARGN})
  velquora_layer_target(${target} ${layer})
endfunction()
