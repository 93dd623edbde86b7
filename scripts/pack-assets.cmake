# cmake -DSOURCE=assets -DSTAGE=dir [-DGENERATED=dir] -DOUTPUT=assets.zip -P pack-assets.cmake
# Copies the asset folder, the assets generated at build time (GENERATED, laid out like the asset
# folder) and the UI fonts (cut down to the characters drawn) into a staging folder and zips it with
# paths relative to the asset root.
file(REMOVE_RECURSE ${STAGE})
file(COPY ${SOURCE}/ DESTINATION ${STAGE})
if(GENERATED AND EXISTS ${GENERATED})
    file(COPY ${GENERATED}/ DESTINATION ${STAGE})
endif()
# The UI draws only the characters engine/ui/Font.cpp packs (U+0020-007E, U+00A0-00FF): the fonts
# are cut down to those, without hinting (stb_truetype does not use it) or layout tables (nor those),
# 1.47 MB of font becoming 32 kB, which the browser build downloads before the first level. The
# glyphs, their metrics and so every drawn pixel stay the same.
find_program(PYFTSUBSET pyftsubset)
if(NOT PYFTSUBSET)
    message(WARNING "pyftsubset is missing (install fonttools): the whole fonts are packed")
endif()
foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
    set(src /usr/share/fonts/truetype/dejavu/${font})
    if(EXISTS ${src} AND PYFTSUBSET)
        file(MAKE_DIRECTORY ${STAGE}/fonts)
        execute_process(COMMAND ${PYFTSUBSET} ${src} --unicodes=U+0020-007E,U+00A0-00FF --layout-features=
                                --no-hinting --output-file=${STAGE}/fonts/${font}
                        RESULT_VARIABLE subset_rc ERROR_VARIABLE subset_err)
        if(NOT subset_rc EQUAL 0)
            message(FATAL_ERROR "Could not cut down ${src}: ${subset_err}")
        endif()
    elseif(EXISTS ${src})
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
