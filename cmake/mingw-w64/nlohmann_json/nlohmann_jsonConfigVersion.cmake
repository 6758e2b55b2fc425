# The version of the host's header-only nlohmann/json, for the cross-build.
set(_kaldo_json_version_file /usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake)
if(EXISTS ${_kaldo_json_version_file})
  include(${_kaldo_json_version_file})
else()
  set(PACKAGE_VERSION_UNSUITABLE TRUE)
endif()
