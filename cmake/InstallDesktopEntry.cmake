# Run by `cmake --install`: writes the application menu's entry straight into the installation,
# its Exec key naming the program where this installation puts it. Nothing is written into the
# build tree, so that installs of one build into several prefixes never share a file.
#
# Set by the caller: QUELLOR_ENTRY_TEMPLATE (the entry with an @EXEC@ placeholder), QUELLOR_BINDIR
# and QUELLOR_DATADIR (relative to the prefix, or absolute).
foreach(_dir BINDIR DATADIR)
  if(IS_ABSOLUTE "${QUELLOR_${_dir}}")
    set(_${_dir} "${QUELLOR_${_dir}}")
  else()
    set(_${_dir} "${CMAKE_INSTALL_PREFIX}/${QUELLOR_${_dir}}")
  endif()
endforeach()

# The program as one argument of the Exec key, written as the autostart entry that launch at login
# writes for it: "%" doubled; quoted when it holds a character that the format reserves, with the
# characters that quoting reserves escaped and then every backslash doubled once more by the
# entry's own string escapes.
set(_program "${_BINDIR}/quellor")
string(REPLACE "%" "%%" _arg "${_program}")
set(_quote FALSE)
foreach(_c " " "\t" "\n" [["]] "'" [[\]] ">" "<" "~" "|" "&" ";" "$" "*" "?" "#" "(" ")" "`")
  string(FIND "${_program}" "${_c}" _at)
  if(NOT _at EQUAL -1)
    set(_quote TRUE)
  endif()
endforeach()
if(_quote)
  string(REPLACE [[\]] [[\\]] _arg "${_arg}")
  string(REPLACE [["]] [[\"]] _arg "${_arg}")
  string(REPLACE [[`]] [[\`]] _arg "${_arg}")
  string(REPLACE [[$]] [[\$]] _arg "${_arg}")
  string(REPLACE [[\]] [[\\]] _arg "${_arg}")
  set(_arg "\"${_arg}\"")
endif()
set(EXEC "${_arg}")

set(_entry "$ENV{DESTDIR}${_DATADIR}/applications/quellor.desktop")
message(STATUS "Installing: ${_entry}")
configure_file("${QUELLOR_ENTRY_TEMPLATE}" "${_entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_entry}")
