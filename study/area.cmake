# The study area. A folder of the area that needs packages, generated sources or extra targets
# keeps them in its own <folder>/folder.cmake, included here with VARNEL_AREA_TARGET set.
file(GLOB varnel_study_parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/folder.cmake)
foreach(part IN LISTS varnel_study_parts)
  include(${part})
endforeach()
