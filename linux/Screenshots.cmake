# The listing's pictures, made with the programs just built:
#   cmake -DCLI=virdal-cli -DPICTURE=virdal-design-picture -DOUT=DIR -P Screenshots.cmake
# A fresh catalogue gets the sample drill 2,5 × 14; the design window shows it,
# and the built-in engine draws it as PNG.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(db ${OUT}/sverla.db)
execute_process(COMMAND ${CLI} --db ${db} design --diameter 2,5 --depth 14
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "virdal-cli design: ${rc}")
endif()
execute_process(COMMAND ${CLI} --db ${db} draw --id 1 -o ${OUT}/drawing.png --dpi 50 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "virdal-cli draw: ${rc}")
endif()
execute_process(COMMAND ${PICTURE} ${db} ${OUT}/design-window.png RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "virdal-design-picture: ${rc}")
endif()
file(REMOVE ${db} ${db}-wal ${db}-shm)
