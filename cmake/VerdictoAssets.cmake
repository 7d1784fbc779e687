# The embedded images, font and sounds. Listed in ascending byte order of
# their resource names, which is the order of BinaryData::namedResourceList.
set(VERDICTO_ASSET_FILES
    ${CMAKE_SOURCE_DIR}/resources/Inter_ExtraBoldItalic.ttf
    ${CMAKE_SOURCE_DIR}/resources/background.png
    ${CMAKE_SOURCE_DIR}/resources/btn_analyse_normal.png
    ${CMAKE_SOURCE_DIR}/resources/btn_analyse_pressed.png)
foreach(kind normal pressed)
    foreach(n RANGE 1 9)
        list(APPEND VERDICTO_ASSET_FILES ${CMAKE_SOURCE_DIR}/resources/btn_${kind}_${n}.png)
    endforeach()
endforeach()
list(APPEND VERDICTO_ASSET_FILES
    ${CMAKE_SOURCE_DIR}/resources/knob.png
    ${CMAKE_SOURCE_DIR}/resources/logo.png
    ${CMAKE_SOURCE_DIR}/resources/resultat_naked.png
    ${CMAKE_SOURCE_DIR}/resources/resultat_wait.png
    ${CMAKE_SOURCE_DIR}/resources/ringbell.mp3)
foreach(n RANGE 1 9)
    list(APPEND VERDICTO_ASSET_FILES ${CMAKE_SOURCE_DIR}/resources/sample_${n}.mp3)
endforeach()

juce_add_binary_data(VerdictoAssets
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${VERDICTO_ASSET_FILES})

set_target_properties(VerdictoAssets PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
