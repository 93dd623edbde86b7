# render_bench: CPU cost of submitting a frame of 300 shadow-casting voxel meshes to the offscreen renderer.
demolition_bench(render_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp DEPS engine_render)
