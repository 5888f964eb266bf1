# The packages' maintainer, "Name <address>", in the cache variable VANTOR_PACKAGE_MAINTAINER.
# By default the project's own, whoever builds: a package's control data does not depend on the
# builder. A distribution that packages Vantor sets its own; an address at a host that is not a
# real domain (localhost, no dot) is refused.
set(VANTOR_PROJECT_MAINTAINER "The Vantor developers <maintainers@users.noreply.c-seed-a64d4c14.example>")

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

# A build folder configured when the default was the builder's git identity holds that identity,
# written there as the default (a value set by hand has no such help text): it is dropped.
get_property(help CACHE VANTOR_PACKAGE_MAINTAINER PROPERTY HELPSTRING)
if(help MATCHES "default: the git identity")
  unset(VANTOR_PACKAGE_MAINTAINER CACHE)
endif()
set(VANTOR_PACKAGE_MAINTAINER "${VANTOR_PROJECT_MAINTAINER}" CACHE STRING
    "Maintainer of the Debian packages, \"Name <address>\" (default: the project's)")
vantor_valid_maintainer("${VANTOR_PACKAGE_MAINTAINER}" ok)
if(NOT ok)
  message(FATAL_ERROR "VANTOR_PACKAGE_MAINTAINER is \"${VANTOR_PACKAGE_MAINTAINER}\": it must read "
                      "\"Name <address>\" with an address at a real mail domain")
endif()
