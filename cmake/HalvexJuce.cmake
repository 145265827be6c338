# The shared-code target compiles JUCE's own sources (plus one tiny entry file), which give
# many warnings under GCC 12; our layer libraries keep warnings on.
function(halvex_quiet_juce_sources target)
    target_compile_options(${target} PRIVATE -w)
endfunction()

# One static library per layer. Sources are picked up from the layer's folder so that
# adding a class needs no build edit; CONFIGURE_DEPENDS re-globs on every build.
function(halvex_add_layer target folder)
    file(GLOB_RECURSE layer_sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
    add_library(${target} STATIC ${layer_sources})
    target_link_libraries(${target} PUBLIC halvex_juce_settings)
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN TRUE)
endfunction()
