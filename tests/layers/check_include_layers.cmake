# Fails when a source file includes a header from a layer above its own. The layers, lowest
# first: core < documents < ui < screens, pages < app; a file may include from its own layer and
# from those below it. A header is named from the source root ("ui/theme.h"), so the first folder
# of an include is its layer; a relative include ("../x.h") would hide the layer and is refused.
#
#     cmake -DSOURCE_DIR=<source root> -P check_include_layers.cmake

if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
    message(FATAL_ERROR "Give the source root as -DSOURCE_DIR=<folder>.")
endif()

set(rank_core 0)
set(rank_documents 1)
set(rank_ui 2)
set(rank_screens 3)
set(rank_pages 3)
set(rank_app 4)

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT sources)
set(problems "")
set(checked 0)
foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+" layer "${source}")
    if(NOT DEFINED rank_${layer})
        list(APPEND problems "${source}: lies outside the layers (core, documents, ui, screens, pages, app)")
        continue()
    endif()
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" header "${line}")
        if(header MATCHES "^\\.\\.?/")
            list(APPEND problems "${source}: includes \"${header}\" by a relative path (name it from the source root)")
            continue()
        endif()
        if(NOT header MATCHES "/")
            continue() # a file of its own folder, such as the moc output
        endif()
        string(REGEX MATCH "^[^/]+" target "${header}")
        if(DEFINED rank_${target} AND rank_${target} GREATER rank_${layer})
            list(APPEND problems "${source}: includes \"${header}\" from ${target}, a layer above ${layer}")
        endif()
    endforeach()
endforeach()

if(problems)
    list(LENGTH problems count)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "${count} include(s) break the layers core < documents < ui < screens, pages < app:\n  ${text}")
endif()
message(STATUS "${checked} files include only from their own layer or below.")
