# What `cmake --install` puts in place. Two components: "program" (the window, its desktop
# entry, icons and AppStream metainfo) and "demo" (the local demo service), which a packager
# may leave out with `cmake --install build --component program`.
include(GNUInstallDirs)

set(quvarin_desktop_dir "${CMAKE_SOURCE_DIR}/resources/desktop")
set(quvarin_debian_dir "${CMAKE_SOURCE_DIR}/packaging/debian")
set(quvarin_icon_sizes 48 128 256)

set(quvarin_install_data
    "${quvarin_desktop_dir}/${QUVARIN_APP_ID}.desktop"
    "${quvarin_desktop_dir}/${QUVARIN_APP_ID}.metainfo.xml"
    "${quvarin_desktop_dir}/icons/${QUVARIN_APP_ID}.svg"
    "${quvarin_debian_dir}/copyright"
    "${quvarin_debian_dir}/changelog"
    "${CMAKE_SOURCE_DIR}/packaging/man/quvarin.1"
    "${CMAKE_SOURCE_DIR}/packaging/man/quvarin-demo-service.1")
foreach(size IN LISTS quvarin_icon_sizes)
    list(APPEND quvarin_install_data "${quvarin_desktop_dir}/icons/${QUVARIN_APP_ID}-${size}.png")
endforeach()
foreach(file IN LISTS quvarin_install_data)
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "Install data missing: ${file}")
    endif()
endforeach()

# Debian keeps the changelog and manual pages compressed, without a time stamp in the gzip header.
find_program(QUVARIN_GZIP gzip REQUIRED)
set(quvarin_gzipped "")
function(quvarin_gzip source output)
    get_filename_component(name "${output}" NAME_WLE)
    get_filename_component(folder "${output}" DIRECTORY)
    add_custom_command(
        OUTPUT "${output}"
        COMMAND ${CMAKE_COMMAND} -E copy "${source}" "${folder}/${name}"
        COMMAND "${QUVARIN_GZIP}" -9nf "${folder}/${name}"
        DEPENDS "${source}"
        COMMENT "Compressing ${name}"
        VERBATIM)
    set(quvarin_gzipped ${quvarin_gzipped} "${output}" PARENT_SCOPE)
endfunction()
set(quvarin_packaging_out "${CMAKE_BINARY_DIR}/packaging")
quvarin_gzip("${quvarin_debian_dir}/changelog" "${quvarin_packaging_out}/changelog.gz")
quvarin_gzip("${CMAKE_SOURCE_DIR}/packaging/man/quvarin.1" "${quvarin_packaging_out}/quvarin.1.gz")
quvarin_gzip("${CMAKE_SOURCE_DIR}/packaging/man/quvarin-demo-service.1"
             "${quvarin_packaging_out}/quvarin-demo-service.1.gz")
add_custom_target(quvarin_compressed_docs ALL DEPENDS ${quvarin_gzipped})

# Each package carries its own copyright and changelog, as Debian asks.
function(quvarin_install_package_docs component package)
    install(FILES "${quvarin_debian_dir}/copyright" "${quvarin_packaging_out}/changelog.gz"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${package}" COMPONENT ${component})
endfunction()

if(TARGET quvarin)
    install(TARGETS quvarin RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT program)
    install(FILES "${quvarin_desktop_dir}/${QUVARIN_APP_ID}.desktop"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT program)
    install(FILES "${quvarin_desktop_dir}/${QUVARIN_APP_ID}.metainfo.xml"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT program)
    install(FILES "${quvarin_desktop_dir}/icons/${QUVARIN_APP_ID}.svg"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" COMPONENT program)
    foreach(size IN LISTS quvarin_icon_sizes)
        install(FILES "${quvarin_desktop_dir}/icons/${QUVARIN_APP_ID}-${size}.png"
                DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
                RENAME "${QUVARIN_APP_ID}.png" COMPONENT program)
    endforeach()
    install(FILES "${quvarin_packaging_out}/quvarin.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT program)
    quvarin_install_package_docs(program quvarin)
endif()

install(TARGETS quvarin-demo-service RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT demo)
install(FILES "${quvarin_packaging_out}/quvarin-demo-service.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT demo)
quvarin_install_package_docs(demo quvarin-demo)
