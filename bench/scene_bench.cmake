if(TARGET engine_scene)
    demolition_bench(scene_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_bench.cpp DEPS engine_scene)
endif()
