# The packages' maintainer, "Name <address>", in the cache variable VANTOR_PACKAGE_MAINTAINER.
# By default the git identity of whoever configures the build (user.name, user.email), else
# the author of the checked-out commit; an address at a host that is not a real domain
# (localhost, no dot) is never taken, and refused when given.

# True in `out` when `value` reads "Name <user@host.domain>" at a real host.
function(vantor_valid_maintainer value out)
  set(ok FALSE)
  if(value MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@([^<>@ ]+)>$")
    set(host "${CMAKE_MATCH_1}")
    string(TOLOWER "${host}" host)
    if(host MATCHES "\\.[a-z0-9-]+$" AND NOT host MATCHES "(^|\\.)(localhost|localdomain|local)$")
      set(ok TRUE)
    endif()
  endif()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

if(NOT VANTOR_PACKAGE_MAINTAINER)
  set(candidates "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${CMAKE_SOURCE_DIR} config user.name
                    OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${CMAKE_SOURCE_DIR} config user.email
                    OUTPUT_VARIABLE email OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(name AND email)
      list(APPEND candidates "${name} <${email}>")
    endif()
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${CMAKE_SOURCE_DIR} log -1 "--format=%an <%ae>"
                    OUTPUT_VARIABLE author OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(author)
      list(APPEND candidates "${author}")
    endif()
  endif()
  set(found "")
  foreach(candidate IN LISTS candidates)
    vantor_valid_maintainer("${candidate}" ok)
    if(ok AND NOT found)
      set(found "${candidate}")
    endif()
  endforeach()
  set(VANTOR_PACKAGE_MAINTAINER "${found}" CACHE STRING
      "Maintainer of the Debian packages, \"Name <address>\" (default: the git identity)" FORCE)
endif()

if(VANTOR_PACKAGE_MAINTAINER)
  vantor_valid_maintainer("${VANTOR_PACKAGE_MAINTAINER}" ok)
  if(NOT ok)
    message(FATAL_ERROR "VANTOR_PACKAGE_MAINTAINER is \"${VANTOR_PACKAGE_MAINTAINER}\": it must read "
                        "\"Name <address>\" with an address at a real mail domain")
  endif()
else()
  message(WARNING "No maintainer for the Debian packages (no git identity): configure with "
                  "-DVANTOR_PACKAGE_MAINTAINER=\"Name <address>\" before running cpack")
endif()
