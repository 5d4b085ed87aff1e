# Precompiled headers. Nearly all of a small file's compile time goes to the Qt, standard and
# GoogleTest headers it includes (<QString> alone is a hundred thousand lines), the same in every
# file. Each kind of target below compiles those headers once into a precompiled header, and every
# file of its targets starts from it (GCC's -include, as if the file's first line included them): a
# file costs what its own code costs. Only headers from outside the project go in, so that an edit to
# one of ours rebuilds no precompiled header and no file compiles only because the header brought in
# one of ours that it forgot to include. Ours would not pay either: with the engine, console and
# panel fixtures in the widget tests' header, a sanitized test file that uses them compiled in about
# 1.2 s less (of 5 to 7 s), and every other one in 0.6 s more, loading the larger header.
#
# A kind's header is compiled by a target of its own (quellor_pch_<kind>) that has the compile
# definitions its users have, as far as those headers read them: GCC refuses a precompiled header
# built under another definition of a macro it reads (-Winvalid-pch says so, an error in CI's builds)
# and then reads the headers as text, which is correct but slow.
#   core          std and QtCore: the libraries below the user interface
#   widgets       core, QtGui and QtWidgets: the user interface, the shell and the program
#   tests         core, GoogleTest and what the tests of the libraries below the user interface share
#   widget_tests  widgets, tests and QtTest: the tests of the user interface, the shell and the
#                 whole program (QtTest's headers read QT_GUI_LIB, QT_WIDGETS_LIB and QT_NETWORK_LIB,
#                 which every user of this kind defines)
#
# Only GCC's precompiled headers are set up (clang, for the fuzzers, rejects one whose macros differ
# from its user's at all instead of reading the headers as text). Configure with
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON to compile every file from its own includes alone.

set(QUELLOR_PCH_CORE
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <functional> <limits> <map> <memory>
  <mutex> <optional> <set> <string> <thread> <utility> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject>
  <QObject> <QSet> <QString> <QStringList> <QUuid> <QVariant>)
set(QUELLOR_PCH_WIDGETS ${QUELLOR_PCH_CORE}
  <QAbstractButton> <QApplication> <QColor> <QFontMetricsF> <QHBoxLayout> <QKeyEvent> <QLabel> <QMenu>
  <QMouseEvent> <QPainter> <QPainterPath> <QPointer> <QPushButton> <QRectF> <QVBoxLayout> <QWidget>)
set(QUELLOR_PCH_TESTS ${QUELLOR_PCH_CORE} <gtest/gtest.h> <QCoreApplication> <QSignalSpy> <QTemporaryDir>)
set(QUELLOR_PCH_WIDGET_TESTS ${QUELLOR_PCH_WIDGETS} <gtest/gtest.h> <QCoreApplication> <QSignalSpy> <QTemporaryDir>
  <QTest>)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
  set(QUELLOR_PCH ON)
else()
  set(QUELLOR_PCH OFF)
endif()

# quellor_pch_kind(<kind> <headers-var> <library>...): the target that compiles the kind's header,
# with the usage requirements of the libraries given. Call it in the folder of the kind's users
# (QtTest's definitions name the folder of the target that uses it).
function(quellor_pch_kind kind headers_var)
  if(NOT QUELLOR_PCH)
    return()
  endif()
  set(_source ${CMAKE_CURRENT_BINARY_DIR}/quellor_pch_${kind}.cpp)
  if(NOT EXISTS ${_source})
    file(WRITE ${_source} "// Compiles the precompiled header of its target; no code of its own.\n")
  endif()
  add_library(quellor_pch_${kind} OBJECT ${_source})
  set_target_properties(quellor_pch_${kind} PROPERTIES AUTOMOC OFF)
  target_link_libraries(quellor_pch_${kind} PRIVATE ${ARGN})
  target_precompile_headers(quellor_pch_${kind} PRIVATE ${${headers_var}})
endfunction()

# quellor_use_pch(<kind> <target>...): the targets' files start from the kind's precompiled header.
function(quellor_use_pch kind)
  if(NOT QUELLOR_PCH)
    return()
  endif()
  foreach(_target IN LISTS ARGN)
    target_precompile_headers(${_target} REUSE_FROM quellor_pch_${kind})
  endforeach()
endfunction()
