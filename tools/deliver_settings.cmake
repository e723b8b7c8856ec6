# cmake -DDELIVERED=<settings file> -DFOLDER=<program folder> -P deliver_settings.cmake
# Puts the delivered settings file into the program folder, mode 0600, unless the folder has
# one: that one may hold a setting its user changed, and is never replaced.
set(settings_file "${FOLDER}/quillory.conf")
if(NOT EXISTS "${settings_file}" AND NOT IS_SYMLINK "${settings_file}")
  file(COPY "${DELIVERED}" DESTINATION "${FOLDER}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
