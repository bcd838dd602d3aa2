# Builds the web interface and turns it into the embedded-files source. Run with cmake -P:
#   -DWEB_DIR=<app/web> -DDIST_DIR=<output folder> -DOUTPUT=<generated .cpp>
#   -DNPM=<npm> -DNODE=<node> -DEMBED_SCRIPT=<embed_interface.mjs>
#   -DCONTRACT_DIR=<the generated command module, tools/contract>
# The packages are installed with `npm ci` only when node_modules is missing or older than the
# lockfile.

set(installed_marker "${WEB_DIR}/node_modules/.package-lock.json")
set(need_install FALSE)
if(NOT EXISTS "${installed_marker}")
  set(need_install TRUE)
elseif("${WEB_DIR}/package-lock.json" IS_NEWER_THAN "${installed_marker}")
  set(need_install TRUE)
endif()

if(need_install)
  message(STATUS "Installing the web interface's packages (npm ci)")
  execute_process(COMMAND "${NPM}" ci --no-audit --no-fund
    WORKING_DIRECTORY "${WEB_DIR}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${WEB_DIR}")
  endif()
endif()

set(ENV{VARNEL_CONTRACT_DIR} "${CONTRACT_DIR}")
execute_process(COMMAND "${NPM}" run build -- --outDir "${DIST_DIR}" --emptyOutDir
  WORKING_DIRECTORY "${WEB_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The web interface did not build")
endif()

execute_process(COMMAND "${NODE}" "${EMBED_SCRIPT}" "${DIST_DIR}" "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The web interface could not be embedded")
endif()
