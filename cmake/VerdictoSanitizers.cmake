# Sanitizer builds (clang): -DVERDICTO_SANITIZE=address,undefined or
# -DVERDICTO_SANITIZE=thread. Every target of this project is instrumented,
# the JUCE modules that our targets compile included; link-time optimisation
# is off, since it would hide the frames the reports name.
#
# Included before JUCE, so that the flags reach every target made after it.
set(VERDICTO_SANITIZE "" CACHE STRING "Sanitizers to build with, as clang's -fsanitize= list (empty: none)")
option(VERDICTO_FATAL_ASSERTIONS "Make a failed JUCE assertion end the process (debug builds)" OFF)

# GCC's link-time optimisation for the modules; a clang build (sanitizers,
# fuzzers) goes without it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(VERDICTO_LTO ON)
else()
    set(VERDICTO_LTO OFF)
endif()

if(VERDICTO_SANITIZE)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "VERDICTO_SANITIZE needs clang (-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)")
    endif()

    set(VERDICTO_LTO OFF)
    add_compile_options("-fsanitize=${VERDICTO_SANITIZE}" -fno-omit-frame-pointer -g)
    add_link_options("-fsanitize=${VERDICTO_SANITIZE}")
    # The sanitizers' runtimes keep shadow memory, freed blocks and histories
    # of their own, so a process's resident size says little in these builds.
    add_compile_definitions(VERDICTO_SANITIZED=1)

    if(VERDICTO_SANITIZE MATCHES "undefined")
        add_compile_options(-fsanitize=float-cast-overflow -fno-sanitize-recover=undefined)
        add_link_options(-fsanitize=float-cast-overflow)
    endif()

    # Quick enough to run the whole suite, still exact in its reports.
    if(CMAKE_BUILD_TYPE STREQUAL "Debug")
        add_compile_options(-O1)
    endif()
endif()

if(VERDICTO_FATAL_ASSERTIONS)
    # JUCE logs a failed jassert and carries on unless a debugger is attached;
    # the tests must not miss one.
    add_compile_definitions("JUCE_LOG_CURRENT_ASSERTION=(juce::logAssertion (__FILE__, __LINE__), ::abort())"
                            VERDICTO_FATAL_ASSERTIONS=1)
endif()

# The flags the modules' link-time optimisation adds (none without it).
if(VERDICTO_LTO)
    set(VERDICTO_LTO_COMPILE_FLAGS -flto=auto -ffat-lto-objects)
    set(VERDICTO_LTO_LINK_FLAGS -flto=auto)
else()
    set(VERDICTO_LTO_COMPILE_FLAGS)
    set(VERDICTO_LTO_LINK_FLAGS)
endif()
