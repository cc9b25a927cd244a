// The options a sanitizer build's programs give their sanitizer runtime, so that the tests, the render tool
// and the benchmarks run with the same checks and the same suppressions however they are started. Options
// in the environment (ASAN_OPTIONS, TSAN_OPTIONS, ...) still add to or override these.

#define TESSARO_SUPPRESSIONS(file) "suppressions=" TESSARO_SANITIZER_FOLDER "/" file

extern "C"
{
    /** AddressSanitizer: also reports a global built from another file's global during static initialisation. */
    const char* __asan_default_options()
    {
        return "check_initialization_order=1:strict_init_order=1";
    }

    /** LeakSanitizer: what the system's libraries keep until the process ends is no leak of ours. */
    const char* __lsan_default_options()
    {
        return TESSARO_SUPPRESSIONS ("lsan.supp");
    }

    /** UndefinedBehaviorSanitizer: every report stops the program, with the stack that led to it. */
    const char* __ubsan_default_options()
    {
        return "print_stacktrace=1:halt_on_error=1";
    }

    /** ThreadSanitizer: the suppressions of JUCE's and the system's own code, both stacks of a deadlock. */
    const char* __tsan_default_options()
    {
        return TESSARO_SUPPRESSIONS ("tsan.supp") ":second_deadlock_stack=1";
    }
}
