# The shared-code target compiles JUCE's own sources (plus one tiny entry file), which give
# many warnings under GCC 12; our layer libraries keep warnings on.
function(halvex_quiet_juce_sources target)
    target_compile_options(${target} PRIVATE -w)
endfunction()

# One static library per layer, compiled against only what the layer may include.
#
#   halvex_add_layer(<target> SOURCES <entry>... [EXCLUDE <stem>...] SEES <entry>...)
#
# SOURCES: a folder (with its subfolders), a folder/* (that folder only) or a stem
# (framework/ui/Palette: its .h and .cpp); CONFIGURE_DEPENDS re-globs on every build, so adding a
# class needs no build edit. EXCLUDE takes stems back out. SEES: the folders and headers (stems)
# the layer may include, staged as its include root (halvex_stage_include_root).
function(halvex_add_layer target)
    cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "SOURCES;EXCLUDE;SEES")
    set(sources)
    foreach(entry IN LISTS layer_SOURCES)
        set(path ${CMAKE_SOURCE_DIR}/${entry})
        if(IS_DIRECTORY ${path})
            file(GLOB_RECURSE found CONFIGURE_DEPENDS ${path}/*.cpp ${path}/*.h)
        else()
            file(GLOB found CONFIGURE_DEPENDS ${path}.cpp ${path}.h)
        endif()
        list(APPEND sources ${found})
    endforeach()
    foreach(stem IN LISTS layer_EXCLUDE)
        list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${stem}.cpp ${CMAKE_SOURCE_DIR}/${stem}.h)
    endforeach()

    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC halvex_juce_settings)
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN TRUE)
    halvex_stage_include_root(${target} root ${layer_SEES})
    target_include_directories(${target} PRIVATE ${root})
endfunction()

# Our sources include by repository path ("framework/ui/Knob.h"). A staged include root is a
# folder in the build tree holding symbolic links to the folders and headers (stems) given, and
# nothing else, so an include of anything else fails to compile: that is how the build keeps
# each layer from reaching one it must not see. Sets <out_var> to the root's path.
function(halvex_stage_include_root name out_var)
    set(root ${CMAKE_BINARY_DIR}/include-roots/${name})
    file(REMOVE_RECURSE ${root}) # removes the links, never what they point at
    foreach(entry IN LISTS ARGN)
        set(from ${CMAKE_SOURCE_DIR}/${entry})
        set(to ${root}/${entry})
        if(NOT IS_DIRECTORY ${from})
            string(APPEND from .h)
            string(APPEND to .h)
        endif()
        get_filename_component(parent ${to} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${from} ${to} SYMBOLIC)
    endforeach()
    set(${out_var} ${root} PARENT_SCOPE)
endfunction()
