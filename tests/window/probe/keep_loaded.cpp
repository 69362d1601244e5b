// Preloaded into the sanitizer build of the program by the tests that drive it: the system's GL
// driver is unloaded when the window closes, and LeakSanitizer, which reports at exit, could no
// longer name the library a block came from. Keeping every library loaded lets the report name
// them, so that the system's own blocks can be told from the program's.

extern "C" int dlclose(void*) {
    return 0;
}
