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
# own path, so they still find their folder through the links. kelmar is
# reached through its launcher, which gives it a Cyrillic locale.
file(MAKE_DIRECTORY "${root}/bin")
foreach(link kelmar:kelmar-launch kelmar-lookup:kelmar-lookup tavena-build:tavena-build)
  string(REPLACE ":" ";" link "${link}")
  list(GET link 0 name)
  list(GET link 1 program)
  file(REMOVE "${root}/bin/${name}")
  file(CREATE_LINK "../${ORVELIA_PROGRAM_DIR_REL}/${program}" "${root}/bin/${name}" SYMBOLIC)
endforeach()

set(KELMAR_EXEC "\"${prefix}/bin/kelmar\"")
set(entries ${ORVELIA_APP_ID})

if(ORVELIA_WITH_SAMPLE)
  # The sample's kelmar must be a file of its own folder, not a symbolic
  # link: its program folder is where its resolved path lies. A hard link
  # where the file system allows one, a copy elsewhere.
  set(sample "${root}/${ORVELIA_SAMPLE_PROGRAM_DIR_REL}")
  # So must its launcher, which starts the kelmar beside it.
  file(REMOVE "${sample}/kelmar" "${sample}/kelmar-launch" "${sample}/liblintova.so" "${sample}/locale")
  foreach(program kelmar kelmar-launch)
    file(CREATE_LINK "${root}/${ORVELIA_PROGRAM_DIR_REL}/${program}" "${sample}/${program}" COPY_ON_ERROR)
  endforeach()
  # The library is found through $ORIGIN, where a link does; the launcher
  # finds its locale folder beside it.
  file(CREATE_LINK "../liblintova.so" "${sample}/liblintova.so" SYMBOLIC)
  if(EXISTS "${root}/${ORVELIA_PROGRAM_DIR_REL}/locale")
    file(CREATE_LINK "../locale" "${sample}/locale" SYMBOLIC)
  endif()
  set(KELMAR_SAMPLE_EXEC
    "env \"KELMAR_CD=${prefix}/${ORVELIA_SAMPLE_CD_DIR_REL}\" \"${prefix}/${ORVELIA_SAMPLE_PROGRAM_DIR_REL}/kelmar-launch\"")
  list(APPEND entries ${ORVELIA_APP_ID}.Sample)
endif()

foreach(entry ${entries})
  set(out "${root}/share/applications/${entry}.desktop")
  message(STATUS "Installing: ${out}")
  configure_file("${ORVELIA_PACKAGING_SOURCE}/${entry}.desktop.in" "${out}" @ONLY)
  file(CHMOD "${out}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
