/* Never installed: a library linked against every library that the program
   opens itself when first needed (no linked file names those), so that
   dpkg-shlibdeps can name their packages for the Debian package. */
int lyravox_lazy_libraries_probe;
