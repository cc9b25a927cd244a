// The options a sanitizer build's programs give their sanitizer runtime, so that the tests, the render tool
// and the benchmarks run with the same checks and the same suppressions however they are started. Options
// in the environment (ASAN_OPTIONS, TSAN_OPTIONS, ...) still add to or override these.

#define TESSARO_SUPPRESSIONS(file) "suppressions=" TESSARO_SANITIZER_FOLDER "/" file

extern "C"
{
    /** AddressSanitizer: also reports a global built from another file's global during static initialisation.
        The leak check of this compiler's runtime keeps its own record of the dynamic thread-local blocks; a program
        that unloads a bundle whose code ran on its main thread (the render tool after the editor's picture) leaves a
        stale entry there that crashes the check at exit. Without that record the blocks are heap memory the check
        still sees. */
    const char* __asan_default_options()
    {
        return "check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0";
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
