# Embedded resources: the thirteen typefaces (pinned npm packages, installed by scripts/bootstrap.sh)
# and the maker's logo, compiled into one binary-data library that the framework links.
set(halvex_font_root ${CMAKE_CURRENT_SOURCE_DIR}/node_modules/@expo-google-fonts)

set(halvex_font_files
    geist/400Regular/Geist_400Regular.ttf
    geist/500Medium/Geist_500Medium.ttf
    geist/600SemiBold/Geist_600SemiBold.ttf
    geist/700Bold/Geist_700Bold.ttf
    geist/800ExtraBold/Geist_800ExtraBold.ttf
    inter/400Regular/Inter_400Regular.ttf
    inter/500Medium/Inter_500Medium.ttf
    inter/600SemiBold/Inter_600SemiBold.ttf
    inter/700Bold/Inter_700Bold.ttf
    roboto-condensed/500Medium/RobotoCondensed_500Medium.ttf
    roboto-condensed/700Bold/RobotoCondensed_700Bold.ttf
    sedgwick-ave/400Regular/SedgwickAve_400Regular.ttf
    sedgwick-ave-display/400Regular/SedgwickAveDisplay_400Regular.ttf)

set(halvex_resource_sources ${CMAKE_CURRENT_SOURCE_DIR}/resources/logo/FenwarLogo.png)
foreach(font ${halvex_font_files})
    if(NOT EXISTS ${halvex_font_root}/${font})
        message(FATAL_ERROR
            "Embedded font missing: node_modules/@expo-google-fonts/${font}\n"
            "The fonts come from pinned npm packages: run scripts/bootstrap.sh (or `npm ci` at the repository root).")
    endif()
    list(APPEND halvex_resource_sources ${halvex_font_root}/${font})
endforeach()

juce_add_binary_data(varnel_resources
    HEADER_NAME VarnelBinaryData.h
    NAMESPACE VarnelBinaryData
    SOURCES ${halvex_resource_sources})
set_target_properties(varnel_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)
