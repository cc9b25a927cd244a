# The sanitizer options (SanitizerOptions.cpp) in every program of a sanitizer build. The runtime asks the main
# program for them, never a library it loads, so what hosts the bundle needs them as much as what links the
# product; linking them into each executable target, wherever it is declared, misses none.

# The runtime asks for its options before it instruments anything, so they are compiled without it.
add_library(tessaro_sanitizer_options OBJECT "${CMAKE_CURRENT_LIST_DIR}/SanitizerOptions.cpp")
target_compile_options(tessaro_sanitizer_options PRIVATE -fno-sanitize=all)
target_compile_definitions(tessaro_sanitizer_options PRIVATE TESSARO_SANITIZER_FOLDER="${CMAKE_CURRENT_LIST_DIR}")

# Every executable target declared in ${dir} and the directories below it, into ${out}.
function(tessaro_executables_below dir out)
    set(found)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            list(APPEND found ${target})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        tessaro_executables_below("${subdir}" below)
        list(APPEND found ${below})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Links the options into every executable, and adds the test that each built one shows them to the runtime.
function(tessaro_link_sanitizer_options)
    tessaro_executables_below("${CMAKE_SOURCE_DIR}" executables)
    set(programs)
    foreach(target IN LISTS executables)
        target_link_libraries(${target} PRIVATE tessaro_sanitizer_options)
        get_target_property(on_request ${target} EXCLUDE_FROM_ALL)
        if(NOT on_request)
            list(APPEND programs "$<TARGET_FILE:${target}>")
        endif()
    endforeach()
    # The options the build's runtimes ask the program for.
    set(asked __tsan_default_options)
    if(TESSARO_SANITIZER STREQUAL "address")
        set(asked __asan_default_options,__lsan_default_options,__ubsan_default_options)
    endif()
    if(TESSARO_BUILD_TESTS)
        add_test(NAME SanitizerOptions
                 COMMAND bash "${CMAKE_SOURCE_DIR}/tools/sanitizers/check-options.sh" "${CMAKE_NM}" ${asked} ${programs})
    endif()
endfunction()

# Deferred to the end of the top directory, when every subdirectory has declared its programs.
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL tessaro_link_sanitizer_options)
