# Include rules of the floors.
#
# Every header is named from the root of its floor ("platform/base/Numbers.h", "window/KuvaIkkuna.h").
# A library sees the headers of its own floor and of the floors it links, through a folder of links
# made here for each floor; the source tree itself is on no include path, so a header of a higher
# floor is not found. An include that climbs with ".." would step round that, and is refused.
#
# Also runs as a script, for the test of the refusal:
#   cmake -DFILES="a.cpp;b.h" -P FloorIncludes.cmake

# Fails the configuration when one of the files includes a path with a ".." step.
function(pikselora_refuse_parent_includes)
  set(refused "")
  foreach(file IN LISTS ARGN)
    file(STRINGS "${file}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.[/\\\\]")
    foreach(hit IN LISTS hits)
      string(STRIP "${hit}" hit)
      string(APPEND refused "\n  ${file}: ${hit}")
    endforeach()
  endforeach()
  if(refused)
    message(FATAL_ERROR "Includes with \"..\" are refused; name the header from its floor's root:${refused}")
  endif()
endfunction()

# Makes <root>/<folder> a link to the source folder, so that <root> on an include path gives exactly
# the headers of the folders linked into it.
function(pikselora_link_include_folder root folder)
  set(link "${root}/${folder}")
  get_filename_component(parent "${link}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(IS_SYMLINK "${link}" OR EXISTS "${link}")
    file(REMOVE "${link}")
  endif()
  file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${folder}" "${link}" SYMBOLIC)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  pikselora_refuse_parent_includes(${FILES})
endif()
