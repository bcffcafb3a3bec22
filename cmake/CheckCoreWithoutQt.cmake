# Fails the build when a source file of the core includes a Qt header: the
# core must build and run its tests without Qt. Run with -DSOURCE_DIR=<src>.
foreach(dir platform shell playlog net streams ftp sftp web album_art live365 targets radio history update main_window)
    file(GLOB_RECURSE sources "${SOURCE_DIR}/${dir}/*.h" "${SOURCE_DIR}/${dir}/*.cpp")
    foreach(source IN LISTS sources)
        if(source MATCHES "/platform/qt/")
            continue()
        endif()
        file(STRINGS "${source}" qt_includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z]|Qt|qt)")
        if(qt_includes)
            message(FATAL_ERROR "${source} includes Qt in the core: ${qt_includes}")
        endif()
    endforeach()
endforeach()
