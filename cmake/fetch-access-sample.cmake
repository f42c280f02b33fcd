# Fetches a genuine Access (Jet 4) database file for the tests that read one: Debian's package
# mrtg-contrib carries one among its examples. The package is downloaded and unpacked here rather
# than installed, so a machine that leaves out documentation files is no obstacle. Fails loudly
# when the package archive cannot be reached.
#
#   cmake -DDIR=<folder> -P fetch-access-sample.cmake     -> <folder>/Monitor.mdb

if(NOT DIR)
    message(FATAL_ERROR "fetch-access-sample: DIR is not set")
endif()
set(target "${DIR}/Monitor.mdb")
if(EXISTS "${target}")
    return()
endif()

set(work "${DIR}/download")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

function(download result)
    execute_process(COMMAND apt-get download mrtg-contrib
        WORKING_DIRECTORY "${work}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(${result} "${rc}" PARENT_SCOPE)
    set(download_log "${out}${err}" PARENT_SCOPE)
endfunction()

download(rc)
if(NOT rc EQUAL 0)
    # A fresh machine may have no package lists yet; root can fetch them.
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(uid STREQUAL "0")
        execute_process(COMMAND apt-get update -qq RESULT_VARIABLE update_rc)
        download(rc)
    endif()
endif()
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Could not download the package mrtg-contrib, which holds the Access file "
        "the tests read (is Debian's package archive reachable, and are the package lists up to "
        "date? 'apt-get update' as root fetches them):\n${download_log}")
endif()

file(GLOB debs "${work}/mrtg-contrib_*.deb")
list(LENGTH debs count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "fetch-access-sample: expected one mrtg-contrib package in ${work}, found ${count}")
endif()
execute_process(COMMAND dpkg-deb -x ${debs} "${work}/unpacked" RESULT_VARIABLE rc ERROR_VARIABLE err)
set(source "${work}/unpacked/usr/share/doc/mrtg-contrib/examples/contrib/monitor/Monitor.mdb")
if(NOT rc EQUAL 0 OR NOT EXISTS "${source}")
    message(FATAL_ERROR "fetch-access-sample: the package holds no Monitor.mdb where expected (${err})")
endif()

# Whole or not at all, so that an interrupted run is not taken for a finished one.
file(COPY_FILE "${source}" "${target}.part")
file(RENAME "${target}.part" "${target}")
file(REMOVE_RECURSE "${work}")
