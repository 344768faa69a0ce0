# Install-time part of the layout: what names the prefix or must be a link.
# Runs after the files are installed (and stripped, for the package), with the
# ORVELIA_* variables set by the rule before it.
# A relative --prefix is taken from the current folder, as the files are.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(root "$ENV{DESTDIR}${prefix}")
if(NOT IS_ABSOLUTE "${root}")
  get_filename_component(root "${root}" ABSOLUTE)
endif()

# The desktop entries quote every path; a prefix with a character that would
# need escaping inside the quotes is refused rather than written wrongly.
if(prefix MATCHES "[\"`$\\\\%\n]")
  message(FATAL_ERROR "The install prefix \"${prefix}\" holds a character a menu entry cannot carry (\" ` $ \\ % or a line break)")
endif()

# P/bin: symbolic links into the program folder. The programs resolve their
# own path, so they still find their folder through the links.
file(MAKE_DIRECTORY "${root}/bin")
foreach(program kelmar kelmar-lookup tavena-build)
  file(REMOVE "${root}/bin/${program}")
  file(CREATE_LINK "../${ORVELIA_PROGRAM_DIR_REL}/${program}" "${root}/bin/${program}" SYMBOLIC)
endforeach()

set(KELMAR_EXEC "\"${prefix}/bin/kelmar\"")
set(entries ${ORVELIA_APP_ID})

if(ORVELIA_WITH_SAMPLE)
  # The sample's kelmar must be a file of its own folder, not a symbolic
  # link: its program folder is where its resolved path lies. A hard link
  # where the file system allows one, a copy elsewhere.
  set(sample "${root}/${ORVELIA_SAMPLE_PROGRAM_DIR_REL}")
  file(REMOVE "${sample}/kelmar" "${sample}/liblintova.so")
  file(CREATE_LINK "${root}/${ORVELIA_PROGRAM_DIR_REL}/kelmar" "${sample}/kelmar" COPY_ON_ERROR)
  # The library is found through $ORIGIN, where a link does.
  file(CREATE_LINK "../liblintova.so" "${sample}/liblintova.so" SYMBOLIC)
  set(KELMAR_SAMPLE_EXEC
    "env \"KELMAR_CD=${prefix}/${ORVELIA_SAMPLE_CD_DIR_REL}\" \"${prefix}/${ORVELIA_SAMPLE_PROGRAM_DIR_REL}/kelmar\"")
  list(APPEND entries ${ORVELIA_APP_ID}.Sample)
endif()

foreach(entry ${entries})
  set(out "${root}/share/applications/${entry}.desktop")
  message(STATUS "Installing: ${out}")
  configure_file("${ORVELIA_PACKAGING_SOURCE}/${entry}.desktop.in" "${out}" @ONLY)
  file(CHMOD "${out}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
