# Unity builds: each target compiles its files about eight at a time, as one file that includes
# them. Nearly all of a small file's compile time goes to the Qt, standard and GoogleTest headers and
# to the inline code they bring (<QString> alone is a hundred thousand lines), so eight files
# together cost little more than one: each build takes a fraction of the time it took file by file.
# A change to one file recompiles its group, a few seconds more than the file alone.
#
# The group files live in the build folder and name their files by paths relative to it, so that
# ccache finds the same group compiled in another clone of the project (CMake's own unity builds
# write absolute paths).
#
# Files in one group share a translation unit, so they must not define the same name at file scope
# (in an anonymous namespace, or static: with the same signature the group fails to compile, with
# another one the two silently become overloads). quellor_unity_sources() reads the names each file
# defines at the start of a line and puts files that share one into different groups; a file that
# defines a type of the same name as one in the project's headers (a test fixture named after the
# class it tests) would hide that type from the files after it, and is compiled on its own; files
# that leave a using-directive or a macro behind come last in a group, with only files that leave
# the same. A file with the source property SKIP_UNITY_BUILD_INCLUSION is compiled on its own too.
# The groups are made when CMake configures: a name that an edit gives a file is seen at the next
# configure (scripts/test.sh configures on every run). Configure with -DQUELLOR_UNITY=OFF to compile
# every file on its own.
option(QUELLOR_UNITY "Compile the files of each target in groups (unity build)" ON)
set(QUELLOR_UNITY_GROUP_SIZE 8)

# What a line that starts at its first column (after any [[attributes]]) defines: a type, an alias
# (of a type or a namespace), or the name declared before the line's first "(", "=", "{", "[" or
# ";" that is not a member's ("A::f(", "x.f(") - every variable and function at namespace scope,
# whether static, in an anonymous namespace or neither (two files' functions of one name would be
# overloads of each other). A declaration of a type ("class X;") or a definition of a nested one
# ("struct X::Impl {") defines no name here; of several variables that one line declares only the
# first is read (a variable defined twice fails to compile, it cannot go unnoticed). Reading too
# many names only makes more groups; the project writes the bodies of its functions and namespaces'
# members indented, or not at all, so what this reads is what it defines.
set(_quellor_unity_skip "^(namespace|using namespace|return|template|typedef|extern|friend|static_assert|TEST|TYPED_TEST|INSTANTIATE|Q_)")
set(_quellor_unity_type "^(enum class|enum struct|enum|struct|class|union) +([A-Za-z_][A-Za-z0-9_]*)(.*)$")
set(_quellor_unity_alias "^(using|namespace) +([A-Za-z_][A-Za-z0-9_]*) *=")
set(_quellor_unity_declarator "(::|\\.|->|~|)([A-Za-z_][A-Za-z0-9_]*) *$")
set(_quellor_unity_not_names operator decltype sizeof alignof noexcept)

# _quellor_unity_names(<file> <types-var> <others-var> [<leaves-var>]): the types and aliases, and
# the other names, that <file> defines at file scope; and what it leaves behind for the files after
# it (its using-directives at file scope and the macros it does not undefine, as one text, empty if
# none).
function(_quellor_unity_names file types_var others_var)
  # One list entry a line. A CMake list splits at semicolons and not within square brackets: the
  # file's semicolons and brackets are read as characters C++ has no use for (";" as "`", "[" as
  # "@", "]" as "$").
  file(READ ${file} _text)
  string(REPLACE ";" "`" _text "${_text}")
  string(REPLACE "[" "@" _text "${_text}")
  string(REPLACE "]" "$" _text "${_text}")
  string(REPLACE "\n" ";" _lines "${_text}")
  list(FILTER _lines INCLUDE REGEX "^([A-Za-z_]|@@|#define |#undef )")
  set(_types "")
  set(_others "")
  set(_defined "")
  set(_directives "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^#define +([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND _defined ${CMAKE_MATCH_1})
      continue()
    elseif(_line MATCHES "^#undef +([A-Za-z_][A-Za-z0-9_]*)")
      list(REMOVE_ITEM _defined ${CMAKE_MATCH_1})
      continue()
    elseif(_line MATCHES "^using namespace")
      list(APPEND _directives "${_line}")
      continue()
    endif()
    string(REGEX REPLACE "^(@@[^$]*\\$\\$ *)+" "" _line "${_line}")
    if(_line MATCHES "${_quellor_unity_alias}")
      list(APPEND _types ${CMAKE_MATCH_2})
    elseif(_line MATCHES "${_quellor_unity_skip}")
      continue()
    elseif(_line MATCHES "${_quellor_unity_type}")
      set(_name ${CMAKE_MATCH_2})
      if(NOT CMAKE_MATCH_3 MATCHES "^(::| *`)")
        list(APPEND _types ${_name})
      endif()
    else()
      # Template arguments may hold any of the delimiters ("std::function<void()>").
      string(REGEX REPLACE "<[^<>]*>" "" _line "${_line}")
      string(REGEX REPLACE "<[^<>]*>" "" _line "${_line}")
      if(_line MATCHES "^([^(={@`]*)[(={@`]" AND CMAKE_MATCH_1 MATCHES "${_quellor_unity_declarator}")
        if(CMAKE_MATCH_1 STREQUAL "" AND NOT CMAKE_MATCH_2 IN_LIST _quellor_unity_not_names)
          list(APPEND _others ${CMAKE_MATCH_2})
        endif()
      endif()
    endif()
  endforeach()
  list(TRANSFORM _defined PREPEND "#define ")
  set(_leaves ${_directives} ${_defined})
  list(SORT _leaves)
  list(REMOVE_DUPLICATES _leaves)
  list(JOIN _leaves " " _leaves)
  set(${types_var} ${_types} PARENT_SCOPE)
  set(${others_var} ${_others} PARENT_SCOPE)
  if(ARGC GREATER 3)
    set(${ARGV3} "${_leaves}" PARENT_SCOPE)
  endif()
endfunction()

# The types that the project's headers define at namespace scope.
function(_quellor_unity_header_types out_var)
  get_property(_known GLOBAL PROPERTY QUELLOR_UNITY_HEADER_TYPES SET)
  if(NOT _known)
    file(GLOB_RECURSE _headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/tests/*.h)
    set(_all "")
    foreach(_header IN LISTS _headers)
      _quellor_unity_names(${_header} _types _others)
      list(APPEND _all ${_types})
    endforeach()
    list(REMOVE_DUPLICATES _all)
    set_property(GLOBAL PROPERTY QUELLOR_UNITY_HEADER_TYPES "${_all}")
  endif()
  get_property(_all GLOBAL PROPERTY QUELLOR_UNITY_HEADER_TYPES)
  set(${out_var} "${_all}" PARENT_SCOPE)
endfunction()

# quellor_unity_sources(<target>...): call once the targets have all their sources. A file that more
# than one of them compiles is compiled on its own in each, and so is one with compile definitions or
# options of its own.
function(quellor_unity_sources)
  if(NOT QUELLOR_UNITY)
    return()
  endif()
  _quellor_unity_header_types(_header_types)
  set(_all_sources "")
  foreach(_target IN LISTS ARGN)
    get_target_property(_sources_${_target} ${_target} SOURCES)
    get_target_property(_dir ${_target} SOURCE_DIR)
    set(_absolute "")
    foreach(_source IN LISTS _sources_${_target})
      if(NOT IS_ABSOLUTE ${_source})
        set(_source ${_dir}/${_source})
      endif()
      list(APPEND _absolute ${_source})
    endforeach()
    set(_sources_${_target} ${_absolute})
    list(APPEND _all_sources ${_absolute})
  endforeach()

  foreach(_target IN LISTS ARGN)
    set(_groups 0)
    foreach(_source IN LISTS _sources_${_target})
      if(NOT _source MATCHES "\\.cpp$")
        continue()
      endif()
      set(_rest ${_all_sources})
      list(REMOVE_ITEM _rest ${_source})
      list(LENGTH _all_sources _before)
      list(LENGTH _rest _after)
      math(EXPR _uses "${_before} - ${_after}")
      get_source_file_property(_alone ${_source} SKIP_UNITY_BUILD_INCLUSION)
      get_source_file_property(_definitions ${_source} COMPILE_DEFINITIONS)
      get_source_file_property(_options ${_source} COMPILE_OPTIONS)
      if(_uses GREATER 1 OR _alone OR _definitions OR _options)
        continue()
      endif()
      # A file whose own moc output it includes is left to the moc step as it is.
      file(STRINGS ${_source} _moc REGEX "^#include \"[^\"]*\\.moc\"")
      _quellor_unity_names(${_source} _types _others _leaves)
      set(_hides FALSE)
      foreach(_type IN LISTS _types)
        if(_type IN_LIST _header_types)
          set(_hides TRUE)
        endif()
      endforeach()
      if(_moc OR _hides)
        continue()
      endif()
      set(_names ${_types} ${_others})
      # The first group with room and none of these names takes the file; else a new group. Files
      # that leave using-directives or macros behind come last in their group, after the files that
      # leave none, and a group takes such files only if they all leave the same: none of them sees
      # what it does not itself have.
      set(_chosen "")
      set(_group 0)
      while(_group LESS _groups AND _chosen STREQUAL "")
        list(LENGTH _files_${_group} _count)
        list(LENGTH _last_${_group} _more)
        math(EXPR _count "${_count} + ${_more}")
        if(_count LESS QUELLOR_UNITY_GROUP_SIZE AND
           (_leaves STREQUAL "" OR _leaves_${_group} STREQUAL "" OR _leaves STREQUAL _leaves_${_group}))
          set(_chosen ${_group})
          foreach(_name IN LISTS _names)
            if(_name IN_LIST _names_${_group})
              set(_chosen "")
              break()
            endif()
          endforeach()
        endif()
        math(EXPR _group "${_group} + 1")
      endwhile()
      if(_chosen STREQUAL "")
        set(_chosen ${_groups})
        set(_files_${_chosen} "")
        set(_names_${_chosen} "")
        set(_last_${_chosen} "")
        set(_leaves_${_chosen} "")
        math(EXPR _groups "${_groups} + 1")
      endif()
      if(NOT _leaves STREQUAL "")
        list(APPEND _last_${_chosen} ${_source})
        set(_leaves_${_chosen} "${_leaves}")
      else()
        list(APPEND _files_${_chosen} ${_source})
      endif()
      list(APPEND _names_${_chosen} ${_names})
    endforeach()
    set(_group 0)
    while(_group LESS _groups)
      list(APPEND _files_${_group} ${_last_${_group}})
      math(EXPR _group "${_group} + 1")
    endwhile()

    get_target_property(_binary_dir ${_target} BINARY_DIR)
    set(_unity_dir ${_binary_dir}/unity)
    set(_group 0)
    while(_group LESS _groups)
      set(_file ${_unity_dir}/${_target}_${_group}.cpp)
      set(_text "// Generated by cmake/UnityBuild.cmake: these files of ${_target} compile as one.\n")
      foreach(_source IN LISTS _files_${_group})
        file(RELATIVE_PATH _relative ${_unity_dir} ${_source})
        string(APPEND _text "#include \"${_relative}\"\n")
      endforeach()
      # Written only when it changes, so that a new configure run recompiles nothing.
      set(_old "")
      if(EXISTS ${_file})
        file(READ ${_file} _old)
      endif()
      if(NOT _old STREQUAL _text)
        file(WRITE ${_file} "${_text}")
      endif()
      set_source_files_properties(${_files_${_group}} TARGET_DIRECTORY ${_target} PROPERTIES HEADER_FILE_ONLY ON)
      target_sources(${_target} PRIVATE ${_file})
      # GCC takes the grouped files for headers and warns of every type of theirs that holds one from
      # an anonymous namespace, which only means something in a header.
      set_source_files_properties(${_file} TARGET_DIRECTORY ${_target} PROPERTIES SKIP_AUTOGEN ON
                                  COMPILE_OPTIONS -Wno-subobject-linkage)
      math(EXPR _group "${_group} + 1")
    endwhile()
  endforeach()
endfunction()
