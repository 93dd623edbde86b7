# cmake -DSOURCE=assets -DSTAGE=dir [-DGENERATED=dir] -DOUTPUT=assets.zip -P pack-assets.cmake
# Copies the asset folder, the assets generated at build time (GENERATED, laid out like the asset
# folder) and the UI fonts into a staging folder and zips it with paths relative to the asset root.
file(REMOVE_RECURSE ${STAGE})
file(COPY ${SOURCE}/ DESTINATION ${STAGE})
if(GENERATED AND EXISTS ${GENERATED})
    file(COPY ${GENERATED}/ DESTINATION ${STAGE})
endif()
foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
    set(src /usr/share/fonts/truetype/dejavu/${font})
    if(EXISTS ${src})
        file(COPY ${src} DESTINATION ${STAGE}/fonts)
    else()
        message(WARNING "Font ${src} is missing (install fonts-dejavu-core); text will not draw")
    endif()
endforeach()
file(GLOB_RECURSE entries RELATIVE ${STAGE} ${STAGE}/*)
list(SORT entries)
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip -- ${entries}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Could not pack assets into ${OUTPUT}")
endif()
