// Linked into the test programs that start the embedded browser. Chromium
// inside Qt WebEngine deletes some of its own objects through a pointer of
// another size, which AddressSanitizer would stop the program for; every
// other check stays on.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__asan_default_options() { return "new_delete_type_mismatch=0"; }
#endif
