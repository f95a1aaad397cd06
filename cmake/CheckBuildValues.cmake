# Checks the maker's addresses given at configure time; also runs alone (cmake -D... -P) for the tests.
# The window hands these to the desktop to open: only a web address may come out of them, never a file or a
# program, and each must fit in a string of the code as it stands.
foreach(site KESTROVA_HOME_SITE_URL KESTROVA_SIBLING_SITE_URL KESTROVA_BANNER_SITE_URL)
    if(NOT ${site} MATCHES "^https?://[A-Za-z0-9.-]+(:[0-9]+)?$")
        message(FATAL_ERROR "${site} is '${${site}}': it must be http:// or https:// and a host (an optional port), "
                            "nothing after it")
    endif()
endforeach()
if(NOT KESTROVA_PROMOTION_URL MATCHES "^https?://[A-Za-z0-9.-]+(:[0-9]+)?(/[^ \t\"\\]*)?$")
    message(FATAL_ERROR "KESTROVA_PROMOTION_URL is '${KESTROVA_PROMOTION_URL}': it must be an http:// or https:// "
                        "address without blanks, quotes or backslashes")
endif()
