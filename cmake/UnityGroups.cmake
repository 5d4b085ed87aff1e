# Unity build (-DQUELLOR_UNITY=ON), for the optimized pass of scripts/test.sh. Most of a file's
# compile time goes to the inline code of the Qt, standard and GoogleTest headers that every file
# instantiates and compiles again; a translation unit that includes several files compiles that code
# once for all of them.
#
# Each file's group follows from its own path alone: its folder, and whether its name starts with
# A-L or M-Z. Adding, removing or renaming a file changes its own group and no other (a group whose
# list changed misses the compiler cache, every other group hits it). Files of one group share their
# file-scope names: two helpers of one name in one folder are an error in this build, and are given
# names of their own or moved into a header both include.
#
# The sanitized pass compiles every file on its own, so no file can compile only because a neighbour
# included what it needs. It is also the tree developers build and edit in (build/asan): there a
# one-line edit costs that file's compile, and compile_commands.json has an entry for each file (a
# unity build lists its unity files instead). A file with compile definitions of its own
# (src/app/AppVersion.cpp) is compiled alone in this build too.
option(QUELLOR_UNITY "Compile the files of each folder in a few translation units (CI's optimized pass)" OFF)

# quellor_unity(<target>...): the targets' .cpp files compile in their groups.
function(quellor_unity)
  if(NOT QUELLOR_UNITY)
    return()
  endif()
  foreach(_target IN LISTS ARGN)
    get_target_property(_sources ${_target} SOURCES)
    get_target_property(_target_dir ${_target} SOURCE_DIR)
    foreach(_source IN LISTS _sources)
      if(NOT _source MATCHES "\\.cpp$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY ${_target_dir} NORMALIZE)
      file(RELATIVE_PATH _relative ${CMAKE_SOURCE_DIR} ${_source})
      cmake_path(GET _relative PARENT_PATH _folder)
      cmake_path(GET _relative FILENAME _name)
      if(_name MATCHES "^[A-La-l]")
        set(_half a_l)
      else()
        set(_half m_z)
      endif()
      string(MAKE_C_IDENTIFIER "${_folder}_${_half}" _group)
      set_source_files_properties(${_source} TARGET_DIRECTORY ${_target} PROPERTIES UNITY_GROUP ${_group})
    endforeach()
    # In a unity file every .cpp is an included file, and GCC's -Wsubobject-linkage (meant for a
    # class in a header that many files share) then reports each class of a file that uses a type of
    # its anonymous namespace, such as a test fixture's TEST_F classes; no such file is shared.
    set_target_properties(${_target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    target_compile_options(${_target} PRIVATE -Wno-subobject-linkage)
  endforeach()
endfunction()
