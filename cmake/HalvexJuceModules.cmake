# JUCE modules with our fixes. Debian's module tree is copied into the build folder, every
# patch in patches/ is applied to the copy, and the module targets that find_package(JUCE)
# made are pointed at the copy. juceaide and JUCE's CMake helpers stay Debian's; nothing of
# JUCE is kept in the repository but the patches.
#
# Include after find_package(JUCE) and before any target links a JUCE module.
#
# Why rewrite rather than juce_add_modules: JUCE's package config adds its module targets from
# Debian's folder and refuses to load when targets of those names exist already, and adding the
# modules from the copy afterwards would clash with those names. So the paths inside the targets
# are rewritten; JUCE's helpers read them from there (INTERFACE_JUCE_MODULE_PATH and friends).

find_program(HALVEX_PATCH_PROGRAM patch REQUIRED)
set(HALVEX_JUCE_PATCH_DIR "${CMAKE_SOURCE_DIR}/patches" CACHE PATH
    "Folder of patches applied to the JUCE module copy (point it at an empty folder to build Debian's JUCE as shipped)")

function(_halvex_prepare_patched_juce_modules source destination)
    file(GLOB patches CONFIGURE_DEPENDS "${HALVEX_JUCE_PATCH_DIR}/*.patch")
    list(SORT patches)
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches})

    # The copy is redone whenever the JUCE version, its location or a patch changes.
    set(fingerprint "JUCE ${JUCE_VERSION} from ${source}\n")
    foreach(patch IN LISTS patches)
        file(SHA256 "${patch}" patch_hash)
        get_filename_component(patch_name "${patch}" NAME)
        string(APPEND fingerprint "${patch_name} ${patch_hash}\n")
    endforeach()

    set(stamp "${destination}/.halvex-patched")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" previous)
        if(previous STREQUAL fingerprint)
            return()
        endif()
    endif()

    message(STATUS "Copying JUCE modules from ${source} and applying ${HALVEX_JUCE_PATCH_DIR}")
    file(REMOVE_RECURSE "${destination}")
    file(COPY "${source}/" DESTINATION "${destination}")
    # file(COPY) keeps Debian's timestamps: a file that loses a patch would look older than its
    # object file. A fresh copy is newer than anything built from the previous one.
    file(GLOB_RECURSE copied_files LIST_DIRECTORIES false "${destination}/*")
    file(TOUCH_NOCREATE ${copied_files})

    foreach(patch IN LISTS patches)
        execute_process(
            COMMAND "${HALVEX_PATCH_PROGRAM}" --batch --forward --fuzz=0 --no-backup-if-mismatch
                    --reject-file=- -p1 -d "${destination}" -i "${patch}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            # Leave no half-patched copy behind: the next configure starts from scratch.
            file(REMOVE_RECURSE "${destination}")
            message(FATAL_ERROR "JUCE patch ${patch} does not apply to ${source}:\n${output}")
        endif()
        message(STATUS "  applied ${patch}")
    endforeach()

    file(WRITE "${stamp}" "${fingerprint}")
endfunction()

function(_halvex_point_juce_targets_at source destination)
    set(path_properties
        INTERFACE_SOURCES
        INTERFACE_INCLUDE_DIRECTORIES
        INTERFACE_LINK_DIRECTORIES
        INTERFACE_JUCE_MODULE_PATH
        INTERFACE_JUCE_MODULE_SOURCES
        INTERFACE_JUCE_MODULE_HEADERS)

    # Every JUCE target made so far: the modules, the plug-in wrappers
    # (juce_audio_plugin_client_VST3 ...) and the SDK header targets.
    get_directory_property(targets DIRECTORY "${CMAKE_SOURCE_DIR}" BUILDSYSTEM_TARGETS)
    list(FILTER targets INCLUDE REGEX "^juce_")

    set(retargeted 0)
    foreach(target IN LISTS targets)
        foreach(property IN LISTS path_properties)
            get_target_property(value ${target} ${property})
            if(value)
                string(REPLACE "${source}" "${destination}" new_value "${value}")
                if(NOT new_value STREQUAL value)
                    set_target_properties(${target} PROPERTIES ${property} "${new_value}")
                    math(EXPR retargeted "${retargeted} + 1")
                endif()
            endif()
        endforeach()
    endforeach()

    get_target_property(module_path juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
    if(retargeted EQUAL 0 OR NOT module_path STREQUAL destination)
        message(FATAL_ERROR "The JUCE module targets could not be pointed at ${destination}")
    endif()
endfunction()

function(halvex_use_patched_juce_modules)
    if(NOT TARGET juce::juce_audio_processors)
        message(FATAL_ERROR "find_package(JUCE) must come before ${CMAKE_CURRENT_FUNCTION}")
    endif()

    get_target_property(source juce_core INTERFACE_JUCE_MODULE_PATH)
    set(destination "${CMAKE_BINARY_DIR}/juce/modules")
    if(source STREQUAL destination)
        return()
    endif()

    _halvex_prepare_patched_juce_modules("${source}" "${destination}")
    _halvex_point_juce_targets_at("${source}" "${destination}")
    set(JUCE_MODULES_DIR "${destination}" CACHE INTERNAL "The path to JUCE modules")
endfunction()
