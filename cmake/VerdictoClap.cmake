# The CLAP module: the project's own CLAP wrapper (source/clap/) around the
# same shared code library that the VST3 module links.

# Debian's dpf-source ships the CLAP headers (installed by scripts/bootstrap).
set(VERDICTO_CLAP_INCLUDE_DIR "/usr/share/dpf/distrho/src" CACHE PATH "Folder that holds clap/entry.h")
if(NOT EXISTS "${VERDICTO_CLAP_INCLUDE_DIR}/clap/entry.h")
    message(FATAL_ERROR "CLAP headers not found in ${VERDICTO_CLAP_INCLUDE_DIR}: run scripts/bootstrap first")
endif()

set(VERDICTO_CLAP_SOURCES
    source/clap/ClapCallGuard.h
    source/clap/ClapDescriptor.cpp
    source/clap/ClapDescriptor.h
    source/clap/ClapEditorWindow.cpp
    source/clap/ClapEditorWindow.h
    source/clap/ClapEntry.cpp
    source/clap/ClapExtensions.cpp
    source/clap/ClapExtensions.h
    source/clap/ClapExtras.h
    source/clap/ClapGui.cpp
    source/clap/ClapGui.h
    source/clap/ClapHost.cpp
    source/clap/ClapHost.h
    source/clap/ClapMessageLoop.cpp
    source/clap/ClapMessageLoop.h
    source/clap/ClapParameters.cpp
    source/clap/ClapParameters.h
    source/clap/ClapPlayHead.cpp
    source/clap/ClapPlayHead.h
    source/clap/ClapPlugin.cpp
    source/clap/ClapPlugin.h
    source/clap/ClapState.cpp
    source/clap/ClapState.h
)

# Compiled once; the module and the wrapper's in-process tests link these objects.
add_library(Verdicto_ClapWrapper OBJECT ${VERDICTO_CLAP_SOURCES})
target_include_directories(Verdicto_ClapWrapper SYSTEM PUBLIC "${VERDICTO_CLAP_INCLUDE_DIR}")
target_link_libraries(Verdicto_ClapWrapper
    PUBLIC Verdicto
    PRIVATE juce::juce_recommended_warning_flags)
target_compile_options(Verdicto_ClapWrapper PRIVATE ${VERDICTO_WARNINGS} ${VERDICTO_LTO_COMPILE_FLAGS})
set_target_properties(Verdicto_ClapWrapper PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

# Verdicto.clap: a plain shared object that exports clap_entry and nothing else.
add_library(Verdicto_CLAP MODULE)
target_link_libraries(Verdicto_CLAP PRIVATE Verdicto_ClapWrapper Verdicto)
# A sanitizer's runtime lives in the host program, so an instrumented module
# leaves its symbols undefined.
if(NOT VERDICTO_SANITIZE)
    target_link_options(Verdicto_CLAP PRIVATE -Wl,--no-undefined)
endif()
target_link_options(Verdicto_CLAP PRIVATE
    ${VERDICTO_LTO_LINK_FLAGS}
    "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/cmake/VerdictoClap.map")
set_target_properties(Verdicto_CLAP PROPERTIES
    OUTPUT_NAME "Verdicto"
    PREFIX ""
    SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Verdicto_artefacts/$<CONFIG>/CLAP"
    LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/cmake/VerdictoClap.map")

set(VERDICTO_CLAP_MODULE "${CMAKE_BINARY_DIR}/Verdicto_artefacts/$<CONFIG>/CLAP/Verdicto.clap")
