# Each folder of the app area may extend the build in its own <folder>/folder.cmake, included
# here with the area's library target in VARNEL_AREA_TARGET.
file(GLOB varnel_app_folder_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/folder.cmake)
foreach(varnel_app_folder_file IN LISTS varnel_app_folder_files)
  include(${varnel_app_folder_file})
endforeach()
