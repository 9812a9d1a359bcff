# `cpack` in a build directory makes corvina_<version>_<arch>.deb from the install tree.
# Shared-library dependencies are computed by dpkg-shlibdeps from the installed executables; the list below
# holds what the executables need at run time without linking to it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvina)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Corvina developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Speak any text in the voice of a short recording")
# Lines under 80 columns, as Debian's tools show them unwrapped.
set(CPACK_PACKAGE_DESCRIPTION
    "Corvina clones a voice on the desktop: drop a short recording of a voice into
the window, type a text and hear it spoken in that voice. It ships a local
speech server for transcription and synthesis, which can run as a systemd
user service.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Corvina developers <developers@corvina.org>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://corvina.org/)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# sherpa-onnx's and ONNX Runtime's libraries come with the package, in a folder of its own (the speech
# server's RPATH names it): no Debian package provides them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${CORVINA_PRIVATE_LIBDIR})
set(CORVINA_RUNTIME_EXTRAS
    gstreamer1.0-plugins-base   # the web process plays the generated WAV through GStreamer
    gstreamer1.0-plugins-good   # its WAV demuxer and audio sinks
    gstreamer1.0-plugins-bad    # fakevideosink, which the web process asks for when it plays audio alone
    fonts-noto-color-emoji      # the page's icons are emoji; without a colour font they are empty boxes
    bubblewrap                  # the sandbox the page's web process runs in (WebKit runs /usr/bin/bwrap)
    xdg-dbus-proxy              # WebKit's filter between the sandboxed web process and the session bus
    pocketsphinx-en-us)         # the speech server's English transcription model
list(JOIN CORVINA_RUNTIME_EXTRAS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)
