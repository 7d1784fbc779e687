juce_add_plugin(Verdicto
    PRODUCT_NAME "Verdicto"
    COMPANY_NAME "Zembo"
    COMPANY_WEBSITE ""
    COMPANY_EMAIL ""
    VERSION 1.0.0
    PLUGIN_MANUFACTURER_CODE Zmbo
    PLUGIN_CODE Vrdc
    FORMATS VST3
    VST3_CATEGORIES Fx Tools
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

# "Verdicto" is the shared code library; the format targets link it.
target_sources(Verdicto PRIVATE ${VERDICTO_SOURCES})
set_source_files_properties(${VERDICTO_SOURCES} PROPERTIES COMPILE_OPTIONS "${VERDICTO_WARNINGS}")
target_include_directories(Verdicto PUBLIC "${CMAKE_SOURCE_DIR}/source")

target_compile_definitions(Verdicto
    PUBLIC
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0)

target_link_libraries(Verdicto
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_basics
        juce::juce_recommended_warning_flags
    PUBLIC
        VerdictoAssets
        juce::juce_recommended_config_flags)

# Saved states are read with expat, a parser made for untrusted input.
find_package(PkgConfig REQUIRED)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
target_link_libraries(Verdicto PRIVATE PkgConfig::EXPAT)

# Whoever links the shared code (modules, tests) includes JUCE's module headers
# but compiles none of JUCE again.
target_include_directories(Verdicto PUBLIC "${JUCE_DIR}/modules")

# Fat LTO objects: the plug-in modules link with LTO, the tests link the same
# objects without it and stay quick to link.
target_compile_options(Verdicto PRIVATE ${VERDICTO_LTO_COMPILE_FLAGS})
set_target_properties(Verdicto PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

target_link_options(Verdicto_VST3 PRIVATE ${VERDICTO_LTO_LINK_FLAGS})

# JUCE links the module with --no-undefined; a sanitizer's runtime lives in the
# host program, so an instrumented module leaves its symbols undefined.
if(VERDICTO_SANITIZE)
    target_link_options(Verdicto_VST3 PRIVATE -Wl,-z,undefs)
endif()
set_target_properties(Verdicto_VST3 PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

# Where JUCE lays out the VST3 bundle (a plain folder on Linux).
set(VERDICTO_VST3_BUNDLE "${CMAKE_BINARY_DIR}/Verdicto_artefacts/$<CONFIG>/VST3/Verdicto.vst3")
