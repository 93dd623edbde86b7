# Packs assets/ (plus the UI font from fonts-dejavu-core) into bin/assets.zip at build time.
file(GLOB_RECURSE DEMOLITION_ASSET_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
set(DEMOLITION_ASSETS_ZIP ${CMAKE_BINARY_DIR}/bin/assets.zip)

# Assets made by our tools at build time, packed beside the folder's own: the level models and
# their fragment files come from level-gen (deterministic, so they need not live in the repository).
set(DEMOLITION_GENERATED_ASSETS ${CMAKE_BINARY_DIR}/generated-assets)
set(DEMOLITION_GENERATED_FILES)
if(TARGET level-gen)
    # The folder is made afresh, so a level that stops shipping fragment files leaves none behind.
    set(level_dir ${DEMOLITION_GENERATED_ASSETS}/models/levels)
    set(level_stamp ${CMAKE_BINARY_DIR}/level-gen.stamp)
    add_custom_command(
        OUTPUT ${level_stamp}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${level_dir}
        COMMAND level-gen --out ${level_dir}
        COMMAND ${CMAKE_COMMAND} -E touch ${level_stamp}
        DEPENDS level-gen
        COMMENT "Generating the level models and their fragment files")
    list(APPEND DEMOLITION_GENERATED_FILES ${level_stamp})
endif()
add_custom_command(
    OUTPUT ${DEMOLITION_ASSETS_ZIP}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/assets -DSTAGE=${CMAKE_BINARY_DIR}/assets-stage
            -DGENERATED=${DEMOLITION_GENERATED_ASSETS}
            -DOUTPUT=${DEMOLITION_ASSETS_ZIP} -P ${PROJECT_SOURCE_DIR}/scripts/pack-assets.cmake
    DEPENDS ${DEMOLITION_ASSET_FILES} ${DEMOLITION_GENERATED_FILES} ${PROJECT_SOURCE_DIR}/scripts/pack-assets.cmake
    COMMENT "Packing assets into bin/assets.zip")
add_custom_target(assets ALL DEPENDS ${DEMOLITION_ASSETS_ZIP})
