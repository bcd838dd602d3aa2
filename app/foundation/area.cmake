# The panic hook names the source line where a fatal exception was thrown, using the stack
# unwinding library that ships with the compiler, when it is there.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_LIBRARIES backtrace)
check_cxx_source_compiles("
#include <backtrace.h>
int main() { return backtrace_create_state(nullptr, 1, nullptr, nullptr) != nullptr ? 0 : 1; }
" VARNEL_HAVE_LIBBACKTRACE)
unset(CMAKE_REQUIRED_LIBRARIES)
if(VARNEL_HAVE_LIBBACKTRACE)
  target_compile_definitions(${VARNEL_AREA_TARGET} PRIVATE VARNEL_HAVE_LIBBACKTRACE=1)
  target_link_libraries(${VARNEL_AREA_TARGET} PUBLIC backtrace)
endif()
