# The audio path alone (TESSARO_AUDIO_PATH_ONLY): the DSP blocks, the six modules, the chain and the parts
# of src/core that need no plug-in wrapper, compiled with JUCE's modules that draw nothing into one static
# library, and the in-process tests of those (tests/CMakeLists.txt). Nothing here needs a display, fonts or
# the VST3 SDK, so the same build runs on any processor JUCE runs on: the aarch64 cross build uses it.

file(GLOB_RECURSE TESSARO_AUDIO_PATH_SOURCES CONFIGURE_DEPENDS
     "${CMAKE_CURRENT_SOURCE_DIR}/src/dsp/*.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/src/modules/*.cpp")
list(APPEND TESSARO_AUDIO_PATH_SOURCES
     "${CMAKE_CURRENT_SOURCE_DIR}/src/chain/TessaroProcessor.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/src/core/PageMemory.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/src/core/MessageThreadWaker.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/src/core/Params.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/src/core/PlatformPaths.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/src/core/StateKeys.cpp")

# Debian's JUCE takes zlib from the system, and only juce_core's gzip streams call it. The audio path never
# compresses: its programs are linked with --gc-sections, which drops those streams, so no zlib is needed
# for the target (Debian has no cross package of it).
get_target_property(TESSARO_JUCE_CORE_LIBRARIES juce_core INTERFACE_LINK_LIBRARIES)
list(REMOVE_ITEM TESSARO_JUCE_CORE_LIBRARIES z)
set_target_properties(juce_core PROPERTIES INTERFACE_LINK_LIBRARIES "${TESSARO_JUCE_CORE_LIBRARIES}")

add_library(tessaro_audio_path STATIC ${TESSARO_AUDIO_PATH_SOURCES})
target_include_directories(tessaro_audio_path PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/src")
target_compile_definitions(tessaro_audio_path PUBLIC ${TESSARO_JUCE_DEFINITIONS})
target_link_libraries(tessaro_audio_path
    PRIVATE
        juce::juce_audio_basics
        juce::juce_audio_formats
        juce::juce_core
        juce::juce_dsp
        juce::juce_events
        tessaro_flags
    PUBLIC
        juce::juce_recommended_config_flags)
# Sections of their own let the linker keep only what a program reaches.
target_compile_options(tessaro_audio_path PRIVATE -ffunction-sections -fdata-sections)
target_link_options(tessaro_audio_path INTERFACE "LINKER:--gc-sections")

# What a test links to use the library: its headers and the module settings it was compiled with.
add_library(tessaro_code INTERFACE)
target_link_libraries(tessaro_code INTERFACE $<LINK_ONLY:tessaro_audio_path>)
target_include_directories(tessaro_code INTERFACE $<TARGET_PROPERTY:tessaro_audio_path,INCLUDE_DIRECTORIES>)
target_compile_definitions(tessaro_code INTERFACE $<TARGET_PROPERTY:tessaro_audio_path,COMPILE_DEFINITIONS>)

if(TESSARO_BUILD_TESTS)
    enable_testing()
    add_subdirectory(tests)
endif()
