# vox_bench: VOX reader throughput, warm and cold, on a sculpted 128^3 model, a sorted slab and a scene of a hundred models.
demolition_bench(vox_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/vox_bench.cpp DEPS vox_format_reader)
