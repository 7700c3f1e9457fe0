# orvanta_pack_folder(<target> FOLDER <dir> SYMBOL <name>)
#
# Packs every file under FOLDER (CMakeLists.txt excepted) into one GResource
# bundle, paths relative to FOLDER under the prefix "/", and builds the static
# library <target>. Its C functions <name>_data() and <name>_size(), declared in
# the generated header <target>.h, give the bundle's bytes, which stay in the
# executable's read-only data. The file list is globbed, so a new or removed
# file re-runs the configure step.
find_program(ORVANTA_GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)

function(orvanta_pack_folder target)
  cmake_parse_arguments(P "" "FOLDER;SYMBOL" "" ${ARGN})
  file(GLOB_RECURSE files LIST_DIRECTORIES false CONFIGURE_DEPENDS RELATIVE ${P_FOLDER} ${P_FOLDER}/*)
  list(REMOVE_ITEM files CMakeLists.txt)
  list(SORT files)

  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/\">\n")
  set(inputs "")
  foreach(file IN LISTS files)
    string(REPLACE "&" "&amp;" escaped "${file}")
    string(REPLACE "<" "&lt;" escaped "${escaped}")
    string(REPLACE ">" "&gt;" escaped "${escaped}")
    string(APPEND xml "    <file>${escaped}</file>\n")
    list(APPEND inputs ${P_FOLDER}/${file})
  endforeach()
  string(APPEND xml "  </gresource>\n</gresources>\n")
  # Written only when it changes, so an unchanged list rebuilds nothing.
  file(WRITE ${out}.gresource.xml.new "${xml}")
  file(COPY_FILE ${out}.gresource.xml.new ${out}.gresource.xml ONLY_IF_DIFFERENT)

  add_custom_command(
    OUTPUT ${out}.gresource
    COMMAND ${ORVANTA_GLIB_COMPILE_RESOURCES} --sourcedir=${P_FOLDER} --target=${out}.gresource ${out}.gresource.xml
    DEPENDS ${out}.gresource.xml ${inputs}
    COMMENT "Packing ${P_FOLDER}"
    VERBATIM)

  # The bundle is linked in as it is (no C array to compile), aligned as GLib
  # wants for reading it in place.
  file(WRITE ${out}_blob.c.new
"#include <stddef.h>
#include \"${target}.h\"
__asm__(\".section .rodata\\n\"
        \".balign 16\\n\"
        \"${P_SYMBOL}_begin:\\n\"
        \".incbin \\\"${out}.gresource\\\"\\n\"
        \"${P_SYMBOL}_end:\\n\"
        \".previous\\n\");
extern const unsigned char ${P_SYMBOL}_begin[];
extern const unsigned char ${P_SYMBOL}_end[];
const unsigned char* ${P_SYMBOL}_data(void) { return ${P_SYMBOL}_begin; }
size_t ${P_SYMBOL}_size(void) { return (size_t)(${P_SYMBOL}_end - ${P_SYMBOL}_begin); }
")
  file(COPY_FILE ${out}_blob.c.new ${out}_blob.c ONLY_IF_DIFFERENT)
  file(WRITE ${out}.h.new
"#pragma once
#include <stddef.h>
#ifdef __cplusplus
extern \"C\" {
#endif
const unsigned char* ${P_SYMBOL}_data(void);
size_t ${P_SYMBOL}_size(void);
#ifdef __cplusplus
}
#endif
")
  file(COPY_FILE ${out}.h.new ${out}.h ONLY_IF_DIFFERENT)

  add_library(${target} STATIC ${out}_blob.c ${out}.gresource)
  set_source_files_properties(${out}_blob.c PROPERTIES OBJECT_DEPENDS ${out}.gresource)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
