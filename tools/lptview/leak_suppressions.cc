// Font and drawing libraries keep caches for the life of the process; a
// leak-checking build of the preview is not to report them, nor to list the
// suppressions it used on standard error, where the preview's own warnings go.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libcairo\nleak:libpixman\nleak:libfreetype\nleak:libpng\n";
}

extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
