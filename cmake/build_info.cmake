# The program's version and build date, and the Windows face of its
# executables.
#
# The version lives in src/app/app_info.h (APP_VERSION), where the window
# takes it; the version resource takes the same. The build date is the
# date (UTC) of SOURCE_DATE_EPOCH when it is set, else of the checked-out
# commit, else today: two builds of one commit say the same date.

file(READ ${PROJECT_SOURCE_DIR}/src/app/app_info.h _kaldo_app_info)
string(REGEX MATCH "APP_NAME = \"([^\"]+)\"" _ "${_kaldo_app_info}")
set(KALDO_APP_NAME "${CMAKE_MATCH_1}")
string(REGEX MATCH "APP_VERSION = \"([^\"]+)\"" _ "${_kaldo_app_info}")
set(KALDO_APP_VERSION "${CMAKE_MATCH_1}")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/src/app/app_info.h)
if(NOT KALDO_APP_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)")
  message(FATAL_ERROR "src/app/app_info.h: APP_VERSION \"${KALDO_APP_VERSION}\" does not start with N.N.N")
endif()
# Windows wants four numbers; a pre-release ("1.0.0-rc3") is flagged as one.
set(KALDO_RC_VERSION_COMMAS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")
set(KALDO_RC_VERSION_DOTS "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.0")
if(KALDO_APP_VERSION MATCHES "-")
  set(KALDO_RC_FLAGS VS_FF_PRERELEASE)
else()
  set(KALDO_RC_FLAGS 0)
endif()

set(_kaldo_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT _kaldo_epoch)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE _kaldo_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE _kaldo_git_result)
    if(NOT _kaldo_git_result EQUAL 0)
      set(_kaldo_epoch "")
    endif()
    # A new commit configures again, so that the date follows it.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE _kaldo_git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(_kaldo_git_dir AND EXISTS "${_kaldo_git_dir}/logs/HEAD")
      set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                   "${_kaldo_git_dir}/logs/HEAD")
    endif()
  endif()
endif()
if(_kaldo_epoch MATCHES "^[0-9]+$")
  # string(TIMESTAMP) reads SOURCE_DATE_EPOCH.
  set(_kaldo_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} "${_kaldo_epoch}")
  string(TIMESTAMP KALDO_BUILD_DATE "%Y-%m-%d" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${_kaldo_saved_epoch}")
else()
  string(TIMESTAMP KALDO_BUILD_DATE "%Y-%m-%d" UTC)
endif()

configure_file(${PROJECT_SOURCE_DIR}/src/app/build_info.h.in
               ${PROJECT_BINARY_DIR}/generated/app/build_info.h @ONLY)
set(KALDO_GENERATED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/generated)

# kaldo_windows_face(TARGET DESCRIPTION): icon, version information and
# manifest for a Windows executable; nothing elsewhere.
function(kaldo_windows_face target description)
  if(NOT WIN32)
    return()
  endif()
  set(KALDO_RC_NAME ${target})
  set(KALDO_RC_FILE ${target}.exe)
  set(KALDO_RC_DESCRIPTION "${description}")
  set(KALDO_RC_VERSION "${KALDO_APP_VERSION}")
  set(KALDO_RC_PRODUCT "${KALDO_APP_NAME}")
  set(KALDO_RC_ICON "${PROJECT_SOURCE_DIR}/packaging/icons/kaldo8.ico")
  set(dir ${PROJECT_BINARY_DIR}/generated/windows/${target})
  set(KALDO_RC_MANIFEST "${dir}/${target}.manifest")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/kaldo8.manifest.in
                 ${KALDO_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/kaldo8.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  set_property(SOURCE ${dir}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
               ${KALDO_RC_ICON} ${KALDO_RC_MANIFEST})
endfunction()
