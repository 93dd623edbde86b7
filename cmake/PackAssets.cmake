# Packs assets/ (plus the UI font from fonts-dejavu-core) into bin/assets.zip at build time.
file(GLOB_RECURSE DEMOLITION_ASSET_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
set(DEMOLITION_ASSETS_ZIP ${CMAKE_BINARY_DIR}/bin/assets.zip)
add_custom_command(
    OUTPUT ${DEMOLITION_ASSETS_ZIP}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/assets -DSTAGE=${CMAKE_BINARY_DIR}/assets-stage
            -DOUTPUT=${DEMOLITION_ASSETS_ZIP} -P ${PROJECT_SOURCE_DIR}/scripts/pack-assets.cmake
    DEPENDS ${DEMOLITION_ASSET_FILES} ${PROJECT_SOURCE_DIR}/scripts/pack-assets.cmake
    COMMENT "Packing assets into bin/assets.zip")
add_custom_target(assets ALL DEPENDS ${DEMOLITION_ASSETS_ZIP})
