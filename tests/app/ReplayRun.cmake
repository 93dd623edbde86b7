# Replays a committed recording of the machine player with a fresh data folder and fails unless it
# ends in the recorded state. After a change of gameplay that is meant to change the runs,
# scripts/update-replays.sh records them again.
#   cmake -DDEMOLITION=... -DREPLAY=... -DWORK=... -P ReplayRun.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
    COMMAND ${DEMOLITION} --no-render --mute --log-level error --data-dir ${WORK}/data --replay ${REPLAY}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the replay of ${REPLAY} exited with ${status} (3: it ended elsewhere; if gameplay "
                        "changed on purpose, run scripts/update-replays.sh):\n${out}")
endif()
