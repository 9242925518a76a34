# Installing the program as a desktop program:
#
#   cmake --install build --prefix ~/.local      (or /usr/local, as root)
#
# PREFIX/lib/sorvina holds the runnable tree (as build/Sorvina/), with the
# libraries and plug-ins finding each other relative to themselves;
# PREFIX/bin/sorvina starts it. The desktop entry, the MIME types of
# documents and templates, their icons and the file manager's thumbnailer
# entry go under PREFIX/share. Caches of the desktop (the MIME database, the
# desktop entries, icons) are renewed when their tools are there.
set(SORVINA_INSTALL_TREE lib/sorvina)
set(SORVINA_DESKTOP_SOURCE ${CMAKE_SOURCE_DIR}/Sorvina/Desktop)

# The tree's bundle files (Info.plist, Resources, the frameworks' and
# plug-ins' bundles); the programs and modules follow as targets, so that
# their run paths are made relative to the installed tree.
install(DIRECTORY ${SORVINA_TREE}/ DESTINATION ${SORVINA_INSTALL_TREE} USE_SOURCE_PERMISSIONS
  PATTERN "*.so" EXCLUDE
  REGEX "/bin$" EXCLUDE)
install(TARGETS Sorvina PSConverter SVGConverter sorvina-thumbnailer
  RUNTIME DESTINATION ${SORVINA_INSTALL_TREE}/bin)
install(TARGETS Platform QORFoundation QORAppKit VRNAppKit VRNSorvinaCore VRNSorvinaAppKit
  LIBRARY DESTINATION ${SORVINA_INSTALL_TREE}/lib)
install(TARGETS PDFFileModule VRNNetworkModule LIBRARY DESTINATION ${SORVINA_INSTALL_TREE}/lib)
if(TARGET QORWebEngineModule)
  install(TARGETS QORWebEngineModule LIBRARY DESTINATION ${SORVINA_INSTALL_TREE}/lib)
endif()
foreach(plugIn StandardLayoutView StockShapeLists StockStrokeStyles VRNHyphenator Albarind)
  install(TARGETS ${plugIn}
    LIBRARY DESTINATION ${SORVINA_INSTALL_TREE}/PlugIns/${plugIn}.plugin)
endforeach()

# The runnable tree is laid out as installed, so its programs, libraries
# and plug-ins carry their installed run paths (relative to themselves) from
# the build on: a path kept for rewriting at install would end in an empty
# entry, which the loader takes as the working directory of whoever starts
# the program.
set(installedTargets Sorvina PSConverter SVGConverter sorvina-thumbnailer Platform QORFoundation
  QORAppKit VRNAppKit VRNSorvinaCore VRNSorvinaAppKit PDFFileModule VRNNetworkModule
  StandardLayoutView StockShapeLists StockStrokeStyles VRNHyphenator Albarind)
if(TARGET QORWebEngineModule)
  list(APPEND installedTargets QORWebEngineModule)
endif()
set_target_properties(${installedTargets} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)

install(FILES ${SORVINA_DESKTOP_SOURCE}/org.vrn.sorvina.xml DESTINATION share/mime/packages)
install(FILES ${SORVINA_DESKTOP_SOURCE}/org.vrn.sorvina.svg
  DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${SORVINA_DESKTOP_SOURCE}/application-x-sorvina-document.svg
  ${SORVINA_DESKTOP_SOURCE}/application-x-sorvina-template.svg
  DESTINATION share/icons/hicolor/scalable/mimetypes)

# What names installed paths is written at install time, with the prefix
# given to cmake --install.
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(SORVINA_PROGRAM \"\${prefix}/${SORVINA_INSTALL_TREE}/bin/Sorvina\")
  set(SORVINA_THUMBNAILER \"\${prefix}/${SORVINA_INSTALL_TREE}/bin/sorvina-thumbnailer\")
  file(MAKE_DIRECTORY \"\${root}/bin\")
  file(CREATE_LINK ../${SORVINA_INSTALL_TREE}/bin/Sorvina \"\${root}/bin/sorvina\" SYMBOLIC)
  message(STATUS \"Installing: \${root}/bin/sorvina\")
  configure_file(${SORVINA_DESKTOP_SOURCE}/org.vrn.sorvina.desktop.in
    \"\${root}/share/applications/org.vrn.sorvina.desktop\" @ONLY)
  message(STATUS \"Installing: \${root}/share/applications/org.vrn.sorvina.desktop\")
  configure_file(${SORVINA_DESKTOP_SOURCE}/sorvina.thumbnailer.in
    \"\${root}/share/thumbnailers/sorvina.thumbnailer\" @ONLY)
  message(STATUS \"Installing: \${root}/share/thumbnailers/sorvina.thumbnailer\")
  if(NOT DEFINED ENV{DESTDIR})
    find_program(update_mime update-mime-database)
    if(update_mime)
      execute_process(COMMAND \${update_mime} \"\${root}/share/mime\")
    endif()
    find_program(update_desktop update-desktop-database)
    if(update_desktop)
      execute_process(COMMAND \${update_desktop} \"\${root}/share/applications\")
    endif()
  endif()
")
