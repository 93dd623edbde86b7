# A launch as a player makes it, headless: Boot starts the analytics, MainMenu brings the managers
# and the overlay, the level manager loads the first level, and the analytics file holds its start.
#   cmake -DDEMOLITION=... -DWORK=... -P FirstLevelRun.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
    COMMAND ${DEMOLITION} --headless --frames 600 --dt 0.0166667 --mute --analytics-out a.jsonl
            --data-dir ${WORK}/data --screenshot ${WORK}/first-level.png
    WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "demolition exited with ${status}:\n${out}")
endif()
# The road from start-up to the first level, in order.
set(rest "${out}")
foreach(step "QUORVEL READY" "LevelManager is ready." "Loading scene Level01." "Scene Level01 loaded."
        "Ran 600 frames of scene Level01")
    string(FIND "${rest}" "${step}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "missing (or out of order): \"${step}\"\n${out}")
    endif()
    string(SUBSTRING "${rest}" ${at} -1 rest)
endforeach()
string(FIND "${out}" "[error]" error)
if(NOT error EQUAL -1)
    message(FATAL_ERROR "the run logged an error:\n${out}")
endif()
if(NOT EXISTS ${WORK}/first-level.png)
    message(FATAL_ERROR "no screenshot")
endif()
file(STRINGS ${WORK}/a.jsonl events)
list(LENGTH events count)
list(GET events 0 first)
if(NOT count EQUAL 1 OR NOT first MATCHES "^\\{\"t\":[0-9.]+,\"event\":\"level_started\",\"level\":0\\}$")
    message(FATAL_ERROR "a.jsonl should hold exactly started(0), holds:\n${events}")
endif()
