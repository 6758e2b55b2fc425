# nlohmann_json::nlohmann_json for the MinGW-w64 cross-build: the host's
# headers, seen through a folder that holds nothing but nlohmann/.
set(_kaldo_json_host_dir /usr/include/nlohmann)
if(NOT EXISTS ${_kaldo_json_host_dir}/json.hpp)
  set(nlohmann_json_FOUND FALSE)
  set(nlohmann_json_NOT_FOUND_MESSAGE "${_kaldo_json_host_dir}/json.hpp is missing (nlohmann-json3-dev)")
  return()
endif()

set(_kaldo_json_include ${CMAKE_BINARY_DIR}/mingw-w64-include)
if(NOT EXISTS ${_kaldo_json_include}/nlohmann)
  file(MAKE_DIRECTORY ${_kaldo_json_include})
  file(CREATE_LINK ${_kaldo_json_host_dir} ${_kaldo_json_include}/nlohmann SYMBOLIC COPY_ON_ERROR)
endif()

if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${_kaldo_json_include}
    INTERFACE_COMPILE_FEATURES cxx_std_11)
endif()
