# The Debian package, made by `cpack -G DEB` in the build folder as
# lyravox_<version>_<arch>.deb. Depends come from the libraries the programs
# link; the libraries of the modules and those opened when first needed are
# Recommends, since the program runs without them (deb_dependencies.cmake
# works them out with dpkg-shlibdeps when the package is made).

# What dpkg-shlibdeps reads: the programs, and the files whose libraries are optional.
add_library(lyravox_lazy_libraries_probe SHARED lazy_libraries_probe.c)
get_property(lazy_libraries GLOBAL PROPERTY LYRAVOX_LAZY_LIBRARIES)
target_link_options(lyravox_lazy_libraries_probe PRIVATE -Wl,--no-as-needed)
target_link_libraries(lyravox_lazy_libraries_probe PRIVATE ${lazy_libraries})
set(optional_files "$<TARGET_FILE:lyravox_lazy_libraries_probe>")
foreach(module IN LISTS modules)
  list(APPEND optional_files "$<TARGET_FILE:${module}>")
endforeach()
# Libraries carried inside the programs (resources) are written out and loaded
# when needed: their libraries are optional too.
get_property(resource_targets GLOBAL PROPERTY LYRAVOX_RESOURCE_DEPENDS)
foreach(target IN LISTS resource_targets)
  get_target_property(type ${target} TYPE)
  if(type MATCHES "SHARED_LIBRARY|MODULE_LIBRARY")
    list(APPEND optional_files "$<TARGET_FILE:${target}>")
  endif()
endforeach()
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/packaging/deb_inputs.cmake CONTENT
"set(LYRAVOX_DEB_PROGRAMS \"$<TARGET_FILE:lyravox>;$<TARGET_FILE:lyravox-cli>\")
set(LYRAVOX_DEB_OPTIONAL \"${optional_files}\")
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lyravox)
set(CPACK_PACKAGE_VENDOR "LyraVox")
set(CPACK_PACKAGE_CONTACT "LyraVox developers <developers@lyravox.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music player with synchronised lyrics")
set(CPACK_PACKAGE_DESCRIPTION "LyraVox is a desktop music player with a Chinese user interface and its own
skinned, translucent windows. It plays local files of every common format,
single tracks of CUE sheets and tracks inside ZIP and RAR archives, gaplessly,
from many named playlists with a quick search by pinyin initials, and shows
synchronised LRC lyrics beside the album and artist pictures. A mini bar, a
tray icon, global keys and MPRIS media controls keep it out of the way.
.
lyravox-cli runs the same code from the command line with JSON output.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://lyravox.org/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Computed by deb_dependencies.cmake instead, to tell Depends from Recommends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/deb_dependencies.cmake)
set(CPACK_LYRAVOX_DEB_INPUTS ${PROJECT_BINARY_DIR}/packaging/deb_inputs.cmake)
# What shlibs cannot see: fonts with Chinese characters, a General MIDI
# SoundFont for MIDI files, Qt's own texts in Chinese for the file dialogs.
set(CPACK_LYRAVOX_DEB_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "timgm6mb-soundfont | sf2-soundfont-gm, qt6-translations-l10n")
include(CPack)
