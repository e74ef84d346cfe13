// The sanitizers' options of a test program that runs with the test preload
// (km_test PRELOAD): the preload comes before their runtime, which they would
// otherwise refuse. In the program, as ctest can hand it only one variable.
#ifndef KM_LEAK_CHECK
#error "KM_LEAK_CHECK must say whether leaks are reported (0 or 1)"
#endif

#define KM_TEXT(x) #x
#define KM_STRING(x) KM_TEXT(x)

extern "C" const char* __asan_default_options() {
    return "verify_asan_link_order=0:detect_leaks=" KM_STRING(KM_LEAK_CHECK);
}
